#pragma once
// The tome's MANUAL tab: a strip with the equipped kit, its weapon diagram
// and a "Rebind Keys [5]" button, four sub-tab pills and one scrolling page
// per sub-tab (directional melee, every weapon, mounts, doors and the sea,
// familiars and the playtest hotkeys). Every key it names is the player's
// current binding; the only state is the caller's sub-tab index.
#include <string>

#include "client/input/keymap.h"
#include "client/tome/manual_diagrams.h"
#include "shared/protocol/combatant_state.h"

namespace tw::manual {

inline constexpr int kManualSubtabCount = 4;
inline constexpr float kManualStripHeight = 108.0f;
inline constexpr float kTileCardHeight = 84.0f;

// The sub-tab index clamped to 0..3.
int clamp_manual_subtab(int subtab);

// A bordered card at the cursor: a stroke pictogram, the title and the input.
void draw_stroke_tile_card(const char* id, float width, ui::StrokeDiagramKind kind, const char* title,
                           const std::string& input);

// Clamps `subtab` (written back) and draws the tab; a pill click writes it.
// `open_rebind` (may be null) is set when "Rebind Keys [5]" is clicked.
void draw_tome_manual_tab(int& subtab, const CombatantState& state, const input::Keymap& keymap, bool* open_rebind);

}  // namespace tw::manual
