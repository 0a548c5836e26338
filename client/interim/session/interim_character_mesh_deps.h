#pragma once
// Interim forms of the character-mesh rules that the client's posing code
// calls, replaced when the mesh batch and character meshes are built: the
// VR blade lag and first-person arm solver.
#include <cstdint>
#include <vector>

#include "shared/base/ids.h"
#include "shared/base/math.h"
#include "shared/collision/procgen_layout.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/snapshot_props_ships.h"

namespace tw {

// The drawn blade of a VR hand trailing its target with a weight-dependent lag.
struct VrBladeLagState {
    uint8_t active = 0;
    Vec3 lagged_position{};
    Quat lagged_rotation{};
    float follow = 0.0f;   // 0..1, pulled from the lagged frame to the hand frame
};
struct VrBladeLagResult {
    Transform frame{};
    float follow = 0.0f;
    float lag_angle_deg = 0.0f;
};
VrBladeLagResult evaluate_vr_visual_blade_lag(const CombatantState& state, const Transform& hand,
                                              const Transform& target, VrBladeLagState& lag, float dt);

// The first-person arm (upper arm 0.33 m, forearm 0.31 m) from the shoulder
// toward the target; returns the hand point reached.
inline constexpr float kVrUpperArm_m = 0.33f;
inline constexpr float kVrForearm_m = 0.31f;
inline constexpr float kVrArmReachMin_m = 0.04f;
inline constexpr float kVrArmReachMax_m = 0.63488f;
Vec3 solve_vr_arm_two_bone(const Vec3& shoulder, const Vec3& target, const Vec3& pole, const Vec3& hint,
                           Transform& upper, Transform& forearm);

}  // namespace tw
