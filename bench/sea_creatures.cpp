// The sea giants of a frame (great whales and manta rays, evaluated from the
// shared paths and added to the world batch) against the client's 4 ms CPU
// budget per frame: in the hub seen from its shore and from the harbour
// mouth, and in the open ocean, at the lowest and the highest tier, in the
// calling thread's CPU time. Each iteration is one frame 1/60 s after the last.
#include "client/world/world_set_pieces.h"

#include <benchmark/benchmark.h>

#include <time.h>

namespace {

constexpr double kClientCpuBudget_ms = 4.0;

// The calling thread's CPU time: a loaded machine does not count against it.
double thread_cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

struct SeaSite {
    tw::ArenaId arena;
    tw::Vec3 camera;
};
// The hub's south shore (where a walk off the high ground ends), the hub's
// harbour mouth near whale 1's path, and the open sea.
const SeaSite kSites[] = {{tw::ArenaId::GraveyardHub, {-110.0f, 2.0f, -165.0f}},
                          {tw::ArenaId::GraveyardHub, {20.0f, 4.0f, 120.0f}},
                          {tw::ArenaId::OpenOcean, {0.0f, 6.0f, 0.0f}}};

void BM_SeaCreaturesPerFrame(benchmark::State& state) {
    const SeaSite& site = kSites[state.range(0)];
    tw::MegafaunaInputs in;
    in.arena = site.arena;
    in.camera = site.camera;
    in.tier = static_cast<tw::GraphicsTier>(state.range(1));
    tw::MegafaunaScratch scratch;
    tw::MeshBatch batch;
    batch.record_shadow_ranges = 1;
    double t = 100.0;
    int drawn = 0;
    double cpu_ms = 0.0;
    for (auto _ : state) {
        const double start = thread_cpu_ms();
        batch.reset();
        in.time_s = static_cast<float>(t);
        drawn = tw::add_marine_megafauna(batch, in, scratch);
        benchmark::DoNotOptimize(batch.vertices.data());
        cpu_ms += thread_cpu_ms() - start;
        t += 1.0 / 60.0;
    }
    const double per_frame_ms = cpu_ms / static_cast<double>(state.iterations());
    state.counters["creatures"] = drawn;
    state.counters["cpu_ms_per_frame"] = per_frame_ms;
    state.counters["of_4ms_budget"] = per_frame_ms / kClientCpuBudget_ms;
}
BENCHMARK(BM_SeaCreaturesPerFrame)
    ->ArgsProduct({{0, 1, 2}, {0, 3}})
    ->ArgNames({"site", "tier"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
