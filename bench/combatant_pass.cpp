// The combatant pass on the CPU for 96 warriors in view at the lowest
// graphics tier, on the batch as the frame sets it up: the built-in skeleton
// and world-kit libraries loaded, the kit and bone instance batches attached
// and cleared each frame, the frame's reset, budget and detail decision, and
// every warrior's body; with the poses those bodies are drawn from, next to
// a 4 ms share of the frame so the ratio is visible in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "bench/headless_hub_frame.h"
#include "client/mesh/batch/mesh_batch.h"
#include "client/render/instance_batch.h"
#include "client/render/render_pipeline.h"
#include "tests/support/hub_test_scene.h"
#include "client/world/world_frame.h"
#include "shared/character/skeleton_pose.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/pet_perch_slot.h"

namespace {

constexpr int kWarriors = 96;
constexpr double kFrameShare_ms = 4.0;

// Seconds of this thread's CPU: the budget counts the client's own CPU, and
// a loaded machine stretches wall time without it.
double cpu_now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::vector<tw::CombatantState> crowd() {
    std::vector<tw::CombatantState> out;
    for (int i = 0; i < kWarriors; ++i) {
        tw::CombatantState s;
        s.entity_id = 1000 + static_cast<uint64_t>(i);
        s.custom_class = 1;
        s.main_weapon = static_cast<uint8_t>(i % 24);
        s.offhand = static_cast<uint8_t>(i % 5);
        // Twelve abreast, eight deep, all ahead of the camera at the origin.
        s.pos = {1.5f * static_cast<float>(i % 12 - 6), 0.0f, -4.0f - 1.8f * static_cast<float>(i / 12)};
        s.yaw = 0.07f * static_cast<float>(i);
        s.vel = {0.0f, 0.0f, -0.4f * static_cast<float>(i % 9)};
        tw::cf::gait_phase(s) = 0.13f * static_cast<float>(i);
        tw::cf::set_phase(s, static_cast<uint8_t>(i % 3));
        s.phase_duration = 0.5f;
        if (i % 7 == 0) s.flags |= tw::cf::kStatusBot;
        out.push_back(s);
    }
    return out;
}

// The same crowd armed and dressed: armour on every bone, a crown, mantle or
// bling, rune strokes and the head bar, a pet on each shoulder, and carried
// goods (crates, cannon shot, an instrument, a grapple) on some.
std::vector<tw::CombatantState> dressed_crowd() {
    std::vector<tw::CombatantState> out = crowd();
    for (size_t i = 0; i < out.size(); ++i) tw::hub_scene::dress_warrior(out[i], static_cast<uint8_t>(i));
    return out;
}

// The frame's batch with its libraries loaded once and its instance
// batches attached.
struct FrameBatch {
    tw::MeshBatch batch;
    tw::InstanceBatch kits;
    tw::BoneInstanceBatch bones;
    tw::PieceInstanceBatch pieces;
    explicit FrameBatch(bool instanced = true, bool still_pieces = true) {
        if (!instanced) return;
        batch.own_skeleton_library.load();
        batch.own_kit_library.load();
        batch.instance_batch = &kits;
        batch.bone_instance_batch = &bones;
        if (still_pieces) batch.piece_instance_batch = &pieces;
    }
};

// The start of a frame as the frame makes it: the instance batches
// cleared, the batch reset with ranges recorded, the lowest tier, the
// default dynamic capacity and the pass's outputs reset.
void reset_frame_batch(FrameBatch& f) {
    f.kits.clear();
    f.bones.seed_from_static({});
    f.pieces.clear();
    tw::MeshBatch& b = f.batch;
    b.reset();
    b.record_shadow_ranges = 1;
    b.detail_tier = tw::kGfxTierLow;
    b.vertex_budget = static_cast<uint64_t>(tw::kDynamicVertexDefault);
    b.reset_combatant_pass();
}

void draw_crowd(tw::MeshBatch& b, const std::vector<tw::CombatantState>& states,
                const std::vector<tw::SkeletonPose>& poses, std::vector<std::pair<float, uint64_t>>& near) {
    near.clear();
    for (const tw::CombatantState& s : states) near.emplace_back(tw::length_sq(s.pos), s.entity_id);
    b.begin_combatant_pass(kWarriors, false, near, tw::kHeroRadius_m);
    for (size_t i = 0; i < states.size(); ++i) b.add_skeleton(poses[i], states[i], false, 0.0f, false);
}

// The pass alone over a crowd, poses evaluated beforehand; `instanced`
// false measures the bodies' triangle builders (no libraries, no instance
// batches).
void run_pass(benchmark::State& st, const std::vector<tw::CombatantState>& states, bool instanced) {
    const tw::ReraTuning tuning;
    std::vector<tw::SkeletonPose> poses;
    for (const auto& s : states) poses.push_back(tw::evaluate_skeleton_pose(s, tuning));
    FrameBatch f(instanced);
    tw::MeshBatch& b = f.batch;
    std::vector<std::pair<float, uint64_t>> near;
    double pass_s = 0.0;
    for (auto _ : st) {
        const auto t0 = cpu_now();
        reset_frame_batch(f);
        draw_crowd(b, states, poses, near);
        f.pieces.finalize();
        pass_s += cpu_now() - t0;
        benchmark::DoNotOptimize(b.vertices.data());
    }
    const double ms = pass_s / static_cast<double>(st.iterations()) * 1e3;
    st.counters["vertices"] = static_cast<double>(b.vertices.size());
    st.counters["piece_instances"] = static_cast<double>(f.pieces.instances.size());
    st.counters["bone_instances"] = static_cast<double>(f.bones.total_instances());
    st.counters["bones_instanced"] = b.bones_instanced() ? 1.0 : 0.0;
    st.counters["pass_ms"] = ms;
    st.counters["ratio_to_4ms"] = ms / kFrameShare_ms;
}

void BM_CombatantPass96Tier0(benchmark::State& st) { run_pass(st, crowd(), st.range(0) != 0); }
BENCHMARK(BM_CombatantPass96Tier0)->ArgName("instanced")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The frame's whole warrior work: 96 poses, then the pass; the pass's
// share of it and the ratio of the whole to 4 ms.
void BM_CombatantFrame96Tier0(benchmark::State& st) {
    const auto states = crowd();
    const tw::ReraTuning tuning;
    std::vector<tw::SkeletonPose> poses(states.size());
    FrameBatch f;
    tw::MeshBatch& b = f.batch;
    std::vector<std::pair<float, uint64_t>> near;
    double pose_s = 0.0, pass_s = 0.0;
    for (auto _ : st) {
        const auto t0 = cpu_now();
        for (size_t i = 0; i < states.size(); ++i) poses[i] = tw::evaluate_skeleton_pose(states[i], tuning);
        const auto t1 = cpu_now();
        reset_frame_batch(f);
        draw_crowd(b, states, poses, near);
        const auto t2 = cpu_now();
        pose_s += t1 - t0;
        pass_s += t2 - t1;
        benchmark::DoNotOptimize(b.vertices.data());
    }
    const double n = static_cast<double>(st.iterations());
    st.counters["poses_ms"] = pose_s / n * 1e3;
    st.counters["pass_ms"] = pass_s / n * 1e3;
    st.counters["ratio_to_4ms"] = (pose_s + pass_s) / n * 1e3 / kFrameShare_ms;
    st.counters["pass_share"] = pass_s / (pose_s + pass_s);
}
BENCHMARK(BM_CombatantFrame96Tier0)->Unit(benchmark::kMillisecond);

// 96 armed and dressed warriors at the lowest tier with bones instanced:
// weapons and off-hand items, armour, cosmetics, overlays, pets and carried
// goods.
void BM_DressedCombatantPass96Tier0(benchmark::State& st) { run_pass(st, dressed_crowd(), true); }
BENCHMARK(BM_DressedCombatantPass96Tier0)->Unit(benchmark::kMillisecond);

// The dressed crowd with the still pieces as triangles (before) and as
// instances (after), frames alternating so that both see the same machine:
// the medians, their ratio, and each against the lowest tier's 4 ms and the
// next tier's 6 ms.
constexpr double kTier1Share_ms = 6.0;

double median_ms(std::vector<double>& v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2] * 1e3;
}

