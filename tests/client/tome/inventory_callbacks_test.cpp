// What the inventory tab's request functions send: the lock and split
// requests, the item link's room in the chat line, the offer into the first
// empty trade slot.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "client/tome/inventory_callbacks.h"
#include "shared/items/item_identity.h"

namespace tw::inv {
namespace {

TEST(InventoryCallbacks, LockAndSplitRequests) {
    const EquipActionMsg lock = toggle_lock_request(kStoreBackpack, 11);
    EXPECT_EQ(lock.action, 32);
    EXPECT_EQ(lock.store, 2);
    EXPECT_EQ(lock.index, 11);
    EXPECT_EQ(lock.amount, 0);
    const EquipActionMsg split = split_stack_request(kStoreIntake, 4, 3);
    EXPECT_EQ(split.action, 33);
    EXPECT_EQ(split.store, 1);
    EXPECT_EQ(split.index, 4);
    EXPECT_EQ(split.amount, 3);
    // Every other field stays 0 on the wire.
    EquipActionMsg want = split;
    want.action = want.store = want.amount = 0;
    want.index = 0;
    EXPECT_EQ(serialize_equip_action(want), serialize_equip_action(EquipActionMsg{}));
}

TEST(InventoryCallbacks, ItemLinkFitsTheLineOrIsDropped) {
    char line[240] = {};
    ASSERT_TRUE(append_item_link(line, sizeof line, 0xF016, 0));
    EXPECT_STREQ(line, "[item:61462:0] ");
    EXPECT_EQ(std::string(line).size(), 15u);

    EXPECT_FALSE(append_item_link(line, sizeof line, 0, 5));  // definition 0 does nothing
    EXPECT_STREQ(line, "[item:61462:0] ");

    struct Case { size_t before; bool fits; };
    for (const Case c : {Case{223, true}, Case{224, false}, Case{239, false}}) {
        std::string prior(c.before, 'a');
        std::memcpy(line, prior.c_str(), prior.size() + 1);
        EXPECT_EQ(append_item_link(line, sizeof line, 0xF016, 0), c.fits) << c.before;
        EXPECT_EQ(std::string(line), c.fits ? prior + "[item:61462:0] " : prior) << c.before;
    }
    // A line that is not terminated within its buffer is left alone.
    char full[8];
    std::memset(full, 'x', sizeof full);
    EXPECT_FALSE(append_item_link(full, sizeof full, 1, 1));
    EXPECT_EQ(full[7], 'x');
}

TEST(InventoryCallbacks, OfferGoesIntoTheFirstEmptySlot) {
    TradeSyncMsg t;
    t.trade_open = true;
    t.session_id = 77;
    t.revision = 9;
    t.my_offer[0].category = kItemCategoryWeapon;
    t.my_offer[1].category = kItemCategoryReagent;
    TradeActionMsg out;
    ASSERT_TRUE(offer_into_open_trade(true, t, kStoreVault, 7, 0, out));
    EXPECT_EQ(out.action, TradeActionKind::Offer);
    EXPECT_EQ(out.offer_slot, 2);
    EXPECT_EQ(out.store, 0);
    EXPECT_EQ(out.store_slot, 7);
    EXPECT_EQ(out.count, 0);
    EXPECT_EQ(out.session_id, 77u);
    EXPECT_EQ(out.revision, 9u);
    EXPECT_EQ(out.partner_id, 0u);
    EXPECT_EQ(out.gold, 0u);

    TradeActionMsg untouched;
    untouched.store_slot = 555;
    EXPECT_FALSE(offer_into_open_trade(false, t, 0, 7, 0, untouched));  // no trade state
    t.trade_open = false;
    EXPECT_FALSE(offer_into_open_trade(true, t, 0, 7, 0, untouched));  // invitation not accepted
    t.trade_open = true;
    for (InventoryItem& it : t.my_offer) it.category = kItemCategoryPet;
    EXPECT_FALSE(offer_into_open_trade(true, t, 0, 7, 0, untouched));  // all six filled
    EXPECT_EQ(untouched.store_slot, 555);
}

}  // namespace
}  // namespace tw::inv
