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

// The region's quest cocoon (at most one).
struct QuestCocoonState {
    uint8_t present = 0;
    uint8_t cut = 0;
    Vec3 position{};
    std::string captive_name;       // may be empty
    std::string freeing_message;
};
// A steed running in to its owner or sent away: where the run began and how
// long it has lasted (seconds); the riderless-steed step drives it.
struct MountTransitState {
    Vec3 start{};
    float elapsed_s = 0.0f;
};

}  // namespace tw
