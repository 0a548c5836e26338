// The hub frame's pavers and underwater life alone: the player's hub scene
// with its 96 warriors (the swimmers that push the kelp aside), the camera
// the world frame gives it, the templates taken as uploaded, one frame 1/60 s
// after the last. Counters: the median of the streaming's pavers and
// underwater share per frame, and the instances it leaves for upload.
// Without a driver in the thread, a profile of it shows the phase's own
// costs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "bench/null_mesh_sink.h"
#include "tests/support/hub_test_scene.h"
#include "client/world/instance_streaming.h"
#include "client/world/world_frame.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr int kWarmFrames = 3;
constexpr double kFrameStep_s = 1.0 / 60.0;

void BM_HubUnderwaterLife(benchmark::State& st) {
    const int tier = static_cast<int>(st.range(0));
    tw::hub_scene::HubScene scene;
    auto world = std::make_unique<tw::WorldFrameState>();
    tw_bench::NullMeshSink sink;
    double t = 0.0;
    // One world frame for the camera the hub scene's frame has.
    tw::hub_scene::place(scene, t);
    const tw::WorldFrameInputs in = tw::hub_scene::inputs(scene, tier, t, kWidth, kHeight,
                                                          static_cast<int>(tw::kDynamicVertexDefault), 1);
    tw::build_world_frame(*world, in, sink);
    tw::InstanceStreaming streaming;
    tw::StreamingInputs si;
    si.arena = in.arena;
    si.region_biome = in.biome;
    si.region_seed = in.region_seed;
    si.tier = static_cast<tw::GraphicsTier>(tier);
    si.eye = world->matrices.eye;
    si.target = world->matrices.target;
    si.fov_y = world->matrices.fov_y;
    si.aspect = world->matrices.aspect;
    si.local_known = world->local_known;
    si.local_position = world->local_position;
    si.local_entity = in.local_entity;
    si.pavers_ready = si.underwater_ready = true;
    const auto frame = [&] {
        tw::hub_scene::place(scene, t);
        si.combatants = &scene.drawn.snapshot.combatants;
        si.time_s = static_cast<float>(t);
        tw::update_instance_streaming(streaming, si);
        t += kFrameStep_s;
    };
    for (int i = 0; i < kWarmFrames; ++i) frame();
    std::vector<double> ms;
    for (auto _ : st) {
        frame();
        ms.push_back(streaming.pavers_underwater_ms);
    }
    std::sort(ms.begin(), ms.end());
    st.counters["median_ms_pavers_underwater"] = ms.empty() ? 0.0 : ms[ms.size() / 2];
    st.counters["underwater_instances"] = streaming.underwater_draw.uploaded;
    st.counters["pavers"] = static_cast<double>(streaming.pavers.packed().size());
}
BENCHMARK(BM_HubUnderwaterLife)->ArgName("tier")->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
