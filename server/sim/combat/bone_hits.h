#pragma once
// Armour and weapon helpers of the bone hit rules, shared with equipment.
#include <algorithm>
#include <cstdint>

#include "shared/character/equipment.h"
#include "shared/character/skeleton_pose.h"
#include "shared/protocol/combatant_state.h"

namespace tw {

// Armour kinds of a bone: 0 bare bone, 1 linen vestment, 2 iron plate,
// 3 bronze, 4 gothic knight plate.
using BoneArmorKind = uint8_t;
using ArmorSlotId = uint8_t;

uint8_t primary_bone_for_armor_slot(ArmorSlotId slot);
// Prop kind of a weapon lying loose; 4 for weapon 0 and any weapon above 23.
uint8_t prop_kind_for_weapon(WeaponKind weapon);
// Half extents of a weapon flying loose: long hafts, heavy heads, the rest.
Vec3 weapon_prop_half_extents(WeaponKind weapon);
// Damage multiplier of a struck bone (1.0 above 11).
// A bone ward soaks up to this much of one hit per charge.
inline constexpr float kBoneWardSoak = 18.0f;
// The ward byte: bit 0 while the ward is up, the charges left above it.
inline bool bone_ward_soaks(uint8_t ward) { return (ward & 1u) != 0 && (ward >> 1) >= 1; }
// One charge spent: at most three remain and the ward stays up.
inline uint8_t spend_bone_ward_charge(uint8_t ward) {
    const int left = std::min((ward >> 1) - 1, 3);
    return static_cast<uint8_t>(2 * left + 1);
}

float bone_damage_multiplier(uint8_t bone);
// The armour multiplier of a blow (crushing or not).
float armor_damage_multiplier(BoneArmorKind kind, bool crushing);
// Glance quality of a slash: below 2.2 m/s it glances (false); else q.
bool slash_quality(float speed, float& q);
// Glance quality of a stab from its speed along the blade.
bool stab_quality(float along, float& q);
// Rounds halves away from zero.
int round_half_away_to_int(float v);
// The class weapon: 0 -> 0, 1 -> 1, 2 -> 2, 3 -> 6, 4 -> 5, else 1.
WeaponKind class_weapon(uint8_t loadout);

}  // namespace tw
