// The listener of the frame's sounds: ears above the predicted warrior,
// carried off a ship's deck into the world, the camera without a warrior,
// and the enclosed spaces.
#include "client/world/listener_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "shared/protocol/combatant_fields.h"
#include "shared/scene/sea_islands.h"

namespace tw {
namespace {

TEST(ListenerFrame, EnclosedInTheCourtyardCryptsAndDungeonsAndInPocketMode) {
    for (int a = 0; a <= static_cast<int>(ArenaId::WhaleBelly); ++a) {
        const bool enclosed = a == 0 || (a >= 3 && a <= 8);
        EXPECT_EQ(listener_enclosed(static_cast<ArenaId>(a), false), enclosed) << a;
        EXPECT_TRUE(listener_enclosed(static_cast<ArenaId>(a), true)) << a;
    }
}

TEST(ListenerFrame, EarsAboveTheWarriorCarriedOffItsShipElseTheCamera) {
    ShipState ship;
    ship.ship_id = 77;
    ship.pos = {100.0f, 0.5f, 50.0f};
    ship.yaw = 1.0f;
    ship.pitch = 0.05f;
    ship.roll = -0.1f;
    const std::vector<ShipState> ships{ship};
    CombatantState me;
    me.pos = {0.5f, 2.0f, -3.0f};
    ListenerInputs in;
    in.arena = ArenaId::GraveyardHub;
    in.camera = {9.0f, 9.0f, 9.0f};
    in.view_yaw = 3.0f;
    in.latest_ships = &ships;
    // No warrior: the camera.
    ListenerFrame f = listener_audio_frame(in);
    EXPECT_EQ(f.position, in.camera);
    EXPECT_FLOAT_EQ(f.yaw, 3.0f);
    EXPECT_FALSE(f.enclosed);
    // On land: 1.5 m above the feet.
    in.predicted = &me;
    f = listener_audio_frame(in);
    EXPECT_EQ(f.position, (Vec3{0.5f, 3.5f, -3.0f}));
    EXPECT_FLOAT_EQ(f.yaw, 3.0f);
    // Aboard: the deck position carried into the world, the ship's yaw added and wrapped.
    cf::ship_id(me) = 77;
    f = listener_audio_frame(in);
    const Vec3 want = ship_world_transform(ship).transform_point({0.5f, 3.5f, -3.0f});
    EXPECT_NEAR(f.position.x, want.x, 1e-4f);
    EXPECT_NEAR(f.position.y, want.y, 1e-4f);
    EXPECT_NEAR(f.position.z, want.z, 1e-4f);
    EXPECT_GT(std::fabs(f.position.x - 0.5f), 50.0f);  // out at the ship, not near the origin
    EXPECT_NEAR(f.yaw, 4.0f - 2.0f * static_cast<float>(M_PI), 1e-5f);
    // A ship the latest snapshot does not hold leaves the deck frame as it is.
    cf::ship_id(me) = 78;
    f = listener_audio_frame(in);
    EXPECT_EQ(f.position, (Vec3{0.5f, 3.5f, -3.0f}));
    EXPECT_FLOAT_EQ(f.yaw, 3.0f);
    // A non-finite turn gives 0.
    std::vector<ShipState> bad = ships;
    bad[0].yaw = std::numeric_limits<float>::quiet_NaN();
    cf::ship_id(me) = 77;
    in.latest_ships = &bad;
    EXPECT_EQ(listener_audio_frame(in).yaw, 0.0f);
}

}  // namespace
}  // namespace tw
