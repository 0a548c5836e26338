#include "shared/base/float_math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace tw {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

uint32_t bits_of(float v) { return std::bit_cast<uint32_t>(v); }
float from_bits(uint32_t b) { return std::bit_cast<float>(b); }

// Distance of got from the exact value, in units of the float spacing at the
// exact value (the spacing of the binade, 2^-149 among the subnormals). An
// infinite got is right only if the exact value rounds to it.
double ulp_error(float got, long double exact) {
    if (std::isinf(got)) {
        const long double edge = 0x1.ffffffp127L;  // midpoint above the largest float
        return (std::signbit(got) ? exact <= -edge : exact >= edge) ? 0.0 : 1e9;
    }
    const long double a = std::fabs(exact);
    int e = 0;
    std::frexp(static_cast<double>(a), &e);  // a in [2^(e-1), 2^e)
    const int ulp_exp = std::max(e - 1 - 23, -149);
    return static_cast<double>(std::fabs(static_cast<long double>(got) - exact) /
                               std::ldexp(1.0L, ulp_exp));
}

struct RefCase {
    std::string name;
    std::vector<float> args;
    float want;
};

std::vector<RefCase> load_reference() {
    std::ifstream in(std::string(TW_TEST_DATA_DIR) + "/float_math_reference.txt");
    std::vector<RefCase> out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ls(line);
        RefCase c;
        ls >> c.name;
        std::vector<uint32_t> words;
        std::string w;
        while (ls >> w) words.push_back(static_cast<uint32_t>(std::stoul(w, nullptr, 16)));
        for (size_t i = 0; i + 1 < words.size(); ++i) c.args.push_back(from_bits(words[i]));
        c.want = from_bits(words.back());
        out.push_back(c);
    }
    return out;
}

float call(const RefCase& c) {
    const float x = c.args[0];
    if (c.name == "sin") return sin_f(x);
    if (c.name == "cos") return cos_f(x);
    if (c.name == "tan") return tan_f(x);
    if (c.name == "asin") return asin_f(x);
    if (c.name == "acos") return acos_f(x);
    if (c.name == "atan") return atan_f(x);
    if (c.name == "atan2") return atan2_f(x, c.args[1]);
    if (c.name == "exp") return exp_f(x);
    if (c.name == "log") return log_f(x);
    if (c.name == "pow") return pow_f(x, c.args[1]);
    ADD_FAILURE() << "unknown function " << c.name;
    return 0.0f;
}

// The reference file holds correctly rounded results computed at 120 digits
// for arguments that stress each reduction: multiples of pi/2 up to 2^26,
// huge arguments, the edges of exp's range, subnormals, log near 1, pow with
// negative bases. Every case must be correctly rounded.
TEST(FloatMath, CorrectlyRoundedOnTheReferenceTable) {
    const std::vector<RefCase> cases = load_reference();
    ASSERT_GT(cases.size(), 8000u);
    int wrong = 0;
    for (const RefCase& c : cases) {
        const float got = call(c);
        if (bits_of(got) != bits_of(c.want)) {
            ++wrong;
            ADD_FAILURE() << c.name << "(" << c.args[0] << (c.args.size() > 1 ? ", " + std::to_string(c.args[1]) : "")
                          << ") = " << got << " want " << c.want << std::hexfloat << " (" << got << " vs " << c.want
                          << ")";
        }
    }
    EXPECT_EQ(wrong, 0);
}

// One float bit pattern in every 4093 across the whole space (all signs,
// subnormals, infinities, NaNs), against the long double C library, which
// carries 64 bits: each result lies within one ulp of the exact value (the
// reference is far closer than that), and NaN exactly where the reference is.
template <class F, class R>
void sweep_unary(const char* name, F ours, R ref) {
    double worst = 0.0;
    float worst_x = 0.0f;
    for (uint64_t b = 0; b <= 0xFFFFFFFFu; b += 4093) {
        const float x = from_bits(static_cast<uint32_t>(b));
        const float got = ours(x);
        const long double want = ref(static_cast<long double>(x));
        if (std::isnan(want)) {
            ASSERT_TRUE(std::isnan(got)) << name << "(" << x << ") = " << got;
            continue;
        }
        ASSERT_FALSE(std::isnan(got)) << name << "(" << x << ")";
        const double err = ulp_error(got, want);
        if (err > worst) {
            worst = err;
            worst_x = x;
        }
    }
    EXPECT_LT(worst, 1.0) << name << " worst at " << std::hexfloat << worst_x;
}

