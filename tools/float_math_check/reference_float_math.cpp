// The frozen float functions; see reference_float_math.h.
#include "tools/float_math_check/reference_float_math.h"

#include <bit>
#include <cstdint>
#include <limits>

namespace tw::frozen {
namespace {

using reference_detail::round_to_int;
using reference_detail::SinCosD;
using reference_detail::sin_cos_d;
using reference_detail::k32OverPi;
using reference_detail::kPio32_1;
using reference_detail::kPio32_2;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr float kInfF = std::numeric_limits<float>::infinity();

// 2^n for -1022 <= n <= 1023, by building the exponent field.
inline double pow2_int(int n) {
    return std::bit_cast<double>(static_cast<uint64_t>(n + 1023) << 52);
}

// ---------------------------------------------------------------- sin, cos --

constexpr double kPio2 = 0x1.921fb54442d18p+0;
constexpr double kPio4 = 0x1.921fb54442d18p-1;
constexpr double kPi = 0x1.921fb54442d18p+1;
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

constexpr double kAtan2Offset[4] = {0.0, kPio2, kPi, kPio2};
constexpr double kAtan2Sign[4] = {1.0, -1.0, -1.0, 1.0};

// atan2 over doubles that came from floats (so no quotient over- or
// underflows), with every signed-zero and infinity case of std::atan2.
double atan2_d(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) return x + y;
    const bool x_neg = std::signbit(x);
    if (y == 0.0) return x_neg ? std::copysign(kPi, y) : y;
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

// -------------------------------------------------------------------- exp --

constexpr double kExp2Table[32] = {  // 2^(j/32)
    0x1p+0,               0x1.059b0d3158574p+0, 0x1.0b5586cf9890fp+0, 0x1.11301d0125b51p+0,
    0x1.172b83c7d517bp+0, 0x1.1d4873168b9aap+0, 0x1.2387a6e756238p+0, 0x1.29e9df51fdee1p+0,
    0x1.306fe0a31b715p+0, 0x1.371a7373aa9cbp+0, 0x1.3dea64c123422p+0, 0x1.44e086061892dp+0,
    0x1.4bfdad5362a27p+0, 0x1.5342b569d4f82p+0, 0x1.5ab07dd485429p+0, 0x1.6247eb03a5585p+0,
    0x1.6a09e667f3bcdp+0, 0x1.71f75e8ec5f74p+0, 0x1.7a11473eb0187p+0, 0x1.82589994cce13p+0,
    0x1.8ace5422aa0dbp+0, 0x1.93737b0cdc5e5p+0, 0x1.9c49182a3f090p+0, 0x1.a5503b23e255dp+0,
    0x1.ae89f995ad3adp+0, 0x1.b7f76f2fb5e47p+0, 0x1.c199bdd85529cp+0, 0x1.cb720dcef9069p+0,
    0x1.d5818dcfba487p+0, 0x1.dfc97337b9b5fp+0, 0x1.ea4afa2a490dap+0, 0x1.f50765b6e4540p+0};
constexpr double k32OverLn2 = 0x1.71547652b82fep+5;
// ln2/32 = hi + lo; hi has 40 significant bits, so n hi is exact for |n| < 2^13.
constexpr double kLn2o32Hi = 0x1.62e42fefa4p-6;
constexpr double kLn2o32Lo = -0x1.8432a1b0e2634p-48;
// e^t rounds to +inf in float above this and to +0 below the other.
constexpr double kExpOverflow = 100.0;
constexpr double kExpUnderflow = -105.0;

// e^t for kExpUnderflow <= t <= kExpOverflow: t = (32 m + j) ln2/32 + r with
// |r| <= ln2/64, e^t = 2^m 2^(j/32) e^r (Taylor through r^6).
inline double exp_d(double t) {
    const double n = round_to_int(t * k32OverLn2);
    const double r = (t - n * kLn2o32Hi) - n * kLn2o32Lo;
    const int ni = static_cast<int>(n);
    const int j = ni & 31;
    const int m = (ni - j) / 32;
    const double r2 = r * r;
    const double p = r + r2 * ((0x1p-1 + r * 0x1.5555555555555p-3) +
                               r2 * ((0x1.5555555555555p-5 + r * 0x1.1111111111111p-7) +
                                     r2 * 0x1.6c16c16c16c17p-10));
    return (kExp2Table[j] + kExp2Table[j] * p) * pow2_int(m);
}

// -------------------------------------------------------------------- log --

struct LogEntry { double inv; double neg_log_inv; };
// For k = 90..181: the inverse of c = k/128 rounded to 24 bits, and
// -log(that inverse). k = 128 holds exactly 1 and 0.
constexpr LogEntry kLogTable[92] = {
    {0x1.6c16c2p+0, -0x1.68ac8589c6a0fp-2}, {0x1.681682p+0, -0x1.5d5bdfa595f2ap-2},
    {0x1.642c86p+0, -0x1.522ae1b38a3d5p-2}, {0x1.605816p+0, -0x1.4718dc171c41bp-2},
    {0x1.5c9882p+0, -0x1.3c2525533317bp-2}, {0x1.58ed24p+0, -0x1.314f20fd35cd3p-2},
    {0x1.555556p+0, -0x1.269623134db8ap-2}, {0x1.51d07ep+0, -0x1.1bf99425a6b8cp-2},
    {0x1.4e5e0ap+0, -0x1.1178e6c27e478p-2}, {0x1.4afd6ap+0, -0x1.071385f4d5862p-2},
    {0x1.47ae14p+0, -0x1.f991c3cb3b370p-3}, {0x1.446f86p+0, -0x1.e530edde7100ep-3},
    {0x1.414142p+0, -0x1.d10383e655e65p-3}, {0x1.3e22ccp+0, -0x1.bd0874c3bd8abp-3},
    {0x1.3b13b2p+0, -0x1.a93ed8c8ad9cap-3}, {0x1.381382p+0, -0x1.95a5b2ef70165p-3},
    {0x1.3521d0p+0, -0x1.823c18551a3bep-3}, {0x1.323e34p+0, -0x1.6f01247756aaap-3},
    {0x1.2f684cp+0, -0x1.5bf407b543db1p-3}, {0x1.2c9fb4p+0, -0x1.4913d2733b540p-3},
    {0x1.29e412p+0, -0x1.365fc6c159004p-3}, {0x1.27350cp+0, -0x1.23d715e49c1f7p-3},
    {0x1.24924ap+0, -0x1.1178ee227e458p-3}, {0x1.21fb78p+0, -0x1.fe89129dbd565p-4},
    {0x1.1f7048p+0, -0x1.da727838446a0p-4}, {0x1.1cf06ap+0, -0x1.b6ac7c9ad5ad1p-4},
    {0x1.1a7b96p+0, -0x1.9335e4d594988p-4}, {0x1.181182p+0, -0x1.700d3deeac089p-4},
    {0x1.15b1e6p+0, -0x1.4d31165207eacp-4}, {0x1.135c82p+0, -0x1.2aa0580471746p-4},
    {0x1.111112p+0, -0x1.08599959e39a5p-4}, {0x1.0ecf56p+0, -0x1.ccb7265ddb24dp-5},
    {0x1.0c9714p+0, -0x1.894a8349fb262p-5}, {0x1.0a6810p+0, -0x1.466ad942de386p-5},
    {0x1.084210p+0, -0x1.0415c89e74404p-5}, {0x1.0624dep+0, -0x1.8492858c8c979p-6},
    {0x1.041042p+0, -0x1.0205a38935667p-6}, {0x1.020408p+0, -0x1.01014f588de6dp-7},
    {0x1p+0, 0x0p+0},                       {0x1.fc07f0p-1, 0x1.fe02b6b106791p-8},
    {0x1.f81f82p-1, 0x1.fc0a890fc03e4p-7},  {0x1.f4465ap-1, 0x1.7b91acfd5b11cp-6},
    {0x1.f07c20p-1, 0x1.f82990e783380p-6},  {0x1.ecc07cp-1, 0x1.39e86e1febd8dp-5},
    {0x1.e9131ap-1, 0x1.77459be32dd23p-5},  {0x1.e573acp-1, 0x1.b42de091971d5p-5},
    {0x1.e1e1e2p-1, 0x1.f0a30a01162a7p-5},  {0x1.de5d6ep-1, 0x1.1653710a37ae3p-4},
    {0x1.dae608p-1, 0x1.341d7461bd1ddp-4},  {0x1.d77b66p-1, 0x1.51b06dd061852p-4},
    {0x1.d41d42p-1, 0x1.6f0d272e56b4dp-4},  {0x1.d0cb58p-1, 0x1.8c3465e319b45p-4},
    {0x1.cd8568p-1, 0x1.a926d8a4ad570p-4},  {0x1.ca4b30p-1, 0x1.c5e54bf5bc748p-4},
    {0x1.c71c72p-1, 0x1.e27074e2af2e8p-4},  {0x1.c3f8f0p-1, 0x1.fec9141dbeabbp-4},
    {0x1.c0e070p-1, 0x1.0d77e8cd08e5ap-3},  {0x1.bdd2b8p-1, 0x1.1b72b012f67a8p-3},
    {0x1.bacf92p-1, 0x1.29552c41ff52ep-3},  {0x1.b7d6c4p-1, 0x1.371fc161e8f75p-3},
    {0x1.b4e81cp-1, 0x1.44d2b38cb7d29p-3},  {0x1.b20364p-1, 0x1.526e5e5a1b438p-3},
    {0x1.af286cp-1, 0x1.5ff3060a793d5p-3},  {0x1.ac5702p-1, 0x1.6d60fce19d21fp-3},
    {0x1.a98ef6p-1, 0x1.7ab890410d909p-3},  {0x1.a6d01ap-1, 0x1.87fa08620c915p-3},
    {0x1.a41a42p-1, 0x1.9525a80f456b8p-3},  {0x1.a16d40p-1, 0x1.a23bbffe2b567p-3},
    {0x1.9ec8eap-1, 0x1.af3c91880bffep-3},  {0x1.9c2d14p-1, 0x1.bc286be2d8cecp-3},
    {0x1.99999ap-1, 0x1.c8ff7a79a9a26p-3},  {0x1.970e50p-1, 0x1.d5c21434fbb98p-3},
    {0x1.948b10p-1, 0x1.e27075e2af2e7p-3},  {0x1.920fb4p-1, 0x1.ef0adfddc5940p-3},
    {0x1.8f9c18p-1, 0x1.fb918bd5e3e44p-3},  {0x1.8d3018p-1, 0x1.04025b6b4d04ap-2},
    {0x1.8acb90p-1, 0x1.0a3250a7390f0p-2},  {0x1.886e60p-1, 0x1.1058bd1ae4ae2p-2},
    {0x1.861862p-1, 0x1.1675c97aba611p-2},  {0x1.83c978p-1, 0x1.1c898b36999fdp-2},
    {0x1.818182p-1, 0x1.22941e6cf7969p-2},  {0x1.7f4060p-1, 0x1.2895a0bde86a4p-2},
    {0x1.7d05f4p-1, 0x1.2e8e2bee11d31p-2},  {0x1.7ad220p-1, 0x1.347ddb2987d59p-2},
    {0x1.78a4c8p-1, 0x1.3a64c596945eap-2},  {0x1.767dcep-1, 0x1.404309206a7e5p-2},
    {0x1.745d18p-1, 0x1.4618ba21c5ecap-2},  {0x1.724288p-1, 0x1.4be5f937778a1p-2},
    {0x1.702e06p-1, 0x1.51aad7c2df82ep-2},  {0x1.6e1f76p-1, 0x1.5767736c55a74p-2},
    {0x1.6c16c2p-1, 0x1.5d1bda55809d0p-2},  {0x1.6a13cep-1, 0x1.62c82c939c7a3p-2}};
// ln2 = hi + lo; hi has 40 significant bits, so e hi is exact for any exponent.
constexpr double kLn2Hi = 0x1.62e42fefa4p-1;
constexpr double kLn2Lo = -0x1.8432a1b0e2634p-43;

// log x for a positive finite float x: x = 2^e m with sqrt(1/2) <= m < sqrt 2,
// m = c (1 + r) with c = k/128 the nearest table point and r = m inv - 1 exact
// (both factors have 24 bits), log x = e ln2 - log inv + log1p r, |r| < 0.006
// (Taylor through r^8).
double log_d(float x) {
    uint32_t bits = std::bit_cast<uint32_t>(x);
    int e = 0;
    if ((bits >> 23) == 0) {  // subnormal: scale into the normal range
        bits = std::bit_cast<uint32_t>(x * 0x1p25f);
        e = -25;
    }
    // Subtracting the bits of sqrt(1/2) and shifting gives the exponent that
    // puts m in [sqrt(1/2), sqrt 2); m's bits are x's with that exponent
    // taken out.
    const int32_t shifted = static_cast<int32_t>(bits - 0x3F3504F3u) >> 23;
    e += shifted;
    const double m = std::bit_cast<float>(bits - (static_cast<uint32_t>(shifted) << 23));
    const int k = static_cast<int>(m * 128.0 + 0.5);
    const LogEntry& t = kLogTable[k - 90];
    const double r = m * t.inv - 1.0;
    const double r2 = r * r;
    const double r4 = r2 * r2;
    const double p = r + r2 * (((-0x1p-1 + r * 0x1.5555555555555p-2) + r2 * (-0x1p-2 + r * 0x1.999999999999ap-3)) +
                               r4 * ((-0x1.5555555555555p-3 + r * 0x1.2492492492492p-3) + r2 * -0x1p-3));
    const double ed = e;
    return (ed * kLn2Hi + t.neg_log_inv) + (ed * kLn2Lo + p);
}

bool is_odd_integer(float y) {
    // Every float of magnitude 2^24 or more is an even integer.
    if (!(std::fabs(y) < 0x1p24f)) return false;
    const int64_t i = static_cast<int64_t>(y);
    return static_cast<float>(i) == y && (i & 1) != 0;
}

}  // namespace

namespace reference_detail {

double reduce32_large(float x, int& k) {
    int q;
    const double r = reduce_large(x, q);  // |r| <= pi/4: one more step
    const double j = round_to_int(r * k32OverPi);
    k = (q * 16 + static_cast<int>(j)) & 63;
    return (r - j * kPio32_1) - j * kPio32_2;
}

}  // namespace reference_detail


float reference_tan_f(float x) {
    if (!std::isfinite(x)) return x - x;
    if (x == 0.0f) return x;  // keeps the sign of zero
    const SinCosD v = sin_cos_d(x);
    return static_cast<float>(v.sin / v.cos);
}

float reference_asin_f(float x) {
    if (std::isnan(x)) return x;
    if (std::fabs(x) > 1.0f) return static_cast<float>(kNaN);
    const double d = x;
    // 1 - d and 1 + d are exact for |d| >= 1/2 and their product then is too.
    return static_cast<float>(atan2_d(d, std::sqrt((1.0 - d) * (1.0 + d))));
}

float reference_acos_f(float x) {
    if (std::isnan(x)) return x;
    if (std::fabs(x) > 1.0f) return static_cast<float>(kNaN);
    const double d = x;
    return static_cast<float>(atan2_d(std::sqrt((1.0 - d) * (1.0 + d)), d));
}

float reference_atan_f(float x) {
    if (std::isnan(x)) return x;
    return static_cast<float>(atan2_d(x, 1.0));
}

float reference_atan2_f(float y, float x) { return static_cast<float>(atan2_d(y, x)); }

float reference_exp_f(float x) {
    if (std::isnan(x)) return x;
    if (x > kExpOverflow) return kInfF;
    if (x < kExpUnderflow) return 0.0f;
    return static_cast<float>(exp_d(x));
}

float reference_log_f(float x) {
    if (std::isnan(x)) return x;
    if (x < 0.0f) return static_cast<float>(kNaN);
    if (x == 0.0f) return -kInfF;
    if (std::isinf(x)) return x;
    return static_cast<float>(log_d(x));
}

float reference_pow_f(float x, float y) {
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

}  // namespace tw::frozen
