/*
 * Turns a position, an aim and two grip values into a pair of hand positions, velocities and
 * grips, with nothing kept between calls. Each call starts from the resting pose, and the phase
 * and the clamped grips then pick at most one motion to lay over it, the whirl or the haul. Both
 * motions run on whirl_time, so the caller has to advance it for the hands to move.
 */
#include "shared/martial/grapple_hands.h"

#include <algorithm>
#include <cmath>

#include "shared/base/float_math.h"

namespace tw::martial {

namespace {

// clamp hands a NaN back unchanged, so a non-finite grip is made 0 before it reaches the
// thresholds.
float grip01(float g) { return std::isfinite(g) ? std::clamp(g, 0.0f, 1.0f) : 0.0f; }

}  // namespace

GrappleHandInput synthesize_non_vr_grapple_hand_input(const Vec3& p, float yaw, float pitch, VerletGrapplePhase phase,
                                                      float left_grip, float right_grip, float passthrough,
                                                      float whirl_time) {
    const float s = sin_f(yaw), c = cos_f(yaw);
    const Vec3 right{c, 0.0f, -s};
    const Vec3 forward{-s, 0.0f, -c};
    const Vec3 up{0.0f, 1.0f, 0.0f};
    GrappleHandInput h;
    h.valid = 1;
    h.synthesised = 1;
    h.left_pos = p + right * kRestLeftRight + up * kRestLeftUp + forward * kRestLeftForward;
    h.right_pos = p + right * kRestRightRight + up * kRestRightUp + forward * kRestRightForward;
    h.left_grip = grip01(left_grip);
    h.right_grip = grip01(right_grip);
    h.line_squeeze = passthrough;
    const float t = std::isfinite(whirl_time) ? std::max(whirl_time, 0.0f) : 0.0f;
    const bool whirl_phase = phase == VerletGrapplePhase::Held || phase == VerletGrapplePhase::Whirling;
    const bool haul_phase = phase == VerletGrapplePhase::Caught || phase == VerletGrapplePhase::Anchored;
    // Right 0.9 with left 0.5 whirls; with both at 0.9 neither branch runs and the hands rest.
    if (whirl_phase && h.right_grip >= kWhirlGripMin && h.left_grip < kOtherGripMax) {
        // The hook circles in the plane of the aim and the body's up, to the right of the body.
        const float sp = sin_f(pitch), cp = cos_f(pitch);
        const Vec3 aim = normalize_or_zero(Vec3{-s * cp, sp + kWhirlAimLift, -c * cp});
        const Vec3 across = normalize_or_zero(cross(right, aim));
        // The ramp is full at t = 0.95, giving 3.85 + 1.85 = 5.7 radians a second.
        const float rate = kWhirlBaseRate + kWhirlRateGain * std::min(t / kWhirlRampS, 1.0f);
        const float angle = t * rate;
        const float sa = sin_f(angle), ca = cos_f(angle);
        const Vec3 centre = h.right_pos + right * kWhirlCentreRight;
        h.right_pos = centre + (aim * ca + across * sa) * kWhirlRadius;
        h.right_vel = (aim * -sa + across * ca) * (kWhirlRadius * rate);
    } else if (haul_phase && h.left_grip >= kWhirlGripMin && h.right_grip < kOtherGripMax) {
        // Hand over hand: each pull starts forward and high and runs back and down.
        float k = std::fmod(kHaulRate * t, 2.0f);
        // At t = 0.5 k is 1.3, so the right hand pulls and is 0.3 of the way through.
        const bool left_pulls = k < 1.0f;
        if (!left_pulls) k -= 1.0f;
        Vec3& pos = left_pulls ? h.left_pos : h.right_pos;
        Vec3& vel = left_pulls ? h.left_vel : h.right_vel;
        pos = pos + forward * (kHaulStartForward - kHaulBack * k) + up * (kHaulStartUp - kHaulDown * k);
        vel = forward * (-kHaulBack * kHaulRate) + up * (-kHaulDown * kHaulRate);
        h.left_grip = left_pulls ? 1.0f : 0.0f;
        h.right_grip = left_pulls ? 0.0f : 1.0f;
    }
    return h;
}

}  // namespace tw::martial