TEST(FloatMath, WithinOneUlpAcrossTheFloatSpace) {
    sweep_unary("sin", [](float x) { return sin_f(x); }, [](long double x) { return sinl(x); });
    sweep_unary("cos", [](float x) { return cos_f(x); }, [](long double x) { return cosl(x); });
    sweep_unary("tan", [](float x) { return tan_f(x); }, [](long double x) { return tanl(x); });
    sweep_unary("asin", [](float x) { return asin_f(x); }, [](long double x) { return asinl(x); });
    sweep_unary("acos", [](float x) { return acos_f(x); }, [](long double x) { return acosl(x); });
    sweep_unary("atan", [](float x) { return atan_f(x); }, [](long double x) { return atanl(x); });
    sweep_unary("exp", [](float x) { return exp_f(x); }, [](long double x) { return expl(x); });
    sweep_unary("log", [](float x) { return log_f(x); }, [](long double x) { return logl(x); });
}

// Every float in [-8 pi, 8 pi] near a multiple of pi/2 and every float around
// the first 20000 multiples: the reduction keeps its accuracy where the
// reduced argument nearly cancels.
TEST(FloatMath, SinCosTanNearMultiplesOfHalfPi) {
    double worst = 0.0;
    for (int k = -20000; k <= 20000; ++k) {
        const float c = static_cast<float>(k * 1.57079632679489661923L);
        float x = c;
        for (int s = 0; s < 8; ++s) x = std::nextafter(x, -kInf);
        for (int s = 0; s < 17; ++s, x = std::nextafter(x, kInf)) {
            const long double xl = x;
            worst = std::max({worst, ulp_error(sin_f(x), sinl(xl)), ulp_error(cos_f(x), cosl(xl)),
                              ulp_error(tan_f(x), tanl(xl))});
        }
    }
    EXPECT_LT(worst, 1.0);
}

TEST(FloatMath, Atan2AndPowOverRandomPairs) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<float> expo(-40.0f, 40.0f);
    std::uniform_real_distribution<float> small_y(-8.0f, 8.0f);
    auto wide = [&] {
        const float v = std::exp2(expo(rng));
        return (rng() & 1) ? -v : v;
    };
    double worst_atan2 = 0.0;
    double worst_pow = 0.0;
    for (int i = 0; i < 200000; ++i) {
        const float y = wide();
        const float x = wide();
        worst_atan2 = std::max(worst_atan2, ulp_error(atan2_f(y, x), atan2l(y, x)));
        const float base = std::fabs(x);
        const float p = (i & 1) ? small_y(rng) : std::round(small_y(rng) * 2.0f);
        worst_pow = std::max(worst_pow, ulp_error(pow_f(base, p), powl(base, p)));
        const float neg = -std::fabs(std::exp2(small_y(rng) * 0.5f));
        const float n = std::round(small_y(rng) * 2.0f);
        worst_pow = std::max(worst_pow, ulp_error(pow_f(neg, n), powl(neg, n)));
    }
    EXPECT_LT(worst_atan2, 1.0);
    EXPECT_LT(worst_pow, 1.0);
}

// Results that are exact for the mathematical function are returned exactly.
TEST(FloatMath, ExactValues) {
    struct Case { const char* name; float got; float want; };
    const Case cases[] = {
        {"sin 0", sin_f(0.0f), 0.0f},           {"cos 0", cos_f(0.0f), 1.0f},
        {"exp 0", exp_f(0.0f), 1.0f},           {"exp 1", exp_f(1.0f), 2.71828182845904523536f},
        {"log 1", log_f(1.0f), 0.0f},           {"log 2^-149", log_f(0x1p-149f), -103.278929903431851103f},
        {"pow 2^10", pow_f(2.0f, 10.0f), 1024.0f}, {"pow 3^-2", pow_f(3.0f, -2.0f), 1.0f / 9.0f},
        {"pow -2^3", pow_f(-2.0f, 3.0f), -8.0f}, {"pow -2^-2", pow_f(-2.0f, -2.0f), 0.25f},
        {"pow 10^7", pow_f(10.0f, 7.0f), 1e7f}, {"pow 4^0.5", pow_f(4.0f, 0.5f), 2.0f},
        {"pow 0.5^149", pow_f(0.5f, 149.0f), 0x1p-149f}, {"pow 2^127", pow_f(2.0f, 127.0f), 0x1p127f},
        {"atan 1", atan_f(1.0f), 0.785398163397448309616f}, {"atan2 1 -1", atan2_f(1.0f, -1.0f), 2.35619449019234492885f},
        {"asin 1", asin_f(1.0f), 1.57079632679489661923f}, {"acos -1", acos_f(-1.0f), 3.14159265358979323846f},
        {"acos 1", acos_f(1.0f), 0.0f},         {"asin 0.5", asin_f(0.5f), 0.523598775598298873077f},
        {"exp -103.9", exp_f(-103.9f), 0x1p-149f}, {"exp 88.72", exp_f(88.72f), 3.3931805162e38f},
    };
    for (const Case& c : cases) EXPECT_EQ(bits_of(c.got), bits_of(c.want)) << c.name << ": " << c.got;
}

