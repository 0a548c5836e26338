#include "shared/martial/grapple_hands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tw::martial {
namespace {

using Phase = VerletGrapplePhase;

void expect_near3(const Vec3& got, const Vec3& want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

// Facing -z (yaw 0) the body's right is +x: the hands rest beside and in front of it.
TEST(GrappleHands, RestingHandsAndClampedGrips) {
    const Vec3 p{10, 2, -4};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const GrappleHandInput h = synthesize_non_vr_grapple_hand_input(p, 0.0f, 0.0f, Phase::Thrown, 1.7f, nan, 0.4f, 3.0f);
    EXPECT_EQ(h.valid, 1);
    EXPECT_EQ(h.synthesised, 1);
    expect_near3(h.left_pos, p + Vec3{-0.28f, 1.16f, -0.22f}, "left");
    expect_near3(h.right_pos, p + Vec3{0.3f, 1.24f, -0.18f}, "right");
    EXPECT_EQ(h.left_vel, (Vec3{}));
    EXPECT_EQ(h.right_vel, (Vec3{}));
    EXPECT_EQ(h.left_grip, 1.0f);
    EXPECT_EQ(h.right_grip, 0.0f);
    EXPECT_EQ(h.line_squeeze, 0.4f) << "passed through";
    // A quarter turn (yaw pi/2: facing -x, right is -z) turns the offsets with it.
    const GrappleHandInput q = synthesize_non_vr_grapple_hand_input(p, 1.5707964f, 0.0f, Phase::Stowed, 0, 0, -1, 0);
    expect_near3(q.left_pos, p + Vec3{-0.22f, 1.16f, 0.28f}, "left turned");
}

TEST(GrappleHands, TheRightHandWhirlsTheHookOnItsCircle) {
    const Vec3 p{};
    for (float t : {0.0f, 0.3f, 2.0f}) {
        SCOPED_TRACE(t);
        const GrappleHandInput h = synthesize_non_vr_grapple_hand_input(p, 0.0f, 0.2f, Phase::Whirling, 0.0f, 1.0f, -1, t);
        const Vec3 centre = p + Vec3{0.3f + kWhirlCentreRight, 1.24f, -0.18f};
        const Vec3 arm = h.right_pos - centre;
        EXPECT_NEAR(length(arm), kWhirlRadius, 1e-5f);
        EXPECT_NEAR(arm.x, 0.0f, 1e-6f) << "in the plane across the body's right axis";
        const float rate = kWhirlBaseRate + kWhirlRateGain * std::min(t / kWhirlRampS, 1.0f);
        EXPECT_NEAR(length(h.right_vel), kWhirlRadius * rate, 1e-4f);
        EXPECT_NEAR(dot(h.right_vel, arm), 0.0f, 1e-5f) << "tangential";
        expect_near3(h.left_pos, p + Vec3{-0.28f, 1.16f, -0.22f}, "the left hand rests");
    }
    // No whirl with the other hand gripping, or in a phase past the throw.
    const Vec3 rest_right = p + Vec3{0.3f, 1.24f, -0.18f};
    expect_near3(synthesize_non_vr_grapple_hand_input(p, 0, 0, Phase::Whirling, 0.8f, 1.0f, -1, 0.5f).right_pos,
                 rest_right, "both gripping");
    expect_near3(synthesize_non_vr_grapple_hand_input(p, 0, 0, Phase::Whirling, 0.0f, 0.84f, -1, 0.5f).right_pos,
                 rest_right, "weak grip");
    expect_near3(synthesize_non_vr_grapple_hand_input(p, 0, 0, Phase::Caught, 0.0f, 1.0f, -1, 0.5f).right_pos,
                 rest_right, "caught");
}

TEST(GrappleHands, HaulingPullsHandOverHand) {
    const Vec3 p{};
    const Vec3 rest_left{-0.28f, 1.16f, -0.22f}, rest_right{0.3f, 1.24f, -0.18f};
    // At the start of a pull the left hand is forward and high, and pulling.
    GrappleHandInput h = synthesize_non_vr_grapple_hand_input(p, 0, 0, Phase::Anchored, 1.0f, 0.0f, -1, 0.0f);
    expect_near3(h.left_pos, rest_left + Vec3{0, 0.38f, -0.16f}, "left starts");
    expect_near3(h.left_vel, Vec3{0, -1.664f, 0.676f}, "back and down");
    EXPECT_EQ(h.left_grip, 1.0f);
    EXPECT_EQ(h.right_grip, 0.0f);
    // 1.2 pulls in (t = 1.2 / 2.6) the right hand is a fifth of the way through its own.
    h = synthesize_non_vr_grapple_hand_input(p, 0, 0, Phase::Caught, 1.0f, 0.0f, -1, 1.2f / kHaulRate);
    expect_near3(h.right_pos, rest_right + Vec3{0, 0.38f - 0.64f * 0.2f, -(0.16f - 0.26f * 0.2f)}, "right pulls");
    expect_near3(h.left_pos, rest_left, "left rests");
    EXPECT_EQ(h.left_grip, 0.0f);
    EXPECT_EQ(h.right_grip, 1.0f);
    // Not while whirling.
    h = synthesize_non_vr_grapple_hand_input(p, 0, 0, Phase::Held, 1.0f, 0.0f, -1, 0.0f);
    expect_near3(h.left_pos, rest_left, "held");
}

}  // namespace
}  // namespace tw::martial
