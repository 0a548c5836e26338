// The turntable column's item actions: the lock store and lock bits of a
// place, the salvage yield, the cleanse room of custody store 0, the bind
// and cleanse requests, and through the whole tab the stack splitter and a
// locked stack's buttons.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "client/tome/item_actions.h"
#include "client/tome/support/tab_run.h"
#include "shared/items/item_identity.h"

namespace tw::inv {
namespace {

using test::DrawnText;
using test::DrawRecord;
using test::TabRun;

TEST(ItemActions, LockBitsSalvageAndCleanseRoom) {
    RpgInventoryCallbacks cb;
    cb.vault_locks = uint64_t{1} << 63;
    cb.backpack_locks = 1u << 11;
    cb.intake_locks = 0xFFFF;
    uint8_t store = 9;
    EXPECT_TRUE(lock_store_of(DragOriginKind::Backpack, store));
    EXPECT_EQ(store, kStoreBackpack);
    EXPECT_FALSE(lock_store_of(DragOriginKind::Equipped, store));
    EXPECT_TRUE(place_locked(cb, DragOriginKind::Vault, 63));
    EXPECT_FALSE(place_locked(cb, DragOriginKind::Vault, 64));  // beyond the mask: unlocked
    cb.vault_locks = ~uint64_t{0};
    EXPECT_FALSE(place_locked(cb, DragOriginKind::Vault, 64));
    EXPECT_TRUE(place_locked(cb, DragOriginKind::Backpack, 11));
    EXPECT_FALSE(place_locked(cb, DragOriginKind::Intake, 10));
    struct Case { uint16_t special; int pct; };
    for (const Case& c : std::initializer_list<Case>{{0, 44}, {8, 46}, {9, 40}, {1, 41}, {2, 42}, {4, 43}})
        EXPECT_EQ(salvage_percent(c.special), c.pct) << c.special;
    const InventoryItem sword = test::make_item(kItemCategoryWeapon, 0);
    std::vector<InventoryItem> store0(23, test::make_item(kItemCategoryReagent, 4));
    EXPECT_TRUE(cleanse_room(store0, sword));
    store0.push_back(test::make_item(kItemCategoryReagent, 4));
    EXPECT_FALSE(cleanse_room(store0, sword)) << "24 items already";
    store0.assign(30, InventoryItem{});  // empty places do not count
    EXPECT_TRUE(cleanse_room(store0, sword));
    const InventoryItem zweihander = test::make_item(kItemCategoryWeapon, 1);
    std::vector<InventoryItem> heavy(static_cast<size_t>(48.0f / item_weight_kg(zweihander)), zweihander);
    EXPECT_FALSE(cleanse_room(heavy, zweihander)) << "past 48 kg";
}

TEST(ItemActions, BindAndCleanseRequests) {
    RpgInventoryUiState ui;
    ui.selected_item = test::make_item(kItemCategoryWeapon, 0);
    ui.sel_store = 3;
    ui.sel_one_of_one = 1;
    ui.sel_store_index = 17;
    ui.sel_ossuary_index = 5;
    const EquipActionMsg bind = bind_to_ossuary_request(ui);
    EXPECT_EQ(bind.action, test::action_of(EquipActionKind::BindToOssuary));
    EXPECT_EQ(bind.choice, 3);
    EXPECT_EQ(bind.store, 1);
    EXPECT_EQ(bind.index, 17);
    EXPECT_EQ(bind.item_def_id, resolve_intrinsic_item_def_id(ui.selected_item));
    const EquipActionMsg cleanse = cleanse_mythic_request(ui);
    EXPECT_EQ(cleanse.action, test::action_of(EquipActionKind::CleanseBoundMythic));
    EXPECT_EQ(cleanse.index, 5);
    EXPECT_EQ(cleanse.choice, 0);
    EXPECT_EQ(cleanse.item_def_id, bind.item_def_id);
}

TEST(ItemActions, SplitterHalvesAStackAndALockedStackOffersOnlyUnlock) {
    TabRun r;
    r.backpack[1] = test::make_item(kItemCategoryReagent, 4, 0, 0, 7);
    const auto select_stack = [&r] {
        r.ui.selected_item = r.backpack[1];
        r.ui.selection_valid = 1;
        r.ui.sel_origin = static_cast<uint8_t>(DragOriginKind::Backpack);
        r.ui.sel_index = 1;
    };
    select_stack();
    DrawRecord d = r.frame();
    ASSERT_NE(d.text("Split Stack"), nullptr) << d.all_texts();
    ASSERT_NE(d.text("Lock Item"), nullptr);
    r.click(TabRun::on(d.text("Split Stack")));
    EXPECT_EQ(r.ui.split_open, 1);
    EXPECT_EQ(r.ui.split_quantity, 3);
    EXPECT_EQ(r.ui.split_count, 7);
    d = r.frame();
    EXPECT_NE(d.text_containing("(1..6)"), nullptr) << d.all_texts();
    const DrawnText* confirm = d.text("Confirm Split");
    ASSERT_NE(confirm, nullptr) << d.all_texts();
    r.click(TabRun::on(confirm));
    ASSERT_EQ(r.splits.size(), 1u);
    EXPECT_EQ(r.splits[0], (std::array<int, 3>{kStoreBackpack, 1, 3}));
    EXPECT_EQ(r.ui.split_open, 0);
    // Locked: "Unlock Item", and neither split nor trade.
    r.extra.backpack_locks = 1u << 1;
    r.extra.trade_open = 1;
    r.extra.on_offer_trade = [](uint8_t, uint16_t, uint8_t) {};
    select_stack();
    d = r.frame();
    EXPECT_NE(d.text("Unlock Item"), nullptr) << d.all_texts();
    EXPECT_EQ(d.text("Split Stack"), nullptr);
    EXPECT_EQ(d.text("Offer Trade"), nullptr);
    r.extra.backpack_locks = 0;
    d = r.frame();
    EXPECT_NE(d.text("Offer Trade"), nullptr);
    // A stack of two splits; a stack of one has nothing to split.
    r.backpack[1].count = 2;
    select_stack();
    d = r.frame();
    EXPECT_NE(d.text("Split Stack"), nullptr);
    r.backpack[1].count = 1;
    select_stack();
    d = r.frame();
    EXPECT_EQ(d.text("Split Stack"), nullptr);
}

}  // namespace
}  // namespace tw::inv
