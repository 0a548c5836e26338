/*
 * Exercises the list of felled groves, where growth is worked out from the felling tick and the
 * current tick. Marking adds or updates an entry, and a grove without one reads as fully grown.
 * The list is bounded, so a new felling may depend on an older grove having grown back.
 */
#include <gtest/gtest.h>

#include <initializer_list>

#include "server/interim/sim/interim_naval.h"

namespace tw {
namespace {

// Growth is elapsed ticks over 36000, held between 0 and 1: felled at 1000 and read at 19000 gives
// 18000 / 36000 = 0.5.
TEST(FelledGroves, GrowthOfAGrove) {
    struct Case { const char* name; bool listed; uint32_t felled; uint32_t now; float growth; };
    for (const Case& c : std::initializer_list<Case>{
             {"not listed", false, 0, 5000, 1.0f},
             {"felled at tick 0 counts as grown", true, 0, 5000, 1.0f},
             {"now is the felling tick", true, 5000, 5000, 0.0f},
             {"a clock behind the felling", true, 5000, 4000, 0.0f},
             {"half grown after 5 minutes", true, 1000, 19000, 0.5f},
             {"fully grown after 10 minutes", true, 1000, 37000, 1.0f},
             {"never above 1", true, 1000, 90000, 1.0f},
         }) {
        FireGridSim fire;
        if (c.listed) fire.felled_groves.push_back(FelledGroveNet{3, c.felled});
        EXPECT_EQ(fire.grove_growth(3, c.now), c.growth) << c.name;
        EXPECT_EQ(fire.grove_growth(4, c.now), 1.0f) << c.name << ": another grove";
    }
}

TEST(FelledGroves, MarkingKeepsOneEntryPerGroveAndATickOfAtLeastOne) {
    FireGridSim fire;
    fire.mark_grove_felled(7, 0);
    ASSERT_EQ(fire.felled_groves.size(), 1u);
    // Tick 0 is stored as 1, since a stored 0 would read as grown.
    EXPECT_EQ(fire.felled_groves[0].cell_state, 1u);
    fire.mark_grove_felled(7, 900);
    ASSERT_EQ(fire.felled_groves.size(), 1u);
    EXPECT_EQ(fire.felled_groves[0].cell_state, 900u);
}

TEST(FelledGroves, AFullListTakesNoNewGroveUntilOneHasGrownBack) {
    FireGridSim fire;
    // Staggered ticks, 1000 to 1063, let grove 0 finish growing before the others.
    for (uint16_t g = 0; g < 64; ++g) fire.mark_grove_felled(g, 1000u + g);
    fire.mark_grove_felled(100, 2000);
    EXPECT_EQ(fire.felled_groves.size(), 64u);
    EXPECT_EQ(fire.grove_growth(100, 2000), 1.0f) << "not recorded";
    // Grove 0 has fully grown back 36000 ticks after its felling.
    fire.mark_grove_felled(100, 37000);
    EXPECT_EQ(fire.grove_growth(100, 37000), 0.0f) << "recorded in the grown grove's place";
    EXPECT_EQ(fire.grove_growth(0, 37000), 1.0f);
    // Grove 1 was felled at 1001, so 35999 of 36000 ticks have passed.
    EXPECT_LT(fire.grove_growth(1, 37000), 1.0f) << "grove 1, one tick short of grown, stays listed";
    EXPECT_LE(fire.felled_groves.size(), 64u);
}

}  // namespace
}  // namespace tw
