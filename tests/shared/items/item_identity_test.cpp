/*
 * Checks how an inventory item's category, kind, slot byte, stored id and special flag turn into a
 * definition id, an icon tile and a rarity tier, and how retired words are replaced in UI labels.
 * The tests build their items through one helper and compare each lookup with results written out
 * by hand. They share no state, so they can run in any order. Several rows use kinds past the end
 * of a category, which wrap round by modulo instead of being refused.
 */
#include "shared/items/item_identity.h"

#include <gtest/gtest.h>

#include <string>

namespace tw {
namespace {

InventoryItem item(uint8_t category, uint8_t kind, uint8_t slot_byte = 0, uint16_t def_id = 0, uint16_t special = 0,
                   uint8_t count = 1) {
    // The initialiser is positional and the struct keeps count before def_id and special, so the
    // values are not in the helper's own order. Swapping def_id and special would still compile.
    return InventoryItem{category, kind, slot_byte, count, def_id, special};
}

TEST(ItemIdentity, DefinitionIdsByCategory) {
    struct Case {
        const char* name;
        InventoryItem it;
        uint16_t want;
    };
    // Armour ids run by slot and then material: 0xF011 + 4 * slot + (material - 1). Bronze legs
    // are slot 5 and material 3, so 0xF011 + 20 + 2 = 0xF027. A slot byte with 0x80 set holds the
    // slot itself; without it, it holds a bone that is first mapped to a slot. Weapons are split
    // in two runs, 0-6 from 0xF001 and 7-23 from 0xF03D, so weapon 30 wraps to 6 and gives 0xF007.
    const Case cases[] = {
        {"a stored id wins", item(1, 0, 0, 0x1234), 0x1234},
        {"weapon 0", item(1, 0), 0xF001},
        {"weapon 30 is weapon 6", item(1, 30), 0xF007},
        {"weapon 7 continues after the reagents", item(1, 7), 0xF03D},
        {"weapon 23", item(1, 23), 0xF04D},
        {"off-hand 0 has none", item(2, 0), 0},
        {"off-hand 5 is off-hand 0", item(2, 5), 0},
        {"off-hand 1", item(2, 1), 0xF00A},
        {"off-hand 4", item(2, 4), 0xF00D},
        {"bronze in slot form, legs", item(3, 3, 0x85), 0xF027},
        {"bronze by bone 9 (left shin, legs)", item(3, 3, 9), 0xF027},
        {"slot form reduces modulo 6: 0x86 is head", item(3, 2, 0x86), 0xF012},
        {"bone form reduces modulo 12: 14 is the skull", item(3, 4, 14), 0xF014},
        {"bone 3 (jaw) is head", item(3, 1, 3), 0xF011},
        {"linen in the chest", item(3, 1, 0x81), 0xF015},
        {"gothic shoulders", item(3, 4, 0x82), 0xF01C},
        {"bare bone has none", item(3, 0, 0x85), 0},
        {"material 8 is bronze", item(3, 8, 0x80), 0xF013},
        {"reagent 0", item(4, 0), 0xF02D},
        {"reagent 31 is 15", item(4, 31), 0xF03C},
        {"pet 0", item(5, 0), 0xF051},
        {"pet 7 is 1", item(5, 7), 0xF052},
        {"empty", item(0, 3), 0},
        {"category 6", item(6, 3), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(resolve_intrinsic_item_def_id(c.it), c.want) << c.name;
    EXPECT_EQ(builtin_armor_item_def_id(2, 6), builtin_armor_item_def_id(2, 0)) << "the slot is taken modulo 6";
}

TEST(ItemIdentity, IconTiles) {
    struct Case {
        const char* name;
        InventoryItem it;
        IconTileId want;
    };
    // Armour tiles keep the slot-then-material order from 29: bronze legs are 29 + 20 + 2 = 51.
    // Reagent 13 resolves to 0xF03A by its kind, yet it shows tile 26 only when that id is stored;
    // by kind alone it shows 66. An item without a known category takes the tile of its built-in
    // id, and 69 if that gives none.
    const Case cases[] = {
        {"weapon 30 is weapon 6", item(1, 30), 6},
        {"weapon 23", item(1, 23), 23},
        {"off-hand 0", item(2, 0), 24},
        {"off-hand 5 is 0", item(2, 5), 24},
        {"off-hand 1", item(2, 1), 24},
        {"off-hand 2", item(2, 2), 25},
        {"off-hand 3", item(2, 3), 27},
        {"off-hand 4", item(2, 4), 28},
        {"bronze legs, slot form", item(3, 3, 0x85), 51},
        {"bronze legs, bone 9", item(3, 3, 9), 51},
        {"linen head", item(3, 1, 0x80), 29},
        {"gothic legs", item(3, 4, 0x85), 52},
        {"bare chest shows the iron chest", item(3, 0, 0x81), 34},
        {"reagent 13", item(4, 13), 66},
        {"reagent 29 is 13", item(4, 29), 66},
        {"pet 5", item(5, 5), 82},
        {"pet 6 is 0", item(5, 6), 77},
        {"fixed: 0xF03A on a reagent", item(4, 13, 0, 0xF03A), 26},
        {"fixed: 0xF038", item(1, 0, 0, 0xF038), 69},
        {"fixed: 0xF039", item(1, 0, 0, 0xF039), 70},
        {"fixed: 0xF058", item(1, 0, 0, 0xF058), 54},
        {"fixed: 0xF05A", item(3, 2, 0, 0xF05A), 0},
        {"fixed: 0xF05B", item(1, 9, 0, 0xF05B), 29},
        {"empty with a built-in weapon id", item(0, 0, 0, 0xF03D), 7},
        {"category 7 with a built-in pet id", item(7, 0, 0, 0xF053), 79},
        {"empty with a backend id", item(0, 0, 0, 0x0102), 69},
        {"empty with an unused built-in id", item(0, 0, 0, 0xF008), 69},
        {"empty", item(0, 0), 69},
    };
    for (const Case& c : cases) EXPECT_EQ(icon_tile_for_inventory_item(c.it), c.want) << c.name;
}

TEST(ItemIdentity, RarityTiers) {
    // Weapons 0-23 in order.
    const ItemRarity weapons[24] = {0, 3, 3, 0, 0, 2, 5, 2, 2, 5, 1, 1, 1, 4, 3, 4, 4, 3, 4, 3, 3, 0, 4, 3};
    for (uint8_t w = 0; w < 24; ++w) {
        EXPECT_EQ(rarity_for_inventory_item(item(1, w)), weapons[w]) << int{w};
        EXPECT_EQ(rarity_for_inventory_item(item(1, static_cast<uint8_t>(w + 24))), weapons[w]) << int{w} << " + 24";
    }
    const ItemRarity offhands[5] = {4, 4, 3, 2, 2};
    const ItemRarity armour[5] = {0, 2, 3, 4, 5};
    for (uint8_t k = 0; k < 5; ++k) {
        EXPECT_EQ(rarity_for_inventory_item(item(2, k)), offhands[k]) << int{k};
        EXPECT_EQ(rarity_for_inventory_item(item(3, k, 0x81)), armour[k]) << int{k};
    }
    const ItemRarity reagents[16] = {2, 4, 6, 0, 0, 0, 0, 0, 4, 4, 5, 5, 4, 4, 0, 5};
    for (uint8_t r = 0; r < 16; ++r) EXPECT_EQ(rarity_for_inventory_item(item(4, r)), reagents[r]) << int{r};
    const ItemRarity pets[6] = {0, 0, 4, 2, 5, 5};
    for (uint8_t p = 0; p < 6; ++p) EXPECT_EQ(rarity_for_inventory_item(item(5, p)), pets[p]) << int{p};
    EXPECT_EQ(rarity_for_inventory_item(item(0, 0)), 0);
    // The special flag makes a signature item of tier 4, but a reagent keeps its own tier.
    EXPECT_EQ(rarity_for_inventory_item(item(1, 0, 0, 0, 1)), 4);
    // Weapon 6 is tier 5 by itself, so the flag replaces the tier and does not just raise it. The
    // value 0x8000 shows that a bit other than the lowest counts too.
    EXPECT_EQ(rarity_for_inventory_item(item(1, 6, 0, 0, 0x8000)), 4);
    EXPECT_EQ(rarity_for_inventory_item(item(4, 2, 0, 0, 1)), 6);
    EXPECT_EQ(rarity_for_inventory_item(item(4, 3, 0, 0, 1)), 0);
}

TEST(ItemIdentity, ScrubbingRetiredWords) {
    struct Case {
        const char* in;
        const char* want;
    };
    // The phrase with Sack has to be matched before the lone word: replacing Ossuary first would
    // turn "Sack & Ossuary" into "Sack & Bag / Vault".
    const Case cases[] = {
        {"Argonaut Bronze Greaves", "Ancient Bronze Greaves"},
        {"ARGONAUT HELM", "ANCIENT HELM"},
        {"Dynamation Mode", "Ultra Mode"},
        {"DYNAMATION", "ULTRA"},
        {"Open Sack & Ossuary", "Open Bag & Vault"},
        {"SACK & OSSUARY", "BAG & VAULT"},
        {"Ossuary", "Bag / Vault"},
        {"OSSUARY and Ossuary", "BAG / VAULT and Bag / Vault"},
        {"argonaut ossuary", "argonaut ossuary"},  // case-sensitive
        {"Argonaut Argonaut", "Ancient Ancient"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(inv::scrub_legacy_ui_label(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace tw
