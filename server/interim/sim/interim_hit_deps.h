#pragma once
// Interim forms of neighbouring rules the blade hits call (replaced when
// their owners build them): the armour slot of a bone (tome panels).
#include <cstdint>

#include "shared/character/skeleton_pose.h"
#include "shared/martial/melee_contacts.h"
#include "shared/protocol/combatant_state.h"

namespace tw {

// Armour slot of a bone: skull and jaw head 0, ribcage chest 1, upper arms
// shoulders 2, forearms arms 3, pelvis and thighs hips 4, shins legs 5.
uint8_t armor_slot_for_bone(uint8_t bone);


}  // namespace tw
