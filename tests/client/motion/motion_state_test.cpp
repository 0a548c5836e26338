/*
 * Pins the default values of the motion records and checks the small helpers that work on them:
 * the two-byte normal code, the total mass and the load moment. Other motion code starts from
 * these makers, so a changed default shows up here as a named row. The tests build their records
 * locally and depend on no order.
 */
#include "client/motion/motion_state.h"

#include <gtest/gtest.h>

#include <cmath>

namespace motion {
namespace {

TEST(MotionRecords, DefaultMakersGiveTheTunedValues) {
    const MotionProfile p = make_default_motion_profile();
    struct Row { const char* name; float got, want; };
    const Row rows[] = {
        {"spare_b", p.spare_b, 1.8f},          {"run_froude", p.run_froude, 0.5f},
        {"probe_lead_time", p.probe_lead_time, 0.6f}, {"step_height", p.step_height, 0.08f},
        {"spare_c", p.spare_c, 0.18f},         {"spare_d", p.spare_d, 0.05f},
        {"phase_lock_gain", p.phase_lock_gain, 4.0f}, {"bob_frequency_hz", p.bob_frequency_hz, 3.5f},
        {"bob_damping", p.bob_damping, 0.75f}, {"lean_gain", p.lean_gain, 0.75f},
        {"head_aim_weight", p.head_aim_weight, 0.9f}, {"correction_blend_time", p.correction_blend_time, 0.14f},
        {"wave_speed_gain", p.wave_speed_gain, 0.3f}, {"cadence_scale", p.cadence_scale, 1.0f},
        {"limp_weight", p.limp_weight, 0.0f},  {"held_pose_rate_hz", p.held_pose_rate_hz, 0.0f},
    };
    // EXPECT_EQ on floats is exact. That works because the defaults are expected to be the same
    // literals, with no arithmetic that could change the last bit.
    for (const Row& r : rows) EXPECT_EQ(r.got, r.want) << r.name;
    EXPECT_EQ(p.spare_a, 1);
    EXPECT_EQ(p.use_mocap, 1);
    EXPECT_EQ(p.pose_mode, kPoseModeNormal);

    const EnforcementLimits l = make_default_enforcement_limits();
    const Row limits[] = {
        {"max_hand_force", l.max_hand_force, 140.0f}, {"spare_limit_a", l.spare_limit_a, 35.0f},
        {"hand_spring_hz", l.hand_spring_hz, 12.0f},  {"spare_limit_b", l.spare_limit_b, 6.5f},
        {"max_hand_speed", l.max_hand_speed, 9.5f},   {"head_separation_limit", l.head_separation_limit, 0.28f},
        {"spare_limit_c0", l.spare_limit_c[0], 0.0f}, {"spare_limit_c1", l.spare_limit_c[1], 0.0f},
        {"arm_reach", l.arm_reach, 0.86f},            {"spare_limit_d", l.spare_limit_d, 0.92f},
        {"spare_limit_e", l.spare_limit_e, 0.9f},     {"spare_limit_f", l.spare_limit_f, 0.0f},
        {"strength_scale", l.strength_scale, 1.0f},
    };
    for (const Row& r : limits) EXPECT_EQ(r.got, r.want) << r.name;
}

TEST(MotionRecords, FreshStateEventAndOutputDefaults) {
    // Three different position components expose swapped axes. The quaternion is a half turn about
    // y, which leaves the up direction alone.
    const MotionStateHot s = make_motion_state(42, vec3(1, 2, 3), Quat{0, 1, 0, 0});
    EXPECT_EQ(s.actor_id, 42u);
    EXPECT_EQ(s.position.y, 2.0f);
    EXPECT_EQ(s.orientation.y, 1.0f);
    EXPECT_EQ(s.ground_up.y, 1.0f);
    EXPECT_EQ(s.active_limbs, 3);
    // Bits 0 and 1 are set: a fresh state counts its first two limbs as planted.
    EXPECT_EQ(s.planted_mask, 3);
    EXPECT_EQ(s.pivot_direction, 1);
    EXPECT_EQ(s.heading_valid, 0);
    const KineticEvent e;
    EXPECT_EQ(e.event_class, 1);
    EXPECT_EQ(e.source, 2);
    EXPECT_EQ(e.normal.y, 1.0f);
    const SupportHit h;
    EXPECT_EQ(h.friction, 0.8f);
    EXPECT_EQ(h.stiffness, 80000.0f);
    const MediumSample m;
    EXPECT_EQ(m.surface_offset, 100.0f);
    EXPECT_EQ(m.density, 1025.0f);
}

TEST(MotionRecords, OctahedralNormalsRoundTripWithinAByte) {
    // Every vector has unit length, for example 0.48² + 0.6² + 0.64² = 1, so the dot product below
    // is the cosine of the error. Normals with negative y are included because an octahedral map
    // folds one half of the sphere over the other.
    const Vec3 normals[] = {vec3(0, 1, 0), vec3(0, -1, 0), vec3(1, 0, 0), vec3(-0.6f, 0.8f, 0),
                            vec3(0.48f, -0.6f, 0.64f), vec3(0, 0, -1)};
    for (const Vec3& n : normals) {
        const uint16_t code = encode_octahedral_normal(n);
        const Vec3 back = decode_octahedral_normal(code);
        // A cosine of 0.995 allows an error of about 5.7 degrees.
        EXPECT_GT(dot(back, n), 0.995f) << n.x << " " << n.y << " " << n.z;
        EXPECT_NEAR(length(back), 1.0f, 1e-5f);
    }
    // Straight up lands in the middle of both bytes.
    EXPECT_EQ(encode_octahedral_normal(vec3(0, 1, 0)), 0x7F7F);
}

TEST(MotionRecords, TotalMassAndLoadMoment) {
    const MorphologyDesc body;  // 11 kg
    LoadoutInertiaDesc load;
    load.armour_mass = 5;
    load.pack_mass = 2;
    load.pack_offset = vec3(0, 0.25f, 0.32f);
    load.weapon_mass = 3;
    load.offhand_mass = 4.2f;
    // 11 + 5 + 2 + 3 + 4.2 = 25.2: armour, pack, weapon and offhand all count, whether or not the
    // weapon is ready.
    EXPECT_FLOAT_EQ(total_mass(body, load), 25.2f);
    MorphologyDesc feather;
    feather.body_mass = 0.1f;
    // A body of 0.1 with an empty load is raised to 1, which keeps later divisions by the mass
    // bounded.
    EXPECT_FLOAT_EQ(total_mass(feather, LoadoutInertiaDesc{}), 1.0f);
    Vec3 m = load_moment(load);  // not ready: the pack only
    // Mass times offset, not divided by the total: 2 * 0.32 = 0.64.
    EXPECT_FLOAT_EQ(m.z, 0.64f);
    load.weapon_ready = 1;
    m = load_moment(load);
    // Readying the weapon adds both hands: 0.48 - 0.924 = -0.444 in x and 0.64 + 0.96 + 1.008 =
    // 2.608 in z. The armour mass of 5 adds nothing to either.
    EXPECT_FLOAT_EQ(m.x, 3 * 0.16f + 4.2f * -0.22f);
    EXPECT_FLOAT_EQ(m.z, 0.64f + 3 * 0.32f + 4.2f * 0.24f);
}

}  // namespace
}  // namespace motion