// NaN, infinities and signed zeros follow IEEE 754 / C; the special cases of
// atan2 and pow match the C library bit for bit (its results there are exact).
TEST(FloatMath, SpecialValues) {
    for (float x : {kNaN, -kNaN}) {
        for (float r : {sin_f(x), cos_f(x), tan_f(x), asin_f(x), acos_f(x), atan_f(x), exp_f(x), log_f(x)})
            EXPECT_TRUE(std::isnan(r));
    }
    for (float x : {kInf, -kInf}) {
        EXPECT_TRUE(std::isnan(sin_f(x)));
        EXPECT_TRUE(std::isnan(cos_f(x)));
        EXPECT_TRUE(std::isnan(tan_f(x)));
    }
    for (float x : {1.0000001f, -1.0000001f, 2.0f, kInf, -kInf}) {
        EXPECT_TRUE(std::isnan(asin_f(x))) << x;
        EXPECT_TRUE(std::isnan(acos_f(x))) << x;
    }
    EXPECT_EQ(bits_of(sin_f(-0.0f)), bits_of(-0.0f));
    EXPECT_EQ(bits_of(tan_f(-0.0f)), bits_of(-0.0f));
    EXPECT_EQ(bits_of(asin_f(-0.0f)), bits_of(-0.0f));
    EXPECT_EQ(bits_of(atan_f(-0.0f)), bits_of(-0.0f));
    EXPECT_EQ(bits_of(sin_f(-0x1p-149f)), bits_of(-0x1p-149f));
    EXPECT_EQ(bits_of(tan_f(0x1p-100f)), bits_of(0x1p-100f));
    EXPECT_EQ(cos_f(-0.0f), 1.0f);
    EXPECT_EQ(atan_f(kInf), 1.57079632679489661923f);
    EXPECT_EQ(atan_f(-kInf), -1.57079632679489661923f);
    EXPECT_EQ(exp_f(kInf), kInf);
    EXPECT_EQ(bits_of(exp_f(-kInf)), bits_of(0.0f));
    EXPECT_EQ(exp_f(88.8f), kInf);
    EXPECT_EQ(exp_f(1e30f), kInf);
    EXPECT_EQ(bits_of(exp_f(-105.0f)), bits_of(0.0f));
    EXPECT_EQ(bits_of(exp_f(-1e30f)), bits_of(0.0f));
    EXPECT_EQ(exp_f(-0.0f), 1.0f);
    EXPECT_EQ(log_f(0.0f), -kInf);
    EXPECT_EQ(log_f(-0.0f), -kInf);
    EXPECT_EQ(log_f(kInf), kInf);
    EXPECT_TRUE(std::isnan(log_f(-1.0f)));
    EXPECT_TRUE(std::isnan(log_f(-kInf)));

    const float vals[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -0.5f, 2.0f, -2.0f, 3.0f, -3.0f,
                          1e-30f, -1e30f, kInf, -kInf, kNaN};
    for (float y : vals) {
        for (float x : vals) {
            const float ours = atan2_f(y, x);
            const float lib = std::atan2(y, x);
            if (std::isnan(lib)) {
                EXPECT_TRUE(std::isnan(ours)) << "atan2(" << y << ", " << x << ")";
            } else if (y == 0.0f || x == 0.0f || std::isinf(x) || std::isinf(y)) {
                EXPECT_EQ(bits_of(ours), bits_of(lib)) << "atan2(" << y << ", " << x << ")";
            }
        }
    }
    const float pvals[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -0.5f, 2.0f, -2.0f, 3.0f, -3.0f, 2.5f, -2.5f,
                           0x1p24f, -0x1p24f, 0x1p24f + 2.0f, 1e30f, -1e30f, kInf, -kInf, kNaN};
    for (float x : pvals) {
        for (float y : pvals) {
            const float ours = pow_f(x, y);
            const float lib = std::pow(x, y);
            if (std::isnan(lib)) {
                EXPECT_TRUE(std::isnan(ours)) << "pow(" << x << ", " << y << ")";
            } else {
                EXPECT_EQ(bits_of(ours), bits_of(lib)) << "pow(" << x << ", " << y << ") = " << ours;
            }
        }
    }
}

