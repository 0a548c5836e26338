// Calls per second of the build-independent float functions beside the C
// library's, in the same run, over 4096 arguments in each function's working
// range (angles within a few turns, as the game's call sites pass them).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "shared/base/float_math.h"

namespace {

// The same range and seed give the same 4096 values on each run, so a function and its library
// counterpart are timed on identical arguments.
std::vector<float> args(float lo, float hi, uint32_t seed) {
    std::vector<float> out(4096);
    uint32_t s = seed;
    for (float& v : out) {
        // Unsigned arithmetic wraps modulo 2^32, which the generator relies on.
        s = s * 1664525u + 1013904223u;
        // The top 24 bits convert to float exactly, so the fraction runs from 0 to
        // 16777215/16777216. With the range -1 to 1 the largest value is 1 - 2^-23, still inside
        // the domain of asin.
        v = lo + (hi - lo) * (static_cast<float>(s >> 8) / 16777216.0f);
    }
    return out;
}

// Taking the callable as a template parameter lets the compiler inline it, without a call through
// a pointer. The arguments are made before the timed loop.
template <class F>
void run1(benchmark::State& state, float lo, float hi, F&& f) {
    const std::vector<float> xs = args(lo, hi, 12345u);
    size_t i = 0;
    for (auto _ : state) {
        // The mask wraps the index (4096 becomes 0) and works only while the table's size is the
        // power of two one above it.
        benchmark::DoNotOptimize(f(xs[i++ & 4095u]));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

template <class F>
void run2(benchmark::State& state, float lo0, float hi0, float lo1, float hi1, F&& f) {
    const std::vector<float> xs = args(lo0, hi0, 12345u);
    // A second seed keeps the pairs independent: with one seed and equal ranges, as atan2 has,
    // every pair would have y equal to x.
    const std::vector<float> ys = args(lo1, hi1, 777u);
    size_t i = 0;
    for (auto _ : state) {
        const size_t k = i++ & 4095u;
        benchmark::DoNotOptimize(f(xs[k], ys[k]));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// The bound is in radians: 20 / 6.283 is about 3.2 turns either way.
constexpr float kTurns = 20.0f;

void BM_sin_f(benchmark::State& s) { run1(s, -kTurns, kTurns, [](float x) { return tw::sin_f(x); }); }
void BM_std_sin(benchmark::State& s) { run1(s, -kTurns, kTurns, [](float x) { return std::sin(x); }); }
void BM_cos_f(benchmark::State& s) { run1(s, -kTurns, kTurns, [](float x) { return tw::cos_f(x); }); }
void BM_std_cos(benchmark::State& s) { run1(s, -kTurns, kTurns, [](float x) { return std::cos(x); }); }
// A sine and cosine of one angle, as rotations use them: one reduction serves both.
void BM_sincos_f(benchmark::State& s) {
    run1(s, -kTurns, kTurns, [](float x) {
        float sv = 0.0f;
        float cv = 0.0f;
        tw::sincos_f(x, sv, cv);
        // The sum uses both results, so neither can be dropped as dead work; the library's
        // counterpart pays for the same addition.
        return sv + cv;
    });
}
void BM_std_sin_cos(benchmark::State& s) {
    run1(s, -kTurns, kTurns, [](float x) { return std::sin(x) + std::cos(x); });
}
// 1.5 stays short of the pole at pi/2, about 1.5708.
void BM_tan_f(benchmark::State& s) { run1(s, -1.5f, 1.5f, [](float x) { return tw::tan_f(x); }); }
void BM_std_tan(benchmark::State& s) { run1(s, -1.5f, 1.5f, [](float x) { return std::tan(x); }); }
void BM_asin_f(benchmark::State& s) { run1(s, -1.0f, 1.0f, [](float x) { return tw::asin_f(x); }); }
void BM_std_asin(benchmark::State& s) { run1(s, -1.0f, 1.0f, [](float x) { return std::asin(x); }); }
void BM_atan2_f(benchmark::State& s) {
    run2(s, -50.0f, 50.0f, -50.0f, 50.0f, [](float y, float x) { return tw::atan2_f(y, x); });
}
void BM_std_atan2(benchmark::State& s) {
    run2(s, -50.0f, 50.0f, -50.0f, 50.0f, [](float y, float x) { return std::atan2(y, x); });
}
void BM_exp_f(benchmark::State& s) { run1(s, -20.0f, 20.0f, [](float x) { return tw::exp_f(x); }); }
void BM_std_exp(benchmark::State& s) { run1(s, -20.0f, 20.0f, [](float x) { return std::exp(x); }); }
// The range starts above zero, where the logarithm is still finite.
void BM_log_f(benchmark::State& s) { run1(s, 0.001f, 1000.0f, [](float x) { return tw::log_f(x); }); }
void BM_std_log(benchmark::State& s) { run1(s, 0.001f, 1000.0f, [](float x) { return std::log(x); }); }
void BM_pow_f(benchmark::State& s) {
    // Bases are never negative, since a fractional power of one would be NaN.
    run2(s, 0.0f, 100.0f, -4.0f, 4.0f, [](float x, float y) { return tw::pow_f(x, y); });
}
void BM_std_pow(benchmark::State& s) {
    run2(s, 0.0f, 100.0f, -4.0f, 4.0f, [](float x, float y) { return std::pow(x, y); });
}
// Large angles take the exact reduction.
void BM_sin_f_huge(benchmark::State& s) { run1(s, 1e7f, 1e30f, [](float x) { return tw::sin_f(x); }); }
void BM_std_sin_huge(benchmark::State& s) { run1(s, 1e7f, 1e30f, [](float x) { return std::sin(x); }); }

BENCHMARK(BM_sin_f);
BENCHMARK(BM_std_sin);
BENCHMARK(BM_cos_f);
BENCHMARK(BM_std_cos);
BENCHMARK(BM_sincos_f);
BENCHMARK(BM_std_sin_cos);
BENCHMARK(BM_tan_f);
BENCHMARK(BM_std_tan);
BENCHMARK(BM_asin_f);
BENCHMARK(BM_std_asin);
BENCHMARK(BM_atan2_f);
BENCHMARK(BM_std_atan2);
BENCHMARK(BM_exp_f);
BENCHMARK(BM_std_exp);
BENCHMARK(BM_log_f);
BENCHMARK(BM_std_log);
BENCHMARK(BM_pow_f);
BENCHMARK(BM_std_pow);
BENCHMARK(BM_sin_f_huge);
BENCHMARK(BM_std_sin_huge);

}  // namespace

// This defines main, so it stands outside the unnamed namespace.
BENCHMARK_MAIN();
