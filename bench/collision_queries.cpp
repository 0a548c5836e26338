// Floor samples, capsule push-outs and segment casts per second against the
// colosseum and the hub landmark grids. The budget of one support-floor query
// is 1 us; the per-item time here is the grid part of it.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "shared/collision/colosseum.h"
#include "shared/collision/hub_landmarks.h"
#include "shared/collision/static_tri_colliders.h"

namespace {

using tw::Vec3;

// Fills a fixed set of 4096 points, uniform in the given box; the bounds come in the order x, z,
// y, unlike Vec3's x, y, z. The fixed seed gives a benchmark the same points on every run, so its
// timings stay comparable.
std::vector<Vec3> points(float x0, float x1, float z0, float z1, float y0, float y1, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> ux(x0, x1), uz(z0, z1), uy(y0, y1);
    std::vector<Vec3> out(4096);
    // Braces evaluate left to right, so each point draws x, then y, then z from the one generator.
    for (Vec3& p : out) p = Vec3{ux(rng), uy(rng), uz(rng)};
    return out;
}

// The grid and the points are fetched before the loop, so neither is part of the measured time.
void BM_ColosseumFloor(benchmark::State& state) {
    const tw::procgen::TriColliderGrid& g = tw::procgen::colosseum_tri_collider();
    const std::vector<Vec3> pts = points(32, 104, -1, 49, 0, 20, 1);
    size_t i = 0;
    for (auto _ : state) {
        // The mask wraps the index and works only because the set holds 4096 points, a power of
        // two: pass 4095 takes the last point, pass 4096 takes point 0 again.
        const Vec3& p = pts[i++ & 4095];
        // Both are set afresh on each pass, so no query starts from what the one before left in
        // them.
        float floor = -1000.0f, ceil = 1000.0f;
        benchmark::DoNotOptimize(g.sample_floor_and_ceiling(p.x, p.z, p.y, 0.48f, floor, &ceil, 0.52f));
        benchmark::DoNotOptimize(floor);
    }
    // One query per iteration, so items per second reads as queries per second.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_ColosseumFloor);

void BM_HubSurfaceFloor(benchmark::State& state) {
    const tw::procgen::TriColliderGrid& g = tw::procgen::hub_surface_landmarks().grid;
    const std::vector<Vec3> pts = points(2, 20, 65, 90, -0.5f, 2, 2);
    size_t i = 0;
    for (auto _ : state) {
        const Vec3& p = pts[i++ & 4095];
        float floor = -1000.0f, ceil = 1000.0f;
        benchmark::DoNotOptimize(g.sample_floor_and_ceiling(p.x, p.z, p.y, 0.48f, floor, &ceil, 0.52f));
        benchmark::DoNotOptimize(floor);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_HubSurfaceFloor);

void BM_ColosseumCapsule(benchmark::State& state) {
    const tw::procgen::TriColliderGrid& g = tw::procgen::colosseum_tri_collider();
    const std::vector<Vec3> pts = points(32, 104, -1, 49, 2.6f, 17, 3);
    size_t i = 0;
    for (auto _ : state) {
        // A copy, because the push-out may move the point; through a reference, later laps over
        // the set would start from shifted points.
        Vec3 p = pts[i++ & 4095];
        g.resolve_capsule_walls(p, 0.34f, 1.75f, 0.44f, 2, 0.52f);
        benchmark::DoNotOptimize(p);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_ColosseumCapsule);

// A camera boom: 6 m from a pivot inside the monument.
void BM_ColosseumSegmentCast(benchmark::State& state) {
    const tw::procgen::TriColliderGrid& g = tw::procgen::colosseum_tri_collider();
    const std::vector<Vec3> a = points(40, 96, 4, 44, 3, 15, 4);
    // Offsets with a small y range, so most casts run closer to level than to upright; normalising
    // and scaling by 6 turns (0.5, 0, 0) into a 6 m step along x.
    const std::vector<Vec3> d = points(-1, 1, -1, 1, -0.3f, 0.3f, 5);
    size_t i = 0;
    for (auto _ : state) {
        const size_t k = i++ & 4095;
        const Vec3 to = a[k] + tw::normalize_or_zero(d[k]) * 6.0f;
        float t = 1.0f;
        benchmark::DoNotOptimize(g.raycast_segment(a[k], to, t, nullptr, false, 0.52f));
        benchmark::DoNotOptimize(t);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_ColosseumSegmentCast);

// The whole hub query: colosseum, both landmark sets and the pit covers.
void BM_HubStaticCast(benchmark::State& state) {
    // Called for their side effect alone: whatever they set up on first use is done before timing
    // starts.
    tw::procgen::colosseum_tri_collider();
    tw::procgen::hub_surface_landmarks();
    tw::procgen::hub_cove_landmarks();
    // This box encloses the start points of the single-grid benchmarks above and much ground
    // around them.
    const std::vector<Vec3> a = points(-80, 100, -10, 90, 1, 15, 6);
    const std::vector<Vec3> d = points(-1, 1, -1, 1, -0.3f, 0.3f, 7);
    size_t i = 0;
    for (auto _ : state) {
        const size_t k = i++ & 4095;
        const Vec3 to = a[k] + tw::normalize_or_zero(d[k]) * 6.0f;
        float t = 1.0f;
        benchmark::DoNotOptimize(tw::raycast_static_tri_colliders(tw::ArenaId::GraveyardHub, a[k], to, t, nullptr,
                                                                  false, tw::IslandBiome::HomeFjord, 0));
        benchmark::DoNotOptimize(t);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_HubStaticCast);

}  // namespace

BENCHMARK_MAIN();
