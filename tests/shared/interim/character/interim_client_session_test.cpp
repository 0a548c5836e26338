/*
 * Carries one combatant from a ship's deck frame to the world and back, and checks that the pose
 * returns within float rounding.
 */
#include "shared/interim/character/interim_client_session.h"

#include <gtest/gtest.h>

#include <vector>

#include "shared/protocol/combatant_fields.h"

namespace tw {
namespace {

TEST(ShipFrames, FrameConversionRoundTrip) {
    ShipState ship;  // hull class 1, turned 2 rad about +y
    ship.ship_id = 4;
    ship.hull_class = 1;
    ship.pos = Vec3{10.0f, 0.5f, -30.0f};
    ship.yaw = 2.0f;
    const std::vector<ShipState> ships{ship};
    CombatantState c;
    c.pos = Vec3{1.0f, 0.2f, -2.0f};
    c.vel = Vec3{0.5f, 0.0f, 1.0f};
    c.yaw = 0.25f;
    cf::ship_id(c) = 4;
    const CombatantState deck = c;
    // Ship id 0 is the world, so leaving ship 4 needs only the old ship list. Heights add, as the
    // turn is about y: 0.2 on deck plus the ship's 0.5 gives 0.7.
    interim::convert_combatant_ship_frame(c, 4, 0, &ships, nullptr);
    EXPECT_EQ(cf::ship_id(c), 0u);
    EXPECT_NEAR(c.pos.y, 0.7f, 1e-5f);
    interim::convert_combatant_ship_frame(c, 0, 4, nullptr, &ships);
    EXPECT_EQ(cf::ship_id(c), 4u);
    EXPECT_NEAR(c.pos.x, deck.pos.x, 1e-4f);
    EXPECT_NEAR(c.pos.z, deck.pos.z, 1e-4f);
    EXPECT_NEAR(c.vel.x, deck.vel.x, 1e-5f);
    EXPECT_NEAR(c.vel.z, deck.vel.z, 1e-5f);
    EXPECT_NEAR(c.yaw, deck.yaw, 1e-6f);
}

}  // namespace
}  // namespace tw
