#include "shared/character/ship_frames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/ship_fields.h"

namespace tw {
namespace {

ShipState test_ship() {
    ShipState ship;  // hull class 1, turned 2 rad about +y, drifting
    ship.ship_id = 4;
    ship.hull_class = 1;
    ship.pos = Vec3{10.0f, 0.5f, -30.0f};
    ship.vel = Vec3{1.5f, 0.0f, -0.5f};
    ship.yaw = 2.0f;
    return ship;
}

TEST(ShipFrames, DeckToWorldAndBackRoundTrips) {
    const std::vector<ShipState> ships{test_ship()};
    CombatantState c;
    c.pos = Vec3{1.0f, 0.2f, -2.0f};
    c.vel = Vec3{0.5f, 0.0f, 1.0f};
    c.yaw = 0.25f;
    cf::ship_id(c) = 4;
    const CombatantState deck = c;
    convert_combatant_ship_frame(c, 4, 0, &ships, nullptr);
    EXPECT_EQ(cf::ship_id(c), 0u);
    EXPECT_NEAR(c.pos.y, 0.7f, 1e-5f);
    EXPECT_NEAR(c.yaw, 2.25f, 1e-6f);
    // The ship's own velocity is carried into the world velocity.
    const float deck_speed = std::hypot(deck.vel.x, deck.vel.z);
    EXPECT_NEAR(std::hypot(c.vel.x - 1.5f, c.vel.z + 0.5f), deck_speed, 1e-5f);
    convert_combatant_ship_frame(c, 0, 4, nullptr, &ships);
    EXPECT_EQ(cf::ship_id(c), 4u);
    EXPECT_NEAR(c.pos.x, deck.pos.x, 1e-4f);
    EXPECT_NEAR(c.pos.z, deck.pos.z, 1e-4f);
    EXPECT_NEAR(c.vel.x, deck.vel.x, 1e-5f);
    EXPECT_NEAR(c.vel.z, deck.vel.z, 1e-5f);
    EXPECT_NEAR(c.yaw, deck.yaw, 1e-6f);
}

// Leaving a turning deck carries the turn's velocity at the warrior's point
// into the world: standing still 4 m to starboard of a ship that turns at
// 0.5 rad/s gives (0, 0, -2); 3 m aft, (1.5, 0, 0). Going aboard takes only
// the ship's linear velocity off.
TEST(ShipFrames, LeavingATurningDeckKeepsTheTurnsVelocity) {
    struct Case {
        Vec3 deck;
        Vec3 world_vel;
    };
    for (const Case& c : {Case{{4.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -2.0f}}, Case{{0.0f, 0.0f, 3.0f}, {1.5f, 0.0f, 0.0f}}}) {
        ShipState ship;
        ship.ship_id = 4;
        shipf::yaw_rate(ship) = 0.5f;
        const std::vector<ShipState> ships{ship};
        CombatantState st;
        st.pos = c.deck;
        cf::ship_id(st) = 4;
        convert_combatant_ship_frame(st, 4, 0, &ships, nullptr);
        EXPECT_NEAR(st.vel.x, c.world_vel.x, 1e-5f);
        EXPECT_NEAR(st.vel.y, c.world_vel.y, 1e-5f);
        EXPECT_NEAR(st.vel.z, c.world_vel.z, 1e-5f);
        convert_combatant_ship_frame(st, 0, 4, nullptr, &ships);
        EXPECT_NEAR(st.vel.x, c.world_vel.x, 1e-5f);
        EXPECT_NEAR(st.vel.z, c.world_vel.z, 1e-5f);
    }
}

TEST(ShipFrames, MissingShipsKeepValuesButTakeTheTargetId) {
    const std::vector<ShipState> ships{test_ship()};
    CombatantState c;
    c.pos = Vec3{5.0f, 1.0f, 7.0f};
    c.yaw = 0.5f;
    // Into a ship that is not listed: world values stay, the id is set.
    convert_combatant_ship_frame(c, 0, 99, nullptr, &ships);
    EXPECT_EQ(cf::ship_id(c), 99u);
    EXPECT_EQ(c.pos, (Vec3{5.0f, 1.0f, 7.0f}));
    EXPECT_EQ(c.yaw, 0.5f);
    // Out of an unlisted ship into the world: nothing to add, id cleared.
    convert_combatant_ship_frame(c, 99, 0, nullptr, nullptr);
    EXPECT_EQ(cf::ship_id(c), 0u);
    EXPECT_EQ(c.pos, (Vec3{5.0f, 1.0f, 7.0f}));
    // Same ids: nothing at all.
    convert_combatant_ship_frame(c, 0, 0, &ships, &ships);
    EXPECT_EQ(c.pos, (Vec3{5.0f, 1.0f, 7.0f}));
}

TEST(ShipFrames, LerpAngleTakesTheShortWay) {
    struct Case { float a, b, t, want; };
    for (const Case& k : std::initializer_list<Case>{
             {0.0f, 1.0f, 0.5f, 0.5f},
             {0.0f, 1.0f, 0.28f, 0.28f},
             {-1.0f, 1.0f, 1.0f, 1.0f},
             {0.2f, 0.2f, 0.7f, 0.2f},
         }) {
        EXPECT_NEAR(lerp_angle(k.a, k.b, k.t), k.want, 1e-6f) << k.a << " " << k.b;
    }
    // Across +-pi, not through 0.
    EXPECT_NEAR(std::fabs(lerp_angle(3.0f, -3.0f, 0.5f)), 3.14159f, 1e-3f);
    EXPECT_EQ(lerp_angle(0.5f, NAN, 0.5f), 0.5f);
    EXPECT_EQ(lerp_angle(INFINITY, 1.0f, 0.5f), 0.0f);
}

}  // namespace
}  // namespace tw
