#pragma once
// The bag column's two item-less tabs. The abilities grid offers every action
// that is not an item (stances, ammunition and spin planes, spell elements
// and casts, squad orders, the grappling hook and three tools) as tiles the
// player drags onto the class action bar; the tab's drag protocol and the
// drop rules decide what a drop sends. The wardrobe picks the crown and
// mantle, wears bling pieces, unlocks them for gold and sets two display
// switches; it sends single requests and shows only what the last snapshot
// says, so a choice highlights once the server has applied it.
#include <cstdint>

#include "client/platform/imgui_compat.h"
#include "client/tome/inventory_callbacks.h"
#include "client/tome/inventory_rules.h"
#include "shared/items/bling_catalog.h"
#include "shared/items/item_identity.h"
#include "shared/protocol/combatant_state.h"

namespace tw::inv {

// One tile of the abilities grid.
struct AbilityTile {
    IconTileId tile;
    ItemRarity rarity;       // colours the rim as it would an item's
    const char* label;       // drawn on the tile
    const char* name;
    const char* tooltip;
    DragOriginKind origin;   // Ability or Tool
    ActionSlotSpec action;   // what the tile puts on the bar
};
inline constexpr size_t kAbilityTileCount = 23;
extern const AbilityTile kAbilityTiles[kAbilityTileCount];
// The source slot every ability tile's drag names (the bag column).
inline constexpr UiSlotKind kAbilityDragSourceSlot = kSlotBag;

// The grid's columns for an available width (4-7) and its tile side.
int abilities_grid_columns(float width);
float abilities_tile_side(float width, int columns);

// The warrior's vanity choices as one loadout, and the requests the wardrobe sends.
struct VanityChoice {
    uint8_t crown = 0;        // 0 none, 1-4 the crowns
    uint8_t mantle = 0;       // 0 none, 1 the founder's shroud
    uint32_t bling_mask = 0;  // bit i: catalogue piece i worn
    uint8_t flags = 0;        // bit 0: hide the combat helm while safe or sheathed
};
inline constexpr uint8_t kVanityHideHelmBit = 1u << 0;
inline constexpr uint16_t kVanityShroudUnlockBit = 1u << 8;
inline constexpr uint8_t kCrownFirst = 1, kCrownLast = 4;
VanityChoice vanity_of(const CombatantState& warrior);
// Action 23: the whole loadout.
EquipActionMsg vanity_request(const VanityChoice& v);
// Action 24: unlock catalogue piece `id`.
EquipActionMsg bling_unlock_request(uint8_t id);

// Drawn by the bag column after its tab row, in the inventory table's second
// column. A press on a tile makes it the tab's pending drag (the drag flag
// cleared). `height`: the grid's height below its title line.
void draw_abilities_grid(DragPayload& drag, ImVec2& drag_start, uint8_t& dragging, ImTextureID atlas, float height);
inline constexpr float kAbilitiesTitleRoom = 24.0f;  // the title line above the grid
void draw_vanity_wardrobe(const CombatantState& warrior, const RpgInventoryCallbacks& cb, bool touch);

}  // namespace tw::inv
