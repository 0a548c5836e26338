/*
 * Checks VR camera and haptic maths against values worked out in closed form. Each test calls the
 * functions directly and shares no state with the others, so their order does not matter. Matrices
 * are read column by column, as m[column * 4 + row], with -Z as forward. Degenerate input, such as
 * equal angles, a zero near plane or a NaN, must give a usable fallback.
 */
#include "client/render/vr_view_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>

#include "shared/base/float_math.h"

namespace tw::vr {
namespace {

constexpr float kQuarterTurn = 1.5707963f;

TEST(VrProjection, ClampsAndElements) {
    const xr::XrFovf fov{-0.7f, 0.5f, 0.6f, -0.4f};
    const float tl = tan_f(-0.7f), tr = tan_f(0.5f), tu = tan_f(0.6f), td = tan_f(-0.4f);
    const Mat4 gl = compute_openxr_asymmetric_projection(fov, 0.1f, 100.0f, false);
    EXPECT_FLOAT_EQ(gl.m[0], 2.0f / (tr - tl));
    EXPECT_FLOAT_EQ(gl.m[5], 2.0f / (tu - td));
    // Off-centre term: with tl about -0.842 and tr about 0.546 it is near -0.213. Equal and
    // opposite angles would make it zero.
    EXPECT_FLOAT_EQ(gl.m[8], (tl + tr) / (tr - tl));
    EXPECT_FLOAT_EQ(gl.m[9], (tu + td) / (tu - td));
    EXPECT_EQ(gl.m[11], -1.0f);
    // Depth runs from -1 to 1 here: at z = -0.1 the clip z is -0.1 and w is 0.1. The zero-to-one
    // form below gives 0 at that point.
    EXPECT_FLOAT_EQ(gl.m[10], (0.1f + 100.0f) / (0.1f - 100.0f));
    EXPECT_FLOAT_EQ(gl.m[14], 2.0f * 0.1f * 100.0f / (0.1f - 100.0f));
    EXPECT_EQ(gl.m[15], 0.0f);
    const Mat4 zo = compute_openxr_asymmetric_projection(fov, 0.1f, 100.0f, true);
    EXPECT_FLOAT_EQ(zo.m[10], 100.0f / (0.1f - 100.0f));
    EXPECT_FLOAT_EQ(zo.m[14], 0.1f * 100.0f / (0.1f - 100.0f));
    // Equal left and right angles: the width is raised, never divided by zero.
    const Mat4 flat = compute_openxr_asymmetric_projection({0.3f, 0.3f, 0.5f, -0.5f}, 0.1f, 10.0f, false);
    EXPECT_FLOAT_EQ(flat.m[0], 2.0f / 0.0001f);
    // near 0 is 0.02; far 0.5 with near 0.1 is 1.1.
    const Mat4 near0 = compute_openxr_asymmetric_projection(fov, 0.0f, 100.0f, true);
    EXPECT_FLOAT_EQ(near0.m[14], 0.02f * 100.0f / (0.02f - 100.0f));
    const Mat4 far_close = compute_openxr_asymmetric_projection(fov, 0.1f, 0.5f, true);
    EXPECT_FLOAT_EQ(far_close.m[10], 1.1f / (0.1f - 1.1f));
}

TEST(VrEyeView, IdentityAndQuarterTurn) {
    const xr::XrPosef identity{};
    const Mat4 v0 = compute_openxr_eye_view_matrix({0, 0, 0}, 0.0f, identity);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(v0.m[i], Mat4::identity().m[i]) << i;
    const Mat4 v90 = compute_openxr_eye_view_matrix({0, 0, 0}, kQuarterTurn, identity);
    // World -X lands on view -Z, so a positive yaw turns the view to the left.
    const float want[3][3] = {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}};  // columns
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) EXPECT_NEAR(v90.m[c * 4 + r], want[c][r], 1e-6f) << c << "," << r;
    // A moved eye: the view takes its position to the origin.
    xr::XrPosef moved{};
    moved.position = {0.03f, 1.6f, 0.0f};
    moved.orientation = {0.0f, 0.0f, 0.0f, 4.0f};  // not unit: normalised first
    const Mat4 vm = compute_openxr_eye_view_matrix({10, 0, -5}, 0.0f, moved);
    // The eye stands at 10 + 0.03 along x, and the view negates it.
    EXPECT_FLOAT_EQ(vm.m[12], -10.03f);
    EXPECT_FLOAT_EQ(vm.m[13], -1.6f);
    EXPECT_FLOAT_EQ(vm.m[14], 5.0f);
    EXPECT_EQ(vm.m[15], 1.0f);
}

