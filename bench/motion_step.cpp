// The locomotion library's costs per client frame: one actor step for each
// of 96 warriors in view (a mix of standing, walking, running and turning
// bipeds, a third of them at ring 0), against a 1 ms budget; and the ring-2
// phase step of 200 distant bodies, against 0.3 ms. The environment is
// resolved once per warrior (flat ground), as the frame's adapter would.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "client/motion/actor_step.h"
#include "client/motion/mocap_clips.h"
#include "client/motion/morphology_presets.h"
#include "client/motion/ring2_bulk_step.h"

namespace {

// Measures two ways of advancing animated bodies with a fixed 1/60 s step. The first keeps a crowd
// whose per-warrior data lie in parallel lists; each frame moves the bodies, rebuilds their foot
// supports from the new pose and then runs the full actor step on them one by one. The second
// fills a structure-of-arrays bank once and advances it with a single call per iteration. Both
// report the share of their time budget through an inverted rate counter.
constexpr int kWarriors = 96;
constexpr double kStepBudget_ms = 1.0;
constexpr double kRing2Budget_ms = 0.3;

// Index i means the same warrior in all four lists, so they must grow together. Body, profile,
// limits and load are shared by the whole crowd.
struct Crowd {
    motion::MorphologyDesc body = motion::make_biped_morphology(11.0f, false);
    motion::MotionProfile profile = motion::make_default_motion_profile();
    motion::EnforcementLimits limits = motion::make_default_enforcement_limits();
    motion::LoadoutInertiaDesc load{};
    std::vector<motion::MotionStateHot> states;
    std::vector<motion::Ring0Extension> ext;
    std::vector<motion::MotorIntent> intents;
    std::vector<motion::detail::ResolvedEnvContext> envs;
    motion::StepPoseOutput out{};
    uint32_t tick = 0;

    Crowd() {
        for (int i = 0; i < kWarriors; ++i) {
            const float fi = static_cast<float>(i);
            states.push_back(motion::make_motion_state(static_cast<uint64_t>(i + 1), motion::vec3(fi, 0.0f, -fi),
                                                       motion::quat_axis_angle_det(motion::vec3(0, 1, 0), 0.07f * fi)));
            ext.push_back(motion::Ring0Extension{});
            motion::MotorIntent in;
            in.limb_mask = 0x0F;
            // The two remainders give 40 different velocities, up to 0.4 sideways and 4.2 forward.
            // Warrior 7 gets (0.2, 0, -4.2); warriors 0, 40 and 80 get zero and stand still.
            in.desired_velocity = motion::vec3(0.1f * static_cast<float>(i % 5), 0.0f, -0.6f * static_cast<float>(i % 8));
            in.look_direction = motion::vec3(0.0f, 0.0f, -1.0f);
            intents.push_back(in);
            envs.push_back(motion::detail::ResolvedEnvContext{});
        }
    }
    void frame(float dt) {
        ++tick;
        for (int i = 0; i < kWarriors; ++i) {
            motion::MotionStateHot& s = states[static_cast<size_t>(i)];
            motion::MotorIntent& in = intents[static_cast<size_t>(i)];
            // Position and orientation are settled before the supports are computed, since the
            // foot targets are derived from both.
            s.position = s.position + in.desired_velocity * dt;
            // Nine warriors (0, 11, up to 88) turn by 0.01 rad a frame, about 0.6 rad/s. The yaw
            // is set from the tick and not accumulated, so it replaces their starting angle on the
            // first frame.
            if (i % 11 == 0) s.orientation = motion::quat_axis_angle_det(motion::vec3(0, 1, 0), 0.01f * static_cast<float>(tick));
            in.tick = tick;
            motion::detail::ResolvedEnvContext& env = envs[static_cast<size_t>(i)];
            for (int l = 0; l < motion::kMaxLimbs; ++l) {
                // Clears every limb's support from the previous frame; only the first two then get
                // a hit, placed at the rest foot carried into world space. No ground query is
                // made, so its cost is not in the measurement.
                env.supports[l] = motion::SupportHit{};
                if (l < 2) {
                    env.supports[l].hit = 1;
                    env.supports[l].position =
                        s.position + motion::rotate(s.orientation, body.limbs[l].rest_foot);
                }
            }
            // True for 32 of the 96. The extension pointer and the fidelity argument both follow
            // this flag and have to agree: the others pass null together with Ring1.
            const bool ring0 = i % 3 == 0;
            motion::detail::step_actor_resolved(s, ring0 ? &ext[static_cast<size_t>(i)] : nullptr, body, profile, load,
                                                limits, in, env, dt,
                                                ring0 ? motion::RingFidelity::Ring0 : motion::RingFidelity::Ring1, out);
        }
    }
};

void BM_ActorStep96(benchmark::State& st) {
    Crowd crowd;
    for (auto _ : st) {
        crowd.frame(1.0f / 60.0f);
        benchmark::DoNotOptimize(crowd.out);
    }
    const double frames = static_cast<double>(st.iterations());
    st.counters["warriors_per_s"] = benchmark::Counter(frames * kWarriors, benchmark::Counter::kIsRate);
    // The share of the 1 ms budget one frame of 96 steps takes (seconds per frame / 1 ms).
    st.counters["budget_share"] = benchmark::Counter(frames * (kStepBudget_ms * 1e-3), benchmark::Counter::kIsRate |
                                                                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_ActorStep96)->Unit(benchmark::kMicrosecond);

void BM_Ring2Bulk200(benchmark::State& st) {
    auto bank = std::make_unique<motion::Ring2SoABank>();
    // The fill loop below and the read of entry 199 rely on this count; change all three together.
    bank->count = 200;
    for (int i = 0; i < 200; ++i) {
        // Frequencies spread from 0.5 to 2.49 and starting phases from 0 to 0.597, so the bodies
        // do not move in step.
        bank->stride_frequency[i] = 0.5f + 0.01f * static_cast<float>(i);
        bank->rate_scale[i] = 1.0f;
        bank->gait_phase[i] = 0.003f * static_cast<float>(i);
    }
    for (auto _ : st) {
        motion::step_ring2_soa(*bank, 1.0f / 60.0f);
        benchmark::DoNotOptimize(bank->gait_phase[199]);
    }
    const double frames = static_cast<double>(st.iterations());
    // Same inverted rate with 0.3 ms per iteration: 1000 steps in 0.03 s give 0.1.
    st.counters["budget_share"] = benchmark::Counter(frames * (kRing2Budget_ms * 1e-3), benchmark::Counter::kIsRate |
                                                                                          benchmark::Counter::kInvert);
}
BENCHMARK(BM_Ring2Bulk200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
