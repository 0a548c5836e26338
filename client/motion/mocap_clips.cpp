/*
 * Samples cyclic motion clips of 16 knots at any phase, blends two samples, and supplies the angle
 * and sine helpers the leg solver builds on. Samples are processed as flat float arrays, then
 * repaired: spare lanes are zeroed and knee poles made unit length again. The sine is a fixed
 * polynomial rather than a library call, and the quaternion helper takes both of its terms from
 * it.
 */
#include "client/motion/mocap_clips.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace motion {

namespace {

// Knee pole fallbacks when a sampled pole degenerates.
constexpr Vec3 kLeftPoleFallback = vec3(-0.18f, 0.22f, -0.92f);
constexpr Vec3 kRightPoleFallback = vec3(0.18f, 0.22f, -0.92f);

float frac(float x) { return x - std::floor(x); }

// Interpolating unit vectors changes their length and may cancel them out, hence the renormalising
// with a fallback.
void fix_sample(MocapKnotSample& s) {
    s.left_knee_pole = normalize_or(s.left_knee_pole, kLeftPoleFallback);
    s.right_knee_pole = normalize_or(s.right_knee_pole, kRightPoleFallback);
}

// Relies on the sample being nothing but contiguous floats; adding another kind of member breaks
// the interpolation loops.
float* sample_floats(MocapKnotSample& s) { return reinterpret_cast<float*>(&s); }
const float* sample_floats(const MocapKnotSample& s) { return reinterpret_cast<const float*>(&s); }

void clear_spare_lanes(MocapKnotSample& s) {
    float* f = sample_floats(s);
    for (int slot = 0; slot < 9; ++slot) f[slot * 4 + 3] = 0.0f;
}

}  // namespace

const MocapClipHeader& mocap_clip_header(MocapClipId clip) { return kHumanMocapBank[clip % kMocapClipCount].header; }

MocapKnotSample sample_mocap_clip_periodic(MocapClipId clip, float phase) {
    const MocapClipData& c = kHumanMocapBank[clip % kMocapClipCount];
    const float f = frac(phase);
    const float u = f * 16.0f;
    // The modulo catches a tiny negative phase whose fraction rounds up to 1, which would
    // otherwise index knot 16.
    const int k = static_cast<int>(u) % kMocapKnotCount;
    const float t = u - std::floor(u);
    // A Catmull-Rom spline through p1 at t = 0 and p2 at t = 1. Phase 0.1 gives u = 1.6, so knots
    // 0 to 3 are read with t = 0.6.
    const float* p0 = c.knots[(k + 15) % 16];
    const float* p1 = c.knots[k];
    const float* p2 = c.knots[(k + 1) % 16];
    const float* p3 = c.knots[(k + 2) % 16];
    const float t2 = t * t;
    const float t3 = t2 * t;
    MocapKnotSample s;
    float* out = sample_floats(s);
    for (int i = 0; i < kMocapSampleFloats; ++i) {
        out[i] = 0.5f * (2.0f * p1[i] + (p2[i] - p0[i]) * t + (2.0f * p0[i] - 5.0f * p1[i] + 4.0f * p2[i] - p3[i]) * t2 +
                         (-p0[i] + 3.0f * p1[i] - 3.0f * p2[i] + p3[i]) * t3);
    }
    // The spline can dip below its knots, which would push a foot under the ground.
    if (s.left_foot.y < 0.0f) s.left_foot.y = 0.0f;
    if (s.right_foot.y < 0.0f) s.right_foot.y = 0.0f;
    clear_spare_lanes(s);
    fix_sample(s);
    return s;
}

MocapKnotSample blend_mocap_samples(const MocapKnotSample& a, const MocapKnotSample& b, float t) {
    MocapKnotSample s;
    const float* fa = sample_floats(a);
    const float* fb = sample_floats(b);
    float* out = sample_floats(s);
    for (int i = 0; i < kMocapSampleFloats; ++i) out[i] = fa[i] + (fb[i] - fa[i]) * t;
    clear_spare_lanes(s);
    fix_sample(s);
    return s;
}

float wrap_angle_det(float a) {
    // An angle of 4 loses one full turn and becomes -2.28. The two checks below absorb rounding at
    // the ends.
    float r = a + std::floor((a + kPiDet) * kInvTwoPiDet) * (-kTwoPiDet);
    if (r > kPiDet) r -= kTwoPiDet;
    if (r < -kPiDet) r += kTwoPiDet;
    return r;
}

float sin_det(float a) {
    // Coefficients: the floats with bits 0xbe2aaaa4, 0x3c08873d, 0xb94fb216.
    constexpr float c3 = std::bit_cast<float>(0xbe2aaaa4u);
    constexpr float c5 = std::bit_cast<float>(0x3c08873du);
    constexpr float c7 = std::bit_cast<float>(0xb94fb216u);
    constexpr float kHalfPi = kPiDet * 0.5f;
    float x = wrap_angle_det(a);
    // Folds the angle into a quarter turn either side of zero, where the polynomial holds: 2.5
    // becomes 0.64, with the same sine.
    if (x > kHalfPi) x = kPiDet - x;
    else if (x < -kHalfPi) x = -kPiDet - x;
    const float x2 = x * x;
    return x * (1.0f + x2 * (c3 + x2 * (c5 + x2 * c7)));
}

Quat quat_axis_angle_det(const Vec3& axis, float angle) {
    const float h = angle * 0.5f;
    const float s = sin_det(h);
    // The cosine, as a sine shifted by a quarter turn; normalising removes the small polynomial
    // error.
    const float c = sin_det(h + kPiDet * 0.5f);
    return quat_normalize(Quat{axis.x * s, axis.y * s, axis.z * s, c});
}

}  // namespace motion
