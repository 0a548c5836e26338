#pragma once
// What the turntable column offers for the selected item: lock or unlock its
// place, split a reagent stack, offer it into an open trade, bind it to the
// ossuary or cleanse a one-of-one mythic back into the bag, and in touch mode
// a one-tap equip and the altar-salvage and exchange quotes. Every change is
// a request; the splitter and the status line are the only state.
#include <cstdint>
#include <vector>

#include "client/tome/inventory_callbacks.h"
#include "client/tome/inventory_tab.h"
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

// Drawn in the turntable column below the item's description.
void draw_item_actions(RpgInventoryUiState& ui, const CombatantState& warrior, bool on_safe_ground,
                       const RpgInventoryCallbacks& cb);

}  // namespace tw::inv
