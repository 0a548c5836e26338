// The start-up cost of the item icon atlas: the whole bake of 105 tiles
// (96 x 96, 2x2 supersampled) on one thread and on the calling thread plus
// three workers, and one turntable re-render. The bake's budget is 1 s on
// one core; `of_1s_budget` is the bake's share of it. The turntable's ratio
// is to the 16.67 ms of a 60 Hz frame, which a re-render happens inside.
#include "client/mesh/characters/icon_tile_meshes.h"
#include "client/mesh/characters/item_icon_atlas.h"

#include <benchmark/benchmark.h>

namespace {

constexpr double kBakeBudget_ms = 1000.0;
constexpr double kFrameBudget_ms = 1000.0 / 60.0;

void BM_IconAtlasBake(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    double total_ms = 0.0;
    for (auto _ : state) {
        const tw::IconAtlasBake b = tw::bake_item_icon_atlas_cpu(nullptr, nullptr, threads);
        total_ms += b.ms;
        benchmark::DoNotOptimize(b.pixels.data());
    }
    const double ms = total_ms / static_cast<double>(state.iterations());
    state.counters["bake_ms"] = ms;
    state.counters["of_1s_budget"] = ms / kBakeBudget_ms;
    state.SetItemsProcessed(state.iterations() * tw::kIconTileCount);
}
BENCHMARK(BM_IconAtlasBake)->Arg(1)->Arg(tw::kIconBakeThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TurntableRender(benchmark::State& state) {
    tw::StudioRasterScratch scratch;
    std::vector<uint8_t> pixels;
    float yaw = 0.0f;
    for (auto _ : state) {
        yaw += 0.01f;
        tw::render_item_turntable_cpu(1, yaw, -0.2f, 1.05f, tw::kTurntableSidePx, tw::kTurntableSidePx, pixels,
                                      nullptr, nullptr, &scratch);
        benchmark::DoNotOptimize(pixels.data());
    }
    // Seconds per render over the frame's seconds: the share of one frame.
    state.counters["of_16.67ms_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kFrameBudget_ms / 1000.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TurntableRender)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
