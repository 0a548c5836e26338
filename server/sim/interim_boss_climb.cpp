/*
 * Finds a climber's world point by interpolating along the straight line from pose bone 0 to bone
 * 2, then moving out along the boss's horizontal back.
 */
#include "server/sim/interim_boss_climb.h"

#include <algorithm>
#include <cmath>

#include "shared/character/pose_state_fields.h"

namespace tw::interim {

Vec3 evaluate_boss_climb_world_pos(const CombatantState& boss, const SkeletonPose& pose, uint8_t, float progress,
                                   Vec3* out_dir) {
    const float raw = pose_fields::body_scale(boss);
    // A stored scale of 0.1 or less counts as 1; the clamp then keeps the outward offset between
    // 0.225 and 1.35.
    const float s = std::clamp(raw > 0.1f ? raw : 1.0f, 0.5f, 3.0f);
    const Vec3 back{std::sin(boss.yaw), 0.0f, std::cos(boss.yaw)};
    if (out_dir != nullptr) *out_dir = back;
    const Vec3 base = pose.bones[0].pos;
    const Vec3 top = pose.bones[2].pos;
    const float p = std::clamp(progress, 0.0f, 1.0f);
    return base + (top - base) * p + back * (0.45f * s);
}

}  // namespace tw::interim
