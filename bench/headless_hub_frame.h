// The player's hub frame built by the world frame on the CPU alone, for
// benches that time one of its phases: the dressed hub scene (the own
// warrior and 95 others, armed and dressed) with kits, bones and still
// pieces as instances, at a tier, the clock running at 60 frames a second.
#pragma once

#include "bench/null_mesh_sink.h"
#include "tests/support/hub_test_scene.h"
#include "client/world/world_frame.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace tw_bench {

class HeadlessHubFrame {
public:
    static constexpr int kWarmupFrames = 10, kMaxWarmupFrames = 2000;
    static constexpr int kWidth = 1280, kHeight = 720;

    explicit HeadlessHubFrame(int tier) : tier_(tier) {
        scene.dressed = true;
        world->batch.own_skeleton_library.load();
        world->batch.own_kit_library.load();
    }

    void frame() {
        tw::hub_scene::place(scene, t_);
        tw::WorldFrameInputs in = tw::hub_scene::inputs(scene, tier_, t_, kWidth, kHeight,
                                                        static_cast<int>(tw::kDynamicVertexDefault), 1);
        in.kit_instancing = true;
        in.still_pieces = true;
        in.bone_instancing = true;
        tw::build_world_frame(*world, in, sink);
        t_ += 1.0 / 60.0;
    }

    // Caches made and the hub's cave shell, which builds on a thread of its
    // own, done (on one pinned core it would share the timed frames).
    void warm() {
        for (int i = 0; i < kWarmupFrames || (world->caches.cave_job && i < kMaxWarmupFrames); ++i) {
            frame();
            if (world->caches.cave_job) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // The median of a phase's times over the frames `times` holds.
    static double median_ms(std::vector<double>& times) {
        std::sort(times.begin(), times.end());
        return times.empty() ? 0.0 : times[times.size() / 2];
    }

    tw::hub_scene::HubScene scene;
    std::unique_ptr<tw::WorldFrameState> world = std::make_unique<tw::WorldFrameState>();
    NullMeshSink sink;

private:
    int tier_ = 0;
    double t_ = 0.0;
};

}  // namespace tw_bench
