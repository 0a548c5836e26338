#pragma once
// Interim form of the locomotion library (`motion_interim::`), replaced when the
// library itself is built. It holds only what the client's posing bridge
// writes and reads: the actor's hot state, the jaw extension, the biped
// morphology, the profile and limits, the motor intent and loadout inertia,
// tracked targets, the step output and the parent frame, a snapshot
// correction that moves the actor onto the authoritative root, and a resolved
// step that plants each leg under its hip on the support found for it and leaves the
// pelvis at its rest height (so the overlay adds only the leg reach).
#include <cstdint>

#include "shared/base/math.h"

namespace motion_interim {

using Vec3 = tw::Vec3;
using Quat = tw::Quat;

struct Vec4 {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};

inline constexpr int kMaxLimbs = 8;

enum class LimbKind : uint8_t { Leg = 0, Arm = 1, Other = 2 };

struct LimbDesc {
    LimbKind kind = LimbKind::Leg;
    Vec3 hip_anchor{};  // actor-local, metres (+x right, -z forward)
};

struct MorphologyDesc {
    uint8_t limb_count = 0;
    LimbDesc limbs[kMaxLimbs] = {};
    float leg_length_m = 0.85f;
    float height_m = 1.72f;
    float reference_height_m = 0.88f;
    float mass_kg = 0.0f;
};

// The default biped: two legs (left first) and two arms.
MorphologyDesc make_biped_morphology(float mass_kg, bool quadruped_gait);

struct MotionProfile {
    float lead = 1.0f;           // how far a stepping foot leads the motion
    float froude_limit = 0.5f;
    float limp_weight = 0.0f;
};

struct EnforcementLimits {
    float max_foot_slip_m = 0.12f;
};

struct TrackedEffectorTarget {
    Vec3 position{};
    Quat rotation{};
    float confidence = 0.0f;
};

struct MotorIntent {
    uint8_t mode = 2;            // 1 action, 2 locomotion, 3 tracked
    uint32_t tick = 0;
    Vec4 desired_velocity{};
    Vec4 facing{};
    Vec3 up{0.0f, 1.0f, 0.0f};
    float exertion = 0.0f;
    float vigour = 1.0f;
    uint8_t phase_index = 0;
    float phase_progress = 0.0f;
    float stride_phase = -1.0f;
    uint8_t limb_mask = 0;
    TrackedEffectorTarget targets[3] = {};
};

struct LoadoutInertiaDesc {
    float armour_mass_kg = 0.0f;
    float carried_mass_kg = 0.0f;
    float constants[4] = {};
    float weapon_mass_kg = 0.0f;
    float lever_arm_m = 0.0f;
    float swing_inertia[3] = {};
    float offhand_brace = 0.0f;
    bool relaxed = false;
    bool two_handed[2] = {};
};

struct FootState {
    Vec3 position{};          // world metres, or ship-frame metres when in_frame
    float yaw = 0.0f;
    bool planted = false;
    bool yaw_known = false;
    bool held = false;        // held in place by the library although not planted
    bool in_frame = false;    // stored in the parent frame's space
};

struct MotionStateHot {
    uint64_t actor_id = 0;
    uint64_t ship_id = 0;
    bool aboard = false;
    Vec3 position{};
    Vec3 velocity{};
    float yaw = 0.0f;
    FootState feet[kMaxLimbs] = {};
};

struct Ring0Extension {
    float jaw_drive = 0.0f;
};

enum class RingFidelity : uint8_t { Full = 0, Reduced = 1 };

struct StepPoseOutput {
    bool has_pelvis = false;
    Vec3 pelvis{};
};

struct ParentFrame {
    bool active = false;
    Quat rotation{};
    Vec3 translation{};
    Vec3 linear_velocity{};
    Vec3 angular_velocity{};
};

struct Pose {
    Vec3 root{};
    float yaw = 0.0f;
};

// What the caller found around the actor for one step.
struct MediumSample {
    float water_depth_m = 0.0f;
    float wave_height_m = 0.0f;
    Vec3 current{};
};
struct SupportHit {
    bool hit = false;
    Vec3 point{};
    Vec3 normal{0.0f, 1.0f, 0.0f};
};
struct ResolvedEnvironment {
    bool on_ship = false;
    Vec3 ship_position{};
    Quat ship_rotation{};
    Vec3 ship_velocity{};
    float ship_yaw_rate = 0.0f;
    MediumSample medium{};
    uint8_t support_count = 0;
    SupportHit supports[kMaxLimbs] = {};
    bool has_effector_hit = false;
    SupportHit effector{};
};

// The default presets the application keeps.
MotionProfile make_default_motion_profile();
EnforcementLimits make_default_enforcement_limits();

void apply_snapshot_correction(MotionStateHot& hot, Ring0Extension* ring0, const MorphologyDesc& morphology,
                               const MotionProfile& profile, const Pose& pose, const Vec3& velocity);

namespace detail {
void step_actor_resolved(const ResolvedEnvironment& env, MotionStateHot& hot, Ring0Extension* ring0,
                         const MorphologyDesc& morphology, const MotionProfile& profile,
                         const LoadoutInertiaDesc& inertia, const EnforcementLimits& limits,
                         const MotorIntent& intent, float dt, RingFidelity fidelity, StepPoseOutput& out);
}  // namespace detail

}  // namespace motion_interim
