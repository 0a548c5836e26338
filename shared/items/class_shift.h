#pragma once
// The timed schedule of a class shift: the warrior strips the armour of the
// old class slot by slot and dresses in the new. The server steps a running
// shift by this schedule and the tome draws the same countdown.
#include <array>
#include <cstdint>

#include "shared/character/equipment.h"
#include "shared/protocol/snapshot_doors_stores.h"

namespace tw {

inline constexpr uint8_t kClassShiftSlots = 6;  // one per armour slot

// One step of a shift: the slot, the material taken off or put on, and when
// the step is complete.
struct ClassShiftStep {
    uint8_t slot = 0;       // ArmorSlotId
    uint8_t kind = 0;       // BoneArmorKind
    float time_s = 0.0f;    // seconds from the start of the shift
};

// A default record is the schedule of a shift in which nothing changes.
struct ClassShiftSchedule {
    BoneArmorKind from_kinds[kClassShiftSlots] = {};  // per armour slot, what it wears now
    BoneArmorKind to_kinds[kClassShiftSlots] = {};    // per armour slot, what it will wear
    uint8_t unchanged_mask = 0x3F;                    // bit s: slot s takes no part in the shift
    uint8_t strip_count = 0;                          // strip_steps used, in order
    uint8_t dress_count = 0;                          // dress_steps used, in order
    ClassShiftStep strip_steps[kClassShiftSlots]{};
    ClassShiftStep dress_steps[kClassShiftSlots]{};
    float strip_start_s = 0.28f;  // the lead-in
    float strip_end_s = 0.28f;
    float dress_start_s = 0.66f;  // strip end + the 0.38 s turnaround
    float dress_end_s = 0.66f;
    float total_s = 0.94f;        // dress end + 0.28 s
};

// The schedule from the live per-bone armour to a build's. `live_item_ids`,
// when given, holds the worn definition ids in the order of the build's nine
// slot ids (a different piece of the same material is a change); bit s of
// `keep_mask` keeps armour slot s out of the shift (from and to 0, unchanged).
ClassShiftSchedule compute_class_shift_schedule_from_live(const std::array<BoneArmorKind, kBuildBoneCount>& live_armor,
                                                          const std::array<uint16_t, kBuildSlotCount>* live_item_ids,
                                                          const SavedBuildConfig& target, uint8_t keep_mask);

}  // namespace tw
