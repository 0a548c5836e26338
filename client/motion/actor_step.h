// One frame of one actor: from its body, profile, loadout, intent and the
// environment around it, the step updates the actor's motion state and poses
// the whole body (up to 32 bones, both hands, capture and eye points, flags
// and up to 16 kinetic events). The generic entry resolves the environment
// through the caller's adapter first.
//
// The adapter answers:
//   bool platform_frame(uint64_t platform_id, ParentFrame& out) const;
//   void sample_media(std::span<const MediumProbe>, std::span<MediumSample>) const;
//   void probe_supports(std::span<const SupportProbe>, std::span<SupportHit>) const;
#pragma once

#include <span>

#include "client/motion/motion_state.h"

namespace motion {

namespace detail {

void step_actor_resolved(MotionStateHot& state, Ring0Extension* extension, const MorphologyDesc& body,
                         const MotionProfile& profile, const LoadoutInertiaDesc& load, const EnforcementLimits& limits,
                         const MotorIntent& intent, const ResolvedEnvContext& env, float dt, RingFidelity fidelity,
                         StepPoseOutput& out);

// The probes the generic entry asks the adapter about, built from the state
// before the step: the medium probe, one support probe per limb (below
// min(limb count, 8); a limb that bears no weight probes 0.01 m at the root)
// and, with a tracked head, one more probe under it.
struct EnvProbes {
    MediumProbe medium{};
    SupportProbe supports[kMaxLimbs] = {};
    int support_count = 0;
    bool head_probe = false;
    SupportProbe head{};
};
EnvProbes build_env_probes(const MotionStateHot& state, const MorphologyDesc& body, const MotionProfile& profile,
                           const MotorIntent& intent, float dt);

}  // namespace detail

template <class Adapter>
void step_actor(const Adapter& adapter, MotionStateHot& state, Ring0Extension* extension, const MorphologyDesc& body,
                const MotionProfile& profile, const LoadoutInertiaDesc& load, const EnforcementLimits& limits,
                const MotorIntent& intent, float dt, RingFidelity fidelity, StepPoseOutput& out) {
    detail::ResolvedEnvContext env;
    const uint64_t platform = support_id_of(state.platform_id);
    if (platform != 0) {
        ParentFrame frame;
        if (adapter.platform_frame(platform, frame)) {
            env.frame = frame;
            env.frame.valid = 1;
        }
    }
    const detail::EnvProbes probes = detail::build_env_probes(state, body, profile, intent, dt);
    adapter.sample_media(std::span<const MediumProbe>(&probes.medium, 1), std::span<MediumSample>(&env.medium, 1));
    // Every limb asks, in limb order, and a tracked head after them, all in
    // one call: a free limb with its short probe at the root. Slots past the
    // limbs keep the default miss.
    const size_t limb_probes = static_cast<size_t>(probes.support_count);
    SupportProbe asked[kMaxLimbs + 1];
    SupportHit hits[kMaxLimbs + 1];
    for (size_t i = 0; i < limb_probes; ++i) asked[i] = probes.supports[i];
    size_t count = limb_probes;
    if (probes.head_probe) asked[count++] = probes.head;
    adapter.probe_supports(std::span<const SupportProbe>(asked, count), std::span<SupportHit>(hits, count));
    for (size_t i = 0; i < limb_probes; ++i) env.supports[i] = hits[i];
    if (probes.head_probe) env.head_floor = hits[limb_probes].hit ? 1 : 0;
    detail::step_actor_resolved(state, extension, body, profile, load, limits, intent, env, dt, fidelity, out);
}

}  // namespace motion