// Odd and even symmetry hold bit for bit: the reduction and the polynomials
// treat x and -x alike.
TEST(FloatMath, Symmetry) {
    std::mt19937 rng(3);
    std::uniform_int_distribution<uint32_t> any(0, 0x7F7FFFFFu);  // positive finite
    for (int i = 0; i < 100000; ++i) {
        const float x = from_bits(any(rng));
        EXPECT_EQ(bits_of(sin_f(-x)), bits_of(-sin_f(x))) << x;
        EXPECT_EQ(bits_of(cos_f(-x)), bits_of(cos_f(x))) << x;
        EXPECT_EQ(bits_of(tan_f(-x)), bits_of(-tan_f(x))) << x;
        EXPECT_EQ(bits_of(atan_f(-x)), bits_of(-atan_f(x))) << x;
    }
}

// A 64-bit digest of the results over a fixed sweep. Every build of the
// suite (sanitizers, GCC -O2 and -O3, clang) must reach the same digest: a
// build whose compiler folded or merged any step differently fails here.
// sincos_f shares one reduction between the two results and must give the
// bits of sin_f and cos_f, across the float space, both sides of the 2^20
// reduction threshold and at the special values.
TEST(FloatMath, SinCosMatchesSinAndCosBitForBit) {
    auto check = [](uint32_t b) {
        const float x = from_bits(b);
        float s = 0.0f;
        float c = 0.0f;
        sincos_f(x, s, c);
        if (std::isnan(x)) {
            EXPECT_TRUE(std::isnan(s) && std::isnan(c));
            return;
        }
        ASSERT_EQ(bits_of(s), bits_of(sin_f(x))) << std::hex << b;
        ASSERT_EQ(bits_of(c), bits_of(cos_f(x))) << std::hex << b;
    };
    for (uint64_t b = 0; b <= 0xFFFFFFFFu; b += 4099) check(static_cast<uint32_t>(b));
    for (uint32_t b = 0x497FF000u; b < 0x49801000u; ++b) {
        check(b);
        check(b | 0x80000000u);
    }
    for (float x : {0.0f, -0.0f, kInf, -kInf, std::numeric_limits<float>::quiet_NaN()}) check(bits_of(x));
}

// sincos_pair_f runs two angles in the lanes of one vector and must give
// each angle's sincos_f bits whatever the other lane holds: a partner from
// across the float space, the same angle, zeros and the values that leave
// the vector path.
TEST(FloatMath, SinCosPairMatchesSinCosInEachLane) {
    auto check = [](uint32_t ab, uint32_t bb) {
        const float a = from_bits(ab);
        const float b = from_bits(bb);
        float sa = 0.0f, ca = 0.0f, sb = 0.0f, cb = 0.0f;
        sincos_pair_f(a, b, sa, ca, sb, cb);
        float s = 0.0f, c = 0.0f;
        sincos_f(a, s, c);
        if (!std::isnan(a)) {
            ASSERT_EQ(bits_of(sa), bits_of(s)) << std::hex << ab << " " << bb;
            ASSERT_EQ(bits_of(ca), bits_of(c)) << std::hex << ab << " " << bb;
        }
        sincos_f(b, s, c);
        if (!std::isnan(b)) {
            ASSERT_EQ(bits_of(sb), bits_of(s)) << std::hex << ab << " " << bb;
            ASSERT_EQ(bits_of(cb), bits_of(c)) << std::hex << ab << " " << bb;
        }
    };
    for (uint64_t b = 0; b <= 0xFFFFFFFFu; b += 4099) {
        const uint32_t x = static_cast<uint32_t>(b);
        check(x, x * 2654435761u);
        check(x, x);
    }
    const float kPiF = 3.14159265f;
    for (float v : {0.0f, -0.0f, kInf, -kInf, std::numeric_limits<float>::quiet_NaN(), 0x1p20f, -0x1p20f,
                    0x1.fffffep19f, 1e-40f, kPiF, -kPiF / 2.0f}) {
        check(bits_of(v), bits_of(0.7f));
        check(bits_of(0.7f), bits_of(v));
    }
}

// The log's table point is taken from the bits of m in integer steps; it
// must be the rounded product 128 m + 1/2 converted to int for every m the
// split can produce, [sqrt(1/2), sqrt 2).
TEST(FloatMath, LogTablePointFromTheBitsIsTheRoundedProduct) {
    for (uint32_t mb = bits_of(0.70710677f); mb <= bits_of(1.4142135f); ++mb) {
        const double m = from_bits(mb);
        ASSERT_EQ(float_math_detail::log_table_index(mb), static_cast<int>(m * 128.0 + 0.5)) << std::hex << mb;
    }
}

