#pragma once
// Hands for the grappling hook without motion controllers: the client makes
// up a hand block from the two grip controls, so the grapple runs the same
// hand-driven step for every player. Resting hands beside the body; the
// right hand circling the hook's whirl; the hands pulling the line in turn.
#include "shared/base/math.h"
#include "shared/martial/verlet_grapple.h"

namespace tw::martial {

// Offsets of the resting hands in the body's frame (right, up, forward are
// (c, 0, -s), (0, 1, 0) and (-s, 0, -c) for the yaw's sine s and cosine c).
inline constexpr float kRestLeftRight = -0.28f, kRestLeftUp = 1.16f, kRestLeftForward = 0.22f;
inline constexpr float kRestRightRight = 0.3f, kRestRightUp = 1.24f, kRestRightForward = 0.18f;
inline constexpr float kWhirlGripMin = 0.85f;   // the spinning hand's grip
inline constexpr float kOtherGripMax = 0.8f;    // the other hand stays below this
inline constexpr float kWhirlRadius = 0.24f;
inline constexpr float kWhirlCentreRight = 0.1f;
inline constexpr float kWhirlAimLift = 0.22f;
inline constexpr float kWhirlBaseRate = 3.85f, kWhirlRateGain = 1.85f, kWhirlRampS = 0.95f;
inline constexpr float kHaulRate = 2.6f;        // pulls per second, both hands together
inline constexpr float kHaulStartForward = 0.16f, kHaulStartUp = 0.38f;
inline constexpr float kHaulBack = 0.26f, kHaulDown = 0.64f;

// The whole hand block for position p (the warrior's, in its own frame),
// aim yaw and pitch (pitch up positive), the grapple phase and the two grips
// (clamped to 0..1). `passthrough` becomes the line squeeze; `whirl_time`
// drives the whirl and the haul. Both hands count as tracked and made up.
GrappleHandInput synthesize_non_vr_grapple_hand_input(const Vec3& p, float yaw, float pitch, VerletGrapplePhase phase,
                                                      float left_grip, float right_grip, float passthrough,
                                                      float whirl_time);

}  // namespace tw::martial
