#pragma once
// The action-bar and class rules both programs share: what an action slot
// means, the icon it shows and the hotbar item it stands for, the default
// nine-slot bar a weapon gets, the crest a weapon's class wears and the five
// classes every new player starts with.
#include <array>
#include <cstdint>
#include <vector>

#include "shared/items/item_identity.h"
#include "shared/protocol/combat_kinds.h"
#include "shared/protocol/snapshot_doors_stores.h"
#include "shared/protocol/snapshot_extensions.h"

namespace tw {

enum ActionSlotKind : uint8_t { kActionEmpty = 0, kActionWeapon = 1, kActionTool = 2, kActionAbility = 3,
                                kActionClassSwitch = 4 };
// A weapon slot's paramA (modulo 3): the class's main weapon, its belt
// sidearm, or the weapon in paramB (modulo 24).
enum ActionWeaponPick : uint8_t { kPickMainWeapon = 0, kPickSidearm = 1, kPickExplicit = 2 };
inline constexpr uint8_t kActionWeaponPicks = 3;
// A tool slot's paramA (modulo 5): the lamp-oil flask, the bone-dust rib
// mend, the seawater bucket, crypt crumbs, the sealed sardine tin.
enum ActionTool : uint8_t { kToolLampOil = 0, kToolRibMend = 1, kToolSeawaterBucket = 2, kToolCryptCrumbs = 3,
                            kToolSardineTin = 4 };
inline constexpr uint8_t kActionToolCount = 5;
// An ability slot's paramA is taken modulo this (abilities 0-19).
inline constexpr uint8_t kActionAbilityCount = 20;
// A switch argument of 15 or less names a class; callers pass this for none.
inline constexpr uint8_t kNoClassSwitch = 255;
inline constexpr uint8_t kMaxClassSwitch = 15;
inline constexpr size_t kDefaultClassCount = 5;

// The atlas tile an action slot shows; `current` supplies the main weapon
// and sidearm, `classes` the crest of a class switch.
IconTileId icon_tile_for_action_slot(const ActionSlotSpec& slot, const CustomClassConfig& current,
                                     const std::vector<CustomClassConfig>& classes);
// The item the hotbar shows for a slot and that activating it equips; an
// empty item for empty, ability and unknown slots and for a switch to a
// class past the end of the list.
InventoryItem project_action_slot_to_hotbar_item(const ActionSlotSpec& slot, const CustomClassConfig& current,
                                                 const std::vector<CustomClassConfig>& classes);
// The crest of a class by its main weapon; 0 for a value above 23.
uint8_t default_crest_for_weapon(WeaponKind weapon);
std::array<ActionSlotSpec, kClassActionCount> build_default_actions_for_weapon(WeaponKind main, WeaponKind sidearm,
                                                                               uint8_t switch_a, uint8_t switch_b);
std::vector<CustomClassConfig> make_default_custom_classes();

}  // namespace tw
