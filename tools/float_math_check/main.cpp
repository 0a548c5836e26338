// Compares the float functions of shared/base/float_math against the frozen
// copy in reference_float_math: every one of the 2^32 float arguments for the
// one-argument functions, and for pow a structured and random sample of
// argument pairs. Prints the number of differing outputs per function and the
// first few arguments that differ; exits 1 when any output differs.
//
//   tw_float_math_check [threads] [function ...]
//
// Functions: sin cos sincos sincos2 tan asin acos atan exp log pow (default: all).
// Bits are compared exactly, NaN payloads and signs of zero included.
#include <atomic>
#include <bit>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shared/base/float_math.h"
#include "tools/float_math_check/reference_float_math.h"

namespace {

namespace ref = tw::frozen;

uint32_t bits_of(float v) { return std::bit_cast<uint32_t>(v); }

struct Report {
    std::mutex mu;
    uint64_t differing = 0;
    uint64_t checked = 0;
    std::vector<std::string> examples;
    void add(uint64_t diff, uint64_t n, std::vector<std::string>& ex) {
        std::lock_guard<std::mutex> lock(mu);
        differing += diff;
        checked += n;
        for (auto& e : ex) {
            if (examples.size() < 8) examples.push_back(std::move(e));
        }
    }
};

// Splits [0, count) into chunks handed to `threads` workers.
void parallel(unsigned threads, uint64_t count, const std::function<void(uint64_t, uint64_t)>& body) {
    constexpr uint64_t kChunk = 1u << 20;
    std::atomic<uint64_t> next{0};
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            for (;;) {
                const uint64_t lo = next.fetch_add(kChunk);
                if (lo >= count) return;
                body(lo, std::min(count, lo + kChunk));
            }
        });
    }
    for (auto& th : pool) th.join();
}

using Unary = float (*)(float);

// Every float bit pattern through both versions of a one-argument function.
bool check_all_floats(const char* name, unsigned threads, Unary cand, Unary frozen) {
    Report rep;
    parallel(threads, uint64_t{1} << 32, [&](uint64_t lo, uint64_t hi) {
        uint64_t diff = 0;
        std::vector<std::string> ex;
        for (uint64_t i = lo; i < hi; ++i) {
            const float x = std::bit_cast<float>(static_cast<uint32_t>(i));
            const uint32_t a = bits_of(cand(x));
            const uint32_t b = bits_of(frozen(x));
            if (a != b) {
                ++diff;
                if (ex.size() < 8) {
                    char buf[160];
                    std::snprintf(buf, sizeof buf, "x=%a (0x%08" PRIx64 "): 0x%08x vs frozen 0x%08x", x, i, a, b);
                    ex.emplace_back(buf);
                }
            }
        }
        rep.add(diff, hi - lo, ex);
    });
    std::printf("%-8s %" PRIu64 " arguments, %" PRIu64 " differing\n", name, rep.checked, rep.differing);
    for (const auto& e : rep.examples) std::printf("    %s\n", e.c_str());
    return rep.differing == 0;
}

float cand_sin(float x) { return tw::sin_f(x); }
float cand_cos(float x) { return tw::cos_f(x); }
float cand_tan(float x) { return tw::tan_f(x); }
float cand_asin(float x) { return tw::asin_f(x); }
float cand_acos(float x) { return tw::acos_f(x); }
float cand_atan(float x) { return tw::atan_f(x); }
float cand_exp(float x) { return tw::exp_f(x); }
float cand_log(float x) { return tw::log_f(x); }
float frozen_sin(float x) { return ref::reference_sin_f(x); }
float frozen_cos(float x) { return ref::reference_cos_f(x); }
float frozen_tan(float x) { return ref::reference_tan_f(x); }
float frozen_asin(float x) { return ref::reference_asin_f(x); }
float frozen_acos(float x) { return ref::reference_acos_f(x); }
float frozen_atan(float x) { return ref::reference_atan_f(x); }
float frozen_exp(float x) { return ref::reference_exp_f(x); }
float frozen_log(float x) { return ref::reference_log_f(x); }

