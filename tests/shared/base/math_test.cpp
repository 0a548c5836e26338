/*
 * Pins down the float maths: angle wrapping, vector normalising, quaternion building and rotation,
 * rigid transforms and clamping. Where the sign of zero or the last bit matters, results are
 * compared as raw bit patterns, elsewhere with a small tolerance or plain equality. The largest
 * test builds quaternions from three angles along two routes, directly and through half angles,
 * and holds both against a reference product written out in the test.
 */
#include "shared/base/math.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>

#include <gtest/gtest.h>

namespace tw {
namespace {

// Plain == treats 0.0f and -0.0f as equal; comparing the bits tells them apart.
uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

TEST(WrapAngle, EndsTiesAndNonFinite) {
    struct Case { const char* name; float in; float want; };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"pi stays pi", kPi, kPi},
        {"-pi stays -pi", -kPi, -kPi},
        {"two pi wraps to zero", kTwoPi, 0.0f},
        {"+inf", inf, 0.0f},
        {"-inf", -inf, 0.0f},
        {"nan", std::numeric_limits<float>::quiet_NaN(), 0.0f},
        {"zero", 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bits(wrap_angle(c.in)), bits(c.want)) << c.name;
    }
    EXPECT_EQ(bits(kPi), 0x40490FDBu);
    EXPECT_EQ(bits(kTwoPi), 0x40C90FDBu);
    // Just past pi the angle comes back just above -pi; 7.0 below drops one full turn to about
    // 0.717.
    EXPECT_NEAR(wrap_angle(kPi + 0.1f), -kPi + 0.1f, 1e-6f);
    EXPECT_NEAR(wrap_angle(7.0f), 7.0f - kTwoPi, 1e-6f);
    for (float a = -50.0f; a <= 50.0f; a += 0.37f) {
        const float r = wrap_angle(a);
        EXPECT_GE(r, -kPi);
        EXPECT_LE(r, kPi);
    }
}

