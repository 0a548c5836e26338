// Cashing in a ship's cargo at a dock: prices by the dock's element, the
// plunder kept aboard or handed over at home, the crates of the custody hold
// never sold, relic pickups and the cargo event for backed warriors.
#include <gtest/gtest.h>

#include "server/hub/economy_fixture.h"
#include "server/hub/travel/ocean_docks.h"
#include "shared/scene/sea_islands.h"

namespace tw {
namespace {

// Each test loads crates onto a moored ship, cashes them in at a numbered dock, then drains the
// hub's queues to see what came of it. Dock 0 is the home pier and 1 to 6 are the isles. The
// payout is read from the loot notice, while plunder hand-overs and cargo events arrive through
// queues of their own. A drain empties its queue, so a test that cashes in several times drains in
// between to keep index 0 on the latest result.
constexpr uint64_t kCargoPlayer = 1;

// The first charted dock (1..6) whose isle has the element, -1 when none.
int dock_of_element(uint8_t element) {
    // The isle at index i belongs to dock i + 1, because dock 0 is home. When several isles share
    // the element, the lowest dock wins.
    const ChartedSeaIslands isles = charted_sea_islands(0);
    for (int i = 0; i < 6; ++i) {
        if (isles[static_cast<size_t>(i)].kind == element) return i + 1;
    }
    return -1;
}

struct CashIn : ::testing::Test {
    test::EconomyHub e;
    // Borrowed from the home region, which owns the slot; it must not be freed here.
    ArenaSim::ShipSlot* ship = nullptr;
    void SetUp() override {
        e.join(kCargoPlayer, Vec3{10.0f, 0.0f, 10.0f});
        // The player's own ship, moored beside the pier when it joined.
        ship = e.home().find_player_ship(kCargoPlayer);
        // A fatal failure in SetUp makes gtest skip the test body, so the tests may use the
        // pointer unchecked.
        ASSERT_NE(ship, nullptr);
    }
    RegionManager& hub() { return e.hub; }
    // Overwrites the crate count and all flags, so leaving out the second argument clears plunder
    // and lock bits. The aux count and the session's plunder load keep their values.
    void load(uint16_t crates, uint8_t flags = 0) {
        ship->net.cargo_crates = crates;
        ship->net.flags = flags;
    }
};

TEST_F(CashIn, ThePriceFollowsTheDocksElement) {
    const int fire = dock_of_element(2), aether = dock_of_element(3);
    ASSERT_GT(fire, 0);
    ASSERT_GT(aether, 0);
    load(5);
    e.session(kCargoPlayer).wallet_gold = 500;
    ASSERT_TRUE(hub().cash_in_ship_cargo_at_dock(kCargoPlayer, fire));
    auto n = hub().drain_loot_notices();
    ASSERT_EQ(n.size(), 1u);
    // Five crates at 16 gold each.
    EXPECT_EQ(n[0].notice.gold, 80);
    EXPECT_EQ(n[0].notice.linen, 5);
    EXPECT_EQ(n[0].notice.fire, 5);
    EXPECT_EQ(n[0].notice.region_id, 3u);
    EXPECT_EQ(ship->net.cargo_crates, 0);
    EXPECT_EQ(e.session(kCargoPlayer).wallet_gold, 500u) << "the cash-in does not change the session's gold";

    load(5);
    // The aux count is sold along with the crates: 5 + 2 = 7 units, at the aether dock's 28 gold
    // each. Set after the load, which does not touch it.
    ship->net.aux_count = 2;
    ASSERT_TRUE(hub().cash_in_ship_cargo_at_dock(kCargoPlayer, aether));
    n = hub().drain_loot_notices();
    EXPECT_EQ(n[0].notice.gold, 7 * 28);
    EXPECT_EQ(n[0].notice.aether, 7);
    EXPECT_EQ(ship->net.aux_count, 0);

    load(5);
    ASSERT_TRUE(hub().cash_in_ship_cargo_at_dock(kCargoPlayer, 0));
    // Home pays 16 per crate, the same as the fire dock.
    EXPECT_EQ(hub().drain_loot_notices()[0].notice.gold, 80);
}

TEST_F(CashIn, PlunderStaysAboardUntilTheHomePier) {
    e.back(kCargoPlayer, "w-1");
    const int earth = dock_of_element(0);
    ASSERT_GT(earth, 0);
    // The crate total includes the plunder: of the 7 crates loaded next, 3 are plunder and 4 can
    // be sold, giving 4 * 16 = 64 gold.
    e.session(kCargoPlayer).plunder_load = 3;
    load(7, kShipFlagPlunder | kShipFlagCargoWarpLock);
    ASSERT_TRUE(hub().cash_in_ship_cargo_at_dock(kCargoPlayer, earth));
    EXPECT_EQ(hub().drain_loot_notices()[0].notice.gold, 64);
    EXPECT_EQ(ship->net.cargo_crates, 3);
    // Both bits must outlast the sale, since plunder is still aboard.
    EXPECT_EQ(ship->net.flags & (kShipFlagPlunder | kShipFlagCargoWarpLock), kShipFlagPlunder | kShipFlagCargoWarpLock);
    // Only plunder left: an isle refuses and changes nothing.
    EXPECT_FALSE(hub().cash_in_ship_cargo_at_dock(kCargoPlayer, earth));
    EXPECT_EQ(ship->net.cargo_crates, 3);
    EXPECT_TRUE(hub().drain_plunder_deliver_requests().empty());
    // The home pier takes it all: the plunder is handed over, the rest sold.
    load(7, kShipFlagPlunder | kShipFlagCargoWarpLock);
    // The session holds its own plunder flag beside the ship's bits, and the home pier must clear
    // both.
    e.session(kCargoPlayer).stored_ship_flag = true;
    ASSERT_TRUE(hub().cash_in_ship_cargo_at_dock(kCargoPlayer, 0));
    EXPECT_EQ(hub().drain_loot_notices()[0].notice.gold, 64);
    EXPECT_EQ(ship->net.cargo_crates, 0);
    EXPECT_EQ(ship->net.flags & (kShipFlagPlunder | kShipFlagCargoWarpLock), 0);
    EXPECT_EQ(e.session(kCargoPlayer).plunder_load, 0);
    EXPECT_FALSE(e.session(kCargoPlayer).stored_ship_flag) << "the plunder flag clears at the home pier";
    const auto deliver = hub().drain_plunder_deliver_requests();
    ASSERT_EQ(deliver.size(), 1u);
    EXPECT_EQ(deliver[0].warrior_key, "w-1");
}

TEST_F(CashIn, RefusalsChangeNothing) {
    const int dock = dock_of_element(1);
    load(0);
    EXPECT_FALSE(hub().cash_in_ship_cargo_at_dock(kCargoPlayer, dock));
    load(4);
    EXPECT_FALSE(hub().cash_in_ship_cargo_at_dock(kCargoPlayer, 7));
    EXPECT_FALSE(hub().cash_in_ship_cargo_at_dock(kCargoPlayer, -1));
    // Player 2 never joined, so there is no ship to sell from.
    EXPECT_FALSE(hub().cash_in_ship_cargo_at_dock(2, dock));
    ship->net.flags = 0x04;  // sinking
    EXPECT_FALSE(hub().cash_in_ship_cargo_at_dock(kCargoPlayer, dock));
    // Cleared so that the outlaw level is the sole reason for the next refusal.
    ship->net.flags = 0;
    e.session(kCargoPlayer).outlaw_level = 1;
    EXPECT_FALSE(hub().cash_in_ship_cargo_at_dock(kCargoPlayer, dock));
    // One check covers all the refusals since the load of 4, as none of them may take a crate.
    EXPECT_EQ(ship->net.cargo_crates, 4);
    EXPECT_TRUE(hub().drain_loot_notices().empty());
    EXPECT_EQ(e.session(kCargoPlayer).wallet_gold, 0u);
}

TEST_F(CashIn, TheCratesOfTheCustodyHoldAreNotForSale) {
    InventoryItem gear{1, 2, 0, 1, 0, 0};
    // Each item pushed into custody adds a crate to the ship, so two pushes give 2 crates. Calling
    // load here would overwrite that count.
    ASSERT_TRUE(hub().push_player_unbound_custody_item(kCargoPlayer, 1, gear));
    ASSERT_TRUE(hub().push_player_unbound_custody_item(kCargoPlayer, 1, gear));
    EXPECT_EQ(ship->net.cargo_crates, 2);
    EXPECT_FALSE(hub().cash_in_ship_cargo_at_dock(kCargoPlayer, 0));  // nothing but the hold's crates
    ship->net.cargo_crates += 3;
    ASSERT_TRUE(hub().cash_in_ship_cargo_at_dock(kCargoPlayer, 0));
    // Of 5 crates the hold's 2 stay and 3 are sold: 3 * 16 = 48.
    EXPECT_EQ(hub().drain_loot_notices()[0].notice.gold, 48);
    EXPECT_EQ(ship->net.cargo_crates, 2);
    // The test never sets this bit itself; it must be on while custody crates remain aboard.
    EXPECT_NE(ship->net.flags & kShipFlagCargoWarpLock, 0);
    EXPECT_EQ(e.session(kCargoPlayer).unbound_custody[1].size(), 2u);
}

TEST_F(CashIn, BackedWarriorsGetTheCargoEventAndTheRelicPickups) {
    e.back(kCargoPlayer, "w-1");
    const int relic_dock = 2;
    const std::string market = ocean_dock_market_id(relic_dock, 0);
    load(2);
    ASSERT_TRUE(hub().cash_in_ship_cargo_at_dock(kCargoPlayer, relic_dock));
    ASSERT_EQ(e.session(kCargoPlayer).relic_pickups.size(), 1u);
    // Set back to a tiny value so that a renewed time shows up even if both cash-ins fall close
    // together.
    e.session(kCargoPlayer).relic_pickups[0].before_ms = 5;
    load(1);
    ASSERT_TRUE(hub().cash_in_ship_cargo_at_dock(kCargoPlayer, relic_dock));
    // A second cash-in at the same dock renews the existing entry instead of adding a duplicate.
    ASSERT_EQ(e.session(kCargoPlayer).relic_pickups.size(), 1u);
    EXPECT_EQ(e.session(kCargoPlayer).relic_pickups[0].region, market);
    EXPECT_GT(e.session(kCargoPlayer).relic_pickups[0].before_ms, 5);
    auto events = hub().drain_sync_events(false);
    // One event per cash-in, oldest first, so the first carries the 2 linen of the first load.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].region_market_id, market);
    EXPECT_EQ(events[0].linen, 2);
    EXPECT_EQ(events[0].warrior_id, "w-1");
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(events[0].idempotency_key.rfind("cargo:w-1:", 0), 0u);
    // A dock past the fourth remembers no relic.
    load(1);
    ASSERT_TRUE(hub().cash_in_ship_cargo_at_dock(kCargoPlayer, 5));
    EXPECT_EQ(e.session(kCargoPlayer).relic_pickups.size(), 1u);
    // Discards the event from dock 5, leaving only the home event for the next drain.
    hub().drain_sync_events(false);
    // At home the pickups go with the event and are forgotten here.
    load(1);
    ASSERT_TRUE(hub().cash_in_ship_cargo_at_dock(kCargoPlayer, 0));
    events = hub().drain_sync_events(false);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].region_market_id, "graveyard");
    ASSERT_EQ(events[0].retrieve_from_regions.size(), 1u);
    EXPECT_EQ(events[0].retrieve_from_regions[0].region, market);
    EXPECT_TRUE(e.session(kCargoPlayer).relic_pickups.empty());
}

}  // namespace
}  // namespace tw
