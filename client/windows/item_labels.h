#pragma once
// The one-line label of an item in the HUD's item lists.
#include <string>

#include "shared/protocol/records.h"

namespace tw {

// "Empty" for an empty slot; else the item's display name (by its
// definition id and special flag), and for a reagent of two or more " x"
// and the count.
std::string format_inventory_item_label(const InventoryItem& item);

}  // namespace tw
