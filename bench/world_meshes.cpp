// The world meshes' one-time builds on one core: a biome island's caches
// (terrain chunks, coastal water and skirt, and the dressing with its
// scatter; every iteration another seed, so every one misses the caches) and the horizon vista at its highest tier
// with the continent map it is seeded from. The ratio is to the 0.5 s each
// build may take.
#include "client/mesh/biome_island_mesh.h"
#include "client/mesh/horizon_vista.h"
#include "client/render/instance_batch.h"
#include "shared/protocol/records.h"
#include "shared/protocol/resource_node_net.h"
#include "shared/world/terrain_noise.h"

#include <benchmark/benchmark.h>

namespace {

constexpr double kBuildBudget_s = 0.5;

void report(benchmark::State& state) {
    state.counters["budget_ratio"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBuildBudget_s,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Second argument 1: the world kits loaded and an instance batch bound, as
// the client's static bake has them (the scatter's props become instances).
void BM_BiomeIslandCacheBuild(benchmark::State& state) {
    const std::vector<tw::ResourceNodeNet> nodes;
    static tw::WorldKitAssetLibrary s_kits;
    const bool kits = state.range(1) != 0;
    if (kits && !s_kits.loaded && !s_kits.load()) {
        state.SkipWithError("world kits did not load");
        return;
    }
    tw::InstanceBatch instances;
    uint64_t seed = 1;
    size_t vertices = 0;
    for (auto _ : state) {
        tw::MeshBatch b;
        instances.clear();
        if (kits) {
            b.kit_library = &s_kits;
            b.instance_batch = &instances;
        }
        b.filter_mode = static_cast<uint8_t>(tw::MeshFilterMode::StaticOnly);
        tw::ProcgenDesc d;
        d.palette = static_cast<uint8_t>(state.range(0));
        d.seed = seed++;
        b.add_biome_island(d, nodes, 0.0f);  // the ground, then the dressing
        vertices = b.vertices.size();
        benchmark::DoNotOptimize(b.vertices.data());
    }
    state.counters["vertices"] = static_cast<double>(vertices);
    report(state);
}
BENCHMARK(BM_BiomeIslandCacheBuild)->Args({1, 1})->Args({4, 1})->Args({1, 0})->Args({4, 0})->Unit(benchmark::kMillisecond);

// The scatter alone in the static pass (its cache missing every iteration):
// the share of the island's and the hub's builds its rocks and props take.
void BM_IslandScatterStaticPass(benchmark::State& state) {
    uint64_t seed = 1;
    size_t vertices = 0;
    for (auto _ : state) {
        tw::MeshBatch b;
        b.filter_mode = static_cast<uint8_t>(tw::MeshFilterMode::StaticOnly);
        b.scatter_island_instances(static_cast<tw::IslandBiome>(state.range(0)), seed++);
        vertices = b.vertices.size();
        benchmark::DoNotOptimize(b.vertices.data());
    }
    state.counters["vertices"] = static_cast<double>(vertices);
    report(state);
}
BENCHMARK(BM_IslandScatterStaticPass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The frame's own part of the Earth island (the dynamic-only pass over the
// static caches): with the kits and an instance batch (argument 1, as the
// client draws it) every tree is an instance; without them its triangles.
// The time includes a fresh batch's storage each iteration; the counts are
// the figures to read.
void BM_BiomeIslandFramePass(benchmark::State& state) {
    static tw::WorldKitAssetLibrary s_kits;
    const bool kits = state.range(0) != 0;
    if (kits && !s_kits.loaded && !s_kits.load()) {
        state.SkipWithError("world kits did not load");
        return;
    }
    const std::vector<tw::ResourceNodeNet> nodes;
    tw::ProcgenDesc d;
    d.palette = static_cast<uint8_t>(tw::IslandBiome::Earth);
    const tw::IslandBiome biome = tw::IslandBiome::Earth;
    tw::InstanceBatch instances;
    size_t vertices = 0, scatter = 0, placed = 0;
    for (auto _ : state) {
        instances.clear();
        tw::MeshBatch b;
        if (kits) {
            b.kit_library = &s_kits;
            b.instance_batch = &instances;
        }
        b.filter_mode = static_cast<uint8_t>(tw::MeshFilterMode::DynamicOnly);
        b.add_biome_island_ground(d, 1.0f);
        const size_t before = b.vertices.size();
        tw::add_biome_island_dressing(b, tw::island_effective_seed(d.seed, biome), biome, nodes, 1.0f);
        vertices = b.vertices.size();
        scatter = vertices - before;
        benchmark::DoNotOptimize(b.vertices.data());
    }
    for (const auto& list : instances.per_kit) placed += list.size();
    state.counters["vertices"] = static_cast<double>(vertices);
    state.counters["dressing_vertices"] = static_cast<double>(scatter);
    state.counters["instances"] = static_cast<double>(placed);
}
BENCHMARK(BM_BiomeIslandFramePass)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_HorizonVistaTopTierWithMap(benchmark::State& state) {
    const tw::procgen::VistaTierSettings t = tw::procgen::vista_tier_settings(3);
    size_t vertices = 0;
    for (auto _ : state) {
        const tw::procgen::ContinentMacroMap map = tw::procgen::generate_continent_macro_map(tw::procgen::kVistaMapSeed);
        const tw::procgen::VistaBuild v = tw::procgen::build_quadtree_horizon_vista(
            map, {}, tw::procgen::kVistaMaterial, t.grid, t.budget_tris, tw::procgen::kVistaPlayHalf_m);
        vertices = v.vertices.size();
        benchmark::DoNotOptimize(v.vertices.data());
    }
    state.counters["vertices"] = static_cast<double>(vertices);
    report(state);
}
BENCHMARK(BM_HorizonVistaTopTierWithMap)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
