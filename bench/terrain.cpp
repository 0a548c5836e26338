// Terrain samples per second: the value noise alone, the home island and a
// great isle (vertex height and 2 m mesh height). Points walk a fixed
// pseudo-random sequence over each island's extent so that branches and
// caches see realistic variety.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "shared/world/great_isle.h"
#include "shared/world/home_island.h"
#include "shared/world/spline.h"
#include "shared/world/terrain_noise.h"

namespace {

struct Pt { float x, z; };

// Returns 4096 points in a square of the given half extent, the same ones for the same seed. The
// generator relies on 32-bit unsigned wraparound.
std::vector<Pt> points(float half_extent, uint32_t seed) {
    std::vector<Pt> out(4096);
    uint32_t s = seed;
    auto next = [&]() {
        s = s * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly, so the result cannot round up to 1; a state of
        // 0x80000000 gives 0.5, which maps to the centre.
        return static_cast<float>(s >> 8) / 16777216.0f;  // [0, 1)
    };
    // Braces fix the evaluation order, so x takes the first draw and z the second.
    for (Pt& p : out) p = Pt{(next() * 2.0f - 1.0f) * half_extent, (next() * 2.0f - 1.0f) * half_extent};
    return out;
}

// The mask wraps the index, so point 4096 is point 0 again; it needs the count in points() to stay
// 4096. With the seed fixed, benchmarks of equal extent sample identical points.
template <class F>
void run(benchmark::State& state, float half_extent, F&& f) {
    const std::vector<Pt> pts = points(half_extent, 12345u);
    size_t i = 0;
    for (auto _ : state) {
        const Pt& p = pts[i++ & 4095u];
        benchmark::DoNotOptimize(f(p.x, p.z));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_ValueNoiseFbm4(benchmark::State& state) {
    run(state, 200.0f, [](float x, float z) { return tw::detail::fbm4_det(0.017f * x, 0.017f * z, 0x7E14202ull); });
}
BENCHMARK(BM_ValueNoiseFbm4);

void BM_HomeIslandVertexHeight(benchmark::State& state) {
    run(state, 170.0f, [](float x, float z) { return tw::sample_starter_vertex_height(x, z); });
}
BENCHMARK(BM_HomeIslandVertexHeight);

// Uses the same points as BM_HomeIslandVertexHeight, so the two times compare directly.
void BM_HomeIslandMeshHeight(benchmark::State& state) {
    run(state, 170.0f, [](float x, float z) { return tw::sample_starter_island_height(x, z); });
}
BENCHMARK(BM_HomeIslandMeshHeight);

void BM_GreatIsleVertexHeight(benchmark::State& state) {
    const auto biome = static_cast<tw::IslandBiome>(state.range(0));
    run(state, 180.0f, [biome](float x, float z) { return tw::sample_island_height(0, biome, x, z); });
}
// The range includes both ends: biomes 1, 2, 3 and 4.
BENCHMARK(BM_GreatIsleVertexHeight)->DenseRange(1, 4);

void BM_GreatIsleMeshHeight(benchmark::State& state) {
    run(state, 180.0f, [](float x, float z) { return tw::sample_meshed_island_height(0, tw::IslandBiome::Fire, x, z); });
}
BENCHMARK(BM_GreatIsleMeshHeight);

void BM_HomeRoadOrPlazaWeight(benchmark::State& state) {
    run(state, 170.0f, [](float x, float z) { return tw::starter_island_road_or_plaza_weight(x, z); });
}
BENCHMARK(BM_HomeRoadOrPlazaWeight);

// The spline is fetched before timing starts. The shifts move the square to x from -70 to 30 and z
// from -25 to 75, and the calls share one hit array.
void BM_SpiralTunnelPassages(benchmark::State& state) {
    const tw::procgen::CatmullRomSpline3D& s = tw::procgen::forest_spiral_tunnel_spline();
    tw::procgen::TunnelLayerHit hits[4];
    run(state, 50.0f, [&](float x, float z) { return s.collect_xz_branches(x - 20.0f, z + 25.0f, 3.5f, 4.35f, hits); });
}
BENCHMARK(BM_SpiralTunnelPassages);

}  // namespace

BENCHMARK_MAIN();
