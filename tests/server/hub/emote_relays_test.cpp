/*
 * Adds one player to a hub, sends emote and shanty requests by player id, and reads the outcome
 * from the newest event in that player's region.
 */
#include <gtest/gtest.h>

#include "server/hub/travel/region_manager.h"

namespace tw {
namespace {

TEST(EmoteRelays, ReachThePlayersRegionAndRefuseWithoutOne) {
    RegionManager hub(0);
    hub.add_player(1, 1, nullptr, false);
    ArenaSim* region = hub.region_sim(hub.player_region(1));
    // Fatal, because the pointer is dereferenced below.
    ASSERT_NE(region, nullptr);
    EXPECT_TRUE(hub.trigger_rattle_emote(1, RattleEmoteKind::Help));
    EXPECT_EQ(region->events.back().kind, CombatEventKind::RattleEmote);
    // Nothing advances the simulation between the two calls, so no cooldown time has passed.
    EXPECT_FALSE(hub.trigger_rattle_emote(1, RattleEmoteKind::Help)) << "the region's cooldown refuses";
    EXPECT_TRUE(hub.handle_shanty_action(1, ShantyActionMsg{ShantyInstrument::None, 1}));
    EXPECT_EQ(region->events.back().kind, CombatEventKind::ShantyPlayed);
    // A player the hub does not know has no combatant in any region.
    EXPECT_FALSE(hub.trigger_rattle_emote(99, RattleEmoteKind::Help));
    EXPECT_FALSE(hub.handle_shanty_action(99, ShantyActionMsg{ShantyInstrument::None, 1}));
}

}  // namespace
}  // namespace tw
