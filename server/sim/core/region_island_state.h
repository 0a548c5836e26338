#pragma once
// Personal islands and fortresses: the fortress gate and plunder, the
// island's buildings, traps, workers, crimes and outlaws, the starter
// mine's breach and the region identity it reports.
// A member group of ArenaSim (arena_sim.h), which inherits it: every member is
// reached as sim.member and, inside ArenaSim's methods, by its plain name.
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "server/sim/islands/fortress_gate.h"
#include "server/sim/islands/personal_island.h"
#include "server/sim/quests/trigger_circuit.h"
#include "server/sim/world/doors_lifts.h"
#include "shared/protocol/custody_records.h"
#include "shared/protocol/snapshot_island.h"
#include "shared/protocol/snapshot_wildlife_traps.h"
#include "shared/scene/ladders_doors.h"
#include "server/sim/alife/flow_caches.h"
#include "server/sim/core/region_world_state.h"
#include "server/sim/islands/rts_workers.h"
#include "server/sim/islands/traps.h"
#include "shared/base/math.h"
#include "shared/protocol/snapshot_wildlife_traps.h"
#include "shared/protocol/structure_records.h"

namespace tw {

// The bounty a loose skull prop carries (a float) as a held skull's gold:
// not finite or not above 0 gives 0, and it saturates at the 32-bit top.
inline uint32_t branded_skull_value(float gold) {
    if (!(gold > 0.0f)) return 0;
    if (gold >= 4294967296.0f) return UINT32_MAX;
    return static_cast<uint32_t>(gold);
}

struct RegionIslandState {
    // The region's names of the island workers' runtime and cached flow-field records.
    using RtsWorkerRuntime = tw::RtsWorkerRuntime;
    using RtsFlowFieldCacheEntry = tw::RtsFlowFieldCacheEntry;
    struct FortressPlunderEvent {
        uint64_t player_id = 0;
        uint32_t guild_id = 0;
        uint32_t defending_guild_id = 0;
        uint32_t crates = 0;
    };
    struct StarterMineBreachEvent {
        uint64_t combatant_id = 0;
        uint64_t player_id = 0;        // the breaching player
        std::string landmass_id;       // copies of the region's identity
        std::string island_id;
        std::string owner_warrior_key;
        Vec3 position{};               // the mine face
    };
    struct PersonalIslandCrimeEvent {
        uint64_t player_id = 0;        // the offender
        uint64_t owner_id = 0;         // the island owner
        uint8_t kind = 0;              // 0 attack, 1 theft, 2 arson
        Vec3 position{};
    };
    struct OutlawDeathEvent {
        uint64_t victim_player_id = 0;   // the dead outlaw
        uint64_t other_player_id = 0;    // its killer's player, or the island owner on an island
        bool on_personal_island = false;
        uint64_t island_owner_id = 0;    // 0 off an island
        uint32_t gear_value_gold = 0;    // of the gear it lost
        std::string island_name;         // empty off an island
        bool gear_bloodied = false;      // its gear fell into a bloodied cache
    };
    struct PersonalIslandTrapTriggerEvent {
        std::string backend_id;  // may be empty
        uint8_t kind = 0;        // TrapKind
        Vec3 position{};
        bool operator==(const PersonalIslandTrapTriggerEvent&) const = default;
    };
    // A branded skull (or bloodied claim) a player carries: whose skull it is
    // and the bounty it carries in gold.
    struct HeldBrandedSkull {
        uint64_t outlaw_id = 0;
        uint32_t value = 0;
    };
    struct BrandedSkullTurnInEvent {
        uint64_t player_id = 0;          // who turned the skull in
        uint64_t outlaw_id = 0;          // whose skull it was
        uint32_t value_gold = 0;         // the bounty it carried
    };
    using TrapSlot = TrapSlotRecord;

    // The sky-beacon marker the region's snapshots show (the ocean's).
    struct SkyBeaconVisual {
        uint8_t visible = 0;
        uint8_t variant = 0;      // 0-3
        uint8_t boss_kind = 0;    // RaidBossKind 0-2
        int32_t cell_x = 0;       // chart cell
        int32_t cell_z = 0;
        uint16_t seconds = 0;     // seconds left
    };

