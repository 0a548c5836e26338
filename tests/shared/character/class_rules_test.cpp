/*
 * Checks the rules that turn a choice of weapons into a nine-slot action bar, and the five classes
 * a player starts with. Bars are flattened to short strings so that a whole bar reads as one table
 * row. The class test then checks that weapon, crest, item ids and switch slots of each ready-made
 * class agree with each other.
 */
#include "shared/character/class_rules.h"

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
                // For a weapon action paramA says how the weapon is picked; only when it is
                // neither the main weapon nor the sidearm does paramB name a fixed weapon.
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
    // A switch value of 255 leaves the weapon family's own slots alone, while 0 is a real class
    // index. The slot numbers in the remarks count from 1, so slots 8 and 9 are indices 7 and 8.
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
         }) {
        EXPECT_EQ(bar_text(build_default_actions_for_weapon(c.main, c.sidearm, c.switch_a, c.switch_b)), c.want)
            << int(c.main);
    }
    // Item ids come in two runs: weapons 0 to 6 follow 0xF001, later ones 0xF036, each plus the
    // weapon number. Weapon 2 is 0xF003 and weapon 8 is 0xF03E.
    const auto bar = build_default_actions_for_weapon(8, 24, 255, 255);
    EXPECT_EQ(bar[0].itemDefId, 0xF036 + 8) << "weapons from 7 continue after the reagent block";
    EXPECT_EQ(bar[6].itemDefId, 0xF036 + 22);
    EXPECT_EQ(build_default_actions_for_weapon(2, 3, 255, 255)[0].itemDefId, 0xF001 + 2);
    EXPECT_EQ(build_default_actions_for_weapon(2, 3, 255, 255)[2].itemDefId, 0) << "the sidearm slot names no item";
}

TEST(ClassRules, TheFiveStartingClasses) {
    const std::vector<CustomClassConfig> c = make_default_custom_classes();
    ASSERT_EQ(c.size(), kDefaultClassCount);
    const char* names[] = {"I. Skirmisher", "II. Vanguard", "III. Executioner", "IV. Battlemage", "V. Bone-Mender"};
    // The arrays below run parallel to the class order, so reordering the classes means reordering
    // names, weapons and crests together.
    const WeaponKind mains[] = {0, 1, 2, 6, 5};
    const uint8_t crests[] = {6, 0, 5, 2, 7};
    for (size_t i = 0; i < c.size(); ++i) {
        EXPECT_EQ(c[i].enabled, 1);
        EXPECT_STREQ(c[i].build.standName, names[i]);
        EXPECT_EQ(c[i].build.mainWeapon, mains[i]);
        EXPECT_EQ(c[i].crest, crests[i]);
        EXPECT_EQ(c[i].build.beltSidearm, 3);
        // Item slot 0 holds the main weapon, 1 the off-hand and 2 the sidearm, and each must name
        // the same piece as the build field beside it.
        EXPECT_EQ(c[i].build.slotItemDefIds[0], builtin_weapon_item_def_id(mains[i]));
        EXPECT_EQ(c[i].build.slotItemDefIds[2], 0xF001 + 3);
    }
    EXPECT_EQ(c[0].build.offhand, 1);
    EXPECT_EQ(c[0].build.slotItemDefIds[1], 0xF00A);
    EXPECT_EQ(c[4].build.offhand, 4);
    // Switch targets are zero-based class indices. The first class leads to 1 and 2, the second
    // back to 0, so a switch slot does not point at its own class.
    EXPECT_EQ(c[0].actions[7].kind, kActionClassSwitch);
    EXPECT_EQ(c[0].actions[7].paramA, 1);
    EXPECT_EQ(c[0].actions[8].paramA, 2);
    EXPECT_EQ(c[1].actions[7].paramA, 0);
    EXPECT_EQ(default_crest_for_weapon(22), 11);
    // Weapon 24 is one past the table and falls back to crest 0 instead of wrapping round.
    EXPECT_EQ(default_crest_for_weapon(24), 0);
}

}  // namespace
}  // namespace tw
