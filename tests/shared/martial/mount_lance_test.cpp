// Rein input from a tracked hand or the sticks, the couched lance hand, and
// the lance's direction.
#include "shared/martial/mount_lance.h"

#include <cmath>

#include <gtest/gtest.h>

#include "shared/character/weapons.h"
#include "shared/protocol/combat_kinds.h"
#include "shared/protocol/combatant_fields.h"

namespace tw::martial {
namespace {

constexpr float kLanceTestDt = 1.0f / 60.0f;

// A saddle turned by 0.7 rad at a place away from the origin; points are given in its frame.
const Transform kLtSaddle{Vec3{5.0f, 2.0f, -3.0f}, Quat::from_axis_angle(Vec3{0.0f, 1.0f, 0.0f}, 0.7f)};
// Rotates and shifts a saddle-space point into the world, so a case fails if the tested code reads
// the hand without undoing the saddle's transform. lt_vel rotates without the shift, since a
// velocity has no place.
Vec3 lt_at(float x, float y, float z) { return kLtSaddle.transform_point(Vec3{x, y, z}); }
Vec3 lt_vel(float x, float y, float z) { return kLtSaddle.transform_vector(Vec3{x, y, z}); }

TEST(VrReins, SteerAndPullFromTheHandsOffset) {
    struct Row {
        float dx, dz, grip;
        float steer, pull;
    };
    // Offsets are from the rest point (0, 0.26, -0.32). The figures fit linear ramps past a dead
    // zone: steer runs from 0.035 to 0.26 m, so -0.1475 gives -(0.1475 - 0.035) / 0.225 = -0.5;
    // pull runs from 0.08 to 0.34 m back, so 0.3 gives 0.22 / 0.26 = 0.846. In the last row the
    // hand is sqrt(0.36 + 0.16) = 0.72 m away with no grip, past the 0.65 m limit.
    const Row rows[] = {
        {0.0f, 0.0f, 1.0f, 0.0f, 0.0f},     {0.035f, 0.0f, 1.0f, 0.0f, 0.0f},  {0.26f, 0.0f, 1.0f, 1.0f, 0.0f},
        {-0.1475f, 0.0f, 1.0f, -0.5f, 0.0f}, {0.0f, 0.34f, 1.0f, 0.0f, 1.0f},  {0.0f, 0.21f, 1.0f, 0.0f, 0.5f},
        {0.0f, -0.3f, 1.0f, 0.0f, 0.0f},    // pushed forward: no pull
        {0.2f, 0.3f, 0.0f, 0.7333333f, 0.8461538f},  // grip released but within 0.65 m: still reins
        {0.6f, 0.4f, 0.0f, 0.0f, 0.0f},     // let go
    };
    for (const Row& r : rows) {
        VrReinTracker tr;
        const MountReinInput in = evaluate_vr_mount_reins(kLtSaddle, true, lt_at(r.dx, 0.26f, -0.32f + r.dz),
                                                          Vec3{}, r.grip, tr, kLanceTestDt);
        EXPECT_NEAR(in.rein_steer, r.steer, 1e-4f) << r.dx << " " << r.dz;
        EXPECT_NEAR(in.rein_pull, r.pull, 1e-4f) << r.dx << " " << r.dz;
        EXPECT_EQ(in.spur_kick, 0);
    }
}

TEST(VrReins, AFlickKicksOnceAndHoldsTheGallop) {
    VrReinTracker tr;
    const Vec3 rest = lt_at(0.0f, 0.26f, -0.32f);
    MountReinInput in = evaluate_vr_mount_reins(kLtSaddle, true, rest, lt_vel(0, -1.2f, 0), 1.0f, tr, kLanceTestDt);
    EXPECT_EQ(in.spur_kick, 1);
    EXPECT_EQ(in.gallop_held, 1);
    EXPECT_FLOAT_EQ(tr.gallop_hold, 2.6f);
    // Still latched: no second kick.
    in = evaluate_vr_mount_reins(kLtSaddle, true, rest, lt_vel(0, -1.2f, 0), 1.0f, tr, kLanceTestDt);
    EXPECT_EQ(in.spur_kick, 0);
    // Unlatched but within the 0.38 s cooldown: no kick, yet it latches.
    evaluate_vr_mount_reins(kLtSaddle, true, rest, Vec3{}, 1.0f, tr, kLanceTestDt);
    in = evaluate_vr_mount_reins(kLtSaddle, true, rest, lt_vel(0, -0.5f, -1.4f), 1.0f, tr, kLanceTestDt);
    EXPECT_EQ(in.spur_kick, 0);
    // The latch closes although the cooldown swallowed the kick, so this flick cannot turn into a
    // kick once the cooldown ends.
    EXPECT_EQ(tr.snap_latched, 1);
    // The hold lasts 2.6 s of ticks.
    int ticks = 3;
    // ticks starts at 3 for the three calls already made after the kick; the cap of 400 ends the
    // loop if the hold never runs out. 2.6 s at 60 ticks a second is 156, and the margin below
    // takes up rounding.
    while (in.gallop_held == 1 && ticks < 400) {
        in = evaluate_vr_mount_reins(kLtSaddle, true, rest, Vec3{}, 1.0f, tr, kLanceTestDt);
        ++ticks;
    }
    EXPECT_NEAR(ticks, 157, 1);
    // A pull above 0.45 ends a fresh hold at once; a flick with pull 0.25 or more never kicks.
    VrReinTracker t2;
    // Kick, rest, then pull back 0.3 m: that is a pull of 0.846, over the 0.45 limit, while nearly
    // all of the 2.6 s is left.
    evaluate_vr_mount_reins(kLtSaddle, true, rest, lt_vel(0, -2.0f, 0), 1.0f, t2, kLanceTestDt);
    evaluate_vr_mount_reins(kLtSaddle, true, rest, Vec3{}, 1.0f, t2, kLanceTestDt);
    in = evaluate_vr_mount_reins(kLtSaddle, true, lt_at(0.0f, 0.26f, -0.32f + 0.3f), Vec3{}, 1.0f, t2, kLanceTestDt);
    EXPECT_EQ(in.gallop_held, 0);
    // 0.15 m back is a pull of (0.15 - 0.08) / 0.26 = 0.27, just over the limit, so the flick
    // latches without kicking.
    VrReinTracker t3;
    in = evaluate_vr_mount_reins(kLtSaddle, true, lt_at(0.0f, 0.26f, -0.32f + 0.15f), lt_vel(0, -2.0f, 0), 1.0f, t3,
                                 kLanceTestDt);
    EXPECT_EQ(in.spur_kick, 0);
    EXPECT_EQ(t3.snap_latched, 1);
    // Untracked: nothing, and the latch opens.
    in = evaluate_vr_mount_reins(kLtSaddle, false, rest, lt_vel(0, -2.0f, 0), 1.0f, t3, kLanceTestDt);
    EXPECT_EQ(in.spur_kick, 0);
    EXPECT_EQ(t3.snap_latched, 0);
}

TEST(StickReins, OneKickOnThePressWithTheStickForward) {
    struct Row {
        float fwd;
        bool now, before;
        uint8_t kick, held;
    };
    // The press must be new for a kick, while the gallop lasts as long as the button is down with
    // the stick forward. 0.1 forward is too little for either.
    const Row rows[] = {{0.5f, true, false, 1, 1}, {0.5f, true, true, 0, 1}, {0.1f, true, false, 0, 0},
                        {0.0f, true, false, 0, 0}, {0.5f, false, false, 0, 0}};
    for (const Row& r : rows) {
        const MountReinInput in = synthesize_non_vr_mount_reins(-1.5f, r.fwd, r.now, r.before);
        EXPECT_EQ(in.spur_kick, r.kick) << r.fwd << r.now << r.before;
        EXPECT_EQ(in.gallop_held, r.held);
        EXPECT_EQ(in.rein_steer, -1.0f);
        // The pull is the stick negated, so riding forward gives -0.5 here, where a tracked hand
        // pushed forward gives 0.
        EXPECT_FLOAT_EQ(in.rein_pull, -r.fwd);
    }
}

TEST(LanceCouch, TheTuckedHandBox) {
    struct Row {
        float x, y, z, grip;
        bool tucked;
    };
    // The rows sit on either side of a limit: x passes at 0.49 and fails at 0.51, z passes at 0.27
    // and fails at 0.29, grip passes at 0.35 and fails at 0.34.
    const Row rows[] = {{0.26f, 0.34f, -0.06f, 0.35f, true}, {0.49f, 0.34f, -0.06f, 1.0f, true},
                        {0.51f, 0.34f, -0.06f, 1.0f, false}, {0.26f, 0.63f, -0.06f, 1.0f, false},
                        {0.26f, 0.34f, 0.27f, 1.0f, true},   {0.26f, 0.34f, 0.29f, 1.0f, false},
                        {0.26f, 0.34f, -0.06f, 0.34f, false}};
    for (const Row& r : rows) {
        EXPECT_EQ(is_vr_lance_hand_tucked_couched(kLtSaddle, true, lt_at(r.x, r.y, r.z), r.grip), r.tucked)
            << r.x << " " << r.y << " " << r.z << " " << r.grip;
    }
    EXPECT_FALSE(is_vr_lance_hand_tucked_couched(kLtSaddle, false, lt_at(0.26f, 0.34f, -0.06f), 1.0f));
}

// The state that the lance step accepts as active: a custom loadout with the lance as main weapon.
// The inactive cases further down spoil one thing in it at a time.
CombatantState lance_rider() {
    CombatantState st;
    cf::custom_loadout(st) = 1;
    st.main_weapon = kWeaponJoustingLance;
    return st;
}

TEST(JoustingLance, CouchedWithinThirtyTwoDegreesAndEighteenOfLevel) {
    CombatantState st = lance_rider();
    st.yaw = 0.6981317f;    // 40 degrees off a heading of 0
    st.pitch = 0.5235988f;  // 30 degrees
    JoustingLanceRuntime l;
    // The first step on a fresh runtime puts the lance on its target directly, so the clamp can be
    // read without the spring: 40 degrees becomes 32 (0.5585 rad) and 30 becomes 18 (0.3142 rad).
    step_jousting_lance_state(st, l, true, 0.0f, true, nullptr, kLanceTestDt);
    const float yaw = std::atan2(-l.lance_dir.x, -l.lance_dir.z);
    EXPECT_NEAR(yaw, 0.55850536f, 1e-4f);
    EXPECT_NEAR(std::asin(l.lance_dir.y), 0.31415927f, 1e-4f);
    EXPECT_EQ(l.couched, 1);
    EXPECT_NE(cf::stance_flags(st) & cf::kStanceCouchedLance, 0);
    // A good aim wins; one off the heading does not.
    const Vec3 good{0.0f, -0.6f, -0.8f};
    // This aim dips about 37 degrees and is kept whole, so the 18 degree limit binds the look and
    // not a given aim. A new runtime for each aim keeps the spring out.
    JoustingLanceRuntime a;
    step_jousting_lance_state(st, a, true, 0.0f, true, &good, kLanceTestDt);
    EXPECT_NEAR(a.lance_dir.y, -0.6f, 1e-5f);
    const Vec3 sideways{1.0f, 0.0f, 0.0f};
    JoustingLanceRuntime b;
    step_jousting_lance_state(st, b, true, 0.0f, true, &sideways, kLanceTestDt);
    EXPECT_NEAR(b.lance_dir.x, l.lance_dir.x, 1e-6f);
}

TEST(JoustingLance, RaisedWhateverTheLookAndTheSpringFollows) {
    CombatantState st = lance_rider();
    st.yaw = 2.0f;
    st.pitch = -0.3f;
    JoustingLanceRuntime l;
    const Vec3 aim{1.0f, 0.0f, 0.0f};
    step_jousting_lance_state(st, l, true, 0.0f, false, &aim, kLanceTestDt);
    // The raised pose is the fixed vector (0, 0.85, -0.52) made unit length; the yaw of 2, the
    // pitch of -0.3 and the sideways aim leave it alone.
    const float n = std::sqrt(0.52f * 0.52f + 0.85f * 0.85f);
    EXPECT_NEAR(l.lance_dir.x, 0.0f, 1e-6f);
    EXPECT_NEAR(l.lance_dir.y, 0.85f / n, 1e-6f);
    EXPECT_NEAR(l.lance_dir.z, -0.52f / n, 1e-6f);
    EXPECT_EQ(l.lance_dir_velocity, Vec3{});
    // Couching now swings it down along a damped spring, not at once.
    st.yaw = 0.0f;
    st.pitch = 0.0f;
    step_jousting_lance_state(st, l, true, 0.0f, true, nullptr, kLanceTestDt);
    // One step from rest: with no velocity yet there is nothing to damp, which leaves dt x (target
    // - current) x 60.84, about -0.865.
    const float vy = kLanceTestDt * (0.0f - 0.85f / n) * 60.84f;
    EXPECT_NEAR(l.lance_dir_velocity.y, vy, 1e-5f);
    EXPECT_GT(l.lance_dir.y, 0.5f);
    for (int t = 0; t < 120; ++t) step_jousting_lance_state(st, l, true, 0.0f, true, nullptr, kLanceTestDt);
    EXPECT_NEAR(l.lance_dir.z, -1.0f, 1e-3f);
}

TEST(JoustingLance, AnInactiveLanceUnseedsAndTheCooldownRunsOn) {
    struct Row {
        const char* name;
        void (*spoil)(CombatantState&);
    };
    const Row rows[] = {
        {"sheathed", [](CombatantState& s) { cf::weapons_sheathed(s) = 1; }},
        {"another weapon", [](CombatantState& s) { s.main_weapon = kWeaponArmingSword; }},
        {"flinched", [](CombatantState& s) { s.phase = CombatPhase::Flinched; }},
        {"parry-stunned", [](CombatantState& s) { s.phase = CombatPhase::ParryStunned; }},
        {"downed", [](CombatantState& s) { s.phase = CombatPhase::Downed; }},
        {"disarmed", [](CombatantState& s) { cf::status_flags(s) |= cf::kStatusEmptyHanded; }},
        {"sword arm lost", [](CombatantState& s) { s.missing_bones |= 0x40; }},
    };
    for (const Row& r : rows) {
        CombatantState st = lance_rider();
        JoustingLanceRuntime l;
        step_jousting_lance_state(st, l, true, 0.0f, true, nullptr, kLanceTestDt);
        // Without a seeded lance first, the checks below would pass on a runtime that had never
        // been active.
        ASSERT_EQ(l.seeded, 1);
        l.impact_cooldown = 0.5f;
        r.spoil(st);
        step_jousting_lance_state(st, l, true, 0.0f, true, nullptr, kLanceTestDt);
        EXPECT_EQ(l.seeded, 0) << r.name;
        EXPECT_EQ(l.couched, 0) << r.name;
        EXPECT_EQ(cf::stance_flags(st) & cf::kStanceCouchedLance, 0) << r.name;
        // The cooldown still loses one tick, so sheathing or dropping the lance does not freeze
        // it.
        EXPECT_NEAR(l.impact_cooldown, 0.5f - kLanceTestDt, 1e-6f) << r.name;
    }
    CombatantState st = lance_rider();
    JoustingLanceRuntime l;
    step_jousting_lance_state(st, l, false, 0.0f, true, nullptr, kLanceTestDt);
    EXPECT_EQ(l.seeded, 0);
}

}  // namespace
}  // namespace tw::martial
