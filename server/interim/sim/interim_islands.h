#pragma once
// Interim form of the island, RTS, building, trap, quest and pet records the
// region holds (replaced when those features are built): each record carries
// only the fields the region core reads, with their documented defaults.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "shared/protocol/custody_records.h"  // BoundOssuaryEntry
#include "shared/protocol/snapshot_island.h"
#include "shared/protocol/snapshot_wildlife_traps.h"
#include "shared/scene/ladders_doors.h"
#include "shared/base/math.h"
#include "server/interim/sim/interim_pet_menagerie.h"
#include "server/sim/islands/personal_island.h"
#include "server/sim/world/doors_lifts.h"
#include "server/sim/quests/trigger_circuit.h"

namespace tw {

// A trap slot begins with its snapshot image.
struct TrapSlotRecord {
    TrapNet net{};
    std::string backend_id;
    float pair[2] = {0.0f, 0.0f};
    float value = 0.0f;
    Vec3 part_pos{};                // the moving part (a boulder)
    uint8_t part_state = 0;         // 0 at rest, 1 moving, 2 rising back
};

// The guild fortress as the region core reads it.
struct GuildFortressState {
    uint32_t guild_id = 0;               // the defending guild; 0 none
    uint8_t siege_active = 0;
    uint8_t gate_fallen = 0;
    uint8_t vault_open = 0;
    uint8_t vault_plundered = 0;
    uint8_t standard_captured = 0;
};

struct DestructibleBuildingSlot {
    uint16_t id = 0;
    Vec3 pos{};
};

// A worker's home and its current order's target (the order state itself is
// the snapshot record's task byte).
struct RtsWorkerRuntime {
    Vec3 home{};
    uint16_t target_id = 0;              // building (states 6, 7) or combatant (state 9)
    Vec3 target{};                       // the order's target point
    uint8_t gather_task = 0;             // the gathering order it returns to (2-4), 0 none
    float work_timer_s = 0.0f;
    uint8_t auto_assigned = 0;
};

struct RtsFlowFieldCacheEntry {};
// Region-side state of one action rope beside its snapshot image. Interim:
// the rope subsystem keeps the cut, settled and linger fields here until it
// is built; the key is the snapshot's load counter.
struct ActionRopeRuntime {
    uint64_t cutter_entity_id = 0;
    uint64_t cutter_player_id = 0;
    std::vector<uint64_t> riders;   // ids on the rope; a cut empties it
    uint8_t cut = 0;                // 1 once cut; a cut rope is never cut again
    uint8_t payload_settled = 0;    // 1 once a kind-2 payload is a solid block
    float linger_s = 0.0f;          // seconds the cut rope lingers before it is cleared
};

// The region's quest cocoon (at most one).
struct QuestCocoonState {
    uint8_t present = 0;
    uint8_t cut = 0;
    Vec3 position{};
    std::string captive_name;       // may be empty
    std::string freeing_message;
};
// A bloodied claim a player picked up: the outlaw whose gear it holds and
// the gear's gold value.
struct HeldBrandedSkull {
    uint64_t outlaw_id = 0;
    float gold = 0.0f;
};
// A steed running in to its owner or sent away: where the run began and how
// long it has lasted (seconds); the riderless-steed step drives it.
struct MountTransitState {
    Vec3 start{};
    float elapsed_s = 0.0f;
};

// One remembered adventure of a player's pets.
struct AdventureEpisode {
    uint64_t player_id = 0;
    uint8_t kind = 0;
    std::string place;
    uint32_t time_s = 0;
};

}  // namespace tw
