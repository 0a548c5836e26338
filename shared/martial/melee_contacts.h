#pragma once
// Contact evaluators of the hit resolution: a braced spear impaling a charge,
// a jousting lance on a rider or its shield, a segment (projectile or lance)
// crossing a posed skeleton, the loose-bone club's charges and a sprinter's
// slipstream behind a fleeing caster. They read and return; only the club
// rule writes its combatant.
#include <cstdint>

#include "shared/base/math.h"
#include "shared/character/skeleton_pose.h"
#include "shared/protocol/combatant_state.h"

namespace tw::martial {

struct SpearImpaleResult {
    uint8_t hit = 0;
    float impact_speed = 0.0f;     // m/s
    float damage = 0.0f;
    Vec3 impale_point{};
    Vec3 brace_dir{};              // horizontal unit vector
};

struct LanceImpactResult {
    uint8_t hit = 0;
    uint8_t shield_hit = 0;
    uint8_t shield_broken = 0;
    uint8_t unhorse = 0;
    uint8_t bone = 1;
    Vec3 point{};
    float closing_speed = 0.0f;    // m/s
    float impulse = 0.0f;
    float damage = 0.0f;
    Vec3 knock_velocity{};         // m/s
};

struct ProjectileSkeletonHit {
    uint8_t hit = 0;
    uint8_t shield_hit = 0;
    uint8_t rib_gap = 0;           // passed between unarmoured ribs
    uint8_t bone = 1;
    Vec3 point{};
    float t = 1.0f;                // fraction along the segment
};

constexpr float kLanceMinClosingMps = 4.2f;

SpearImpaleResult evaluate_spear_brace_impale(const CombatantState& bracer, const Vec3& bracer_pos,
                                              const Vec3& facing, const Vec3& bracer_vel,
                                              const CombatantState& target, const Vec3& target_pos,
                                              const Vec3& target_vel, bool target_mounted);

LanceImpactResult evaluate_jousting_lance_impact(const Vec3& rider_vel, const Vec3& target_vel,
                                                 const Vec3& lance_base, const Vec3& lance_dir,
                                                 const Vec3& lance_tip, const CombatantState& target,
                                                 const SkeletonPose& target_pose, bool may_unhorse);

ProjectileSkeletonHit evaluate_projectile_skeleton_hit(const CombatantState& target, const SkeletonPose& pose,
                                                       const Vec3& a, const Vec3& b, float radius, bool rib_rule,
                                                       bool ignore_shield);

// True when the club broke (the wielder is disarmed and gains a mend charge).
bool consume_bone_club_hit(CombatantState& state);

// 1.12 for a sprinter closing on a fleeing caster or ranged fighter, else 1.
float compute_chase_slipstream_scale(const CombatantState& chaser, const Vec3& chaser_pos, uint16_t buttons,
                                     float forward_input, const CombatantState& target, const Vec3& target_pos);

}  // namespace tw::martial
