// The VR comfort vignette, the decapitated camera, the camera floor and the
// hand door push.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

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

// A turn this frame restarts the fade at 0.34 less 2.8 dt; it then fades
// at 2.8 /s (about 0.12 s), while a turn every frame holds it up. dt is
// held to 0.001..0.1 s. The strongest of turn, flash and jerk wins.
TEST(VrHelpers, ComfortTurnFadeRestartsAndFades) {
    struct Row {
        const char* what;
        std::vector<bool> turns;  // one frame each
        float dt;
        float vignette;           // after the last frame
    };
    const Row rows[] = {
        {"no turn", {false}, 0.02f, 0.0f},
        {"turned this frame", {true}, 0.02f, 0.34f - 2.8f * 0.02f},
        {"a frame after", {true, false}, 0.02f, 0.34f - 2.8f * 0.04f},
        {"faded out after 0.12 s", {true, false, false, false, false, false, false}, 0.02f, 0.0f},
        {"turning every frame", {true, true, true, true}, 0.02f, 0.34f - 2.8f * 0.02f},
        {"a long frame counts as 0.1 s", {true}, 1.0f, 0.34f - 0.28f},
        {"a tiny frame counts as 0.001 s", {true}, 0.0f, 0.34f - 0.0028f},
    };
    for (const Row& r : rows) {
        VrComfortTracker t;
        const CombatantState still;
        VrComfortResult out;
        for (bool turned : r.turns) out = evaluate_vr_comfort_state(still, turned, t, r.dt);
        EXPECT_NEAR(out.vignette, r.vignette, 1e-5f) << r.what;
        EXPECT_FALSE(out.new_flash) << r.what;
    }
    // A jolt's flash (0.56 - 1.15 dt) outweighs a turn.
    VrComfortTracker t;
    CombatantState jolted;
    jolted.flags = cf::kStatusCrawling;
    EXPECT_NEAR(evaluate_vr_comfort_state(jolted, true, t, 0.02f).vignette, 0.56f - 1.15f * 0.02f, 1e-5f);
}

// The skull camera: eye 16 cm ahead along the skull's heading and 19 cm up,
// the yaw from the skull's forward (else its up axis) plus the offset,
// wrapped; the pitch held to -28..+32 degrees; level up, no roll.
TEST(VrHelpers, DecapitatedCameraFollowsTheSkullsHeading) {
    constexpr float kHalfPi = 1.5707963f;
    struct Row {
        const char* what;
        Quat rot;
        float yaw_offset, pitch;
        float yaw, pitch_out;
    };
    const Row rows[] = {
        {"upright, looking down -z", Quat{}, 0.0f, 0.1f, 0.0f, 0.1f},
        {"turned a quarter left", Quat::from_axis_angle({0, 1, 0}, kHalfPi), 0.0f, 0.0f, kHalfPi, 0.0f},
        {"offset added", Quat::from_axis_angle({0, 1, 0}, 0.5f), 0.25f, 0.0f, 0.75f, 0.0f},
        {"the sum wraps", Quat::from_axis_angle({0, 1, 0}, 3.0f), 1.0f, 0.0f, 4.0f - 2.0f * kPi, 0.0f},
        {"a non-finite sum is 0", Quat{}, NAN, 0.0f, 0.0f, 0.0f},
        {"pitch held at 32 degrees up", Quat{}, 0.0f, 1.0f, 0.0f, 0.55850536f},
        {"pitch held at 28 degrees down", Quat{}, 0.0f, -1.0f, 0.0f, -0.4886922f},
        {"a scaled rotation is normalised", Quat{0.0f, 2.0f * std::sin(0.3f), 0.0f, 2.0f * std::cos(0.3f)}, 0.0f,
         0.0f, 0.6f, 0.0f},
        {"lying on its side: forward still level", Quat::from_axis_angle({0, 0, 1}, kHalfPi), 0.0f, 0.0f, 0.0f,
         0.0f},
    };
    const Vec3 skull{2.0f, 0.3f, -1.0f};
    for (const Row& r : rows) {
        const VrDecapitatedCamera c = stabilize_vr_decapitated_camera(skull, r.rot, r.yaw_offset, r.pitch, 9.0f);
        EXPECT_NEAR(c.yaw, r.yaw, 1e-5f) << r.what;
        EXPECT_NEAR(c.pitch, r.pitch_out, 1e-6f) << r.what;
        EXPECT_NEAR(c.eye.x, skull.x - 0.16f * std::sin(r.yaw), 1e-5f) << r.what;
        EXPECT_NEAR(c.eye.y, skull.y + 0.19f, 1e-5f) << r.what;
        EXPECT_NEAR(c.eye.z, skull.z - 0.16f * std::cos(r.yaw), 1e-5f) << r.what;
        const Vec3 look = c.target - c.eye;
        const float cp = std::cos(r.pitch_out);
        EXPECT_NEAR(look.x, -std::sin(r.yaw) * cp, 1e-5f) << r.what;
        EXPECT_NEAR(look.y, std::sin(r.pitch_out), 1e-5f) << r.what;
        EXPECT_NEAR(look.z, -std::cos(r.yaw) * cp, 1e-5f) << r.what;
        EXPECT_TRUE(c.up == (Vec3{0.0f, 1.0f, 0.0f})) << r.what;
        EXPECT_EQ(c.roll, 0.0f) << r.what;
    }
    // Face down, turned 0.4 about the vertical: the crown's heading (its up axis) gives the yaw.
    const Quat face_down = Quat::from_axis_angle({0, 1, 0}, 0.4f) * Quat::from_axis_angle({1, 0, 0}, -kHalfPi);
    EXPECT_NEAR(stabilize_vr_decapitated_camera(skull, face_down, 0.0f, 0.0f, 9.0f).yaw, 0.4f, 1e-4f);
}