// pow_f returns its shorter series' result only where the full path rounds to
// the same float. Bases across the float space with the game's constant
// exponents and others, and random pairs in the working range; most calls
// must take the short path, so the check is not vacuous.
TEST(FloatMath, PowEarlyRoundingAgreesWithTheFullPath) {
    uint64_t calls = 0;
    uint64_t early = 0;
    double widest = 0.0;  // largest distance from the full double, in units of w
    auto check = [&](float x, float y) {
        const float full = float_math_detail::pow_full(x, y);
        const float_math_detail::PowEstimate est = float_math_detail::pow_estimate(x, y);
        if (est.in_range) {
            const double exact = float_math_detail::exp_d(static_cast<double>(y) * float_math_detail::log_d(x));
            const double off = std::fabs(exact - est.v) / est.w;
            ASSERT_LE(off, 1.0) << std::hexfloat << x << " ^ " << y;
            widest = std::max(widest, off);
        }
        float quick = 0.0f;
        ++calls;
        if (float_math_detail::pow_rounds_early(x, y, quick)) {
            ++early;
            ASSERT_EQ(bits_of(quick), bits_of(full)) << std::hexfloat << x << " ^ " << y;
        }
        ASSERT_EQ(bits_of(pow_f(x, y)), bits_of(full)) << std::hexfloat << x << " ^ " << y;
    };
    const float exponents[] = {0.82f, 0.88f, 0.72f, 1.15f, 0.65f, 0.5f, 2.0f, -1.5f, 3.7f, -0.3f, 1e-3f, 12.0f};
    for (const float y : exponents) {
        for (uint32_t b = 1; b < 0x7F800000u; b += 8191) check(from_bits(b), y);
    }
    std::mt19937 rng(19);
    std::uniform_real_distribution<float> bases(0.0f, 100.0f);
    std::uniform_real_distribution<float> powers(-4.0f, 4.0f);
    for (int i = 0; i < 400000; ++i) {
        const float x = bases(rng);
        if (x > 0.0f) check(x, powers(rng));
    }
    EXPECT_GT(early, calls * 3 / 4);
    // The bound is about 1.6 times the worst case, not far above what occurs.
    EXPECT_GT(widest, 0.05);
}

TEST(FloatMath, SameBitsInEveryBuild) {
    uint64_t h = 0xcbf29ce484222325ull;
    // NaN payloads are left to the hardware; every NaN counts as one value.
    auto mix = [&](float v) { h = (h ^ (std::isnan(v) ? 0x7FC00000u : bits_of(v))) * 0x100000001b3ull; };
    for (uint64_t b = 0; b <= 0xFFFFFFFFu; b += 65521) {
        const float x = from_bits(static_cast<uint32_t>(b));
        mix(sin_f(x)); mix(cos_f(x)); mix(tan_f(x)); mix(asin_f(x)); mix(acos_f(x));
        mix(atan_f(x)); mix(exp_f(x)); mix(log_f(x));
        const float y = from_bits(static_cast<uint32_t>(b * 2654435761u));
        mix(atan2_f(y, x)); mix(pow_f(x, y)); mix(pow_f(std::fabs(x), std::fmod(y, 64.0f)));
    }
    EXPECT_EQ(h, 0x7a30a436d0776bb7ull) << std::hex << h;
}

TEST(HypotF, MatchesTheCLibraryBitForBit) {
    std::mt19937_64 rng(99);
    std::uniform_real_distribution<float> wide(-400.0f, 400.0f);
    std::uniform_real_distribution<float> unit(-2.0f, 2.0f);
    for (int i = 0; i < 300000; ++i) {
        const float a = (i & 1) ? wide(rng) : unit(rng);
        const float b = (i & 2) ? wide(rng) : unit(rng);
        ASSERT_EQ(std::bit_cast<uint32_t>(hypot_f(a, b)), std::bit_cast<uint32_t>(std::hypot(a, b))) << a << "," << b;
    }
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(hypot_f(inf, nan), inf);
    EXPECT_EQ(hypot_f(nan, -inf), inf);
    EXPECT_TRUE(std::isnan(hypot_f(nan, 1.0f)));
    EXPECT_EQ(hypot_f(3e38f, 3e38f), inf);
    EXPECT_EQ(hypot_f(1e-30f, 0.0f), 1e-30f);
}

}  // namespace
}  // namespace tw
