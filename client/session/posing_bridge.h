#pragma once
// The client's posing bridge between the predicted warrior and the locomotion
// library: the motor intent and the loadout inertia built from the combatant
// record each frame, and the overlay that lays the step's result over the
// skeleton pose (pelvis offset, slow-speed pelvis yaw, jaw tilt, two-bone legs
// onto the feet). The step itself is the library's, bound to the game world
// through the environment adapter.
#include <cmath>
#include <cstdint>

#include "client/motion/actor_step.h"
#include "client/motion/motion_state.h"
#include "client/session/vr_helpers.h"
#include "shared/character/skeleton_pose.h"
#include "shared/protocol/combatant_state.h"

namespace tw {

// Motor intent modes.
inline constexpr uint8_t kIntentModeAction = 1;
inline constexpr uint8_t kIntentModeLocomotion = 2;
inline constexpr uint8_t kIntentModeTracked = 3;
inline constexpr float kTrackedConfidenceMin = 0.5f;

// Limb mask bits of the intent.
inline constexpr uint8_t kLimbLeftLeg = 1u << 0;
inline constexpr uint8_t kLimbRightLeg = 1u << 1;
inline constexpr uint8_t kLimbShieldArm = 1u << 2;
inline constexpr uint8_t kLimbSwordArm = 1u << 3;

inline constexpr float kOffhandBrace = 4.2f;
inline constexpr float kLegSegment_m = 0.43f;  // thigh and shin, times the body scale

// The game's vectors and rotations as the library's, and back.
inline motion::Vec3 to_motion(const Vec3& v) { return motion::vec3(v.x, v.y, v.z); }
inline motion::Quat to_motion(const Quat& q) { return motion::Quat{q.x, q.y, q.z, q.w}; }
inline Vec3 from_motion(const motion::Vec3& v) { return Vec3{v.x, v.y, v.z}; }
inline Quat from_motion(const motion::Quat& q) { return Quat{q.x, q.y, q.z, q.w}; }

// Bodies the locomotion overlay leaves alone (and the frame keeps off the
// library's path): the dead, rising, downed and bound phases, a warrior on a
// rope, mounted, linked, sliding or rolling, swimming or climbing, or with
// both legs severed.
bool locomotion_overlay_excluded(const CombatantState& state);

// The warrior's running speed cap: its weapon's speed value, slowed by what
// it carries (x clamp(1.12 - 0.01 kg, 0.72, 1.12)), x 1.18 while an attack
// kind is set unless it crawls.
float combatant_speed_cap(const CombatantState& state);

// head, left and right are given only while VR tracking is active, else null.
motion::MotorIntent build_motor_intent_from_combatant(const CombatantState& state, uint32_t tick,
                                                      const motion::TrackedEffectorTarget* head,
                                                      const motion::TrackedEffectorTarget* left,
                                                      const motion::TrackedEffectorTarget* right);

motion::LoadoutInertiaDesc build_loadout_inertia_from_combatant(const CombatantState& state, bool relaxed);

// The own warrior's three tracked targets in VR, in the body frame of its
// root (`root`, turned by `root_rot`): the head (`head`, in the world) with
// confidence 1, then the left and the right hand, each 1 while tracked and
// else 0. A hand without an orientation keeps the body's.
void vr_tracked_targets(const Vec3& root, const Quat& root_rot, const Transform& head, const VrTrackedHands& hands,
                        motion::TrackedEffectorTarget out[3]);


// Modifies the pose in place; anchor is the warrior's world position.
void apply_biomechanical_locomotion_overlay(const CombatantState& state, const motion::MotionStateHot& hot,
                                            const motion::Ring0Extension* ring0, const motion::StepPoseOutput& out,
                                            const motion::ParentFrame& frame, const Vec3& anchor, const Vec3& facing,
                                            bool planted_only, SkeletonPose& pose);

}  // namespace tw