    float fortress_gate_hit_points = 0.0f;
    float fortress_gate_max_hit_points = 0.0f;
    SkyBeaconVisual sky_beacon_visual{};
    GuildFortressState fortress{};
    std::vector<FortressPlunderEvent> fortress_plunders;
    PersonalIslandNet personal_island{};
    // Ore players took from the starter mine since the island was configured.
    uint32_t island_mined_ore = 0;
    // A landmass's own books beside the island record: the seed of the island
    // dungeon under it (0 unknown), the deepest stratum of that dungeon cleared
    // (0-12), the attacker cap of a fortress (1-64; 0 elsewhere) and whether the
    // backend's island record has been applied (1) or the island waits for it.
    uint64_t landmass_dungeon_seed = 0;
    uint8_t cleared_stratum = 0;
    uint8_t island_attacker_cap = 0;
    uint8_t island_hydrated = 0;
    bool identity_known = false;
    std::unordered_map<uint64_t, uint8_t> guild_ranks;     // player id -> guild rank (0 leader, 1 officer)
    float bunker_seal_countdown = -1.0f;                    // seconds; -1 idle
    rts::RtsResourceStockpile rts_stockpile{};
    std::unordered_map<uint16_t, IslandCost> paid_building_costs;  // paid from the RTS stockpile, by building id
    std::unordered_map<uint16_t, float> worker_work_timers;        // island worker id -> seconds at its work spot
    std::vector<StarterMineBreachEvent> starter_mine_breaches;
    std::unordered_map<uint64_t, float> island_crime_timers;
    std::unordered_map<uint64_t, uint32_t> island_config_map;
    std::vector<TrapSlot> traps;
    std::vector<TrapNet> trap_nets;                // parallel to traps
    uint16_t next_trap_id = 1;                     // never reset; spent on refusals past the cap
    std::vector<PersonalIslandCrimeEvent> island_crimes;
    std::vector<OutlawDeathEvent> outlaw_deaths;
    std::vector<PersonalIslandTrapTriggerEvent> trap_triggers;
    std::vector<std::pair<uint64_t, HeldBrandedSkull>> held_skulls;
    std::vector<BrandedSkullTurnInEvent> skull_turnins;
    // One destructible building: its record, the solid parts made from it
    // (destroyed with the slot), the layout those parts were made from and
    // the fire it has kept. The bodies are rebuilt only when the parts, the
    // repair under way, the unfinished/ruined/masonry flags or the material
    // change.
    struct DestructibleBuildingSlot {
        struct LayoutKey {
            uint32_t part_levels = 0;
            uint8_t repair_progress = 0;
            uint8_t flags = 0;
            uint8_t material = 0;
            bool operator==(const LayoutKey&) const = default;
        };
        DestructibleBuildingNet net{};
        std::vector<phys::BodyId> bodies;
        LayoutKey key{};
        uint8_t scorch8 = 0;   // scorch / 8 when last synced
        bool built = false;
        BuildingFireState fire{};
    };
    std::vector<DestructibleBuildingSlot> buildings;
    // Every slot's record in slot order, remade after every change: what
    // snapshots, movers and rays read.
    std::vector<DestructibleBuildingNet> building_nets;
    // Shapes point at their metas: only grows until the list is cleared.
    std::deque<RegionWorldState::StaticShapeMeta> building_shape_metas;
    uint32_t destructible_building_revision = 0;   // changes with the list or a building's look
    std::vector<RtsWorkerSnapshotNet> rts_workers;
    std::unordered_map<uint16_t, RtsWorkerRuntime> rts_worker_runtime;
    RtsFlowFieldCache rts_flow_fields;   // fields toward the workers' goals (at most 6)
    // The nav nodes and edges the island's buildings stand on, which worker
    // routes go round; remade when the buildings' footprints change.
    NavClosures rts_route_closures;
    uint64_t rts_route_closures_key = 0;
    // The worker step's depots and gather candidates, refilled in place.
    std::vector<rts::PeonDepotCandidate> rts_depots;
    std::vector<rts::PeonGatherCandidate> rts_gather_candidates;
    std::unordered_map<uint64_t, uint8_t> rts_authorised;
    // Region identity the mine breach reports, the hub's damage switch and the breach foes.
    std::string landmass_id;
    std::string island_id;
    std::string owner_warrior_id;
    uint8_t hub_building_damage = 1;     // 1: the hub's buildings take damage (on from the start)
    uint8_t breach_mob = 0;              // 1: a mine breach lets two foes out
    uint32_t outlaw_death_counter = 0;
};

}  // namespace tw
