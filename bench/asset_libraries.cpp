// Start-up of the asset libraries: the skeleton library (parse, clustered
// levels, mirroring, welds) and the world-kit library from their built-in
// models, each alone and together, with the memory each holds afterwards;
// then the whole CPU start-up on one core: both libraries, the material and
// foliage atlases and the four boot bakes. The ratio is to the 1.5 s of one
// core's CPU that start-up may spend on the libraries, atlases and bakes
// together.
#include "client/assets/model_source.h"
#include "client/assets/skeleton_library.h"
#include "client/assets/world_kit_library.h"
#include "client/render/boot_bakes.h"
#include "client/render/proc_material_atlas.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>

namespace {

constexpr double kStartUpBudget_s = 1.5;

template <typename T>
size_t held(const std::vector<T>& v) {
    return v.capacity() * sizeof(T);
}

size_t held_bytes(const tw::SkeletonAssetLibrary& lib) {
    size_t n = sizeof lib;
    for (const tw::BoneMeshTemplate& b : lib.bones)
        for (size_t l = 0; l < 3; ++l) n += held(b.lod_soups[l]) + held(b.lod_verts[l]) + held(b.lod_indices[l]);
    return n;
}

size_t held_bytes(const tw::WorldKitAssetLibrary& lib) {
    size_t n = sizeof lib;
    for (const tw::WorldKitMeshTemplate& k : lib.kits) {
        n += held(k.verts) + held(k.indices) + held(k.soup);
        for (const tw::WorldKitLodSubMesh& l : k.lods) n += held(l.verts) + held(l.indices);
    }
    return n;
}

// Per load: the seconds it took against the start-up budget, and what stays held.
void report(benchmark::State& state, double seconds, size_t bytes) {
    const double per_load_s = state.iterations() > 0 ? seconds / static_cast<double>(state.iterations()) : 0.0;
    state.counters["budget_ratio"] = per_load_s / kStartUpBudget_s;
    state.counters["held_MiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
}

double since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

struct Libraries {
    std::unique_ptr<tw::SkeletonAssetLibrary> bones = std::make_unique<tw::SkeletonAssetLibrary>();
    std::unique_ptr<tw::WorldKitAssetLibrary> kits = std::make_unique<tw::WorldKitAssetLibrary>();
};

size_t load_held(const Libraries& l) { return held_bytes(*l.bones) + held_bytes(*l.kits); }

// Loads fresh libraries each iteration with `load`, timing only the load.
template <typename Load>
void run_loads(benchmark::State& state, Load load) {
    size_t bytes = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        Libraries libs;
        const auto t0 = std::chrono::steady_clock::now();
        if (!load(libs)) state.SkipWithError("load");
        seconds += since(t0);
        bytes = load_held(libs);
    }
    report(state, seconds, bytes);
}

bool load_bones(Libraries& l) {
    return l.bones->load_from_bytes(tw::kKestrelvaneSkeletonGlb, tw::kKestrelvaneSkeletonGlbSize);
}
bool load_kits(Libraries& l) { return l.kits->load_from_bytes(tw::kWorldKitsGlb, tw::kWorldKitsGlbSize); }

void BM_SkeletonLibraryLoad(benchmark::State& state) { run_loads(state, load_bones); }
BENCHMARK(BM_SkeletonLibraryLoad)->Unit(benchmark::kMillisecond);

void BM_WorldKitLibraryLoad(benchmark::State& state) { run_loads(state, load_kits); }
BENCHMARK(BM_WorldKitLibraryLoad)->Unit(benchmark::kMillisecond);

void BM_BothLibrariesLoad(benchmark::State& state) {
    run_loads(state, [](Libraries& l) { return load_bones(l) && load_kits(l); });
}
BENCHMARK(BM_BothLibrariesLoad)->Unit(benchmark::kMillisecond);

// Everything start-up computes on the CPU before the first frame, on one
// core (the atlas synthesis as on a one-thread machine, which is what the
// lowest tier's hardware reports). Timed by the process's CPU clock, so a
// worker thread would be counted too. Held: what stays after start-up (the
// libraries; the atlas and bake pixels are freed once uploaded).
void BM_StartUpOnOneCore(benchmark::State& state) {
    double cpu_s = 0.0;
    size_t bytes = 0;
    for (auto _ : state) {
        Libraries libs;
        const std::clock_t c0 = std::clock();
        if (!load_bones(libs) || !load_kits(libs)) state.SkipWithError("load");
        const tw::ProcMaterialAtlasBundle atlases = tw::synthesize_proc_material_atlases_with(1, nullptr);
        const std::vector<uint8_t> brdf = tw::bake_boot_brdf_lut();
        const tw::BootCausticsMips caustics = tw::bake_boot_caustics_tile();
        const tw::BootSkyIblCubemap sky = tw::bake_boot_sky_ibl_cubemap();
        const std::vector<uint8_t> noise = tw::bake_boot_blue_noise_tile();
        cpu_s += static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
        benchmark::DoNotOptimize(atlases.layers[0].albedo_rough[9].rgba.data());
        benchmark::DoNotOptimize(brdf.data());
        benchmark::DoNotOptimize(&caustics);
        benchmark::DoNotOptimize(&sky);
        benchmark::DoNotOptimize(noise.data());
        bytes = load_held(libs);
    }
    const double per_start_s = state.iterations() > 0 ? cpu_s / static_cast<double>(state.iterations()) : 0.0;
    state.counters["cpu_s"] = per_start_s;
    state.counters["budget_ratio"] = per_start_s / kStartUpBudget_s;
    state.counters["held_MiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_StartUpOnOneCore)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
