// The first stage of the actor step: mass and gravity, the medium, speed and
// Froude number, the gait, turning on the spot, the duty factor, whether the
// human clips drive the body, and the stride phase.
#include <algorithm>
#include <cmath>

#include "client/motion/step_stages.h"
#include "shared/base/float_math.h"

namespace motion::detail {

namespace {

constexpr float kGravity = 9.81f;
constexpr float kGaitSwitchDelay_s = 0.25f;
constexpr float kRunClipSpeed = 4.0712f;      // the run clip's header values
constexpr float kRunClipFrequency = 1.3636f;

// Gait 1 takes its threshold from the profile and ignores the body's table, so the profile decides
// when that gait begins.
float gait_threshold(const MorphologyDesc& body, const MotionProfile& profile, int k) {
    return k == 1 ? profile.run_froude : body.gaits[k].froude_threshold;
}

// Steps 2-4: submersion, medium mode and effective gravity.
void step_medium(const StepInputs& in, MotionStateHot& st, StepScratch& s, StepPoseOutput& out) {
    const float dt = s.dt;
    // A negative surface offset means the actor is under the surface. Full submersion is reached
    // at three quarters of the body length: a body 1.8 long at an offset of -0.675 gives 0.5.
    const float target =
        std::min(std::max(-in.env.medium.surface_offset, 0.0f) / std::max(0.75f * in.body.body_length, 0.15f), 1.0f);
    // Submersion eases towards its target at a rate of 8 per second, which damps waves and
    // splashes. With the step capped at 0.05 s, at most 40 percent of the gap closes at once.
    st.submersion += std::min(8.0f * dt, 1.0f) * (target - st.submersion);
    const float sub = st.submersion;
    // A walker starts swimming above 0.72 and stops below 0.52, so small changes of depth between
    // the two do not toggle the mode.
    if (st.medium_mode != kMediumSwimming) {
        if (sub > 0.72f || in.body.swimmer)
            st.medium_mode = sub > 0.2f ? kMediumSwimming : kMediumGround;
        else
            st.medium_mode = sub > 0.12f ? kMediumWading : kMediumGround;
    } else if (sub < (in.body.swimmer ? 0.2f : 0.52f)) {
        // A swimmer leaves the water at the depth it entered it at: with the
        // walker's 0.52 it would flip between swimming and wading every step
        // at submersions between 0.2 and 0.52.
        st.medium_mode = sub > 0.1f ? kMediumWading : kMediumGround;
    }
    if (in.body.swimmer && sub < 0.2f) out.flags |= kFlagSwimmerOutOfWater;
    const float b = in.env.medium.density * sub * in.body.body_volume / s.mass;
    // Buoyancy cancels the share of weight b. With density 1000, half submersion, volume 0.07 and
    // mass 70, b is 0.5 and gravity halves to 4.905. The 0.94 cap leaves some weight, so later
    // divisions and roots that use g_eff stay meaningful even for a floating body.
    s.g_eff = b < 0.0f ? kGravity : kGravity * (1.0f - std::min(b, 0.94f));
}

// Steps 5-7: the velocity over the platform, planar speed and Froude number.
void step_speed(const StepInputs& in, const MotionStateHot& st, StepScratch& s) {
    Vec3 platform{};
    const ParentFrame& f = in.env.frame;
    // On a turning platform the velocity under the actor depends on its distance from the frame's
    // origin, hence the cross product.
    if (f.valid == 1) platform = f.velocity + cross(f.angular_velocity, st.position - f.origin);
    const Vec3 v = in.intent.desired_velocity - platform;
    s.planar_velocity = v - s.up * dot(v, s.up);
    s.speed = length(s.planar_velocity);
    // At zero speed there is no direction, so travel keeps whatever the scratch already held.
    if (s.speed > 0.0f) s.travel = s.planar_velocity * (1.0f / s.speed);
    s.leg = std::max(in.body.leg_length, 0.04f);
    // This is speed squared over gravity times leg length, so bodies of different size change gait
    // at comparable values. At 1.4 m/s with a leg of 0.9 and full gravity it is about 0.22.
    s.froude = s.speed * s.speed / std::max(s.g_eff * s.leg, 0.05f);
}

// Step 8: the gait, with hysteresis and a quarter-second delay.
void step_gait_choice(const StepInputs& in, MotionStateHot& st, const StepScratch& s) {
    const int n = std::min<int>(in.body.gait_count, kMaxGaits);
    if (n == 0) {
        st.gait_change_timer = 0.0f;
        return;
    }
    const int g = st.gait_index;
    int c = s.froude >= 0.9f * gait_threshold(in.body, in.profile, 0) ? 0 : g;
    for (int k = 1; k < n; ++k) {
        // Gaits above the current one need 10 percent more than their threshold, the others 10
        // percent less. With a threshold of 0.5 a gait is entered at 0.55 and kept down to 0.45.
        // The highest index that passes wins.
        const float factor = k > g ? 1.1f : 0.9f;
        if (s.froude >= factor * gait_threshold(in.body, in.profile, k)) c = k;
    }
    if (c == g) {
        st.gait_change_timer = 0.0f;
        return;
    }
    // The timer runs while the choice differs from the current gait, even if the candidate changes
    // meanwhile. Any step that agrees with the current gait resets it.
    st.gait_change_timer += s.dt;
    if (st.gait_change_timer >= kGaitSwitchDelay_s) {
        st.gait_index = static_cast<uint8_t>(c);
        st.gait_change_timer = 0.0f;
    }
}

// This reads active_limbs, so step_turning must set that mask before the first call of a step.
bool support_enabled(const MorphologyDesc& body, const MotionStateHot& st, int i) {
    return body.limbs[i].support == 1 && ((st.active_limbs >> i) & 1u);
}

// Steps 9-12: active limbs, heading and yaw rate, foot twist and pivoting.
void step_turning(const StepInputs& in, MotionStateHot& st, StepScratch& s) {
    const int limbs = std::min<int>(in.body.limb_count, kMaxLimbs);
    st.active_limbs = static_cast<uint8_t>(in.intent.limb_mask & in.body.limb_mask);
    s.support_count = 0;
    for (int i = 0; i < limbs; ++i)
        if (support_enabled(in.body, st, i)) ++s.support_count;

    s.forward = normalize_or(rotate(st.orientation, vec3(0.0f, 0.0f, -1.0f)), vec3(0.0f, 0.0f, -1.0f));
    s.right = normalize_or(rotate(st.orientation, vec3(1.0f, 0.0f, 0.0f)), vec3(1.0f, 0.0f, 0.0f));
    // Heading is zero when facing negative z and grows with a turn about positive y: facing
    // negative x gives a quarter turn.
    s.heading = tw::atan2_f(-s.forward.x, -s.forward.z);
    float rate = 0.0f;
    if (st.heading_valid) {
        // Wrapping the difference keeps a crossing of the half-turn seam small: from 3.1 to -3.1
        // is about 0.08 rad, not -6.2. The first step has no earlier heading and reports a rate of
        // zero.
        rate = std::clamp(wrap_angle_det(s.heading - st.prev_heading) / s.dt, -18.0f, 18.0f);
    } else {
        st.heading_valid = 1;
    }
    st.prev_heading = s.heading;
    s.yaw_rate = std::fabs(rate);

    bool all_planted = true;
    float largest = 0.0f;
    float sum = 0.0f;
    int count = 0;
    for (int i = 0; i < limbs; ++i) {
        if (!support_enabled(in.body, st, i)) continue;
        LimbContactState& c = st.limbs[i];
        // A foot seen for the first time takes the present heading, so it starts with no twist
        // instead of one measured from an unset yaw.
        if (!c.plant_yaw_valid) {
            c.plant_yaw = s.heading;
            c.liftoff_yaw = s.heading;
            c.plant_yaw_valid = 1;
        }
        if (c.planted) {
            // Twist is how far the body has turned over a planted foot since it was put down. Feet
            // in the air add nothing to the mean but do hold back the end of a pivot below.
            const float twist = wrap_angle_det(s.heading - c.plant_yaw);
            ++count;
            largest = std::max(largest, std::fabs(twist));
            sum += twist;
        } else {
            all_planted = false;
        }
    }
    s.mean_twist = count > 0 ? sum / static_cast<float>(count) : 0.0f;

    if (st.medium_mode == kMediumSwimming || s.speed > 0.12f || s.support_count < 2) {
        st.pivoting = 0;
    } else if (largest > 0.42f) {
        st.pivoting = 1;
        st.pivot_direction = s.mean_twist < 0.0f ? -1 : 1;
    } else if (st.pivoting && largest < 0.26f && all_planted && s.yaw_rate < 0.3f) {
        st.pivoting = 0;
    }
}

// Step 13: the fraction of a cycle a procedural foot stays planted.
void step_duty(const StepInputs& in, const MotionStateHot& st, StepScratch& s) {
    float duty = std::clamp(in.body.gaits[st.gait_index % kMaxGaits].duty_factor, 0.28f, 0.85f);
    if (st.medium_mode == kMediumWading) duty = std::min(0.1f * st.submersion + duty, 0.82f);
    if (s.support_count == 1) {
        duty = 0.58f;
    } else if (s.support_count >= 2 && duty * static_cast<float>(s.support_count) < 1.04f && s.froude < 0.8f) {
        duty = std::min(1.06f / static_cast<float>(s.support_count), 0.85f);
    }
    s.duty = duty;
}

float smoothstep01(float x) { return x * x * (3.0f - 2.0f * x); }

void read_contacts(StepScratch& s, MocapClipId clip, float phase) {
    // The cycle has 16 intervals, so phase 0.5 reads knot 8.
    const int knot = static_cast<int>(frac_det(phase) * 16.0f) % kMocapKnotCount;
    const MocapClipHeader& h = mocap_clip_header(clip);
    s.contact_left = mocap_contact(h.contact_left, knot);
    s.contact_right = mocap_contact(h.contact_right, knot);
}

// Step 15, moving: clip choice, stride frequency, phase and the blended sample.
void step_mocap_moving(const StepInputs& in, MotionStateHot& st, StepScratch& s) {
    const MotionProfile& pr = in.profile;
    const bool forward_motion = s.forward_speed >= -0.08f;
    const MocapClipId base = forward_motion ? kClipWalkForward : kClipWalkBackward;
    const MocapClipId lateral = s.lateral_speed >= 0.0f ? kClipSideStepRight : kClipSideStepLeft;
    // For a run threshold of 0.5 the run clip begins to blend in at 0.425 and takes over fully at
    // 0.65.
    const float run = std::clamp((s.froude - 0.85f * pr.run_froude) / std::max(0.45f * pr.run_froude, 0.12f), 0.0f, 1.0f);
    // The side step enters when sideways motion exceeds 60 percent of the speed and is complete at
    // 92 percent. At 76 percent p is 0.5. The tiny addend guards the division.
    const float p = smoothstep01(std::clamp((std::fabs(s.lateral_speed) / (s.speed + 0.00001f) - 0.6f) / 0.32f, 0.0f, 1.0f));
    s.clip_weight = std::clamp((s.speed - 0.05f) / 0.35f, 0.0f, 1.0f);
    const MocapClipHeader& hb = mocap_clip_header(base);
    const MocapClipHeader& hl = mocap_clip_header(lateral);
    float ref_speed = hb.mean_speed + (hl.mean_speed - hb.mean_speed) * p;
    float ref_freq = hb.stride_frequency + (hl.stride_frequency - hb.stride_frequency) * p;
    if (forward_motion && run > 0.001f) {
        ref_speed += run * (kRunClipSpeed - ref_speed);
        ref_freq += run * (kRunClipFrequency - ref_freq);
    }
    // Reference speeds are scaled by the leg length. Below the reference, cadence follows speed in
    // proportion. Above it the power slows the growth, so twice the speed gives about 1.37 times
    // the cadence and longer strides must cover the rest.
    float ratio = s.speed / std::max(s.leg * ref_speed, 0.25f);
    if (ratio > 1.0f) ratio = pow_det(ratio, 0.45f);
    st.stride_frequency = std::clamp(ref_freq * ratio * pr.cadence_scale, 0.42f, 2.35f);

    const float ov = in.intent.phase_override;
    // An outside phase is taken just inside 0 to 1 and while clearly moving; a value of 1 wraps to
    // 0.
    if (ov >= 0.0f && ov <= 1.0f && s.speed > 0.15f) {
        const float next = frac_det(ov);
        if (s.dt > 0.0001f) {
            const float d = wrap_angle_det(kTwoPiDet * (next - st.gait_phase)) / kTwoPiDet;
            // The frequency is inferred from the phase only for a plausible forward advance: 0.02
            // of a cycle in 0.02 s gives 1 Hz. A backward move or a jump leaves the estimate from
            // speed in place.
            if (d > 0.0005f && d < 0.25f) st.stride_frequency = std::clamp(d / s.dt, 0.42f, 2.6f);
        }
        st.gait_phase = next;
    } else {
        st.gait_phase = frac_det(st.gait_phase + s.dt * st.stride_frequency);
    }

    const float phase = st.gait_phase;
    // All clips are sampled at the same phase so that their strides line up when blended. The side
    // step comes last and so weighs against the finished forward or backward mix.
    s.clip = sample_mocap_clip_periodic(base, phase);
    const float crouch = std::clamp(in.intent.crouch, 0.0f, 1.0f);
    const float limp = std::clamp(pr.limp_weight, 0.0f, 1.0f);
    if (forward_motion) {
        if (run > 0.001f) s.clip = blend_mocap_samples(s.clip, sample_mocap_clip_periodic(kClipRun, phase), run);
        if (crouch > 0.001f)
            s.clip = blend_mocap_samples(s.clip, sample_mocap_clip_periodic(kClipCrouchWalk, phase), crouch * (1.0f - run));
        if (limp > 0.001f) s.clip = blend_mocap_samples(s.clip, sample_mocap_clip_periodic(kClipLimp, phase), limp);
    }
    s.clip = blend_mocap_samples(s.clip, sample_mocap_clip_periodic(lateral, phase), p);

    // Contact masks are yes or no and cannot be blended, so a single dominant clip supplies them.
    if (pr.limp_weight > 0.5f) s.reference_clip = kClipLimp;
    else if (forward_motion && run > 0.5f) s.reference_clip = kClipRun;
    else if (p > 0.55f) s.reference_clip = lateral;
    else s.reference_clip = base;
    read_contacts(s, s.reference_clip, st.gait_phase);
}

// Step 15: the clip-driven branch. A body that still drifts faster than
// 0.05 m/s walks even while it turns on the spot; the turn clip drives only
// a body that stands, which is also when the feet's swing reads its masks.
void step_mocap(const StepInputs& in, MotionStateHot& st, StepScratch& s) {
    if (s.speed > kMocapStandingSpeed) {
        step_mocap_moving(in, st, s);
    } else if (st.pivoting) {
        const MocapClipId clip = st.pivot_direction == 1 ? kClipTurnPositive : kClipTurnNegative;
        const MocapClipHeader& h = mocap_clip_header(clip);
        // Turning faster than the clip's mean yaw rate raises its cadence in proportion, within
        // 1.55 to 3.6 Hz.
        const float f = std::clamp(std::max(h.stride_frequency * s.yaw_rate / std::max(h.mean_yaw_rate, 0.4f), 1.55f),
                                   1.55f, 3.6f);
        st.gait_phase = frac_det(st.gait_phase + s.dt * f);
        st.stride_frequency = f;
        s.turn_clip = clip;
        s.clip = sample_mocap_clip_periodic(clip, st.gait_phase);
        s.clip_weight = 1.0f;
        s.reference_clip = kClipWalkForward;
        read_contacts(s, clip, st.gait_phase);
    } else {
        // The stored gait phase is left alone while standing, so walking resumes from where it
        // stopped. The sampled clip has zero weight and both feet count as in contact.
        st.stride_frequency = 0.0f;
        s.clip = sample_mocap_clip_periodic(kClipWalkForward, 0.0f);
        s.clip_weight = 0.0f;
        s.contact_left = true;
        s.contact_right = true;
        s.reference_clip = kClipWalkForward;
    }
}

// Step 16: the procedural branch.
void step_procedural(MotionStateHot& st, StepScratch& s) {
    float drive = s.speed;
    // Turning on the spot has no travel speed, so a stepping speed is made from the yaw rate and a
    // lever of a quarter leg. A leg of 0.9 turning at 2 rad/s gives 0.45 m/s.
    if (st.pivoting) drive = std::max(s.speed, std::max(std::max(0.25f * s.leg, 0.08f) * s.yaw_rate, 0.35f));
    if (st.medium_mode != kMediumSwimming && drive > 0.04f) {
        const float fr = std::max(drive * drive / std::max(s.g_eff * s.leg, 0.05f), 0.02f);
        // Stride length grows with the Froude number. At 1.4 m/s, a leg of 0.9 and full gravity,
        // the stride is about 1.14 m and the frequency about 1.2 Hz.
        const float stride = 2.25f * s.leg * pow_det(fr, 0.38f);
        st.stride_frequency = std::clamp(drive / std::max(stride, 0.08f), 0.25f, 9.0f);
        st.gait_phase = frac_det(st.gait_phase + s.dt * st.stride_frequency);
    } else {
        st.stride_frequency = 0.0f;
    }
    s.clip_weight = 0.0f;
    s.reference_clip = kClipWalkForward;
    s.contact_left = true;
    s.contact_right = true;
}

}  // namespace

// Each step feeds the next: mass is needed for buoyancy, effective gravity for the Froude number,
// that number for the gait, and the support count from step_turning for the duty factor and the
// choice of branch. Reordering them would use values from before this step.
void run_gait_stage(const StepInputs& in, MotionStateHot& st, StepScratch& s, StepPoseOutput& out) {
    // 1. Time, tick and mass (a non-finite dt counts as the shortest step).
    s.dt = !(s.dt >= 0.0001f) ? 0.0001f : std::min(s.dt, 0.05f);
    st.tick = in.intent.tick;
    s.mass = total_mass(in.body, in.load);
    s.load_moment = load_moment(in.load);
    s.up = normalize_or(st.ground_up, vec3(0.0f, 1.0f, 0.0f));
    step_medium(in, st, s, out);
    step_speed(in, st, s);
    step_gait_choice(in, st, s);
    step_turning(in, st, s);
    step_duty(in, st, s);
    // 14. Whether the clips drive the body.
    s.mocap_active = s.support_count > 1 && in.body.body_plan == kBodyPlanBiped && in.profile.use_mocap != 0 &&
                     st.medium_mode != kMediumSwimming;
    // These need the forward and right axes from step_turning and must be set before step_mocap
    // picks its clips.
    s.forward_speed = dot(s.planar_velocity, s.forward);
    s.lateral_speed = dot(s.planar_velocity, s.right);
    if (s.mocap_active) step_mocap(in, st, s);
    else step_procedural(st, s);
}

}  // namespace motion::detail
