/*
 * Checks a bank of looping motion clips first as stored numbers, then through the code that reads
 * it. The bank tests index the raw knot floats, so a changed value or a broken left-right mirror
 * shows up there before any interpolation. The sampling tests turn a clip number and a phase into
 * a MocapKnotSample and blend two of them, taking their expected values from the same raw knots.
 * The last test covers the angle, sine and quaternion helpers on their own.
 */
#include "client/motion/mocap_clips.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <cmath>

namespace motion {
namespace {

// Returns the raw floats of one knot. The kKnot constants are offsets into them, and adding 0, 1
// or 2 picks x, y or z. Nothing is range-checked, so callers wrap k themselves.
const float* knot(int clip, int k) { return kHumanMocapBank[clip].knots[k]; }

TEST(MocapBank, HeadersAsTabled) {
    struct Row { int clip; float speed, yaw, freq, duty_l, duty_r; uint16_t cl, cr; };
    // The duty values agree with the masks: set bits divided by 16 knots. Clip 8 has 11 bits in
    // 0x07ff, giving 0.6875, and 9 in 0xfe03, giving 0.5625. Change a mask and its duty together.
    const Row rows[] = {
        {0, 1.1143f, 0.0198f, 0.8451f, 0.625f, 0.625f, 0xff03, 0x03ff},
        {1, 0.5719f, 0.1047f, 1.2f, 0.625f, 0.625f, 0xfc0f, 0x0ffc},
        {2, 0.5751f, 0.005f, 0.9524f, 0.625f, 0.625f, 0xc0ff, 0xff81},
        {3, 0.5751f, 0.005f, 0.9524f, 0.625f, 0.625f, 0x81ff, 0xffc0},
        {4, 4.0712f, 0.0242f, 1.3636f, 0.375f, 0.375f, 0xf003, 0x03f0},
        {5, 1.1369f, 0.0264f, 0.8108f, 0.625f, 0.625f, 0xfc0f, 0x0ffc},
        {6, 0.0819f, 1.3655f, 1.2632f, 0.625f, 0.625f, 0xf03f, 0x3ff0},
        {7, 0.0819f, 1.6348f, 1.2632f, 0.625f, 0.625f, 0xf03f, 0x3ff0},
        {8, 0.8313f, 0.4621f, 1.4634f, 0.6875f, 0.5625f, 0x07ff, 0xfe03},
    };
    for (const Row& r : rows) {
        const MocapClipHeader& h = kHumanMocapBank[r.clip].header;
        // A clip's id must equal its index in the bank.
        EXPECT_EQ(h.clip_id, static_cast<uint32_t>(r.clip));
        EXPECT_EQ(h.mean_speed, r.speed) << r.clip;
        EXPECT_EQ(h.mean_yaw_rate, r.yaw) << r.clip;
        EXPECT_EQ(h.stride_frequency, r.freq) << r.clip;
        EXPECT_EQ(h.duty_left, r.duty_l) << r.clip;
        EXPECT_EQ(h.duty_right, r.duty_r) << r.clip;
        EXPECT_EQ(h.contact_left, r.cl) << r.clip;
        EXPECT_EQ(h.contact_right, r.cr) << r.clip;
    }
}

// Feet near the ground at their contact knots, standing or lowered pelvis,
// unit knee poles, zero spare lanes.
TEST(MocapBank, ShapeOfEveryClip) {
    for (int c = 0; c < kMocapClipCount; ++c) {
        const MocapClipHeader& h = kHumanMocapBank[c].header;
        // These two clips keep the pelvis between 0.72 and 0.84; the others stay between 0.945 and
        // 1.005.
        const bool lowered = c == kClipCrouchWalk || c == kClipLimp;
        for (int k = 0; k < kMocapKnotCount; ++k) {
            const float* n = knot(c, k);
            if (mocap_contact(h.contact_left, k)) EXPECT_LT(n[kKnotLeftFoot + 1], 0.05f) << c << "/" << k;
            if (mocap_contact(h.contact_right, k)) EXPECT_LT(n[kKnotRightFoot + 1], 0.05f) << c << "/" << k;
            EXPECT_NEAR(n[kKnotPelvisOffset + 1], lowered ? 0.78f : 0.975f, lowered ? 0.06f : 0.03f) << c << "/" << k;
            // The fourth float of each group of four is padding, here indices 3, 7 and so on up to
            // 35.
            for (int slot = 0; slot < 9; ++slot) EXPECT_EQ(n[slot * 4 + 3], 0.0f);
            EXPECT_EQ(n[38], 0.0f);
            EXPECT_EQ(n[39], 0.0f);
        }
    }
}

TEST(MocapBank, TellingKnotsAndMirrors) {
    EXPECT_EQ(knot(0, 0)[kKnotLeftFoot + 2], 0.279f);
    EXPECT_EQ(knot(0, 8)[kKnotLeftFoot + 0], -0.100f);
    EXPECT_EQ(knot(0, 8)[kKnotPelvisRotation + 2], 0.098f);
    EXPECT_EQ(knot(0, 8)[kKnotLeftFootYaw], 0.053f);
    EXPECT_EQ(knot(4, 4)[kKnotLeftFootYaw], -2.575f);
    EXPECT_EQ(knot(5, 0)[kKnotPelvisOffset + 1], 0.805f);
    EXPECT_EQ(knot(8, 0)[kKnotRightFootYaw], -0.429f);
    // Self-mirrored clips: knot k + 8 is knot k with feet swapped, lateral negated.
    for (int c : {0, 1, 4, 5})
        for (int k = 0; k < 16; ++k) {
            const float* a = knot(c, k);
            // The modulo pairs knot 3 with 11 and, later, 11 with 3. Each pair is therefore
            // compared both ways, which covers the right foot although only the left is named on
            // this side.
            const float* b = knot(c, (k + 8) % 16);
            EXPECT_EQ(b[kKnotLeftFoot], -a[kKnotRightFoot]) << c << "/" << k;
            EXPECT_EQ(b[kKnotLeftFoot + 2], a[kKnotRightFoot + 2]) << c << "/" << k;
            EXPECT_EQ(b[kKnotPelvisOffset], -a[kKnotPelvisOffset]) << c << "/" << k;
            EXPECT_EQ(b[kKnotRightFootYaw], -a[kKnotLeftFootYaw]) << c << "/" << k;
        }
    // Clips 3 and 7 are 2 and 6 mirrored and shifted by eight knots.
    for (int c : {3, 7})
        for (int k = 0; k < 16; ++k) {
            // The header masks follow the same rule: clip 2's left mask 0xc0ff, rotated by eight
            // bits, is clip 3's right mask 0xffc0.
            const float* a = knot(c - 1, (k + 8) % 16);
            const float* b = knot(c, k);
            EXPECT_EQ(b[kKnotLeftFoot], -a[kKnotRightFoot]) << c << "/" << k;
            EXPECT_EQ(b[kKnotRightFoot + 1], a[kKnotLeftFoot + 1]) << c << "/" << k;
            // A sideways mirror reverses turns about the vertical axis, while heights keep their
            // sign.
            EXPECT_EQ(b[kKnotChestRotation + 1], -a[kKnotChestRotation + 1]) << c << "/" << k;
        }
}

bool same(const MocapKnotSample& a, const MocapKnotSample& b) {
    // Compares bytes, so 0.0 and -0.0 count as different and the spare lanes take part too.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(MocapSampling, WrapsClipsAndPhases) {
    EXPECT_TRUE(same(sample_mocap_clip_periodic(0, 1.0f), sample_mocap_clip_periodic(0, 0.0f)));
    EXPECT_TRUE(same(sample_mocap_clip_periodic(2, -0.25f), sample_mocap_clip_periodic(2, 0.75f)));
    // With nine clips, number 9 wraps to 0 and 13 to 4.
    EXPECT_TRUE(same(sample_mocap_clip_periodic(9, 0.3f), sample_mocap_clip_periodic(0, 0.3f)));
    EXPECT_TRUE(same(sample_mocap_clip_periodic(13, 0.3f), sample_mocap_clip_periodic(4, 0.3f)));
    // At a knot the sample is the knot (heights clamped, poles normalised).
    const MocapKnotSample s = sample_mocap_clip_periodic(0, 5.0f / 16.0f);
    const float* k5 = knot(0, 5);
    EXPECT_FLOAT_EQ(s.left_foot.z, k5[kKnotLeftFoot + 2]);
    EXPECT_FLOAT_EQ(s.pelvis_offset.y, k5[kKnotPelvisOffset + 1]);
    EXPECT_FLOAT_EQ(s.right_foot_yaw, k5[kKnotRightFootYaw]);
    EXPECT_NEAR(length(s.left_knee_pole), 1.0f, 1e-6f);
    // Catmull-Rom between knots 5 and 6 at t = 0.5: the four knots weighted -1, 9, 9, -1 over 16.
    const MocapKnotSample mid = sample_mocap_clip_periodic(0, 5.5f / 16.0f);
    const int i = kKnotPelvisRotation + 2;
    const float want = (-knot(0, 4)[i] + 9 * knot(0, 5)[i] + 9 * knot(0, 6)[i] - knot(0, 7)[i]) / 16.0f;
    EXPECT_NEAR(mid.pelvis_rotation.z, want, 1e-6f);
    // The outer spline weights are negative, so a curve can dip below its knots. Steps of 0.01
    // land about six times in each 1/16 interval to catch a foot height under zero.
    for (float ph = 0.0f; ph < 1.0f; ph += 0.01f) {
        EXPECT_GE(sample_mocap_clip_periodic(4, ph).left_foot.y, 0.0f);
        EXPECT_EQ(sample_mocap_clip_periodic(4, ph).left_foot.spare, 0.0f);
    }
}

TEST(MocapSampling, BlendEndsAndPoles) {
    const MocapKnotSample a = sample_mocap_clip_periodic(0, 0.2f);
    const MocapKnotSample b = sample_mocap_clip_periodic(4, 0.7f);
    EXPECT_FLOAT_EQ(blend_mocap_samples(a, b, 0.0f).pelvis_offset.y, a.pelvis_offset.y);
    EXPECT_FLOAT_EQ(blend_mocap_samples(a, b, 1.0f).left_foot.z, b.left_foot.z);
    const MocapKnotSample h = blend_mocap_samples(a, b, 0.5f);
    EXPECT_NEAR(length(h.right_knee_pole), 1.0f, 1e-6f);
    // Yaw is blended linearly, with no search for the shorter way round.
    EXPECT_FLOAT_EQ(h.left_foot_yaw, a.left_foot_yaw + (b.left_foot_yaw - a.left_foot_yaw) * 0.5f);
    // Two zero poles have no direction to normalise, so the blend must return its fixed default
    // poles.
    MocapKnotSample z{};
    const MocapKnotSample zz = blend_mocap_samples(z, z, 0.5f);
    EXPECT_EQ(zz.left_knee_pole.x, -0.18f);
    EXPECT_EQ(zz.right_knee_pole.z, -0.92f);
}

TEST(MocapMath, WrapSineAndAxisAngle) {
    struct Case { float a, wrapped; };
    for (const Case c : {Case{0.0f, 0.0f}, Case{7.0f, 7.0f - 6.28318548f}, Case{-4.0f, -4.0f + 6.28318548f},
                         Case{3.0f, 3.0f}})
        EXPECT_NEAR(wrap_angle_det(c.a), c.wrapped, 1e-6f) << c.a;
    // The range spans about three full turns, so angle wrapping is exercised along with the fit.
    for (float a = -10.0f; a < 10.0f; a += 0.013f) EXPECT_NEAR(sin_det(a), std::sin(a), 1.6e-4f) << a;  // the degree-7 fit is loosest near +-pi/2
    const Quat id = quat_axis_angle_det(vec3(0, 0, 0), 1.0f);
    EXPECT_EQ(id.w, 1.0f);
    EXPECT_EQ(id.x, 0.0f);
    const Quat half = quat_axis_angle_det(vec3(0, 1, 0), 3.14159274f);
    EXPECT_EQ(half.x, 0.0f);
    EXPECT_NEAR(half.y, 1.0f, 1e-6f);
    EXPECT_NEAR(half.w, 0.0f, 1e-6f);
    // With axis length 2, y starts as 2 sin(0.25) = 0.495 and w as 0.969. Scaling the quaternion
    // to unit length gives y = 0.455, a turn of about 0.94 instead of 0.5, so pass a unit axis to
    // get the stated angle.
    const Quat q = quat_axis_angle_det(vec3(0, 2, 0), 0.5f);  // the axis is not normalised first
    EXPECT_NEAR(q.y, std::sin(0.25f) * 2.0f / std::hypot(2.0f * std::sin(0.25f), std::cos(0.25f)), 2e-5f);
}

}  // namespace
}  // namespace motion
