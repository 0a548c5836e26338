// The turntable column's item actions: the lock store and lock bits of a
// place, the salvage yield, the cleanse room of custody store 0, the bind
// and cleanse requests, and through the whole tab the stack splitter and a
// locked stack's buttons.
#include <gtest/gtest.h>

#include <cmath>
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

// The action buttons' frames, 26 px high: lock 96, split 92, trade 94, and in
// the splitter confirm 112 and cancel 68.
TEST(ItemActions, ButtonSizes) {
    TabRun r;
    r.backpack[1] = test::make_item(kItemCategoryReagent, 4, 0, 0, 7);
    r.ui.selected_item = r.backpack[1];
    r.ui.selection_valid = 1;
    r.ui.sel_origin = static_cast<uint8_t>(DragOriginKind::Backpack);
    r.ui.sel_index = 1;
    r.extra.trade_open = 1;
    r.extra.on_offer_trade = [](uint8_t, uint16_t, uint8_t) {};
    struct Size { const char* label; float w; };
    const auto check = [](const DrawRecord& d, std::initializer_list<Size> sizes) {
        for (const Size& s : sizes) {
            const DrawnText* t = d.last_text(s.label);
            ASSERT_NE(t, nullptr) << s.label << "\n" << d.all_texts();
            const hud::test::DrawnShape* f = d.frame_around(*t);
            ASSERT_NE(f, nullptr) << s.label;
            EXPECT_FLOAT_EQ(f->max.x - f->min.x, s.w) << s.label;
            EXPECT_FLOAT_EQ(f->max.y - f->min.y, 26.0f) << s.label;
        }
    };
    DrawRecord d = r.frame();
    check(d, {{"Lock Item", 96}, {"Split Stack", 92}, {"Offer Trade", 94}});
    r.click(TabRun::on(d.text("Split Stack")));
    d = r.frame();
    check(d, {{"Confirm Split", 112}, {"Cancel", 68}});
    r.extra.backpack_locks = 1u << 1;
    check(r.frame(), {{"Unlock Item", 96}});
}

// The stat bars' rows: values, fills and colours of each box; the timing bar
// only in the selected box; none for an item that is neither weapon nor armour.
TEST(ItemActions, StatBarRowsForWeaponsAndArmour) {
    InspectedItemTelemetry w;
    w.weapon_stats = 1;
    w.reach_m = 1.3f;
    w.windup_s = 0.4f, w.release_s = 0.3f, w.recovery_s = 0.5f;  // 1.2 s in all
    w.slash = 40.0f, w.overhead = 64.0f, w.stab = 20.0f;
    std::vector<ItemStatBar> b = item_stat_bars(w, InfoBox::Selected);
    ASSERT_EQ(b.size(), 3u);
    const struct {
        const char* label;
        const char* value;
        float fraction;
        uint32_t colour;
    } selected[] = {{"Reach", "1.30 m", 0.65f, 0xD2ABA09C},
                    {"Wind/Rel/Rec", "400 / 300 / 500 ms", 0.55f, 0xEB261C94},
                    {"Slash/Ovh/Stab", "40 / 64 / 20", 0.8f, 0xFF392DE1}};
    for (size_t i = 0; i < b.size(); ++i) {
        EXPECT_STREQ(b[i].label, selected[i].label);
        EXPECT_EQ(b[i].value, selected[i].value);
        EXPECT_NEAR(b[i].fraction, selected[i].fraction, 1e-5f) << b[i].label;
        EXPECT_EQ(b[i].colour, selected[i].colour) << b[i].label;
    }
    // 1.6 s or more of timings fills the bar to 0.15.
    w.recovery_s = 0.9f;
    EXPECT_NEAR(item_stat_bars(w, InfoBox::Selected)[1].fraction, 0.15f, 1e-6f);
    w.recovery_s = 3.0f;
    EXPECT_NEAR(item_stat_bars(w, InfoBox::Selected)[1].fraction, 0.15f, 1e-6f);
    b = item_stat_bars(w, InfoBox::Equipped);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_STREQ(b[1].label, "Slash/Ovh/Stab");
    EXPECT_EQ(b[0].colour, 0xD294867Eu);
    EXPECT_EQ(b[1].colour, 0xE63E36B6u);

    InspectedItemTelemetry a;
    a.ward_stats = 1;
    a.ward_pct = 38.0f;
    const struct {
        float aether, fraction;
        const char* value;
    } aether[] = {{-9.0f, 0.125f, "-9%"}, {-20.0f, 0.1f, "-20%"}, {6.0f, 0.75f, "+6%"}, {30.0f, 1.0f, "+30%"}};
    for (const auto& c : aether) {
        a.aether_pct = c.aether;
        b = item_stat_bars(a, InfoBox::Selected);
        ASSERT_EQ(b.size(), 2u);
        EXPECT_STREQ(b[0].label, "Physical Ward");
        EXPECT_EQ(b[0].value, "38%");
        EXPECT_NEAR(b[0].fraction, 0.4f, 1e-6f);
        EXPECT_EQ(b[0].colour, 0xFF392DE1u);
        EXPECT_STREQ(b[1].label, "Aether Flow");
        EXPECT_EQ(b[1].value, c.value);
        EXPECT_NEAR(b[1].fraction, c.fraction, 1e-6f) << c.aether;
        EXPECT_EQ(b[1].colour, 0xD7ABA09Cu);
    }
    EXPECT_EQ(item_stat_bars(a, InfoBox::Equipped)[1].colour, 0xD294867Eu);
    EXPECT_TRUE(item_stat_bars(InspectedItemTelemetry{}, InfoBox::Selected).empty());
    // The selected box's height: 0.58 of the column, at least 185, or all of it.
    EXPECT_FLOAT_EQ(selected_box_height(true, 500.0f), 290.0f);
    EXPECT_FLOAT_EQ(selected_box_height(true, 200.0f), 185.0f);
    EXPECT_FLOAT_EQ(selected_box_height(false, 200.0f), 200.0f);
}

