// Generated levels: layouts built per second for each descriptor kind, and
// waypoint queries per second over a built layout. Reference limit: one
// server tick of 16.67 ms (a level load should cost well under 5 ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "shared/collision/crypt_dungeon.h"
#include "shared/character/procgen_collision.h"

namespace {

using tw::ProcgenDesc;

void BM_GenerateLayout(benchmark::State& state) {
    const uint8_t kind = static_cast<uint8_t>(state.range(0));
    uint64_t seed = 1;
    for (auto _ : state) {
        tw::ProcgenLayout l = tw::generate_procgen_layout(ProcgenDesc{kind, 2, 1, 0, 0, seed++});
        benchmark::DoNotOptimize(l.volumes.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GenerateLayout)->ArgName("kind")->Arg(1)->Arg(2)->Arg(4)->Arg(5)->Arg(6)->Arg(7);

// Crypt and karst (the largest graphs): waypoint from a chamber to the boss hall.
void BM_Waypoint(benchmark::State& state) {
    const uint8_t kind = static_cast<uint8_t>(state.range(0));
    const tw::ProcgenLayout l = tw::generate_procgen_layout(ProcgenDesc{kind, 2, 1, 0, 0, 99});
    const size_t n = l.chambers.size();
    size_t i = 0;
    for (auto _ : state) {
        tw::Vec3 wp;
        bool drop = false;
        const tw::Vec3 from = l.chambers[i % n].center;
        benchmark::DoNotOptimize(l.find_next_nav_waypoint(from, l.exit_portal_pos, (i & 1) != 0, wp, drop));
        benchmark::DoNotOptimize(wp);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Waypoint)->ArgName("kind")->Arg(1)->Arg(2)->Arg(7);

// One combatant's collision step inside a crypt (budget: 5 us).
void BM_CollisionStep(benchmark::State& state) {
    const tw::ProcgenLayout l = tw::generate_procgen_layout(ProcgenDesc{1, 2, 1, 0, 0, 99});
    tw::BuildingLayoutCache layouts;
    tw::CombatantState s;
    s.pos = l.spawn_pos;
    for (auto _ : state) {
        s.vel = tw::Vec3{1.5f, 0.0f, -2.0f};
        tw::predict_procgen_collision(l, s, 1.0f / 60.0f, false, nullptr, layouts);
        if (s.pos.z < -60.0f) s.pos = l.spawn_pos;
        benchmark::DoNotOptimize(s.pos);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CollisionStep);

// The physical limit for comparison: one 60 Hz tick.
void BM_TickBudget(benchmark::State& state) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < std::chrono::microseconds(16667)) {
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TickBudget)->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
