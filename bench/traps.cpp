// The trap step at its worst case: a region holding the cap of 24 traps (12
// pendulums swinging and 12 armed walker traps) with all 96 slots occupied by
// players who stand clear of them, so every trap tests every slot each tick.
// Reports the step's time and its share of the 16.67 ms tick budget.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "server/sim/core/arena_sim.h"

namespace {

constexpr double kTickBudget_ms = 1000.0 / 60.0;

std::unique_ptr<tw::ArenaSim> trapped_island() {
    auto sim = std::make_unique<tw::ArenaSim>();
    sim->arena = tw::ArenaId::PersonalIsland;
    sim->clear_traps();
    for (int i = 0; i < 24; ++i) {
        const tw::TrapKind kind = i % 2 == 0 ? tw::TrapKind::PendulumScythe : tw::TrapKind::WallBumper;
        const tw::Vec3 at{static_cast<float>(i % 6) * 6.0f - 15.0f, 0.0f, static_cast<float>(i / 6) * 6.0f - 9.0f};
        sim->place_trap(kind, at, 0.3f, nullptr, false, 0, false, tw::TrapState::Armed, std::string());
    }
    for (int s = 0; s < tw::kCombatantSlotCount; ++s) {
        tw::ArenaSim::CombatantSlot& c = sim->slots[static_cast<size_t>(s)];
        c.active = 1;
        c.state.entity_id = 1000u + static_cast<uint64_t>(s);
        c.state.player_id = 5000u + static_cast<uint64_t>(s);
        c.state.pos = tw::Vec3{static_cast<float>(s % 12) * 5.0f - 30.0f, 8.0f, static_cast<float>(s / 12) * 5.0f + 40.0f};
    }
    return sim;
}

void BM_TrapStep24Traps96Slots(benchmark::State& state) {
    auto sim = trapped_island();
    for (int i = 0; i < 60; ++i) sim->step_traps(1.0f / 60.0f);
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        sim->step_traps(1.0f / 60.0f);
        benchmark::DoNotOptimize(sim->trap_nets.data());
    }
    const auto t1 = std::chrono::steady_clock::now();
    const double step_ms = std::chrono::duration<double, std::milli>(t1 - t0).count() / static_cast<double>(state.iterations());
    state.counters["step_us"] = step_ms * 1000.0;
    state.counters["tick_share"] = step_ms / kTickBudget_ms;
}
BENCHMARK(BM_TrapStep24Traps96Slots);

}  // namespace

BENCHMARK_MAIN();
