#include "shared/character/mount_rig.h"

#include <cmath>

#include <gtest/gtest.h>

#include "shared/character/ladders_mounts.h"
#include "shared/character/weapons.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/scene/sea_islands.h"
#include "shared/world/home_island.h"

namespace tw {
namespace {

constexpr float kRigTol = 1e-4f;

void expect_near3(const Vec3& a, const Vec3& b, float tol = kRigTol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

SkeletalMountNet grounded_mount() {
    SkeletalMountNet m;
    m.mount_flags = mount_fields::kGrounded;
    return m;
}

TEST(MountRig, AnchorsOfAMountAtRest) {
    const SkeletalMountRigAnchors r =
        evaluate_skeletal_mount_rig(grounded_mount(), ArenaId::TempleCourtyard, IslandBiome::HomeFjord, 0);
    expect_near3(r.body_position, {0.0f, 1.2f, 0.0f});
    expect_near3(r.saddle_position, {0.0f, 1.4f, 0.06f});
    EXPECT_EQ(r.saddle_rotation, r.body_rotation);
    expect_near3(r.left_stirrup, {-0.31f, 0.94f, 0.01f});
    expect_near3(r.right_stirrup, {0.31f, 0.94f, 0.01f});
    expect_near3(r.rein_point, {0.0f, 1.54f, -0.42f});
    expect_near3(r.head_position, {0.0f, 1.78f, -0.92f});
    EXPECT_NEAR(r.head_rotation.x, -0.2085f, 1e-4f);
    EXPECT_NEAR(r.head_rotation.w, 0.978f, 1e-3f);
    const Vec3 hips[kMountLegCount] = {{-0.21f, 1.1f, -0.54f}, {0.21f, 1.1f, -0.54f}, {-0.22f, 1.14f, 0.56f},
                                       {0.22f, 1.14f, 0.56f}};
    const Vec3 knees[kMountLegCount] = {{-0.0525f, 0, -0.92f}, {0.0525f, 0, -0.92f}, {-0.0525f, 0, 0.92f},
                                        {0.0525f, 0, 0.92f}};
    for (int i = 0; i < kMountLegCount; ++i) {
        expect_near3(r.hips[i], hips[i]);
        expect_near3(r.knee_directions[i], knees[i]);
    }
}

TEST(MountRig, AirborneFeetHangAtTheirFixedReachInEveryArena) {
    SkeletalMountNet m;  // neither grounded nor swimming
    const Vec3 feet[kMountLegCount] = {{-0.21f, 0.38f, -0.86f}, {0.21f, 0.38f, -0.86f}, {-0.21f, 0.24f, 0.90f},
                                       {0.21f, 0.24f, 0.90f}};
    for (ArenaId a : {ArenaId::TempleCourtyard, ArenaId::GraveyardHub, ArenaId::BiomeIsland}) {
        const SkeletalMountRigAnchors r = evaluate_skeletal_mount_rig(m, a, IslandBiome::HomeFjord, 0);
        for (int i = 0; i < kMountLegCount; ++i) expect_near3(r.feet[i], feet[i]);
    }
}

TEST(MountRig, GroundSamplesStayWithinReachOfTheMount) {
    // High above the hub's ground: every sampled foot is held 0.38 m below.
    SkeletalMountNet m = grounded_mount();
    m.position = {0.0f, 40.0f, 0.0f};
    const SkeletalMountRigAnchors r = evaluate_skeletal_mount_rig(m, ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0);
    for (const Vec3& f : r.feet) EXPECT_NEAR(f.y, 40.0f - 0.38f, kRigTol);
    // Elsewhere a grounded mount's feet follow its tilt: the front feet lower when it leans nose-down.
    m.lean = -0.3f;
    const SkeletalMountRigAnchors t = evaluate_skeletal_mount_rig(m, ArenaId::TempleCourtyard, IslandBiome::HomeFjord, 0);
    EXPECT_NEAR(t.feet[0].y, 40.0f + 0.54f * std::sin(-0.3f), 1e-4f);
    EXPECT_NEAR(t.feet[2].y, 40.0f - 0.56f * std::sin(-0.3f), 1e-4f);
}

TEST(MountRig, BodyPitchIsClampedAndAGallopUsesItsOwnOffsets) {
    struct Case { float lean; float pitch; };
    for (const Case c : {Case{1.2f, 0.85f}, Case{-0.9f, -0.55f}}) {
        SkeletalMountNet m = grounded_mount();
        m.lean = c.lean;
        const SkeletalMountRigAnchors r =
            evaluate_skeletal_mount_rig(m, ArenaId::TempleCourtyard, IslandBiome::HomeFjord, 0);
        EXPECT_NEAR(r.body_rotation.x, std::sin(c.pitch / 2.0f), 1e-6f) << c.lean;
        EXPECT_NEAR(r.body_rotation.w, std::cos(c.pitch / 2.0f), 1e-6f) << c.lean;
    }
    // 12 m/s: walk 1, trot 0, gallop 1; the front-left foot's forward offset
    // uses the gallop's 0.52 of a cycle alone.
    SkeletalMountNet m = grounded_mount();
    m.velocity = {0.0f, 0.0f, -12.0f};
    m.gait_phase = 0.4f;
    const SkeletalMountRigAnchors r = evaluate_skeletal_mount_rig(m, ArenaId::TempleCourtyard, IslandBiome::HomeFjord, 0);
    const float a = 0.4f + 2.0f * kPi * 0.52f;
    EXPECT_NEAR(r.feet[0].z, -0.54f - std::sin(a) * (0.34f + 0.48f), 1e-4f);
    EXPECT_NEAR(r.feet[0].y, (0.14f + 0.18f) * std::fmax(std::cos(a), 0.0f), 1e-4f);
}

TEST(MountRig, RotationFromDownFallbacks) {
    EXPECT_EQ(rotation_from_down({0.0f, -1.0f, 0.0f}), Quat{});
    const Quat up = rotation_from_down({0.0f, 1.0f, 0.0f});
    EXPECT_EQ(up, (Quat{1.0f, 0.0f, 0.0f, -4.371139e-8f}));
    const Vec3 d = Vec3{0.3f, 0.2f, -0.9f}.normalized();
    expect_near3(rotation_from_down(d).rotate({0.0f, -1.0f, 0.0f}), d);
}

// A bone pointing almost straight up still turns about its own shortest-arc
// axis: a tilt towards +X is a half turn about Z (X flips, Z stays), not the
// straight-up fallback about X (which would keep X and flip Z). The fallback
// belongs only to an axis of 1e-5 or less.
TEST(MountRig, RotationFromDownNearlyUpKeepsItsAxis) {
    const Vec3 d = Vec3{0.0005f, 1.0f, 0.0f}.normalized();
    const Quat q = rotation_from_down(d);
    expect_near3(q.rotate({0.0f, -1.0f, 0.0f}), d);
    expect_near3(q.rotate({1.0f, 0.0f, 0.0f}), {-1.0f, 0.0f, 0.0f}, 1e-3f);
    expect_near3(q.rotate({0.0f, 0.0f, 1.0f}), {0.0f, 0.0f, 1.0f});
    // At 1e-5 and below the fixed fallbacks hold exactly.
    EXPECT_EQ(rotation_from_down(Vec3{0.000005f, -1.0f, 0.0f}.normalized()), Quat{});
    EXPECT_EQ(rotation_from_down({0.0f, 0.0f, 0.0f}), Quat{});
}

// A rider evaluated standing, then seated on `m`.
struct SeatedRider {
    CombatantState state;
    SkeletonPose before;
    SkeletonPose after;
    SkeletalMountRigAnchors rig;
};

SeatedRider seat_rider(CombatantState s, const SkeletalMountNet& m, bool weapon_attached = true) {
    SeatedRider r;
    r.state = s;
    r.before = evaluate_skeleton_pose(s, ReraTuning{});
    r.before.weapon_attached = weapon_attached;
    r.rig = evaluate_skeletal_mount_rig(m, ArenaId::TempleCourtyard, IslandBiome::HomeFjord, 0);
    r.after = r.before;
    apply_mounted_rider_pose(s, m, r.rig, r.after);
    return r;
}

CombatantState rider_with(WeaponKind weapon) {
    CombatantState s;
    cf::custom_loadout(s) = 1;
    cf::weapon(s) = weapon;
    s.offhand = 0;
    s.mount_id = 5;
    return s;
}

// The first weapon (not the lance) whose two-handed flag is `two`.
WeaponKind first_weapon(bool two) {
    WeaponKind w = 0;
    while ((weapon_row(w).two_handed != 0) != two || w == kWeaponJoustingLance) ++w;
    return w;
}

TEST(MountedRider, SeatLegsAndTheReinHand) {
    SkeletalMountNet m = grounded_mount();
    m.yaw = 0.3f;
    CombatantState s = rider_with(first_weapon(false));  // one-handed override, empty off-hand
    s.yaw = m.yaw + 1.0f;
    const SeatedRider r = seat_rider(s, m);
    const Vec3 S = r.rig.saddle_position;
    expect_near3(r.after.bones[0].pos, {S.x, S.y + 0.06f, S.z});
    const Vec3 delta = r.after.bones[0].pos - r.before.bones[0].pos;
    expect_near3(r.after.head_point, r.before.head_point + delta);
    // Both legs reach their stirrups (0.94 m below the saddle hips is within reach).
    const Transform& shin_l = r.after.bones[static_cast<int>(BoneId::LowerLegL)];
    const Vec3 shin_dir = shin_l.rot.rotate({0.0f, -1.0f, 0.0f});
    expect_near3(shin_l.pos + shin_dir * (0.41f / 2.0f), r.rig.left_stirrup, 1e-3f);
    // The rein hand: 1 radian of turn saturates at -0.14, less 0.05.
    const Transform& rib = r.after.bones[static_cast<int>(BoneId::Spine)];
    const Vec3 shoulder = rib.pos + rib.rot.rotate({-0.23f, 0.19f, 0.0f});
    const Vec3 elbow = r.after.bones[static_cast<int>(BoneId::UpperArmL)].pos * 2.0f - shoulder;
    const Vec3 hand = r.after.bones[static_cast<int>(BoneId::LowerArmL)].pos * 2.0f - elbow;
    expect_near3(hand, r.rig.rein_point + r.rig.saddle_rotation.rotate({-0.19f, 0.0f, 0.0f}), 1e-3f);
}

// A rider winding up or releasing a blow with the gaze below the horizon
// leans out of the saddle by 0.28 of the gaze past -0.12 rad (at most
// 0.18 m); in any other phase, or looking level, it sits upright.
TEST(MountedRider, ARiderLeansIntoABlowLookingDown) {
    struct Case {
        CombatPhase phase;
        float pitch;
        float lean;
    };
    const Case cases[] = {
        {CombatPhase::Windup, -0.5f, 0.28f * 0.38f},
        {CombatPhase::Release, -2.0f, 0.18f},
        {CombatPhase::Release, -0.1f, 0.0f},
        {CombatPhase::Ready, -0.5f, 0.0f},
        {CombatPhase::Recovery, -0.5f, 0.0f},
    };
    for (const Case& c : cases) {
        CombatantState s = rider_with(first_weapon(false));
        s.phase = c.phase;
        s.pitch = c.pitch;
        const SeatedRider r = seat_rider(s, grounded_mount());
        EXPECT_NEAR(r.after.bones[0].pos.y, r.rig.saddle_position.y + 0.06f - c.lean, kRigTol)
            << "phase " << static_cast<int>(c.phase) << " pitch " << c.pitch;
    }
}

TEST(MountedRider, ArmsStayUnposedWithoutTheirRule) {
    const SkeletalMountNet m = grounded_mount();
    // A two-handed override, no grip toggle: the shield arm only follows the seat.
    const SeatedRider r = seat_rider(rider_with(first_weapon(true)), m);
    const Vec3 delta = r.after.bones[0].pos - r.before.bones[0].pos;
    const int arm = static_cast<int>(BoneId::UpperArmL);
    expect_near3(r.after.bones[arm].pos, r.before.bones[arm].pos + delta);
    EXPECT_EQ(r.after.bones[arm].rot, r.before.bones[arm].rot);
    // A severed left shin leaves the left leg where the seat moved it.
    CombatantState s = rider_with(first_weapon(false));
    cf::severed_mask(s) = 1u << static_cast<unsigned>(BoneId::LowerLegL);
    const SeatedRider l = seat_rider(s, m);
    const Vec3 d2 = l.after.bones[0].pos - l.before.bones[0].pos;
    for (BoneId b : {BoneId::UpperLegL, BoneId::LowerLegL}) {
        expect_near3(l.after.bones[static_cast<int>(b)].pos, l.before.bones[static_cast<int>(b)].pos + d2);
        EXPECT_EQ(l.after.bones[static_cast<int>(b)].rot, l.before.bones[static_cast<int>(b)].rot);
    }
    EXPECT_NE(l.after.bones[static_cast<int>(BoneId::UpperLegR)].rot,
              l.before.bones[static_cast<int>(BoneId::UpperLegR)].rot);
}

TEST(MountedRider, TheLanceRaisedAndCouched) {
    const SkeletalMountNet m = grounded_mount();
    const SeatedRider raised = seat_rider(rider_with(kWeaponJoustingLance), m);
    const Vec3 dir = raised.after.weapon_grip.rot.rotate({0.0f, 1.0f, 0.0f});
    expect_near3(dir, {0.0f, 0.892f, -0.451f}, 1e-3f);
    for (int i = 1; i < kBladePointCount; ++i) {
        const Vec3 step = raised.after.blade_points[i] - raised.after.blade_points[i - 1];
        EXPECT_NEAR(step.y, 0.607f, 1e-3f);
        EXPECT_NEAR(step.z, -0.307f, 1e-3f);
    }
    expect_near3(raised.after.blade_points[0],
                 raised.rig.saddle_position + raised.rig.saddle_rotation.rotate({0.32f, 0.46f, -0.16f}));
    // Couched and looking far right and down: the lance swings at most 0.5585 off the heading and dips 0.31416.
    CombatantState s = rider_with(kWeaponJoustingLance);
    cf::stance_flags(s) = cf::kStanceCouchedLance;
    s.yaw = -1.5f;
    s.pitch = -1.0f;
    const SeatedRider couched = seat_rider(s, m);
    const Vec3 cd = couched.after.weapon_grip.rot.rotate({0.0f, 1.0f, 0.0f});
    EXPECT_NEAR(cd.y, std::sin(-0.31416f), 1e-4f);
    EXPECT_NEAR(std::atan2(-cd.x, -cd.z), -0.5585f, 1e-4f);
    // Without an attached weapon frame the lance arm is left alone.
    const SeatedRider bare = seat_rider(rider_with(kWeaponJoustingLance), m, false);
    EXPECT_EQ(bare.after.weapon_grip.rot, bare.before.weapon_grip.rot);
}

TEST(MountedRider, TransformMovesFramesAndPointsKeepsFlags) {
    const SeatedRider r = seat_rider(rider_with(kWeaponJoustingLance), grounded_mount());
    Transform t;
    t.pos = {3.0f, -1.0f, 2.0f};
    t.rot = Quat::from_axis_angle({0.0f, 1.0f, 0.0f}, 0.7f);
    const SkeletonPose out = transform_skeleton_pose(t, r.after);
    for (int b = 0; b < kBoneCount; ++b) {
        EXPECT_EQ(out.bones[b], t * r.after.bones[b]);
        EXPECT_EQ(out.bone_visible[b], r.after.bone_visible[b]);
    }
    EXPECT_EQ(out.offhand_frame, t * r.after.offhand_frame);
    EXPECT_EQ(out.weapon_grip, t * r.after.weapon_grip);
    EXPECT_EQ(out.blade_points[5], t.transform_point(r.after.blade_points[5]));
    EXPECT_EQ(out.chest_point, t.transform_point(r.after.chest_point));
    EXPECT_EQ(out.weapon_attached, r.after.weapon_attached);
    EXPECT_EQ(out.weapon_length, r.after.weapon_length);
}

// A combatant's pose goes into the world by the steed it rides or else the
// ship it stands on; a saddle is already in the world, so a rider is never
// carried by a deck as well.
TEST(MountedRider, PlacedInTheWorldBySteedOrElseDeck) {
    SkeletalMountNet m = grounded_mount();
    m.position = {4.0f, 0.0f, -6.0f};
    m.yaw = 0.8f;
    ShipState ship;
    ship.pos = {20.0f, 0.3f, 10.0f};
    ship.yaw = 2.1f;
    ship.pitch = 0.05f;
    ship.roll = -0.08f;
    CombatantState s = rider_with(kWeaponJoustingLance);
    s.pos = {0.5f, 1.0f, -1.0f};
    const SeatedRider seated = seat_rider(s, m);
    const SkeletonPose own = seated.before;
    const SkeletonPose carried = transform_skeleton_pose(ship_world_transform(ship), own);
    struct Case {
        const char* name;
        const SkeletalMountNet* steed;
        const ShipState* deck;
        const SkeletonPose& want;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"neither: as evaluated", nullptr, nullptr, own},
             {"a rider: in the saddle", &m, nullptr, seated.after},
             {"a deck hand: with the ship", nullptr, &ship, carried},
             {"a rider with a ship id: in the saddle only", &m, &ship, seated.after},
         }) {
        SCOPED_TRACE(c.name);
        SkeletonPose pose = own;
        place_combatant_pose(s, c.steed, ArenaId::TempleCourtyard, IslandBiome::HomeFjord, 0, c.deck, pose);
        for (int b = 0; b < kBoneCount; ++b) EXPECT_EQ(pose.bones[b], c.want.bones[b]) << "bone " << b;
        EXPECT_EQ(pose.blade_points[5], c.want.blade_points[5]);
        EXPECT_EQ(pose.chest_point, c.want.chest_point);
    }
}

}  // namespace
}  // namespace tw
