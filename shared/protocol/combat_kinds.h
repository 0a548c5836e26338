#pragma once
// Small enumerations that the combatant record carries as single bytes. The
// snapshot decoder folds every one of them into range, so code that indexes a
// table with a decoded value needs no further check.
#include <cstdint>

namespace tw {

// Starting loadout preset, 0 to 4: 0 Skirmisher, 1 Vanguard, 2 Executioner,
// 3 Battlemage, 4 Bone-Mender.
using LoadoutId = uint8_t;

// One of the 24 weapons, an index into the weapon table; 24 stands for "none"
// where a field allows it (the belt sidearm).
using WeaponKind = uint8_t;
constexpr uint8_t kWeaponKindCount = 24;
constexpr WeaponKind kNoWeapon = 24;

// Element of a weapon's infusion or of a projectile, 0 to 3.
using ElementKind = uint8_t;

// The swing being made. 0 none; 3 and 4 are the overhead strikes.
enum class AttackKind : uint8_t {
    None = 0,
    Slash = 1,
    AltSlash = 2,
    Overhead = 3,
    AltOverhead = 4,
    Stab = 5,
};
constexpr uint8_t kAttackKindCount = 6;

// Movement and combat state of a combatant; the HUD labels each value.
enum class CombatPhase : uint8_t {
    Ready = 0,
    Windup = 1,
    Release = 2,
    Recovery = 3,
    ParryActive = 4,
    ParryWhiff = 5,
    ShieldGuard = 6,
    Kick = 7,
    KickAlt = 8,            // second kick form, same HUD label as Kick
    Flinched = 9,
    ParryStunned = 10,
    Shattered = 11,         // shattered and respawning
    RisingFromGrave = 12,
    ChannellingAether = 13,
    RibWiring = 14,
    Reequipping = 15,
    BladeClash = 16,
    EnteringWormholeSack = 17,
    BurstingFromExitChest = 18,
    OilingBlazingSkull = 19,
    Downed = 20,
    Reassembling = 21,
    SackShift = 22,
    CommandingWarTable = 23,
};
constexpr uint8_t kCombatPhaseCount = 24;

}  // namespace tw
