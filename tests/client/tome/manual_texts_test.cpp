/*
 * Checks the manual's text builders as plain functions: a combatant state and a keymap go in,
 * strings come out, and nothing is drawn. The helpers make a keymap with known bindings and a
 * warrior with a chosen weapon and off-hand; each test then changes a field or a binding and
 * compares the kit summary, the weapon table or the device cue. Expected strings spell out key
 * glyphs such as [RMB] or [Unbound], so they hold only for the bindings these helpers set. Names
 * that belong to the weapon table are mostly read through weapon_row instead of being repeated.
 */
#include "client/tome/manual_texts.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace tw::manual {
namespace {

using input::GameActionId;
using input::InputChord;

// Letter key codes run from A = 1.
constexpr uint16_t key_of(char c) { return static_cast<uint16_t>(c - 'A' + 1); }

// Overwrites both slots of every action with an empty chord, so no default binding can leak into
// an expected string; such an action reads "Unbound".
input::Keymap unbound_keymap() {
    input::Keymap k;
    for (auto& p : k.bindings) p = {InputChord{}, InputChord{}};
    return k;
}

// Six actions get a primary chord and the rest stay unbound. Tests depend on the gaps as much as
// on the bindings: the slide key must read [Unbound] in the movement tip, and the skull oil must
// have no key of its own. Binding another action here can therefore change expected texts.
input::Keymap fight_keymap() {
    input::Keymap k = unbound_keymap();
    k.set_binding(GameActionId::AttackSlash, input::BindSlot::Primary, input::mouse_chord(input::kMouseLeft));
    k.set_binding(GameActionId::Parry, input::BindSlot::Primary, input::mouse_chord(input::kMouseRight));
    k.set_binding(GameActionId::Kick, input::BindSlot::Primary, input::key_chord(key_of('F')));
    k.set_binding(GameActionId::WeaponSpecial, input::BindSlot::Primary, input::key_chord(key_of('R')));
    k.set_binding(GameActionId::ToggleSheathe, input::BindSlot::Primary, input::key_chord(key_of('X')));
    k.set_binding(GameActionId::HotbarSlot7, input::BindSlot::Primary, input::key_chord(key_of('Q')));
    return k;
}

// Fields other than these three keep their defaults, so a test sets flags, bones or ammo on the
// returned copy.
CombatantState warrior(WeaponKind w, OffhandKind off) {
    CombatantState s;
    s.custom_class = 1;
    s.main_weapon = w;
    s.offhand = off;
    return s;
}

TEST(KitSummary, DisarmedAndTheBoneClub) {
    const input::Keymap k = fight_keymap();
    CombatantState s = warrior(0, 0);
    s.flags |= kDisarmedFlag;
    s.bone_club = 2;
    EquippedKitSummary e = build_equipped_kit_summary(s, k);
    EXPECT_EQ(e.weapon_name, weapon_row(kLooseBoneClub).name);
    EXPECT_EQ(e.mode_title, "IMPROVISED (2/3 HITS)");
    EXPECT_EQ(e.tips.size(), 2u);  // the club's tip and the movement tip
    // The disarmed flag stays set from above, so the hit count alone moves the title from
    // improvised to disarmed.
    s.bone_club = 0;
    e = build_equipped_kit_summary(s, k);
    EXPECT_EQ(e.mode_title, "DISARMED");
    EXPECT_EQ(e.weapon_name, weapon_row(0).name);
    ASSERT_EQ(e.tips.size(), 1u);
    // Neither the sidearm nor its hotbar slot bound: the sidearm glyph reads unbound.
    EXPECT_EQ(e.controls_line, "[Unbound] Snatch Floor Bone Club (3 Hits)  |  [Unbound] Draw Belt Sidearm");
    // Wielding the club itself with no hits left is not disarmed.
    s.main_weapon = kLooseBoneClub;
    EXPECT_EQ(build_equipped_kit_summary(s, k).mode_title, "IMPROVISED (0/3 HITS)");
}

TEST(KitSummary, ShieldShownOnlyOnAnIntactArmWithOneHand) {
    const input::Keymap k = fight_keymap();
    CombatantState s = warrior(0, 2);
    EquippedKitSummary e = build_equipped_kit_summary(s, k);
    EXPECT_EQ(e.mode_title, "SWORD & SHIELD");
    // An ASSERT, because the next check indexes the second tip and must not run on a shorter list.
    ASSERT_EQ(e.tips.size(), 3u);
    EXPECT_EQ(e.tips[1],
              "Heraldic Kite Shield: Hold [RMB] to block projectiles \u2014 watch for [F] Kick & Axe Beard-Hooks.");
    for (const uint16_t bone : {4, 5}) {
        // Assigned, not or-ed, so each pass lacks exactly one bone: bit 4 gives 0x10, bit 5 gives
        // 0x20. Either one alone must remove the shield from the title, the off-hand name and the
        // tips, which drop from three to two.
        s.missing_bones = static_cast<uint16_t>(1u << bone);
        e = build_equipped_kit_summary(s, k);
        EXPECT_EQ(e.mode_title, "1H DUELLIST BLADE");
        EXPECT_EQ(e.offhand_name, "Two-Handed / Empty Off-Hand");
        EXPECT_EQ(e.tips.size(), 2u);
    }
    // Two hands on the weapon: no off-hand whatever is held; past 4: "None".
    e = build_equipped_kit_summary(warrior(1, 2), k);
    EXPECT_EQ(e.offhand_name, "Two-Handed / Empty Off-Hand");
    EXPECT_EQ(e.tips.size(), 3u);  // two Zweihander tips and the movement tip
    e = build_equipped_kit_summary(warrior(0, 7), k);
    // An off-hand byte out of range has its own label, distinct from the two-handed text, and adds
    // no tip.
    EXPECT_EQ(e.offhand_name, "None");
    EXPECT_EQ(e.tips.size(), 2u);
    // Weapon byte 25: row 1's name (two-handed, so no shield), the sword's texts.
    e = build_equipped_kit_summary(warrior(25, 1), k);
    EXPECT_EQ(e.weapon_name, weapon_row(1).name);
    EXPECT_EQ(e.mode_title, "1H DUELLIST BLADE");
}

// A snatched club is one-handed: the shield the warrior still holds shows
// beside it, even when the dropped weapon took both hands.
TEST(KitSummary, ASnatchedClubShowsTheHeldShieldBesideIt) {
    const input::Keymap k = fight_keymap();
    CombatantState s = warrior(1, 2);  // a Zweihander, with a kite shield on the off-hand
    s.flags |= kDisarmedFlag;
    s.bone_club = 2;
    const EquippedKitSummary e = build_equipped_kit_summary(s, k);
    EXPECT_EQ(e.weapon_name, weapon_row(kLooseBoneClub).name);
    EXPECT_EQ(e.offhand_name, "Heraldic Kite Shield");
    ASSERT_EQ(e.tips.size(), 3u);  // the club's tip, the shield's and the movement tip
    // rfind with position 0 matches only at the start, so this is a prefix test and the rest of
    // the tip may change freely.
    EXPECT_EQ(e.tips[1].rfind("Heraldic Kite Shield: Hold [RMB]", 0), 0u) << e.tips[1];
    EXPECT_EQ(shown_kit(s).offhand, 2);
    // The Zweihander back in hand hides it again.
    s.flags = 1;
    // The assignment above cleared the disarmed bit while bone_club is still 2: a club count
    // without the flag does not put the club in hand.
    EXPECT_EQ(build_equipped_kit_summary(s, k).offhand_name, "Two-Handed / Empty Off-Hand");
}

// The same ammo byte reads differently per weapon: 5 is "River Stone" on weapon 15 but "Pitch
// Fire-Arrow" on 14. Order of precedence shows too: mount 9 alone gives the tilt lance title, but
// with aux_byte_a at 1 the sheathed title wins.
TEST(KitSummary, ModeTitles) {
    const input::Keymap k = fight_keymap();
    // The setter is a plain function pointer, so the lambdas in the table must not capture
    // anything.
    struct Case { WeaponKind w; void (*set)(CombatantState&); const char* title; };
    for (const Case& c : std::initializer_list<Case>{
             {6, [](CombatantState& s) { s.spell_element = 2; }, "Fire (Cinder-Bolt & Ignition)"},
             {6, [](CombatantState& s) { s.spell_element = 3; }, "Aether (Void-Lance & Decoy)"},
             // A byte above the four elements reads plain "Fire" on the staff, wand and rod.
             {6, [](CombatantState& s) { s.spell_element = 4; }, "Fire"},
             {7, [](CombatantState& s) { s.spell_element = 255; }, "Fire"},
             {8, [](CombatantState& s) { s.spell_element = 4; s.conduit_charge = 2; }, "CADENCE BEAT 2/3 | Fire"},
             {8, [](CombatantState& s) { s.spell_element = 0; }, "CADENCE BEAT 0/3 | Earth (Stone-Shard & Pillar)"},
             {15, [](CombatantState& s) { s.ranged_ammo_kind = 5; }, "Sidearm | River Stone"},
             {14, [](CombatantState& s) { s.ranged_ammo_kind = 5; s.ranged_quiver_count = 7; },
              "QUIVER 7 | Pitch Fire-Arrow"},
             {15, [](CombatantState& s) { s.ranged_ammo_kind = 3; s.sling_plane = 4; },
              "Figure-8 Overhand | Scooped Skull"},
             {13, [](CombatantState& s) { s.ranged_ammo_kind = 3; }, "QUIVER 0 | Broadhead"},
             {1, [](CombatantState& s) { s.martial_flags = kStanceHalfSword; }, "HALF-SWORD / MORDHAU ACTIVE"},
             {23, [](CombatantState& s) { s.mount_id = 9; }, "MOUNTED TILT LANCE"},
             {23, [](CombatantState& s) { s.mount_id = 9; s.aux_byte_a = 1; }, "SHEATHED (+18% SPEED) \u2014 [X] TO DRAW"},
             {16, [](CombatantState& s) { s.martial_flags = kStanceSpearBrace; }, "SPEAR-BRACE PLANTED (1.8x)"},
             {9, [](CombatantState& s) { s.rune_stroke_count = 3; }, "RUNE STROKES 3/4"},
         }) {
        // A fresh warrior per case keeps one case's fields out of the next.
        CombatantState s = warrior(c.w, 0);
        c.set(s);
        const EquippedKitSummary e = build_equipped_kit_summary(s, k);
        EXPECT_EQ(e.mode_title, c.title) << int(c.w);
        // The movement tip must come last whatever the weapon, since only the final tip is
        // examined.
        EXPECT_EQ(e.tips.back().rfind("[X] Sheathe (+18% speed) | Run + Hold [Unbound] = Slide", 0), 0u) << int(c.w);
    }
    // The bow's tip names the hotbar slot while the skull oil is unbound, its own key once bound.
    input::Keymap bound = k;
    EXPECT_NE(build_equipped_kit_summary(warrior(13, 0), k).tips[1].find("torch, or [Q] Blazing"), std::string::npos);
    // A pad chord in the secondary slot alone counts as bound, and is enough to drop the [Q]
    // fallback that comes from HotbarSlot7.
    bound.set_binding(GameActionId::BlazingSkullOil, input::BindSlot::Secondary, input::pad_chord(input::kPadNorth));
    EXPECT_EQ(build_equipped_kit_summary(warrior(13, 0), bound).tips[1].find("torch, or [Q] Blazing"),
              std::string::npos);
}

TEST(WeaponTable, RowsAndGlyphs) {
    const std::vector<WeaponSpecialRow> none = build_all_22_weapons_table(unbound_keymap());
    ASSERT_EQ(none.size(), kWeaponTableRows);
    // Row index equals weapon kind, which lets the checks below pick rows by weapon number.
    for (size_t i = 0; i < none.size(); ++i) EXPECT_EQ(none[i].kind, i);
    EXPECT_STREQ(none[11].class_tag, "2H Tourney");
    EXPECT_STREQ(none[12].class_tag, "2H Tourney");
    EXPECT_EQ(none[13].input, "Hold [Unbound] / [Unbound] Ammo");
    EXPECT_EQ(none[16].input, "[Unbound] + [Unbound] Brace");
    const std::vector<WeaponSpecialRow> fight = build_all_22_weapons_table(fight_keymap());
    EXPECT_EQ(fight[14].input, "Hold [LMB] / [R] Ammo");
    // Rebinding the parry changes exactly its rows.
    input::Keymap moved = fight_keymap();
    // Replaces the parry's only chord, RMB, with P; the other bindings stay equal to those behind
    // `fight`.
    moved.set_binding(GameActionId::Parry, input::BindSlot::Primary, input::key_chord(key_of('P')));
    const std::vector<WeaponSpecialRow> after = build_all_22_weapons_table(moved);
    std::vector<size_t> changed;
    for (size_t i = 0; i < after.size(); ++i)
        if (after[i].input != fight[i].input) changed.push_back(i);
    // The exact list catches both errors: a row with a hard-coded RMB would be absent, and a row
    // naming the parry by mistake would be extra.
    EXPECT_EQ(changed, (std::vector<size_t>{0, 7, 9, 15, 16, 17, 22, 23}));
}

TEST(DeviceCues, SetsByKind) {
    const input::Keymap k = fight_keymap();
    // Cues print glyphs without brackets, unlike the summary and the table.
    EXPECT_EQ(build_active_device_cue(22, k).keyboard_mouse, "Hold LMB Spin -> Release  |  RMB Haul  |  LMB+RMB Swing");
    const ActiveDeviceCue staff = build_active_device_cue(9, unbound_keymap());
    EXPECT_EQ(staff.keyboard_mouse, "Hold Unbound + Flicks  |  Release Cast");
    // Neither keymap holds a pad chord, so the gamepad line has to match although the keyboard
    // line differs.
    EXPECT_EQ(staff.gamepad, build_active_device_cue(9, k).gamepad);
    // Weapon 0's motion line serves as the baseline. The first list must share it, including 200,
    // which lies past the table; the second must differ from it, with the wording left open.
    const std::string melee = build_active_device_cue(0, k).motion_controller;
    for (const WeaponKind w : {5, 6, 7, 8, 16, 18, 20, 21, 24, 200})
        EXPECT_EQ(build_active_device_cue(w, k).motion_controller, melee) << int(w);
    for (const WeaponKind w : {9, 13, 14, 15, 22, 23})
        EXPECT_NE(build_active_device_cue(w, k).motion_controller, melee) << int(w);
}

}  // namespace
}  // namespace tw::manual
