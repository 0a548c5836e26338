/*
 * Tests how input becomes gameplay requests: chords resolved through a keymap and a context of
 * game state, the steward view toggle, rune flicks and a set of fixed keys. The resolvers hand
 * back plain effects or enum values, so the tests need no window or running game. Several tests
 * build one context and change it step by step, so flags set early still hold in later lines. The
 * slash alternation is the state that the resolver itself carries from one press to the next.
 */
#include "client/input/gameplay_chords.h"
#include "client/input/held_input.h"
#include "client/platform/app.h"

#include <cmath>

#include <gtest/gtest.h>

namespace tw::input {
namespace {

// A default keymap and a connected player, with nothing else set. alternation belongs to the
// fixture and not to a single call, since resolve_gameplay_chord has to remember the last side
// between presses.
struct Fixture {
    Keymap k;
    GameplayChordContext x;
    bool alternation = false;
    Fixture() { x.connected = true; }
    GameplayChordEffects press(InputChord c, uint32_t mods = 0) { return resolve_gameplay_chord(k, c, mods, x, alternation); }
};

TEST(GameplayChords, ClickSlashesAndWindowKeysToggle) {
    Fixture f;
    EXPECT_EQ(f.press(mouse_chord(kMouseLeft)).attack, kAttackSlash);
    EXPECT_EQ(f.press(mouse_chord(kMouseLeft), kModifierAlt).attack, kAttackAltSlash);
    EXPECT_EQ(f.press(key_chord(70)).toggle_tome_tab, 0);  // F1
    EXPECT_EQ(f.press(key_chord(9)).toggle_tome_tab, 1);   // I
    EXPECT_EQ(f.press(key_chord(38)).toggle_tome_tab, 2);  // Tab
    EXPECT_TRUE(f.press(key_chord(13)).toggle_world_map);
    f.x.rts_allowed = true;
    EXPECT_TRUE(f.press(key_chord(13), kModifierShift).toggle_rts_view);
    EXPECT_FALSE(f.press(InputChord{InputDevice::None, 13}).handled);
    EXPECT_TRUE(f.press(key_chord(16)).toggle_camera);  // P
    EXPECT_TRUE(f.press(key_chord(15)).toggle_steward_view);  // O
}

TEST(GameplayChords, OneChordOnTwoActionsRaisesBoth) {
    Fixture f;
    // The click keeps its slash binding when Kick gets the same chord; a resolver that stopped at
    // the first match would lose one of the two.
    f.k.set_binding(GameActionId::Kick, BindSlot::Primary, mouse_chord(kMouseLeft));
    const GameplayChordEffects e = f.press(mouse_chord(kMouseLeft));
    EXPECT_EQ(e.attack, kAttackSlash);
    EXPECT_TRUE(e.kick);
}

TEST(GameplayChords, UnboundEIsOverhead) {
    Fixture f;
    EXPECT_EQ(f.press(key_chord(kKeyCodeE)).attack, kAttackOverhead);
    EXPECT_EQ(f.press(key_chord(kKeyCodeE), kModifierAlt).attack, kAttackAltOverhead);
    // The alternate swing comes from either the Alt modifier of the press or alt_flag; this press
    // has no modifier.
    f.x.alt_flag = true;
    EXPECT_EQ(f.press(wheel_chord(kWheelDown)).attack, kAttackAltOverhead);
}

TEST(GameplayChords, GamepadSlashAlternatesUnlessBackHeld) {
    Fixture f;
    uint8_t got[4];
    for (uint8_t& g : got) g = f.press(pad_chord(kPadRightTrigger)).attack;
    EXPECT_EQ(got[0], 1);
    EXPECT_EQ(got[1], 2);
    EXPECT_EQ(got[2], 1);
    EXPECT_EQ(got[3], 2);
    f.x.pad_back_held = true;
    // After 1, 2, 1, 2 the next in turn would be 1, so the 2 here comes from the held Back button,
    // and it repeats.
    EXPECT_EQ(f.press(pad_chord(kPadRightTrigger)).attack, 2);
    EXPECT_EQ(f.press(pad_chord(kPadRightTrigger)).attack, 2);
}

TEST(GameplayChords, RWhispersWhenIdleAndStabsWhileParrying) {
    Fixture f;
    f.x.warrior = true;
    f.x.whisper_known = true;
    GameplayChordEffects e = f.press(key_chord(kKeyCodeR));
    EXPECT_TRUE(e.whisper_prefill);
    EXPECT_EQ(e.attack, 0);
    // R takes its meaning from the context: parrying outranks the whisper, and with the elemental
    // staff in hand the same parry gives the weapon special and not the stab.
    f.x.parry_held = true;
    e = f.press(key_chord(kKeyCodeR));
    EXPECT_FALSE(e.whisper_prefill);
    EXPECT_EQ(e.attack, kAttackStab);
    f.x.weapon_kind = kWeaponElementalStaff;
    EXPECT_EQ(f.press(key_chord(kKeyCodeR)).special, kSpecialWeapon);
    // Feint with a rune weapon while parrying with a rune stored.
    f.x.weapon_kind = kWeaponSoulCenser;
    f.x.rune = 2;
    e = f.press(key_chord(17));  // Q
    EXPECT_EQ(e.rune, kRuneFromFeint);
    EXPECT_FALSE(e.feint);
}

TEST(GameplayChords, PhysicsDebugNeedsTheSoloSandbox) {
    Fixture f;
    // A remote host is refused even with solo set, and a loopback host is not enough either, as
    // the fixture is connected. Loopback, solo and local_sandbox together let the toggle through.
    f.x.host = "10.0.0.3";
    f.x.solo = true;
    EXPECT_TRUE(f.press(key_chord(73)).physics_debug_refused);  // F4
    f.x.host = "127.0.0.1";
    EXPECT_TRUE(f.press(key_chord(73)).physics_debug_refused) << "connected without the sandbox";
    f.x.local_sandbox = true;
    EXPECT_TRUE(f.press(key_chord(73)).toggle_physics_debug);
}

TEST(GameplayChords, HotbarModesAndItems) {
    Fixture f;
    // Digit keys count from 1 and hotbar slots from 0, so key 2 is slot 1; rattle emotes and
    // callouts keep the digit's own number.
    GameplayChordEffects e = f.press(key_chord(kKeyCodeDigit0 + 2));
    EXPECT_TRUE(e.hotbar_use);
    EXPECT_EQ(e.hotbar_slot, 1);
    f.x.rattle_mode = true;
    EXPECT_EQ(f.press(key_chord(kKeyCodeDigit0 + 2)).rattle_emote, 2);
    EXPECT_TRUE(f.press(key_chord(kKeyCodeDigit0 + 7)).hotbar_use) << "slot 7 has no rattle";
    f.x.rattle_mode = false;
    f.x.callout_mode = true;
    EXPECT_EQ(f.press(key_chord(kKeyCodeDigit0 + 4)).callout, 4);
    f.x.tome_open = true;
    // callout_mode is cleared so that the open tome is what blocks the hotbar.
    f.x.callout_mode = false;
    EXPECT_FALSE(f.press(key_chord(kKeyCodeDigit0 + 4)).hotbar_use);
    EXPECT_TRUE(f.press(key_chord(kKeyCodeN)).close_tome_relock);
    f.x.tome_open = false;
    f.k.set_binding(GameActionId::BlazingSkullOil, BindSlot::Primary, key_chord(kKeyCodeA + 10));
    EXPECT_EQ(f.press(key_chord(kKeyCodeA + 10)).special, kSpecialSkullOil);
    // For a warrior with a caster weapon the skull-oil binding cycles the element instead, and the
    // index wraps from 3 to 0.
    f.x.warrior = true;
    f.x.weapon_is_caster = true;
    f.x.element = 3;
    e = f.press(key_chord(kKeyCodeA + 10));
    EXPECT_EQ(e.equip_kind, kEquipNextElement);
    EXPECT_EQ(e.equip_element, 0);
}

// The context carries over from step to step. The war table lifts the block of a siege, but an
// inactive island and pocket mode are refused even there, and so is the graveyard hub.
TEST(StewardToggle, IslandSiegeAndPocketRules) {
    StewardToggleContext x;
    x.arena = kArenaPersonalIsland;
    x.island_active = true;
    EXPECT_EQ(resolve_steward_toggle(x), StewardToggle::TurnOn);
    x.view_on = true;
    EXPECT_EQ(resolve_steward_toggle(x), StewardToggle::TurnOff);
    x.view_on = false;
    x.arena = kArenaGuildFortress;
    x.besieged = true;
    EXPECT_EQ(resolve_steward_toggle(x), StewardToggle::Besieged) << "the view stays off";
    x.at_war_table = true;
    EXPECT_EQ(resolve_steward_toggle(x), StewardToggle::TurnOn);
    x.island_active = false;
    EXPECT_EQ(resolve_steward_toggle(x), StewardToggle::Refused);
    x.island_active = true;
    x.pocket_mode = true;
    EXPECT_EQ(resolve_steward_toggle(x), StewardToggle::Refused);
    x.pocket_mode = false;
    x.arena = kArenaGraveyardHub;
    EXPECT_EQ(resolve_steward_toggle(x), StewardToggle::Refused);
}

}  // namespace
}  // namespace tw::input

