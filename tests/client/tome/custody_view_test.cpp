// The unbound custody stores: the capacity line and bar of the hold with
// crates aboard and of the backpack with carried items, when a transfer is
// offered, and the grid's columns and tile sizes.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "client/tome/custody_view.h"
#include "client/tome/support/test_items.h"
#include "shared/items/item_identity.h"

namespace tw::inv {
namespace {

TEST(CustodyView, CapacityLines) {
    // Four crates in an empty hold: 4 of 64 slots, 88 kg, warp-locked.
    CustodyCapacity c = custody_capacity(kCustodyShipHold, {}, 4, 0);
    EXPECT_EQ(c.line, "Ship Cargo Hold: 4/64 slots  |  88.0/1600.0 kg  [WARP-LOCKED]");
    EXPECT_TRUE(c.warp_locked);
    EXPECT_FLOAT_EQ(c.fill, 4.0f / 64.0f);
    c = custody_capacity(kCustodyShipHold, {}, 0, kShipWarpLockedBit);
    EXPECT_TRUE(c.warp_locked);
    EXPECT_FLOAT_EQ(c.fill, 0.02f);  // never thinner than this
    EXPECT_FALSE(custody_capacity(kCustodyShipHold, {}, 0, 0).warp_locked);
    // The backpack store lists the carried backpack and the intake.
    std::array<InventoryItem, 12> backpack{};
    backpack[0] = test::make_item(kItemCategoryReagent, 4);
    backpack[5] = test::make_item(kItemCategoryPet, 1);
    std::array<InventoryItem, 10> intake{};
    intake[9] = test::make_item(kItemCategoryReagent, 0);
    const std::vector<InventoryItem> list = custody_list(0, {}, &backpack, intake);
    ASSERT_EQ(list.size(), 3u);
    c = custody_capacity(0, list, 9, kShipWarpLockedBit);  // crates count in the hold only
    EXPECT_EQ(c.line, "Unbound Backpack: 3/24 slots  |  0.0/48.0 kg  [100% RAID IMMUNE]");
    EXPECT_FALSE(c.warp_locked);
    EXPECT_EQ(custody_list(2, {test::make_item(1, 0)}, &backpack, intake).size(), 1u);
}

TEST(CustodyView, TransferOffers) {
    const InventoryItem sword = test::make_item(kItemCategoryWeapon, 0);
    const std::vector<InventoryItem> none;
    struct Case { const char* name; InventoryItem sel; bool bound; uint8_t from, to; bool ready; bool want; };
    for (const Case& c : std::initializer_list<Case>{
             {"backpack to the bank", sword, false, 0, 3, true, true},
             {"to the store it is in", sword, false, 2, 2, true, false},
             {"during combat", sword, false, 0, 3, false, false},
             {"a bound selection", sword, true, 0, 3, true, false},
             {"nothing selected", InventoryItem{}, false, 0, 3, true, false},
         })
        EXPECT_EQ(custody_transfer_enabled(c.sel, c.bound, c.from, c.to, c.ready, none), c.want) << c.name;
    const std::vector<InventoryItem> full(24, test::make_item(kItemCategoryReagent, 4));
    EXPECT_FALSE(custody_transfer_enabled(sword, false, 1, 0, true, full)) << "the backpack at its slot limit";
    std::vector<InventoryItem> heavy(23, InventoryItem{});
    heavy.push_back(test::make_item(kItemCategoryArmorPiece, 4, 0x81));  // a gothic breastplate
    const float plate = item_weight_kg(heavy.back());
    std::vector<InventoryItem> near_limit;
    for (float kg = 0; kg + plate <= 48.0f; kg += plate) near_limit.push_back(heavy.back());
    EXPECT_FALSE(custody_transfer_enabled(heavy.back(), false, 1, 0, true, near_limit)) << "over 48 kg";
}

TEST(CustodyView, GridColumnsAndTiles) {
    struct Case { float width; int cols; float tile; };
    for (const Case& c : {Case{290, 4, 68}, Case{500, 7, 66}, Case{100, 4, 20}, Case{1000, 7, 137}}) {
        EXPECT_EQ(grid_columns(c.width), c.cols) << c.width;
        EXPECT_FLOAT_EQ(grid_tile(c.width, c.cols), c.tile) << c.width;
    }
}

}  // namespace
}  // namespace tw::inv
