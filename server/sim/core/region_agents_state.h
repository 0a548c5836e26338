#pragma once
// Bots, mercenaries and the AI: the bot switches, the wandering monsters,
// flow fields, the island worker pool and its held-back writes.
// A member group of ArenaSim (arena_sim.h), which inherits it: every member is
// reached as sim.member and, inside ArenaSim's methods, by its plain name.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "server/sim/alife/alife_manager.h"
#include "server/sim/alife/flow_caches.h"
#include "server/sim/core/region_constants.h"
#include "server/sim/core/worker_pool.h"
#include "server/sim/fauna/melee_ring.h"
#include "shared/base/ids.h"
#include "shared/base/math.h"
#include "shared/protocol/snapshot_projectiles_fire.h"

namespace tw {

struct RegionAgentsState {
    // One mercenary as it leaves a region, to be hired again in another.
    struct MercenarySpec {
        uint8_t merc_class = 0;
        LoadoutId loadout = 0;
        std::string name;
        std::string contract_id;
        uint8_t relic_tier = 0;
        int32_t veteran_value = 0;
        float hp = 0.0f;                 // <= 0 on import: keep the fresh value
        int32_t mend_charges = -1;       // < 0 on import: keep
        uint16_t missing_bones = 0;
        uint8_t has_condition = 0;       // 1 = bone_condition is valid
        std::array<uint8_t, 12> bone_condition{};
        uint8_t callout = 0;
        uint8_t hold = 0;
        Vec3 hold_pos{};
        uint8_t fallen = 0;              // 1 = dead when exported
    };

    // A write of the island worker override to shared state, held back while
    // island jobs run and applied after the parallel pass in slot order.
    struct WorkerOverrideWrites {
        uint8_t set_task = 0;            // 1 = rts_workers[worker_index].task = task
        uint32_t worker_index = 0;
        uint8_t task = 0;
        uint8_t set_anchor = 0;          // 1 = fixed_respawn_pos and leash_radius below
        Vec3 anchor{};
        float leash_radius_m = 0.0f;
        uint8_t draw_weapon = 0;         // 1 = the slot's weapons are unsheathed
    };

    uint8_t bots_aggressive = 1;
    uint8_t respawn_ai = 1;
    int32_t max_mercs_per_human = 3;
    MonsterALifeManager alife{};
    FlowFieldClusterCache flow_clusters{};
    // Extra flow obstacles placed through add_custom_flow_obstacle_box, in
    // insertion order; those of cost 255 also stand as walls while the static
    // world they were added to lasts.
    std::vector<FlowObstacleBox> custom_flow_boxes;
    // The A-Life step's per-tick lists, refilled in place.
    struct AlifeScratch {
        std::vector<Vec3> observers;
        std::vector<bool> far_sight;
        std::vector<WildfireHazardZone> zones;
        std::vector<FireCellNet> fire_cells;
        std::vector<FelledGroveNet> fire_groves;
        std::vector<StructureFireNet> fire_structures;
        std::vector<Tier1PromotionEvent> events;
        std::vector<FlowObstacleBox> boxes;
        std::vector<FlowObstacleCircle> circles;
        std::vector<MeleeRingCandidate> ring_candidates;
    };
    AlifeScratch alife_scratch{};
    SpatialIslandWorkerPool island_pool{};
    // Writes of island jobs to state other islands read, applied after the
    // AI pass in slot order (see IslandDeferredWrites).
    IslandDeferredWrites island_deferred_writes{};
    uint64_t last_island_count = 0;
    // Callouts the input intake handed on (accepted or not).
    uint32_t tactical_callouts_issued = 0;
    // Per slot; each island job writes only its own slots' entries.
    std::array<WorkerOverrideWrites, kCombatantSlotCount> ai_deferred_writes{};
};

}  // namespace tw
