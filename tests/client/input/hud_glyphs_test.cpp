// Key tokens in HUD texts: the short glyph of every device, the token table,
// fallbacks, unbound tokens and brackets at the text's end.
#include <gtest/gtest.h>

#include <initializer_list>

#include "client/input/hud_glyphs.h"

namespace tw::input {
namespace {

TEST(HudGlyphs, ChordGlyphsByDevice) {
    struct Case {
        uint32_t chord;
        const char* glyph;
    };
    // A code past the device's range falls back to the bare device name, so key 92 shows Key and
    // mouse 7 shows Mouse. Mouse codes count from 0 but the glyph counts from 1, which is why code
    // 4 shows M5.
    for (const Case& c : std::initializer_list<Case>{
             {key_chord(kKeyCodeG).value(), "G"},
             {key_chord(kKeyCodeDigit0).value(), "0"},
             {key_chord(37).value(), "Space"},
             {key_chord(91).value(), "Kp9"},
             {key_chord(92).value(), "Key"},
             {key_chord(0).value(), "Key"},
             {mouse_chord(kMouseRight).value(), "RMB"},
             {mouse_chord(4).value(), "M5"},
             {mouse_chord(7).value(), "Mouse"},
             {wheel_chord(kWheelUp).value(), "MWheelUp"},
             {wheel_chord(kWheelDown).value(), "MWheelDn"},
             {wheel_chord(2).value(), "MWheel"},
             {pad_chord(kPadRightTrigger).value(), "PadR2"},
             {pad_chord(kPadBack).value(), "PadBack"},
             {pad_chord(16).value(), "Pad"},
             {0x00050009u, "Unbound"},  // device 9
         }) {
        EXPECT_EQ(chord_glyph(InputChord::from_value(c.chord)), c.glyph) << std::hex << c.chord;
    }
}

TEST(HudGlyphs, ShortGlyphTakesPrimaryThenSecondary) {
    Keymap k;
    k.bindings[static_cast<size_t>(GameActionId::Interact)] = {{}, key_chord(kKeyCodeR)};
    EXPECT_EQ(k.short_glyph(GameActionId::Interact), "R") << "secondary only";
    k.bindings[static_cast<size_t>(GameActionId::Interact)] = {{}, {}};
    EXPECT_EQ(k.short_glyph(GameActionId::Interact), "Unbound");
    EXPECT_EQ(k.bracketed_glyph(GameActionId::OpenSeaChart), "[M]");
    // Action id 42 lies outside the table, so the lookup falls back to MoveForward's glyph.
    EXPECT_EQ(k.short_glyph(static_cast<GameActionId>(42)), k.short_glyph(GameActionId::MoveForward));
}

TEST(HudGlyphs, DefaultKeymapRewritesEveryToken) {
    const Keymap k;
    struct Case {
        const char* in;
        const char* out;
    };
    // Tokens are fixed names in the text, not the current keys: [E] stands for Interact and [N]
    // for OpenSeaChart, shown as G and M by default. Matching takes the whole bracket and minds
    // case, so [Shift+E] and [e] pass through. In "[[E]" the first bracket is copied and the scan
    // still finds [E] right after it.
    for (const Case& c : std::initializer_list<Case>{
             {"[E] Open Door", "[G] Open Door"},
             {"[N] Sea Chart", "[M] Sea Chart"},
             {"[M]", "[M]"},
             {"Draw [6]", "Draw [DPadLt]"},
             {"[G] Grapple", "[G] Grapple"},  // unbound: not rewritten
             {"[7] Flask", "[7] Flask"},      // through the hotbar fallback
             {"[Hold LMB] Charge [LMB] [RMB] [Space]", "[Hold LMB] Charge [LMB] [RMB] [Space]"},
             {"[H][I][O][F][Q][R]", "[H][I][O][F][Q][R]"},
             {"[F1] [F3] [F4] [F7] [F9]", "[F1] [F3] [F4] [F7] [F9]"},
             {"[X] [W/S] [A/D] [1] [5] [Shift+E] [e]", "[X] [W/S] [A/D] [1] [5] [Shift+E] [e]"},
             {"ends in [", "ends in ["},
             {"ends in [E", "ends in [E"},
             {"[[E]", "[[G]"},
             {"", ""},
         }) {
        EXPECT_EQ(apply_dynamic_hud_glyphs(c.in, k), c.out) << c.in;
    }
}

TEST(HudGlyphs, ReboundKeymap) {
    Keymap k;
    // Each call replaces both slots, so leaving out the second chord unbinds it, and an empty
    // first chord then unbinds the action. The keymap keeps earlier changes, so the checks below
    // depend on their order.
    const auto bind = [&](GameActionId a, InputChord p, InputChord s = {}) {
        k.bindings[static_cast<size_t>(a)] = {p, s};
    };
    bind(GameActionId::Interact, key_chord(6));  // F
    EXPECT_EQ(apply_dynamic_hud_glyphs("[E] Open Door", k), "[F] Open Door");
    EXPECT_EQ(apply_dynamic_hud_glyphs("[F] Kick", k), "[F] Kick") << "still Kick's key";
    bind(GameActionId::Kick, key_chord(kKeyCodeV));
    // The first token becomes [F], which is itself the Kick token. Scanning the output again would
    // turn it into [V].
    EXPECT_EQ(apply_dynamic_hud_glyphs("[E] then [F]", k), "[F] then [V]") << "one pass, never rewritten twice";
    bind(GameActionId::Interact, {}, key_chord(kKeyCodeK));
    EXPECT_EQ(apply_dynamic_hud_glyphs("[E]", k), "[K]") << "secondary only";
    bind(GameActionId::Interact, mouse_chord(kMouseRight));
    EXPECT_EQ(apply_dynamic_hud_glyphs("[E]", k), "[RMB]");
    bind(GameActionId::Interact, {});
    EXPECT_EQ(apply_dynamic_hud_glyphs("[E] Open Door", k), "[E] Open Door");
    bind(GameActionId::AttackSlash, pad_chord(kPadRightTrigger));
    EXPECT_EQ(apply_dynamic_hud_glyphs("[Hold LMB] Charge", k), "[Hold PadR2] Charge");
    bind(GameActionId::SidearmDraw, {});
    EXPECT_EQ(apply_dynamic_hud_glyphs("[6]", k), "[3]") << "the hotbar fallback";
    bind(GameActionId::HotbarSlot3, {});
    // SidearmDraw is still unbound from above, so with HotbarSlot3 gone as well there is no
    // binding to show, and the token stays as written.
    EXPECT_EQ(apply_dynamic_hud_glyphs("[6]", k), "[6]");
    bind(GameActionId::OpenSeaChart, key_chord(kKeyCodeT));
    // Both tokens lead to OpenSeaChart, so one rebind changes both.
    EXPECT_EQ(apply_dynamic_hud_glyphs("[M] [N]", k), "[T] [T]");
    bind(GameActionId::BlazingSkullOil, key_chord(kKeyCodeY));
    EXPECT_EQ(apply_dynamic_hud_glyphs("[7]", k), "[Y]") << "its own binding first";
}

}  // namespace
}  // namespace tw::input
