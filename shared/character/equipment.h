#pragma once
// What a combatant actually holds and carries: effective weapon and off-hand,
// live shield, item and armour weights, carried weight, armour materials and
// the built-in item definitions. Pure rules over the record and constant tables.
#include <array>
#include <cstdint>

#include "shared/character/weapons.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/records.h"

namespace tw {

// The shield arm's bones (upper and lower left arm) as bits of the
// severed-bone mask (the record's missing_bones).
constexpr uint16_t kShieldArmBones = 0x30;

// Armour material of a bone: 0 bare bone, 1 linen vestment, 2 iron plate,
// 3 bronze, 4 gothic knight plate.
using BoneArmorKind = uint8_t;
// Armour piece slot: 0 head, 1 chest, 2 shoulders, 3 arms, 4 hips, 5 legs.
using ArmorSlotId = uint8_t;

constexpr size_t kBagSlots = 12;
using CombatantBag = std::array<InventoryItem, kBagSlots>;

// One loadout preset; `loadout` values above 4 read the last row.
struct LoadoutPreset {
    WeaponKind weapon;
    OffhandKind offhand;
    BoneArmorKind default_armor;
};
extern const LoadoutPreset kLoadoutPresets[6];
const LoadoutPreset& loadout_preset(uint8_t loadout);

WeaponKind effective_weapon(const CombatantState& state);
const WeaponStats& effective_weapon_stats(const CombatantState& state);
OffhandKind effective_offhand(const CombatantState& state);
// The off-hand the warrior holds (the custom build's, else the loadout's),
// also beside a two-handed weapon: a weapon in the other hand that takes
// one hand (a snatched bone club) shows it again.
OffhandKind held_offhand(const CombatantState& state);
bool combatant_has_live_shield(const CombatantState& state);
// The armour a bone wears: the record's own kind with a custom build; else
// bare off the worn mask, and a worn bone without a kind is linen for
// loadouts 3 and 4 and iron for the others.
BoneArmorKind effective_bone_armor(const CombatantState& state, uint8_t bone);

// kg of one bone's armour of a material; 0 for material 0 or above 4, or a bone above 11.
float bone_armor_weight_kg(uint8_t bone, BoneArmorKind material);
float armor_slot_weight_kg(ArmorSlotId slot, BoneArmorKind material);
float item_weight_kg(const InventoryItem& item);
float compute_carried_weight_kg(const CombatantState& state, const CombatantBag* bag);
void count_armor_materials_weighted(const CombatantState& state, float& metal, float& cloth);
// Fills `out` for a built-in definition id (above 61440); false leaves it untouched.
bool decode_builtin_item_def_id(uint16_t id, InventoryItem& out);

namespace martial {
// Half-sword overhead: grip on, Zweihander, attack kind 3 or 4. The arms'
// pose and the martial drivers' blows both read it.
bool is_mordhau_overhead_strike(const CombatantState& state);
}  // namespace martial

}  // namespace tw
