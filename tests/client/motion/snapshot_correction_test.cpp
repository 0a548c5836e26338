/*
 * Checks how an authoritative pose is applied to a predicted body. A large jump teleports the body
 * and replants its feet; a smaller one moves the state at once and stores an offset that fades
 * out, so the drawn body does not snap. Feet left out of reach on fixed ground are released. The
 * last test checks the fade curve by itself, through correction_residue.
 */
#include "client/motion/snapshot_correction.h"

#include <gtest/gtest.h>

#include <cmath>

#include "client/motion/morphology_presets.h"

namespace motion {
namespace {

// A fresh 11 kg biped at the origin. Cases make their own copy because a correction changes the
// state and the extension, and a leftover blend would alter the next result.
struct Fixture {
    MorphologyDesc body = make_biped_morphology(11.0f, false);
    MotionProfile profile = make_default_motion_profile();
    MotionStateHot state = make_motion_state(7, vec3(0, 0, 0), Quat{});
    Ring0Extension ext{};

    // With the body at the origin and unturned, a rest foot in body space is also its world
    // position. The flags per limb and the mask describe the same thing, so both are set here.
    void plant_rest_feet() {
        for (int i = 0; i < 2; ++i) {
            state.limbs[i].planted = 1;
            state.limbs[i].plant_position = body.limbs[i].rest_foot;
        }
        state.planted_mask = 3;
    }
};

TEST(SnapshotCorrection, TeleportThresholds) {
    struct Case { const char* name; float leg, jump; bool teleport; };
    // The threshold is twice the leg length, with the leg raised to at least 0.1, and reaching it
    // counts: 2 * 0.85 = 1.7 and 2 * 0.1 = 0.2. Doubling a float is exact, so the cases can sit
    // right on the limit.
    const Case cases[] = {
        {"biped below", 0.85f, 1.69f, false}, {"biped at", 0.85f, 1.7f, true},
        {"short leg clamps to 0.1", 0.05f, 0.19f, false}, {"short leg at 0.2", 0.05f, 0.2f, true},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.body.leg_length = c.leg;
        f.plant_rest_feet();
        // A turn of 1 radian about y, so heading and foot yaw must both read 1 after a teleport.
        const Quat turned = quat_axis_angle_det(vec3(0, 1, 0), 1.0f);
        const uint32_t r = apply_snapshot_correction(f.state, &f.ext, f.body, f.profile,
                                                     Pose{vec3(c.jump, 0, 0), turned}, vec3(1, 0, 0));
        EXPECT_EQ(f.state.correction_generation, c.teleport ? 1u : 0u) << c.name;
        EXPECT_EQ(f.state.position.x, c.jump) << c.name;
        EXPECT_EQ(f.state.velocity.x, 1.0f) << c.name;
        if (c.teleport) {
            EXPECT_EQ(r, kCorrectionFeetMoved) << c.name;
            EXPECT_NEAR(f.state.prev_heading, 1.0f, 1e-5f) << c.name;
            EXPECT_EQ(f.state.heading_valid, 1) << c.name;
            // An elapsed time of 1 is longer than the longest blend of 0.35, and the offset is
            // zero, so no blend is left running.
            EXPECT_EQ(f.ext.correction_elapsed, 1.0f) << c.name;
            EXPECT_EQ(f.ext.correction_offset, Vec3{}) << c.name;
            // The foot is planted again at its rest place under the new pose, turned with the
            // body, instead of staying at the old spot.
            const Vec3 foot = f.state.position + rotate(turned, f.body.limbs[0].rest_foot);
            EXPECT_EQ(f.state.limbs[0].plant_position, foot) << c.name;
            EXPECT_NEAR(f.state.limbs[1].plant_yaw, 1.0f, 1e-5f) << c.name;
            // Arms (support 0) are left alone.
            EXPECT_EQ(f.state.limbs[2].planted, 0) << c.name;
            EXPECT_EQ(f.state.limbs[3].plant_yaw_valid, 0) << c.name;
        } else {
            // Below the threshold a new blend starts from zero, and its offset is capped however
            // long the jump was.
            EXPECT_EQ(f.ext.correction_elapsed, 0.0f) << c.name;
            EXPECT_NEAR(length(f.ext.correction_offset), kCorrectionMaxOffset_m, 1e-6f) << c.name;
        }
    }
    // A body without limbs still reports a teleport.
    Fixture bare;
    // The flag reports the teleport itself, not a count of feet. The null extension shows that the
    // blend record is optional.
    bare.body.limb_count = 0;
    EXPECT_EQ(apply_snapshot_correction(bare.state, nullptr, bare.body, bare.profile, Pose{vec3(5, 0, 0), Quat{}},
                                        Vec3{}),
              kCorrectionFeetMoved);
}

TEST(SnapshotCorrection, BlendOffsetKeepsTheDrawnPosition) {
    Fixture f;
    apply_snapshot_correction(f.state, &f.ext, f.body, f.profile, Pose{vec3(0.03f, 0, 0), Quat{}}, Vec3{});
    // The offset is old minus new, 0 - 0.03, so the new position plus the offset still gives the
    // drawn position of 0.
    EXPECT_NEAR(f.ext.correction_offset.x, -0.03f, 1e-7f);
    EXPECT_EQ(f.ext.correction_offset.spare, 0.0f);
    EXPECT_FLOAT_EQ(f.ext.correction_duration, 0.14f);
    Fixture g;
    apply_snapshot_correction(g.state, &g.ext, g.body, g.profile, Pose{vec3(0, 0, 1.0f), Quat{}}, Vec3{});
    // An error of 1 is under the teleport limit of 1.7 but over the cap, so only 0.06 of it is
    // blended.
    EXPECT_NEAR(g.ext.correction_offset.z, -0.06f, 1e-7f);
    // The blend time is clamped into 0.05..0.35.
    Fixture h;
    h.profile.correction_blend_time = 2.0f;
    apply_snapshot_correction(h.state, &h.ext, h.body, h.profile, Pose{vec3(0.01f, 0, 0), Quat{}}, Vec3{});
    EXPECT_FLOAT_EQ(h.ext.correction_duration, 0.35f);
    // A tiny error leaves the blend alone.
    Fixture t;
    // A blend half-way through. If an error of 0.000005 restarted it, a steady stream of tiny
    // corrections would keep it from ever finishing.
    t.ext.correction_duration = 0.2f;
    t.ext.correction_elapsed = 0.1f;
    t.ext.correction_offset = vec3(0.02f, 0, 0);
    apply_snapshot_correction(t.state, &t.ext, t.body, t.profile, Pose{vec3(0.000005f, 0, 0), Quat{}}, Vec3{});
    EXPECT_EQ(t.ext.correction_elapsed, 0.1f);
    EXPECT_EQ(t.ext.correction_offset.x, 0.02f);
}

TEST(SnapshotCorrection, ReleasesOnlyFeetOnFixedGroundOutOfReach) {
    Fixture f;
    f.plant_rest_feet();
    set_support_id(f.state.limbs[1].support_id, 99);  // on a moving deck: never released here
    // The jump of 0.9 is below the teleport limit of 1.7, so the feet are judged one by one and
    // not replanted.
    const uint32_t r =
        apply_snapshot_correction(f.state, nullptr, f.body, f.profile, Pose{vec3(0.9f, 0, 0), Quat{}}, Vec3{});
    EXPECT_EQ(r, kCorrectionFeetMoved);
    EXPECT_EQ(f.state.limbs[0].planted, 0);
    // The lift-off point is the old plant position, so the foot can swing from where it stood.
    EXPECT_EQ(f.state.limbs[0].liftoff_position, f.body.limbs[0].rest_foot);
    EXPECT_EQ(f.state.limbs[1].planted, 1);
    // Bit 0 is cleared with its foot and bit 1 stays: the mask must follow the planted flags.
    EXPECT_EQ(f.state.planted_mask, 2);
    Fixture near;
    near.plant_rest_feet();
    EXPECT_EQ(apply_snapshot_correction(near.state, nullptr, near.body, near.profile, Pose{vec3(0.2f, 0, 0), Quat{}},
                                        Vec3{}),
              0u);
    EXPECT_EQ(near.state.planted_mask, 3);
}

TEST(SnapshotCorrection, QuinticStartsAtOffsetAndSettles) {
    const Vec3 p0 = vec3(0.05f, -0.02f, 0.0f);
    EXPECT_EQ(correction_residue(p0, Vec3{}, 0.14f, 0.0f), p0);
    EXPECT_EQ(correction_residue(p0, Vec3{}, 0.14f, 0.14f), Vec3{});
    // A duration this short gives zero even though the time is still inside it; the curve's
    // coefficients divide by powers of T up to the fifth.
    EXPECT_EQ(correction_residue(p0, Vec3{}, 0.00005f, 0.00001f), Vec3{});
    EXPECT_NEAR(correction_residue(p0, Vec3{}, 0.14f, 0.1399f).x, 0.0f, 1e-6f);
    // From rest the curve is p0 (1 - 10 s^2 + 20 s^3 - 15 s^4 + 4 s^5), s = t / T: 0.1875 p0 half-way.
    EXPECT_NEAR(correction_residue(p0, Vec3{}, 0.14f, 0.07f).x, 0.1875f * 0.05f, 1e-6f);
    // The same curve with a starting speed of 0.3, written out term by term at t = 0.05 and T =
    // 0.2. The starting acceleration is -(0.48 + 1) / 0.04 = -37, and the terms 0.05 + 0.015 -
    // 0.04625 + 0.02125 - 0.00387 + 0.00025 add up to about 0.0364.
    EXPECT_NEAR(correction_residue(p0, vec3(0.3f, 0, 0), 0.2f, 0.05f).x,
                0.05f + 0.3f * 0.05f + 0.5f * -(8 * 0.3f * 0.2f + 20 * 0.05f) / 0.04f * 0.0025f +
                    -(20 * 0.05f + 12 * 0.3f * 0.2f + 3 * -(8 * 0.3f * 0.2f + 20 * 0.05f) / 0.04f * 0.04f) / (2 * 0.008f) *
                        0.000125f +
                    (30 * 0.05f + 16 * 0.3f * 0.2f + 3 * -(8 * 0.3f * 0.2f + 20 * 0.05f) / 0.04f * 0.04f) / (2 * 0.0016f) *
                        0.00000625f +
                    -(12 * 0.05f + 6 * 0.3f * 0.2f + -(8 * 0.3f * 0.2f + 20 * 0.05f) / 0.04f * 0.04f) / (2 * 0.00032f) *
                        0.0000003125f,
                1e-5f);
}

}  // namespace
}  // namespace motion
