// The world meshes' one-time builds on one core: a biome island's caches
// (terrain chunks, coastal water and skirt, and the dressing with its
// scatter; every iteration another seed, so every one misses the caches) and the horizon vista at its highest tier
// with the continent map it is seeded from; and the set pieces: the raid
// sanctum's level with its pillars, a karst cavern's high-detail dressing
// with its pools and geodes (and those alone), the hub's mid-hill and the
// open ocean's scene with its lighthouse and familiars. The ratio is to the
// 0.5 s each build may take.
#include "client/mesh/biome_island_mesh.h"
#include "client/mesh/graveyard_hub_mesh.h"
#include "client/mesh/horizon_vista.h"
#include "client/mesh/open_ocean.h"
#include "client/mesh/procgen_dungeon_mesh.h"
#include "client/render/instance_batch.h"
#include "shared/collision/crypt_dungeon.h"
#include "shared/collision/procgen_layout.h"
#include "shared/protocol/records.h"
#include "shared/scene/karst_metadata_cache.h"
#include "shared/world/arena_anchors.h"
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

// The set pieces' builds, each into a fresh batch (argument: 0 the raid
// sanctum's level at high detail, pillars last; 1 a karst cavern's
// high-detail dressing; 2 that cavern's pool rings and geode clusters
// alone; 3 the hub's mid-hill with its landmarks; 4 the open ocean's
// scene, camera on the water, its islands' and vista's caches filled before
// the first timed build; 5 the ocean's soul-fire lighthouse, cove mouth and
// starter familiars alone).
enum SetPiece : int64_t { kSanctumLevel, kKarstDressing, kKarstPoolsAndGeodes, kHubMidhill, kOpenOcean, kOceanShore };
void BM_SetPieceBuild(benchmark::State& state) {
    tw::ProcgenDesc sanctum_desc{}, karst_desc{};
    sanctum_desc.kind = static_cast<uint8_t>(tw::ProcgenKind::RaidSanctum);
    karst_desc.kind = static_cast<uint8_t>(tw::ProcgenKind::KarstCavern);
    karst_desc.seed = 0xD0E5D0E5ull;
    const tw::ProcgenLayout sanctum = tw::generate_procgen_layout(sanctum_desc);
    const tw::ProcgenLayout karst = tw::generate_procgen_layout(karst_desc);
    tw::procgen::KarstMetadataCache cache;
    const tw::procgen::KarstCavernMetadata meta = tw::procgen::cached_karst_cavern_metadata(cache, karst_desc);
    tw::OpenOceanInputs ocean;
    ocean.camera = {10.0f, 3.0f, 40.0f};
    ocean.time = 1.0f;
    if (state.range(0) == kOpenOcean) {
        tw::MeshBatch warm;
        tw::add_open_ocean(warm, ocean);
    }
    size_t vertices = 0;
    for (auto _ : state) {
        tw::MeshBatch b;
        b.high_detail = true;
        switch (state.range(0)) {
            case kSanctumLevel: b.add_procgen_dungeon(sanctum, tw::ArenaId::RaidSanctum, 1.0f, false, false); break;
            case kKarstDressing: tw::add_dungeon_dressing(b, karst, 1.0f); break;
            case kKarstPoolsAndGeodes:
                for (const tw::procgen::DolineSkylightDef& pool : meta.skylights) tw::add_karst_pool_ring(b, pool);
                for (size_t i = 0; i < meta.marker_points.size(); ++i)
                    tw::add_karst_geode_cluster(b, meta.marker_points[i], static_cast<int>(i));
                break;
            case kHubMidhill: tw::add_hub_midhill(b, 1.0f); break;
            case kOpenOcean: tw::add_open_ocean(b, ocean); break;
            default:
                b.add_soul_fire_lighthouse(tw::kGraveyardLighthousePos, 1.0f, 1.0f);
                b.add_pirates_cove_cavern(1.0f, false);
                b.add_starter_familiars_for_arena(tw::ArenaId::OpenOcean, 1.0f);
                break;
        }
        vertices = b.vertices.size();
        benchmark::DoNotOptimize(b.vertices.data());
    }
    state.counters["vertices"] = static_cast<double>(vertices);
    report(state);
}
BENCHMARK(BM_SetPieceBuild)
    ->Arg(kSanctumLevel)
    ->Arg(kKarstDressing)
    ->Arg(kKarstPoolsAndGeodes)
    ->Arg(kHubMidhill)
    ->Arg(kOpenOcean)
    ->Arg(kOceanShore)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
