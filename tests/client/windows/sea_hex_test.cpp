/*
 * Checks the sea map's hex arithmetic through plain function calls: rings and distances first,
 * then the zone, deed price and landmark of sample parcels and the place of a hex on the ocean.
 * The two tests share no state and open no window. Expected values are written out as numbers, so
 * a changed ring order, zone border or price fails here.
 */
#include "client/windows/sea_hex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tw {
namespace {

using namespace registrar;

TEST(SeaHex, RingsAndDistances) {
    const std::vector<HexCoord> want = {{-1, 1}, {0, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, 0}};
    EXPECT_EQ(hex_ring({0, 0}, 1), want);
    EXPECT_TRUE(hex_ring({0, 0}, -1).empty());
    EXPECT_EQ(hex_ring({4, -2}, 0), (std::vector<HexCoord>{{4, -2}}));
    // A ring starts at the centre plus radius times (-1, 1), here (2 - 3, 1 + 3) = (-1, 4), and
    // holds 6 * 3 = 18 hexes.
    const std::vector<HexCoord> r3 = hex_ring({2, 1}, 3);
    ASSERT_EQ(r3.size(), 18u);
    EXPECT_EQ(r3[0], (HexCoord{-1, 4}));
    for (const HexCoord& h : r3) EXPECT_EQ(hex_distance(h, {2, 1}), 3);
    EXPECT_EQ(hex_distance({3, 0}, {0, 0}), 3);
    EXPECT_EQ(hex_distance({1, -3}, {0, 0}), 3);
}

TEST(SeaHex, ZonesPricesAndOceanPositions) {
    struct Case {
        HexCoord h;
        SeaZone zone;
        uint32_t price;
    };
    // The three prices fit 6000 - 350 * ring: 5300 on ring 2, 4950 on ring 3, 2500 on ring 10.
    for (const Case& c : std::initializer_list<Case>{
             {{1, 1}, SeaZone::DeedableArchipelago, 5300},
             {{0, 0}, SeaZone::HubSanctuary, 0},
             {{1, -1}, SeaZone::HubSanctuary, 0},
             {{0, 5}, SeaZone::ShippingLane, 0},
             {{5, -5}, SeaZone::ShippingLane, 0},
             {{2, 4}, SeaZone::ShippingLane, 0},
             {{3, 3}, SeaZone::ShippingLane, 0},
             {{1, -3}, SeaZone::DeedableArchipelago, 4950},
             {{3, -3}, SeaZone::GreatIsle, 0},
             {{0, 4}, SeaZone::GreatIsle, 0},
             {{-3, 3}, SeaZone::GreatIsle, 0},
             {{9, 1}, SeaZone::DeedableArchipelago, 2500},
             {{11, 0}, SeaZone::ContinentReserve, 0},
             {{10, 1}, SeaZone::ContinentReserve, 0},
         }) {
        EXPECT_EQ(sea_zone(c.h), c.zone) << c.h.q << "," << c.h.r;
        EXPECT_EQ(deed_price_gold(c.h), c.price) << c.h.q << "," << c.h.r;
    }
    EXPECT_STREQ(sea_zone_name(SeaZone::ShippingLane), "OPEN SHIPPING LANE");
    EXPECT_STREQ(sea_landmark_name({-3, 0}), "Fire Great Isle (Cinder Caldera)");
    EXPECT_EQ(sea_landmark_name({1, 1}), nullptr);
    float x = 0, z = 0;
    // The values fit x = 1000 * (q + r / 2) = -500 and z = 866.025 * r; the length is 2645.75,
    // printed as 2.6.
    hex_ocean_pos({1, -3}, x, z);
    EXPECT_FLOAT_EQ(x, -500.0f);
    EXPECT_NEAR(z, -2598.076f, 0.01f);
    char km[16];
    std::snprintf(km, sizeof km, "%.1f", std::sqrt(x * x + z * z) / 1000.0f);
    EXPECT_STREQ(km, "2.6");
}

}  // namespace
}  // namespace tw
