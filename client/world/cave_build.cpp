#include "client/world/cave_build.h"

#include "client/mesh/dungeon_cave_mesh.h"
#include "client/mesh/pirates_cove.h"
#include "shared/scene/karst_metadata_cache.h"

#include <chrono>
#include <thread>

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

void run_hub_cave_build(const std::shared_ptr<CaveBuildJob>& job) {
    while (g_cave_build_hold_for_test.load(std::memory_order_acquire)) std::this_thread::sleep_for(kHoldPoll);
    job->vertices = build_pirates_cove_shell_vertices();
    job->done.store(true, std::memory_order_release);
}

}  // namespace

std::shared_ptr<CaveBuildJob> start_hub_cave_build() {
    auto job = std::make_shared<CaveBuildJob>();
    job->hub = true;
    std::thread([job] { run_hub_cave_build(job); }).detach();
    return job;
}

bool frame_builds_cave(const ProcgenDesc& desc) { return desc.kind == static_cast<uint8_t>(ProcgenKind::KarstCavern); }

std::shared_ptr<CaveBuildJob> start_cave_build(const ProcgenLayout& layout) {
    auto job = std::make_shared<CaveBuildJob>();
    job->desc = layout.desc;
    std::thread([job, copy = layout] { run_cave_build(job, copy); }).detach();
    return job;
}

void convert_dungeon_cave_verts(const CaveMesh& cave, std::vector<GpuVertex>& out) {
    out.clear();
    out.reserve(cave.vertices.size());
    for (const CaveVertex& v : cave.vertices) out.push_back(make_gpu_vertex(v.pos, v.normal, v.colour, v.occlusion, v.pos));
}

}  // namespace tw
