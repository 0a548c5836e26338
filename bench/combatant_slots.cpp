// One hub region with 96 occupied slots driven by scripted inputs: ticks per
// second with every slot's input intake and per-slot tick, its share of the
// 16.67 ms tick budget ("tick_share") and of the 3.2 ms full-hub target
// ("hub_target_share"); and the snapshot build plus encode per viewer.
#include <benchmark/benchmark.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "server/sim/core/arena_sim.h"
#include "shared/base/math.h"
#include "shared/scene/kelp_forest.h"
#include "shared/scene/water_column.h"

namespace {

constexpr double kTickBudget_ms = 1000.0 / 60.0;
constexpr double kFullHubTarget_ms = 3.2;

// Each slot's stick and aim sweep one full turn every kScriptTurnTicks. Read
// in the turning aim's frame the stick does not cancel out over a turn: left
// so, it marches the whole crowd off the hub in one direction, 600 m out to
// sea by 10,000 ticks, and the tick then measures 96 swimmers among the kelp
// (up to 4 ms a tick) instead of a brawl on the hub, growing with the run's
// length. No hub crowd walks off in step like that, so every other turn is
// played with the aim turned half round: each pair of turns ends where it
// began and the brawl keeps to the ground it starts on however long it runs.
constexpr uint32_t kScriptTurnTicks = 320;
constexpr float kScriptStep_rad = tw::kTwoPi / static_cast<float>(kScriptTurnTicks);

tw::ClientInputMsg scripted_input(uint64_t p, uint32_t t) {
    tw::ClientInputMsg m;
    m.seq = t + 1;
    const float a = static_cast<float>(t % kScriptTurnTicks) * kScriptStep_rad + static_cast<float>(p);
    const float back = (t / kScriptTurnTicks) % 2u == 0 ? 0.0f : tw::kPi;
    m.move_forward = std::cos(a);
    m.move_right = std::sin(a) * 0.5f;
    m.yaw = tw::wrap_angle(a + back);
    m.pitch = 0.1f;
    if ((t + p) % 90 == 0) m.attack = static_cast<uint8_t>(1 + (p + t) % 5);
    if ((t + p) % 150 == 7) m.parry = 1;
    if ((t + p) % 200 == 11) m.buttons = 4;
    return m;
}

std::unique_ptr<tw::ArenaSim> full_hub() {
    auto sim = std::make_unique<tw::ArenaSim>();
    for (uint64_t p = 1; p <= 96; ++p) sim->add_player(p, static_cast<tw::LoadoutId>(p % 5), "Bench", false);
    return sim;
}

void BM_HubTick96ScriptedSlots(benchmark::State& state) {
    auto sim = full_hub();
    uint32_t t = 0;
    for (; t < 120; ++t) {
        for (uint64_t p = 1; p <= 96; ++p) sim->apply_player_input(p, scripted_input(p, t));
        sim->step();
    }
    double physics_ms = 0.0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (uint64_t p = 1; p <= 96; ++p) sim->apply_player_input(p, scripted_input(p, t));
        sim->step();
        physics_ms += sim->last_physics_ms;
        ++t;
        benchmark::DoNotOptimize(sim->tick);
    }
    const auto t1 = std::chrono::steady_clock::now();
    const double n = static_cast<double>(state.iterations());
    const double tick_ms = std::chrono::duration<double, std::milli>(t1 - t0).count() / n;
    state.SetItemsProcessed(state.iterations());
    state.counters["tick_us"] = tick_ms * 1000.0;
    state.counters["ticks_per_s"] = 1000.0 / tick_ms;
    state.counters["tick_share"] = tick_ms / kTickBudget_ms;
    state.counters["hub_target_share"] = tick_ms / kFullHubTarget_ms;
    state.counters["physics_us"] = physics_ms / n * 1000.0;
}
BENCHMARK(BM_HubTick96ScriptedSlots)->Unit(benchmark::kMicrosecond);

// The full hub's 96 players swimming in its deep water among the kelp bed
// north of the harbour, each started half way up a stalk of its own and
// driven by the scripted brawl's inputs: every tick asks each swimmer's
// climbing check for the stalks about it and the blades that swing under
// water cut the stalks they cross. "swimmers" counts the slots in water
// deeper than 0.35 m at the end; "warm_state" folds the bits of every
// position and cut record after the warm-up, to compare two builds' results.
constexpr float kKelpBedX_m = -15.0f, kKelpBedZ_m = 142.0f, kKelpBedRadius_m = 30.0f;

