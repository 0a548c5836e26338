#pragma once
// What every panel asks of an item: which definition it is, which tile of the
// item icon atlas pictures it and which rarity tier colours its rim; and the
// scrubbing of retired words from labels. The server stores and syncs the
// definition ids it derives here, so both programs derive the same id from
// the same item. Pure functions; none allocates except the scrubbed label.
#include <cstdint>
#include <string>

#include "shared/character/equipment.h"
#include "shared/protocol/records.h"

namespace tw {

// Item categories (InventoryItem::category).
inline constexpr uint8_t kItemCategoryEmpty = 0, kItemCategoryWeapon = 1, kItemCategoryOffhand = 2,
                         kItemCategoryArmorPiece = 3, kItemCategoryReagent = 4, kItemCategoryPet = 5;
// Kinds per category: a weapon's kind is taken modulo 24, an off-hand's
// modulo 5, an armour material modulo 5, a reagent's AND 15, a pet's modulo 6.
inline constexpr uint8_t kItemWeaponKinds = 24, kItemOffhandKinds = 5, kItemArmorMaterials = 5,
                         kItemReagentMask = 15, kItemPetKinds = 6;
// An armour piece's slot byte with this bit holds the slot (low 7 bits
// modulo 6); without it, a bone (modulo 12) whose slot owns the piece.
inline constexpr uint8_t kItemSlotFormBit = 0x80;
// Only the low 7 bits of the stack-count byte are the count.
inline constexpr uint8_t kItemCountMask = 0x7F;

// Built-in definition ids: every id above kBuiltinItemDefFloor.
inline constexpr uint16_t kBuiltinItemDefFloor = 0xF000;
inline constexpr uint16_t kBuiltinWeaponLowBase = 0xF001;   // + weapon, weapons 0-6
inline constexpr uint8_t kBuiltinWeaponLowCount = 7;
inline constexpr uint16_t kBuiltinWeaponHighBase = 0xF036;  // + weapon, weapons 7-23 (after the reagents)
inline constexpr uint16_t kBuiltinOffhandBase = 0xF009;     // + off-hand 1-4
inline constexpr uint16_t kBuiltinArmorBase = 0xF010;       // + 4 x slot + material 1-4
inline constexpr uint16_t kBuiltinReagentBase = 0xF02D;     // + reagent 0-15
inline constexpr uint16_t kBuiltinPetBase = 0xF051;         // + pet 0-5

// A tile of the item icon atlas (8 columns by 14 rows of 96-pixel cells).
using IconTileId = uint8_t;
inline constexpr IconTileId kIconTileWeapons = 0;      // + weapon
inline constexpr IconTileId kIconTileOffhands = 24;    // off-hands 0-1 share it
inline constexpr IconTileId kIconTileArmor = 29;       // + 4 x slot + material - 1
inline constexpr IconTileId kIconTileReagents = 53;    // + reagent
inline constexpr IconTileId kIconTileFallback = 69;
inline constexpr IconTileId kIconTilePets = 77;        // + pet
inline constexpr IconTileId kIconTileCrests = 93;      // + class crest 0-11

// A rarity tier, 0 (no coloured rim) to 6.
using ItemRarity = uint8_t;
inline constexpr ItemRarity kRaritySignature = 4;  // every signature item but a reagent

// 0xF001 + w below weapon 7, else 0xF036 + w (w taken modulo 24).
uint16_t builtin_weapon_item_def_id(WeaponKind weapon);
// 0xF009 + off-hand (taken modulo 5); 0 for off-hand 0.
uint16_t builtin_offhand_item_def_id(OffhandKind offhand);
// 0xF010 + 4 x slot + material (taken modulo 5); 0 for bare bone. The slot
// is taken modulo 6, so no slot value reaches into the reagent block.
uint16_t builtin_armor_item_def_id(BoneArmorKind material, ArmorSlotId slot);
// The armour slot a piece's slot byte names, in either form.
ArmorSlotId armor_slot_of_item_byte(uint8_t slot_byte);

// The item's definition id: the stored one when not 0, else the built-in id
// its category and kind imply (0 when none).
uint16_t resolve_intrinsic_item_def_id(const InventoryItem& item);
// The atlas tile that pictures the item; the fallback tile when nothing does.
IconTileId icon_tile_for_inventory_item(const InventoryItem& item);
// The rarity tier of the item.
ItemRarity rarity_for_inventory_item(const InventoryItem& item);

namespace inv {
// Rewrites retired vocabulary in a label (case-sensitive, longer phrases
// first, every occurrence, scanning on after the inserted text).
std::string scrub_legacy_ui_label(std::string label);
}  // namespace inv

}  // namespace tw
