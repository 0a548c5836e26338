#pragma once
// The controls pane: every bindable action with its two bindings, the
// conflict line, and the rebinding capture a click on a binding arms (the
// window event handler completes it with the next key, button or wheel step
// and saves the key map). The pane owns no state and never saves; the host
// saves when it reports a reset.
#include <string>

#include "client/input/keymap.h"
#include "shared/protocol/combatant_state.h"

namespace tw::manual {

// A chord's names: the long style labels the binding buttons, the short
// style names the chord of a conflict.
std::string chord_long_name(input::InputChord c);
std::string chord_short_name(input::InputChord c);

// The line over the table: the capture banner's text while capturing, else
// the first conflict, else empty.
std::string controls_banner_line(const input::Keymap& keymap, bool capturing, input::GameActionId capture_action,
                                 input::BindSlot capture_slot);

inline constexpr float kManualButtonWidth = 116.0f, kResetButtonWidth = 138.0f, kCloseButtonWidth = 138.0f;

// Draws the pane. `keymap_changed`, `open_manual` and `window_open` may be null.
// `state` is the warrior whose weapon the strip shows.
void draw_controls_and_weapon_pane_contents(float width, float height, const CombatantState& state,
                                            input::Keymap& keymap, bool& capturing,
                                            input::GameActionId& capture_action, input::BindSlot& capture_slot,
                                            bool* keymap_changed, bool* open_manual, bool* window_open);

// The combat manual overlay: a window over the whole display (interface
// units) hosting the pane with "Close [Esc]"; nothing while `open` is false.
// `subtab` is accepted and left alone. The close box, "Close [Esc]" and
// "Manual" clear `open`.
void draw_combat_manual_overlay(float display_width, float display_height, bool& open, int& subtab,
                                const CombatantState& state, input::Keymap& keymap, bool& capturing,
                                input::GameActionId& capture_action, input::BindSlot& capture_slot,
                                bool* keymap_changed, bool* open_manual);

}  // namespace tw::manual
