// The graveyard hub's first build on one core: the ground chunks, the
// colosseum monument's chunks and the sea (the three caches the hub fills
// once per process), then one static pass of the whole hub over them. The
// cold run is the first in the process (the shared terrain's own caches
// empty); the warm run repeats the builds. The ratio is to the 1.5 s the
// first build may take.
#include "client/mesh/graveyard_hub_mesh.h"
#include "shared/collision/arena_box.h"
#include "shared/protocol/resource_node_net.h"

#include <benchmark/benchmark.h>

namespace {

constexpr double kBuildBudget_s = 1.5;

void report(benchmark::State& state) {
    state.counters["budget_ratio"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBuildBudget_s,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One static pass of the whole hub; with `rebuild` the three caches' builds
// run first (the caches themselves fill only once per process).
size_t hub_static_pass(bool rebuild) {
    static const std::vector<tw::ResourceNodeNet> kNodes;
    static const std::vector<tw::ArenaBox> kBoxes;
    size_t n = 0;
    if (rebuild) {
        for (const auto& c : tw::build_hub_ground_chunks()) n += c.vertices.size();
        for (const auto& c : tw::build_colosseum_monument_chunks()) n += c.vertices.size();
        n += tw::build_hub_sea_vertices().size();
    }
    tw::MeshBatch b;
    b.filter_mode = static_cast<uint8_t>(tw::MeshFilterMode::StaticOnly);
    b.add_graveyard_hub(kBoxes, kNodes, 0.0f);
    benchmark::DoNotOptimize(b.vertices.data());
    return n + b.vertices.size();
}

// The first call in the process: it fills the caches.
void BM_GraveyardHubFirstBuildCold(benchmark::State& state) {
    size_t vertices = 0;
    for (auto _ : state) vertices = hub_static_pass(false);
    state.counters["vertices"] = static_cast<double>(vertices);
    report(state);
}
BENCHMARK(BM_GraveyardHubFirstBuildCold)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same builds again, with the shared terrain's own caches warm.
void BM_GraveyardHubFirstBuildWarm(benchmark::State& state) {
    size_t vertices = 0;
    for (auto _ : state) vertices = hub_static_pass(true);
    state.counters["vertices"] = static_cast<double>(vertices);
    report(state);
}
BENCHMARK(BM_GraveyardHubFirstBuildWarm)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
