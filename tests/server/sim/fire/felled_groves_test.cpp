// The felled-grove list: growth and marking.
#include <gtest/gtest.h>

#include <initializer_list>

#include "server/sim/fire/fire_grid.h"

namespace tw {
namespace {

// Checks the felled-grove list without stepping the fire: growth is the time since felling divided
// by 36,000 ticks, held between 0 and 1, and marking keeps one entry per grove.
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
        // Pushed directly, because mark_grove_felled turns tick 0 into 1 and the row for tick 0
        // could not be set up through it.
        if (c.listed) fire.felled_groves.push_back(FelledGroveNet{3, c.felled});
        EXPECT_EQ(fire.grove_growth(3, c.now), c.growth) << c.name;
        EXPECT_EQ(fire.grove_growth(4, c.now), 1.0f) << c.name << ": another grove";
    }
}

TEST(FelledGroves, MarkingKeepsOneEntryPerGroveAndATickOfAtLeastOne) {
    FireGridSim fire;
    // Tick 0 is stored as 1, since an entry of 0 would read as fully grown.
    fire.mark_grove_felled(7, 0);
    ASSERT_EQ(fire.felled_groves.size(), 1u);
    EXPECT_EQ(fire.felled_groves[0].cell_state, 1u);
    fire.mark_grove_felled(7, 900);
    ASSERT_EQ(fire.felled_groves.size(), 1u);
    EXPECT_EQ(fire.felled_groves[0].cell_state, 900u);
}

}  // namespace
}  // namespace tw
