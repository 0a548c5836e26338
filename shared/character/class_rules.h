#pragma once
// The action-bar and class rules both programs share: the default nine-slot
// bar a weapon gets, the five classes every new player starts with, the
// crest a weapon's class wears and the built-in item definition of a weapon.
#include <array>
#include <cstdint>
#include <vector>

#include "shared/protocol/combat_kinds.h"
#include "shared/protocol/snapshot_doors_stores.h"
#include "shared/protocol/snapshot_extensions.h"

namespace tw {

enum ActionSlotKind : uint8_t { kActionEmpty = 0, kActionWeapon = 1, kActionTool = 2, kActionAbility = 3,
                                kActionClassSwitch = 4 };
// A weapon slot's paramA: the class's main weapon, its belt sidearm, or the weapon in paramB.
enum ActionWeaponPick : uint8_t { kPickMainWeapon = 0, kPickSidearm = 1, kPickExplicit = 2 };
// A switch argument of 15 or less names a class; callers pass this for none.
inline constexpr uint8_t kNoClassSwitch = 255;
inline constexpr uint8_t kMaxClassSwitch = 15;
inline constexpr size_t kDefaultClassCount = 5;

// 0xF001 + w below weapon 7, else 0xF036 + w (w taken modulo 24).
uint16_t builtin_weapon_item_def_id(WeaponKind weapon);
// The crest of a class by its main weapon; 0 for a value above 23.
uint8_t default_crest_for_weapon(WeaponKind weapon);
std::array<ActionSlotSpec, kClassActionCount> build_default_actions_for_weapon(WeaponKind main, WeaponKind sidearm,
                                                                               uint8_t switch_a, uint8_t switch_b);
std::vector<CustomClassConfig> make_default_custom_classes();

}  // namespace tw