// sincos_f's two outputs against the frozen sine and cosine (which the frozen
// sincos reproduces bit for bit), folded into one 64-bit comparison.
bool check_sincos(unsigned threads) {
    Report rep;
    parallel(threads, uint64_t{1} << 32, [&](uint64_t lo, uint64_t hi) {
        uint64_t diff = 0;
        std::vector<std::string> ex;
        for (uint64_t i = lo; i < hi; ++i) {
            const float x = std::bit_cast<float>(static_cast<uint32_t>(i));
            float s, c, rs, rc;
            tw::sincos_f(x, s, c);
            ref::reference_sincos_f(x, rs, rc);
            const bool bad = bits_of(s) != bits_of(rs) || bits_of(c) != bits_of(rc) ||
                             bits_of(rs) != bits_of(ref::reference_sin_f(x)) ||
                             bits_of(rc) != bits_of(ref::reference_cos_f(x));
            if (bad) {
                ++diff;
                if (ex.size() < 8) {
                    char buf[160];
                    std::snprintf(buf, sizeof buf, "x=%a: (0x%08x, 0x%08x) vs frozen (0x%08x, 0x%08x)", x,
                                  bits_of(s), bits_of(c), bits_of(rs), bits_of(rc));
                    ex.emplace_back(buf);
                }
            }
        }
        rep.add(diff, hi - lo, ex);
    });
    std::printf("%-8s %" PRIu64 " arguments, %" PRIu64 " differing\n", "sincos", rep.checked, rep.differing);
    for (const auto& e : rep.examples) std::printf("    %s\n", e.c_str());
    return rep.differing == 0;
}

// sincos_pair_f: every float in the first lane against the frozen sine and
// cosine, with a partner in the second lane that walks the float space too
// (and is checked as well), so both lanes see every argument.
bool check_sincos_pair(unsigned threads) {
    Report rep;
    parallel(threads, uint64_t{1} << 32, [&](uint64_t lo, uint64_t hi) {
        uint64_t diff = 0;
        std::vector<std::string> ex;
        for (uint64_t i = lo; i < hi; ++i) {
            const uint32_t ab = static_cast<uint32_t>(i);
            const uint32_t bb = ab * 2654435761u + 0x9E3779B9u;
            const float a = std::bit_cast<float>(ab);
            const float b = std::bit_cast<float>(bb);
            float sa, ca, sb, cb, rs, rc, qs, qc;
            tw::sincos_pair_f(a, b, sa, ca, sb, cb);
            ref::reference_sincos_f(a, rs, rc);
            ref::reference_sincos_f(b, qs, qc);
            // A NaN lane must stay NaN; its payload is the hardware's.
            const bool bad_a = std::isnan(a) ? !(std::isnan(sa) && std::isnan(ca))
                                             : bits_of(sa) != bits_of(rs) || bits_of(ca) != bits_of(rc);
            const bool bad_b = std::isnan(b) ? !(std::isnan(sb) && std::isnan(cb))
                                             : bits_of(sb) != bits_of(qs) || bits_of(cb) != bits_of(qc);
            if (bad_a || bad_b) {
                ++diff;
                if (ex.size() < 8) {
                    char buf[160];
                    std::snprintf(buf, sizeof buf, "a=%a b=%a: (0x%08x, 0x%08x) vs frozen (0x%08x, 0x%08x)", a, b,
                                  bits_of(sa), bits_of(ca), bits_of(rs), bits_of(rc));
                    ex.emplace_back(buf);
                }
            }
        }
        rep.add(diff, hi - lo, ex);
    });
    std::printf("%-8s %" PRIu64 " arguments, %" PRIu64 " differing\n", "sincos2", rep.checked, rep.differing);
    for (const auto& e : rep.examples) std::printf("    %s\n", e.c_str());
    return rep.differing == 0;
}

// The exponents the game passes as constants.
constexpr float kConstantExponents[] = {0.82f, 0.88f, 0.72f, 1.15f, 0.65f};

uint64_t mix(uint64_t v) {
    v ^= v >> 33;
    v *= 0xff51afd7ed558ccdull;
    v ^= v >> 33;
    v *= 0xc4ceb9a3e5ac4f3bull;
    v ^= v >> 33;
    return v;
}

float float_in(uint64_t r, float lo, float hi) {
    return lo + (hi - lo) * (static_cast<float>(r >> 40) * 0x1p-24f);
}