namespace tw::input {
namespace {

// The threshold applies to the length of the flick, strictly above 16, and not to each axis: (15,
// 15) is 21.2 long and counts, (11, 11) is 15.6 long and does not. The larger axis gives the
// direction, with negative dy as up. A NaN makes the length NaN, which is not greater than 16.
TEST(RuneStrokeInput, FlickDirectionsAndTheSixteenPointThreshold) {
    struct Case {
        float dx, dy;
        uint8_t want;
    };
    for (const Case& c : std::initializer_list<Case>{{-20, 0, kRuneLeft},
                                                      {20, 5, kRuneRight},
                                                      {3, -20, kRuneUp},
                                                      {-3, 20, kRuneDown},
                                                      {15, 15, kRuneRight},  // a tie goes to the horizontal
                                                      {-15, 15, kRuneLeft},
                                                      {16, 0, kRuneNone},     // 16 points is no flick
                                                      {0, -16.01f, kRuneUp},
                                                      {11, 11, kRuneNone},
                                                      {std::nanf(""), 40, kRuneNone}}) {
        EXPECT_EQ(rune_flick_stroke(c.dx, c.dy), c.want) << c.dx << "," << c.dy;
    }
    // Both flags must hold and the weapon must take strokes; a staff as such is not enough, since
    // the elemental one is refused.
    EXPECT_TRUE(rune_stroke_input_active(true, true, kWeaponSoulCenser));
    EXPECT_TRUE(rune_stroke_input_active(true, true, kWeaponNecroStaff));
    EXPECT_FALSE(rune_stroke_input_active(false, true, kWeaponSoulCenser));
    EXPECT_FALSE(rune_stroke_input_active(true, false, kWeaponSoulCenser));
    EXPECT_FALSE(rune_stroke_input_active(true, true, kWeaponElementalStaff));
}

TEST(FixedGameplayKeys, CKTYAndU) {
    EXPECT_EQ(resolve_fixed_gameplay_key(kKeyCodeC).war_cry, 1);
    EXPECT_EQ(resolve_fixed_gameplay_key(kKeyCodeK).war_cry, 1);
    EXPECT_EQ(resolve_fixed_gameplay_key(kKeyCodeT).weapon_special, 1);
    EXPECT_EQ(resolve_fixed_gameplay_key(kKeyCodeY).weapon_special, 2);
    EXPECT_EQ(resolve_fixed_gameplay_key(kKeyCodeU).tool_action, 1);
    const FixedKeyEffects none = resolve_fixed_gameplay_key(kKeyCodeA);
    EXPECT_EQ(none.war_cry + none.weapon_special + none.tool_action, 0);
    EXPECT_FALSE(none.shanty_cycle || none.cadence_flip || none.footwork_toggle);
    EXPECT_TRUE(resolve_fixed_gameplay_key(kKeyCodeJ).shanty_cycle);
    EXPECT_TRUE(resolve_fixed_gameplay_key(kKeyCodeF2).cadence_flip);
    EXPECT_TRUE(resolve_fixed_gameplay_key(kKeyCodeF5).footwork_toggle);
    // Window key codes are converted before the resolver sees them. The offsets count from F1 and
    // A, so F1 + 4 is F5 and A + 9 is J.
    EXPECT_EQ(keycode_from_app(app::kKeyF1 + 1), kKeyCodeF2);
    EXPECT_EQ(keycode_from_app(app::kKeyF1 + 4), kKeyCodeF5);
    EXPECT_EQ(keycode_from_app(app::kKeyA + 9), kKeyCodeJ);
    // F2 flips the cadence: above 0.5 to 0, else (0.5 itself, a stray negative) to 12.
    for (const auto& [in, out] : {std::pair{12.0f, 0.0f}, {0.51f, 0.0f}, {0.5f, 12.0f}, {0.0f, 12.0f}, {-3.0f, 12.0f}})
        EXPECT_EQ(flipped_cadence(in), out) << in;
    EXPECT_EQ(keycode_from_app(app::kKeyA + 2), kKeyCodeC);  // the window's letters run from A
    EXPECT_EQ(keycode_from_app(app::kKeyA + 24), kKeyCodeY);
}

}  // namespace
}  // namespace tw::input
