// The VR comfort vignette, the decapitated camera, the camera floor and the
// hand door push.
#include <gtest/gtest.h>

#include <cmath>

#include "client/session/vr_helpers.h"
#include "shared/protocol/combatant_fields.h"

namespace tw {
namespace {

TEST(VrHelpers, ComfortFlashTurnAndJerk) {
    VrComfortTracker t;
    CombatantState s;
    s.flags |= cf::kStatusCrawling;
    EXPECT_TRUE(evaluate_vr_comfort_state(s, false, t, 0.01f).new_flash);
    const VrComfortResult second = evaluate_vr_comfort_state(s, false, t, 0.01f);
    EXPECT_FALSE(second.new_flash) << "held: one flash";
    EXPECT_FLOAT_EQ(second.tint, kVrJoltTint);
    s.flags = 0;
    evaluate_vr_comfort_state(s, false, t, 0.01f);
    s.flags |= cf::kStatusCrawling;
    EXPECT_TRUE(evaluate_vr_comfort_state(s, false, t, 0.01f).new_flash);
    // Jerk: 24 m/s^2 gives about 0.21; 32 or more the full 0.42; 16 or less none.
    for (auto [accel, want] : {std::pair{24.0f, 8.0f / 38.0f}, std::pair{40.0f, 0.42f}, std::pair{16.0f, 0.0f}}) {
        VrComfortTracker tr;
        CombatantState c;
        c.vel = {accel * 0.1f, 0, 0};
        EXPECT_NEAR(evaluate_vr_comfort_state(c, false, tr, 0.1f).vignette, want, 1e-4f) << accel;
    }
    VrComfortTracker tr;
    CombatantState still;
    EXPECT_NEAR(evaluate_vr_comfort_state(still, true, tr, 0.1f).vignette, 0.34f - 0.28f, 1e-5f);
    EXPECT_FLOAT_EQ(evaluate_vr_comfort_state(still, false, tr, NAN).tint, -1.0f);
}

TEST(VrHelpers, DecapitatedCameraAndFloors) {
    // Face-up skull: forward is vertical, the second axis gives the yaw.
    const Quat face_up = Quat::from_axis_angle({1, 0, 0}, 1.5707963f);
    const VrDecapitatedCamera c = stabilize_vr_decapitated_camera({0, 1, 0}, face_up, 0.0f, 2.0f, 0.7f);
    EXPECT_NEAR(std::fabs(c.yaw), 3.14159265f, 1e-3f);
    EXPECT_FLOAT_EQ(c.pitch, 0.55850536f);
    EXPECT_NEAR(c.eye.y, 1.19f, 1e-5f);
    const VrDecapitatedCamera z = stabilize_vr_decapitated_camera({0, 1, 0}, Quat{0, 0, 0, 0}, 0.0f, -2.0f, 0.7f);
    EXPECT_NEAR(z.yaw, 0.0f, 1e-6f) << "a zero quaternion is the identity, which looks down -z";
    EXPECT_FLOAT_EQ(z.pitch, -0.4886922f);

    EXPECT_EQ(sample_third_person_camera_floor_y(false, nullptr, ArenaId::OpenOcean, IslandBiome::HomeFjord, 0, false,
                                                 3.0f, 500.0f, 500.0f, nullptr),
              0.0f);
    EXPECT_EQ(sample_third_person_camera_floor_y(false, nullptr, ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, true,
                                                 3.0f, 0.0f, 0.0f, nullptr),
              0.0f);
    ProcgenLayout empty;
    EXPECT_EQ(sample_third_person_camera_floor_y(true, &empty, ArenaId::GuildFortress, IslandBiome::HomeFjord, 0, false,
                                                 0.5f, 0.0f, 0.0f, nullptr),
              -10.5f);
    EXPECT_FLOAT_EQ(sample_third_person_camera_floor_y(true, &empty, ArenaId::DungeonFire, IslandBiome::HomeFjord, 0,
                                                       false, 5.0f, 0.0f, 0.0f, nullptr),
                    5.0f - 1.48f);
}

TEST(VrHelpers, HandDoorPush) {
    HingedDoorDef door;
    door.hinge = {0, 0, 0};
    door.width = 2.0f;
    door.height = 2.0f;
    const std::vector<HingedDoorDef> doors = {door};
    VrHandSample h;
    h.valid = true;
    h.position = {1.0f, 1.0f, 0.3f};
    h.velocity = {0.34f, 0, 0};
    EXPECT_FALSE(vr_hand_pushes_door(h, {}, doors, nullptr)) << "too slow";
    h.velocity = {0.36f, 0, 0};
    EXPECT_TRUE(vr_hand_pushes_door(h, {}, doors, nullptr));
    h.position = {1.0f, 1.0f, 0.7f};
    EXPECT_FALSE(vr_hand_pushes_door(h, {}, doors, nullptr));
    std::vector<HingedDoorDef> auto_doors = doors;
    auto_doors[0].auto_open = true;
    h.position = {1.0f, 1.0f, 0.3f};
    EXPECT_FALSE(vr_hand_pushes_door(h, {}, auto_doors, nullptr));
}

}  // namespace
}  // namespace tw
