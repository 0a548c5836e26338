#pragma once
// Single-precision elementary functions that give the same bits in every
// build, on every CPU and with every C library.
//
// The C library's sinf, expf, powf, ... differ by an ulp between versions and
// CPU-specific variants, and compilers replace calls with a constant folded at
// full precision or merge a sine and cosine into one call, so a golden that
// calls std::sin depends on the optimisation level. These functions use no
// C library call and carry names no compiler treats as built-ins. Each widens
// its float argument to double, computes with + - * / sqrt, comparisons and
// bit manipulation only (all exactly rounded by IEEE 754, so every compiler
// and optimisation level reaches the same double), and rounds once to float.
// The double result is within about 1e-15 relative of the exact value, so the
// float is the correctly rounded one except where the exact value lies within
// that distance of a midpoint between two floats; it is never an ulp or more
// from the exact value.
//
// Special values follow IEEE 754 / C: NaN in gives NaN out; sin, cos and tan of
// an infinity are NaN; asin and acos outside [-1, 1] are NaN; exp of -inf is
// +0 and of a large argument +inf; atan2 and pow keep the signed-zero and
// infinity cases of std::atan2 and std::pow; log of a negative is NaN, of a
// zero -inf.
#include <cmath>

namespace tw {

float sin_f(float x);
float cos_f(float x);
float tan_f(float x);
float asin_f(float x);
float acos_f(float x);
float atan_f(float x);
float atan2_f(float y, float x);
float exp_f(float x);
float log_f(float x);
float pow_f(float x, float y);

// A double argument would be cut to float silently; callers convert on
// purpose (and an int argument is refused as ambiguous).
float sin_f(double) = delete;
float cos_f(double) = delete;
float tan_f(double) = delete;
float asin_f(double) = delete;
float acos_f(double) = delete;
float atan_f(double) = delete;
float atan2_f(double, double) = delete;
float exp_f(double) = delete;
float log_f(double) = delete;
float pow_f(double, double) = delete;

// hypot of two floats: the exact squares summed and rooted in double, then
// rounded once to float. Written out rather than left to the C library so
// that every build and every C library version gives the same bits (it
// matches glibc's hypotf, which the test checks) and so that it inlines.
// An infinite argument gives +inf even beside a NaN, as hypot does.
inline float hypot_f(float a, float b) {
    if (std::isinf(a) || std::isinf(b)) return INFINITY;
    const double ad = a;
    const double bd = b;
    return static_cast<float>(std::sqrt(ad * ad + bd * bd));
}

}  // namespace tw
