// A hub region with 96 bots fighting in two teams, stepped with 1, 2 and 4
// island workers. Reports the mean tick time and its share of the 16.67 ms
// tick budget ("tick_share"), and the number of combat islands.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "server/sim/core/arena_sim.h"
#include "shared/protocol/combatant_fields.h"

namespace {

constexpr double kTickBudget_ms = 1000.0 / 60.0;

// 96 hostile duelists (they take any target) in eight knots of twelve
// around the hub's mid-hill, teams alternating.
std::unique_ptr<tw::ArenaSim> fighting_hub(size_t workers) {
    auto sim = std::make_unique<tw::ArenaSim>();
    sim->island_pool.set_worker_count(workers);
    for (int i = 0; i < tw::kCombatantSlotCount; ++i) {
        tw::ArenaSim::CombatantSlot& s = sim->slots[static_cast<size_t>(i)];
        const int knot = i / 12, k = i % 12;
        const float x = -30.0f + 40.0f * static_cast<float>(knot % 4) + 1.6f * static_cast<float>(k % 4);
        const float z = -20.0f + 45.0f * static_cast<float>(knot / 4) + 1.6f * static_cast<float>(k / 4);
        s.active = 1;
        s.state.entity_id = sim->next_id++;
        s.state.pos = tw::Vec3{x, sim->eval_support_floor_y(x, 40.0f, z), z};
        s.state.team = static_cast<uint8_t>(1 + (i & 1));
        s.disposition = 2;
        s.ring_duelist = 1;
        s.strafe_sign = (i & 1) == 0 ? 1.0f : -1.0f;
        tw::cf::status_flags(s.state) = static_cast<uint8_t>(tw::cf::kStatusGrounded | tw::cf::kStatusBot);
        sim->create_bone_bodies(i);
    }
    sim->respawn_ai = 0;
    return sim;
}

void BM_HubTick96FightingBots(benchmark::State& state) {
    auto sim = fighting_hub(static_cast<size_t>(state.range(0)));
    for (int t = 0; t < 30; ++t) sim->step();   // warm: buffers grown, fights begun
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        sim->step();
        benchmark::DoNotOptimize(sim->tick);
    }
    const auto t1 = std::chrono::steady_clock::now();
    const double tick_ms = std::chrono::duration<double, std::milli>(t1 - t0).count() /
                           static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
    state.counters["workers"] = static_cast<double>(state.range(0));
    state.counters["tick_us"] = tick_ms * 1000.0;
    state.counters["tick_share"] = tick_ms / kTickBudget_ms;
    state.counters["islands"] = static_cast<double>(sim->last_island_count);
    sim->island_pool.shutdown();
}
BENCHMARK(BM_HubTick96FightingBots)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
