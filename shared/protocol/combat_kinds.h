#pragma once
// Small enumerations that the combatant record carries as single bytes. The
// snapshot decoder folds every one of them into range, so code that indexes a
// table with a decoded value needs no further check.
#include <cstdint>

namespace tw {

// Starting loadout preset, 0 to 4: 0 Skirmisher, 1 Vanguard, 2 Executioner,
// 3 Battlemage, 4 Bone-Mender.
using LoadoutId = uint8_t;

// Archetype of a dungeon mob or raid boss (state field mob_archetype); any
// value above 9 is treated as 0.
enum class MobArchetype : uint8_t {
    DeaditeGuardian = 0,
    BasaltGolem = 1,
    GaleWraith = 2,
    CinderKnight = 3,
    VoidArchon = 4,
    Talos = 5,
    BoneHydra = 6,
    LichEmperor = 7,
    BroodSpiderling = 8,
    Broodmother = 9,
};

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

// The same phases as the byte the combatant record stores, for code that
// compares the byte.
namespace combat_phase {
constexpr uint8_t kReady = static_cast<uint8_t>(CombatPhase::Ready);
constexpr uint8_t kWindup = static_cast<uint8_t>(CombatPhase::Windup);
constexpr uint8_t kRelease = static_cast<uint8_t>(CombatPhase::Release);
constexpr uint8_t kRecovery = static_cast<uint8_t>(CombatPhase::Recovery);
constexpr uint8_t kParryActive = static_cast<uint8_t>(CombatPhase::ParryActive);
constexpr uint8_t kParryWhiff = static_cast<uint8_t>(CombatPhase::ParryWhiff);
constexpr uint8_t kShieldGuard = static_cast<uint8_t>(CombatPhase::ShieldGuard);
constexpr uint8_t kKick = static_cast<uint8_t>(CombatPhase::Kick);
constexpr uint8_t kKickAlt = static_cast<uint8_t>(CombatPhase::KickAlt);
constexpr uint8_t kFlinched = static_cast<uint8_t>(CombatPhase::Flinched);
constexpr uint8_t kParryStunned = static_cast<uint8_t>(CombatPhase::ParryStunned);
constexpr uint8_t kShattered = static_cast<uint8_t>(CombatPhase::Shattered);
constexpr uint8_t kRisingFromGrave = static_cast<uint8_t>(CombatPhase::RisingFromGrave);
constexpr uint8_t kChannellingAether = static_cast<uint8_t>(CombatPhase::ChannellingAether);
constexpr uint8_t kRibWiring = static_cast<uint8_t>(CombatPhase::RibWiring);
constexpr uint8_t kReequipping = static_cast<uint8_t>(CombatPhase::Reequipping);
constexpr uint8_t kBladeClash = static_cast<uint8_t>(CombatPhase::BladeClash);
constexpr uint8_t kEnteringWormholeSack = static_cast<uint8_t>(CombatPhase::EnteringWormholeSack);
constexpr uint8_t kBurstingFromExitChest = static_cast<uint8_t>(CombatPhase::BurstingFromExitChest);
constexpr uint8_t kOilingBlazingSkull = static_cast<uint8_t>(CombatPhase::OilingBlazingSkull);
constexpr uint8_t kDowned = static_cast<uint8_t>(CombatPhase::Downed);
constexpr uint8_t kReassembling = static_cast<uint8_t>(CombatPhase::Reassembling);
constexpr uint8_t kSackShift = static_cast<uint8_t>(CombatPhase::SackShift);
constexpr uint8_t kCommandingWarTable = static_cast<uint8_t>(CombatPhase::CommandingWarTable);
}  // namespace combat_phase

// Shattered, rising from the grave, downed or reassembling: out of the fight.
constexpr bool is_out_of_fight_phase(uint8_t phase) {
    return phase == combat_phase::kShattered || phase == combat_phase::kRisingFromGrave ||
           phase == combat_phase::kDowned || phase == combat_phase::kReassembling;
}

}  // namespace tw
