#include "shared/base/float_math.h"

#include <bit>
#include <cstdint>
#include <limits>

// Every constant below is the nearest double to the value its name says,
// written as a hexadecimal literal so the source holds the exact bits;
// scripts/float_math_tables.py computes them at 200 digits. The polynomials
// are Taylor series truncated where the next term falls below 1e-17 of the
// result over the reduced range.

namespace tw {
namespace {

using float_math_detail::round_to_int;
using float_math_detail::SinCosD;
using float_math_detail::sin_cos_d;
using float_math_detail::k32OverPi;
using float_math_detail::kPio32_1;
using float_math_detail::kPio32_2;
using float_math_detail::exp_d;
using float_math_detail::log_d;
using float_math_detail::kExpOverflow;
using float_math_detail::kExpUnderflow;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr float kInfF = std::numeric_limits<float>::infinity();

// ---------------------------------------------------------------- sin, cos --

constexpr double kPio2 = 0x1.921fb54442d18p+0;
constexpr double kPio4 = 0x1.921fb54442d18p-1;
constexpr double kPiDouble = 0x1.921fb54442d18p+1;
constexpr double k3Pio4 = 0x1.2d97c7f3321d2p+1;
// The binary digits of 2/pi after the point, 32 to a word, behind one zero
// word so that a window may start up to 31 bits before the point.
constexpr uint32_t kTwoOverPiBits[10] = {
    0x00000000u, 0xA2F9836Eu, 0x4E441529u, 0xFC2757D1u, 0xF534DDC0u,
    0xDB629599u, 0x3C439041u, 0xFE5163ABu, 0xDEBBC561u, 0xB7246E3Au};

// x = q pi/2 + r with |r| <= about pi/4, for a finite float x of magnitude
// 2^20 or more, by exact integer arithmetic on the bits of x and of 2/pi:
// x = M 2^E with M < 2^24 and E >= -3, and bits of 2/pi whose weight makes
// M 2^E b a multiple of 4 do not change q mod 4 or r, so only a 128-bit
// window of 2/pi starting just above that weight is needed.
double reduce_large(float x, int& q) {
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    const int e = static_cast<int>((bits >> 23) & 0xFFu);
    const uint64_t m = (bits & 0x7FFFFFu) | 0x800000u;
    const int start = e - 150 - 1 + 31;  // first needed bit, counted from the array start
    const int w = start >> 5;
    const int sh = start & 31;
    auto word = [&](int i) { return static_cast<uint64_t>(kTwoOverPiBits[i]); };
    const uint64_t a = (word(w) << 32) | word(w + 1);
    const uint64_t b = (word(w + 2) << 32) | word(w + 3);
    const uint64_t c = word(w + 4) << 32;
    const uint64_t hi = sh ? (a << sh) | (b >> (64 - sh)) : a;
    const uint64_t lo = sh ? (b << sh) | (c >> (64 - sh)) : b;
    // (x 2/pi) mod 4 = P / 2^126 with P = m (hi 2^64 + lo) mod 2^128.
    using u128 = unsigned __int128;
    u128 p = static_cast<u128>(m) * lo + (static_cast<u128>(m * hi) << 64);
    p += static_cast<u128>(1) << 125;  // round to the nearest quadrant
    q = static_cast<int>(p >> 126);
    const u128 frac = p & ((static_cast<u128>(1) << 126) - 1);
    const u128 half = static_cast<u128>(1) << 125;
    const bool neg = frac < half;
    const u128 mag = neg ? half - frac : frac - half;  // |f| 2^126, f in [-1/2, 1/2)
    const uint64_t mhi = static_cast<uint64_t>(mag >> 64);  // below 2^61
    const uint64_t mlo = static_cast<uint64_t>(mag) >> 11;  // below 2^53
    const double f = (static_cast<double>(static_cast<int64_t>(mhi)) * 0x1p64 +
                      static_cast<double>(static_cast<int64_t>(mlo)) * 0x1p11) * 0x1p-126;
    const double r = neg ? -(f * kPio2) : f * kPio2;
    if (bits >> 31) {  // x = -|x|: the quadrant and remainder change sign
        q = (4 - q) & 3;
        return -r;
    }
    return r;
}

// ------------------------------------------------------------------- atan --

constexpr double kAtanTable[17] = {  // atan(j/16)
    0x0p+0,               0x1.ff55bb72cfdeap-5, 0x1.fd5ba9aac2f6ep-4,
    0x1.7b97b4bce5b02p-3, 0x1.f5b75f92c80ddp-3, 0x1.362773707ebccp-2,
    0x1.6f61941e4def1p-2, 0x1.a64eec3cc23fdp-2, 0x1.dac670561bb4fp-2,
    0x1.0657e94db30d0p-1, 0x1.1e00babdefeb4p-1, 0x1.345f01cce37bbp-1,
    0x1.4978fa3269ee1p-1, 0x1.5d58987169b18p-1, 0x1.700a7c5784634p-1,
    0x1.819d0b7158a4dp-1, 0x1.921fb54442d18p-1};

// atan t for 0 <= t <= 1: atan t = atan c + atan u with c = j/16 the nearest
// table point and u = (t - c) / (1 + t c), |u| <= 1/32 (Taylor through u^11).
inline double atan_unit(double t) {
    const int j = static_cast<int>(t * 16.0 + 0.5);
    const double c = j * 0.0625;
    const double u = (t - c) / (1.0 + t * c);
    const double z = u * u;
    const double z2 = z * z;
    const double p = (-0x1.5555555555555p-2 + z * 0x1.999999999999ap-3) +
                     z2 * ((-0x1.2492492492492p-3 + z * 0x1.c71c71c71c71cp-4) + z2 * -0x1.745d1745d1746p-4);
    return kAtanTable[j] + (u + u * z * p);
}

constexpr double kAtan2Offset[4] = {0.0, kPio2, kPiDouble, kPio2};
constexpr double kAtan2Sign[4] = {1.0, -1.0, -1.0, 1.0};

// atan2 over doubles that came from floats (so no quotient over- or
// underflows), with every signed-zero and infinity case of std::atan2.
double atan2_d(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) return x + y;
    const bool x_neg = std::signbit(x);
    if (y == 0.0) return x_neg ? std::copysign(kPiDouble, y) : y;
    const double ax = std::fabs(x);
    const double ay = std::fabs(y);
    if (std::isinf(ax) && std::isinf(ay)) return std::copysign(x_neg ? k3Pio4 : kPio4, y);
    // a = atan(min/max); then pi/2 - a when |y| > |x| and pi - that when
    // x < 0, folded into one offset and sign chosen without a branch.
    const bool swap = ay > ax;
    const double lo = swap ? ax : ay;
    const double hi = swap ? ay : ax;
    const double a = atan_unit(lo / hi);
    const int i = static_cast<int>(swap) + 2 * static_cast<int>(x_neg);
    return std::copysign(kAtan2Offset[i] + kAtan2Sign[i] * a, y);
}

bool is_odd_integer(float y) {
    // Every float of magnitude 2^24 or more is an even integer.
    if (!(std::fabs(y) < 0x1p24f)) return false;
    const int64_t i = static_cast<int64_t>(y);
    return static_cast<float>(i) == y && (i & 1) != 0;
}

}  // namespace

