// Interim forms of the shared loadout rules (see the header).
#include "server/interim/hub/interim_loadout_rules.h"

namespace tw::interim {

namespace {
constexpr size_t kDefaultClassCount = 5;
}

void apply_armor_slots_to_build(SavedBuildConfig& build, uint8_t armour_kind) {
    for (uint8_t& bone : build.boneArmor) bone = armour_kind;
}

std::array<ActionSlotSpec, kClassActionCount> build_default_actions_for_weapon(WeaponKind, WeaponKind) {
    return {};
}

std::vector<CustomClassConfig> make_default_custom_classes() {
    std::vector<CustomClassConfig> classes(kDefaultClassCount);
    for (size_t i = 0; i < classes.size(); ++i) {
        classes[i].enabled = 1;
        classes[i].build.has_build = 1;
        classes[i].build.mainWeapon = static_cast<WeaponKind>(i);
    }
    return classes;
}

}  // namespace tw::interim
