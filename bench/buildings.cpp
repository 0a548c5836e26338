// The procedural building mesh on one core: the largest building of the hub
// (the refuge inn, two storeys, furnished) into a reused batch, next to its
// 2 ms budget; and the first build of all the hub's live buildings into a
// fresh batch, as the building cache makes it.
#include <benchmark/benchmark.h>

#include <ctime>
#include <vector>

#include "client/mesh/building_mesh.h"
#include "client/mesh/mesh_batch.h"
#include "client/world/world_buildings.h"
#include "shared/protocol/structure_records.h"
#include "shared/world/arena_anchors.h"
#include "shared/world/building_spec.h"

namespace {

constexpr double kBuildingBudget_ms = 2.0;

double cpu_now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

tw::DestructibleBuildingNet record(uint16_t id, uint8_t kind, uint8_t style, tw::Vec3 at, tw::Vec3 half, float yaw) {
    tw::DestructibleBuildingNet b;
    b.id = id;
    b.kind = kind;
    b.spec_kind = style;
    b.position = at;
    b.half_extents = half;
    b.yaw = yaw;
    b.destructible_value = 0xFFFFFFFFu;
    b.destructible_word = 1000;
    b.destructible_byte = 255;
    b.hit_points = 1000;
    return b;
}

// The hub's five buildings as the server seeds them.
const std::vector<tw::DestructibleBuildingNet>& hub_records() {
    static const std::vector<tw::DestructibleBuildingNet> kHub = {
        record(1, 240, 0, tw::kStarterTavernPos, {3.5f, 1.98f, 2.8f}, 0.0f),
        record(2, 241, 2, {-19.5f, 0.8f, 58.0f}, {3.0f, 2.13f, 2.6f}, 0.0f),
        record(3, 242, 3, tw::kStarterTownhousePos, {3.2f, 1.95f, 2.6f}, 0.0f),
        record(4, 243, 1, tw::kPirateRefugeInnPos, {5.4f, 2.13f, 4.4f}, 0.0f),
        record(5, 244, 1, {-44.6f, 0.8f, 45.4f}, {2.1f, 1.92f, 1.85f}, -0.35f),
    };
    return kHub;
}

void BM_RefugeInnMesh(benchmark::State& state) {
    const tw::procgen::BuildingSpec spec = tw::procgen::make_pirate_refuge_inn_spec(tw::kPirateRefugeInnPos, 1.5f);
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
BENCHMARK(BM_RefugeInnMesh)->Unit(benchmark::kMillisecond);

void BM_HubBuildingsFirstBuild(benchmark::State& state) {
    double cpu = 0.0;
    size_t vertices = 0;
    for (auto _ : state) {
        const double t0 = cpu_now();
        tw::MeshBatch batch;
        batch.record_shadow_ranges = 1;
        batch.live_buildings = &hub_records();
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
