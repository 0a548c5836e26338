// The frame passes' CPU cost for the render test scene (static boxes on a
// ground) at each graphics tier, on whatever GL the display offers: Mesa's
// software renderer under xvfb-run in CI, where rasterising is CPU time too.
// Two figures per tier: recording the passes alone, and the frame with its
// presentation (which waits for the rasteriser). Counters give the draw
// calls, pipeline changes, binding changes, uniform updates and passes of
// one frame. The ratio is to the 16.67 ms of a 60 Hz frame.
#include "client/platform/app.h"
#include "client/platform/gfx.h"
#include "client/render/frame_passes.h"
#include "client/render/render_pipeline.h"
#include "tests/support/render_test_scene.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr double kFrameBudget_ms = 1000.0 / 60.0;

tw::RenderPipeline g_rp;
tw::render_diag::FrameRenderProfiler g_profiler;
tw::PassErrorLog g_log;
std::vector<tw::GpuVertex> g_verts;
std::vector<tw::ShadowDrawRange> g_ranges;
std::vector<tw::FxVertex> g_fx;
bool g_ran = false;

void frame(int tier) {
    const tw::PassTier t = tw::pass_tier_for(tier);
    g_profiler.begin_frame_counters();
    g_rp.ensure_targets(tw::app::width(), tw::app::height(), tw::render_scale_for_tier(tier), t.csm_tile,
                        t.point_shadows, tier >= 2 ? 4 : 1, t.bloom, t.gtao, t.sky_occlusion);
    tw::FrameInputs in = tw::test_scene::make_inputs(tier, tw::render_diag::kAllRenderLayers, 1.0f);
    in.window_w = tw::app::width();
    in.window_h = tw::app::height();
    in.scene.static_ranges = &g_ranges;
    in.scene.static_vertex_count = g_rp.static_arena.count;
    tw::gfx::update_buffer(g_rp.fx_verts, {g_fx.data(), g_fx.size() * sizeof(tw::FxVertex)});
    in.fx_vertex_count = static_cast<int>(g_fx.size());
    tw::record_frame(g_rp, in, g_profiler, g_log);
    tw::gfx::end_pass();
}

template <bool kPresent>
void BM_FramePasses(benchmark::State& state) {
    const int tier = static_cast<int>(state.range(0));
    frame(tier);  // targets made before timing
    tw::gfx::commit();
    tw::app::present();
    tw::gfx::FrameStats stats;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        frame(tier);
        stats = tw::gfx::frame_stats();
        tw::gfx::commit();
        if (kPresent) tw::app::present();
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() /
                      static_cast<double>(state.iterations());
    state.counters["ms_per_frame"] = ms;
    state.counters["ratio_to_60hz"] = ms / kFrameBudget_ms;
    state.counters["draws"] = stats.draws;
    state.counters["pipelines"] = stats.pipelines;
    state.counters["bindings"] = stats.bindings;
    state.counters["uniforms"] = stats.uniform_updates;
    state.counters["passes"] = stats.passes;
}
BENCHMARK_TEMPLATE(BM_FramePasses, false)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_FramePasses, true)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void init() {
    if (!tw::gfx::setup(tw::gfx::Desc{})) return;
    g_rp.init(tw::kDynamicVertexRequest, tw::kEffectVertexCapacity);
    tw::test_scene::build_mesh(g_verts, g_ranges);
    g_rp.upload_world_static_mesh(g_verts);
    tw::test_scene::build_fx(g_fx);
}

void run_once() {
    if (g_ran) return;
    g_ran = true;
    if (tw::gfx::is_valid()) benchmark::RunSpecifiedBenchmarks();
    tw::app::request_quit();
}

void cleanup() {
    g_rp.shutdown();
    tw::gfx::shutdown();
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    tw::app::Desc d;
    d.init_cb = init;
    d.frame_cb = run_once;
    d.cleanup_cb = cleanup;
    d.width = tw::test_scene::kWidth;
    d.height = tw::test_scene::kHeight;
    d.swap_interval = 0;
    d.window_title = "render passes bench";
    return tw::app::run(d);
}
