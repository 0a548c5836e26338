#pragma once
// Key tokens in HUD texts. Prompts and banners are written with the default
// key of an action in square brackets ("[E] Open Door"); a token names the
// action, not the key, so just before a text is drawn every known token is
// replaced by the key really bound to its action. A token whose action has
// no binding keeps its written form.
#include <string>
#include <string_view>

#include "client/input/keymap.h"

namespace tw::input {

// One token the rewriting knows, with the action whose binding replaces it.
// A token with a fallback action (the sidearm's "[6]", the flask's "[7]")
// takes that action's key while its own action is unbound.
struct HudGlyphToken {
    std::string_view literal;
    GameActionId action;
    GameActionId fallback;  // equal to `action` when there is none
    bool hold;              // "[Hold LMB]": replaced as "[Hold " + short glyph + "]"
};

// The tokens in the order they are tried at one position.
inline constexpr HudGlyphToken kHudGlyphTokens[] = {
    {"[Hold LMB]", GameActionId::AttackSlash, GameActionId::AttackSlash, true},
    {"[LMB]", GameActionId::AttackSlash, GameActionId::AttackSlash, false},
    {"[RMB]", GameActionId::Parry, GameActionId::Parry, false},
    {"[Space]", GameActionId::Jump, GameActionId::Jump, false},
    {"[E]", GameActionId::Interact, GameActionId::Interact, false},
    {"[G]", GameActionId::Grapple, GameActionId::Grapple, false},
    {"[H]", GameActionId::SackHearth, GameActionId::SackHearth, false},
    {"[I]", GameActionId::OpenInventory, GameActionId::OpenInventory, false},
    {"[M]", GameActionId::OpenSeaChart, GameActionId::OpenSeaChart, false},
    {"[N]", GameActionId::OpenSeaChart, GameActionId::OpenSeaChart, false},
    {"[O]", GameActionId::ToggleStewardView, GameActionId::ToggleStewardView, false},
    {"[F]", GameActionId::Kick, GameActionId::Kick, false},
    {"[Q]", GameActionId::Feint, GameActionId::Feint, false},
    {"[R]", GameActionId::WeaponSpecial, GameActionId::WeaponSpecial, false},
    {"[6]", GameActionId::SidearmDraw, GameActionId::HotbarSlot3, false},
    {"[7]", GameActionId::BlazingSkullOil, GameActionId::HotbarSlot7, false},
    {"[F1]", GameActionId::CombatManual, GameActionId::CombatManual, false},
    {"[F3]", GameActionId::ToggleQaHud, GameActionId::ToggleQaHud, false},
    {"[F4]", GameActionId::TogglePhysicsDebug, GameActionId::TogglePhysicsDebug, false},
    {"[F7]", GameActionId::ToggleQaInspector, GameActionId::ToggleQaInspector, false},
    {"[F9]", GameActionId::DropQaMarker, GameActionId::DropQaMarker, false},
};

// The glyph of one chord: a key's short name ("Key" for a code the name
// table lacks), a mouse button ("Mouse" past 4), a wheel direction, a
// gamepad button ("Pad" for a code of 16 or more), "Unbound" for any other
// device.
std::string chord_glyph(InputChord c);

// The text with every known token rewritten (one left-to-right pass).
std::string apply_dynamic_hud_glyphs(std::string_view text, const Keymap& keymap);

}  // namespace tw::input
