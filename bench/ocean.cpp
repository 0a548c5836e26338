// The open ocean's region tick with 8 ships under sail, the kraken and 32
// players (8 at the helm, 16 aboard as crew, 8 swimming), and the ship passes
// alone. Each reports its share of the 16.67 ms tick budget ("tick_share")
// and the time per player against the budget's per-player share at 32
// players ("player_share").
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "server/sim/core/arena_sim.h"

namespace {

constexpr double kTickBudget_ms = 1000.0 / 60.0;
constexpr int kPlayers = 32;
constexpr int kShips = 8;

std::unique_ptr<tw::ArenaSim> ocean_with_fleet() {
    auto sim = std::make_unique<tw::ArenaSim>();
    sim->set_arena(tw::ArenaId::OpenOcean);
    sim->kraken.reset_for_ocean(tw::Vec3{-420.0f, 0.0f, -380.0f});
    uint64_t ships[kShips]{};
    for (int k = 0; k < kShips; ++k) {
        const tw::Vec3 at{1500.0f + 60.0f * static_cast<float>(k), 0.0f, -1500.0f};
        ships[k] = sim->spawn_ship_of_class(0, at, 0.0f, static_cast<tw::ShipHullClass>(k % 4), nullptr);
    }
    for (int i = 0; i < kPlayers; ++i) {
        tw::ArenaSim::CombatantSlot& s = sim->slots[static_cast<size_t>(i)];
        s.active = 1;
        s.state.entity_id = 100u + static_cast<uint64_t>(i);
        s.state.player_id = 1000u + static_cast<uint64_t>(i);
        s.state.flags = 1;
        if (i < 24) {
            const int k = i % kShips;
            sim->board_ship(s.state.player_id, ships[k]);
            if (i < kShips) {
                sim->find_ship(ships[k])->net.helmsman_id = s.state.entity_id;
                s.last_input.move_forward = 1.0f;
                s.last_input.move_right = k % 2 == 0 ? 0.3f : 0.0f;
                s.last_input.buttons = tw::kButtonSprint;
            }
        } else {
            s.state.pos = tw::Vec3{1480.0f + 4.0f * static_cast<float>(i), 0.0f, -1460.0f};
        }
    }
    for (int w = 0; w < 120; ++w) sim->step();  // warm: buffers grown, sails set
    return sim;
}

void report(benchmark::State& state, double total_ms) {
    const double n = static_cast<double>(state.iterations());
    const double tick_ms = total_ms / n;
    state.SetItemsProcessed(state.iterations());
    state.counters["tick_us"] = tick_ms * 1000.0;
    state.counters["tick_share"] = tick_ms / kTickBudget_ms;
    state.counters["player_share"] = (tick_ms / kPlayers) / (kTickBudget_ms / kPlayers);
}

void BM_OceanTickEightShipsKrakenAnd32Players(benchmark::State& state) {
    auto sim = ocean_with_fleet();
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        sim->step();
        benchmark::DoNotOptimize(sim->tick);
    }
    report(state, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
}
BENCHMARK(BM_OceanTickEightShipsKrakenAnd32Players)->Unit(benchmark::kMicrosecond);

// The two ship passes and the physics step between them.
void BM_OceanShipPasses(benchmark::State& state) {
    auto sim = ocean_with_fleet();
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        sim->tick += 1;
        sim->step_ocean_ships();
        sim->step_physics();
        sim->sync_ocean_ships_post_step();
    }
    report(state, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
}
BENCHMARK(BM_OceanShipPasses)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
