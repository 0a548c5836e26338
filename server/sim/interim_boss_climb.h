#pragma once
// Interim form of the boss climb points of the rope, seat and climb-point
// rules: the least the climb step needs until that rule is built.
#include <cstdint>

#include "shared/character/skeleton_pose.h"
#include "shared/protocol/combatant_state.h"

namespace tw::interim {

// A hold on the boss's back: up its spine with the progress, out along its
// back; `out_dir` is the direction a climber is flung.
Vec3 evaluate_boss_climb_world_pos(const CombatantState& boss, const SkeletonPose& pose, uint8_t zone,
                                   float progress, Vec3* out_dir);

}  // namespace tw::interim
