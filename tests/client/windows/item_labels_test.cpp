/*
 * Runs a table of inventory items through format_inventory_item_label and compares the text: the
 * name, and a count for reagents above one.
 */
#include "client/windows/item_labels.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

TEST(ItemLabels, NameAndReagentCount) {
    struct Case {
        const char* name;
        InventoryItem item;
        const char* want;
    };
    // The first field, 0, makes a slot empty despite its count of 9. 0x82 is 0x80 + 2, hence "x2".
    // The fifth field can override the name.
    const Case cases[] = {
        {"an empty slot", {0, 4, 0, 9, 0xF001, 0}, "Empty"},
        {"one reagent: its name alone", {4, 4, 0, 1, 0, 0}, "Ossuary Charcoal"},
        {"twelve reagents", {4, 4, 0, 12, 0, 0}, "Ossuary Charcoal x12"},
        {"the count's top bit is not counted", {4, 0, 0, 0x82, 0, 0}, "Bone-Dust x2"},
        {"0x81 is one", {4, 0, 0, 0x81, 0, 0}, "Bone-Dust"},
        {"a weapon of five has no count", {1, 0, 0, 5, 0, 0}, "Arming Sword"},
        {"a stored id names the item", {4, 0, 0, 1, 0xF02D + 8, 0}, "Skull-Pitch Lamp-Oil Flask"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_inventory_item_label(c.item), c.want) << c.name;
}

}  // namespace
}  // namespace tw
