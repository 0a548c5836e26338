// The actor step's four stages and what they hand one another within one
// step (nothing here outlives the call).
#pragma once

#include <cmath>

#include "client/motion/mocap_clips.h"
#include "client/motion/motion_state.h"

namespace motion::detail {

struct StepInputs {
    const MorphologyDesc& body;
    const MotionProfile& profile;
    const LoadoutInertiaDesc& load;
    const EnforcementLimits& limits;
    const MotorIntent& intent;
    const ResolvedEnvContext& env;
    Ring0Extension* extension;
    RingFidelity fidelity;
};

struct StepScratch {
    // Gait, medium and stride phase.
    float dt = 0.0f;
    float mass = 1.0f;
    Vec3 load_moment{};
    float g_eff = 9.81f;
    Vec3 up = vec3(0.0f, 1.0f, 0.0f);
    Vec3 forward = vec3(0.0f, 0.0f, -1.0f);
    Vec3 right = vec3(1.0f, 0.0f, 0.0f);
    float heading = 0.0f;
    float yaw_rate = 0.0f;      // magnitude
    Vec3 planar_velocity{};
    float speed = 0.0f;
    Vec3 travel{};              // planar velocity / speed, when speed > 0
    float leg = 0.04f;          // max(leg length, 0.04)
    float froude = 0.0f;
    int support_count = 0;
    float duty = 0.6f;
    float mean_twist = 0.0f;
    bool mocap_active = false;
    float forward_speed = 0.0f;
    float lateral_speed = 0.0f;
    float clip_weight = 0.0f;
    MocapKnotSample clip{};
    bool contact_left = true;
    bool contact_right = true;
    MocapClipId reference_clip = 0;
    MocapClipId turn_clip = 0;  // the turn clip while pivoting
    // Pelvis and trunk.
    Vec3 pelvis{};
    Quat pelvis_rotation{};
    Vec3 chest_position{};
    Quat chest_rotation{};
};

// At or below this planar speed (m/s) a clip-driven body stands: it stands
// still or turns on the spot on the turn clips; above it, it walks.
inline constexpr float kMocapStandingSpeed = 0.05f;

// Appends an event with the next sequence number; dropped once 16 exist.
KineticEvent* add_event(StepPoseOutput& out, const MotionStateHot& state, uint8_t kind, uint8_t event_class);

// The shortest-arc rotation between two unit directions (identity when their
// dot product is at least 0.99999, `half_turn` when at most -0.99999).
Quat shortest_arc(const Vec3& from, const Vec3& to, const Quat& half_turn);
// x^e for the stride exponents, without library calls.
float pow_det(float x, float e);
inline float frac_det(float x) { return x - std::floor(x); }
// A bone index the step may pose: below the pose count, and never past the
// 32 poses a hand-built descriptor with a larger count could claim.
inline bool pose_in_range(uint8_t index, const MorphologyDesc& body) {
    return index < body.pose_count && index < kMaxBones;
}

void run_gait_stage(const StepInputs& in, MotionStateHot& state, StepScratch& s, StepPoseOutput& out);
void run_body_stage(const StepInputs& in, MotionStateHot& state, StepScratch& s, StepPoseOutput& out);
void run_leg_stage(const StepInputs& in, MotionStateHot& state, StepScratch& s, StepPoseOutput& out);
void run_arm_stage(const StepInputs& in, MotionStateHot& state, StepScratch& s, StepPoseOutput& out);

}  // namespace motion::detail
