// The CPU time of an empty client frame (the lobby over the clear colour:
// frame head, feed, the interface and the window pass), on whatever GL the
// display offers: Mesa's software renderer under xvfb-run in CI, where the
// driver's rasterising is CPU time too. Reported two ways: the frame
// callback alone, and the frame with its presentation. The ratio is to the
// 16.67 ms of a 60 Hz frame.
#include "client/main/callbacks.h"
#include "client/main/client_app.h"
#include "client/main/command_line.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr double kFrameBudget_ms = 1000.0 / 60.0;
bool g_ran = false;

// Sets the frame's share of a 60 Hz frame from the loop's own clock.
template <typename Body>
void run_frames(benchmark::State& state, Body body) {
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) body();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    state.counters["ms_per_frame"] = ms / static_cast<double>(state.iterations());
    state.counters["ratio_to_60hz"] = ms / static_cast<double>(state.iterations()) / kFrameBudget_ms;
}

void BM_EmptyFrameCallback(benchmark::State& state) {
    run_frames(state, [] { tw::frame_cb(); });
}
BENCHMARK(BM_EmptyFrameCallback)->Unit(benchmark::kMillisecond);

void BM_EmptyFramePresented(benchmark::State& state) {
    run_frames(state, [] {
        tw::frame_cb();
        tw::app::present();
    });
}
BENCHMARK(BM_EmptyFramePresented)->Unit(benchmark::kMillisecond);

void run_once() {
    if (g_ran) return;
    g_ran = true;
    benchmark::RunSpecifiedBenchmarks();
    tw::app::request_quit();
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const char* args[] = {"tarnwick_client"};
    tw::apply_command_line(tw::g_app, 1, args);
    tw::app::Desc desc = tw::make_app_desc(tw::g_app);
    desc.swap_interval = 0;  // presentation waits for no display refresh
    desc.frame_cb = run_once;
    return tw::app::run(desc);
}
