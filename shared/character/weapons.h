#pragma once
// The constant weapon table that both programs share: one row per WeaponKind.
// Movement, the skeleton pose, the martial drivers and hit resolution all read
// it, so its numbers are part of the agreement between client and server.
#include <cstddef>
#include <cstdint>

#include "shared/protocol/combat_kinds.h"

namespace tw {

// WeaponKind values above 23 are never valid table indices: every reader
// reduces or checks them first.
// Off-hand: 0 none, 1 and 2 shields, 3 grimoire, 4 soul lantern.
using OffhandKind = uint8_t;
constexpr OffhandKind kNoOffhand = 0;
// The second shield: the Balearic Bone-Sling is never carried beside it.
constexpr OffhandKind kOffhandSecondShield = 2;

constexpr WeaponKind kWeaponArmingSword = 0;
constexpr WeaponKind kWeaponZweihander = 1;
constexpr WeaponKind kWeaponCryptMaul = 2;
constexpr WeaponKind kWeaponOssuaryDagger = 3;
constexpr WeaponKind kWeaponFlangedMace = 4;
constexpr WeaponKind kWeaponSoulCenser = 5;
constexpr WeaponKind kWeaponElementalGreatStaff = 6;
constexpr WeaponKind kWeaponDuelistWand = 7;
constexpr WeaponKind kWeaponConduitRod = 8;
constexpr WeaponKind kWeaponNecromancerStaff = 9;
constexpr WeaponKind kWeaponTourneyLongsword = 10;
constexpr WeaponKind kWeaponTourneyZweihander = 11;
constexpr WeaponKind kWeaponTourneyMaul = 12;
constexpr WeaponKind kWeaponSkirmishShortbow = 13;
constexpr WeaponKind kWeaponHeavyYewWarbow = 14;
constexpr WeaponKind kWeaponBalearicBoneSling = 15;
constexpr WeaponKind kWeaponWarSpear = 16;
constexpr WeaponKind kWeaponHalberd = 17;
constexpr WeaponKind kWeaponBoardingAxe = 18;
constexpr WeaponKind kWeaponDaneAxe = 19;
constexpr WeaponKind kWeaponMorningStarFlail = 20;
constexpr WeaponKind kWeaponLooseBoneClub = 21;
constexpr WeaponKind kWeaponGrapplingHook = 22;
constexpr WeaponKind kWeaponJoustingLance = 23;
constexpr size_t kWeaponCount = kWeaponKindCount;

// One weapon row. Field order is fixed: the tourney specs share the leading
// fields, and readers that walk rows by position rely on it.
struct WeaponStats {
    const char* name = "";
    float reach = 0.0f;                  // metres; also the posed weapon length
    float swing_speed = 0.0f;            // base move speed, m/s
    float windup_s = 0.0f;
    float release_s = 0.0f;
    float recovery_s = 0.0f;
    float riposte_windup_factor = 1.0f;  // wind-up factor of a combo (riposte) swing
    float slash_damage = 0.0f;           // attack kinds 1 and 2
    float overhead_damage = 0.0f;        // attack kinds 3 and 4
    float stab_damage = 0.0f;            // attack kind 5
    float guard_stamina = 0.0f;          // stamina a guard pays against this weapon
    uint8_t spare_flag = 0;              // 0 in every row
    uint8_t two_handed = 0;
    uint8_t edged = 0;                   // cleaves bone: the swords, the axes and the halberd
    uint8_t blunt = 0;                   // the mauls, mace, sling, flail and club
    float weight_kg = 0.0f;              // heft: carried weight and momentum mass
    float haft_fraction = 0.0f;          // blade position below which a blow is a haft hit
    float cleave = 0.0f;                 // cleave budget of one swing
    uint8_t spell_focus = 0;             // caster weapons 6, 7, 8
    uint8_t ward_focus = 0;              // censer weapons 5, 9
};

extern const WeaponStats kWeapons[kWeaponCount];

// The row of a weapon byte taken modulo 24; never out of bounds.
inline const WeaponStats& weapon_row(uint8_t weapon) { return kWeapons[weapon % kWeaponCount]; }

// Weight in kg of an off-hand kind: 1 -> 3.2, 2 -> 4.4, 3 -> 0.9, 4 -> 1.1, else 0.
float offhand_weight_kg(uint8_t offhand);

}  // namespace tw
