// The procedural building mesh on one core: the largest building of the hub
// (the refuge inn, two storeys, furnished) and the port town's tavern,
// smithy and townhouse (and the tavern cut down to a ruin) into a reused
// batch, next to the 2 ms budget; and the first build of all the hub's live buildings into a
// fresh batch, as the building cache makes it.
#include <benchmark/benchmark.h>

#include <ctime>
#include <vector>

#include "client/mesh/buildings/building_mesh.h"
#include "client/mesh/buildings/graveyard_hub_mesh.h"
#include "client/mesh/batch/mesh_batch.h"
#include "tests/support/hub_test_scene.h"
#include "client/world/world_buildings.h"
#include "shared/world/arena_anchors.h"
#include "shared/world/building_spec.h"

namespace {

constexpr double kBuildingBudget_ms = 2.0;

double cpu_now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}


// One building's mesh into a reused batch, its thread CPU time per build
// against the budget.
void run_building(benchmark::State& state, const tw::procgen::BuildingSpec& spec) {
    tw::MeshBatch batch;
    double cpu = 0.0;
    for (auto _ : state) {
        batch.vertices.clear();
        const double t0 = cpu_now();
        tw::procgen::emit_building(batch, spec);
        cpu += cpu_now() - t0;
        benchmark::DoNotOptimize(batch.vertices.data());
    }
    const double ms = 1e3 * cpu / static_cast<double>(state.iterations());
    state.counters["cpu_ms"] = ms;
    state.counters["budget_ratio"] = ms / kBuildingBudget_ms;
    state.counters["vertices"] = static_cast<double>(batch.vertices.size());
}

void BM_RefugeInnMesh(benchmark::State& state) {
    run_building(state, tw::procgen::make_pirate_refuge_inn_spec(tw::kPirateRefugeInnPos, 1.5f));
}
BENCHMARK(BM_RefugeInnMesh)->Unit(benchmark::kMillisecond);

// The port town's fixed buildings as their whole records lay them out
// (0 tavern, 1 smithy, 2 townhouse), each with its own dormers and
// chimneys; 3 is the tavern as a ruin cut down to its ground storey.
void BM_PortTownBuildingMesh(benchmark::State& state) {
    constexpr int64_t kCutTavern = 3;
    const int64_t which = state.range(0);
    tw::DestructibleBuildingNet record =
        tw::whole_hub_port_record(tw::kHubPortBuildings[which == kCutTavern ? 0 : which]);
    tw::procgen::BuildingSpec spec = tw::make_destructible_building_spec(record, tw::ArenaId::GraveyardHub,
                                                                         tw::IslandBiome::HomeFjord, tw::kHomeFjordSeed, 1.5f);
    if (which == kCutTavern) spec.ruin_state = tw::procgen::kRuinCutToOneStorey;
    run_building(state, spec);
}
BENCHMARK(BM_PortTownBuildingMesh)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_HubBuildingsFirstBuild(benchmark::State& state) {
    double cpu = 0.0;
    size_t vertices = 0;
    for (auto _ : state) {
        const double t0 = cpu_now();
        tw::MeshBatch batch;
        batch.record_shadow_ranges = 1;
        batch.destructible_buildings = &tw::hub_scene::hub_buildings();
        tw::add_live_buildings(batch, tw::ArenaId::GraveyardHub);
        cpu += cpu_now() - t0;
        vertices = batch.vertices.size();
        benchmark::DoNotOptimize(batch.vertices.data());
    }
    state.counters["cpu_ms"] = 1e3 * cpu / static_cast<double>(state.iterations());
    state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_HubBuildingsFirstBuild)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