void BM_HubTick96SwimmersAmongKelp(benchmark::State& state) {
    auto sim = full_hub();
    std::vector<tw::procgen::KelpStalkAnchor> stalks;
    tw::procgen::generate_kelp_forest_stalks(sim->arena, sim->active_island_biome(), sim->world_seed(),
                                             tw::Vec3{kKelpBedX_m, 0.0f, kKelpBedZ_m}, kKelpBedRadius_m, stalks);
    if (stalks.empty()) {
        state.SkipWithError("no kelp in the hub's bed");
        return;
    }
    const tw::IslandBiome water_biome = tw::procgen::kelp_water_biome(sim->arena);
    size_t placed = 0;
    for (auto& slot : sim->slots) {
        if (slot.active == 0) continue;
        const tw::procgen::KelpStalkAnchor& st = stalks[(++placed * 7) % stalks.size()];
        const tw::IslandWaterColumn col = tw::sample_island_water_column(sim->arena, water_biome, 0, st.pos, 0);
        slot.state.pos = tw::Vec3{st.pos.x + 0.6f, (st.pos.y + col.surface_y) * 0.5f, st.pos.z + 0.4f};
    }
    uint32_t t = 0;
    for (; t < 240; ++t) {
        for (uint64_t p = 1; p <= 96; ++p) sim->apply_player_input(p, scripted_input(p, t));
        sim->step();
    }
    uint32_t folded = 0;
    auto fold = [&folded](float f) { folded = folded * 31u + std::bit_cast<uint32_t>(f); };
    for (const auto& slot : sim->slots) {
        fold(slot.state.pos.x);
        fold(slot.state.pos.y);
        fold(slot.state.pos.z);
    }
    for (const tw::procgen::KelpCutRecord& r : sim->cut_kelp) {
        folded = folded * 31u + r.stalk_id;
        fold(r.cut_height);
        fold(r.severed_length);
    }
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (uint64_t p = 1; p <= 96; ++p) sim->apply_player_input(p, scripted_input(p, t));
        sim->step();
        ++t;
        benchmark::DoNotOptimize(sim->tick);
    }
    const auto t1 = std::chrono::steady_clock::now();
    int swimmers = 0;
    for (const auto& slot : sim->slots) {
        if (slot.active == 0) continue;
        const tw::Vec3 pos = slot.state.pos;
        const tw::IslandWaterColumn col = tw::sample_island_water_column(sim->arena, water_biome, 0, pos, 0);
        if (col.in_water && pos.y < col.surface_y - 0.35f) ++swimmers;
    }
    const double tick_ms = std::chrono::duration<double, std::milli>(t1 - t0).count() /
                           static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
    state.counters["tick_us"] = tick_ms * 1000.0;
    state.counters["hub_target_share"] = tick_ms / kFullHubTarget_ms;
    state.counters["swimmers"] = swimmers;
    state.counters["cut_stalks"] = static_cast<double>(sim->cut_kelp.size());
    state.counters["warm_state"] = static_cast<double>(folded);
}
BENCHMARK(BM_HubTick96SwimmersAmongKelp)->Unit(benchmark::kMicrosecond);

// The load run's crowd: 96 joined players walking as the headless test client
// drives them (straight ahead, no other input), here turning about every four
// seconds so the crowd paces over the same ground however long the bench
// runs. Ticked after ten seconds of pacing; "warm_state" folds the bits of
// every position at that point, to compare two builds' results.
void BM_HubTick96WalkingPlayers(benchmark::State& state) {
    auto sim = full_hub();
    uint32_t seq = 0;
    auto walk = [&] {
        ++seq;
        for (uint64_t p = 1; p <= 96; ++p) {
            tw::ClientInputMsg m;
            m.seq = seq;
            m.move_forward = 1.0f;
            m.yaw = (seq / 240u) % 2u == 0 ? 0.0f : 3.1415927f;
            sim->apply_player_input(p, m);
        }
        sim->step();
    };
    for (int t = 0; t < 600; ++t) walk();
    uint32_t folded = 0;
    for (const auto& s : sim->slots) {
        folded = folded * 31u + std::bit_cast<uint32_t>(s.state.pos.x);
        folded = folded * 31u + std::bit_cast<uint32_t>(s.state.pos.y);
        folded = folded * 31u + std::bit_cast<uint32_t>(s.state.pos.z);
    }
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        walk();
        benchmark::DoNotOptimize(sim->tick);
    }
    const auto t1 = std::chrono::steady_clock::now();
    const double tick_ms = std::chrono::duration<double, std::milli>(t1 - t0).count() /
                           static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
    state.counters["tick_us"] = tick_ms * 1000.0;
    state.counters["hub_target_share"] = tick_ms / kFullHubTarget_ms;
    state.counters["warm_state"] = static_cast<double>(folded);
}
BENCHMARK(BM_HubTick96WalkingPlayers)->Unit(benchmark::kMicrosecond);

// The per-slot ticks alone (stage 3 of the region step), all 96 slots.
void BM_PerSlotTicks96(benchmark::State& state) {
    auto sim = full_hub();
    uint32_t t = 0;
    for (auto _ : state) {
        for (uint64_t p = 1; p <= 96; ++p) sim->apply_player_input(p, scripted_input(p, t));
        for (int i = 0; i < tw::kCombatantSlotCount; ++i) sim->step_mover_and_combat(i);
        ++t;
    }
    state.SetItemsProcessed(state.iterations() * 96);
}
BENCHMARK(BM_PerSlotTicks96)->Unit(benchmark::kMicrosecond);

void BM_SnapshotBuildAndEncodePerViewer(benchmark::State& state) {
    auto sim = full_hub();
    for (uint32_t t = 0; t < 60; ++t) {
        for (uint64_t p = 1; p <= 96; ++p) sim->apply_player_input(p, scripted_input(p, t));
        sim->step();
    }
    tw::WorldSnapshotMsg scratch;
    std::vector<uint8_t> buffer;
    uint64_t v = 1;
    size_t bytes = 0;
    for (auto _ : state) {
        bytes += sim->build_and_encode_snapshot(v, 64, scratch, buffer);
        v = v % 96 + 1;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SnapshotBuildAndEncodePerViewer)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