TEST(Vec3, NormalizedOrZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { const char* name; Vec3 v, want; };
    // The vector 3-0-4 has length 5, hence 0.6 and 0.8. A length of 2e-6 is still scaled up to 1,
    // while 1e-6 already yields zero.
    for (const Case& c : {Case{"unit of 3-0-4", {3.0f, 0.0f, 4.0f}, {0.6f, 0.0f, 0.8f}},
                          Case{"just above the threshold", {2e-6f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
                          Case{"at most 1e-6 long", {1e-6f, 0.0f, 0.0f}, {}},
                          Case{"zero", {}, {}},
                          Case{"NaN", {nan, 1.0f, 0.0f}, {}}}) {
        EXPECT_EQ(c.v.normalized(), c.want) << c.name;
        EXPECT_EQ(c.v.normalized(), normalize_or_zero(c.v)) << c.name;
    }
}

TEST(Quat, FromAxisAngleAndRotationDirection) {
    const Quat q = Quat::from_axis_angle({0, 1, 0}, kPi / 2);
    const Vec3 v = q.rotate({1, 0, 0});
    EXPECT_NEAR(v.x, 0.0f, 1e-6f);
    EXPECT_NEAR(v.y, 0.0f, 1e-6f);
    EXPECT_NEAR(v.z, -1.0f, 1e-6f);  // positive yaw turns +x towards -z

    // A zero or tiny axis counts as zero: the result is not normalised.
    for (const Vec3 axis : {Vec3{0, 0, 0}, Vec3{1e-6f, 0, 0}}) {
        const Quat z = Quat::from_axis_angle(axis, 1.0f);
        EXPECT_EQ(z.x, 0.0f);
        EXPECT_EQ(z.y, 0.0f);
        EXPECT_EQ(z.z, 0.0f);
        EXPECT_EQ(bits(z.w), bits(cos_f(0.5f)));
    }
    // A non-unit axis is normalised.
    const Quat s = Quat::from_axis_angle({0, 0, 2}, 1.0f);
    EXPECT_EQ(bits(s.z), bits(sin_f(0.5f)));
}

// The rotation from three angles drops the zero terms of its products where
// that changes no bit; it must equal the full products everywhere: angles
// across the float space, zeros of either sign, the ends of the short path's
// range, subnormals, infinities and NaN. The same from half angles.
TEST(Quat, FromYawPitchRollEqualsTheFullProducts) {
    // Reference result: yaw about y, pitch about x and roll about z, each as a half-angle
    // quaternion, multiplied in that order with the zero terms left in.
    auto full = [](float yaw, float pitch, float roll) {
        float sy, cy, sp, cp, sr, cr;
        sincos_f(yaw * 0.5f, sy, cy);
        sincos_f(pitch * 0.5f, sp, cp);
        sincos_f(roll * 0.5f, sr, cr);
        return quat_mul(quat_mul(Quat{0.0f, sy, 0.0f, cy}, Quat{sp, 0.0f, 0.0f, cp}), Quat{0.0f, 0.0f, sr, cr});
    };
    // NaNs match whatever their payload; other values must agree to the bit, so a zero with the
    // wrong sign fails.
    auto same = [](float a, float b) {
        return std::isnan(a) ? std::isnan(b) : std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
    };
    auto check = [&](float y, float p, float r) {
        const Quat got = Quat::from_yaw_pitch_roll(y, p, r);
        const Quat want = full(y, p, r);
        ASSERT_TRUE(same(got.x, want.x) && same(got.y, want.y) && same(got.z, want.z) && same(got.w, want.w))
            << std::hexfloat << y << " " << p << " " << r;
        // From half angles computed once (and, for a zero roll, the default
        // half angle): the same bits.
        HalfAngle hy;
        HalfAngle hp;
        half_angle_pair(y, p, hy, hp);
        // Positive zero is the one roll with all bits clear. A roll of -0 still goes through
        // half_angle, so its sign is carried into the comparison.
        const HalfAngle hr = std::bit_cast<uint32_t>(r) == 0u ? HalfAngle{} : half_angle(r);
        const Quat halves = Quat::from_half_angles(hy, hp, hr);
        ASSERT_TRUE(same(halves.x, want.x) && same(halves.y, want.y) && same(halves.z, want.z) &&
                    same(halves.w, want.w))
            << std::hexfloat << y << " " << p << " " << r;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float edges[] = {0.0f, -0.0f, 0x1p-23f, -0x1p-23f, 0x1.fffffep-24f, 0x1p9f, 0x1.000002p9f, -0x1p9f,
                           1e-40f, 3.14159265f, -1.5707964f, 6.2831855f, 1e6f, inf, -inf,
                           std::numeric_limits<float>::quiet_NaN(), 0.3f, -2.0f};
    // The 18 edge values in three positions give 5832 combinations. A failed assertion in check
    // leaves just the lambda, so the loops carry on.
    for (float y : edges)
        for (float p : edges)
            for (float r : edges) check(y, p, r);
    uint32_t s = 12345u;
    // Unsigned arithmetic wraps modulo 2^32, and the fixed start value makes each run repeat the
    // same sequence. Reading the state as a float can give NaN, infinities and subnormals.
    auto next = [&] { s = s * 1664525u + 1013904223u; return std::bit_cast<float>(s); };
    for (int i = 0; i < 200000; ++i) {
        // Mostly game-sized angles, with raw bit patterns mixed in.
        const float y = (i & 1) ? next() : static_cast<float>(static_cast<int32_t>(s) >> 8) * 0x1p-21f;
        const float p = (i & 2) ? next() : static_cast<float>(static_cast<int32_t>(s * 3u) >> 8) * 0x1p-20f;
        // Bit 2 of the counter sets the roll to zero in half of the rounds, which exercises the
        // default half angle; otherwise bit 3 chooses between raw bits and a scaled value.
        const float r = (i & 4) ? 0.0f : (i & 8) ? next() : static_cast<float>(static_cast<int32_t>(s * 7u) >> 8) * 0x1p-22f;
        check(y, p, r);
    }
}

TEST(Quat, NonUnitRotationScales) {
    const Quat q{0, 0, 0, 2};
    const Vec3 v = q.rotate({1, 2, 3});
    EXPECT_EQ(v, (Vec3{1, 2, 3}));  // w only enters through t, which is zero here
    const Quat q2{0, 0, 1, 1};      // not normalised: (v + w t) + (u x t) as written
    // Here u is (0,0,1) and w is 1: t = 2(u x v) = (0,2,0), u x t = (-2,0,0), and the sum with v
    // is (-1,2,0), longer than the input.
    EXPECT_EQ(q2.rotate({1, 0, 0}), (Vec3{-1, 2, 0}));
}

TEST(Transform, ComposeInverseAndDegenerate) {
    const Transform a{{1, 2, 3}, Quat::from_axis_angle({0, 1, 0}, 0.7f)};
    const Transform b{{-4, 0.5f, 2}, Quat::from_axis_angle({1, 0, 0}, -1.2f)};
    const Vec3 p{0.3f, -1.0f, 2.5f};
    const Vec3 lhs = (a * b).transform_point(p);
    const Vec3 rhs = a.transform_point(b.transform_point(p));
    EXPECT_NEAR(lhs.x, rhs.x, 1e-5f);
    EXPECT_NEAR(lhs.y, rhs.y, 1e-5f);
    EXPECT_NEAR(lhs.z, rhs.z, 1e-5f);

    const Transform id = a.inverse() * a;
    EXPECT_NEAR(id.pos.x, 0.0f, 1e-5f);
    EXPECT_NEAR(id.pos.y, 0.0f, 1e-5f);
    EXPECT_NEAR(id.pos.z, 0.0f, 1e-5f);
    EXPECT_NEAR(id.rot.w, 1.0f, 1e-6f);

    const Transform z1{{}, Quat{0, 0, 0, 0}};
    EXPECT_EQ((z1 * z1).rot, Quat{});  // degenerate product becomes the identity

    const Transform big{{1, 0, 0}, Quat{0, 0, 0, 3}};
    // A true quaternion inverse would have w = 1/3; w stays 3 here, so the result is the exact
    // inverse just for unit length.
    EXPECT_EQ(big.inverse().rot, (Quat{-0.0f, -0.0f, -0.0f, 3}));  // inverse keeps the length
    const Transform nan{{}, Quat{std::nanf(""), 0, 0, 1}};
    EXPECT_EQ((nan * nan).rot, Quat{});
}

TEST(Transform, VectorIgnoresTranslation) {
    const Transform t{{5, 5, 5}, Quat::from_axis_angle({0, 0, 1}, kPi / 2)};
    const Vec3 v = t.transform_vector({1, 0, 0});
    // A quarter turn about z takes +x to +y. Had the position been added, the result would be near
    // (5, 6, 5).
    EXPECT_NEAR(v.x, 0.0f, 1e-6f);
    EXPECT_NEAR(v.y, 1.0f, 1e-6f);
}

TEST(Clamp, RangeEndsNanAndSignedZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case { const char* name; float v, lo, hi; uint32_t want_bits; };
    for (const Case& c : std::initializer_list<Case>{
             {"inside", 0.25f, 0.0f, 1.0f, std::bit_cast<uint32_t>(0.25f)},
             {"below", -3.0f, -1.0f, 1.0f, std::bit_cast<uint32_t>(-1.0f)},
             {"above", 7.0f, -1.0f, 2.5f, std::bit_cast<uint32_t>(2.5f)},
             {"at lo", -1.0f, -1.0f, 1.0f, std::bit_cast<uint32_t>(-1.0f)},
             {"at hi", 1.0f, -1.0f, 1.0f, std::bit_cast<uint32_t>(1.0f)},
             {"NaN gives lo", nan, 0.08f, 2.2f, std::bit_cast<uint32_t>(0.08f)},
             {"-0 against +0 gives +0", -0.0f, 0.0f, 1.0f, 0x00000000u},
             {"+inf", inf, 0.0f, 6.0f, std::bit_cast<uint32_t>(6.0f)},
             {"-inf", -inf, -0.65f, 0.65f, std::bit_cast<uint32_t>(-0.65f)},
         }) {
        // Compared as bits, since -0 and +0 are equal under ==. A NaN input comes out as the lower
        // bound, so the result stays in range even then.
        EXPECT_EQ(std::bit_cast<uint32_t>(clampf(c.v, c.lo, c.hi)), c.want_bits) << c.name;
    }
    EXPECT_EQ(clamp01(nan), 0.0f);
    EXPECT_EQ(clamp01(1.5f), 1.0f);
    EXPECT_EQ(clamp01(0.5f), 0.5f);
    static_assert(clamp01(-2.0f) == 0.0f && clampf(3.0f, 1.0f, 2.0f) == 2.0f);
}

}  // namespace
}  // namespace tw