// pow: (1) every float base in [0, inf], +0 included, with each constant
// exponent; (2) 2^28 pairs of arbitrary bit patterns; (3) 2^28 pairs in the
// working range, base in [0, 100], exponent in [-4, 4]; (4) 2^26 pairs of
// small integers and halves, negative bases included; (5) every pair from a
// list of edge values (zeros, ones, infinities, NaNs, subnormals, odd and
// even integers).
bool check_pow(unsigned threads, uint64_t random_pairs) {
    Report rep;
    auto one = [](float x, float y, uint64_t& diff, std::vector<std::string>& ex) {
        const uint32_t a = bits_of(tw::pow_f(x, y));
        const uint32_t b = bits_of(ref::reference_pow_f(x, y));
        if (a != b) {
            ++diff;
            if (ex.size() < 8) {
                char buf[160];
                std::snprintf(buf, sizeof buf, "x=%a y=%a: 0x%08x vs frozen 0x%08x", x, y, a, b);
                ex.emplace_back(buf);
            }
        }
    };
    // (1) bases: every bit pattern from +0 to +inf (0x7F800000).
    for (float y : kConstantExponents) {
        parallel(threads, uint64_t{0x7F800000} + 1, [&](uint64_t lo, uint64_t hi) {
            uint64_t diff = 0;
            std::vector<std::string> ex;
            for (uint64_t i = lo; i < hi; ++i) one(std::bit_cast<float>(static_cast<uint32_t>(i)), y, diff, ex);
            rep.add(diff, hi - lo, ex);
        });
    }
    // (2) arbitrary bit patterns, (3) working range, (4) integers and halves.
    parallel(threads, random_pairs, [&](uint64_t lo, uint64_t hi) {
        uint64_t diff = 0;
        std::vector<std::string> ex;
        for (uint64_t i = lo; i < hi; ++i) {
            const uint64_t r1 = mix(i * 2 + 0x9e3779b97f4a7c15ull);
            const uint64_t r2 = mix(i * 2 + 1 + 0x9e3779b97f4a7c15ull);
            one(std::bit_cast<float>(static_cast<uint32_t>(r1)), std::bit_cast<float>(static_cast<uint32_t>(r2)),
                diff, ex);
            one(float_in(r1, 0.0f, 100.0f), float_in(r2, -4.0f, 4.0f), diff, ex);
            if ((i & 3) == 0) {
                const float x = static_cast<float>(static_cast<int>(r1 % 41) - 20) * 0.5f;
                const float y = static_cast<float>(static_cast<int>(r2 % 401) - 200) * 0.5f;
                one(x, y, diff, ex);
            }
        }
        rep.add(diff, hi - lo, ex);
    });
    // (5) edge values against each other.
    {
        const float edges[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -0.5f, 2.0f, -2.0f, 3.0f, -3.0f,
                               0x1p-149f, -0x1p-149f, 0x1p-126f, 0x1.fffffep127f, -0x1.fffffep127f,
                               0x1p24f, -0x1p24f, 0x1.fffffep23f, 0x1.000002p0f, 0x1.fffffep-1f,
                               1e10f, -1e10f, 1e-10f, 128.0f, -128.0f, 150.0f, -150.0f,
                               std::bit_cast<float>(0x7f800000u), std::bit_cast<float>(0xff800000u),
                               std::bit_cast<float>(0x7fc00000u), std::bit_cast<float>(0xffc00000u),
                               std::bit_cast<float>(0x7fa00001u)};
        uint64_t diff = 0;
        std::vector<std::string> ex;
        uint64_t n = 0;
        for (float x : edges) {
            for (float y : edges) {
                one(x, y, diff, ex);
                ++n;
            }
        }
        rep.add(diff, n, ex);
    }
    std::printf("%-8s %" PRIu64 " argument pairs, %" PRIu64 " differing\n", "pow", rep.checked, rep.differing);
    for (const auto& e : rep.examples) std::printf("    %s\n", e.c_str());
    return rep.differing == 0;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned threads = 3;
    int first = 1;
    if (argc > 1 && std::strspn(argv[1], "0123456789") == std::strlen(argv[1])) {
        threads = static_cast<unsigned>(std::atoi(argv[1]));
        first = 2;
    }
    if (threads < 1) threads = 1;
    std::vector<std::string> which;
    for (int i = first; i < argc; ++i) which.emplace_back(argv[i]);
    if (which.empty()) which = {"sin", "cos", "sincos", "sincos2", "tan", "asin", "acos", "atan", "exp", "log", "pow"};
    bool ok = true;
    for (const auto& f : which) {
        if (f == "sin") ok &= check_all_floats("sin", threads, cand_sin, frozen_sin);
        else if (f == "cos") ok &= check_all_floats("cos", threads, cand_cos, frozen_cos);
        else if (f == "sincos") ok &= check_sincos(threads);
        else if (f == "sincos2") ok &= check_sincos_pair(threads);
        else if (f == "tan") ok &= check_all_floats("tan", threads, cand_tan, frozen_tan);
        else if (f == "asin") ok &= check_all_floats("asin", threads, cand_asin, frozen_asin);
        else if (f == "acos") ok &= check_all_floats("acos", threads, cand_acos, frozen_acos);
        else if (f == "atan") ok &= check_all_floats("atan", threads, cand_atan, frozen_atan);
        else if (f == "exp") ok &= check_all_floats("exp", threads, cand_exp, frozen_exp);
        else if (f == "log") ok &= check_all_floats("log", threads, cand_log, frozen_log);
        else if (f == "pow") ok &= check_pow(threads, uint64_t{1} << 28);
        else {
            std::fprintf(stderr, "unknown function %s\n", f.c_str());
            return 2;
        }
        std::fflush(stdout);
    }
    std::printf(ok ? "all outputs identical\n" : "OUTPUTS DIFFER\n");
    return ok ? 0 : 1;
}
