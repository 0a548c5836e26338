#include "client/world/cave_build.h"

#include "client/mesh/underground/dungeon_cave_mesh.h"
#include "client/mesh/underground/pirates_cove.h"
#include "shared/scene/karst_metadata_cache.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace tw {

std::atomic<bool> g_cave_build_hold_for_test{false};

namespace {

constexpr auto kHoldPoll = std::chrono::milliseconds(2);

void run_cave_build(const std::shared_ptr<CaveBuildJob>& job, const ProcgenLayout& layout) {
    while (g_cave_build_hold_for_test.load(std::memory_order_acquire)) std::this_thread::sleep_for(kHoldPoll);
    procgen::KarstMetadataCache karst;  // the worker's own: nothing shared with the frame
    const procgen::KarstCavernMetadata& meta = procgen::cached_karst_cavern_metadata(karst, layout.desc);
    const CaveMesh mesh = generate_procgen_cave_mesh(layout, kDungeonCaveFrameQuality, meta);
    convert_dungeon_cave_verts(mesh, job->vertices);
    job->done.store(true, std::memory_order_release);
}

// The builds' threads, joined at the program's exit. Kept alive past the
// statics' teardown (they are what that teardown waits for).
struct RunningBuild {
    std::thread thread;
    std::shared_ptr<CaveBuildJob> job;
};
std::mutex& builds_mutex() {
    static auto* m = new std::mutex;
    return *m;
}
std::vector<RunningBuild>& running_builds() {
    static auto* v = new std::vector<RunningBuild>;
    return *v;
}

// Starts `body` on its own thread, first joining the builds that are done.
void launch(const std::shared_ptr<CaveBuildJob>& job, std::function<void()> body) {
    const std::lock_guard<std::mutex> lock(builds_mutex());
    std::vector<RunningBuild>& v = running_builds();
    for (auto it = v.begin(); it != v.end();) {
        if (!it->job->done.load(std::memory_order_acquire)) {
            ++it;
            continue;
        }
        it->thread.join();
        it = v.erase(it);
    }
    v.push_back({std::thread(std::move(body)), job});
}

// The hub's shell never changes: built by the first build that needs it and
// kept for the program's life (a later visit to the hub copies it).
const std::vector<GpuVertex>& hub_shell() {
    static const std::vector<GpuVertex>* const shell = new std::vector<GpuVertex>(build_pirates_cove_shell_vertices());
    return *shell;
}

void run_hub_cave_build(const std::shared_ptr<CaveBuildJob>& job) {
    while (g_cave_build_hold_for_test.load(std::memory_order_acquire)) std::this_thread::sleep_for(kHoldPoll);
    job->vertices = hub_shell();
    job->done.store(true, std::memory_order_release);
}

}  // namespace

std::shared_ptr<CaveBuildJob> start_hub_cave_build() {
    auto job = std::make_shared<CaveBuildJob>();
    job->hub = true;
    launch(job, [job] { run_hub_cave_build(job); });
    return job;
}

bool frame_builds_cave(const ProcgenDesc& desc) { return desc.kind == static_cast<uint8_t>(ProcgenKind::KarstCavern); }

std::shared_ptr<CaveBuildJob> start_cave_build(const ProcgenLayout& layout) {
    auto job = std::make_shared<CaveBuildJob>();
    job->desc = layout.desc;
    launch(job, [job, copy = layout] { run_cave_build(job, copy); });
    return job;
}

void wait_for_cave_builds() {
    std::vector<RunningBuild> v;
    {
        const std::lock_guard<std::mutex> lock(builds_mutex());
        v.swap(running_builds());
    }
    for (RunningBuild& b : v) b.thread.join();
}

void convert_dungeon_cave_verts(const CaveMesh& cave, std::vector<GpuVertex>& out) {
    out.clear();
    out.reserve(cave.vertices.size());
    for (const CaveVertex& v : cave.vertices) out.push_back(make_gpu_vertex(v.pos, v.normal, v.colour, v.occlusion, v.pos));
}

}  // namespace tw
