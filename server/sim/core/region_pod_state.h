#pragma once
// The region's place in the pod mesh: its pod, the ghosts of the
// neighbouring pods' combatants and ships, the authority epochs of the
// entities it has seen handed between pods, and the hand-offs and hit
// claims that cross a cell border.
// A member group of ArenaSim (arena_sim.h), which inherits it: every member is
// reached as sim.member and, inside ArenaSim's methods, by its plain name.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "server/mesh/elastic_quadtree.h"
#include "server/mesh/mesh_records.h"
#include "server/sim/core/region_constants.h"
#include "shared/character/skeleton_pose.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/snapshot_props_ships.h"

namespace tw {

// Ghost kinds: the kind byte of the halo record a ghost came from.
inline constexpr uint8_t kGhostKindPlayer = kHaloEntityCombatant;
inline constexpr uint8_t kGhostKindBot = kHaloEntityBot;
inline constexpr uint8_t kGhostKindTier2Monster = kHaloEntityTier2Monster;
// Halo reach: entities this close to another pod's cell are mirrored there.
inline constexpr float kMeshHaloRadius_m = 60.0f;
// A mesh pod hands out entity ids from pod id x this + 1.
inline constexpr uint64_t kMeshEntityIdsPerPod = 1000000;
// Authority epochs kept before those of entities no longer seen are dropped.
inline constexpr size_t kMeshEpochEntriesMax = 16384;

struct RegionPodState {
    // A read-only mirror of a combatant a neighbouring pod owns near the border.
    struct GhostCombatantProxy {
        uint16_t owner_pod = 0;
        uint32_t authority_epoch = 1;    // the owner's epoch as last seen; at least 1
        uint8_t kind = kGhostKindBot;
        uint32_t last_seen_tick = 0;     // region tick of the last refresh
        WorldPosMm10 pos_mm{};
        CombatantState state{};          // position in world metres
        SkeletonPose pose{};             // evaluated from `state`
    };
    struct GhostShipProxy {
        uint16_t owner_pod = 0;
        uint32_t last_seen_tick = 0;
        ShipState ship{};
    };

    uint16_t mesh_pod_id = 0;                             // 0: the region is in no mesh
    const ElasticQuadtreeMesh* mesh_quadtree = nullptr;   // the hub's, not owned
    std::unordered_map<uint64_t, GhostCombatantProxy> ghost_combatants;
    std::unordered_map<uint64_t, GhostShipProxy> ghost_ships;
    // Entity id -> authority epoch; an entity without an entry counts as 1.
    std::unordered_map<uint64_t, uint32_t> authority_epochs;
    std::vector<uint64_t> superseded_players;             // player ids, drained by the hub
    std::vector<ProjectileHandoffMsg> outbound_projectile_handoffs;
    std::vector<CrossCellHitClaimMsg> outbound_hit_claims;
    uint64_t mesh_reserved_slots = 0;                     // slots held back for transfers in flight
};

}  // namespace tw
