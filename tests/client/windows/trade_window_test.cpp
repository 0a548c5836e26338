// The trade banner and window: the gold clamp, the cooldown line, when
// Confirm may be pressed, the reagent split and what the picker lists, and
// through the harness the banner's answers, the clamp applied at once, the
// picker offering into an empty slot, the one cancel a close sends, and
// each of the two trade rows drawing only its own window.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <initializer_list>
#include <string>

#include "client/hud/support/hud_harness.h"
#include "client/windows/item_labels.h"
#include "client/windows/support/panel_rows_run.h"
#include "client/windows/trade_window.h"
#include "shared/items/item_identity.h"

namespace tw::trade {
namespace {

using hud::test::DrawRecord;
using hud::test::HudHarness;

InventoryItem reagent(uint8_t count) {
    InventoryItem it;
    it.category = kItemCategoryReagent;
    it.subtype = 2;
    it.count = count;
    return it;
}

InventoryItem with_def(uint16_t def) {
    InventoryItem it = reagent(1);
    it.itemDefId = def;
    return it;
}

TEST(TradeRules, GoldCooldownConfirmSplitAndPicker) {
    struct Gold { int64_t entry; uint32_t own; int32_t want; };
    for (const Gold& g : std::initializer_list<Gold>{
             {50, 100, 50}, {5000, 100, 100}, {-7, 100, 0}, {10, 0, 0}, {3000000000LL, 4000000000u, 2000000000}})
        EXPECT_EQ(clamp_trade_gold(g.entry, g.own), g.want) << g.entry << " of " << g.own;

    struct Cool { uint16_t ticks; float countdown; const char* want; };
    for (const Cool& c : std::initializer_list<Cool>{
             {90, 0.0f, "Anti-Scam Review Cooldown: 1.5s before Confirm"},
             {6, 2.0f, "Anti-Scam Review Cooldown: 2.0s before Confirm"},
             {0, 2.0f, ""},
             {0, 0.0f, ""}})
        EXPECT_EQ(cooldown_line(c.ticks, c.countdown), c.want) << c.ticks;

    struct Confirm { bool mine, theirs; uint16_t ticks; bool confirmed, want; };
    for (const Confirm& c : std::initializer_list<Confirm>{{true, true, 0, false, true},
                                                           {true, true, 90, false, false},
                                                           {true, false, 0, false, false},
                                                           {false, true, 0, false, false},
                                                           {true, true, 0, true, false}}) {
        TradeSyncMsg s;
        s.my_locked = c.mine;
        s.partner_locked = c.theirs;
        s.review_cooldown = c.ticks;
        s.my_confirmed = c.confirmed;
        EXPECT_EQ(confirm_enabled(s), c.want);
    }

    struct Split { InventoryItem item; int32_t split; uint8_t want; };
    InventoryItem sword;
    sword.category = kItemCategoryWeapon;
    sword.count = 1;
    // Only the count byte's low seven bits are the stack: a flagged stack of
    // five offers no split of ten, a flagged one of thirty a split of twelve.
    InventoryItem flagged_five = reagent(0x80 | 5), flagged_thirty = reagent(0x80 | 30);
    for (const Split& c : std::initializer_list<Split>{
             {reagent(30), 0, 0}, {reagent(30), 12, 12}, {reagent(30), 40, 0}, {reagent(30), 30, 0}, {sword, 12, 0},
             {flagged_five, 10, 0}, {flagged_thirty, 12, 12}, {reagent(0x80 | 1), 1, 0}})
        EXPECT_EQ(offer_split(c.item, c.split), c.want) << int(c.item.count) << " split " << c.split;

    // Picker rows: "[store #n] label" and the count of a stack of two or more.
    EXPECT_EQ(trade_pick_row_text("Pack", 2, reagent(12)), "[Pack #3] " + format_inventory_item_label(reagent(12)) + " (x12)");
    EXPECT_EQ(trade_pick_row_text("Vault", 0, reagent(1)), "[Vault #1] " + format_inventory_item_label(reagent(1)));
    EXPECT_EQ(trade_pick_row_text("Unbanked", 9, sword), "[Unbanked #10] " + format_inventory_item_label(sword));
    InventoryItem five_swords = sword;
    five_swords.count = 5;
    EXPECT_EQ(trade_pick_row_text("Pack", 0, five_swords).substr(trade_pick_row_text("Pack", 0, five_swords).size() - 5),
              " (x5)");

    EXPECT_TRUE(picker_lists(reagent(3), false));
    EXPECT_FALSE(picker_lists(reagent(3), true)) << "a locked place";
    EXPECT_FALSE(picker_lists(InventoryItem{}, false)) << "an empty place";
    EXPECT_FALSE(picker_lists(with_def(0xF058), false)) << "the crag map never trades";
    EXPECT_FALSE(picker_lists(with_def(0xF066), false)) << "the barrow sigil never trades";
}

struct TradeRun {
    HudHarness h;
    TradeSyncMsg sync;
    TradeUiState ui;
    TradeView v;
    std::array<InventoryItem, kIntakePlaces> intake{};
    std::vector<TradeActionMsg> out;

