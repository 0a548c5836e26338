// Region ticks per second: an empty hub region (its static world, flora
// trunks and the two colosseum brigs, nobody in it), and the same hub with a
// crowd of idle players. Each reports its share of the 16.67 ms tick budget
// ("tick_share", mean tick time / 16.67 ms) and the physics step's part of it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "server/sim/core/arena_sim.h"

namespace {

constexpr double kTickBudget_ms = 1000.0 / 60.0;

void run_ticks(benchmark::State& state, tw::ArenaSim& sim) {
    double physics_ms = 0.0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        sim.step();
        physics_ms += sim.last_physics_ms;
        benchmark::DoNotOptimize(sim.tick);
    }
    const auto t1 = std::chrono::steady_clock::now();
    const double n = static_cast<double>(state.iterations());
    const double tick_ms = std::chrono::duration<double, std::milli>(t1 - t0).count() / n;
    state.SetItemsProcessed(state.iterations());
    state.counters["tick_us"] = tick_ms * 1000.0;
    state.counters["tick_share"] = tick_ms / kTickBudget_ms;
    state.counters["physics_us"] = physics_ms / n * 1000.0;
}

void BM_EmptyHubTick(benchmark::State& state) {
    auto sim = std::make_unique<tw::ArenaSim>();
    run_ticks(state, *sim);
}
BENCHMARK(BM_EmptyHubTick)->Unit(benchmark::kMicrosecond);

// Idle players spread over the hub's mid-hill, a few metres apart.
void BM_HubTickWithIdlePlayers(benchmark::State& state) {
    auto sim = std::make_unique<tw::ArenaSim>();
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        tw::ArenaSim::CombatantSlot& s = sim->slots[static_cast<size_t>(i)];
        s.active = 1;
        s.state.entity_id = 100u + static_cast<uint64_t>(i);
        s.state.player_id = 1000u + static_cast<uint64_t>(i);
        s.state.pos = tw::Vec3{-30.0f + 3.0f * static_cast<float>(i % 12), 9.5f, -20.0f + 4.0f * static_cast<float>(i / 12)};
        s.state.flags = 1;
    }
    run_ticks(state, *sim);
}
BENCHMARK(BM_HubTickWithIdlePlayers)->Arg(24)->Arg(96)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
