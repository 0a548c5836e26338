// Interim forms of the shared loadout rules (see the header).
#include "server/interim/hub/interim_loadout_rules.h"

namespace tw::interim {

void apply_armor_slots_to_build(SavedBuildConfig& build, uint8_t armour_kind) {
    for (uint8_t& bone : build.boneArmor) bone = armour_kind;
}

}  // namespace tw::interim