    TradeRun() {
        v.welcomed = v.received = true;
        v.sync = &sync;
        v.own_gold = 100;
        v.intake = intake.data();
        sync.session_id = 9;
        sync.partner_id = 55;
        sync.revision = 4;
    }
    DrawRecord frame(ImVec2 mouse = ImVec2(-1, -1), bool down = false) {
        ImGui::GetIO().MouseDown[0] = down;
        h.new_frame(1.0f / 60.0f, mouse);
        const hud::HudFrame f = hud::begin_hud_frame(ImVec2(h.width(), h.height()), false, ArenaId::GraveyardHub, 0.0);
        out.clear();
        draw_trade_invite_banner(f, v, out);
        draw_trade_window(f, v, ui, 1.0f / 60.0f, out);
        h.end_frame();
        ImGui::GetIO().MouseDown[0] = false;
        return h.rendered();
    }
    // Clicks the first text equal to `label`.
    std::vector<TradeActionMsg> click(const DrawRecord& d, const std::string& label) {
        const hud::test::DrawnText* t = d.text(label);
        const ImVec2 at = t == nullptr ? ImVec2(-100, -100) : ImVec2(t->pos.x + 6, t->pos.y + 6);
        frame(at);
        frame(at, true);
        frame(at);
        return out;
    }
};

TEST(TradeDraw, TheInviteBannerAnswers) {
    TradeRun r;
    r.sync.incoming_invite = true;
    r.frame();
    DrawRecord d = r.frame();
    EXPECT_NE(d.text_containing("Nearby Warrior wants to trade"), nullptr) << d.all_texts();
    std::vector<TradeActionMsg> sent = r.click(d, "Accept Trade");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].action, TradeActionKind::Accept);
    EXPECT_EQ(sent[0].session_id, 9u);
    EXPECT_EQ(sent[0].partner_id, 55u);
    sent = r.click(d, "Decline");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].action, TradeActionKind::Decline);

    r.v.tome_open = true;
    d = r.frame();
    EXPECT_EQ(d.text("Proximity Trade Invite"), nullptr) << "the tome hides it";
}

TEST(TradeDraw, CooldownClampPickerAndCancel) {
    TradeRun r;
    r.sync.trade_open = true;
    r.sync.partner_name = "Bob";
    r.sync.my_locked = r.sync.partner_locked = true;
    r.sync.review_cooldown = 90;
    r.ui.review_countdown_s = 1.5f;
    r.ui.gold_entry = 5000;  // more than the 100 owned
    r.intake[0] = with_def(0xF058);
    r.intake[1] = reagent(30);
    r.frame();
    DrawRecord d = r.frame();
    EXPECT_EQ(r.ui.gold_entry, 100) << "clamped to the own gold at once";
    EXPECT_NE(d.text("Anti-Scam Review Cooldown: 1.5s before Confirm"), nullptr) << d.all_texts();
    EXPECT_TRUE(r.click(d, "Confirm Trade").empty()) << "disabled while the sync's cooldown runs";
    for (int i = 0; i < 200; ++i) r.frame();
    EXPECT_FLOAT_EQ(r.ui.review_countdown_s, 0.0f);
    d = r.frame();
    EXPECT_TRUE(r.click(d, "Confirm Trade").empty()) << "the local countdown alone never enables it";
    r.sync.review_cooldown = 0;
    d = r.frame();
    std::vector<TradeActionMsg> sent = r.click(d, "Confirm Trade");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].action, TradeActionKind::Confirm);
    EXPECT_EQ(sent[0].revision, 4u);

    // An empty own slot opens the picker; the quest map is not listed.
    r.click(d, "Offer");
    EXPECT_TRUE(r.ui.picker_open);
    EXPECT_EQ(r.ui.picker_slot, 0);
    d = r.frame();
    EXPECT_NE(d.text("Pick Unlocked Item for Trade Slot #1"), nullptr) << d.all_texts();
    EXPECT_EQ(d.text_containing("Unbanked #1"), nullptr) << "the quest map never shows";
    r.ui.reagent_split = 12;
    const hud::test::DrawnText* row = d.text_containing("Unbanked #2");
    ASSERT_NE(row, nullptr) << d.all_texts();
    sent = r.click(d, row->text);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].action, TradeActionKind::Offer);
    EXPECT_EQ(sent[0].store, static_cast<uint8_t>(TradeStore::Intake));
    EXPECT_EQ(sent[0].store_slot, 1);
    EXPECT_EQ(sent[0].offer_slot, 0);
    EXPECT_EQ(sent[0].count, 12);
    EXPECT_FALSE(r.ui.picker_open);

    d = r.frame();
    sent = r.click(d, "Cancel Trade");
    ASSERT_EQ(sent.size(), 1u) << "one cancel";
    EXPECT_EQ(sent[0].action, TradeActionKind::Cancel);
    EXPECT_EQ(sent[0].session_id, 9u);
}

