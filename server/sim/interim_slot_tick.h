#pragma once
// Interim form of the per-slot records of the movement, martial-driver and
// loadout rules (replaced when the per-slot tick and its drivers are built):
// empty runtime records with their documented defaults only.
#include <cstdint>

#include "shared/base/math.h"
#include "shared/martial/verlet_grapple.h"

namespace tw::martial {

struct ConduitRuntimeState {};
struct BowRuntimeState {};
struct SlingRuntimeState {};
struct JoustingLanceRuntime {};
struct VrReinTracker {};
// Arrows, stones and charges of the ranged weapons.
struct RangedFamilyInventory {};

}  // namespace tw::martial

namespace tw {

// The running class shift's timetable.
struct ClassShiftSchedule {};

}  // namespace tw
