// The combatant pass on the CPU for 96 warriors in view at the lowest
// graphics tier: the per-frame detail decision and every warrior's body
// into the dynamic batch, and the poses those bodies are drawn from, next to
// a 4 ms share of the frame so the ratio is visible in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <utility>
#include <vector>

#include "client/mesh/mesh_batch.h"
#include "client/render/render_pipeline.h"
#include "shared/character/skeleton_pose.h"
#include "shared/protocol/combatant_fields.h"

namespace {

constexpr int kWarriors = 96;
constexpr double kFrameShare_ms = 4.0;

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

// The batch as the frame hands it over each frame: empty lists, ranges
// recorded, the lowest tier and the default dynamic capacity.
void reset_frame_batch(tw::MeshBatch& b) {
    b.vertices.clear();
    b.shadow_ranges.clear();
    b.shadow_proxy_vertices.clear();
    b.shadow_proxy_ranges.clear();
    b.open_range_first = 0;
    b.open_min = tw::kOpenBoundsMin;
    b.open_max = tw::kOpenBoundsMax;
    b.record_shadow_ranges = 1;
    b.detail_tier = tw::kGfxTierLow;
    b.vertex_budget = static_cast<uint64_t>(tw::kDynamicVertexDefault);
    b.hero_override = 0;
    b.hero_list_valid = 0;
    b.heroes_drawn = 0;
}

void draw_crowd(tw::MeshBatch& b, const std::vector<tw::CombatantState>& states,
                const std::vector<tw::SkeletonPose>& poses, std::vector<std::pair<float, uint64_t>>& near) {
    near.clear();
    for (const tw::CombatantState& s : states) near.emplace_back(tw::length_sq(s.pos), s.entity_id);
    b.begin_combatant_pass(kWarriors, false, near, tw::kHeroRadius_m);
    for (size_t i = 0; i < states.size(); ++i) b.add_skeleton(poses[i], states[i], false, 0.0f, false);
}

// The pass alone, poses evaluated beforehand.
void BM_CombatantPass96Tier0(benchmark::State& st) {
    const auto states = crowd();
    const tw::ReraTuning tuning;
    std::vector<tw::SkeletonPose> poses;
    for (const auto& s : states) poses.push_back(tw::evaluate_skeleton_pose(s, tuning));
    tw::MeshBatch b;
    std::vector<std::pair<float, uint64_t>> near;
    double pass_s = 0.0;
    using clock = std::chrono::steady_clock;
    for (auto _ : st) {
        const auto t0 = clock::now();
        reset_frame_batch(b);
        draw_crowd(b, states, poses, near);
        pass_s += std::chrono::duration<double>(clock::now() - t0).count();
        benchmark::DoNotOptimize(b.vertices.data());
    }
    const double ms = pass_s / static_cast<double>(st.iterations()) * 1e3;
    st.counters["vertices"] = static_cast<double>(b.vertices.size());
    st.counters["pass_ms"] = ms;
    st.counters["ratio_to_4ms"] = ms / kFrameShare_ms;
}
BENCHMARK(BM_CombatantPass96Tier0)->Unit(benchmark::kMillisecond);

// The frame's whole warrior work: 96 poses, then the pass; the pass's
// share of it and the ratio of the whole to 4 ms.
void BM_CombatantFrame96Tier0(benchmark::State& st) {
    const auto states = crowd();
    const tw::ReraTuning tuning;
    std::vector<tw::SkeletonPose> poses(states.size());
    tw::MeshBatch b;
    std::vector<std::pair<float, uint64_t>> near;
    double pose_s = 0.0, pass_s = 0.0;
    using clock = std::chrono::steady_clock;
    for (auto _ : st) {
        const auto t0 = clock::now();
        for (size_t i = 0; i < states.size(); ++i) poses[i] = tw::evaluate_skeleton_pose(states[i], tuning);
        const auto t1 = clock::now();
        reset_frame_batch(b);
        draw_crowd(b, states, poses, near);
        const auto t2 = clock::now();
        pose_s += std::chrono::duration<double>(t1 - t0).count();
        pass_s += std::chrono::duration<double>(t2 - t1).count();
        benchmark::DoNotOptimize(b.vertices.data());
    }
    const double n = static_cast<double>(st.iterations());
    st.counters["poses_ms"] = pose_s / n * 1e3;
    st.counters["pass_ms"] = pass_s / n * 1e3;
    st.counters["ratio_to_4ms"] = (pose_s + pass_s) / n * 1e3 / kFrameShare_ms;
    st.counters["pass_share"] = pass_s / (pose_s + pass_s);
}
BENCHMARK(BM_CombatantFrame96Tier0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