// The two sides are the table's columns "Your Offer" and "Partner Offer",
// of equal stretch width, with no header row drawn.
TEST(TradeDraw, TheSidesAreNamedColumnsOfEqualWidth) {
    TradeRun r;
    r.sync.trade_open = true;
    r.frame();
    const DrawRecord d = r.frame();
    const ImGuiTable* table = nullptr;
    ImGuiContext& g = *ImGui::GetCurrentContext();
    for (int i = 0; i < g.Tables.GetMapSize(); ++i)
        if (ImGuiTable* t = g.Tables.TryGetMapData(i); t != nullptr && t->ColumnsCount == 2) table = t;
    ASSERT_NE(table, nullptr);
    EXPECT_STREQ(ImGui::TableGetColumnName(table, 0), "Your Offer");
    EXPECT_STREQ(ImGui::TableGetColumnName(table, 1), "Partner Offer");
    EXPECT_NEAR(table->Columns[0].WidthGiven, table->Columns[1].WidthGiven, 1.0f);
    EXPECT_EQ(d.text("Partner Offer"), nullptr) << "no header row";
}

// Each of the two trade rows draws its own window and not the other's: the
// invite row the banner of an invite, the window row the window of an open
// trade.
TEST(TradeDraw, EachRowDrawsItsOwnWindow) {
    for (const hud::HudRow row : {hud::HudRow::TradeInvite, hud::HudRow::TradeWindow}) {
        for (const bool open : {false, true}) {
            test::PanelRowsRun r;
            r.s->panels.trade_received = true;
            TradeSyncMsg& sync = r.s->panels.trade;
            sync.session_id = 9;
            sync.partner_id = 55;
            sync.partner_name = "Bob";
            sync.incoming_invite = !open;
            sync.trade_open = open;
            const DrawRecord d = r.frames(draw_trade_row, row);
            const bool invite_row = row == hud::HudRow::TradeInvite;
            EXPECT_EQ(d.text("Proximity Trade Invite") != nullptr, invite_row && !open) << open << "\n" << d.all_texts();
            EXPECT_EQ(d.text_containing("Trade with Bob") != nullptr, !invite_row && open) << open << "\n" << d.all_texts();
        }
    }
}

// The trade row reads the player's own gold and stores from the latest
// snapshot: the wallet in the viewer value (not the sea registrar's copy,
// which only a registrar reply fills) and the backpack's 12 places beside
// the intake and the vault, so a pack item can be offered.
TEST(TradeDraw, TheRowOffersTheSnapshotsGoldAndPack) {
    test::PanelRowsRun r;
    r.s->panels.trade_received = true;
    TradeSyncMsg& sync = r.s->panels.trade;
    sync.session_id = 9;
    sync.partner_id = 55;
    sync.revision = 4;
    sync.trade_open = true;
    r.s->panels.registrar.wallet_gold = 0;  // no registrar reply yet
    r.s->current.held = true;
    WorldSnapshotMsg& snap = r.s->current.snapshot;
    snap.viewer_value = 730;
    snap.equipped_items[3] = reagent(30);
    r.trade_ui.gold_entry = 500;
    r.s->panels.trade_gold_entry = 500;
    DrawRecord d = r.frames(draw_trade_row, hud::HudRow::TradeWindow);
    EXPECT_NE(d.text("Gold (Max 730):"), nullptr) << d.all_texts();
    EXPECT_EQ(r.s->panels.trade_gold_entry, 500u) << "within the snapshot's wallet, the typed gold stands";

    // Click the first empty own slot, then the pack row the picker lists.
    const PanelRowsRefs refs{*r.s, r.keys, r.dismissed, r.quest_log_open, r.quest_dialog_open, r.trade_ui, false,
                             nullptr, nullptr, [] {}};
    std::vector<TradeActionMsg> sent;
    auto frame = [&](ImVec2 mouse, bool down) {
        ImGui::GetIO().MouseDown[0] = down;
        r.h.new_frame(1.0f / 60.0f, mouse);
        draw_trade_row(refs, hud::begin_hud_frame(ImVec2(r.h.width(), r.h.height()), false, ArenaId::GraveyardHub, 0.0),
                       hud::HudRow::TradeWindow);
        r.h.end_frame();
        ImGui::GetIO().MouseDown[0] = false;
        return r.h.rendered();
    };
    auto click = [&](const DrawRecord& at_rec, const std::string& label) {
        const hud::test::DrawnText* t = at_rec.text(label);
        const ImVec2 at = t == nullptr ? ImVec2(-100, -100) : ImVec2(t->pos.x + 6, t->pos.y + 6);
        frame(at, false);
        frame(at, true);
        frame(at, false);
    };
    click(d, "Offer");
    d = frame(ImVec2(-1, -1), false);
    const hud::test::DrawnText* row = d.text_containing("[Pack #4]");
    ASSERT_NE(row, nullptr) << "the pack's places are listed\n" << d.all_texts();
    click(d, row->text);
    // The offer went out through the session; the row's own record of it is
    // the picker closing on the pack row.
    EXPECT_FALSE(r.s->panels.trade_offer_picker);
}

}  // namespace
}  // namespace tw::trade
