// Collision steps per second for 64 combatants walking in the graveyard hub.
// The budget is 5 us per combatant step; one 60 Hz tick of 64 combatants is
// shown beside the 16.67 ms tick so the share of the tick is visible.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "shared/character/arena_collision.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/scene/support_floor.h"

namespace {

using tw::ArenaId;
using tw::CombatantState;
using tw::IslandBiome;
using tw::Vec3;

constexpr int kCombatants = 64;
constexpr float kDt = 1.0f / 60.0f;

// Sixty-four walkers spread over the hub's streets, plazas, docks and
// terrace, each walking its own direction.
std::vector<CombatantState> make_walkers() {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> ux(-60.0f, 40.0f), uz(-10.0f, 75.0f), ua(-3.14159f, 3.14159f);
    std::vector<CombatantState> out(kCombatants);
    for (CombatantState& s : out) {
        s.pos = Vec3{ux(rng), 0.0f, uz(rng)};
        s.pos.y = tw::arena_support_floor_y_raw_ext(ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, s.pos.x,
                                                    s.pos.z, 60.0f, nullptr, 0, nullptr, 0, 0);
        const float a = ua(rng);
        s.vel = Vec3{3.2f * tw::sin_f(a), 0.0f, 3.2f * tw::cos_f(a)};
        tw::cf::status_flags(s) = tw::cf::kStatusGrounded;
    }
    return out;
}

// buildings may be null. cold: every combatant's step gets a fresh cache, so
// each solves the layouts of the buildings near it, as the step did before
// layouts were cached.
void step_all(tw::ArenaCollisionCache& cache, std::vector<CombatantState>& walkers, int64_t tick,
              const std::vector<tw::DestructibleBuildingNet>* buildings = nullptr, bool cold = false) {
    for (size_t i = 0; i < walkers.size(); ++i) {
        CombatantState& s = walkers[i];
        // Turn a little every second so that the walkers keep meeting walls.
        if (((tick + static_cast<int64_t>(i)) % 60) == 0) s.vel = Vec3{s.vel.z, 0.0f, -s.vel.x};
        if ((tw::cf::status_flags(s) & tw::cf::kStatusGrounded) == 0) s.vel.y -= 9.81f * kDt;
        if (cold) cache.layouts = tw::BuildingLayoutCache{};
        tw::predict_arena_collision_ext(cache, ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, s, kDt, nullptr, 0,
                                        0, 0, buildings, 0, 0, nullptr);
    }
}

// Eight live buildings on the hub's streets among the walkers.
std::vector<tw::DestructibleBuildingNet> hub_buildings() {
    std::vector<tw::DestructibleBuildingNet> out(8);
    for (size_t i = 0; i < out.size(); ++i) {
        tw::DestructibleBuildingNet& b = out[i];
        b.id = static_cast<uint16_t>(100 + i);
        b.kind = static_cast<uint8_t>(224 + i % 3);
        b.position = Vec3{-50.0f + 12.0f * static_cast<float>(i), 0.0f, 5.0f + 8.0f * static_cast<float>(i % 4)};
        b.position.y = tw::arena_support_floor_y_raw_ext(ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0,
                                                         b.position.x, b.position.z, 60.0f, nullptr, 0, nullptr, 0, 0);
        b.half_extents = Vec3{4.0f, 3.0f, 4.0f};
        b.yaw = 0.3f * static_cast<float>(i);
        b.destructible_byte = 255;
        b.hit_points = 1000;
    }
    return out;
}

// The walkers among live buildings. Arg 1: the region keeps its cache;
// arg 0: a fresh layout cache for every combatant step (the cost before).
void BM_HubWalkers64Buildings(benchmark::State& state) {
    const bool cold = state.range(0) == 0;
    const std::vector<tw::DestructibleBuildingNet> buildings = hub_buildings();
    tw::ArenaCollisionCache cache;
    std::vector<CombatantState> walkers = make_walkers();
    int64_t tick = 0;
    step_all(cache, walkers, tick++, &buildings, cold);
    for (auto _ : state) {
        step_all(cache, walkers, tick++, &buildings, cold);
        benchmark::DoNotOptimize(walkers.data());
    }
    state.SetItemsProcessed(state.iterations() * kCombatants);
}
BENCHMARK(BM_HubWalkers64Buildings)->ArgName("kept")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_HubWalkers64(benchmark::State& state) {
    tw::ArenaCollisionCache cache;  // one per region, as the server keeps it
    std::vector<CombatantState> walkers = make_walkers();
    int64_t tick = 0;
    step_all(cache, walkers, tick++);  // warm the caches and the lazy assets
    for (auto _ : state) {
        step_all(cache, walkers, tick++);
        benchmark::DoNotOptimize(walkers.data());
    }
    state.SetItemsProcessed(state.iterations() * kCombatants);
    state.counters["us_per_step"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kCombatants), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HubWalkers64)->Unit(benchmark::kMicrosecond);

// The support-floor query alone at the same walkers' positions: the share of
// the step that is the floor lookup (the step asks it once per combatant).
void BM_HubSupportFloor64(benchmark::State& state) {
    tw::ArenaCollisionCache cache;  // one per region, as the server keeps it
    std::vector<CombatantState> walkers = make_walkers();
    for (int t = 0; t < 30; ++t) step_all(cache, walkers, t);
    for (auto _ : state) {
        for (const CombatantState& s : walkers) {
            float c = 1000.0f;
            benchmark::DoNotOptimize(tw::arena_support_floor_y_raw_ext(ArenaId::GraveyardHub, IslandBiome::HomeFjord,
                                                                       0, s.pos.x, s.pos.z, s.pos.y, &c, 0, nullptr,
                                                                       0, 0));
        }
    }
    state.SetItemsProcessed(state.iterations() * kCombatants);
}
BENCHMARK(BM_HubSupportFloor64)->Unit(benchmark::kMicrosecond);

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
