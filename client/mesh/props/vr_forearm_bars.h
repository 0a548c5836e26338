#pragma once
// The VR forearm gauge: a plate strapped to the shield forearm, turned toward
// the viewer's eyes, with health, ward and stamina bars growing from its
// lower edge. The layout is a pure function of the pose, the state and the eye.
#include "shared/base/math.h"
#include "shared/character/skeleton_pose.h"
#include "shared/protocol/combatant_state.h"

namespace tw {

inline constexpr Vec3 kVrPlateHalfExtents{0.022f, 0.088f, 0.005f};
inline constexpr float kVrBarFullHalf_m = 0.078f;  // a full bar is 0.156 m long
inline constexpr float kVrBarMinHalf_m = 0.002f;   // an empty bar still shows a sliver

// The plate's axes: X across the forearm, Y along it toward the wrist, Z toward the viewer.
struct VrUlnaHudLayout {
    bool visible = false;  // false: nothing is drawn
    Transform plate_frame{};
    Vec3 plate_half_extents = kVrPlateHalfExtents;
    Transform health_frame{};
    Vec3 health_half_extents{};
    Transform ward_frame{};
    Vec3 ward_half_extents{};
    Transform stamina_frame{};
    Vec3 stamina_half_extents{};
    float health_fraction = 1.0f;
    float ward_fraction = 0.0f;
    float stamina_fraction = 1.0f;
};

// Visible only while the shield forearm is and the warrior is not shattered;
// a max_health of 1 or below (or not a number) counts as 1.
VrUlnaHudLayout build_vr_ulna_hud_bars(const SkeletonPose& pose, const CombatantState& state, float max_health,
                                       const Vec3& eye);

}  // namespace tw
