// Dock landings of the open ocean: a ship that comes in to a dock queues
// the living players aboard, once; a ship first seen there, one that stays,
// a sinking one and those not aboard queue nobody.
#include <gtest/gtest.h>

#include <vector>

#include "server/sim/naval/naval_test_support.h"
#include "server/sim/naval/sea_docks.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/ship_fields.h"
#include "shared/scene/sea_islands.h"

namespace tw {
namespace {

using naval_test::kOpenSea;
using naval_test::ocean;
using region_test::place_player;

std::vector<uint64_t> landed(ArenaSim& sim, uint32_t dock) {
    std::vector<uint64_t> out;
    for (const ArenaSim::DockDisembarkRequest& d : sim.drain_dock_disembarks()) {
        EXPECT_EQ(d.dock, dock);
        out.push_back(d.player_id);
    }
    return out;
}

TEST(DockLandings, ALivingPlayerAboardAShipComingInIsQueuedOnce) {
    auto sim = ocean();
    const Vec3 dock = charted_sea_islands(0)[2].dock;
    const uint64_t id = sim->spawn_ship_of_class(0, kOpenSea, 0.0f, ShipHullClass::OarSkiff, "");
    ArenaSim::ShipSlot* ship = sim->find_ship(id);
    ArenaSim::CombatantSlot& alive = place_player(*sim, 1, kOpenSea);
    ArenaSim::CombatantSlot& dead = place_player(*sim, 2, kOpenSea);
    ArenaSim::CombatantSlot& bot = place_player(*sim, 3, kOpenSea);
    place_player(*sim, 4, dock);  // swimming at the dock, on no ship
    for (ArenaSim::CombatantSlot* s : {&alive, &dead}) ASSERT_TRUE(sim->board_ship(s->state.player_id, id));
    dead.state.phase = CombatPhase::Shattered;
    bot.state.parent_ship_id = id;
    cf::status_flags(bot.state) |= cf::kStatusBot;

    sim->queue_dock_landings();
    EXPECT_TRUE(landed(*sim, 3).empty()) << "out at sea";
    ship->net.pos = dock + Vec3{8.5f, 0.0f, 0.0f};
    sim->queue_dock_landings();
    EXPECT_EQ(landed(*sim, 3), std::vector<uint64_t>{alive.state.player_id}) << "in at the dock, 8.5 m off";
    sim->queue_dock_landings();
    EXPECT_TRUE(landed(*sim, 3).empty()) << "staying at the dock";

    // Out and in again while sinking: nobody.
    ship->net.pos = kOpenSea;
    sim->queue_dock_landings();
    ship->net.flags |= shipf::kFlagSinking;
    ship->net.pos = dock;
    sim->queue_dock_landings();
    EXPECT_TRUE(landed(*sim, 3).empty()) << "a sinking ship";

    // Beyond the landing reach but within the 18 m of trade: no landing.
    ship->net.flags = 0;
    ship->net.pos = kOpenSea;
    sim->queue_dock_landings();
    ship->net.pos = dock + Vec3{12.0f, 0.0f, 0.0f};
    sim->queue_dock_landings();
    EXPECT_TRUE(landed(*sim, 3).empty()) << "12 m off";
    EXPECT_EQ(nearest_ocean_dock(ship->net.pos, 18.0f, 0), 3) << "where cargo may still be cashed in";
}

TEST(DockLandings, AShipFirstSeenAtADockLandsNobody) {
    auto sim = ocean();
    const uint64_t id = sim->spawn_ship_of_class(0, Vec3{0.0f, 0.0f, 80.0f}, 0.0f, ShipHullClass::OarSkiff, "");
    ArenaSim::CombatantSlot& p = place_player(*sim, 1, Vec3{0.0f, 0.0f, 80.0f});
    ASSERT_TRUE(sim->board_ship(p.state.player_id, id));
    sim->queue_dock_landings();
    EXPECT_TRUE(sim->drain_dock_disembarks().empty());
}

}  // namespace
}  // namespace tw
