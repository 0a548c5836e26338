// Mover steps per second: 96 combatants walking over the hub's mid-hill, each
// step one combatant's world path (sweep, slide, walls, floor, landing). It
// reports the mean step time and its ratio to the 5 µs budget of one step.
// Also the cost of a full static-world rebuild of the hub and a biome island.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "server/sim/core/arena_sim.h"

namespace {

constexpr double kStepBudget_us = 5.0;

void place_walkers(tw::ArenaSim& sim, int n) {
    for (int i = 0; i < n; ++i) {
        tw::ArenaSim::CombatantSlot& s = sim.slots[static_cast<size_t>(i)];
        s.active = 1;
        s.state.entity_id = 100u + static_cast<uint64_t>(i);
        s.state.player_id = 1000u + static_cast<uint64_t>(i);
        const float x = -30.0f + 3.0f * static_cast<float>(i % 12);
        const float z = -20.0f + 4.0f * static_cast<float>(i / 12);
        s.state.pos = tw::Vec3{x, sim.eval_support_floor_y(x, 40.0f, z), z};
        s.state.yaw = 0.4f * static_cast<float>(i);
        s.state.flags = 1;
        s.was_grounded = 1;
        s.fall_peak_y = s.state.pos.y;
        s.last_input.move_forward = 1.0f;
        s.last_input.move_right = (i % 3 == 0) ? 0.5f : 0.0f;
    }
}

void BM_HubMoverSteps(benchmark::State& state) {
    auto sim = std::make_unique<tw::ArenaSim>();
    const int n = 96;
    place_walkers(*sim, n);
    for (int i = 0; i < n; ++i) sim->step_world_mover(i);  // warm the scratch lists
    int64_t steps = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // Walk for a second, then put everybody back so the crowd stays on the hill.
        if (steps % (static_cast<int64_t>(n) * 60) == 0) place_walkers(*sim, n);
        for (int i = 0; i < n; ++i) sim->step_world_mover(i);
        steps += n;
        benchmark::DoNotOptimize(sim->slots[0].state.pos);
    }
    const auto t1 = std::chrono::steady_clock::now();
    const double us = std::chrono::duration<double, std::micro>(t1 - t0).count() / static_cast<double>(steps);
    state.SetItemsProcessed(steps);
    state.counters["step_us"] = us;
    state.counters["budget_ratio"] = us / kStepBudget_us;
}
BENCHMARK(BM_HubMoverSteps)->Unit(benchmark::kMicrosecond);

void BM_HubStaticRebuild(benchmark::State& state) {
    auto sim = std::make_unique<tw::ArenaSim>();
    for (auto _ : state) {
        sim->rebuild_static_world();
        benchmark::DoNotOptimize(sim->static_bodies.data());
    }
    state.counters["bodies"] = static_cast<double>(tw::phys::world_body_count(sim->world));
}
BENCHMARK(BM_HubStaticRebuild)->Unit(benchmark::kMillisecond);

void BM_BiomeIslandSwitch(benchmark::State& state) {
    auto sim = std::make_unique<tw::ArenaSim>();
    tw::ProcgenDesc island;
    island.kind = 3;
    island.palette = 1;
    island.seed = 0x5151;
    for (auto _ : state) {
        sim->set_arena_procgen(tw::ArenaId::BiomeIsland, island);
        benchmark::DoNotOptimize(sim->static_bodies.data());
    }
}
BENCHMARK(BM_BiomeIslandSwitch)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