TEST(VrQuat, NormalisedOrIdentity) {
    const Quat q = Quat{0, 3, 0, 4}.normalized();
    EXPECT_FLOAT_EQ(q.y, 0.6f);
    EXPECT_FLOAT_EQ(q.w, 0.8f);
    EXPECT_EQ(Quat(0, 0, 0, 1e-7f).normalized(), Quat{});
    // NaN equals nothing, itself included, so this also proves that none is left in the result.
    EXPECT_EQ(Quat(std::nanf(""), 0, 0, 1).normalized(), Quat{});
}

TEST(VrHaptics, ProfileTable) {
    struct Case {
        uint8_t kind;
        float strength, amplitude, hz;
        int64_t ns;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Strength scales amplitude only, and the result stops at 1: kind 1 gives 0.48 at 0.5, but 1.0
    // rather than 1.92 at 2. Strength itself is held to 0 through 2, so 5 gives 0.84 for kind 0.
    // Non-finite strength counts as 1, and an unknown kind yields an empty pulse.
    for (const Case& c : std::initializer_list<Case>{
             {0, 1.0f, 0.42f, 65, 45000000},    {1, 2.0f, 1.0f, 290, 55000000},  {1, 0.5f, 0.48f, 290, 55000000},
             {2, 1.0f, 0.86f, 225, 65000000},   {3, 1.0f, 1.0f, 95, 85000000},   {4, 1.0f, 0.30f, 175, 18000000},
             {5, 1.0f, 0.36f, 55, 60000000},    {6, 1.0f, 0.54f, 135, 38000000}, {7, 0.25f, 0.25f, 115, 110000000},
             {0, nan, 0.42f, 65, 45000000},     {0, inf, 0.42f, 65, 45000000},   {0, -3.0f, 0.0f, 65, 45000000},
             {0, 5.0f, 0.84f, 65, 45000000},    {8, 1.0f, 0.0f, 0, 0},
         }) {
        const VrHapticPulse p = evaluate_vr_haptic_profile(static_cast<VrHapticEvent>(c.kind), c.strength);
        // Without the int cast a uint8_t would print as a character.
        EXPECT_FLOAT_EQ(p.amplitude, c.amplitude) << int(c.kind) << " at " << c.strength;
        EXPECT_EQ(p.frequency_hz, c.hz) << int(c.kind);
        EXPECT_EQ(p.duration_ns, c.ns) << int(c.kind);
    }
}

}  // namespace
}  // namespace tw::vr

namespace tw::vr {
namespace {

// The mock head faces where the camera looks: -Z is no turn, +X a quarter
// turn to the right, straight up is held just short of vertical.
TEST(VrViewMath, TheHeadFacesAlongTheCameraDirection) {
    struct Case {
        const char* name;
        Vec3 d;
    };
    // Directions must be unit length, because the rotated forward vector they are compared with
    // is.
    for (const Case& c : {Case{"ahead", {0.0f, 0.0f, -1.0f}}, Case{"right", {1.0f, 0.0f, 0.0f}},
                          Case{"behind and down", normalize_or_zero(Vec3{0.0f, -1.0f, 1.0f})},
                          Case{"left and up", normalize_or_zero(Vec3{-1.0f, 0.5f, -1.0f})}}) {
        const Vec3 f = head_orientation_facing(c.d).rotate(Vec3{0.0f, 0.0f, -1.0f});
        EXPECT_NEAR(f.x, c.d.x, 1e-5f) << c.name;
        EXPECT_NEAR(f.y, c.d.y, 1e-5f) << c.name;
        EXPECT_NEAR(f.z, c.d.z, 1e-5f) << c.name;
    }
    const Vec3 up = head_orientation_facing({0.0f, 1.0f, 0.0f}).rotate(Vec3{0.0f, 0.0f, -1.0f});
    EXPECT_NEAR(up.y, kMaxHeadTiltSine, 1e-5f);
    // The tolerance is looser because near vertical the square root magnifies a small rounding
    // error in the sine.
    EXPECT_NEAR(std::hypot(up.x, up.z), std::sqrt(1.0f - kMaxHeadTiltSine * kMaxHeadTiltSine), 1e-4f)
        << "a heading is kept";
}

}  // namespace
}  // namespace tw::vr
