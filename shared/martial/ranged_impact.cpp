// Arrows and stones on bones; see the header.
#include "shared/martial/ranged_impact.h"

#include <algorithm>
#include <cmath>

#include "shared/character/equipment.h"

namespace tw::martial {

namespace {

constexpr uint8_t kSkull = 2;
constexpr uint8_t kJaw = 3;
constexpr uint8_t kBare = 0, kLinen = 1, kIron = 2, kBronze = 3, kGothic = 4;

// Shares multiply damage, so a shielded hit of base 40 does 14. The two sever shares and
// kStaggerHealthShare are instead compared with the target's health as a part of its maximum.
constexpr float kShieldShare = 0.35f;
constexpr float kDeflectedShare = 0.15f;
constexpr float kWardSigilShare = 0.8f;
constexpr float kStaggerDamage = 26.0f;
constexpr float kStaggerHealthShare = 0.65f;
constexpr float kArmSeverShare = 0.72f;
constexpr float kLegSeverShare = 0.62f;
constexpr float kSlingGravity = 6.21f;
constexpr float kFromBehindDot = 0.12f;

// Keeps NaN and infinity out of the comparisons below, where a NaN would make each threshold test
// false.
float finite_or(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

bool pierces_plate(uint8_t kind) { return kind == 13 || kind == 15 || kind == 16 || kind == 18; }
bool is_leg(uint8_t bone) { return bone >= 8 && bone <= 11; }

// A bone pair goes when neither of its bones is gone yet and the target has
// fallen to the share of its health.
uint16_t pair_sever(uint16_t pair, uint16_t severed, float remaining, float max_health, float share) {
    // With an arm share of 0.72 and 100 max health, a target left at 70 loses the pair and one
    // left at 75 keeps it.
    return (severed & pair) == 0 && remaining <= share * max_health ? pair : 0;
}

}  // namespace

RangedBoneImpact evaluate_ranged_bone_impact(const CombatantState& t, float max_health, bool in_ward_sigil,
                                             bool allied, float friendly_scale, uint8_t kind, uint8_t flags,
                                             float base_damage, float bone_multiplier, float gravity,
                                             const Vec3& flight_dir, const Vec3& target_facing,
                                             const ProjectileSkeletonHit& hit) {
    RangedBoneImpact r;
    const uint8_t b = hit.bone;
    const float base = std::max(finite_or(base_damage, 0.0f), 0.0f);
    const float health = finite_or(t.hp, 0.0f);
    const float max_hp = finite_or(max_health, 100.0f);
    const bool ap = pierces_plate(kind);
    const bool heavy = (flags & kImpactHeavy) != 0;
    const BoneArmorKind armor = effective_bone_armor(t, b);
    float d = 0.0f;
    if (hit.shield_hit != 0) {
        // A shield hit skips the bone factor, the armour and the skull steps, but the scaling,
        // flinch and sever steps below still run.
        d = base * kShieldShare;
    } else {
        d = base * finite_or(bone_multiplier, 0.0f);
        // Leg bones are never turned, and iron leaves the jaw open while gothic covers it. A
        // turned hit keeps 15% and skips both the armour and the skull factors.
        if ((flags & kImpactGlancing) != 0 && !is_leg(b) && (armor == kGothic || (armor == kIron && b != kJaw))) {
            r.deflected = 1;
            d *= kDeflectedShare;
        }
        if (r.deflected == 0 && b <= 11) {
            if (armor == kLinen) {
                d *= 0.92f;
            } else if (armor == kBronze) {
                d *= ap ? 1.08f : 0.82f;
            } else if (armor == kIron || armor == kGothic) {
                const float plate = armor == kGothic ? 0.9f : 1.0f;
                // Piercing outranks heavy when both hold. A heavy hit of 30 on iron becomes 24.6,
                // and on gothic about 22.1.
                d *= plate * (ap ? 1.28f : heavy ? 0.82f : 0.65f);
                // Tested on d before the skull, friendly and sigil factors. With 80 of 100 health,
                // d = 20 is under 26 but leaves 60, which is within the 65% limit, so it staggers.
                if (!allied && (ap || heavy) && (d >= kStaggerDamage || health - d <= kStaggerHealthShare * max_hp))
                    r.stagger = 1;
            }
        }
        if (r.deflected == 0 && (b == kSkull || b == kJaw)) {
            if (kind == 15 && (flags & kImpactSkullShot) != 0 && effective_bone_armor(t, kSkull) == kBare &&
                !allied) {
                // The floor of health + 30 makes the shot lethal even after the sigil: at 100
                // health it gives 130, then 104. Ward points are still taken off later.
                d = std::max(2.25f * d, health + 30.0f);
            } else if (heavy) {
                d *= 1.45f;
            } else if (kind >= 15 && kind <= 18 && std::fabs(gravity - kSlingGravity) <= 0.25f) {
                d *= 1.35f;
            }
        }
    }
    d *= finite_or(friendly_scale, 0.0f);
    if (in_ward_sigil) d *= kWardSigilShare;
    r.damage = std::max(d, 0.0f);
    // Ward points lower only this projection, not r.damage: health 50, damage 30 and 10 ward
    // points leave 30 here while r.damage stays 30.
    const float remaining = health - std::max(r.damage - finite_or(t.ward_points, 0.0f), 0.0f);

    if ((kind == 12 || kind == 14) && r.deflected == 0 && remaining > 0.0f) {
        // A positive dot means the projectile flies the way the target faces, so it came from
        // behind.
        if (dot(flight_dir, target_facing) > kFromBehindDot) r.flinch = kFlinchFromBehind;
        else r.flinch = b <= 1 ? kFlinchFrontBody : kFlinchFrontLimb;
    }
    if (kind == 12 && heavy && !allied) {
        const uint16_t severed = t.missing_bones;
        // Either bone of a pair takes both: 0x30 is bones 4 and 5. The limbs can go while the
        // target lives, but the head needs remaining health at 0 or below.
        if (b == 4 || b == 5) r.sever_mask = pair_sever(0x30, severed, remaining, max_hp, kArmSeverShare);
        else if (b == 6 || b == 7) r.sever_mask = pair_sever(0xC0, severed, remaining, max_hp, kArmSeverShare);
        else if (b == 8 || b == 9) r.sever_mask = pair_sever(0x300, severed, remaining, max_hp, kLegSeverShare);
        else if (b == 10 || b == 11) r.sever_mask = pair_sever(0xC00, severed, remaining, max_hp, kLegSeverShare);
        else if ((b == kSkull || b == kJaw) && remaining <= 0.0f && (severed & (1u << kSkull)) == 0) {
            r.sever_mask = 1u << kSkull;
            r.decapitate = 1;
        }
    }
    return r;
}

}  // namespace tw::martial
