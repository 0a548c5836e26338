#pragma once
// The client's posing bridge between the predicted warrior and the locomotion
// library: the motor intent and the loadout inertia built from the combatant
// record each frame, the locomotion step bound to the game world through the
// environment adapter (ship frame, medium and supports resolved here), and
// the overlay that lays the step's result over the skeleton pose (pelvis
// offset, slow-speed pelvis yaw, jaw tilt, two-bone legs onto the feet).
#include <cmath>
#include <cstdint>

#include "client/interim/session/interim_character_mesh_deps.h"
#include "client/interim/session/interim_motion.h"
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
motion_interim::MotorIntent build_motor_intent_from_combatant(const CombatantState& state, uint32_t tick,
                                                      const motion_interim::TrackedEffectorTarget* head,
                                                      const motion_interim::TrackedEffectorTarget* left,
                                                      const motion_interim::TrackedEffectorTarget* right);

motion_interim::LoadoutInertiaDesc build_loadout_inertia_from_combatant(const CombatantState& state, bool relaxed);

// The world around the actor for one step: the ship it stands on, one medium
// probe and the support probes (one call each to the adapter).
motion_interim::ResolvedEnvironment resolve_locomotion_environment(const TarnWickEnvironmentAdapter& adapter,
                                                           const motion_interim::MotionStateHot& hot,
                                                           const motion_interim::MorphologyDesc& morphology,
                                                           const motion_interim::MotionProfile& profile,
                                                           const motion_interim::MotorIntent& intent, float dt);

// Modifies the pose in place; anchor is the warrior's world position.
void apply_biomechanical_locomotion_overlay(const CombatantState& state, const motion_interim::MotionStateHot& hot,
                                            const motion_interim::Ring0Extension* ring0, const motion_interim::StepPoseOutput& out,
                                            const motion_interim::ParentFrame& frame, const Vec3& anchor, const Vec3& facing,
                                            bool planted_only, SkeletonPose& pose);

}  // namespace tw

namespace motion_interim {

// The library's actor step bound to the game world through an adapter.
template <class Adapter>
void step_actor(const Adapter& adapter, MotionStateHot& hot, Ring0Extension* ring0, const MorphologyDesc& morphology,
                const MotionProfile& profile, const LoadoutInertiaDesc& inertia, const EnforcementLimits& limits,
                const MotorIntent& intent, float dt, RingFidelity fidelity, StepPoseOutput& out) {
    const ResolvedEnvironment env = tw::resolve_locomotion_environment(adapter, hot, morphology, profile, intent, dt);
    detail::step_actor_resolved(env, hot, ring0, morphology, profile, inertia, limits, intent, dt, fidelity, out);
}

}  // namespace motion_interim
