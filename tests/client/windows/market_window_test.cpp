// The market window read back from its draw lists: the rows' lines, the
// button amounts, and the callbacks a click calls.
#include "client/windows/market_window.h"

#include "client/hud/support/hud_harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw::market_ui {
namespace {

using hud::test::DrawRecord;
using hud::test::HudHarness;

// A window with its state and callbacks, where every callback appends a line to one list, so a
// test can check order and arguments together. The callbacks capture this object, so a copied run
// would still write into the first one.
struct MarketRun {
    HudHarness h;
    AuctionHouseUiState st;
    std::vector<std::string> calls;
    AuctionHouseUiCallbacks cb;

    MarketRun() {
        st.open_at_station("hub-exchange", "Hub Exchange", 0, 0);
        cb.refresh = [this] { calls.push_back("refresh"); };
        cb.buy = [this](const std::string& id) { calls.push_back("buy " + id); };
        cb.bid = [this](const std::string& id, int32_t g) { calls.push_back("bid " + id + " " + std::to_string(g)); };
        cb.buyout = [this](const std::string& id) { calls.push_back("buyout " + id); };
        cb.claim = [this](const std::string& id, const char* s) { calls.push_back("claim " + id + " " + s); };
    }
    DrawRecord frame(ImVec2 mouse = ImVec2(-1, -1), bool down = false) {
        // The button is set before the new frame, where ImGui compares it with the last one, and
        // let go afterwards so the next frame starts with it up.
        ImGui::GetIO().MouseDown[0] = down;
        h.new_frame(1.0f / 60.0f, mouse);
        render_auction_house_modal(st, h.width(), h.height(), 321, cb);
        h.end_frame();
        ImGui::GetIO().MouseDown[0] = false;
        return h.rendered();
    }
    // Clicks the first text equal to `label`. Small buttons clip their
    // descenders, so a label reads back cut at its first g, p or y.
    void click(const DrawRecord& d, const std::string& label) {
        const hud::test::DrawnText* t = d.text(label);
        // A missing label ends this helper but not the test, which goes on to its later checks.
        ASSERT_NE(t, nullptr) << label << "\n" << d.all_texts();
        const ImVec2 at(t->pos.x + 6, t->pos.y + 6);
        // Hover, press and release take a frame each. The position comes from an earlier record,
        // so pass one drawn since the rows or the tab last changed.
        frame(at);
        frame(at, true);
        frame(at);
    }
};

TEST(MarketWindow, RowsButtonsAndClicks) {
    MarketRun r;
    RumorListingRow far;
    far.id = "list-1";
    far.item_type = "linen";
    far.display_name = "Fire Linen";
    far.price_gold = 40;
    far.origin_q = 3;
    far.hex_distance = 3;
    // The row is filled by hand with what the reader would give for three hexes.
    far.shipping_fee_gold = 8;
    far.courier_transit_ms = 720000;
    r.st.listings.push_back(far);
    DrawRecord d = r.frame();
    EXPECT_EQ(r.calls, std::vector<std::string>{"refresh"}) << "the first draw refreshes once";
    d = r.frame();
    EXPECT_NE(d.text_containing("Hub Exchange  |  Hex (0, 0)"), nullptr) << d.all_texts();
    EXPECT_NE(d.text_containing("| Wallet: 321 Gold"), nullptr);
    EXPECT_NE(d.text_containing("+8g Courier (3 hex, ~12m -> Claim Box)"), nullptr) << d.all_texts();
    r.calls.clear();
    r.click(d, "Bu");  // "Buy (48g)"
    // 40 for the goods and 8 for the courier. The button's text wraps, and its second line is cut
    // at the g.
    EXPECT_NE(d.text("(48"), nullptr) << "price and fee";
    EXPECT_EQ(r.calls, std::vector<std::string>{"buy list-1"});

    RumorAuctionRow lot;
    lot.id = "lot-9";
    lot.display_name = "Tourney Longsword";
    lot.starting_bid_gold = 50;
    lot.buyout_gold = 400;
    lot.shipping_fee_gold = 3;
    r.st.auctions.push_back(lot);
    r.st.tab = 1;
    // The field is pulled up to 1 while drawing, yet the button still offers the lot's minimum of
    // 50.
    r.st.bid_gold = -5;
    d = r.frame();
    EXPECT_EQ(r.st.bid_gold, 1) << "never below 1";
    EXPECT_NE(d.text_containing("Min Bid: 50g  Buyout: 400g  |"), nullptr) << d.all_texts();
    r.calls.clear();
    EXPECT_NE(d.text("(+3"), nullptr) << d.all_texts();
    EXPECT_NE(d.text_containing("403"), nullptr) << "buyout and fee";
    r.click(d, "Bid 50");  // "Bid 50g (+3g ship)"
    r.click(d, "Bu");      // "Buyout 403g"
    // The bid goes out as 50 without the 3 gold of shipping, which appears on the button alone.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"bid lot-9 50", "buyout lot-9"}));

    ClaimBoxDeliveryRow ready, moving;
    ready.id = "dlv-1";
    ready.label = "linen";
    ready.ready_to_claim = true;
    moving.id = "dlv-2";
    moving.label = "rope";
    // The row still moving comes first, so a button drawn on it would be the one found and
    // clicked, and the claim would name dlv-2.
    r.st.deliveries = {moving, ready};
    r.st.tab = 2;
    // An index past the last place is claimed to the island bank, by the same rule as the slugs.
    r.st.custody_index = 7;
    d = r.frame();
    EXPECT_NE(d.text_containing("IN TRANSIT"), nullptr);
    r.calls.clear();
    r.click(d, "Claim Shi");  // "Claim Shipment"
    EXPECT_EQ(r.calls, std::vector<std::string>{"claim dlv-1 island_bank"}) << "only the arrived row has the button";
    r.st.open = false;
    EXPECT_TRUE(r.frame().texts.empty()) << "closed: nothing drawn";
}

}  // namespace
}  // namespace tw::market_ui
