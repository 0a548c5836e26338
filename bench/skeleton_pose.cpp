// Poses evaluated per second on one core, over a mix of states (standing,
// moving, swinging, special phases, rolling, swimming), next to the 16.67 ms
// tick so the share of a tick that 96 slots take is visible.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "shared/protocol/combatant_fields.h"
#include "shared/character/skeleton_pose.h"

namespace {

// The 96 states depend on the index alone, so each run measures the same mix. The moduli differ so
// that fields drift apart, but weapon and phase share the period 24 and stay paired: index 30 gets
// weapon 6 and phase 6.
std::vector<tw::CombatantState> make_states() {
    std::vector<tw::CombatantState> out;
    for (int i = 0; i < 96; ++i) {
        tw::CombatantState s;
        s.custom_class = 1;
        s.main_weapon = static_cast<uint8_t>(i % 24);
        s.offhand = static_cast<uint8_t>(i % 5);
        s.pos = {static_cast<float>(i), 0.0f, static_cast<float>(-i)};
        s.yaw = 0.07f * static_cast<float>(i);
        s.vel = {0.05f * static_cast<float>(i % 7), 0.0f, -0.5f * static_cast<float>(i % 11)};
        tw::cf::gait_phase(s) = 0.13f * static_cast<float>(i);
        tw::cf::set_phase(s, static_cast<uint8_t>(i % 24 == 11 ? 0 : i % 24));
        tw::cf::set_attack(s, static_cast<uint8_t>(i % 6));
        // The timer runs from 0 to 0.49 and so stays below the 0.5 duration.
        s.phase_timer = 0.01f * static_cast<float>(i % 50);
        s.phase_duration = 0.5f;
        if (i % 13 == 0) tw::cf::roll_timer(s) = 120;
        // This must follow the velocity and phase lines above, because it replaces both. It hits
        // indices 0, 17, 34, 51, 68 and 85; only index 0 also has the roll timer set.
        if (i % 17 == 0) { tw::cf::stance_flags(s) = 0x10; s.vel = {0, 0, -1.5f}; tw::cf::set_phase(s, 0); }
        out.push_back(s);
    }
    return out;
}

void BM_SkeletonPose(benchmark::State& st) {
    const auto states = make_states();
    const tw::ReraTuning tuning;
    size_t i = 0;
    for (auto _ : st) {
        tw::SkeletonPose p = tw::evaluate_skeleton_pose(states[i], tuning);
        benchmark::DoNotOptimize(p);
        i = (i + 1) % states.size();
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_SkeletonPose);

// One state is posed over and over, with only the gait phase moving, so the inputs still differ
// between iterations.
void BM_SkeletonPoseStandingRun(benchmark::State& st) {
    tw::CombatantState s;
    s.offhand = 1;
    s.vel = {0.5f, 0, -5.5f};
    tw::cf::gait_phase(s) = 1.2f;
    const tw::ReraTuning tuning;
    for (auto _ : st) {
        tw::cf::gait_phase(s) += 0.01f;
        tw::SkeletonPose p = tw::evaluate_skeleton_pose(s, tuning);
        benchmark::DoNotOptimize(p);
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_SkeletonPoseStandingRun);

// 96 slots per tick: the server's whole pose pass, against the 16.67 ms tick.
void BM_SkeletonPoseTickOf96(benchmark::State& st) {
    const auto states = make_states();
    const tw::ReraTuning tuning;
    for (auto _ : st) {
        for (const auto& s : states) {
            tw::SkeletonPose p = tw::evaluate_skeleton_pose(s, tuning);
            benchmark::DoNotOptimize(p);
        }
    }
    st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(states.size()));
    // A rate divides the value by the elapsed seconds and the inversion turns that over: 100
    // passes in 0.05 s give 1.667 / 0.05 = 33.3, inverted 0.03, which is 0.5 ms of a 16.67 ms
    // tick.
    st.counters["tick_share"] = benchmark::Counter(
        static_cast<double>(st.iterations()) / 60.0,  // seconds per pass / 16.67 ms
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SkeletonPoseTickOf96);

}  // namespace

BENCHMARK_MAIN();
