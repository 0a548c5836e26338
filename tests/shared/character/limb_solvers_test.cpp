#include "shared/character/limb_solvers.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>
#include "support/same_bits.h"

namespace tw {
namespace {

using ::tw::testing::bits;

void expect_near(const Vec3& a, const Vec3& b, float tol, const char* what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

TEST(QuatHelpers, ProductAndYawPitchRoll) {
    // Identity is exact.
    const Quat id = Quat::from_yaw_pitch_roll(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(bits(id.x), bits(0.0f));
    EXPECT_EQ(bits(id.y), bits(0.0f));
    EXPECT_EQ(bits(id.z), bits(0.0f));
    EXPECT_EQ(bits(id.w), bits(1.0f));
    // Yaw pi/2 turns forward (-z) to -x.
    const Vec3 f = Quat::from_yaw_pitch_roll(kPi / 2.0f, 0.0f, 0.0f).rotate({0.0f, 0.0f, -1.0f});
    expect_near(f, {-1.0f, 0.0f, 0.0f}, 1e-6f, "yaw");
    // Positive pitch looks up; roll about the body's back axis.
    const Vec3 up = Quat::from_yaw_pitch_roll(0.0f, 0.5f, 0.0f).rotate({0.0f, 0.0f, -1.0f});
    EXPECT_GT(up.y, 0.0f);
    // Composition order: Ry x Rx x Rz, the product applied right to left.
    const float y = 0.7f, p = -0.3f, r = 0.2f;
    const Quat want = Quat::from_axis_angle({0, 1, 0}, y) * Quat::from_axis_angle({1, 0, 0}, p) *
                      Quat::from_axis_angle({0, 0, 1}, r);
    const Quat got = Quat::from_yaw_pitch_roll(y, p, r);
    EXPECT_NEAR(got.x, want.x, 1e-6f);
    EXPECT_NEAR(got.y, want.y, 1e-6f);
    EXPECT_NEAR(got.z, want.z, 1e-6f);
    EXPECT_NEAR(got.w, want.w, 1e-6f);
    // Hamilton product matches the documented component formulas.
    const Quat a{0.1f, 0.2f, 0.3f, 0.9f}, b{-0.4f, 0.5f, 0.1f, 0.7f};
    const Quat ab = a * b;
    EXPECT_EQ(bits(ab.x), bits(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y));
    EXPECT_EQ(bits(ab.w), bits(a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z));
}

TEST(QuatHelpers, NonFiniteAngleMakesEveryComponentNaN) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const Quat& q : {Quat::from_yaw_pitch_roll(nan, 0, 0), Quat::from_yaw_pitch_roll(0, inf, 0),
                          Quat::from_yaw_pitch_roll(0, 0, nan)}) {
        EXPECT_TRUE(std::isnan(q.x));
        EXPECT_TRUE(std::isnan(q.y));
        EXPECT_TRUE(std::isnan(q.z));
        EXPECT_TRUE(std::isnan(q.w));
    }
}

TEST(LimbSegment, DegenerateInputsAndFallbacks) {
    struct Case { const char* name; Vec3 a, b, hint; Quat want; Vec3 pos; };
    const Case cases[] = {
        // Equal points: Y up, X = Y x hint = (-1,0,0), Z = (0,0,-1): half turn about Y.
        {"equal points", {1, 2, 3}, {1, 2, 3}, {0, 0, -1}, {0, 1, 0, 0}, {1, 2, 3}},
        // Hint parallel to Y: X = Y x (1,0,0) = (0,0,-1), a quarter turn about Y.
        {"hint parallel", {0, 0, 0}, {0, 2, 0}, {0, 1, 0}, {0, 0.70710677f, 0, 0.70710677f}, {0, 1, 0}},
        // Straight up with hint (0,0,1): X = (1,0,0), frame is the identity.
        {"identity", {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0, 1}, {0, 0.5f, 0}},
    };
    for (const Case& c : cases) {
        const Transform t = limb_segment_from_points(c.a, c.b, c.hint);
        EXPECT_NEAR(t.rot.x, c.want.x, 1e-6f) << c.name;
        EXPECT_NEAR(t.rot.y, c.want.y, 1e-6f) << c.name;
        EXPECT_NEAR(t.rot.z, c.want.z, 1e-6f) << c.name;
        EXPECT_NEAR(t.rot.w, c.want.w, 1e-6f) << c.name;
        expect_near(t.pos, c.pos, 0.0f, c.name);
    }
    // Local +Y of an arbitrary segment runs from a to b.
    const Vec3 a{0.3f, 1.1f, -0.2f}, b{0.6f, 0.7f, 0.1f};
    const Transform t = limb_segment_from_points(a, b, {0, 0, -1});
    const Vec3 along = t.rot.rotate({0, 1, 0});
    expect_near(along, normalize_or_zero(b - a), 1e-6f, "axis");
}

TEST(TwoBoneIk, ReachClampAndBendDirection) {
    struct Case {
        const char* name; Vec3 root, target, pole; float l1, l2;
        Vec3 want_end; Vec3 bend;  // the middle joint lies on the bend side
    };
    const Case cases[] = {
        // Target at the root: straight down at |l1 - l2| + 0.02, bent toward the pole.
        {"target at root", {0, 1, 0}, {0, 1, 0}, {0, 0, -1}, 0.43f, 0.43f, {0, 0.98f, 0}, {0, 0, -1}},
        // Out of reach: stops at 0.995 (l1 + l2) = 0.8557.
        {"out of reach", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0.43f, 0.43f, {0.8557f, 0, 0}, {0, 1, 0}},
        // Pole parallel to the limb: the (1,0,0) cross fallback, n x x = (0,0,1) for n = (0,-1,0).
        {"pole parallel", {0, 0, 0}, {0, -0.5f, 0}, {0, 1, 0}, 0.33f, 0.31f, {0, -0.5f, 0}, {0, 0, 1}},
        // Closer than the minimum reach: the end lies beyond the target.
        {"too close", {0, 0, 0}, {0, 0, -0.01f}, {0, 1, 0}, 0.33f, 0.31f, {0, 0, -0.04f}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        Transform up, lo;
        Vec3 end;
        solve_two_bone_ik(c.root, c.target, c.pole, c.l1, c.l2, {0, 0, -1}, up, lo, end);
        expect_near(end, c.want_end, 1e-5f, c.name);
        // Middle joint = upper centre reflected through the root.
        const Vec3 mid = up.pos * 2.0f - c.root;
        EXPECT_NEAR(length(mid - c.root), c.l1, 1e-5f) << c.name;
        EXPECT_NEAR(length(end - mid), c.l2, 1e-4f) << c.name;
        EXPECT_GT(dot(mid - (c.root + end) * 0.5f, c.bend), 0.0f) << c.name;
        expect_near(lo.pos, (mid + end) * 0.5f, 1e-6f, c.name);
    }
    // 1 m target with 0.43/0.43: 0.1443 m short.
    Transform up, lo;
    Vec3 end;
    solve_two_bone_ik({0, 0, 0}, {0, 0, -1}, {0, 1, 0}, 0.43f, 0.43f, {0, 0, -1}, up, lo, end);
    EXPECT_NEAR(1.0f - length(end), 0.1443f, 1e-5f);
}

// The skeleton's leg: the reach held to 0.992 of the leg, the frames those of
// the segment between the joints (local +Y from hip to knee, knee to foot).
TEST(LegIk, ReachClampFallbacksAndFrames) {
    struct Case { const char* name; Vec3 hip, target, pole; float l1, l2; Vec3 want_end; Vec3 bend; };
    const Case cases[] = {
        {"1 m below 0.4 + 0.4", {0, 0, 0}, {0, -1, 0}, {0, 0, -1}, 0.4f, 0.4f, {0, -0.7936f, 0}, {0, 0, -1}},
        {"target at the hip", {0, 1, 0}, {0, 1, 0}, {0, 0, -1}, 0.4f, 0.4f, {0, 0.98f, 0}, {0, 0, -1}},
        {"pole along the reach", {0, 0, 0}, {0, -0.5f, 0}, {0, -1, 0}, 0.43f, 0.43f, {0, -0.5f, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        Transform thigh, shin;
        solve_tarnwick_leg_ik(c.hip, c.target, c.pole, c.l1, c.l2, {0, 0, -1}, thigh, shin);
        const Vec3 knee = thigh.pos * 2.0f - c.hip;
        const Vec3 end = shin.pos * 2.0f - knee;
        expect_near(end, c.want_end, 1e-5f, c.name);
        EXPECT_NEAR(length(knee - c.hip), c.l1, 1e-5f) << c.name;
        EXPECT_GT(dot(knee - (c.hip + end) * 0.5f, c.bend), 0.0f) << c.name;
        const Transform want = tarnwick_limb_segment_from_joints(knee, end, {0, 0, -1});
        EXPECT_NEAR(std::fabs(want.rot.x * shin.rot.x + want.rot.y * shin.rot.y + want.rot.z * shin.rot.z +
                              want.rot.w * shin.rot.w),
                    1.0f, 1e-5f)
            << c.name;
    }
    // The segment frame straight up with hint +z is the identity at the midpoint.
    const Transform up = tarnwick_limb_segment_from_joints({0, 0, 0}, {0, 2, 0}, {0, 0, 1});
    expect_near(up.pos, {0, 1, 0}, 0.0f, "midpoint");
    EXPECT_NEAR(up.rot.w, 1.0f, 1e-6f);
}

}  // namespace
}  // namespace tw
