// Support-floor queries per second: the hub's full arena query, the home
// island's layered floor alone and a great isle's arena query. Budget: one
// query <= 1 us on one core. Points walk a fixed pseudo-random sequence over
// the walkable ground, each asked at its own floor height plus a little (a
// standing body) so that the layered branches see realistic work. The
// 16.67 ms tick is shown beside them for the share of one tick.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "shared/scene/support_floor.h"
#include "shared/scene/arena_floor.h"
#include "shared/base/ids.h"

namespace {

using tw::ArenaId;
using tw::IslandBiome;

struct Q { float x, z, y; };

constexpr uint64_t kIsleSeed = 0x5EEDF00Dull;

template <class Floor>
std::vector<Q> queries(float x0, float x1, float z0, float z1, uint32_t seed, Floor&& floor) {
    std::vector<Q> out(4096);
    uint32_t s = seed;
    auto next = [&]() {
        s = s * 1664525u + 1013904223u;
        return static_cast<float>(s >> 8) / 16777216.0f;  // [0, 1)
    };
    for (Q& q : out) {
        q.x = x0 + (x1 - x0) * next();
        q.z = z0 + (z1 - z0) * next();
        q.y = floor(q.x, q.z) + 0.05f;
    }
    return out;
}

template <class F>
void run(benchmark::State& state, const std::vector<Q>& qs, F&& f) {
    size_t i = 0;
    for (auto _ : state) {
        const Q& q = qs[i++ & 4095u];
        float c = 0.0f;
        benchmark::DoNotOptimize(f(q, &c));
        benchmark::DoNotOptimize(c);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

float hub_raw(const Q& q, float* c) {
    return tw::arena_support_floor_y_raw_ext(ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, q.x, q.z, q.y, c, 0,
                                             nullptr, 0, 0);
}

float isle_raw(IslandBiome biome, const Q& q, float* c) {
    return tw::arena_support_floor_y_raw_ext(ArenaId::BiomeIsland, biome, kIsleSeed, q.x, q.z, q.y, c, 0, nullptr, 0,
                                             0);
}

// The hub's walkable streets, plazas, docks and terrace.
void BM_HubSupportFloor(benchmark::State& state) {
    const std::vector<Q> qs = queries(-60.0f, 40.0f, -10.0f, 75.0f, 7u, [](float x, float z) {
        return hub_raw(Q{x, z, 60.0f}, nullptr);
    });
    run(state, qs, hub_raw);
}
BENCHMARK(BM_HubSupportFloor);

// The whole home island, tunnels and cavern included.
void BM_HomeSupportFloorY(benchmark::State& state) {
    const std::vector<Q> qs = queries(-150.0f, 130.0f, -180.0f, 150.0f, 8u, [](float x, float z) {
        return tw::support_floor_y(x, z, 60.0f, nullptr, true);
    });
    run(state, qs, [](const Q& q, float* c) { return tw::support_floor_y(q.x, q.z, q.y, c, true); });
}
BENCHMARK(BM_HomeSupportFloorY);

// A great isle of each biome (one seed), over its whole disc.
void BM_GreatIsleSupportFloor(benchmark::State& state) {
    const auto biome = static_cast<IslandBiome>(state.range(0));
    const std::vector<Q> qs = queries(-140.0f, 140.0f, -140.0f, 140.0f, 9u, [biome](float x, float z) {
        return isle_raw(biome, Q{x, z, 60.0f}, nullptr);
    });
    run(state, qs, [biome](const Q& q, float* c) { return isle_raw(biome, q, c); });
}
BENCHMARK(BM_GreatIsleSupportFloor)->DenseRange(1, 4);

// The physical limit: one 60 Hz tick.
void BM_TickBudget(benchmark::State& state) {
    for (auto _ : state) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(16667);
        while (std::chrono::steady_clock::now() < until) {
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TickBudget)->Unit(benchmark::kMicrosecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
