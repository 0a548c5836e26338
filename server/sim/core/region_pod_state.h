#pragma once
// The region's place in the pod mesh: its pod, the ghosts of the
// neighbouring pods' combatants and ships, and the hand-offs and hit
// claims that cross a cell border.
// A member group of ArenaSim (arena_sim.h), which inherits it: every member is
// reached as sim.member and, inside ArenaSim's methods, by its plain name.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "server/interim/sim/interim_mesh.h"
#include "server/mesh/elastic_quadtree.h"
#include "server/sim/core/region_constants.h"
#include "shared/base/math.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/snapshot_projectiles_fire.h"

namespace tw {

struct RegionPodState {
    struct SupersededPlayer { uint64_t player_id = 0; };
    // Interim form of the pod mesh's projectile hand-off: a projectile that
    // left this pod's cell, continued by the pod that owns the cell it entered.
    struct ProjectileHandoff {
        uint64_t lead = 0;
        uint16_t source_pod = 0;
        uint16_t target_pod = 0;
        int32_t crossing_mm10[3] = {0, 0, 0};  // crossing point, metres x 10000
        ProjectileNet net{};
        float life = 0.0f;
        float damage = 0.0f;
        uint8_t aux8 = 0;
        float curve = 0.0f;
        float gravity = 0.0f;
        float wind_factor = 0.0f;
        uint8_t chains = 0;
        uint8_t crushing = 0;
        uint8_t carries_limb = 0;
        uint8_t limb_prop_kind = 0;
        uint8_t limb_bone = kNoBone;
        Vec3 limb_half_extents{};
        uint64_t ignore_id = 0;
        CombatantState owner_state{};
    };
    // Interim form of the pod mesh's cross-cell hit claim: a blow that this
    // region's combatant landed on a ghost another pod owns, or the reverse.
    struct HitClaim {
        uint64_t attacker_id = 0;
        uint64_t victim_id = 0;
        uint32_t source_pod = 0;
        uint32_t dest_pod = 0;
        uint32_t tick = 0;
        uint64_t attacker_player_id = 0;
        CombatantState attacker{};
        uint8_t bone = 1;
        int32_t point_mm10[3] = {0, 0, 0};  // metres x 10000
        Vec3 dir{};
        float power = 1.0f;
        Vec3 impulse{};
        uint8_t kick = 0;                   // 1: a kick's claim; a blade's leaves it 0
    };
    using GhostCombatantProxy = tw::GhostCombatantProxy;
    using GhostShipProxy = tw::GhostShipProxy;

    uint64_t pod_id = 0;               // this region's pod; 0 alone
    const ElasticQuadtreeMesh* pod_mesh = nullptr;  // the world's pod mesh; none on one pod
    std::unordered_map<uint64_t, GhostCombatantProxy> ghost_combatants;
    std::unordered_map<uint64_t, GhostShipProxy> ghost_ships;
    std::unordered_map<uint64_t, uint32_t> authority_epochs;
    std::vector<SupersededPlayer> superseded_players;
    std::vector<ProjectileHandoff> outbound_projectile_handoffs;
    std::vector<HitClaim> outbound_hit_claims;
};

}  // namespace tw