namespace float_math_detail {

double reduce32_large(float x, int& k) {
    int q;
    const double r = reduce_large(x, q);  // |r| <= pi/4: one more step
    const double j = round_to_int(r * k32OverPi);
    k = (q * 16 + static_cast<int>(j)) & 63;
    return (r - j * kPio32_1) - j * kPio32_2;
}

float sin_rare(float x) {
    if (!std::isfinite(x)) return x - x;
    if (x == 0.0f) return x;  // keeps the sign of zero
    return static_cast<float>(sin_cos_d(x).sin);
}

float cos_rare(float x) {
    if (!std::isfinite(x)) return x - x;
    return static_cast<float>(sin_cos_d(x).cos);
}

void sincos_rare(float x, float& s, float& c) {
    if (!std::isfinite(x)) {
        s = x - x;
        c = x - x;
        return;
    }
    const SinCosD v = sin_cos_d(x);
    s = static_cast<float>(v.sin);  // x is not zero here: zero stays inline
    c = static_cast<float>(v.cos);
}

}  // namespace float_math_detail


float tan_f(float x) {
    if (!std::isfinite(x)) return x - x;
    if (x == 0.0f) return x;  // keeps the sign of zero
    const SinCosD v = sin_cos_d(x);
    return static_cast<float>(v.sin / v.cos);
}

float asin_f(float x) {
    if (std::isnan(x)) return x;
    if (std::fabs(x) > 1.0f) return static_cast<float>(kNaN);
    const double d = x;
    // 1 - d and 1 + d are exact for |d| >= 1/2 and their product then is too.
    return static_cast<float>(atan2_d(d, std::sqrt((1.0 - d) * (1.0 + d))));
}

float acos_f(float x) {
    if (std::isnan(x)) return x;
    if (std::fabs(x) > 1.0f) return static_cast<float>(kNaN);
    const double d = x;
    return static_cast<float>(atan2_d(std::sqrt((1.0 - d) * (1.0 + d)), d));
}

float atan_f(float x) {
    if (std::isnan(x)) return x;
    return static_cast<float>(atan2_d(x, 1.0));
}

float atan2_f(float y, float x) { return static_cast<float>(atan2_d(y, x)); }

float exp_f(float x) {
    if (std::isnan(x)) return x;
    if (x > kExpOverflow) return kInfF;
    if (x < kExpUnderflow) return 0.0f;
    return static_cast<float>(exp_d(x));
}

float log_f(float x) {
    if (std::isnan(x)) return x;
    if (x < 0.0f) return static_cast<float>(kNaN);
    if (x == 0.0f) return -kInfF;
    if (std::isinf(x)) return x;
    return static_cast<float>(log_d(x));
}

float float_math_detail::pow_full(float x, float y) {
    const double t = static_cast<double>(y) * log_d(x);
    if (t > kExpOverflow) return kInfF;
    if (t < kExpUnderflow) return 0.0f;
    return static_cast<float>(exp_d(t));
}

float float_math_detail::pow_special(float x, float y) {
    if (y == 0.0f || x == 1.0f) return 1.0f;
    if (std::isnan(x) || std::isnan(y)) return x + y;
    const float ax = std::fabs(x);
    if (std::isinf(y)) {
        if (ax == 1.0f) return 1.0f;
        return (ax < 1.0f) == (y < 0.0f) ? kInfF : 0.0f;
    }
    const bool odd = is_odd_integer(y);
    if (x == 0.0f) {
        if (y < 0.0f) return odd ? std::copysign(kInfF, x) : kInfF;
        return odd ? x : 0.0f;
    }
    if (std::isinf(x)) {
        const float mag = y < 0.0f ? 0.0f : kInfF;
        return (x < 0.0f && odd) ? -mag : mag;
    }
    bool negate = false;
    if (x < 0.0f) {
        if (std::floor(y) != y) return static_cast<float>(kNaN);
        negate = odd;
    }
    const double t = static_cast<double>(y) * log_d(ax);
    float v;
    if (t > kExpOverflow) {
        v = kInfF;
    } else if (t < kExpUnderflow) {
        v = 0.0f;
    } else {
        v = static_cast<float>(exp_d(t));
    }
    return negate ? -v : v;
}

}  // namespace tw
