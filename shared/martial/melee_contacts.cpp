/*
 * Decides whether a contact happens and how hard it lands, from the states, velocities and posed
 * boxes that the caller supplies. The spear and lance checks are chains of gates with early
 * returns, so a miss can come back with a few fields already filled. The lance looks for a shield
 * in front, then sends its shaft through the same skeleton test that serves projectiles. Nothing
 * is remembered between calls except the club's count, which lives in the combatant's own state.
 */
#include "shared/martial/melee_contacts.h"

#include <algorithm>
#include <cmath>

#include "shared/character/equipment.h"
#include "shared/character/pose_state_fields.h"
#include "shared/character/weapons.h"
#include "shared/martial/martial_geometry.h"
#include "shared/martial/martial_driver.h"
#include "shared/protocol/combat_kinds.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/session_messages.h"

namespace tw::martial {
namespace {

float scale_of(const CombatantState& s) {
    const float v = pose_fields::body_scale(s);
    return std::clamp(v > 0.1f ? v : 1.0f, 0.5f, 3.0f);
}

bool dead_or_rising(const CombatantState& s) {
    return s.phase == CombatPhase::Shattered || cf::phase_u8(s) == combat_phase::kRisingFromGrave;
}

}  // namespace

// Facing, height, distance and sideways offset are checked before speed is weighed. brace_dir is
// filled as soon as the facing is usable, so callers must go by hit, not by a non-zero direction.
SpearImpaleResult evaluate_spear_brace_impale(const CombatantState& bracer, const Vec3& bracer_pos,
                                              const Vec3& facing, const Vec3& bracer_vel,
                                              const CombatantState& target, const Vec3& target_pos,
                                              const Vec3& target_vel, bool target_mounted) {
    SpearImpaleResult r;
    if ((cf::stance_flags(bracer) & cf::kStanceSpearBrace) == 0) return r;
    const float fl = std::hypot(facing.x, facing.z);
    if (!(fl >= 0.0001f)) return r;
    const Vec3 f{facing.x / fl, 0.0f, facing.z / fl};
    r.brace_dir = f;
    const float s = scale_of(bracer);
    const float reach = s * effective_weapon_stats(bracer).reach;
    const float target_scale = pose_fields::body_scale(target);
    if (std::fabs(target_pos.y - bracer_pos.y) > std::max(target_scale, 1.0f) * 1.75f) return r;
    const Vec3 rel{target_pos.x - bracer_pos.x, 0.0f, target_pos.z - bracer_pos.z};
    const float along = dot(f, rel);
    if (along < 0.88f || along > reach + 0.58f) return r;
    const Vec3 side = rel - f * along;
    if (length(side) > std::max(0.75f * target_scale, 1.0f) * 0.78f) return r;
    const Vec3 rv{target_vel.x - bracer_vel.x, 0.0f, target_vel.z - bracer_vel.z};
    // Negative c means the gap is closing. At c -3 and v 3 a grounded target on foot and not in
    // Release escapes, the same target in the air is impaled (below -2.6), and so is a mounted one
    // (below -1.5).
    const float c = dot(f, rv);
    const float v = length(rv);
    const bool released_or_airborne =
        target.phase == CombatPhase::Release || (cf::status_flags(target) & cf::kStatusGrounded) == 0;
    const bool impaled = (c < -2.2f && v > 4.2f) || (released_or_airborne && c < -2.6f) || c < -4.2f ||
                         (target_mounted && (v > 3.2f || c < -1.5f));
    if (!impaled) return r;
    r.hit = 1;
    // The floor lifts slow impales: a mounted target at c -3, v 3 counts as 6.2 m/s, so damage is
    // 1.8 * 6.2 / 5.2, about 2.15 times the stab damage. The factor stops growing at 9.62 m/s.
    r.impact_speed = std::max(std::max(0.88f * v, -c), target_mounted ? 6.2f : 4.2f);
    r.damage = 1.8f * effective_weapon_stats(bracer).stab_damage * clampf(r.impact_speed / 5.2f, 1.0f, 1.85f);
    r.impale_point = bracer_pos + f * clampf(along, 1.05f, reach) + Vec3{0.0f, 1.08f * s, 0.0f};
    return r;
}

LanceImpactResult evaluate_jousting_lance_impact(const Vec3& rider_vel, const Vec3& target_vel,
                                                 const Vec3& lance_base, const Vec3& lance_dir,
                                                 const Vec3& lance_tip, const CombatantState& target,
                                                 const SkeletonPose& pose, bool may_unhorse) {
    LanceImpactResult r;
    // A direction too short to read points straight ahead.
    Vec3 n{0.0f, 0.0f, -1.0f};
    const float lsq = length_sq(lance_dir);
    if (lsq > 0.00001f) n = lance_dir / std::sqrt(lsq);
    const float g = std::max(dot(n, rider_vel - target_vel), 0.0f);
    r.closing_speed = g;
    if (g < kLanceMinClosingMps) return r;
    const Vec3 far_end = lance_base + n * 3.4f;
    const Vec3 inner = lance_base + n * 2.108f;
    bool struck = false;
    const Vec3 back{std::sin(target.yaw), 0.0f, std::cos(target.yaw)};
    // back points behind the target, so a dot of 0.3 or more means the lance comes at its front,
    // within roughly 72 degrees. Here the shield counts without ShieldGuard, unlike in the
    // skeleton test.
    if (pose.offhand_is_shield && pose.offhand_attached && dot(back, n) >= 0.3f) {
        // The first segment runs from the given tip to the computed end of the shaft; the second
        // covers the shaft's outer 1.29 m, so a target already past the tip can still be found.
        const Vec3 segs[2][2] = {{lance_tip, far_end}, {inner, far_end}};
        for (const auto& sg : segs) {
            float t = 0.0f;
            Vec3 local{};
            if (segment_intersects_expanded_obb(sg[0], sg[1], pose.offhand_frame, pose.offhand_half_extents, 0.16f, t,
                                                local)) {
                r.shield_hit = 1;
                r.point = sg[0] + (sg[1] - sg[0]) * t;
                struck = true;
                break;
            }
        }
    }
    if (!struck) {
        ProjectileSkeletonHit h = evaluate_projectile_skeleton_hit(target, pose, lance_tip, far_end, 0.12f, false, false);
        if (h.hit == 0) h = evaluate_projectile_skeleton_hit(target, pose, inner, far_end, 0.11f, false, false);
        if (h.hit == 0) return r;
        r.shield_hit = h.shield_hit;
        r.bone = h.bone;
        r.point = h.point;
    }
    r.hit = 1;
    r.impulse = 4.2f * g;
    const float hl = std::hypot(n.x, n.z);
    const Vec3 h = hl > 1e-6f ? Vec3{n.x / hl, 0.0f, n.z / hl} : Vec3{};
    const float k = clampf(0.72f * g + 3.6f, 3.6f, 15.0f);
    r.knock_velocity = h * k + Vec3{0.0f, 0.18f * g + 3.2f, 0.0f};
    if (r.shield_hit != 0) {
        // A shield struck below 8 m/s holds and no damage gets through, yet the knock still
        // applies; at 8 m/s it breaks and 2.4 * 8 + 22 = 41.2 is dealt.
        if (g >= 8.0f) {
            r.shield_broken = 1;
            r.damage = clampf(2.4f * g + 22.0f, 22.0f, 62.0f);
        }
        return r;
    }
    r.damage = clampf(5.8f * g + 28.0f, 35.0f, 125.0f);
    if (g >= 9.5f && r.bone < 4 && may_unhorse) {
        r.unhorse = 1;
        r.knock_velocity = h * std::max(k, 8.5f) + Vec3{0.0f, 5.6f, 0.0f};
    }
    return r;
}

ProjectileSkeletonHit evaluate_projectile_skeleton_hit(const CombatantState& target, const SkeletonPose& pose,
                                                       const Vec3& a, const Vec3& b, float radius, bool rib_rule,
                                                       bool ignore_shield) {
    ProjectileSkeletonHit r;
    float best = 2.0f;
    // Clears shield_hit and rib_gap too, so a better bone found later leaves nothing of the hit it
    // replaces.
    auto take = [&](float t, uint8_t bone) {
        r.hit = 1;
        r.shield_hit = 0;
        r.rib_gap = 0;
        r.bone = bone;
        r.point = a + (b - a) * t;
        r.t = t;
    };
    float t = 0.0f;
    Vec3 shield_local{};
    if (pose.offhand_is_shield && pose.offhand_attached && !ignore_shield && target.phase == CombatPhase::ShieldGuard &&
        segment_intersects_expanded_obb(a, b, pose.offhand_frame, pose.offhand_half_extents, radius + 0.08f, t,
                                        shield_local)) {
        r.hit = 1;
        r.shield_hit = 1;
        r.point = a + (b - a) * t;
        r.t = t;
        best = t;
    }
    for (uint8_t bone = 0; bone < kBoneCount; ++bone) {
        if (pose.bone_visible[bone] == 0) continue;
        const float expand = radius + (bone <= 2 ? 0.045f : 0.038f);
        Vec3 local{};
        if (!segment_intersects_expanded_obb(a, b, pose.bones[bone], pose.bone_half_extents[bone], expand, t,
                                             local)) {
            continue;
        }
        // Skull and jaw win a near tie: a head shot counts.
        const float score = bone == 2 || bone == 3 ? t - 0.04f : t;
        // Strictly less keeps the lower bone index on equal scores. Ribs entered at 0.50 lose to a
        // skull at 0.53, which scores 0.49, but r.t still reports the true 0.53.
        if (!(score < best)) continue;
        best = score;
        take(t, bone);
        if (bone == 1 && rib_rule) {
            // Custom classes keep armour per bone, presets as bits in worn_armor, hence the two
            // tests. The entry point must also lie more than 0.085 times the body scale from the
            // bone's own y axis.
            const bool bare = target.custom_class != 0 ? target.bone_armor[1] == 0 : (target.worn_armor & 2u) == 0;
            const float side = std::hypot(local.x, local.z);
            if (bare && side > 0.085f * scale_of(target)) r.rib_gap = 1;
        }
    }
    return r;
}

bool consume_bone_club_hit(CombatantState& s) {
    if (s.custom_class == 0 || s.main_weapon != kWeaponLooseBoneClub) return false;
    uint8_t left = s.bone_club & 7u;
    // A count of 3 becomes 2, then 1, and the third hit breaks the club; a stored 0 is read as 1
    // and breaks on the next hit.
    if (left < 2) left = 1;
    if (left > 1) {
        s.bone_club = static_cast<uint8_t>((s.bone_club & ~7u) | (left - 1));
        return false;
    }
    s.bone_club &= 0x18u;  // bits 3 and 4 are not the club's count
    cf::status_flags(s) |= cf::kStatusEmptyHanded;
    s.bone_reserve = static_cast<uint8_t>(std::min(s.bone_reserve + 1, 12));
    return true;
}

float compute_chase_slipstream_scale(const CombatantState& chaser, const Vec3& chaser_pos, uint16_t buttons,
                                     float forward_input, const CombatantState& target, const Vec3& target_pos) {
    if ((buttons & kButtonSprint) == 0 || !(forward_input > 0.4f) || !(chaser.stamina > 5.0f)) return 1.0f;
    if (dead_or_rising(chaser) || dead_or_rising(target)) return 1.0f;
    // Law 0 and false keep the tourney rule out of it, so the target is judged by its own
    // override, weapon or class; drivers 2 to 8 qualify.
    const MartialDriverId driver = resolve_martial_driver(target, 0, false);
    if (driver < kDriverSwingCastFencer || driver > kDriverSling) return 1.0f;
    const Vec3 to{target_pos.x - chaser_pos.x, 0.0f, target_pos.z - chaser_pos.z};
    const float d = length(to);
    // The lower bound also keeps the division by d away from zero.
    if (d < 2.0f || d > 18.0f) return 1.0f;
    const Vec3 u = to / d;
    const Vec3 fwd{-std::sin(chaser.yaw), 0.0f, -std::cos(chaser.yaw)};
    if (dot(fwd, u) < 0.78f) return 1.0f;
    if (!(target.vel.x * u.x + target.vel.z * u.z > 1.15f)) return 1.0f;
    return 1.12f;
}

}  // namespace tw::martial
