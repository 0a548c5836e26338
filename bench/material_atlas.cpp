// The start-up cost of the procedural material atlas: the whole synthesis
// (18 material layers and the foliage atlas, about 53 MB of mip chains)
// with 1 thread and with 8, and its parts on one thread: one material
// layer and one foliage quadrant with the foliage mips. Rates are the
// bytes of mip chains made per second; the ratio is to the 16.67 ms of a
// 60 Hz frame (how many frames the start-up spends on it).
#include "client/render/proc_material_atlas.h"

#include <benchmark/benchmark.h>

namespace {

constexpr double kFrameBudget_ms = 1000.0 / 60.0;
constexpr int64_t kChainBytes = 1398100;  // one 10-level chain of 512 × 512 RGBA8
constexpr int64_t kBundleChains = 2 * tw::kProcMatLayerCount + 2;

void BM_SynthesizeAtlases(benchmark::State& state) {
    const unsigned threads = static_cast<unsigned>(state.range(0));
    double total_ms = 0.0;
    for (auto _ : state) {
        const tw::ProcMaterialAtlasBundle b = tw::synthesize_proc_material_atlases_with(threads, nullptr);
        total_ms += b.build_ms;
        benchmark::DoNotOptimize(b.layers[0].albedo_rough[9].rgba.data());
    }
    const double ms = total_ms / static_cast<double>(state.iterations());
    state.counters["build_ms"] = ms;
    state.counters["frames_of_16.67ms"] = ms / kFrameBudget_ms;
    state.SetBytesProcessed(state.iterations() * kBundleChains * kChainBytes);
}
BENCHMARK(BM_SynthesizeAtlases)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OneMaterialLayer(benchmark::State& state) {
    const auto layer = static_cast<tw::ProcMatLayer>(state.range(0));
    for (auto _ : state) {
        tw::ProcPbrLayerMips m;
        tw::proc_atlas_detail::synthesize_single_pbr_layer(layer, m);
        benchmark::DoNotOptimize(m.normal_ao[9].rgba.data());
    }
    state.SetBytesProcessed(state.iterations() * 2 * kChainBytes);
}
// The cheapest (cloth: one noise field) and a costly one (Voronoi and three fields).
BENCHMARK(BM_OneMaterialLayer)
    ->Arg(static_cast<int>(tw::ProcMatLayer::WovenCloth))
    ->Arg(static_cast<int>(tw::ProcMatLayer::HammeredMetal))
    ->Unit(benchmark::kMillisecond);

void BM_FoliageQuadrantsAndMips(benchmark::State& state) {
    for (auto _ : state) {
        tw::ProcFoliageAtlasMips f;
        for (tw::MipLevelRGBA8* l : {&f.cutout[0], &f.normal_trans[0]}) {
            l->width = l->height = tw::kProcAtlasSize;
            l->rgba.assign(static_cast<size_t>(tw::kProcAtlasSize) * tw::kProcAtlasSize * 4, 0);
        }
        for (int q = 0; q < tw::kFoliageQuadrants; ++q)
            tw::proc_atlas_detail::splat_botanical_quadrant_ssaa(q, f.cutout[0], f.normal_trans[0]);
        tw::proc_atlas_detail::finalize_botanical_foliage_mips(f);
        benchmark::DoNotOptimize(f.cutout[9].rgba.data());
    }
    state.SetBytesProcessed(state.iterations() * 2 * kChainBytes);
}
BENCHMARK(BM_FoliageQuadrantsAndMips)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
