// Item labels (see item_labels.h).
#include "client/windows/item_labels.h"

#include "client/hud/chat_item_links.h"
#include "shared/items/item_identity.h"

namespace tw {

std::string format_inventory_item_label(const InventoryItem& item) {
    if (item.category == kItemCategoryEmpty) return "Empty";
    std::string label = describe_item_def_link(resolve_intrinsic_item_def_id(item), item.itemSeed).name;
    // The mask drops the field's other bits first, so a reagent whose masked count is 3 ends in "
    // x3", while a count of 1 gets no suffix.
    const unsigned count = item.count & kItemCountMask;
    if (item.category == kItemCategoryReagent && count >= 2) label += " x" + std::to_string(count);
    return label;
}

}  // namespace tw
