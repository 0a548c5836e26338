// The VR comfort vignette, the decapitated camera, the camera floor and the
// hand door push.
#include <gtest/gtest.h>

#include <cmath>

#include "client/session/vr_helpers.h"
#include "shared/character/skeleton_pose.h"
#include "shared/character/weapons.h"
#include "shared/protocol/records.h"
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

TEST(VrHelpers, FirstPersonArmsReachTheLaggingBlade) {
    CombatantState s;
    SkeletonPose pose = evaluate_skeleton_pose(s, ReraTuning{});
    ASSERT_TRUE(pose.weapon_attached);
    const Transform& rib = pose.bones[static_cast<int>(BoneId::Spine)];
    const Vec3 shoulder_r = rib.pos + rib.rot.rotate({0.23f, 0.19f, 0.0f});
    const Vec3 shoulder_l = rib.pos + rib.rot.rotate({-0.23f, 0.19f, 0.0f});
    // A tracked right hand far out: the first frame snaps the lag to it, the
    // drawn blade lies between the posed grip and the hand, the arm reaches
    // for the blade and stops at 0.63488 m.
    Transform hand;
    hand.pos = shoulder_r + Vec3{0.3f, 0.0f, -1.5f};
    const Vec3 left = shoulder_l + Vec3{-0.1f, -0.1f, -0.3f};
    VrBladeLagState lag;
    const Transform grip_before = pose.weapon_grip;
    apply_vr_first_person_visual_arms(pose, s, &hand, &left, lag, 1.0f / 60.0f);
    EXPECT_EQ(lag.active, 1);
    EXPECT_FALSE(pose.weapon_grip == grip_before);
    const Vec3 grip = pose.weapon_grip.pos;
    const Vec3 tip = pose.blade_points[kBladePointCount - 1];
    EXPECT_NEAR(length(tip - grip), pose.weapon_length, 1e-4f);
    const Transform& fore = pose.bones[static_cast<int>(BoneId::LowerArmR)];
    const Vec3 up = fore.rot.rotate({0.0f, 1.0f, 0.0f});
    const Vec3 wrist = fore.pos + up * (kVrForearm_m * 0.5f);
    EXPECT_NEAR(length(wrist - shoulder_r), std::min(length(grip - shoulder_r), kVrArmReachMax_m), 1e-3f);
    // The shield arm holds the left hand point (within reach) and the shield beside it.
    const Transform& fore_l = pose.bones[static_cast<int>(BoneId::LowerArmL)];
    const Vec3 wrist_l = fore_l.pos + fore_l.rot.rotate({0.0f, 1.0f, 0.0f}) * (kVrForearm_m * 0.5f);
    EXPECT_NEAR(length(wrist_l - left), 0.0f, 1e-3f);
    // Winding up: the shield arm is left as posed; shattered: nothing moves.
    CombatantState windup;
    windup.phase = CombatPhase::Windup;
    SkeletonPose wp = evaluate_skeleton_pose(windup, ReraTuning{});
    const Transform shield_arm = wp.bones[static_cast<int>(BoneId::UpperArmL)];
    VrBladeLagState lag2;
    apply_vr_first_person_visual_arms(wp, windup, &hand, &left, lag2, 1.0f / 60.0f);
    EXPECT_TRUE(wp.bones[static_cast<int>(BoneId::UpperArmL)] == shield_arm);
    CombatantState dead;
    dead.phase = CombatPhase::Shattered;
    SkeletonPose dp = evaluate_skeleton_pose(dead, ReraTuning{});
    const SkeletonPose dp0 = dp;
    VrBladeLagState lag3;
    apply_vr_first_person_visual_arms(dp, dead, &hand, &left, lag3, 1.0f / 60.0f);
    EXPECT_TRUE(dp == dp0);
    EXPECT_EQ(lag3.active, 0);
}

}  // namespace
}  // namespace tw
