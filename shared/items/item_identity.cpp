// Item identity, icon tiles, rarity and label scrubbing (see item_identity.h).
#include "shared/items/item_identity.h"

#include <string_view>

#include "shared/items/armor_slots.h"

namespace tw {
namespace {

// The bone form of a piece's slot byte is reduced modulo this count before the slot lookup, so
// 0x0D reads as bone 1.
constexpr uint8_t kIdBoneCount = 12;

// Stored definition ids whose tile is fixed whatever the item's category.
struct FixedTile {
    uint16_t def_id;
    IconTileId tile;
};
// These are matched against the stored id before the category is looked at. A reagent stored as
// 0xF03A (0xF02D + 13) therefore shows tile 26, not the 53 + 13 = 66 its category would give.
constexpr FixedTile kFixedTiles[] = {
    {0xF038, 69}, {0xF039, 70}, {0xF03A, 26}, {0xF058, 54}, {0xF05A, 0}, {0xF05B, 29},
};

// Kinds 0 and 1 share tile 24. Tile 26 is skipped here because kFixedTiles gives it to 0xF03A.
constexpr IconTileId kOffhandTiles[kItemOffhandKinds] = {24, 24, 25, 27, 28};

// Tiers of weapons 0-23.
constexpr ItemRarity kWeaponRarity[kItemWeaponKinds] = {0, 3, 3, 0, 0, 2, 5, 2, 2, 5, 1, 1,
                                                        1, 4, 3, 4, 4, 3, 4, 3, 3, 0, 4, 3};
constexpr ItemRarity kOffhandRarity[kItemOffhandKinds] = {4, 4, 3, 2, 2};
constexpr ItemRarity kArmorRarity[kItemArmorMaterials] = {0, 2, 3, 4, 5};
// Sixteen entries, one for each value the mask can leave, so a masked subtype cannot index past
// the end.
constexpr ItemRarity kReagentRarity[kItemReagentMask + 1] = {2, 4, 6, 0, 0, 0, 0, 0, 4, 4, 5, 5, 4, 4, 0, 5};
constexpr ItemRarity kPetRarity[kItemPetKinds] = {0, 0, 4, 2, 5, 5};

// Retired words and their replacements, longer phrases before the words they hold.
constexpr std::string_view kLabelRewrites[][2] = {
    {"ARGONAUT", "ANCIENT"},          {"Argonaut", "Ancient"},
    {"DYNAMATION", "ULTRA"},          {"Dynamation", "Ultra"},
    {"SACK & OSSUARY", "BAG & VAULT"}, {"Sack & Ossuary", "Bag & Vault"},
    {"OSSUARY", "BAG / VAULT"},       {"Ossuary", "Bag / Vault"},
};

// The tile by category alone (the fixed tiles and the expansion of
// built-in ids come first in the caller).
IconTileId category_tile(const InventoryItem& it, bool& known) {
    // `known` carries the verdict because the returned tile cannot: the caller must tell an
    // unhandled category, which it may still expand, from a finished answer.
    known = true;
    switch (it.category) {
        case kItemCategoryWeapon: return static_cast<IconTileId>(kIconTileWeapons + it.subtype % kItemWeaponKinds);
        case kItemCategoryOffhand: return kOffhandTiles[it.subtype % kItemOffhandKinds];
        case kItemCategoryArmorPiece: {
            const uint8_t m = it.subtype % kItemArmorMaterials;
            // Material 3 in slot 2 gives column 2 and tile 29 + 8 + 2 = 39. Bare bone has no
            // column of its own, and m - 1 would point outside the row of four.
            const uint8_t column = m == kArmorBareBone ? kArmorIronPlate - 1 : m - 1;  // a bare piece shows iron
            return static_cast<IconTileId>(kIconTileArmor + 4 * armor_slot_of_item_byte(it.targetBone) + column);
        }
        case kItemCategoryReagent: return static_cast<IconTileId>(kIconTileReagents + (it.subtype & kItemReagentMask));
        case kItemCategoryPet: return static_cast<IconTileId>(kIconTilePets + it.subtype % kItemPetKinds);
        default: known = false; return kIconTileFallback;
    }
}

// A match is reported through `found`, since no tile value could mean "none": 0xF05A maps to tile
// 0, and 0xF038 maps to 69, the same number as the fallback.
IconTileId fixed_tile(uint16_t def_id, bool& found) {
    for (const FixedTile& f : kFixedTiles) {
        if (f.def_id == def_id) {
            found = true;
            return f.tile;
        }
    }
    found = false;
    return kIconTileFallback;
}

}  // namespace

// Weapon ids come in two runs: weapon 6 is 0xF007, while weapon 7 is 0xF036 + 7 = 0xF03D, right
// after the last reagent at 0xF03C. Changing either base or the low count can make the blocks
// collide.
uint16_t builtin_weapon_item_def_id(WeaponKind weapon) {
    const unsigned w = weapon % kItemWeaponKinds;
    return static_cast<uint16_t>(w < kBuiltinWeaponLowCount ? kBuiltinWeaponLowBase + w : kBuiltinWeaponHighBase + w);
}

uint16_t builtin_offhand_item_def_id(OffhandKind offhand) {
    const unsigned k = offhand % kItemOffhandKinds;
    return k == 0 ? 0 : static_cast<uint16_t>(kBuiltinOffhandBase + k);
}

uint16_t builtin_armor_item_def_id(BoneArmorKind material, ArmorSlotId slot) {
    const unsigned m = material % kItemArmorMaterials;
    // The highest id is slot 5 with material 4: 0xF010 + 20 + 4 = 0xF028, still below the reagent
    // base 0xF02D.
    return m == kArmorBareBone ? 0 : static_cast<uint16_t>(kBuiltinArmorBase + 4u * (slot % kArmorSlotCount) + m);
}

ArmorSlotId armor_slot_of_item_byte(uint8_t b) {
    // 0x83 names slot 3 directly, while 0x03 names bone 3 and goes through the bone-to-slot
    // lookup.
    if ((b & kItemSlotFormBit) != 0) return static_cast<ArmorSlotId>((b & ~kItemSlotFormBit) % kArmorSlotCount);
    return armor_slot_for_bone(static_cast<uint8_t>(b % kIdBoneCount));
}

uint16_t resolve_intrinsic_item_def_id(const InventoryItem& it) {
    // A stored id wins outright, even when category and subtype would imply another one.
    if (it.itemDefId != 0) return it.itemDefId;
    switch (it.category) {
        case kItemCategoryWeapon: return builtin_weapon_item_def_id(it.subtype);
        case kItemCategoryOffhand: return builtin_offhand_item_def_id(it.subtype);
        case kItemCategoryArmorPiece: return builtin_armor_item_def_id(it.subtype, armor_slot_of_item_byte(it.targetBone));
        case kItemCategoryReagent: return static_cast<uint16_t>(kBuiltinReagentBase + (it.subtype & kItemReagentMask));
        case kItemCategoryPet: return static_cast<uint16_t>(kBuiltinPetBase + it.subtype % kItemPetKinds);
        default: return 0;
    }
}

IconTileId icon_tile_for_inventory_item(const InventoryItem& it) {
    bool found = false;
    const IconTileId fixed = fixed_tile(it.itemDefId, found);
    if (found) return fixed;
    bool known = false;
    const IconTileId tile = category_tile(it, known);
    if (known) return tile;
    // Any other category: a built-in id pictures the item it expands to (once;
    // an expansion that names no category of its own keeps the fallback).
    InventoryItem expanded;
    // The floor test comes first, so ordinary ids never reach the decoder. 0xF000 itself counts as
    // ordinary.
    if (it.itemDefId <= kBuiltinItemDefFloor || !decode_builtin_item_def_id(it.itemDefId, expanded)) {
        return kIconTileFallback;
    }
    const IconTileId expanded_fixed = fixed_tile(expanded.itemDefId, found);
    if (found) return expanded_fixed;
    // `known` is not read again: an expansion with an unhandled category already yields the
    // fallback tile, and nothing is expanded twice.
    return category_tile(expanded, known);
}

ItemRarity rarity_for_inventory_item(const InventoryItem& it) {
    // A nonzero seed replaces the table tier instead of raising it: weapon 6 drops from 5 to 4
    // when seeded, and weapon 0 rises from 0 to 4. Reagents ignore their seed.
    if (it.itemSeed != 0 && it.category != kItemCategoryReagent) return kRaritySignature;
    switch (it.category) {
        case kItemCategoryWeapon: return kWeaponRarity[it.subtype % kItemWeaponKinds];
        case kItemCategoryOffhand: return kOffhandRarity[it.subtype % kItemOffhandKinds];
        case kItemCategoryArmorPiece: return kArmorRarity[it.subtype % kItemArmorMaterials];
        case kItemCategoryReagent: return kReagentRarity[it.subtype & kItemReagentMask];
        case kItemCategoryPet: return kPetRarity[it.subtype % kItemPetKinds];
        default: return 0;
    }
}

namespace inv {

std::string scrub_legacy_ui_label(std::string label) {
    // Table order matters: "Sack & Ossuary" must become "Bag & Vault" before the single word is
    // tried, or it would end as "Sack & Bag / Vault".
    for (const auto& rw : kLabelRewrites) {
        const std::string_view from = rw[0], to = rw[1];
        size_t at = label.find(from);
        while (at != std::string::npos) {
            label.replace(at, from.size(), to);
            // Resuming after the inserted text keeps the loop finite even if a replacement were to
            // contain its own search word.
            at = label.find(from, at + to.size());
        }
    }
    return label;
}

}  // namespace inv
}  // namespace tw
