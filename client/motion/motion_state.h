// The records that flow into and out of one actor step: the tuning records
// (profile, limits), the actor's persistent state and its ring-0 companion,
// the per-step intent, loadout and resolved environment, and the step's pose
// output with its kinetic events. Plain values; the caller owns them all.
#pragma once

#include <cstdint>

#include "client/motion/motion_types.h"

namespace motion {

// Per kind of actor; the step reads it only. The spare fields are carried
// unchanged and never read.
struct MotionProfile {
    int32_t spare_a = 1;
    float spare_b = 1.8f;
    float run_froude = 0.5f;          // Froude number where the second gait takes over
    float probe_lead_time = 0.6f;     // s; support probes lead by velocity x 0.2 x this
    float step_height = 0.08f;        // swing clearance, fraction of leg length
    float spare_c = 0.18f;
    float spare_d = 0.05f;
    float phase_lock_gain = 4.0f;
    float bob_frequency_hz = 3.5f;
    float bob_damping = 0.75f;
    float lean_gain = 0.75f;
    float head_aim_weight = 0.9f;
    float correction_blend_time = 0.14f;  // s, clamped to 0.05..0.35
    float wave_speed_gain = 0.3f;
    float cadence_scale = 1.0f;
    float spare_e = 0.0f;
    float spine_pitch_bias = 0.0f;    // rad
    float limp_weight = 0.0f;         // blend weight of the one-legged clip
    uint8_t use_mocap = 1;
    uint8_t pose_mode = 0;            // PoseMode
    float held_pose_rate_hz = 0.0f;   // mode 1 capture rate; 4..60 Hz take effect
};

enum PoseMode : uint8_t { kPoseModeNormal = 0, kPoseModeHeld = 1, kPoseModeNoBob = 2 };

// Shared by all actors.
struct EnforcementLimits {
    float max_hand_force = 140.0f;    // N, times strength_scale, never below 10
    float spare_limit_a = 35.0f;
    float hand_spring_hz = 12.0f;     // used within 2..20
    float spare_limit_b = 6.5f;
    float max_hand_speed = 9.5f;      // m/s
    float head_separation_limit = 0.28f;  // m, tracked head to pelvis, horizontal
    float spare_limit_c[2] = {0.0f, 0.0f};
    float arm_reach = 0.86f;          // m from the shoulder point
    float spare_limit_d = 0.92f;
    float spare_limit_e = 0.9f;
    float spare_limit_f = 0.0f;
    float strength_scale = 1.0f;
};

// Ring 0 adds compliance, correction residue, bob, pendulums and splash.
enum class RingFidelity : uint8_t { Ring0 = 0, Ring1 = 1 };

enum MotorMode : uint8_t { kMotorScriptedAction = 1, kMotorLocomotion = 2, kMotorTracked = 3 };

struct TrackedEffectorTarget {
    Vec3 position{};          // body frame, relative to MotionStateHot.position
    Quat rotation{};
    Vec3 velocity{};          // spare lane: grip value, copied along
    Vec3 angular_velocity{};  // not read
    float confidence = 0.0f;  // above 0.5 the target is used
};

struct MotorIntent {
    uint8_t mode = kMotorLocomotion;
    uint32_t tick = 0;
    Vec3 desired_velocity{};
    Vec3 look_direction{};            // unit; zero keeps the head's forward
    Vec3 desired_up = vec3(0.0f, 1.0f, 0.0f);
    float crouch = 0.0f;              // 0..1
    float action_strength = 0.0f;     // 0.35..1
    uint16_t action_code = 0;
    float action_progress = 0.0f;
    float phase_override = -1.0f;     // 0..1, or -1 for none
    uint8_t limb_mask = 0;            // bits 0, 1 legs, 2, 3 arms
    TrackedEffectorTarget head_target{};
    TrackedEffectorTarget hand_targets[2] = {};  // left, right
};

struct LoadoutInertiaDesc {
    float armour_mass = 0.0f;
    float pack_mass = 0.0f;
    Vec3 pack_offset{};
    float weapon_mass = 0.0f;
    float weapon_inertia[11] = {};
    float offhand_mass = 0.0f;
    uint8_t weapon_ready = 0;
    uint8_t two_handed = 0;           // the weapon's flag byte; bit 0 both hands
    uint8_t weapon_flags = 0;
};

struct ParentFrame {
    uint8_t valid = 0;
    Vec3 origin{};
    Quat rotation{};
    Vec3 velocity{};
    Vec3 angular_velocity{};
    Vec3 acceleration{};
    Vec3 angular_acceleration{};
};

struct MediumProbe {
    Vec3 position{};
};
inline constexpr float kNoWaterSurfaceOffset_m = 100.0f;
inline constexpr float kSeaWaterDensity = 1025.0f;  // kg/m^3
struct MediumSample {
    float surface_offset = kNoWaterSurfaceOffset_m;  // m above the surface; negative submerged
    float density = kSeaWaterDensity;
    float spare[2] = {0.0f, 0.0f};
    Vec3 flow_velocity{};
};

struct SupportProbe {
    Vec3 origin{};
    Vec3 direction = vec3(0.0f, -1.0f, 0.0f);
    float max_distance = 1.6f;
    uint32_t platform_id[2] = {0, 0};
};

struct SupportHit {
    uint8_t hit = 0;
    float gap = 0.0f;                 // m from the probe origin, never negative
    Vec3 position{};
    Vec3 normal = vec3(0.0f, 1.0f, 0.0f);  // unit; spare lane carried into events
    Vec3 surface_velocity{};
    float friction = 0.8f;
    float stiffness = 80000.0f;
    float sink_depth = 0.0f;
    uint16_t surface_class = 0;
    uint64_t support_id = 0;          // non-zero for a moving platform
};

namespace detail {
struct ResolvedEnvContext {
    ParentFrame frame{};
    MediumSample medium{};
    SupportHit supports[kMaxLimbs] = {};
    float extra_clearance[kMaxLimbs] = {};
    uint8_t head_floor = 1;
};
}  // namespace detail

struct LimbContactState {
    Vec3 plant_position{};            // world, or platform-local when support_id is non-zero
    Vec3 liftoff_position{};
    uint32_t support_id[2] = {0, 0};
    float limb_phase = 0.0f;
    float plant_yaw = 0.0f;
    float liftoff_yaw = 0.0f;
    uint16_t support_normal = 0;      // octahedral; 0 = none stored
    uint16_t surface_class = 0;
    uint8_t planted = 0;
    uint8_t slipping = 0;
    uint8_t plant_yaw_valid = 0;
};

enum MediumMode : uint8_t { kMediumGround = 0, kMediumWading = 1, kMediumSwimming = 2 };

struct MotionStateHot {
    uint64_t actor_id = 0;
    uint32_t tick = 0;
    uint32_t correction_generation = 0;
    uint32_t platform_id[2] = {0, 0};
    Vec3 position{};
    Quat orientation{};
    Vec3 velocity{};
    Vec3 ground_up = vec3(0.0f, 1.0f, 0.0f);
    float gait_phase = 0.0f;
    float stride_frequency = 0.0f;
    float submersion = 0.0f;
    float wave_phase = 0.0f;
    uint8_t gait_index = 0;
    uint8_t active_limbs = 3;
    uint8_t planted_mask = 3;
    uint8_t medium_mode = kMediumGround;
    float gait_change_timer = 0.0f;
    float prev_heading = 0.0f;
    uint8_t heading_valid = 0;
    uint8_t pivoting = 0;
    int8_t pivot_direction = 1;
    Vec3 hand_offset[2] = {};
    Vec3 hand_velocity[2] = {};
    Vec3 hand_target_velocity[2] = {};
    Pose right_hand_pose{};
    LimbContactState limbs[kMaxLimbs] = {};
};

struct Ring0Extension {
    Vec3 correction_offset{};
    Vec3 correction_velocity{};
    float correction_elapsed = 0.0f;
    float correction_duration = 0.0f;
    float bob_offset = 0.0f;
    float bob_velocity = 0.0f;
    Vec3 head_anchor{};
    uint8_t head_anchor_valid = 0;
    float appendage_angle[kMaxAppendages] = {};
    float appendage_rate[kMaxAppendages] = {};
    float held_pose_timer = 0.0f;
    Pose held_poses[kMaxBones] = {};
    uint8_t held_pose_valid = 0;
};

// Kinetic event kinds (appendage strikes carry the appendage's own code).
enum KineticKind : uint8_t {
    kKineticFootPlant = 0,
    kKineticFootSlide = 1,
    kKineticWadingSplash = 6,
    kKineticOverhangLoad = 8,
    kKineticHeadSeparation = 9,
};
inline constexpr uint8_t kKineticSourceMotion = 2;

struct KineticEvent {
    uint64_t actor_id = 0;
    uint32_t generation = 0;
    uint32_t tick = 0;
    uint16_t sequence = 0;
    uint8_t kind = 0;
    uint8_t event_class = 1;
    uint8_t source = kKineticSourceMotion;
    uint8_t limb = 0;
    uint16_t surface_class = 0;
    uint64_t support_id = 0;
    Vec3 position{};
    Vec3 normal = vec3(0.0f, 1.0f, 0.0f);
    float strength = 0.0f;
    float slide_speed = 0.0f;
    float mass_term = 0.0f;
};

inline constexpr int kMaxKineticEvents = 16;

// Output flag bits.
inline constexpr uint32_t kFlagHeadFarFromPelvis = 1u << 0;
inline constexpr uint32_t kFlagOverhangUnderLoad = 1u << 2;
inline constexpr uint32_t kFlagSwimmerOutOfWater = 1u << 3;

struct StepPoseOutput {
    Pose poses[kMaxBones] = {};
    uint8_t pose_count = 0;
    Pose right_hand{};
    Pose left_hand{};
    Vec3 capture_point{};
    Vec3 eye_point{};
    KineticEvent events[kMaxKineticEvents] = {};
    uint8_t event_count = 0;
    uint32_t flags = 0;
};

MotionProfile make_default_motion_profile();
EnforcementLimits make_default_enforcement_limits();

// A fresh state as the owner creates it: the id and pose of the actor, the
// rest zeroed but for the ground up, two active and planted legs and +1 pivot.
MotionStateHot make_motion_state(uint64_t actor_id, const Vec3& position, const Quat& orientation);

// Octahedral encoding of a unit normal (a in the low byte, b in the high), and back.
uint16_t encode_octahedral_normal(const Vec3& n);
Vec3 decode_octahedral_normal(uint16_t code);

// Total mass of body and load (at least 1 kg) and the load's body-frame moment.
float total_mass(const MorphologyDesc& body, const LoadoutInertiaDesc& load);
Vec3 load_moment(const LoadoutInertiaDesc& load);

inline uint64_t support_id_of(const uint32_t halves[2]) {
    return static_cast<uint64_t>(halves[0]) | (static_cast<uint64_t>(halves[1]) << 32);
}
inline void set_support_id(uint32_t halves[2], uint64_t id) {
    halves[0] = static_cast<uint32_t>(id);
    halves[1] = static_cast<uint32_t>(id >> 32);
}

}  // namespace motion
