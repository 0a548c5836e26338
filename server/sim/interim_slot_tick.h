#pragma once
// Interim form of the per-slot records of the movement, martial-driver and
// loadout rules (replaced when the per-slot tick and its drivers are built):
// empty runtime records with their documented defaults only.
#include <cstdint>

#include "shared/base/math.h"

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
struct ConduitRuntimeState {};
struct BowRuntimeState {};
struct SlingRuntimeState {};
struct JoustingLanceRuntime {};
struct VrReinTracker {};
// Arrows, stones and charges of the ranged weapons.
struct RangedFamilyInventory {};

}  // namespace tw::martial

namespace tw {

// The running class shift's timetable: per armour slot the kind before and
// after, and the steps that take pieces off and put them on (seconds from the
// start of the channel).
struct ClassShiftStep {
    uint8_t slot = 0;
    uint8_t kind = 0;
    float time_s = 0.0f;
};
struct ClassShiftSchedule {
    uint8_t old_kind[6] = {};
    uint8_t new_kind[6] = {};
    uint8_t unchanged_mask = 0;     // bit per armour slot
    uint8_t undress_count = 0;
    uint8_t dress_count = 0;
    ClassShiftStep undress[6]{};
    ClassShiftStep dress[6]{};
    float undress_start_s = 0.28f;
    float undress_end_s = 0.28f;
    float dress_start_s = 0.28f;
    float dress_end_s = 0.28f;
    float total_s = 0.56f;          // dress end + 0.28 s
};

}  // namespace tw
