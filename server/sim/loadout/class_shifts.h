#pragma once
// The pure rules of class shifts: which field-sack classes make a player
// eligible, and the armour a running shift shows at a moment.
#include <cstdint>
#include <vector>

#include "shared/items/class_shift.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/snapshot_extensions.h"

namespace tw {

// True at the first field-sack class that is enabled, set, and carries a
// weapon other than the Arming Sword, an off-hand or any armour.
bool compute_any_sack_class_eligible(const std::vector<CustomClassConfig>& classes, const uint8_t (&sack)[3]);
// The armour at time t of a shift (seconds from its start); bare_window is
// true between the strip start and 0.1 s before the end.
void evaluate_class_shift_armor_at_time(const ClassShiftSchedule& schedule, float t, uint8_t (&bones)[kBoneSlotCount],
                                        uint16_t& worn_mask, bool& bare_window);

}  // namespace tw
