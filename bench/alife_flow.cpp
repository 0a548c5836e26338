// Flow fields and wandering monsters against the 16.67 ms tick:
// - building one RTS flow field (64 x 64 cells, 128 m square) over a maze of
//   walls, costly cells and boxes, the cost a worker's cache miss adds to the
//   bot step;
// - building one player-cluster field (32 x 32, 64 m);
// - stepping 300 tier-3 packs in one go (what the region spreads over 300
//   ticks) and the region's whole A-Life step per tick with 300 packs, a
//   player among them and tier-2 members walking.
// Each reports its time and its share of the tick budget (tick_share).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "server/sim/alife/alife_manager.h"
#include "server/sim/alife/flow_field_grid.h"
#include "server/sim/core/arena_sim.h"

namespace {

constexpr double kTickBudget_ms = 1000.0 / 60.0;

void report(benchmark::State& state, std::chrono::steady_clock::time_point t0) {
    const auto t1 = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(t1 - t0).count() / static_cast<double>(state.iterations());
    state.counters["step_us"] = ms * 1000.0;
    state.counters["tick_share"] = ms / kTickBudget_ms;
}

template <int N>
void draw_maze(tw::FlowFieldGrid<N>& g) {
    g.reset(-static_cast<float>(N), -static_cast<float>(N));
    // Walls every 12 m with gaps, a burning patch and a few boxes.
    for (int w = 1; w * 12 < 2 * N; ++w) {
        const float x = -static_cast<float>(N) + static_cast<float>(w) * 12.0f;
        const float gap = (w % 2 == 0) ? static_cast<float>(N) * 0.6f : -static_cast<float>(N) * 0.6f;
        g.rasterize_box(tw::FlowObstacleBox{x, x + 0.5f, -static_cast<float>(N), gap - 3.0f, tw::kFlowCostBlocked});
        g.rasterize_box(tw::FlowObstacleBox{x, x + 0.5f, gap + 3.0f, static_cast<float>(N), tw::kFlowCostBlocked});
    }
    g.rasterize_circle(tw::FlowObstacleCircle{0.0f, 0.0f, 9.0f, tw::kFlowCostBurning}, 0.0f);
    g.rasterize_obb(tw::Vec3{10.0f, 0.0f, -20.0f}, tw::Vec3{4.0f, 2.0f, 1.0f},
                    tw::Quat::from_yaw_pitch_roll(0.6f, 0.0f, 0.0f), tw::kFlowCostBlocked, 0.35f);
}

template <int N>
void BM_FlowFieldBuild(benchmark::State& state) {
    tw::FlowFieldGrid<N> g;
    draw_maze(g);
    const std::vector<tw::Vec3> goals{tw::Vec3{static_cast<float>(N) - 3.0f, 0.0f, 1.0f}};
    g.build(goals);   // grows the heap once
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        g.build(goals);
        benchmark::DoNotOptimize(g.dist.data());
    }
    report(state, t0);
}
BENCHMARK(BM_FlowFieldBuild<64>)->Name("BM_FlowFieldBuild_64x64_128m");
BENCHMARK(BM_FlowFieldBuild<32>)->Name("BM_FlowFieldBuild_32x32_64m");

void spawn_packs(tw::MonsterALifeManager& m, int packs) {
    for (int r = 0; r < 16; ++r) {
        const float x = static_cast<float>(r % 4) * 300.0f - 450.0f, z = static_cast<float>(r / 4) * 300.0f - 450.0f;
        m.add_patrol_route({tw::Vec3{x, 0, z}, tw::Vec3{x + 80, 0, z}, tw::Vec3{x + 80, 0, z + 80}, tw::Vec3{x, 0, z + 80}});
    }
    for (int i = 0; i < packs; ++i) {
        const float x = static_cast<float>(i % 20) * 45.0f - 450.0f, z = static_cast<float>(i / 20) * 60.0f - 450.0f;
        m.spawn_tier3_pack(static_cast<tw::MonsterPackKind>(i & 3), tw::Vec3{x, 0, z}, static_cast<uint16_t>(i), 4);
    }
}

void BM_AlifeTier3_300Packs(benchmark::State& state) {
    tw::MonsterALifeManager m;
    spawn_packs(m, 300);
    const std::vector<tw::WildfireHazardZone> zones{tw::WildfireHazardZone{0, 0, 80000},
                                                    tw::WildfireHazardZone{2000000, 1000000, 80000}};
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        m.step_tier3_range(0, m.packs.size(), 5.0f, zones.data(), zones.size());
        benchmark::DoNotOptimize(m.packs.data());
    }
    report(state, t0);
}
BENCHMARK(BM_AlifeTier3_300Packs);

// The region's step with 300 packs and one player among them: the tier-3
// slice every tick, tier 2 and the transitions every 6th, the cluster field
// and the melee ring. Averaged over whole 6-tick cycles.
void BM_RegionAlifeStep_300Packs(benchmark::State& state) {
    auto sim = std::make_unique<tw::ArenaSim>();
    spawn_packs(sim->alife, 300);
    tw::ArenaSim::CombatantSlot& p = sim->slots[0];
    p.active = 1;
    p.state.entity_id = 1000;
    p.state.player_id = 5000;
    p.state.pos = tw::Vec3{-200.0f, 0.0f, -200.0f};
    for (int i = 0; i < 600; ++i) {
        ++sim->tick;
        sim->step_monster_alife_and_flow_fields();
    }
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        ++sim->tick;
        sim->step_monster_alife_and_flow_fields();
        benchmark::DoNotOptimize(sim->alife.packs.data());
    }
    report(state, t0);
    state.counters["tier2"] = static_cast<double>(sim->alife.tier2.size());
    state.counters["tier1"] = static_cast<double>(sim->alife.links.size());
}
BENCHMARK(BM_RegionAlifeStep_300Packs)->Iterations(6000);

}  // namespace

BENCHMARK_MAIN();
