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
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tw {

// The sine, cosine and power sit in this header so that a call costs no jump,
// a sine and cosine of the same angle side by side share one reduction and
// two powers of one base share one logarithm; the operations and their order
// are those of the out-of-line versions (tan_f, exp_f and log_f use the same
// inline pieces), so the bits are the same wherever they are inlined.
// Arguments of magnitude 2^20 and more take the exact reduction out of line,
// and pow's special cases sit out of line too.
namespace float_math_detail {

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

// 0 < |x| < 2^20, in one unsigned comparison of the bits (zero wraps round
// to the top): the arguments that take the inline reduction and need no
// check for zero, infinity or NaN.
inline bool nonzero_below_limit(float x) {
    return (std::bit_cast<uint32_t>(x) & 0x7FFFFFFFu) - 1u < 0x49800000u - 1u;
}
// |x| < 2^20, zero included; false for infinities and NaN.
inline bool below_limit(float x) {
    return (std::bit_cast<uint32_t>(x) & 0x7FFFFFFFu) < 0x49800000u;
}

// x = k pi/32 + r with |r| <= about pi/64 for |x| < 2^20; returns r and
// k mod 64. k is read from the low bits of the shifted sum (k mod 64 is
// there in two's complement, the 2^51 bit lies far above) rather than by a
// conversion of the rounded double, which is slower; the rounded double is
// the same round_to_int value.
inline double reduce32_small(float x, int& k) {
    const double d = x;
    const double shifted = d * k32OverPi + kRoundShift;
    const double kd = shifted - kRoundShift;
    k = static_cast<int>(std::bit_cast<uint64_t>(shifted) & 63u);
    return ((d - kd * kPio32_1) - kd * kPio32_2) - kd * kPio32_3;
}

// x = k pi/32 + r with |r| <= about pi/64; returns r and k mod 64.
inline double reduce32(float x, int& k) {
    if (!(std::fabs(x) < kCodyWaiteLimit)) return reduce32_large(x, k);
    return reduce32_small(x, k);
}

// Two doubles side by side: the sine and cosine halves below run the same
// IEEE operations in the two lanes of one vector instead of one after the
// other (each lane is an ordinary double operation, rounded as before, and
// fp-contract is off, so no lane fuses a multiply into an add).
typedef double SinCosLanes __attribute__((vector_size(16)));

// {sin(k pi/32), cos(k pi/32)} and {cos(k pi/32), -sin(k pi/32)} for k =
// 0..63, built from kSinTable (negation is exact).
struct alignas(16) SinCosPair { double a; double b; };
struct SinCosPairTables { SinCosPair sc[64]; SinCosPair cns[64]; };
inline constexpr SinCosPairTables kSinCosPairs = [] {
    SinCosPairTables t{};
    for (int k = 0; k < 64; ++k) {
        t.sc[k] = {kSinTable[k], kSinTable[(k + 16) & 63]};
        t.cns[k] = {kSinTable[(k + 16) & 63], -kSinTable[k]};
    }
    return t;
}();
inline SinCosLanes load_pair(const SinCosPair& p) { return SinCosLanes{p.a, p.b}; }

// {sin r - r, cos r - 1} for |r| <= about pi/64 (Taylor through r^9 and
// r^8; the next terms are below 1e-19). Lane 0 is
//   r z ((-1/6 + z/120) + z^2 (-1/5040 + z/362880)),
// lane 1 is
//   z ((-1/2 + z/24) + z^2 (-1/720 + z/40320)).
inline SinCosLanes small_sin_cos(double r) {
    const double z = r * r;
    const double z2 = z * z;
    const SinCosLanes lo = SinCosLanes{-0x1.5555555555555p-3, -0x1p-1} +
                           z * SinCosLanes{0x1.1111111111111p-7, 0x1.5555555555555p-5};
    const SinCosLanes hi = SinCosLanes{-0x1.a01a01a01a01ap-13, -0x1.6c16c16c16c17p-10} +
                           z * SinCosLanes{0x1.71de3a556c734p-19, 0x1.a01a01a01a01ap-16};
    return SinCosLanes{r * z, z} * (lo + z2 * hi);
}

// sin(a + r) = sin a + (sin a (cos r - 1) + cos a sin r) and
// cos(a + r) = cos a + (cos a (cos r - 1) - sin a sin r) with a = k pi/32
// from the table, as lanes 0 and 1, before the final rounding. The second
// lane adds (-sin a) sin r, which is the subtraction exactly.
inline SinCosLanes sin_cos_at(int k, double r, const SinCosLanes& t) {
    const double sin_r = r + t[0];
    const SinCosLanes sc = load_pair(kSinCosPairs.sc[k]);
    const SinCosLanes cns = load_pair(kSinCosPairs.cns[k]);
    return sc + (sc * t[1] + cns * sin_r);
}

struct SinCosD { double sin; double cos; };
// For a finite x.
inline SinCosD sin_cos_d(float x) {
    int k;
    const double r = reduce32(x, k);
    const SinCosLanes v = sin_cos_at(k, r, small_sin_cos(r));
    return {v[0], v[1]};
}
// For |x| < 2^20.
inline SinCosLanes sin_cos_small(float x) {
    int k;
    const double r = reduce32_small(x, k);
    return sin_cos_at(k, r, small_sin_cos(r));
}

// sin_cos_small for two arguments at once, one in each lane: every step is
// the one the single-argument path takes, in the same order, so each lane
// ends with the same doubles. The cosine's table step subtracts sin a sin r
// where the single path adds (-sin a) sin r: the same IEEE result.
inline void sin_cos_small_pair(float a, float b, SinCosLanes& s, SinCosLanes& c) {
    // Constants as whole vectors: one load each instead of a broadcast.
    const auto both = [](double v) { return SinCosLanes{v, v}; };
    const SinCosLanes d = {static_cast<double>(a), static_cast<double>(b)};
    const SinCosLanes shifted = d * both(k32OverPi) + both(kRoundShift);
    const SinCosLanes kd = shifted - both(kRoundShift);
    const int ka = static_cast<int>(std::bit_cast<uint64_t>(shifted[0]) & 63u);
    const int kb = static_cast<int>(std::bit_cast<uint64_t>(shifted[1]) & 63u);
    const SinCosLanes r = ((d - kd * both(kPio32_1)) - kd * both(kPio32_2)) - kd * both(kPio32_3);
    const SinCosLanes z = r * r;
    const SinCosLanes z2 = z * z;
    const SinCosLanes sin_poly =
        (r * z) * ((both(-0x1.5555555555555p-3) + z * both(0x1.1111111111111p-7)) +
                   z2 * (both(-0x1.a01a01a01a01ap-13) + z * both(0x1.71de3a556c734p-19)));
    const SinCosLanes cos_poly =
        z * ((both(-0x1p-1) + z * both(0x1.5555555555555p-5)) +
             z2 * (both(-0x1.6c16c16c16c17p-10) + z * both(0x1.a01a01a01a01ap-16)));
    const SinCosLanes sin_r = r + sin_poly;
    const SinCosLanes sin_a = {kSinCosPairs.sc[ka].a, kSinCosPairs.sc[kb].a};
    const SinCosLanes cos_a = {kSinCosPairs.sc[ka].b, kSinCosPairs.sc[kb].b};
    s = sin_a + (sin_a * cos_poly + cos_a * sin_r);
    c = cos_a + (cos_a * cos_poly - sin_a * sin_r);
}

// The arguments the inline paths leave out: zero (sine only), infinities,
// NaN and magnitudes of 2^20 and more. Out of line, so the inline paths
// stay short.
float sin_rare(float x);
float cos_rare(float x);
void sincos_rare(float x, float& s, float& c);

// 2^n for -1022 <= n <= 1023, by building the exponent field.
inline double pow2_int(int n) {
    return std::bit_cast<double>(static_cast<uint64_t>(n + 1023) << 52);
}

// exp and log in double, here so that pow inlines; exp_f and log_f use them too.

inline constexpr double kExp2Table[32] = {  // 2^(j/32)
    0x1p+0,               0x1.059b0d3158574p+0, 0x1.0b5586cf9890fp+0, 0x1.11301d0125b51p+0,
    0x1.172b83c7d517bp+0, 0x1.1d4873168b9aap+0, 0x1.2387a6e756238p+0, 0x1.29e9df51fdee1p+0,
    0x1.306fe0a31b715p+0, 0x1.371a7373aa9cbp+0, 0x1.3dea64c123422p+0, 0x1.44e086061892dp+0,
    0x1.4bfdad5362a27p+0, 0x1.5342b569d4f82p+0, 0x1.5ab07dd485429p+0, 0x1.6247eb03a5585p+0,
    0x1.6a09e667f3bcdp+0, 0x1.71f75e8ec5f74p+0, 0x1.7a11473eb0187p+0, 0x1.82589994cce13p+0,
    0x1.8ace5422aa0dbp+0, 0x1.93737b0cdc5e5p+0, 0x1.9c49182a3f090p+0, 0x1.a5503b23e255dp+0,
    0x1.ae89f995ad3adp+0, 0x1.b7f76f2fb5e47p+0, 0x1.c199bdd85529cp+0, 0x1.cb720dcef9069p+0,
    0x1.d5818dcfba487p+0, 0x1.dfc97337b9b5fp+0, 0x1.ea4afa2a490dap+0, 0x1.f50765b6e4540p+0};
inline constexpr double k32OverLn2 = 0x1.71547652b82fep+5;
// ln2/32 = hi + lo; hi has 40 significant bits, so n hi is exact for |n| < 2^13.
inline constexpr double kLn2o32Hi = 0x1.62e42fefa4p-6;
inline constexpr double kLn2o32Lo = -0x1.8432a1b0e2634p-48;
// e^t rounds to +inf in float above this and to +0 below the other.
inline constexpr double kExpOverflow = 100.0;
inline constexpr double kExpUnderflow = -105.0;

// e^t for kExpUnderflow <= t <= kExpOverflow: t = (32 m + j) ln2/32 + r with
// |r| <= ln2/64, e^t = 2^m 2^(j/32) e^r (Taylor through r^6).
inline double exp_d(double t) {
    // n = round_to_int(t 32/ln2), read back as an integer from the low bits
    // of the shifted sum (the 2^51 bit lies above the low 32) rather than
    // by a conversion, which is slower; 32 m = n - j exactly, so m is n
    // shifted arithmetically.
    const double shifted = t * k32OverLn2 + kRoundShift;
    const double n = shifted - kRoundShift;
    const double r = (t - n * kLn2o32Hi) - n * kLn2o32Lo;
    const int ni = static_cast<int32_t>(static_cast<uint32_t>(std::bit_cast<uint64_t>(shifted)));
    const int j = ni & 31;
    const int m = ni >> 5;
    const double r2 = r * r;
    const double p = r + r2 * ((0x1p-1 + r * 0x1.5555555555555p-3) +
                               r2 * ((0x1.5555555555555p-5 + r * 0x1.1111111111111p-7) +
                                     r2 * 0x1.6c16c16c16c17p-10));
    return (kExp2Table[j] + kExp2Table[j] * p) * pow2_int(m);
}


struct LogEntry { double inv; double neg_log_inv; };
// For k = 90..181: the inverse of c = k/128 rounded to 24 bits, and
// -log(that inverse). k = 128 holds exactly 1 and 0.
inline constexpr LogEntry kLogTable[92] = {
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
inline constexpr double kLn2Hi = 0x1.62e42fefa4p-1;
inline constexpr double kLn2Lo = -0x1.8432a1b0e2634p-43;

// The nearest table point k = round(128 m) for the bits mb of a float m in
// [sqrt(1/2), sqrt 2) (exponent field 126 or 127), in integer steps: 128 m +
// 1/2 is exact in double and positive, so converting it to int truncates to
// this same rounding of the 24-bit significand, and the table load no longer
// waits on a conversion.
inline int log_table_index(uint32_t mb) {
    const uint32_t sig = (mb & 0x7FFFFFu) | 0x800000u;
    const uint32_t shift = 17u - ((mb >> 23) & 1u);  // 16 for m in [1, 2), 17 below 1
    return static_cast<int>((sig + (1u << (shift - 1u))) >> shift);
}

// x = 2^e m with sqrt(1/2) <= m < sqrt 2 and m = c (1 + r) with c = k/128 the
// nearest table point, r = m inv - 1 exact (both factors have 24 bits, and
// the product lies within 0.006 of 1), |r| < 0.0056.
struct LogSplit {
    double ed;
    double r;
    const LogEntry* entry;
};
inline LogSplit log_split(float x) {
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
    const uint32_t mb = bits - (static_cast<uint32_t>(shifted) << 23);
    const double m = std::bit_cast<float>(mb);
    const LogEntry* t = &kLogTable[log_table_index(mb) - 90];
    return {static_cast<double>(e), m * t->inv - 1.0, t};
}

// log x for a positive finite float x: e ln2 - log inv + log1p r (Taylor
// through r^8).
inline double log_d(float x) {
    const LogSplit s = log_split(x);
    const double r = s.r;
    const double r2 = r * r;
    const double r4 = r2 * r2;
    const double p = r + r2 * (((-0x1p-1 + r * 0x1.5555555555555p-2) + r2 * (-0x1p-2 + r * 0x1.999999999999ap-3)) +
                               r4 * ((-0x1.5555555555555p-3 + r * 0x1.2492492492492p-3) + r2 * -0x1p-3));
    return (s.ed * kLn2Hi + s.entry->neg_log_inv) + (s.ed * kLn2Lo + p);
}


float pow_special(float x, float y);

// x^y for 0 < x < inf and a finite y: e^(y log x) in full, rounded once.
// Out of line: pow_f needs it for few arguments, and the inline path stays
// short.
float pow_full(float x, float y);

// The same x^y by shorter series: log1p through r^4 and e^q through q^5, the
// table steps as in log_d and exp_d, and ln2 and ln2/32 as single doubles.
// v is the result in double and w a bound on its distance from pow_full's
// double before the rounding: the cut log series is within |r|^5/5 < 1.1e-12
// of log1p r and the two logs' roundings and constants add under 1e-13 (|y|
// times that once multiplied); the two roundings of t add under 1.5e-14
// while |t| < 80, the single ln2/32 under 1.4e-14, the cut exp series 2.3e-15
// and the exps' roundings under 1e-15, all relative; w = v (|y| 2^-39 +
// 2^-44) is about 1.5 times that. in_range is false for |t| of 80 or more,
// where v is not computed.
struct PowEstimate {
    double v;
    double w;
    bool in_range;
};
inline PowEstimate pow_estimate(float x, float y) {
    const LogSplit s = log_split(x);
    const double r = s.r;
    const double r2 = r * r;
    const double lg = (s.ed * 0x1.62e42fefa39efp-1 + s.entry->neg_log_inv) +
                      (r + r2 * ((-0x1p-1 + r * 0x1.5555555555555p-2) + r2 * -0x1p-2));
    const double yd = y;
    const double t = yd * lg;
    if (!(std::fabs(t) < 80.0)) return {0.0, 0.0, false};
    const double shifted = t * k32OverLn2 + kRoundShift;
    const double n = shifted - kRoundShift;
    const double q = t - n * 0x1.62e42fefa39efp-6;
    const int ni = static_cast<int32_t>(static_cast<uint32_t>(std::bit_cast<uint64_t>(shifted)));
    const double q2 = q * q;
    const double p = q + q2 * ((0x1p-1 + q * 0x1.5555555555555p-3) +
                               q2 * (0x1.5555555555555p-5 + q * 0x1.1111111111111p-7));
    const double tj = kExp2Table[ni & 31];
    const double v = (tj + tj * p) * pow2_int(ni >> 5);
    return {v, v * (std::fabs(yd) * 0x1p-39 + 0x1p-44), true};
}

// Where every double within w of the estimate rounds to one and the same
// float, pow_full rounds to it as well: it is returned in out. Otherwise
// (about one call in 20000 for |y| near 1, and for |t| of 80 or more) the
// function returns false and pow_full decides.
inline bool pow_rounds_early(float x, float y, float& out) {
    const PowEstimate e = pow_estimate(x, y);
    if (!e.in_range) return false;
    // Both are positive normal floats here, so equal values are equal bits.
    const float lo = static_cast<float>(e.v - e.w);
    const float hi = static_cast<float>(e.v + e.w);
    if (lo != hi) return false;
    out = lo;
    return true;
}

}  // namespace float_math_detail

inline float sin_f(float x) {
    if (!float_math_detail::nonzero_below_limit(x)) return float_math_detail::sin_rare(x);
    return static_cast<float>(float_math_detail::sin_cos_small(x)[0]);
}

inline float cos_f(float x) {
    if (!float_math_detail::below_limit(x)) return float_math_detail::cos_rare(x);
    return static_cast<float>(float_math_detail::sin_cos_small(x)[1]);
}

// s = sin_f(x) and c = cos_f(x), bit for bit, from one reduction.
inline void sincos_f(float x, float& s, float& c) {
    if (!float_math_detail::below_limit(x)) {
        float_math_detail::sincos_rare(x, s, c);
        return;
    }
    // A zero angle is common (a pose's unused roll or pitch): its sine is the
    // zero itself, sign kept, and its cosine is exactly 1, which is what the
    // polynomial below gives too, so skipping it changes no bit.
    if (x == 0.0f) {
        s = x;
        c = 1.0f;
        return;
    }
    const float_math_detail::SinCosLanes v = float_math_detail::sin_cos_small(x);
    s = static_cast<float>(v[0]);
    c = static_cast<float>(v[1]);
}

// sincos_f(a, sa, ca) and sincos_f(b, sb, cb), bit for bit, with the two
// polynomials side by side (a rotation from two angles needs both).
inline void sincos_pair_f(float a, float b, float& sa, float& ca, float& sb, float& cb) {
    if (!float_math_detail::nonzero_below_limit(a) || !float_math_detail::nonzero_below_limit(b)) {
        sincos_f(a, sa, ca);
        sincos_f(b, sb, cb);
        return;
    }
    float_math_detail::SinCosLanes s;
    float_math_detail::SinCosLanes c;
    float_math_detail::sin_cos_small_pair(a, b, s, c);
    sa = static_cast<float>(s[0]);
    ca = static_cast<float>(c[0]);
    sb = static_cast<float>(s[1]);
    cb = static_cast<float>(c[1]);
}

// x^y. A positive finite x with a finite y (the game's case) goes straight
// to e^(y log x): by the shorter series where they already decide the float,
// else in full, with the same bits either way; every other pair, with its
// signed-zero, infinity and negative-base rules, is out of line. y = 0 and
// x = 1 need no test here: log 1 is exactly 0 and e^(+-0) exactly 1.
inline float pow_f(float x, float y) {
    using namespace float_math_detail;
    const uint32_t xb = std::bit_cast<uint32_t>(x);
    const uint32_t ya = std::bit_cast<uint32_t>(y) & 0x7FFFFFFFu;
    // 0 < x < inf (a zero wraps round to the top) and |y| < inf.
    if (xb - 1u < 0x7F7FFFFFu && ya < 0x7F800000u) {
        float early;
        if (pow_rounds_early(x, y, early)) return early;
        return pow_full(x, y);
    }
    return pow_special(x, y);
}

float tan_f(float x);
float asin_f(float x);
float acos_f(float x);
float atan_f(float x);
float atan2_f(float y, float x);
float exp_f(float x);
float log_f(float x);

// A double argument would be cut to float silently; callers convert on
// purpose (and an int argument is refused as ambiguous).
float sin_f(double) = delete;
float cos_f(double) = delete;
void sincos_f(double, float&, float&) = delete;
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
