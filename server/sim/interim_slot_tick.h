#pragma once
// Interim form of the per-slot records of the movement, martial-driver and
// loadout rules (replaced when the per-slot tick and its drivers are built):
// empty runtime records with their documented defaults only.
#include <cstdint>

#include "shared/base/math.h"
#include "shared/martial/bow_driver.h"
#include "shared/martial/conduit_rod.h"
#include "shared/martial/ranged_inventory.h"
#include "shared/martial/sling_driver.h"

namespace tw::martial {

// The slot's Verlet grapple; phase 0 is Stowed.
struct VerletGrappleRuntime {
    uint8_t phase = 0;
    // Interim: the rope's state and nodes as the blades that cut it read them.
    static constexpr int kNodeCount = 28;
    uint8_t state = 0;             // above 2: a rope is out
    uint8_t cut_drop = 0;          // 1: a cut drops the grapple entirely
    Vec3 nodes[kNodeCount]{};
    Vec3 prev_nodes[kNodeCount]{};
    float rest_length = 0.0f;      // metres
    Vec3 motion{};
    int32_t latch_index = -1;
};
struct JoustingLanceRuntime {};
struct VrReinTracker {};

}  // namespace tw::martial

namespace tw {

// The running class shift's timetable.
struct ClassShiftSchedule {};

}  // namespace tw
