// Part levels of a building: a blow, the load-bearing collapse and integrity.
#include <gtest/gtest.h>

#include <initializer_list>

#include "server/sim/world/building_damage.h"

namespace tw {
namespace {


// The returned mask has a bit for each part that fell in this blow, not for each part struck.
// Level 2 hit for 3 stops at 0 instead of wrapping round, and a part already at 0 gives an empty
// mask.
TEST(BuildingDamage, ABlowLowersOnePartAndReportsItOnlyWhenItFalls) {
    struct Case { const char* name; uint32_t start_level; uint8_t amount; int end_level; bool reported; };
    for (const Case& c : std::initializer_list<Case>{
             {"3 hit for 1", 3, 1, 2, false},
             {"2 hit for 3 ends at 0", 2, 3, 0, true},
             {"1 hit for 1", 1, 1, 0, true},
             {"already down", 0, 3, 0, false},
             {"no amount", 3, 0, 3, false},
         }) {
        SCOPED_TRACE(c.name);
        uint32_t levels = building_with_part_level(kBuildingAllPartsIntact, 12, c.start_level);
        const uint32_t mask = damage_building_part(levels, 12, c.amount);
        EXPECT_EQ(building_part_level_of(levels, 12), c.end_level);
        EXPECT_EQ(mask, c.reported ? 1u << 12 : 0u);
    }
    uint32_t levels = kBuildingAllPartsIntact;
    // Sixteen parts of two bits each fill the 32-bit word, so 15 is the last part; a blow on part
    // 16 must leave the word as it was.
    EXPECT_EQ(damage_building_part(levels, 16, 3), 0u) << "no part 16";
    EXPECT_EQ(levels, kBuildingAllPartsIntact);
}

TEST(BuildingDamage, ThreeFallenGroundWallsBringTheUpperStoreyDown) {
    uint32_t levels = kBuildingAllPartsIntact;
    levels = building_with_part_level(levels, 0, 0);
    levels = building_with_part_level(levels, 1, 0);
    levels = building_with_part_level(levels, 7, 0);   // already down: not reported again
    EXPECT_EQ(damage_building_part(levels, 2, 1), 0u) << "one wall short: the upper parts stand";
    EXPECT_EQ(building_part_level_of(levels, 5), 3);
    // Wall 2 goes back from 2 to 3, so the next blow fells it from its full level, as the third of
    // walls 0, 1 and 2.
    levels = building_with_part_level(levels, 2, 3);
    const uint32_t mask = damage_building_part(levels, 2, 3);
    EXPECT_EQ(mask, (1u << 2) | 0x0F60u) << "the struck wall and parts 5, 6, 8-11";
    for (int s = 5; s <= 11; ++s) EXPECT_EQ(building_part_level_of(levels, s), 0) << s;
    for (int s : {3, 4, 12, 13, 14, 15}) EXPECT_EQ(building_part_level_of(levels, s), 3) << s;
}

TEST(BuildingDamage, IntegrityFollowsTheLevels) {
    struct Case { const char* name; uint32_t levels; uint16_t struck; uint16_t recomputed; uint8_t pct; };
    // One level lost leaves 47 of 48. The struck integrity rests on a base of 100: 100 + 900 x
    // 47/48 = 981.25, so 981. The recomputed one has no base: 1000 x 47/48 = 979.17, so 979.
    for (const Case& c : std::initializer_list<Case>{
             {"whole", kBuildingAllPartsIntact, 1000, 1000, 100},
             {"one level lost", building_with_part_level(kBuildingAllPartsIntact, 0, 2), 981, 979, 98},
             {"every part down", 0u, 100, 0, 10},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(struck_building_integrity_hp(c.levels), c.struck);
        EXPECT_EQ(recompute_building_integrity_hp(c.levels, kBuildingMaxHp), c.recomputed);
        EXPECT_EQ(island_building_integrity_pct(c.struck), c.pct);
    }
    // The percentage rounds to the nearest and is held at 10 or more: 94 would give 9 and is
    // raised, 104 gives 10, 105 gives 11.
    EXPECT_EQ(island_building_integrity_pct(94), 10);
    EXPECT_EQ(island_building_integrity_pct(95), 10);
    EXPECT_EQ(island_building_integrity_pct(104), 10);
    EXPECT_EQ(island_building_integrity_pct(105), 11);
}

}  // namespace
}  // namespace tw
