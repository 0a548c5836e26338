// Projectile pass cost: 512 live projectiles in one courtyard region (arrows with
// wind and gravity, bolts, sling stones) flying over 32 standing combatants,
// a quarter of them aimed through the crowd. Each tick the pass moves and
// tests every record; ended ones are relaunched outside the timing. Reports
// the pass's time per tick and its share of the 16.67 ms tick ("tick_share").
// Argument 1 wakes a kraken 200 m off: every shot then also asks its arms and
// maw, which it never reaches.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "server/sim/core/arena_sim.h"
#include "server/sim/combat/projectiles.h"

namespace {

constexpr double kTickBudget_us = 1e6 / 60.0;
constexpr size_t kLive = 512;
constexpr int kCrowd = 32;
const tw::Vec3 kSpot{0.0f, 0.0f, 0.0f};

tw::ArenaSim::ProjectileSlot make_shot(size_t n, uint64_t owner_id, int owner_slot) {
    tw::ArenaSim::ProjectileSlot p;
    const float lane = static_cast<float>(n % 64) * 0.25f;
    const bool through_crowd = n % 4 == 0;
    p.net.owner_id = owner_id;
    p.owner_slot = owner_slot;
    p.net.kind = static_cast<uint8_t>(n % 3 == 0 ? 12 : n % 3 == 1 ? 1 : 16);
    p.net.pos = tw::Vec3{kSpot.x - 8.0f + lane, kSpot.y + (through_crowd ? 1.2f : 4.0f), kSpot.z + 12.0f};
    p.net.vel = tw::Vec3{0.0f, 0.5f, -38.0f};
    p.net.size = 0.05f;
    p.gravity = p.net.kind == 1 ? 0.0f : 9.81f;
    p.wind_factor = p.net.kind == 12 ? 0.4f : 0.0f;
    p.life = 0.8f;
    p.damage = 0.01f;
    return p;
}

void BM_ProjectilePass512(benchmark::State& state) {
    auto sim = std::make_unique<tw::ArenaSim>();
    sim->set_arena(tw::ArenaId::TempleCourtyard);
    if (state.range(0) != 0) sim->kraken.reset_for_ocean(tw::Vec3{kSpot.x, 0.0f, kSpot.z - 200.0f});
    for (int i = 0; i < kCrowd; ++i) {
        const float x = kSpot.x - 8.0f + 0.5f * static_cast<float>(i % 16);
        const float z = kSpot.z - 2.0f * static_cast<float>(i / 16);
        sim->add_player_at(static_cast<uint64_t>(i + 1), 0, "T", tw::Vec3{x, kSpot.y, z}, 0.0f, false);
    }
    for (int i = 0; i < kCrowd; ++i) {
        auto& s = sim->slots[static_cast<size_t>(i)];
        s.state.hp = 1e9f;
        s.max_hp = 1e9f;
        sim->poses[static_cast<size_t>(i)] = tw::evaluate_skeleton_pose(s.state, sim->tuning);
    }
    // 16 owners of 32 shots each keeps every owner inside its cap.
    auto owner_of = [](size_t n) { return 100000u + n % 16; };
    size_t launched = 0;
    auto top_up = [&] {
        while (sim->projectiles.size() < kLive) {
            tw::launch_projectile(*sim, make_shot(launched, owner_of(launched), 200));
            ++launched;
        }
    };
    top_up();
    double total_us = 0.0;
    size_t ticks = 0;
    size_t hits = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        sim->step_projectiles_and_barriers();
        const auto t1 = std::chrono::steady_clock::now();
        total_us += std::chrono::duration<double, std::micro>(t1 - t0).count();
        ++ticks;
        for (const auto& e : sim->events) hits += e.kind == tw::CombatEventKind::Hit ? 1 : 0;
        sim->events.clear();
        sim->tick += 1;
        for (int i = 0; i < kCrowd; ++i) {
            auto& st = sim->slots[static_cast<size_t>(i)].state;
            st.hp = 1e9f;
            st.phase = tw::CombatPhase::Ready;
            st.vel = tw::Vec3{};
        }
        top_up();
    }
    const double per_tick = total_us / static_cast<double>(ticks);
    state.counters["us_per_tick"] = per_tick;
    state.counters["tick_share"] = per_tick / kTickBudget_us;
    state.counters["hits_per_tick"] = static_cast<double>(hits) / static_cast<double>(ticks);
    state.counters["live"] = static_cast<double>(kLive);
}
BENCHMARK(BM_ProjectilePass512)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
