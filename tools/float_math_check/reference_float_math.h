#pragma once
// A frozen copy of the float functions as they stood when the checker was
// written: the bits every later version must reproduce for every argument.
// Never edit these to follow a change in shared/base/float_math; a change
// that alters an output is what the checker exists to catch.
#include <cmath>
#include <cstdint>

namespace tw::frozen {

// The sine and cosine sit in this header so that a call costs no jump and a
// sine and cosine of the same angle side by side share one reduction; the
// operations and their order are those of the out-of-line versions, so the
// bits are the same wherever they are inlined. Arguments of magnitude 2^20
// and more take the exact reduction out of line.
namespace reference_detail {

// Adding and subtracting 1.5 * 2^52 rounds a double of magnitude below 2^51
// to the nearest integer (ties to even) in the current rounding mode, which
// is always round-to-nearest here; no compiler may drop the pair without
// fast-math.
inline constexpr double kRoundShift = 0x1.8p52;
inline double round_to_int(double v) { return (v + kRoundShift) - kRoundShift; }

// Below this magnitude the three-part reduction by pi/32 is exact enough
// (k < 2^24); above it the reduction works on the bits.
inline constexpr float kCodyWaiteLimit = 0x1p20f;

// sin(k pi/32) for k = 0..63; cos(k pi/32) is entry k + 16 (mod 64).
inline constexpr double kSinTable[64] = {
    0x0p+0, 0x1.917a6bc29b42cp-4, 0x1.8f8b83c69a60bp-3, 0x1.294062ed59f06p-2,
    0x1.87de2a6aea963p-2, 0x1.e2b5d3806f63bp-2, 0x1.1c73b39ae68c8p-1, 0x1.44cf325091dd6p-1,
    0x1.6a09e667f3bcdp-1, 0x1.8bc806b151741p-1, 0x1.a9b66290ea1a3p-1, 0x1.c38b2f180bdb1p-1,
    0x1.d906bcf328d46p-1, 0x1.e9f4156c62ddap-1, 0x1.f6297cff75cb0p-1, 0x1.fd88da3d12526p-1,
    0x1p+0, 0x1.fd88da3d12526p-1, 0x1.f6297cff75cb0p-1, 0x1.e9f4156c62ddap-1,
    0x1.d906bcf328d46p-1, 0x1.c38b2f180bdb1p-1, 0x1.a9b66290ea1a3p-1, 0x1.8bc806b151741p-1,
    0x1.6a09e667f3bcdp-1, 0x1.44cf325091dd6p-1, 0x1.1c73b39ae68c8p-1, 0x1.e2b5d3806f63bp-2,
    0x1.87de2a6aea963p-2, 0x1.294062ed59f06p-2, 0x1.8f8b83c69a60bp-3, 0x1.917a6bc29b42cp-4,
    0x0p+0, -0x1.917a6bc29b42cp-4, -0x1.8f8b83c69a60bp-3, -0x1.294062ed59f06p-2,
    -0x1.87de2a6aea963p-2, -0x1.e2b5d3806f63bp-2, -0x1.1c73b39ae68c8p-1, -0x1.44cf325091dd6p-1,
    -0x1.6a09e667f3bcdp-1, -0x1.8bc806b151741p-1, -0x1.a9b66290ea1a3p-1, -0x1.c38b2f180bdb1p-1,
    -0x1.d906bcf328d46p-1, -0x1.e9f4156c62ddap-1, -0x1.f6297cff75cb0p-1, -0x1.fd88da3d12526p-1,
    -0x1p+0, -0x1.fd88da3d12526p-1, -0x1.f6297cff75cb0p-1, -0x1.e9f4156c62ddap-1,
    -0x1.d906bcf328d46p-1, -0x1.c38b2f180bdb1p-1, -0x1.a9b66290ea1a3p-1, -0x1.8bc806b151741p-1,
    -0x1.6a09e667f3bcdp-1, -0x1.44cf325091dd6p-1, -0x1.1c73b39ae68c8p-1, -0x1.e2b5d3806f63bp-2,
    -0x1.87de2a6aea963p-2, -0x1.294062ed59f06p-2, -0x1.8f8b83c69a60bp-3, -0x1.917a6bc29b42cp-4,
};
// pi/32 = kPio32_1 + kPio32_2 + kPio32_3 to about 2^-111; the first two have
// 29 significant bits, so k times either is exact for |k| < 2^24.
inline constexpr double k32OverPi = 0x1.45f306dc9c883p+3;
inline constexpr double kPio32_1 = 0x1.921fb54p-4;
inline constexpr double kPio32_2 = 0x1.10b4612p-34;
inline constexpr double kPio32_3 = -0x1.676733ae8fe48p-64;

// x = k pi/32 + r for a finite float x of magnitude 2^20 or more; returns r
// and sets k to k mod 64.
double reduce32_large(float x, int& k);

// x = k pi/32 + r with |r| <= about pi/64; returns r and k mod 64.
inline double reduce32(float x, int& k) {
    if (!(std::fabs(x) < kCodyWaiteLimit)) return reduce32_large(x, k);
    const double d = x;
    const double kd = round_to_int(d * k32OverPi);
    k = static_cast<int>(static_cast<int64_t>(kd) & 63);
    return ((d - kd * kPio32_1) - kd * kPio32_2) - kd * kPio32_3;
}

// sin r - r and cos r - 1 for |r| <= about pi/64 (Taylor through r^9 and
// r^8; the next terms are below 1e-19).
struct SmallSinCos { double sin_r; double cos_m1; };
inline SmallSinCos small_sin_cos(double r) {
    const double z = r * r;
    const double z2 = z * z;
    const double s = r * z * ((-0x1.5555555555555p-3 + z * 0x1.1111111111111p-7) +
                              z2 * (-0x1.a01a01a01a01ap-13 + z * 0x1.71de3a556c734p-19));
    const double c = z * ((-0x1p-1 + z * 0x1.5555555555555p-5) +
                          z2 * (-0x1.6c16c16c16c17p-10 + z * 0x1.a01a01a01a01ap-16));
    return {r + s, c};
}

// sin(a + r) = sin a cos r + cos a sin r and cos(a + r) = cos a cos r -
// sin a sin r with a = k pi/32 from the table; both before the final
// rounding, for a finite x.
struct SinCosD { double sin; double cos; };
inline SinCosD sin_cos_d(float x) {
    int k;
    const double r = reduce32(x, k);
    const SmallSinCos t = small_sin_cos(r);
    const double sa = kSinTable[k];
    const double ca = kSinTable[(k + 16) & 63];
    return {sa + (sa * t.cos_m1 + ca * t.sin_r), ca + (ca * t.cos_m1 - sa * t.sin_r)};
}

}  // namespace reference_detail

inline float reference_sin_f(float x) {
    if (!std::isfinite(x)) return x - x;
    if (x == 0.0f) return x;  // keeps the sign of zero
    return static_cast<float>(reference_detail::sin_cos_d(x).sin);
}

inline float reference_cos_f(float x) {
    if (!std::isfinite(x)) return x - x;
    return static_cast<float>(reference_detail::sin_cos_d(x).cos);
}

// s = reference_sin_f(x) and c = reference_cos_f(x), bit for bit, from one reduction.
inline void reference_sincos_f(float x, float& s, float& c) {
    if (!std::isfinite(x)) {
        s = x - x;
        c = x - x;
        return;
    }
    const reference_detail::SinCosD v = reference_detail::sin_cos_d(x);
    s = x == 0.0f ? x : static_cast<float>(v.sin);  // keeps the sign of zero
    c = static_cast<float>(v.cos);
}

float reference_tan_f(float x);
float reference_asin_f(float x);
float reference_acos_f(float x);
float reference_atan_f(float x);
float reference_atan2_f(float y, float x);
float reference_exp_f(float x);
float reference_log_f(float x);
float reference_pow_f(float x, float y);

}  // namespace tw::frozen
