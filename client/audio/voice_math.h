// The sound's own sine, exponential and logarithm: branch-free polynomials of
// plain multiplies and adds, so that a loop over a run of frames compiles to
// vector code, and every build (vectorised or not) gives the same bits: each
// lane does the same IEEE operations in the same order, with no contraction.
// Accuracy: the sine within 2e-7 of full scale, the logarithm within 5e-7,
// the exponential within 4e-6 relative up to e^+-80 (the rounding of x log2 e
// to a float), as good as single-precision arguments of a few seconds allow;
// a mixer voice needs no more.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

// A loop over a run of frames built by GCC for x86-64 Linux is compiled twice:
// for the baseline processor and for one with 8-wide vectors, chosen when the
// program starts; each lane does the same operations, so both give the same
// bits (neither form contracts a multiply and an add).
#if defined(__x86_64__) && defined(__linux__) && defined(__GNUC__) && !defined(__clang__)
#define TW_VOICE_RUN_WIDE __attribute__((target_clones("avx2", "default")))
#else
#define TW_VOICE_RUN_WIDE
#endif

namespace tw::voice_math {

inline constexpr float kTwoPiF = 6.28318530717958647692f;
inline constexpr float kPiF = 3.14159265358979323846f;
inline constexpr float kLog2e = 1.44269504088896340736f;
inline constexpr float kLn2 = 0.69314718055994530942f;

// x rounded to the nearest whole number (ties to even) by the 1.5 x 2^23
// trick; past 2^22 in magnitude (every float there is within 1/2 of whole)
// and for non-finite x, x itself.
[[gnu::always_inline]] inline float round_whole(float x) {
    constexpr float kMagic = 12582912.0f;
    const float r = (x + kMagic) - kMagic;
    return std::fabs(x) < 4194304.0f ? r : x;
}

// floor(x) for finite x below 2^22 in magnitude.
[[gnu::always_inline]] inline float floor_whole(float x) {
    const float r = round_whole(x);
    return r > x ? r - 1.0f : r;
}

// trunc(x): the whole part toward zero, for the same range.
[[gnu::always_inline]] inline float trunc_whole(float x) {
    const float f = floor_whole(std::fabs(x));
    return x < 0.0f ? -f : f;
}

// sin(2pi c) of a phase in cycles. With y = 2c half-cycles, k the whole
// number nearest y and f = y - k in -1/2..1/2: sin(pi y) = (-1)^k sin(pi f).
// k's parity is the low bit of y + 1.5 x 2^23. Phases beyond +-2,000,000
// cycles (a float holds no fraction of a cycle there) are held there.
[[gnu::always_inline]] inline float sin_cycles(float c) {
    constexpr float kMagic = 12582912.0f;
    const float y = 2.0f * std::min(std::max(c, -2.0e6f), 2.0e6f);
    const float shifted = y + kMagic;
    const float f = y - (shifted - kMagic);
    const float x = f * kPiF;  // -pi/2..pi/2
    const float x2 = x * x;
    // Taylor to x^11: the first term left out is below 6e-9 here.
    float p = -2.5052108e-8f;
    p = p * x2 + 2.7557319e-6f;
    p = p * x2 - 1.9841270e-4f;
    p = p * x2 + 8.3333333e-3f;
    p = p * x2 - 1.6666667e-1f;
    const float s = x + x * x2 * p;
    const uint32_t odd = std::bit_cast<uint32_t>(shifted) << 31;
    return std::bit_cast<float>(std::bit_cast<uint32_t>(s) ^ odd);
}
[[gnu::always_inline]] inline float sin_rad(float radians) { return sin_cycles(radians * (1.0f / kTwoPiF)); }
[[gnu::always_inline]] inline float cos_rad(float radians) { return sin_cycles(radians * (1.0f / kTwoPiF) + 0.25f); }

// 2^y; 0 below 2^-126, held at 2^127 above. The whole part w of y comes from
// the same 1.5 x 2^23 rounding, and its bits give 2^w directly.
[[gnu::always_inline]] inline float exp2_whole(float y) {
    constexpr float kMagic = 12582912.0f;
    const float yc = std::min(std::max(y, -126.0f), 127.0f);
    const float shifted = yc + kMagic;
    const float g = (yc - (shifted - kMagic)) * kLn2;  // -0.35..0.35
    // e^g, Taylor to g^6: the first term left out is below 1.3e-7 relative.
    float p = 1.3888889e-3f;
    p = p * g + 8.3333333e-3f;
    p = p * g + 4.1666667e-2f;
    p = p * g + 1.6666667e-1f;
    p = p * g + 0.5f;
    p = p * g + 1.0f;
    p = p * g + 1.0f;
    // The low bits of `shifted` hold w (two's complement); shifted into the
    // exponent field, everything above them leaves the word.
    const float scale = std::bit_cast<float>((std::bit_cast<uint32_t>(shifted) + 127u) << 23);
    return y < -126.0f ? 0.0f : p * scale;
}
[[gnu::always_inline]] inline float exp_fast(float x) { return exp2_whole(x * kLog2e); }

// ln x for positive finite x; 0 and below give -126 ln 2 (the logarithm of
// the smallest normal float), so that exp_fast(a * log_fast(0)) is 0 for a > 0.
[[gnu::always_inline]] inline float log_fast(float x) {
    const float xc = x > 1.17549435e-38f ? x : 1.17549435e-38f;
    const uint32_t bits = std::bit_cast<uint32_t>(xc);
    // m in [sqrt(1/2), sqrt 2), x = m 2^e.
    const uint32_t shifted = bits + (0x3F800000u - 0x3F3504F3u);
    const int32_t e = static_cast<int32_t>(shifted >> 23) - 127;
    const float m = std::bit_cast<float>((shifted & 0x007FFFFFu) + 0x3F3504F3u);
    // ln m = 2 atanh(s), s = (m - 1)/(m + 1) within +-0.172.
    const float s = (m - 1.0f) / (m + 1.0f);
    const float s2 = s * s;
    float p = 1.0f / 9.0f;
    p = p * s2 + 1.0f / 7.0f;
    p = p * s2 + 1.0f / 5.0f;
    p = p * s2 + 1.0f / 3.0f;
    p = p * s2 + 1.0f;
    return 2.0f * s * p + static_cast<float>(e) * kLn2;
}

// x^a for x >= 0 and a > 0 (0 for x at or below 0).
[[gnu::always_inline]] inline float pow_pos(float x, float a) { return x > 0.0f ? exp_fast(a * log_fast(x)) : 0.0f; }

// tanh x, odd and within -1..1.
[[gnu::always_inline]] inline float tanh_fast(float x) {
    const float xc = x > 9.0f ? 9.0f : (x < -9.0f ? -9.0f : x);
    const float e = exp_fast(2.0f * xc);
    return (e - 1.0f) / (e + 1.0f);
}

}  // namespace tw::voice_math
