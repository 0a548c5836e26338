// The VR blade lag (weight, chase rates, follow targets, strike clamp, time
// step) and the first-person arm solver.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>

#include "client/session/vr_blade_lag.h"
#include "shared/character/weapons.h"
#include "shared/protocol/combatant_fields.h"

namespace tw {
namespace {

CombatantState custom_weapon(WeaponKind w) {
    CombatantState s;
    s.custom_class = 1;
    s.main_weapon = w;
    return s;
}

CombatantState class_loadout(uint8_t loadout) {
    CombatantState s;
    s.loadout = loadout;
    return s;
}

// The weight row: the custom weapon (kind modulo 24), else the class's
// weapon (0, 1, 2, 6, 5, and 1 above class 4); the heft flag; the clamp.
TEST(VrBladeLag, WeaponWeightRows) {
    struct Case { const char* name; CombatantState s; bool heft; float want; };
    const Case cases[] = {
        {"arming sword", custom_weapon(kWeaponArmingSword), false, 1.3f},
        {"zweihander", custom_weapon(kWeaponZweihander), false, 3.2f},
        {"crypt maul", custom_weapon(kWeaponCryptMaul), false, 4.6f},
        {"dagger", custom_weapon(kWeaponOssuaryDagger), false, 0.65f},
        {"lance", custom_weapon(kWeaponJoustingLance), false, 4.2f},
        {"kind 26 wraps to the maul", custom_weapon(26), false, 4.6f},
        {"sling held to 0.6", custom_weapon(kWeaponBalearicBoneSling), false, 0.6f},
        {"heft: 1.35 times", custom_weapon(kWeaponCryptMaul), true, 4.6f * 1.35f},
        {"class 0", class_loadout(0), false, 1.3f},
        {"class 1", class_loadout(1), false, 3.2f},
        {"class 2", class_loadout(2), false, 4.6f},
        {"class 3: great-staff", class_loadout(3), false, 2.2f},
        {"class 4: censer", class_loadout(4), false, 1.5f},
        {"class 7: zweihander", class_loadout(7), false, 3.2f},
    };
    for (const Case& c : cases) {
        CombatantState s = c.s;
        if (c.heft) s.ranged_state_flags |= cf::kDriverTwoHandedSwing;
        EXPECT_FLOAT_EQ(vr_blade_lag_weight(s), c.want) << c.name;
    }
}

// One chase step from the origin toward x = 1: the position rate is
// 26 / (1 + 0.28 m) per second, dt held to 0.0005-0.1 s, NaN as 1/60.
TEST(VrBladeLag, ChaseRateAndTimeStep) {
    const auto chased = [](WeaponKind w, float dt) {
        const CombatantState s = custom_weapon(w);
        VrBladeLagState lag;
        Transform at, target;
        target.pos = {1.0f, 0.0f, 0.0f};
        evaluate_vr_visual_blade_lag(s, at, at, lag, 0.01f);  // the first call snaps to the origin
        EXPECT_EQ(lag.active, 1);
        EXPECT_EQ(lag.lagged_position.x, 0.0f);
        evaluate_vr_visual_blade_lag(s, at, target, lag, dt);
        return lag.lagged_position.x;
    };
    struct Case { const char* name; WeaponKind w; float dt; float rate; float used_dt; };
    const Case cases[] = {
        {"maul, 11.4 per second", kWeaponCryptMaul, 0.01f, 26.0f / 2.288f, 0.01f},
        {"dagger, 22.0 per second", kWeaponOssuaryDagger, 0.01f, 26.0f / 1.182f, 0.01f},
        {"NaN as 1/60", kWeaponOssuaryDagger, NAN, 26.0f / 1.182f, 1.0f / 60.0f},
        {"1 s as 0.1", kWeaponOssuaryDagger, 1.0f, 26.0f / 1.182f, 0.1f},
        {"tiny as 0.0005", kWeaponOssuaryDagger, 1e-6f, 26.0f / 1.182f, 0.0005f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(chased(c.w, c.dt), 1.0f - std::exp(-c.used_dt * c.rate), 2e-5f) << c.name;
}

// A swing under the heft flag (bit 7 of the record's driver byte, the flag
// that also slows the release-phase turn) drags the drawn blade like a
// weapon 1.35 times heavier: a maul chases at 26 / (1 + 0.28 x 4.6 x 1.35).
TEST(VrBladeLag, HeftFlagOfTheRecordSlowsTheChase) {
    for (const bool heft : {false, true}) {
        CombatantState s = custom_weapon(kWeaponCryptMaul);
        if (heft) s.ranged_state_flags |= cf::kDriverTwoHandedSwing;
        VrBladeLagState lag;
        Transform at, target;
        target.pos = {1.0f, 0.0f, 0.0f};
        evaluate_vr_visual_blade_lag(s, at, at, lag, 0.01f);
        evaluate_vr_visual_blade_lag(s, at, target, lag, 0.01f);
        const float m = heft ? 4.6f * 1.35f : 4.6f;
        EXPECT_NEAR(lag.lagged_position.x, 1.0f - std::exp(-0.01f * 26.0f / (1.0f + 0.28f * m)), 2e-6f)
            << (heft ? "heft" : "plain");
    }
}

// The follow amount settles at each phase's target.
TEST(VrBladeLag, FollowSettlesAtThePhaseTarget) {
    struct Case { const char* name; WeaponKind w; CombatPhase phase; float progress; float want; };
    const Case cases[] = {
        {"dagger at rest", kWeaponOssuaryDagger, CombatPhase::Ready, 0, 0.18f + 0.035f * 0.65f},
        {"lance at rest", kWeaponJoustingLance, CombatPhase::Ready, 0, 0.18f + 0.035f * 4.2f},
        {"heavy at rest: the 0.36 cap", kWeaponCryptMaul, CombatPhase::Ready, 0, 0.18f + 0.035f * 4.6f},
        {"windup half way", kWeaponArmingSword, CombatPhase::Windup, 0.5f, 0.55f + 0.37f * 0.5f},
        {"channelling done", kWeaponArmingSword, CombatPhase::ChannellingAether, 1.0f, 0.92f},
        {"release", kWeaponArmingSword, CombatPhase::Release, 0.3f, 0.96f},
        {"parry", kWeaponArmingSword, CombatPhase::ParryActive, 0.3f, 0.96f},
        {"recovery end", kWeaponArmingSword, CombatPhase::Recovery, 1.0f, 0.32f},
        {"parry whiff start", kWeaponArmingSword, CombatPhase::ParryWhiff, 0.0f, 0.92f},
        {"guard", kWeaponArmingSword, CombatPhase::ShieldGuard, 0.5f, 0.9f},
        {"flinched", kWeaponArmingSword, CombatPhase::Flinched, 0.5f, 0.9f},
        {"downed", kWeaponArmingSword, CombatPhase::Downed, 0.5f, 0.9f},
    };
    for (const Case& c : cases) {
        CombatantState s = custom_weapon(c.w);
        s.phase = c.phase;
        s.phase_duration = 1.0f;
        s.phase_timer = c.progress;
        VrBladeLagState lag;
        Transform hand;
        VrBladeLagResult r;
        for (int i = 0; i < 300; ++i) r = evaluate_vr_visual_blade_lag(s, hand, hand, lag, 1.0f / 60.0f);
        EXPECT_NEAR(lag.follow, std::min(c.want, c.phase == CombatPhase::Ready ? 0.36f : 1.0f), 1e-4f) << c.name;
        EXPECT_EQ(r.follow, lag.follow) << c.name;
        EXPECT_NEAR(r.lag_angle_deg, 0.0f, 0.05f) << c.name;
    }
    // A duration of 1e-4 or less counts as progress 0.
    CombatantState s = custom_weapon(kWeaponArmingSword);
    s.phase = CombatPhase::Recovery;
    s.phase_duration = 1e-4f;
    s.phase_timer = 1.0f;
    VrBladeLagState lag;
    for (int i = 0; i < 300; ++i) evaluate_vr_visual_blade_lag(s, Transform{}, Transform{}, lag, 1.0f / 60.0f);
    EXPECT_NEAR(lag.follow, 0.92f, 1e-4f);
}

// Striking or parrying, the drawn blade stays within 5 cm of the hand; at
// rest it trails; the lag angle measures the drawn rotation from the hand's.
TEST(VrBladeLag, StrikeClampAndLagAngle) {
    Transform hand, far;
    far.pos = {0.0f, 0.0f, 3.0f};
    far.rot = Quat::from_axis_angle({0, 1, 0}, 1.0f);
    for (CombatPhase phase : {CombatPhase::Release, CombatPhase::ParryActive, CombatPhase::Ready}) {
        CombatantState s = custom_weapon(kWeaponOssuaryDagger);
        s.phase = phase;
        VrBladeLagState lag;
        evaluate_vr_visual_blade_lag(s, far, far, lag, 0.01f);  // lagged at the far frame
        const VrBladeLagResult r = evaluate_vr_visual_blade_lag(s, hand, hand, lag, 0.001f);
        const float off = length(r.frame.pos - hand.pos);
        if (phase == CombatPhase::Ready) EXPECT_GT(off, 1.0f);
        else EXPECT_NEAR(off, 0.05f, 1e-5f) << static_cast<int>(phase);
        EXPECT_GT(r.lag_angle_deg, 10.0f);
        EXPECT_LT(r.lag_angle_deg, 57.3f);
    }
}

TEST(VrArmSolver, ReachAndBend) {
    Transform upper, fore;
    // Out of reach: the hand stops 0.63488 m along the reach, the arm almost straight.
    const Vec3 reached = solve_vr_arm_two_bone({0, 0, 0}, {0, 0, -2.0f}, {0, -1, 0}, {0, 0, -1}, upper, fore);
    EXPECT_NEAR(reached.z, -kVrArmReachMax_m, 1e-6f);
    EXPECT_NEAR(length(upper.pos * 2.0f), kVrUpperArm_m, 1e-5f);
    // Within reach: both bones keep their lengths and meet at the elbow.
    const Vec3 hand = solve_vr_arm_two_bone({0, 0, 0}, {0.1f, -0.2f, -0.3f}, {0, -1, 0}, {0, 0, -1}, upper, fore);
    const Vec3 elbow = upper.pos * 2.0f;
    EXPECT_NEAR(length(elbow), kVrUpperArm_m, 1e-5f);
    EXPECT_NEAR(length(hand - elbow), kVrForearm_m, 1e-5f);
    EXPECT_NEAR(length(hand - Vec3{0.1f, -0.2f, -0.3f}), 0.0f, 1e-6f);
    EXPECT_NEAR(length(fore.pos - (elbow + hand) * 0.5f), 0.0f, 1e-6f);
    // The upper-arm frame's +Y runs from shoulder to elbow.
    EXPECT_NEAR(dot(upper.rot.rotate({0, 1, 0}), elbow / length(elbow)), 1.0f, 1e-5f);
    // A pole along the reach bends the elbow along D x (1, 0, 0) = (0, -1, 0).
    solve_vr_arm_two_bone({0, 0, 0}, {0, 0, -0.4f}, {0, 0, -1}, {0, 1, 0}, upper, fore);
    const Vec3 bent = upper.pos * 2.0f;
    EXPECT_LT(bent.y, -0.1f);
    EXPECT_NEAR(bent.x, 0.0f, 1e-5f);
    // Too close: the reach is held at 0.04 m along (0, -1, 0) for a coincident target.
    const Vec3 close = solve_vr_arm_two_bone({0, 0, 0}, {0, 0, 0}, {0, 0, -1}, {0, 0, -1}, upper, fore);
    EXPECT_NEAR(close.y, -kVrArmReachMin_m, 1e-6f);
}

// The elbow's angle takes the bones' squared lengths as the figures 0.1089
// and 0.0961 and the divisor 0.66 r, bit for bit, for reaches over the arm's
// whole range (the pole below the reach bends the elbow down).
TEST(VrArmSolver, TheElbowFollowsTheCosineRuleToTheBit) {
    int checked = 0;
    for (int i = 0; i <= 64; ++i) {
        const float z = 0.05f + 0.009f * static_cast<float>(i);
        Transform upper, fore;
        solve_vr_arm_two_bone({0, 0, 0}, {0, 0, -z}, {0, -1, 0}, {0, 0, -1}, upper, fore);
        const float r = std::clamp(length(Vec3{0, 0, -z}), kVrArmReachMin_m, kVrArmReachMax_m);
        const float ca = std::clamp((r * r + 0.1089f - 0.0961f) / (0.66f * r), -1.0f, 1.0f);
        const float along = 0.33f * ca;
        const float across = 0.33f * std::sqrt(std::max(1.0f - ca * ca, 0.0f));
        EXPECT_EQ(upper.pos.y, -across * 0.5f) << "reach " << z;
        EXPECT_EQ(upper.pos.z, -along * 0.5f) << "reach " << z;
        ++checked;
    }
    EXPECT_EQ(checked, 65);
}

}  // namespace
}  // namespace tw
