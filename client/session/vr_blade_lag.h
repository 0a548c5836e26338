#pragma once
// The VR first-person arm visuals: the drawn blade trailing its target with a
// weight-dependent lag (loose at rest, tight in strikes and parries), and the
// two-bone arm of fixed bone lengths that reaches for it. They change only
// the drawn pose; the simulation never sees them.
#include <cstdint>

#include "shared/base/math.h"
#include "shared/protocol/combatant_state.h"

namespace tw {

// One hand's trailing blade; the caller keeps it across frames, zeroed at first.
struct VrBladeLagState {
    uint8_t active = 0;     // 0 until the first evaluation, then 1
    Vec3 lagged_position{}; // world metres
    Quat lagged_rotation{};
    float follow = 0.0f;    // 0..1, how far the drawn blade is pulled to the hand frame
};
struct VrBladeLagResult {
    Transform frame{};          // the drawn blade
    float follow = 0.0f;        // the new follow amount
    float lag_angle_deg = 0.0f; // between the drawn and the hand rotation
};

// The weapon weight the lag works with: the wielded weapon's row, 1.35 times
// heavier under the record's heft flag (the driver byte's two-handed swing
// bit, which slows the release-phase turn by the same factor), held to 0.6-8.
inline constexpr float kVrLagWeightMin_kg = 0.6f;
inline constexpr float kVrLagWeightMax_kg = 8.0f;
inline constexpr float kVrHeftFactor = 1.35f;
float vr_blade_lag_weight(const CombatantState& state);

// The lagged frame chases `target`; the drawn frame is pulled from it toward
// `hand`. A non-finite dt counts as 1/60 s; dt is held to 0.0005-0.1 s.
VrBladeLagResult evaluate_vr_visual_blade_lag(const CombatantState& state, const Transform& hand,
                                              const Transform& target, VrBladeLagState& lag, float dt);

// The first-person arm (upper arm 0.33 m, forearm 0.31 m) from the shoulder
// toward the target, bent toward the pole; writes the two bone frames and
// returns the hand point reached (at most 99.2 % of the arm's length).
inline constexpr float kVrUpperArm_m = 0.33f;
inline constexpr float kVrForearm_m = 0.31f;
inline constexpr float kVrArmReachMin_m = 0.04f;
inline constexpr float kVrArmReachMax_m = 0.63488f;
Vec3 solve_vr_arm_two_bone(const Vec3& shoulder, const Vec3& target, const Vec3& pole, const Vec3& hint,
                           Transform& upper, Transform& forearm);

}  // namespace tw
