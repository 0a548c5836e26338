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
#include "server/sim/islands/fortress_gate.h"
#include "server/sim/islands/personal_island.h"
#include "server/sim/world/doors_lifts.h"
#include "server/sim/quests/trigger_circuit.h"

namespace tw {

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

}  // namespace tw
