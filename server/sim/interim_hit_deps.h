#pragma once
// Interim forms of neighbouring rules the blade hits call (replaced when
// their owners build them): the armour slot of a bone (tome panels), the
// bone club's use (martial drivers) and the skeleton segment test of a
// projectile (martial drivers).
#include <cstdint>

#include "shared/character/skeleton_pose.h"
#include "shared/protocol/combatant_state.h"

namespace tw {

// Armour slot of a bone: skull and jaw head 0, ribcage chest 1, upper arms
// shoulders 2, forearms arms 3, pelvis and thighs hips 4, shins legs 5.
uint8_t armor_slot_for_bone(uint8_t bone);

namespace martial {
// Spends one hit of a loose-bone club; true when it is used up (interim).
bool consume_bone_club_hit(CombatantState& state);

struct ProjectileSkeletonHit {
    bool hit = false;
    bool shield = false;
    uint8_t bone = 1;
    Vec3 point{};
    float fraction = 1.0f;
};
// A segment of the given radius against the posed bone boxes (interim: each
// visible bone's box grown by the radius, nearest entry).
ProjectileSkeletonHit evaluate_projectile_skeleton_hit(const CombatantState& state, const SkeletonPose& pose,
                                                       const Vec3& from, const Vec3& to, float radius, bool a,
                                                       bool b);
}  // namespace martial

}  // namespace tw
