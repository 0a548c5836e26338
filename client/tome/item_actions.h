#pragma once
// What the turntable column offers for the selected item: lock or unlock its
// place, split a reagent stack, offer it into an open trade, bind it to the
// ossuary or cleanse a one-of-one mythic back into the bag, and in touch mode
// a one-tap equip and the altar-salvage and exchange quotes. Every change is
// a request; the splitter and the status line are the only state.
#include <cstdint>
#include <string>
#include <vector>

#include "client/tome/inventory_callbacks.h"
#include "client/tome/inventory_tab.h"
#include "client/tome/item_description.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/records.h"

namespace tw::inv {

// The lock store of a place by its origin (vault 0, intake 1, backpack 2);
// false for origins without locks.
bool lock_store_of(DragOriginKind origin, uint8_t& store);
// Whether the place's lock bit is set; places beyond the mask are unlocked.
bool place_locked(const RpgInventoryCallbacks& cb, DragOriginKind origin, uint16_t index);
// The altar's reagent yield in per cent (40-46) by the item's special value.
int salvage_percent(uint16_t special);
// Whether custody store 0 has room for one more item: at most 24 items and 48 kg.
inline constexpr size_t kCleanseStoreSlots = 24;
inline constexpr float kCleanseStoreMass_kg = 48.0001f;
bool cleanse_room(const std::vector<InventoryItem>& store, const InventoryItem& item);
// Action 34 binds the selection; action 36 cleanses it.
EquipActionMsg bind_to_ossuary_request(const RpgInventoryUiState& ui);
EquipActionMsg cleanse_mythic_request(const RpgInventoryUiState& ui);

// The stat bars of an item in the selected box or in the equipped box: a
// weapon's reach, timings (selected box only) and damage, or an armour
// piece's ward and aether flow; none for other items. `fraction` is the
// bar's fill before the draw's 0.04-1 clamp.
enum class InfoBox : uint8_t { Selected, Equipped };
struct ItemStatBar {
    const char* label = "";
    std::string value;
    float fraction = 0.0f;
    uint32_t colour = 0;
};
std::vector<ItemStatBar> item_stat_bars(const InspectedItemTelemetry& d, InfoBox box);
// One bar at the cursor across the full available width, 14 pixels high.
inline constexpr float kStatBarHeight = 14.0f;
inline constexpr float kStatBarMinFill = 0.04f;
void draw_stat_bar(ImDrawList* dl, const char* label, const char* value, float fraction, uint32_t colour);
// The selected box's height: with an equipped box below it, 0.58 of the
// column (at least 185 pixels); alone, the whole column.
inline constexpr float kSelectedBoxShare = 0.58f, kSelectedBoxMin = 185.0f;
float selected_box_height(bool compared, float available);

// Drawn in the turntable column below the item's description.
void draw_item_actions(RpgInventoryUiState& ui, const CombatantState& warrior, bool on_safe_ground,
                       const RpgInventoryCallbacks& cb);

}  // namespace tw::inv
