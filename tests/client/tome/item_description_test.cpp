// The item description's texts and numbers by family, and the comparison
// against what the warrior wears: deltas of mass, footwork, aether, ward,
// damage and reach, the worn item and the slot label.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "client/tome/item_description.h"
#include "shared/items/item_identity.h"
#include "client/tome/support/test_items.h"

namespace tw::inv {
namespace {

// `slot` picks the body part and `m` the material. The tests below use slots 0 (helm) and 1
// (chest) with materials 2 (iron), 3 (bronze) and 4 (gothic plate). The slot shares its byte with
// kItemSlotFormBit, so piece(1, 2) carries 0x81 there.
InventoryItem piece(uint8_t slot, uint8_t m) {
    return test::make_item(kItemCategoryArmorPiece, m, kItemSlotFormBit | slot);
}

// The rows "by id" give a fixed id that wins over category and kind: 0xF03A on a category 4 record
// reads as a pavise, and 0xF002 on an otherwise empty record still reads as the Zweihander.
TEST(ItemDescription, TextsByFamilyAndFixedIds) {
    // A null badge or feature and a negative weight leave that field unchecked. Zero is a real
    // expectation, since the two familiars must weigh nothing, so a row without a weight has to
    // use -1.
    struct Case { const char* name; InventoryItem it; const char *title, *type, *badge, *feature; float weight; };
    for (const Case& c : std::initializer_list<Case>{
             {"zweihander", test::make_item(1, 1), "Zweihander", "Two-Handed Martial Arm", nullptr, "Half-Sword & Mordhau", -1},
             {"dagger", test::make_item(1, 27), "Ossuary Dagger", "One-Handed Martial Arm", nullptr, "Surgical Weak-Spot Dagger", -1},
             {"kite shield", test::make_item(2, 2), "Kite Shield", "Off-Hand Buckler / Shield", "ACTIVE BLOCK", "Active Block & Arrow Catch", -1},
             {"empty off-hand", test::make_item(2, 0), "Empty", "Off-Hand Mystic Reliquary", "MYSTIC RELIQUARY", "Aether Resonance (+8%)", -1},
             {"bronze helm", piece(0, 3), "Ancient Corinthian Crest-Helm", "Helm Slot  |  Ancient Bronze", "ANCIENT BRONZE", "Agile Bone Harness", -1},
             {"gothic chest", piece(1, 4), "Fluted Gothic Breastplate", "Chest Slot  |  Gothic Plate", "FLUTED PLATE WARD", "Cleave-Halting Plate", -1},
             {"ribcage cat", test::make_item(5, 3), "Ribcage Cat", "Tier 2: Spirit-Bridge | Ribcage Belly", "SPIRIT-BRIDGE FAMILIAR", "Prime Spirit-Feed / 72h Tin", 0},
             {"wharf rat", test::make_item(5, 2), "Wharf Rat", "Tier 1: Scavenger | Left Shoulder", "SCAVENGER SCOUT", "Free In-Game Crypt Crumbs", 0},
             {"flask", test::make_item(4, 8), "Skull-Pitch Lamp-Oil Flask", "Reusable Utility Flask  |  Hotbar [7] / Right-Click", "BLAZING SKULL (180s)", "1.1s Hands-Free Head-Fire", 0.35f},
             {"branded skull", test::make_item(4, 2), "Crimson Branded Skull", "Bag / Vault Reagent & Delve Spoil", "OUTLAW BOUNTY", "Auto-Banks on Safe Ground", 0.15f},
             {"ink cask", test::make_item(4, 11), "Abyssal Kraken Ink Cask", "Mythic Sea-Monster Trophy & Masterwork Reagent", "MYTHIC TROPHY", "Auto-Banks on Safe Ground", 0.25f},
             {"sardines", test::make_item(4, 15), "Sealed Weekend Sardine Tin (72h)", "Crypt Pantry Companion Feed (#145)", "72H SPIRIT-FEED", "Pauses Sealed in Pantry Until Cracked", 0.15f},
             {"pavise by id", test::make_item(4, 0, 0, 0xF03A), "Gothic Tower Pavise", "Heavy Siege Off-Hand Shield", "ARROW & CLEAVE WALL", "Active Siege Guard", 6.8f},
             {"map by id", test::make_item(0, 0, 0, 0xF058), "Weaver's Crag Map", "Layered Expedition Parchment  |  Chart [N]", "FIRST ADVENTURE", "SSE Bearing (3, -4)", 0.1f},
             {"empty record of a built-in sword", test::make_item(0, 0, 0, 0xF002), "Zweihander", "Two-Handed Martial Arm", nullptr, nullptr, -1},
         }) {
        const InspectedItemTelemetry d = describe_item_for_turntable(c.it);
        EXPECT_EQ(d.title, c.title) << c.name;
        EXPECT_EQ(d.type_line, c.type) << c.name;
        if (c.badge != nullptr) EXPECT_EQ(d.badge, c.badge) << c.name;
        if (c.feature != nullptr) EXPECT_EQ(d.feature_line, c.feature) << c.name;
        if (c.weight >= 0) EXPECT_FLOAT_EQ(d.weight_kg, c.weight) << c.name;
        EXPECT_FALSE(d.description.empty()) << c.name;
    }
    // Without the id this record would be the Arming Sword, kind 0 of the weapons; the id alone
    // makes it the sabre, numbers included.
    const InspectedItemTelemetry sabre = describe_item_for_turntable(test::make_item(1, 0, 0, 0xF05A));
    EXPECT_EQ(sabre.title, "Weaver's Fang-Sabre");
    EXPECT_EQ(sabre.rarity, 4);
    EXPECT_EQ(sabre.weapon_stats, 1);
    EXPECT_FLOAT_EQ(sabre.overhead, 38.0f);
    const InspectedItemTelemetry kite = describe_item_for_turntable(test::make_item(2, 2));
    EXPECT_FLOAT_EQ(kite.ward_pct, 85.0f);
    EXPECT_EQ(kite.cleave_stop, 1);
    const InspectedItemTelemetry iron = describe_item_for_turntable(piece(1, 2));
    EXPECT_FLOAT_EQ(iron.ward_pct, 40.0f);
    EXPECT_FLOAT_EQ(iron.aether_pct, -9.0f);
    EXPECT_EQ(iron.cleave_stop, 1);
}

// The second argument is null throughout, so what is worn comes from the combatant state alone.
// Deltas are candidate minus worn, and `worn` is an output that is reused from call to call.
TEST(ItemComparison, DeltasAgainstWhatIsWorn) {
    CombatantState bare;  // loadout 1: a Zweihander, no armour
    InventoryItem worn;
    ItemComparison c = evaluate_item_comparison_vs_equipped(bare, nullptr, piece(1, 2), worn);
    EXPECT_EQ(c.valid, 1);
    EXPECT_EQ(c.same, 0);
    EXPECT_EQ(c.worn, 0);
    EXPECT_EQ(c.slot_label, "Chest");
    EXPECT_NEAR(c.mass_kg, 6.4f, 1e-4f);
    // Footwork moves against mass, here one point lost for each kilogram gained.
    EXPECT_NEAR(c.footwork_pts, -6.4f, 1e-4f);
    // This is not the -9 that the description gives as aether_pct for the same piece; the two
    // figures are separate, so changing one need not change the other.
    EXPECT_FLOAT_EQ(c.aether, -4.0f);
    EXPECT_FLOAT_EQ(c.ward, 40.0f);
    // With a bare chest the output is the empty item, matching c.worn == 0.
    EXPECT_EQ(worn, InventoryItem{});

    CombatantState iron_chest = bare;
    iron_chest.custom_class = 1;
    // Weapon 1 is the Zweihander that `bare` also holds, so the chest piece is what sets this kit
    // apart.
    iron_chest.main_weapon = 1;
    iron_chest.bone_armor[1] = 2;  // the ribcage in iron
    c = evaluate_item_comparison_vs_equipped(iron_chest, nullptr, piece(1, 4), worn);
    // The worn item is rebuilt from the bone's material: category 3, material 2, and 0x81 for slot
    // 1 with the form bit.
    EXPECT_EQ(worn, (InventoryItem{3, 2, 0x81, 1, 0xF016, 0}));
    EXPECT_EQ(c.worn, 1);
    // Only the difference counts: the iron chest already gives 40, so +4 puts the gothic one at
    // 44.
    EXPECT_FLOAT_EQ(c.ward, 4.0f);

    CombatantState sword_and_shield;  // loadout 0: Arming Sword and Round Shield
    sword_and_shield.loadout = 0;
    c = evaluate_item_comparison_vs_equipped(sword_and_shield, nullptr, test::make_item(1, 1), worn);
    EXPECT_EQ(c.slot_label, "Main Hand");
    // Negative mass means the change makes the warrior lighter, and footwork rises by the same
    // 1.3.
    EXPECT_NEAR(c.mass_kg, -1.3f, 1e-4f);
    EXPECT_NEAR(c.footwork_pts, 1.3f, 1e-4f);
    EXPECT_FLOAT_EQ(c.peak_damage, 18.0f);
    EXPECT_NEAR(c.reach_m, 0.6f, 1e-5f);
    EXPECT_EQ(worn.itemDefId, 0xF001);
    c = evaluate_item_comparison_vs_equipped(sword_and_shield, nullptr, test::make_item(2, 2), worn);
    EXPECT_EQ(c.slot_label, "Off-Hand");
    // The kite shield wards 85, so +13 puts the worn Round Shield at 72.
    EXPECT_FLOAT_EQ(c.ward, 13.0f);
    EXPECT_EQ(worn.itemDefId, 0xF00A);
    c = evaluate_item_comparison_vs_equipped(sword_and_shield, nullptr, test::make_item(2, 1), worn);
    EXPECT_EQ(c.same, 1);
    EXPECT_EQ(evaluate_item_comparison_vs_equipped(sword_and_shield, nullptr, test::make_item(1, 0), worn).same, 1);

    // The default armour a preset wears through its worn mask stays on the
    // copy: comparing a helm does not shed the rest of the kit.
    CombatantState kitted = sword_and_shield;
    // Bits 0 to 11 are set except bit 3, the jaw's.
    kitted.worn_armor = 0x0FF7;  // every bone but the jaw, which only gothic plate dresses
    // The iron helm equals the one the preset already wears. Had the other default pieces been
    // dropped along the way, mass and aether would differ from zero.
    c = evaluate_item_comparison_vs_equipped(kitted, nullptr, piece(0, 2), worn);
    EXPECT_EQ(c.same, 1);
    EXPECT_NEAR(c.mass_kg, 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(c.aether, 0.0f);

    // A reagent, a familiar and an empty record have no worn counterpart, so the result is invalid
    // and carries no slot label.
    for (const InventoryItem& other : {test::make_item(4, 4), test::make_item(5, 3), InventoryItem{}}) {
        // `worn` is filled first so that the last check proves the call clears it, even when there
        // is nothing to compare.
        worn = test::make_item(1, 1);
        c = evaluate_item_comparison_vs_equipped(bare, nullptr, other, worn);
        EXPECT_EQ(c.valid, 0);
        EXPECT_TRUE(c.slot_label.empty());
        EXPECT_EQ(worn, InventoryItem{});
    }
}

TEST(ItemComparison, HeaderFactors) {
    // Across these two points footwork falls 40 for a rise of 50 in the argument, so the
    // one-for-one rate of the deltas above does not hold over the whole range.
    EXPECT_FLOAT_EQ(footwork_percent(50.0f), 72.0f);
    EXPECT_FLOAT_EQ(footwork_percent(0.0f), 112.0f);
    CombatantState heavy;
    heavy.custom_class = 1;
    heavy.main_weapon = 0;
    for (int b = 0; b < 8; ++b) heavy.bone_armor[b] = 2;  // eight iron bones
    EXPECT_FLOAT_EQ(aether_percent(heavy), 74.0f);
    // The armour stays on, so the grimoire's share is the step from 74 to 82, +8.
    heavy.offhand = 3;  // the Elemental Grimoire
    EXPECT_FLOAT_EQ(aether_percent(heavy), 82.0f);
}

}  // namespace
}  // namespace tw::inv
