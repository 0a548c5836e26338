// The ship pass after physics: ramming, the ocean's bounds, the waterfall and
// the harbour defences.
#include <gtest/gtest.h>

#include "server/sim/naval/naval_test_support.h"

namespace tw {
namespace {

using naval_test::kOpenSea;
using naval_test::ocean;

TEST(Ramming, OnlyAboveFourAndAHalfMetresPerSecond) {
    struct Case { float closing; bool hurts; };
    for (const Case& c : std::initializer_list<Case>{{4.5f, false}, {5.0f, true}}) {
        auto sim = ocean();
        const uint64_t a = sim->spawn_ship_of_class(0, kOpenSea, kPi / 2.0f, ShipHullClass::ClassicCutter, "");
        const uint64_t b = sim->spawn_ship_of_class(0, kOpenSea + Vec3{5.0f, 0, 0}, 0.0f, ShipHullClass::ClassicCutter, "");
        sim->find_ship(a)->net.vel = Vec3{c.closing, 0, 0};  // its bow points at b (yaw pi/2 faces -x... see below)
        sim->collide_ships_with_ships();
        const float gap = length(sim->find_ship(b)->net.pos - sim->find_ship(a)->net.pos);
        EXPECT_NEAR(gap, 2.35f + 2.35f + 1.6f, 1e-3f) << "pushed apart";
        EXPECT_EQ(sim->find_ship(b)->net.hull_hp < 200.0f, c.hurts) << c.closing;
        EXPECT_EQ(sim->find_ship(a)->net.hull_hp < 200.0f, c.hurts) << c.closing;
        if (c.hurts) {
            EXPECT_FLOAT_EQ(sim->find_ship(b)->net.hull_hp, 200.0f - (20.0f + 2.4f * 5.0f));
            EXPECT_FLOAT_EQ(sim->find_ship(a)->net.hull_hp, 200.0f - (12.0f + 1.4f * 5.0f));
            EXPECT_NEAR(sim->find_ship(a)->net.vel.x, 5.0f - 0.45f * 5.0f, 1e-4f);
        }
    }
    // Bow on: yaw -pi/2 points along +x at the other ship.
    auto sim = ocean();
    const uint64_t a = sim->spawn_ship_of_class(0, kOpenSea, -kPi / 2.0f, ShipHullClass::ClassicCutter, "");
    const uint64_t b = sim->spawn_ship_of_class(0, kOpenSea + Vec3{5.0f, 0, 0}, 0.0f, ShipHullClass::ClassicCutter, "");
    sim->find_ship(a)->net.vel = Vec3{10.0f, 0, 0};
    sim->collide_ships_with_ships();
    EXPECT_FLOAT_EQ(sim->find_ship(b)->net.hull_hp, 200.0f - 1.45f * (20.0f + 2.4f * 10.0f));
    // In safe water they only separate.
    auto safe = ocean();
    const uint64_t c = safe->spawn_ship_of_class(0, Vec3{0, 0, 80}, 0.0f, ShipHullClass::ClassicCutter, "");
    safe->spawn_ship_of_class(0, Vec3{3, 0, 80}, 0.0f, ShipHullClass::ClassicCutter, "");
    safe->find_ship(c)->net.vel = Vec3{10.0f, 0, 0};
    safe->collide_ships_with_ships();
    EXPECT_EQ(safe->find_ship(c)->net.hull_hp, 200.0f);
}

TEST(PostStep, TheOceanEndsAt12000AndThePoseIsSynced) {
    auto sim = ocean();
    const uint64_t id = sim->spawn_ship_of_class(0, Vec3{11990.0f, 0, 3000.0f}, 0.0f, ShipHullClass::OarSkiff, "");
    ArenaSim::ShipSlot& s = *sim->find_ship(id);
    phys::body_set_transform(s.body, Vec3{12500.0f, 0.0f, 3000.0f}, Quat{});
    sim->sync_ocean_ships_post_step();
    EXPECT_EQ(s.net.pos.x, 12000.0f);
    EXPECT_EQ(phys::body_get_position(s.body).x, 12000.0f);
    EXPECT_EQ(s.last_sync_pos, s.net.pos);
    EXPECT_EQ(s.net.flags & shipf::kFlagProtected, 0);
}

TEST(PostStep, TheWaterfallPutsOutADeckFire) {
    auto sim = ocean();
    const uint64_t id = sim->spawn_ship_of_class(0, Vec3{-118.0f, 0, 34.0f}, 0.0f, ShipHullClass::ClassicCutter, "");
    shipf::fire_level(sim->find_ship(id)->net) = 40;
    sim->sync_ocean_ships_post_step();
    EXPECT_EQ(shipf::fire_level(sim->find_ship(id)->net), 0);
    EXPECT_EQ(region_test::count_events(*sim, 38), 1);
}

TEST(HarbourDefences, AnOutlawShipNearTheHarbourIsShelledEverySecond) {
    auto sim = ocean();
    const uint64_t id = sim->spawn_ship_of_class(0, Vec3{0, 0, 178.0f}, 0.0f, ShipHullClass::BroadsideBrig, "");
    shipf::outlaw_crew(sim->find_ship(id)->net) = 1;
    sim->tick = 60;
    sim->sync_ocean_ships_post_step();
    EXPECT_FLOAT_EQ(sim->find_ship(id)->net.hull_hp, 360.0f - 28.0f);
    EXPECT_EQ(sim->find_ship(id)->net.flags & shipf::kFlagProtected, 0);
    EXPECT_EQ(region_test::count_events(*sim, 47), 1);
    sim->tick = 61;
    sim->sync_ocean_ships_post_step();
    EXPECT_FLOAT_EQ(sim->find_ship(id)->net.hull_hp, 360.0f - 28.0f);
}

}  // namespace
}  // namespace tw