void BM_DressedPiecesBeforeAfter(benchmark::State& st) {
    const auto states = dressed_crowd();
    const tw::ReraTuning tuning;
    std::vector<tw::SkeletonPose> poses;
    for (const auto& s : states) poses.push_back(tw::evaluate_skeleton_pose(s, tuning));
    FrameBatch before(true, false), after(true, true);
    std::vector<std::pair<float, uint64_t>> near;
    std::vector<double> before_s, after_s;
    const auto frame = [&](FrameBatch& f) {
        const auto t0 = cpu_now();
        reset_frame_batch(f);
        draw_crowd(f.batch, states, poses, near);
        f.pieces.finalize();
        benchmark::DoNotOptimize(f.batch.vertices.data());
        return cpu_now() - t0;
    };
    for (auto _ : st) {
        before_s.push_back(frame(before));
        after_s.push_back(frame(after));
    }
    const double b = median_ms(before_s), a = median_ms(after_s);
    st.counters["before_ms"] = b;
    st.counters["after_ms"] = a;
    st.counters["after_over_before"] = b > 0.0 ? a / b : 0.0;
    st.counters["after_ratio_to_4ms"] = a / kFrameShare_ms;
    st.counters["after_ratio_to_6ms"] = a / kTier1Share_ms;
    st.counters["before_vertices"] = static_cast<double>(before.batch.vertices.size());
    st.counters["after_vertices"] = static_cast<double>(after.batch.vertices.size());
    st.counters["piece_instances"] = static_cast<double>(after.pieces.instances.size());
    st.counters["piece_library_vertices"] = static_cast<double>(after.pieces.library_vertices.size());
    // What the frame hands the driver: the dynamic vertices, and after also
    // the piece instances (the library goes up once, not per frame).
    constexpr double kMB = 1024.0 * 1024.0;
    st.counters["before_upload_MB"] = static_cast<double>(before.batch.vertices.size() * sizeof(tw::GpuVertex)) / kMB;
    st.counters["after_upload_MB"] = static_cast<double>(after.batch.vertices.size() * sizeof(tw::GpuVertex) +
                                                         after.pieces.packed.size() * sizeof(tw::GpuInstanceData)) / kMB;
}
BENCHMARK(BM_DressedPiecesBeforeAfter)->Unit(benchmark::kMillisecond);

