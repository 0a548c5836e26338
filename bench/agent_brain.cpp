// 64 bots through the reflex brain per tick: two teams of 32 in knots of
// eight, each bot with its own brain, stepped on one shared world view the
// way the region's bot step does (open ground, and a crypt level with its
// navigation graph). Reports the cost per bot per tick and its share of the
// 32 us per-player tick budget ("budget_share").
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "shared/agents/reflex_brain.h"
#include "shared/collision/crypt_dungeon.h"
#include "shared/protocol/combatant_fields.h"

namespace {

constexpr double kPlayerTickBudget_us = 32.0;
constexpr int kBots = 64;
constexpr float kTickDt = 1.0f / 60.0f;

// Without a usable level, the knots stand in a 4 by 2 grid and each knot is itself 4 by 2. Bot 13
// is k = 5 in knot 1, so x = -12 + 8 + 1.4 = -2.6 and z = -6 + 1.4 = -4.6.
tw::WorldSnapshotMsg brawl(const tw::ProcgenLayout* level) {
    tw::WorldSnapshotMsg s;
    for (int i = 0; i < kBots; ++i) {
        tw::CombatantState c;
        const int knot = i / 8, k = i % 8;
        tw::Vec3 at{-12.0f + 8.0f * static_cast<float>(knot % 4) + 1.4f * static_cast<float>(k % 4), 0.0f,
                    -6.0f + 10.0f * static_cast<float>(knot / 4) + 1.4f * static_cast<float>(k / 4)};
        // A null level, or one without chambers, keeps the open-ground position. Otherwise the
        // crowd packs in beside the spawn point, one row per knot.
        if (level != nullptr && !level->chambers.empty()) {
            const tw::Vec3 base = level->spawn_pos;
            at = tw::Vec3{base.x + 0.9f * static_cast<float>(k % 4), base.y, base.z + 0.9f * static_cast<float>(knot)};
        }
        c.entity_id = 1000 + static_cast<uint64_t>(i);
        c.pos = at;
        c.yaw = 0.1f * static_cast<float>(i);
        // Alternating teams put four bots of each side in every knot, so enemies are always close
        // by.
        c.team = static_cast<uint8_t>(1 + (i & 1));
        c.loadout = static_cast<tw::LoadoutId>(i % 5);
        c.flags = static_cast<uint8_t>(tw::cf::kStatusGrounded | tw::cf::kStatusBot);
        // Health runs from 40 to 99; bots 60 to 63 wrap round to 40 to 43.
        c.hp = 40.0f + static_cast<float>(i % 60);
        s.combatants.push_back(c);
    }
    for (int p = 0; p < 8; ++p) {
        tw::ProjectileNet pr;
        pr.id = 5000 + static_cast<uint64_t>(p);
        pr.pos = tw::Vec3{static_cast<float>(p) * 3.0f - 12.0f, 1.2f, 0.0f};
        pr.vel = tw::Vec3{0.0f, 0.0f, 20.0f};
        s.projectiles.push_back(pr);
    }
    return s;
}

void BM_SixtyFourBotsThroughTheBrain(benchmark::State& state) {
    const bool with_level = state.range(0) == 1;
    // Built for both arguments and outside the timing; it must outlive lv, which points into it.
    const tw::ProcgenLayout level = tw::generate_procgen_layout(tw::ProcgenDesc{1, 2, 0, 0, 0, 4242});
    const tw::ProcgenLayout* lv = with_level ? &level : nullptr;
    tw::WorldSnapshotMsg snap = brawl(lv);
    std::vector<tw::agent::AgentReflexBrain> brains;
    std::vector<tw::agent::AgentIntent> intents(kBots);
    for (int i = 0; i < kBots; ++i) {
        // Seeds run from 1 to 64, so no two brains share one.
        brains.emplace_back(tw::agent::AgentReflexConfig{static_cast<tw::agent::AgentRole>(i % 5), 0.18f, 0.26f,
                                                         static_cast<uint32_t>(i + 1)});
    }
    const tw::ArenaId arena = with_level ? tw::ArenaId::DungeonEarth : tw::ArenaId::TempleCourtyard;
    uint32_t tick = 0;
    auto one_tick = [&] {
        // The fighters' phases move as in a brawl, so every branch is taken.
        for (int i = 0; i < kBots; ++i) {
            tw::CombatantState& c = snap.combatants[static_cast<size_t>(i)];
            // Phases are written for all bots before any brain steps, so each brain sees the same
            // tick. At tick 30, bot 4 gets (2 + 4) % 3 = 0 and a timer of 6 / 60 = 0.1 s.
            c.phase = static_cast<tw::CombatPhase>((tick / 12 + static_cast<uint32_t>(i)) % 3);
            c.phase_timer = static_cast<float>(tick % 12) * kTickDt;
            c.phase_duration = 0.3f;
        }
        // The returned input is not applied to the snapshot, so positions stay put, while brains
        // and intents carry over between ticks.
        for (int i = 0; i < kBots; ++i) {
            const tw::ClientInputMsg in = brains[static_cast<size_t>(i)].step(
                snap, snap.combatants[static_cast<size_t>(i)].entity_id, intents[static_cast<size_t>(i)], kTickDt, lv,
                0, arena);
            benchmark::DoNotOptimize(in);
        }
        ++tick;
    };
    // Untimed warm-up; the timed loop carries on from tick 30.
    for (int t = 0; t < 30; ++t) one_tick();
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) one_tick();
    const auto t1 = std::chrono::steady_clock::now();
    const double tick_us = std::chrono::duration<double, std::micro>(t1 - t0).count() /
                           static_cast<double>(state.iterations());
    // A 640 us tick would give 10 us per bot and a budget share of 0.3125.
    const double per_bot_us = tick_us / kBots;
    state.SetItemsProcessed(state.iterations() * kBots);
    state.counters["tick_us"] = tick_us;
    state.counters["per_bot_us"] = per_bot_us;
    state.counters["budget_share"] = per_bot_us / kPlayerTickBudget_us;
}
BENCHMARK(BM_SixtyFourBotsThroughTheBrain)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
