#pragma once
// Interim form of the per-slot records of the movement, martial-driver and
// loadout rules (replaced when the per-slot tick and its drivers are built):
// empty runtime records with their documented defaults only.
#include <cstdint>

#include "shared/base/math.h"
#include "shared/martial/bow_driver.h"
#include "shared/martial/conduit_rod.h"
#include "shared/martial/mount_lance.h"
#include "shared/martial/ranged_inventory.h"
#include "shared/martial/sling_driver.h"
#include "shared/martial/verlet_grapple.h"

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
