/*
 * Sets and then clears one pet perch, using a socket number above 3 both times.
 */
#include <gtest/gtest.h>

#include "server/sim/region_test_support.h"

namespace tw {
namespace {

TEST(PetPerchSocket, ASocketIsTwoBitsWhenSetAsWhenCleared) {
    auto sim = region_test::make_region();
    ArenaSim::CombatantSlot& s = region_test::place_player(*sim, 0, region_test::kQuietHubSpot);
    const uint64_t p = s.state.player_id;
    ASSERT_TRUE(sim->set_player_pet_perch(p, 6, 1, true));  // socket 6 is socket 2
    EXPECT_EQ(s.state.companion_bytes[4] & 7, 1);
    PetSpecies species = 0;
    // Socket 6 keeps its low two bits, 6 & 3 = 2; species starts at 0, so reading 1 proves the
    // call wrote it.
    ASSERT_TRUE(sim->clear_player_pet_perch(p, 2 + 4, species));
    EXPECT_EQ(species, 1);
    EXPECT_EQ(s.state.companion_bytes[4], kPerchEmpty);
}

}  // namespace
}  // namespace tw
