/*
 * Turns the impact speed of a landing into a movement outcome and then into harm. The first
 * function picks roll, slide or crouched impact and rewrites horizontal velocity and the roll and
 * slide timers that the walking code counts down. The second takes that outcome with the impact
 * speed and works out damage, stun, lost armour and broken legs, so it has to run afterwards. Both
 * treat an impact above 8 as beyond rescue.
 */
#include "shared/character/landing.h"

#include <algorithm>
#include <cmath>

#include "shared/character/skeleton_pose.h"
#include "shared/protocol/combat_kinds.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/session_messages.h"

namespace tw {

namespace {

// The bone's number doubles as its bit position in missing_bones, worn_armor and sever_mask.
constexpr uint8_t bone_bit_index(BoneId b) { return static_cast<uint8_t>(b); }
constexpr uint16_t bone_bit(BoneId b) { return static_cast<uint16_t>(1u << bone_bit_index(b)); }

// The struck bone a roll reports (the ribcage takes it) and the one a
// crouched hard landing reports (the pelvis).
constexpr uint8_t kRollBone = bone_bit_index(BoneId::Spine);
constexpr uint8_t kCrouchedBone = bone_bit_index(BoneId::Pelvis);
// The leg bones a broken landing severs: one leg, or both.
constexpr uint16_t kLeftLegBones = bone_bit(BoneId::UpperLegL) | bone_bit(BoneId::LowerLegL);
constexpr uint16_t kRightLegBones = bone_bit(BoneId::UpperLegR) | bone_bit(BoneId::LowerLegR);

// Phases in which a landing turns into nothing.
constexpr bool no_parkour_phase(uint8_t p) {
    return p == combat_phase::kShattered || p == combat_phase::kRisingFromGrave ||
           p == combat_phase::kEnteringWormholeSack || p == combat_phase::kBurstingFromExitChest;
}

}  // namespace

LandingParkourOutcome resolve_landing_parkour_kinematics(CombatantState& s, float strafe, float forward,
                                                         uint16_t buttons, float impact, bool ring_play) {
    // Read and cleared before any return, so one tuck serves one landing, even a landing that
    // comes to nothing.
    const uint8_t t = cf::tuck_window(s);
    cf::tuck_window(s) = 0;
    const uint8_t p = cf::phase_u8(s);
    if (no_parkour_phase(p) || ring_play || (s.flags & cf::kStatusCrawling) != 0 ||
        (s.martial_flags & cf::kStanceSpearBrace) != 0) {
        cf::slide_level(s) = 0;
        return LandingParkourOutcome::None;
    }
    // Too hard to roll out of; evaluate_fall_impact kills above the same speed.
    if (impact > 8.0f) {
        cf::slide_level(s) = 0;
        cf::roll_timer(s) = 0;
        return LandingParkourOutcome::None;
    }
    const bool sprint = (buttons & kButtonSprint) != 0;
    const bool crouch_no_guard = (buttons & kButtonCrouch) != 0 && (buttons & kButtonGuard) == 0;
    // Either a tuck made in the air that has not run out, or sprint and crouch held without guard
    // at the moment of contact.
    const bool roll_intent = t != 0 || (sprint && crouch_no_guard);
    const float H = std::sqrt(s.vel.x * s.vel.x + s.vel.z * s.vel.z);
    float cy, sy;
    sincos_f(s.yaw, sy, cy);
    const Vec3 facing{-sy, 0.0f, -cy};
    const Vec3 wish{strafe * cy - forward * sy, 0.0f, -forward * cy - strafe * sy};
    const float wish2 = wish.x * wish.x + wish.z * wish.z;
    // Starts a roll at full timer. The cooldown is set too, but the walking code holds it still
    // until the roll has ended.
    const auto roll = [&](Vec3 d, float v) {
        cf::slide_level(s) = 0;
        cf::slide_cooldown(s) = 200;
        cf::roll_timer(s) = 255;
        s.vel.x = d.x * v;
        s.vel.z = d.z * v;
        return LandingParkourOutcome::Roll;
    };
    // Below 0.35 m/s the direction of travel is too faint to divide out, so the callers fall back
    // on the wish or the facing.
    const Vec3 along = H > 0.35f ? Vec3{s.vel.x / H, 0.0f, s.vel.z / H} : Vec3{};
    if (impact > 2.5f) {
        // A roll carries the speed on and raises a slow one to 5.4 m/s; a straight drop rolls the
        // way the warrior faces.
        if (roll_intent) return roll(H > 0.35f ? along : facing, std::max(H, 5.4f));
        if (crouch_no_guard) {
            cf::slide_level(s) = 0;
            cf::slide_cooldown(s) = 255;
            cf::roll_timer(s) = 0;
            s.vel.x *= 0.25f;
            s.vel.z *= 0.25f;
            return LandingParkourOutcome::CrouchImpact;
        }
        return LandingParkourOutcome::None;
    }
    // A soft landing rolls only with some impact and either real speed or a pushed stick, so
    // hopping on the spot does not trigger it.
    if (roll_intent && impact >= 0.55f && (H >= 2.0f || wish2 > 0.04f)) {
        const Vec3 d = H > 0.35f ? along : (wish2 > 0.04f ? normalize_or_zero(wish) : facing);
        return roll(d, std::max(H, 5.5f));
    }
    // With roll intent also held, a slide is left only for touches lighter than 0.55. Landing at 7
    // m/s slides off at 8.12; at 5 m/s the lower bound lifts it to 6.4.
    if (crouch_no_guard && H >= 3.3f && (!roll_intent || impact < 0.55f)) {
        cf::roll_timer(s) = 0;
        cf::slide_level(s) = 255;
        cf::slide_cooldown(s) = 255;
        const float v = std::clamp(1.16f * H, 6.4f, 8.8f);
        s.vel.x = s.vel.x / H * v;
        s.vel.z = s.vel.z / H * v;
        s.flags |= cf::kStatusCrouched;
        return LandingParkourOutcome::Slide;
    }
    return LandingParkourOutcome::None;
}

FallImpactResult evaluate_fall_impact(float impact, CombatantState& s, const AnatomyProfile& profile,
                                      float max_health, uint32_t leg_select, LandingParkourOutcome outcome) {
    FallImpactResult r;
    const uint8_t p = cf::phase_u8(s);
    // Written as a negation so that a NaN impact also returns without harm.
    if (is_out_of_fight_phase(p) || !(impact > 2.5f)) return r;
    if (impact > 8.0f) {
        // The reported damage exceeds the health left, by 50 or more; health itself is set to
        // zero.
        r.damage = std::max(s.hp + 50.0f, max_health);
        s.hp = 0.0f;
        r.impacted = r.lethal = 1;
        return r;
    }
    // Health stops at zero while the reported damage keeps the full hit.
    const auto take = [&](float dmg) {
        r.damage = dmg;
        s.hp -= dmg;
        if (s.hp <= 0.0f) {
            s.hp = 0.0f;
            r.lethal = 1;
        }
    };
    if (outcome == LandingParkourOutcome::Roll) {
        // A roll absorbs everything up to 5.8. At 7 it costs 11.4 health, with no flinch, armour
        // loss or broken leg.
        if (impact <= 5.8f) return r;
        r.impacted = 1;
        r.bone = kRollBone;
        take((impact - 5.8f) * 9.5f);
        return r;
    }
    const bool left_first = (leg_select & 1u) != 0;
    const uint8_t first = bone_bit_index(left_first ? BoneId::LowerLegL : BoneId::LowerLegR);
    const uint8_t second = bone_bit_index(left_first ? BoneId::LowerLegR : BoneId::LowerLegL);
    const uint8_t upper = bone_bit_index(left_first ? BoneId::UpperLegL : BoneId::UpperLegR);
    // The preferred side's lower leg takes the hit if it is still there, then the other lower leg;
    // with both gone it is the preferred side's upper leg.
    uint8_t leg = upper;
    if ((s.missing_bones & (1u << first)) == 0) leg = first;
    else if ((s.missing_bones & (1u << second)) == 0) leg = second;
    const bool crouched = outcome == LandingParkourOutcome::CrouchImpact;
    // A crouched landing reports the pelvis, yet armour and breaks below still go by the chosen
    // leg.
    r.bone = crouched ? kCrouchedBone : leg;
    r.impacted = r.flinch = 1;
    if (impact < 3.0f && !crouched) {
        r.stun_seconds = 0.24f;
        take((impact - 2.5f) * 16.0f);
        return r;
    }
    // A crouched landing can get here below 3, where the floor at zero leaves just the base
    // damage. At impact 5, o is 2: 45 damage standing, 65.25 crouched.
    const float o = std::max(impact - 3.0f, 0.0f);
    float dmg = (10.5f * o + 24.0f) * (crouched ? 1.45f : 1.0f);
    r.stun_seconds = 0.44f + 0.08f * std::min(o, 4.5f) + (crouched ? 0.22f : 0.0f);
    if ((s.worn_armor & (1u << leg)) != 0) {
        dmg = dmg * 0.7f;
        // The piece softens this hit by 30% even when the same hit knocks it off.
        if (impact >= 3.2f || dmg >= 22.0f) {
            s.worn_armor &= static_cast<uint16_t>(~(1u << leg));
            r.armor_knocked_off = 1;
        }
    }
    take(dmg);
    if (r.lethal) return r;
    const float m = std::max(max_health, 1.0f);
    // Legs break when health after the hit is down to the profile's fraction, or at a higher level
    // of health if the impact was hard enough.
    const bool breaks = s.hp <= m * profile.fall_break_fraction ||
                        (impact >= (crouched ? 4.4f : 5.2f) && s.hp <= m * (crouched ? 0.72f : 0.62f));
    if (!breaks) return r;
    // For these body kinds a break is fatal instead of leaving them crawling.
    if (profile.body_kind % 3 == 2) {
        s.hp = 0.0f;
        r.lethal = 1;
        return r;
    }
    uint16_t mask = (kLeftLegBones & (1u << leg)) != 0 ? kLeftLegBones : kRightLegBones;
    if (impact >= 5.5f) mask = kLeftLegBones | kRightLegBones;
    // If the bones in the mask are already gone there is nothing left to sever, and the result
    // reports no new break.
    if ((s.missing_bones & mask) != mask) {
        s.flags |= cf::kStatusCrawling;
        r.legs_broken = 1;
        r.sever_mask = mask;
    }
    return r;
}

}  // namespace tw
