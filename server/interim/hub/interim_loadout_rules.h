#pragma once
// Interim forms of the shared loadout rules (armour slots, default actions and
// classes) that the starter content uses, until the loadout rules arrive.
#include <array>
#include <vector>

#include "shared/protocol/records.h"
#include "shared/protocol/snapshot_doors_stores.h"
#include "shared/protocol/snapshot_extensions.h"

namespace tw::interim {

// The armour-slot rule: the kind on every bone; the slot-to-bone table arrives with the rule.
void apply_armor_slots_to_build(SavedBuildConfig& build, uint8_t armour_kind);
// Nine empty action slots until the default action table arrives.
std::array<ActionSlotSpec, kClassActionCount> build_default_actions_for_weapon(WeaponKind main, WeaponKind sidearm);
// Five in-use classes, one per loadout preset's main weapon.
std::vector<CustomClassConfig> make_default_custom_classes();

}  // namespace tw::interim
