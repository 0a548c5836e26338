/*
 * Turns a class's choice of weapons into a bar of nine actions, and single actions into the icon
 * and hotbar item that stand for them. The default bars are compared as short text, then the five
 * starting classes are checked for the builds and bars made from the same rules. The last test
 * projects slots against a current class and a class list: main and sidearm slots take their
 * weapon from the current class, switch slots from the list. A slot can therefore show a different
 * item without being changed itself.
 */
#include "shared/items/action_slots.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace tw {
namespace {

// A bar written compactly: "M" main, "S" sidearm, "Wn" weapon n, "An" ability,
// "Tn" tool, "Cn" class switch, "-" empty.
std::string bar_text(const std::array<ActionSlotSpec, kClassActionCount>& bar) {
    std::string out;
    for (const ActionSlotSpec& a : bar) {
        if (!out.empty()) out += ' ';
        switch (a.kind) {
            case kActionWeapon:
                // For a weapon, paramA says where the weapon comes from; paramB is read only when
                // it is neither the main weapon nor the sidearm.
                if (a.paramA == kPickMainWeapon) out += "M";
                else if (a.paramA == kPickSidearm) out += "S";
                else out += "W" + std::to_string(a.paramB);
                break;
            case kActionTool: out += "T" + std::to_string(a.paramA); break;
            case kActionAbility: out += "A" + std::to_string(a.paramA); break;
            case kActionClassSwitch: out += "C" + std::to_string(a.paramA); break;
            default: out += "-"; break;
        }
    }
    return out;
}

TEST(ClassRules, DefaultBarsByWeaponFamily) {
    struct Case {
        WeaponKind main, sidearm;
        uint8_t switch_a, switch_b;
        const char* want;
    };
    // A switch target of 255 means none; 15 is still accepted and 16 is ignored. The bar avoids
    // offering the main weapon a second time: main 3 would repeat itself as sidearm, so that slot
    // becomes W0. Weapon 39 keeps the general bar, but its W15 turns into W18, because 39 modulo
    // 24 is 15.
    for (const Case& c : {
             Case{1, 3, 255, 255, "M A12 S W22 T0 A18 - - -"},
             Case{1, 24, 255, 255, "M A12 W3 W22 T0 A18 - - -"},    // no valid sidearm: the dagger
             Case{9, 3, 255, 255, "M A14 T1 S A19 W22 T0 - -"},
             Case{7, 3, 255, 255, "M A2 A0 A1 A3 A15 W22 - -"},
             Case{14, 3, 255, 255, "M S A4 A5 A6 T0 W22 - -"},
             Case{15, 3, 255, 255, "M S A7 A8 A9 A11 W22 - -"},
             Case{17, 3, 255, 255, "M A13 S W22 T2 A17 T0 - -"},
             Case{0, 3, 1, 2, "M W23 S W22 W13 W15 T0 C1 C2"},      // the switches overwrite slots 8 and 9
             Case{3, 3, 255, 255, "M W23 W0 W22 W13 W15 T0 W14 -"},  // the dagger's own sidearm: the sword
             Case{23, 3, 255, 255, "M W17 S W22 W13 W15 T0 W14 -"},  // the lance swaps in the halberd
             Case{22, 13, 255, 16, "M W23 S W1 S W15 T0 W14 -"},  // sidearm 13 takes the bow's slot; 16 is no switch
             Case{39, 3, 255, 255, "M W23 S W22 W13 W18 T0 W14 -"},  // 39 is the sling modulo 24, outside its family
             Case{0, 22, 255, 255, "M W23 S S W13 W15 T0 W14 -"},    // the hook's own slot turns into the sidearm
             Case{3, 255, 255, 255, "M W23 W0 W22 W13 W15 T0 W14 -"},  // a dagger without a valid sidearm
             Case{0, 0, 255, 255, "M W23 W3 W22 W13 W15 T0 W14 -"},  // a sidearm equal to the main weapon
             Case{22, 3, 255, 255, "M W23 S W1 W13 W15 T0 W14 -"},   // the hook swaps in the Zweihander
             Case{13, 24, 255, 255, "M W3 A4 A5 A6 T0 W22 - -"},     // bows: S* without a sidearm is the dagger
             Case{2, 3, 15, 0, "M W23 S W22 W13 W15 T0 C15 C0"},
         }) {
        EXPECT_EQ(bar_text(build_default_actions_for_weapon(c.main, c.sidearm, c.switch_a, c.switch_b)), c.want)
            << int(c.main);
    }
    // Both id ranges add the full weapon number to their base. Reagent 15 has id 0xF02D + 15 =
    // 0xF03C, so weapon 7 at 0xF036 + 7 = 0xF03D is the next one free.
    const auto bar = build_default_actions_for_weapon(8, 24, 255, 255);
    EXPECT_EQ(bar[0].itemDefId, 0xF036 + 8) << "weapons from 7 continue after the reagent block";
    EXPECT_EQ(bar[6].itemDefId, 0xF036 + 22);
    EXPECT_EQ(build_default_actions_for_weapon(2, 3, 255, 255)[0].itemDefId, 0xF001 + 2);
    // The slot says only that it wants the sidearm; the weapon is looked up in the current class
    // when the slot is projected.
    EXPECT_EQ(build_default_actions_for_weapon(2, 3, 255, 255)[2].itemDefId, 0) << "the sidearm slot names no item";
}

TEST(ClassRules, TheFiveStartingClasses) {
    const std::vector<CustomClassConfig> c = make_default_custom_classes();
    ASSERT_EQ(c.size(), kDefaultClassCount);
    const char* names[] = {"I. Skirmisher", "II. Vanguard", "III. Executioner", "IV. Battlemage", "V. Bone-Mender"};
    // Names, main weapons and crests are matched by index, so a change in the order of the classes
    // has to be made in all three lists.
    const WeaponKind mains[] = {0, 1, 2, 6, 5};
    const uint8_t crests[] = {6, 0, 5, 2, 7};
    for (size_t i = 0; i < c.size(); ++i) {
        EXPECT_EQ(c[i].enabled, 1);
        EXPECT_STREQ(c[i].build.standName, names[i]);
        EXPECT_EQ(c[i].build.mainWeapon, mains[i]);
        EXPECT_EQ(c[i].crest, crests[i]);
        EXPECT_EQ(c[i].build.beltSidearm, 3);
        EXPECT_EQ(c[i].build.slotItemDefIds[0], builtin_weapon_item_def_id(mains[i]));
        // Item slot 0 holds the main weapon, 1 the offhand and 2 the belt sidearm.
        EXPECT_EQ(c[i].build.slotItemDefIds[2], 0xF001 + 3);
    }
    EXPECT_EQ(c[0].build.offhand, 1);
    EXPECT_EQ(c[0].build.slotItemDefIds[1], 0xF00A);
    EXPECT_EQ(c[4].build.offhand, 4);
    // The last two actions lead to other classes: class 0 offers 1 and 2, while class 1 begins
    // with 0.
    EXPECT_EQ(c[0].actions[7].kind, kActionClassSwitch);
    EXPECT_EQ(c[0].actions[7].paramA, 1);
    EXPECT_EQ(c[0].actions[8].paramA, 2);
    EXPECT_EQ(c[1].actions[7].paramA, 0);
    EXPECT_EQ(default_crest_for_weapon(22), 11);
    EXPECT_EQ(default_crest_for_weapon(24), 0);
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// Builds just enough of a class for the projection tests; the actions stay at their defaults
// because only weapons and crest are compared.
CustomClassConfig class_with(WeaponKind main, WeaponKind sidearm, uint8_t crest = 0) {
    CustomClassConfig c;
    c.enabled = 1;
    c.crest = crest;
    c.build.has_build = 1;
    c.build.mainWeapon = main;
    c.build.beltSidearm = sidearm;
    return c;
}

TEST(ActionSlots, IconsAndHotbarItems) {
    const CustomClassConfig current = class_with(14, 9);
    // The crests choose the switch tiles, counted from 93: crest 6 gives 99 and crest 11 gives
    // 104. Crest 12 is out of range and shows 93.
    const std::vector<CustomClassConfig> classes = {class_with(1, 3, 6), class_with(20, 3, 12), class_with(8, 3, 11)};
    struct Case {
        const char* name;
        ActionSlotSpec slot;
        IconTileId tile;
        InventoryItem item;  // the hotbar item
    };
    const InventoryItem none{};
    // Parameters that are too large wrap: weapon 28 - 24 = 4, tool 9 - 5 = 4, ability 31 - 20 =
    // 11. Slot kinds and class indices do not: kind 9 reads as empty, and class 3 of three gives
    // tile 93 and no item. A definition id in the slot replaces the built-in one, while icon and
    // subtype still follow paramB.
    const Case cases[] = {
        {"main weapon", {1, 0, 0, 0, 0}, 14, {1, 14, 0, 1, 0xF036 + 14, 0}},
        {"main weapon, paramA 3 is 0", {1, 3, 0, 0, 0}, 14, {1, 14, 0, 1, 0xF036 + 14, 0}},
        {"sidearm", {1, 1, 0, 0, 0}, 9, {1, 9, 0, 1, 0xF036 + 9, 0}},
        {"explicit weapon paramB 28 is 4", {1, 2, 28, 0, 0}, 4, {1, 4, 0, 1, 0xF001 + 4, 0}},
        {"a specific definition", {1, 2, 5, 0, 0x0777}, 5, {1, 5, 0, 1, 0x0777, 0}},
        {"tool 0: lamp-oil flask", {2, 0, 0, 0, 0}, 61, {4, 8, 0, 1, 0xF02D + 8, 0}},
        {"tool 1: rib mend", {2, 1, 0, 0, 0}, 53, {4, 0, 0, 1, 0xF02D, 0}},
        {"tool 2: the bucket stands for the flask", {2, 2, 0, 0, 0}, 91, {4, 8, 0, 1, 0xF02D + 8, 0}},
        {"tool 3: crypt crumbs", {2, 3, 0, 0, 0}, 67, {4, 14, 0, 1, 0xF02D + 14, 0}},
        {"tool 4: sardine tin", {2, 4, 0, 0, 0}, 68, {4, 15, 0, 1, 0xF02D + 15, 0}},
        {"tool 9 is 4", {2, 9, 0, 0, 0}, 68, {4, 15, 0, 1, 0xF02D + 15, 0}},
        {"ability 0", {3, 0, 0, 0, 0}, 73, none},
        {"ability 10", {3, 10, 0, 0, 0}, 55, none},
        {"ability 31 is 11", {3, 31, 0, 0, 0}, 15, none},
        {"ability 14", {3, 14, 0, 0, 0}, 76, none},
        {"ability 19", {3, 19, 0, 0, 0}, 92, none},
        {"switch to class 0", {4, 0, 0, 0, 0}, 99, {1, 1, 0, 1, 0xF001 + 1, 0}},
        {"switch to a class of crest 12", {4, 1, 0, 0, 0}, 93, {1, 20, 0, 1, 0xF036 + 20, 0}},
        {"switch to class 2", {4, 2, 0, 0, 0}, 104, {1, 8, 0, 1, 0xF036 + 8, 0}},
        {"switch past the end", {4, 3, 0, 0, 0}, 93, none},
        {"empty", {0, 0, 0, 0, 0}, 69, none},
        {"kind 9", {9, 1, 0, 0, 0}, 69, none},
    };
    // Tile and item are checked apart because they can differ: abilities have a tile but no item,
    // and the bucket has its own tile but the flask's item.
    for (const Case& c : cases) {
        EXPECT_EQ(icon_tile_for_action_slot(c.slot, current, classes), c.tile) << c.name;
        EXPECT_EQ(project_action_slot_to_hotbar_item(c.slot, current, classes), c.item) << c.name;
    }
    // A class without a valid sidearm picks the Ossuary Dagger.
    const CustomClassConfig no_sidearm = class_with(0, 24);
    // The sidearm 24 does not wrap to weapon 0 as an explicit weapon would; it falls back to 3.
    EXPECT_EQ(icon_tile_for_action_slot({1, 1, 0, 0, 0}, no_sidearm, classes), 3);
    EXPECT_EQ(project_action_slot_to_hotbar_item({1, 1, 0, 0, 0}, no_sidearm, classes).subtype, 3);
    // With an empty class list even index 0 is past the end.
    EXPECT_EQ(icon_tile_for_action_slot({4, 0, 0, 0, 0}, current, {}), 93);
}

}  // namespace
}  // namespace tw
