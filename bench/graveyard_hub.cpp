// The graveyard hub's first build on one core: the ground chunks, the
// colosseum monument's chunks and the sea (the three caches the hub fills
// once per process), then one static pass of the whole hub over them. The
// cold run is the first in the process (the shared terrain's own caches
// empty); the warm run repeats the builds. The ratio is to the 1.5 s the
// first build may take.
#include "bench/headless_hub_frame.h"
#include "client/mesh/buildings/graveyard_hub_mesh.h"
#include "client/render/instance_batch.h"
#include "shared/collision/arena_box.h"
#include "shared/protocol/resource_node_net.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr double kBuildBudget_s = 1.5;

void report(benchmark::State& state) {
    state.counters["budget_ratio"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBuildBudget_s,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One static pass of the whole hub; with `rebuild` the three caches' builds
// run first (the caches themselves fill only once per process).
// The client's world kits, loaded at start-up (before any build).
tw::WorldKitAssetLibrary& bench_kits() {
    static tw::WorldKitAssetLibrary s_kits;
    if (!s_kits.loaded) s_kits.load();
    return s_kits;
}

// With `kits` the world kits are loaded and an instance batch bound, as the
// client's static bake has them (the scatter's props become instances).
size_t hub_static_pass(bool rebuild, bool kits) {
    static const std::vector<tw::ResourceNodeNet> kNodes;
    static const std::vector<tw::ArenaBox> kBoxes;
    static tw::InstanceBatch s_instances;
    s_instances.clear();
    size_t n = 0;
    if (rebuild) {
        for (const auto& c : tw::build_hub_ground_chunks()) n += c.vertices.size();
        for (const auto& c : tw::build_colosseum_monument_chunks()) n += c.vertices.size();
        n += tw::build_hub_sea_vertices().size();
    }
    tw::MeshBatch b;
    if (kits) {
        b.kit_library = &bench_kits();
        b.instance_batch = &s_instances;
    }
    b.filter_mode = static_cast<uint8_t>(tw::MeshFilterMode::StaticOnly);
    b.add_graveyard_hub(kBoxes, kNodes, 0.0f);
    benchmark::DoNotOptimize(b.vertices.data());
    return n + b.vertices.size();
}

// The first call in the process: it fills the caches (argument 1: with the
// kits, as the client builds it).
void BM_GraveyardHubFirstBuildCold(benchmark::State& state) {
    size_t vertices = 0;
    if (state.range(0) != 0) bench_kits();
    for (auto _ : state) vertices = hub_static_pass(false, state.range(0) != 0);
    state.counters["vertices"] = static_cast<double>(vertices);
    report(state);
}
BENCHMARK(BM_GraveyardHubFirstBuildCold)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same builds again, with the shared terrain's own caches warm.
void BM_GraveyardHubFirstBuildWarm(benchmark::State& state) {
    size_t vertices = 0;
    for (auto _ : state) vertices = hub_static_pass(true, state.range(0) != 0);
    state.counters["vertices"] = static_cast<double>(vertices);
    report(state);
}
BENCHMARK(BM_GraveyardHubFirstBuildWarm)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The frame's own part of the hub (the dynamic-only pass over both caches)
// with its counts: with the world kits loaded and an instance batch bound, as
// the client draws it, every tree is one instance; without the kits (a
// library that failed to load) the trees are triangles each frame. The scatter
// alone is counted apart: the frame before the scatter was drawn is the
// first count less it.
void BM_GraveyardHubFramePass(benchmark::State& state) {
    const bool kits = state.range(0) != 0;
    static tw::WorldKitAssetLibrary s_kits;
    if (kits && !s_kits.loaded && !s_kits.load()) {
        state.SkipWithError("world kits did not load");
        return;
    }
    static const std::vector<tw::ResourceNodeNet> kNodes;
    static const std::vector<tw::ArenaBox> kBoxes;
    tw::InstanceBatch instances;
    size_t vertices = 0, scatter = 0, placed = 0;
    const auto setup = [&](tw::MeshBatch& b) {
        if (kits) {
            b.kit_library = &s_kits;
            b.instance_batch = &instances;
        }
        b.filter_mode = static_cast<uint8_t>(tw::MeshFilterMode::DynamicOnly);
    };
    for (auto _ : state) {
        instances.clear();
        tw::MeshBatch b;
        setup(b);
        b.add_graveyard_hub(kBoxes, kNodes, 1.0f);
        vertices = b.vertices.size();
        benchmark::DoNotOptimize(b.vertices.data());
    }
    for (const auto& list : instances.per_kit) placed += list.size();
    tw::MeshBatch s;
    setup(s);
    s.scatter_island_instances(tw::IslandBiome::HomeFjord, tw::kHomeFjordSeed);
    scatter = s.vertices.size();
    state.counters["vertices"] = static_cast<double>(vertices);
    state.counters["scatter_vertices"] = static_cast<double>(scatter);
    state.counters["instances"] = static_cast<double>(placed);
}
BENCHMARK(BM_GraveyardHubFramePass)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The hub's fires as the frame draws them without an effect batch: solid
// flame tongues, a cluster at each of 64 places, the clock running, into a
// warm batch that records ranges.
void BM_HubFlameClusters(benchmark::State& state) {
    constexpr int kClusters = 64;
    tw::MeshBatch b;
    b.record_shadow_ranges = 1;
    float t = 0.0f;
    for (auto _ : state) {
        b.reset();
        b.record_shadow_ranges = 1;
        for (int i = 0; i < kClusters; ++i)
            b.add_flame_cluster({0.7f * static_cast<float>(i), 1.0f, -0.3f * static_cast<float>(i)},
                                0.25f + 0.01f * static_cast<float>(i), t, i);
        t += 1.0f / 60.0f;
        benchmark::DoNotOptimize(b.vertices.data());
    }
    state.counters["vertices"] = static_cast<double>(b.vertices.size());
}
BENCHMARK(BM_HubFlameClusters)->Unit(benchmark::kMicrosecond);

// The hub frame's world-mesh phase on the CPU alone, the sea floor in a
// buffer of its own as the client has it: the median of the phase and what
// the frame leaves in the dynamic batch. Without a driver in the thread, a
// profile of it shows the phase's own costs.
void BM_HubWorldMeshPhase(benchmark::State& state) {
    tw_bench::HeadlessHubFrame hub(static_cast<int>(state.range(0)));
    hub.sink.sea_floor_buffer = true;
    hub.warm();
    const size_t phase = static_cast<size_t>(tw::WorldPhase::WorldMesh);
    std::vector<double> phase_ms;
    for (auto _ : state) {
        hub.frame();
        phase_ms.push_back(hub.world->phase_ms[phase]);
    }
    state.counters["median_ms_world_mesh"] = tw_bench::HeadlessHubFrame::median_ms(phase_ms);
    state.counters["dynamic_vertices"] = static_cast<double>(hub.world->batch.vertices.size());
}
BENCHMARK(BM_HubWorldMeshPhase)->ArgName("tier")->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
