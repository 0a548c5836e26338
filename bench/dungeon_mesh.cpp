// A dungeon depth's mesh on one core: a generated crypt and a karst cavern
// drawn by the dungeon builder into a reused batch, at the lowest preset and
// with the high-detail dressing, next to the 50 ms budget of one depth.
#include <benchmark/benchmark.h>

#include <ctime>

#include "client/mesh/batch/mesh_batch.h"
#include "shared/collision/crypt_dungeon.h"
#include "shared/collision/karst_cavern.h"
#include "shared/collision/procgen_layout.h"

namespace {

constexpr double kDepthBudget_ms = 50.0;

double cpu_now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

tw::ProcgenLayout depth_layout(uint8_t kind) {
    tw::ProcgenDesc d{};
    d.kind = kind;
    d.seed = 0xD0E5D0E5ull;
    return kind == 2 ? tw::procgen::build_karst_mega_cavern(d) : tw::generate_procgen_layout(d);
}

void BM_DungeonDepthMesh(benchmark::State& state) {
    const uint8_t kind = static_cast<uint8_t>(state.range(0));
    const tw::ProcgenLayout layout = depth_layout(kind);
    tw::MeshBatch batch;
    batch.high_detail = state.range(1) != 0;
    double cpu = 0.0;
    for (auto _ : state) {
        batch.reset();
        const double t0 = cpu_now();
        batch.add_procgen_dungeon(layout, tw::ArenaId::DungeonEarth, 1.0f, false, false);
        cpu += cpu_now() - t0;
        benchmark::DoNotOptimize(batch.vertices.data());
    }
    const double ms = 1e3 * cpu / static_cast<double>(state.iterations());
    state.counters["cpu_ms"] = ms;
    state.counters["budget_ratio"] = ms / kDepthBudget_ms;
    state.counters["vertices"] = static_cast<double>(batch.vertices.size());
}
// (layout kind 1 crypt / 2 karst, high detail 0 / 1)
BENCHMARK(BM_DungeonDepthMesh)->Args({1, 0})->Args({1, 1})->Args({2, 0})->Args({2, 1})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
