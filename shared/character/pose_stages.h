#pragma once
// Internal to the skeleton pose: the shared building blocks of its stages and
// the stage entry points that evaluate_skeleton_pose selects between.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "shared/character/equipment.h"
#include "shared/character/limb_solvers.h"
#include "shared/character/pose_state_fields.h"
#include "shared/character/skeleton_pose.h"

namespace tw::pose_detail {

constexpr float kDegToRad = 0.017453292f;
inline float deg(float d) { return d * kDegToRad; }

// x^2 (3 - 2x) of x clamped to [0, 1]. The rules feed some blends with values
// outside that range (the rising timeline); the curve is only meant on [0, 1].
inline float smoothstep(float x) {
    const float c = clampf(x, 0.0f, 1.0f);
    return c * c * (3.0f - 2.0f * c);
}

inline Quat ypr(float yaw, float pitch, float roll) { return Quat::from_yaw_pitch_roll(yaw, pitch, roll); }
// Quat::from_axis_angle about the x and z axes without normalising a unit
// axis: the same bits (1 / 1 and 0 / 1 are exact).
inline Quat rot_x(float a) {
    float s, c;
    sincos_f(a * 0.5f, s, c);
    return {s, s * 0.0f, s * 0.0f, c};
}
inline Quat rot_z(float a) {
    float s, c;
    sincos_f(a * 0.5f, s, c);
    return {s * 0.0f, s * 0.0f, s, c};
}
inline Vec3 lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }
inline Transform frame(const Vec3& p, const Quat& q) { Transform t; t.pos = p; t.rot = q; return t; }

inline bool bone_shown(const SkeletonPose& pose, BoneId b) { return pose.bone_visible[static_cast<int>(b)] != 0; }
inline Transform& bone(SkeletonPose& pose, BoneId b) { return pose.bones[static_cast<int>(b)]; }

// Root frame after the overrides: position, yaw and the body's planar axes.
struct PoseRoot {
    Vec3 R{};
    float yaw = 0.0f;
    float sin_yaw = 0.0f;  // sincos_f(yaw)
    float cos_yaw = 1.0f;
    Vec3 f{};  // forward (-sin yaw, 0, -cos yaw)
    Vec3 r{};  // right (cos yaw, 0, -sin yaw)
};
PoseRoot make_root(const Vec3& position, float yaw);

// Stop-motion time of the special phases: floor(c t) / c for a cadence c
// strictly within (0.5, 59), else t unchanged.
float quantise_time(float t, float cadence_fps);

// Body scale as the poses read it: 1 when not above 0.1, clamped to [0.5, 3].
float read_body_scale(const CombatantState& state);

// Weapon kind, off-hand kind, weapon length and the attachment flags of the
// standing pose (also used by the swim and special-phase stages).
// `half_sword_length` applies the 1.35 m half-sword Zweihander length.
void set_attachments(const CombatantState& state, SkeletonPose& pose, bool half_sword_length);

// blade_points from weapon_grip and weapon_length.
void place_blade_points(SkeletonPose& pose);

// Two-bone limb into bones `upper` and `lower`; returns the reached end.
Vec3 solve_limb(SkeletonPose& pose, BoneId upper, BoneId lower, const Vec3& root, const Vec3& target,
                const Vec3& pole, float l1, float l2, const Vec3& hint);

// Jaw from the skull frame and its opening angle (radians).
void place_jaw(SkeletonPose& pose, float opening);

// Torso chain shared by the special phases: spine at pelvis + (0, 0.1, 0)
// then 0.25 along its own rotation, skull 0.26 above the spine then 0.14
// along its own, head and chest points.
void place_spine_and_skull(SkeletonPose& pose, const Quat& spine_rot, const Quat& skull_rot);

// Stages.
void evaluate_standing_pose(const CombatantState& state, const ReraTuning& tuning, const PoseRoot& root,
                            SkeletonPose& pose);
void evaluate_rising_pose(const CombatantState& state, const ReraTuning& tuning, const PoseRoot& root,
                          SkeletonPose& pose);
void evaluate_wormhole_climb_pose(const CombatantState& state, const ReraTuning& tuning,
                                  const PoseRoot& root, SkeletonPose& pose);
void evaluate_exit_chest_pose(const CombatantState& state, const ReraTuning& tuning, const PoseRoot& root,
                              SkeletonPose& pose);
void evaluate_skull_oiling_pose(const CombatantState& state, const ReraTuning& tuning,
                                const PoseRoot& root, SkeletonPose& pose);
void evaluate_downed_pose(const CombatantState& state, const PoseRoot& root, SkeletonPose& pose);
void evaluate_sack_shift_pose(const CombatantState& state, const ReraTuning& tuning, const PoseRoot& root,
                              SkeletonPose& pose);
void evaluate_seated_pose(const CombatantState& state, const PoseRoot& root, SkeletonPose& pose);

}  // namespace tw::pose_detail
