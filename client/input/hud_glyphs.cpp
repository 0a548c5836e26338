// Key tokens in HUD texts (see hud_glyphs.h).
#include "client/input/hud_glyphs.h"

#include <array>

namespace tw::input {
namespace {

constexpr std::array<const char*, kMouseButtonCount> kMouseGlyphs = {"LMB", "RMB", "MMB", "M4", "M5"};
// The index is the button code, so the order must match kGamepadButtonNames in keymap.cpp.
constexpr std::array<const char*, kPadButtonCount> kPadGlyphs = {
    "PadA",  "PadB",  "PadX",   "PadY",   "PadL1",  "PadR1",  "PadL2",    "PadR2",
    "PadL3", "PadR3", "DPadUp", "DPadDn", "DPadLt", "DPadRt", "PadStart", "PadBack"};
constexpr size_t kExtraReserve = 16;

bool has_binding(const Keymap& k, GameActionId a) {
    const Keymap::Pair& p = k.of(a);
    return p.primary.bound() || p.secondary.bound();
}

}  // namespace

std::string chord_glyph(InputChord c) {
    const uint32_t v = c.value();
    switch (c.device) {
        case InputDevice::Key: {
            const KeyNameEntry* e = key_name_entry(static_cast<uint16_t>(v >> 16));
            return e != nullptr ? e->glyph : "Key";
        }
        case InputDevice::Mouse: {
            const uint32_t b = (v >> 16) & 0xFFu;
            return b < kMouseGlyphs.size() ? kMouseGlyphs[b] : "Mouse";
        }
        case InputDevice::Wheel: {
            const uint32_t d = (v >> 16) & 0xFFu;
            return d == kWheelUp ? "MWheelUp" : d == kWheelDown ? "MWheelDn" : "MWheel";
        }
        case InputDevice::Gamepad:
            // Codes 16 to 255 set one of these bits. Without the test the mask below would wrap
            // them onto real buttons: 17 & 0xF is 1 and would read "PadB".
            if ((v & 0x00F00000u) != 0) return "Pad";
            return kPadGlyphs[(v >> 16) & 0xFu];
        default:
            return "Unbound";
    }
}

std::string Keymap::short_glyph(GameActionId a) const {
    // A value outside the enum is read as index 0, so the array access stays in range.
    const size_t i = static_cast<size_t>(a) < kActionCount ? static_cast<size_t>(a) : 0;
    const Pair& p = bindings[i];
    if (p.primary.bound()) return chord_glyph(p.primary);
    if (p.secondary.bound()) return chord_glyph(p.secondary);
    return "Unbound";
}

std::string Keymap::bracketed_glyph(GameActionId a) const { return "[" + short_glyph(a) + "]"; }

std::string apply_dynamic_hud_glyphs(std::string_view text, const Keymap& keymap) {
    std::string out;
    out.reserve(text.size() + kExtraReserve);
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '[') {
            out += text[i++];
            continue;
        }
        const std::string_view rest = text.substr(i);
        const HudGlyphToken* hit = nullptr;
        for (const HudGlyphToken& t : kHudGlyphTokens) {
            if (rest.size() >= t.literal.size() && rest.substr(0, t.literal.size()) == t.literal) {
                hit = &t;
                break;
            }
        }
        // MoveForward only fills the variable when nothing matched; the tests below check hit
        // first, so it is never looked up.
        GameActionId action = hit != nullptr ? hit->action : GameActionId::MoveForward;
        // By default BlazingSkullOil is unbound, so "[7]" takes HotbarSlot7, whose key code 34 is
        // the digit 7.
        if (hit != nullptr && !has_binding(keymap, action)) action = hit->fallback;
        // One character is copied, not the whole token, so a real token right after a stray
        // bracket, as in "[[E]", is still found.
        if (hit == nullptr || !has_binding(keymap, action)) {
            out += text[i++];  // no token here, or an unbound one: the written text stays
            continue;
        }
        out += hit->hold ? "[Hold " + keymap.short_glyph(action) + "]" : keymap.bracketed_glyph(action);
        // Skips the written token and never rescans the output. By default "[E]" becomes "[G]",
        // since Interact sits on G; read again, that would count as Grapple's token.
        i += hit->literal.size();
    }
    return out;
}

}  // namespace tw::input
