#pragma once
// What an arrow or a sling stone does to the bone it strikes: shield and bone
// factors, armour that turns or dulls it, skull shots, flinch, stagger and
// the limbs a heavy broadhead takes off. Pure: reads the target, returns the
// outcome; the region applies it.
#include <cstdint>

#include "shared/base/math.h"
#include "shared/martial/melee_contacts.h"
#include "shared/protocol/combatant_state.h"

namespace tw::martial {

// Projectile flag bits the impact reads beyond the flight's own.
constexpr uint8_t kImpactSkullShot = 0x01;    // a kind-15 stone aimed to kill on a bare skull
constexpr uint8_t kImpactHeavy = 0x08;
constexpr uint8_t kImpactGlancing = 0x10;     // plate may turn it

// Flinch kinds.
constexpr uint8_t kFlinchNone = 0;
constexpr uint8_t kFlinchFrontBody = 1;       // pelvis or ribcage, from the front
constexpr uint8_t kFlinchFromBehind = 2;
constexpr uint8_t kFlinchFrontLimb = 8;

struct RangedBoneImpact {
    float damage = 0.0f;       // health damage to apply
    uint8_t deflected = 0;     // armour turned the projectile
    uint8_t stagger = 0;       // plate-piercing or heavy shot that rocks the target
    uint8_t flinch = kFlinchNone;
    uint16_t sever_mask = 0;   // bones to sever (bit per bone id)
    uint8_t decapitate = 0;    // the skull comes off
};

// `hit` names the struck bone and whether a raised shield took it. A
// non-finite damage, factor or health counts as 0 (max_health as 100).
RangedBoneImpact evaluate_ranged_bone_impact(const CombatantState& target, float max_health, bool in_ward_sigil,
                                             bool allied, float friendly_scale, uint8_t kind, uint8_t flags,
                                             float base_damage, float bone_multiplier, float gravity,
                                             const Vec3& flight_dir, const Vec3& target_facing,
                                             const ProjectileSkeletonHit& hit);

}  // namespace tw::martial