// The hub frame's warriors phase on the CPU alone: the dressed hub scene of
// the player's frame (the own warrior and 95 others, armed and dressed)
// built by the world frame with kits, bones and still pieces as instances,
// at a tier; the median of the frame's own warriors phase, and what the
// pass leaves in the dynamic batch. Without a driver in the thread, a
// profile of it shows the pass's own costs.
void BM_HubCombatantPhase96(benchmark::State& st) {
    tw_bench::HeadlessHubFrame hub(static_cast<int>(st.range(0)));
    hub.warm();
    const tw::WorldFrameState* world = hub.world.get();
    const size_t warriors_phase = static_cast<size_t>(tw::WorldPhase::Combatants);
    std::vector<double> phase_ms;
    for (auto _ : st) {
        hub.frame();
        phase_ms.push_back(world->phase_ms[warriors_phase]);
    }
    const double median = tw_bench::HeadlessHubFrame::median_ms(phase_ms);
    st.counters["median_ms_combatants"] = median;
    st.counters["ratio_to_4ms"] = median / kFrameShare_ms;
    st.counters["dynamic_vertices"] = static_cast<double>(world->batch.vertices.size());
    st.counters["piece_instances"] = static_cast<double>(world->piece_instances.instances.size());
    st.counters["warriors"] = world->warriors_drawn;
}
BENCHMARK(BM_HubCombatantPhase96)->ArgName("tier")->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