// A tracked hand pushes a door when valid, moving at 0.35 m/s or more,
// within 0.62 m (horizontally) of the leaf's centre and within half the
// door's height + 0.25 m of it vertically; the leaf's centre swings with the
// door's byte (first four doors only); doors the region moves itself are
// never pushed; the hand is the rig origin + the sample's position.
TEST(VrHelpers, HandDoorPushRules) {
    HingedDoorDef door;
    door.hinge = {10.0f, 1.0f, 20.0f};
    door.yaw = 0.0f;
    door.width = 1.6f;
    door.height = 2.4f;
    const Vec3 centre{10.8f, 2.2f, 20.0f};  // hinge + (W/2, Ht/2, 0)
    const Vec3 origin{10.0f, 1.0f, 19.0f};
    struct Row {
        const char* what;
        Vec3 hand;         // world
        float speed;
        bool valid;
        int8_t byte;       // door 0's swing
        bool auto_open;
        bool pushes;
    };
    const Row rows[] = {
        {"at the centre, moving", centre, 0.5f, true, 0, false, true},
        {"just fast enough", centre, 0.35f, true, 0, false, true},
        {"a hand at 0.34 m/s", centre, 0.34f, true, 0, false, false},
        {"not tracked", centre, 1.0f, false, 0, false, false},
        {"0.61 m off the centre", centre + Vec3{0.0f, 0.0f, 0.61f}, 1.0f, true, 0, false, true},
        {"0.63 m off the centre", centre + Vec3{0.0f, 0.0f, 0.63f}, 1.0f, true, 0, false, false},
        {"1.44 m above", centre + Vec3{0.0f, 1.44f, 0.0f}, 1.0f, true, 0, false, true},
        {"1.46 m below", centre - Vec3{0.0f, 1.46f, 0.0f}, 1.0f, true, 0, false, false},
        {"the door swung a quarter open: the old centre is empty", centre, 1.0f, true, 64, false, false},
        {"the door swung a quarter open: its new centre",
         Vec3{10.0f + 0.8f * std::cos(-64.0f / 127.0f * kPi), 2.2f, 20.0f - 0.8f * std::sin(-64.0f / 127.0f * kPi)},
         1.0f, true, 64, false, true},
        {"a door the region moves", centre, 1.0f, true, 0, true, false},
    };
    for (const Row& r : rows) {
        HingedDoorDef d = door;
        d.auto_open = r.auto_open;
        VrHandSample h;
        h.valid = r.valid;
        h.position = r.hand - origin;
        h.velocity = Vec3{0.0f, 0.0f, r.speed};
        const int8_t bytes[4] = {r.byte, 0, 0, 0};
        EXPECT_EQ(vr_hand_pushes_door(h, origin, {d}, bytes), r.pushes) << r.what;
    }
    VrHandSample h;
    h.valid = true;
    h.position = centre - origin;
    h.velocity = {1.0f, 0.0f, 0.0f};
    EXPECT_FALSE(vr_hand_pushes_door(h, origin, {}, nullptr)) << "no doors";
    // Without known door states every door stands closed; the fifth door has no byte.
    const int8_t open[4] = {64, 64, 64, 64};
    EXPECT_TRUE(vr_hand_pushes_door(h, origin, {door}, nullptr));
    std::vector<HingedDoorDef> five(5, door);
    for (int i = 0; i < 4; ++i) five[static_cast<size_t>(i)].hinge.x -= 100.0f;  // the first four far off
    EXPECT_TRUE(vr_hand_pushes_door(h, origin, five, open)) << "the fifth door stands closed";
    EXPECT_FALSE(vr_hand_pushes_door(h, origin, {door, door, door, door}, open));
}

// The own skull carries the VR eye while the warrior fights on headless (the
// flag byte's headless bit the blow that takes the head sets), and only then:
// a severed skull alone (a fallen warrior's, once its death cleared the flag)
// leaves the eye in the body.
TEST(VrHelpers, SkullDetachedIsTheHeadlessFlag) {
    CombatantState s;
    EXPECT_FALSE(vr_skull_detached(s));
    s.missing_bones = 1u << static_cast<unsigned>(BoneId::Skull);
    EXPECT_FALSE(vr_skull_detached(s)) << "the skull severed, the flag clear";
    s.flags = static_cast<uint8_t>(~cf::kStatusHeadless);
    EXPECT_FALSE(vr_skull_detached(s)) << "every other flag set";
    s.flags = cf::kStatusHeadless;
    EXPECT_TRUE(vr_skull_detached(s));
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
