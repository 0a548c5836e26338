#pragma once
// Interim form of the per-slot records of the movement, martial-driver and
// loadout rules (replaced when the per-slot tick and its drivers are built):
// empty runtime records with their documented defaults only.
#include <cstdint>

namespace tw::martial {

// The slot's Verlet grapple; phase 0 is Stowed.
struct VerletGrappleRuntime {
    uint8_t phase = 0;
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

// The running class shift's timetable.
struct ClassShiftSchedule {};

}  // namespace tw
