#pragma once
// The combat manual's texts: the summary of the warrior's current kit, the
// table of every weapon's distinctive mechanic and the three device cues of
// the weapon in hand. Each is built fresh from the warrior and the key map
// every drawn frame, so a rebinding shows on the next frame; every control
// they name carries the player's current key glyph.
#include <string>
#include <vector>

#include "client/input/keymap.h"
#include "shared/character/weapons.h"
#include "shared/protocol/combatant_state.h"

namespace tw::manual {

// Off-hands past the last named one read as this.
inline constexpr OffhandKind kOffhandNameCount = 5;
// The disarmed bit of the status flags, and the shield-arm bones of the
// severed mask (a shield on a severed arm is not shown).
inline constexpr uint8_t kDisarmedFlag = 1u << 3;
inline constexpr uint16_t kShieldArmBones = 0x30;
// Stance flag bits.
inline constexpr uint16_t kStanceSpearBrace = 1u << 0;
inline constexpr uint16_t kStanceHalfSword = 1u << 1;
inline constexpr uint16_t kStanceLanceCouched = 1u << 8;
// The improvised club's hit count sits in the club byte's low bits.
inline constexpr uint8_t kImprovisedHitsMask = 0x07;
inline constexpr WeaponKind kLooseBoneClub = 21;
inline constexpr size_t kWeaponTableRows = 24;

struct EquippedKitSummary {
    std::string weapon_name;
    std::string offhand_name;
    std::string mode_title;     // short, upper case: stance, ammunition, charges or state
    std::string controls_line;  // the weapon's controls on one line
    std::vector<std::string> tips;  // weapon tips, at most one off-hand tip, then the movement tip
};

// The weapon shown in hand and the off-hand shown beside it: a disarmed
// warrior holding a snatched bone club shows the club; a two-handed weapon
// or a severed shield arm shows no off-hand.
struct ShownKit {
    WeaponKind weapon = 0;
    OffhandKind offhand = 0;
};
ShownKit shown_kit(const CombatantState& state);

// The bracketed glyph of `a` when either of its slots is bound, else the
// glyph of `fallback` (an action the manual names by its hotbar slot).
std::string glyph_or_fallback(const input::Keymap& keymap, input::GameActionId a, input::GameActionId fallback);

// Every key glyph the manual's texts name, fetched once per build.
struct ManualGlyphs {
    std::string slash, overhead, stab, parry, feint, kick, special, crouch, interact, sheathe, sprint, mount, jump,
        hearth;
    std::string sidearm;  // SidearmDraw, else hotbar slot 3
    std::string skull;    // BlazingSkullOil, else hotbar slot 7
    std::string grapple;  // Grapple, else hotbar slot 4
    explicit ManualGlyphs(const input::Keymap& keymap);
};

// The display name of an off-hand kind ("None" past the last).
const char* offhand_display_name(OffhandKind kind);

EquippedKitSummary build_equipped_kit_summary(const CombatantState& state, const input::Keymap& keymap);

struct WeaponSpecialRow {
    WeaponKind kind = 0;
    const char* class_tag = "";  // static
    std::string mechanic;
    std::string input;
};
// One row per weapon kind, 0-23 in order.
std::vector<WeaponSpecialRow> build_all_22_weapons_table(const input::Keymap& keymap);

struct ActiveDeviceCue {
    std::string keyboard_mouse;     // with the player's key glyphs
    std::string gamepad;            // fixed
    std::string motion_controller;  // fixed
};
ActiveDeviceCue build_active_device_cue(WeaponKind kind, const input::Keymap& keymap);

}  // namespace tw::manual