// Drawn: a selected armour piece's ward bar fills 40 / 95 of its frame; a
// selected reagent has no comparison, so no equipped box, and unbanked it
// says so in place of the comparison line.
TEST(ItemActions, StatBarFillsItsShareAndAReagentHasNoEquippedBox) {
    TabRun r;
    r.ui.selected_item = r.vault[2];  // the Iron Rib Cuirass: 40% ward
    r.ui.selection_valid = 1;
    r.ui.sel_origin = static_cast<uint8_t>(DragOriginKind::Vault);
    r.ui.sel_index = 2;
    DrawRecord d = r.frame();
    // A bar's shapes: 14 pixels high (its frame's outline a pixel more).
    const auto bar_shape = [&d](uint32_t colour) -> const hud::test::DrawnShape* {
        for (const hud::test::DrawnShape& s : d.shapes)
            if (s.colour == hud::test::unpack(colour) && std::fabs(s.max.y - s.min.y - kStatBarHeight) <= 1.5f)
                return &s;
        return nullptr;
    };
    const hud::test::DrawnShape* frame = bar_shape(0xFF362B2A);
    const hud::test::DrawnShape* fill = bar_shape(0xFF392DE1);
    ASSERT_NE(frame, nullptr) << d.all_texts();
    ASSERT_NE(fill, nullptr);
    const float w = frame->max.x - frame->min.x, f = fill->max.x - fill->min.x;
    EXPECT_NEAR(f / w, 40.0f / 95.0f, 0.02f) << f << " of " << w;
    EXPECT_NEAR(fill->max.y - fill->min.y, kStatBarHeight, 1.0f);
    EXPECT_NE(d.text_containing("CURRENTLY EQUIPPED"), nullptr);
    r.ui.selected_item = r.intake[2];  // Kiln Charcoal
    r.ui.sel_origin = static_cast<uint8_t>(DragOriginKind::Intake);
    r.ui.selected_unbanked = 1;
    d = r.frame();
    EXPECT_NE(d.text("SELECTED ITEM"), nullptr) << d.all_texts();
    EXPECT_NE(d.text("UNBANKED - Auto-banks when safe"), nullptr) << d.all_texts();
    EXPECT_EQ(d.text_containing("CURRENTLY EQUIPPED"), nullptr);
    EXPECT_EQ(bar_shape(0xFF362B2A), nullptr);
}

}  // namespace
}  // namespace tw::inv
