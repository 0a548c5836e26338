// The world market's window (see market_window.h).
#include "client/windows/market_window.h"

#include "client/platform/imgui_compat.h"

#include <algorithm>
#include <cstdio>

namespace tw::market_ui {
namespace {

const ImVec4 kAhBackground{0.039f, 0.039f, 0.055f, 0.97f};
const ImVec4 kAhBorder{0.882f, 0.176f, 0.224f, 1.0f};
const ImVec4 kTitle{0.949f, 0.267f, 0.314f, 1.0f};
const ImVec4 kError{0.96f, 0.3f, 0.34f, 1.0f};
const ImVec4 kAhGood{0.44f, 0.94f, 0.68f, 1.0f};
constexpr float kBorderWidth = 1.8f;
constexpr float kMinW = 680.0f, kMaxW = 1040.0f, kMinH = 480.0f, kMaxH = 740.0f;
constexpr float kTabW = 200.0f, kTabH = 32.0f;
constexpr float kBidInputW = 140.0f, kCustodyComboW = 220.0f;
constexpr int kBidStep = 25, kBidFastStep = 100;
// Added to the row index for the auctions and the claim box, so row 3 takes ID 1003 or 2003 while
// a listing row uses its bare index.
constexpr int kAuctionIdBase = 1000, kClaimIdBase = 2000;
enum Tab : int32_t { kListingsTab = 0, kAuctionsTab = 1, kClaimTab = 2 };

// Calling an empty std::function throws std::bad_function_call, so an unset callback is skipped
// here.
void call(const std::function<void()>& f) {
    if (f) f();
}

// Draws the fixed-price rows. A click passes row.id, a reference into st.listings, and the loop
// goes on afterwards, so a buy callback must not change that vector; the callbacks from
// market_callbacks only queue, and the lists change when replies are applied.
void listings_tab(AuctionHouseUiState& st, const AuctionHouseUiCallbacks& cb) {
    ImGui::BeginChild("##ah_listings_scroll", ImVec2(0, 0), true);
    // This line also shows before a first reply has filled the list.
    if (st.listings.empty())
        ImGui::TextUnformatted(("No active market rumors have reached Hex (" + std::to_string(st.viewer_q) + ", " +
                                std::to_string(st.viewer_r) + ") yet.").c_str());
    for (size_t i = 0; i < st.listings.size(); ++i) {
        const RumorListingRow& row = st.listings[i];
        // Two listings with the same total have the same button label; the pushed index keeps
        // their ImGui IDs apart.
        ImGui::PushID(static_cast<int>(i));
        ImGui::Text("%s [%s]  —  %u Gold   |   Origin (%d, %d)   |   %s", row.display_name.c_str(), row.item_type.c_str(),
                    row.price_gold, row.origin_q, row.origin_r, listing_pickup_text(row).c_str());
        ImGui::SameLine();
        // Widened before the addition, because two large 32-bit amounts could wrap. A price of 120
        // with shipping 8 reads "Buy (128g)".
        const uint64_t total = static_cast<uint64_t>(row.price_gold) + row.shipping_fee_gold;
        // The button stands before the callback test, so it is drawn even when no callback is set.
        if (ImGui::SmallButton(("Buy (" + std::to_string(total) + "g)").c_str()) && cb.buy) cb.buy(row.id);
        ImGui::PopID();
    }
    ImGui::EndChild();
}

void auctions_tab(AuctionHouseUiState& st, const AuctionHouseUiCallbacks& cb) {
    ImGui::SetNextItemWidth(kBidInputW);
    ImGui::InputInt("Bid Amount (Gold)", &st.bid_gold, kBidStep, kBidFastStep);
    // InputInt accepts any integer: one step down from 1 gives -24, which is brought back to 1
    // before the rows use it.
    st.bid_gold = std::max(st.bid_gold, 1);
    ImGui::BeginChild("##ah_auctions_scroll", ImVec2(0, 0), true);
    if (st.auctions.empty())
        ImGui::Text("No active timed auctions visible from Hex (%d, %d).", st.viewer_q, st.viewer_r);
    for (size_t i = 0; i < st.auctions.size(); ++i) {
        const RumorAuctionRow& row = st.auctions[i];
        ImGui::PushID(static_cast<int>(i) + kAuctionIdBase);
        const std::string buyout = row.buyout_gold != 0 ? "Buyout: " + std::to_string(row.buyout_gold) + "g  " : "";
        ImGui::Text("%s  |  Min Bid: %ug  %s|  Origin (%d, %d)  |  Escrow Shipping: +%ug", row.display_name.c_str(),
                    auction_min_bid(row), buyout.c_str(), row.origin_q, row.origin_r, row.shipping_fee_gold);
        // The typed bid is raised per row without changing the input field: with 500 typed and a
        // current bid of 620, this row offers 621.
        const uint32_t amount = auction_bid_amount(st.bid_gold, row);
        // Shipping is only shown beside the bid; the callback gets the bid alone. The amount is
        // capped at INT32_MAX, since a larger unsigned value would turn negative in the signed
        // parameter.
        if (ImGui::SmallButton(("Bid " + std::to_string(amount) + "g (+" + std::to_string(row.shipping_fee_gold) +
                                "g ship)").c_str()) &&
            cb.bid)
            cb.bid(row.id, static_cast<int32_t>(std::min<uint32_t>(amount, INT32_MAX)));
        if (row.buyout_gold != 0) {
            ImGui::SameLine();
            const uint64_t total = static_cast<uint64_t>(row.buyout_gold) + row.shipping_fee_gold;
            if (ImGui::SmallButton(("Buyout " + std::to_string(total) + "g").c_str()) && cb.buyout) cb.buyout(row.id);
        }
        ImGui::PopID();
    }
    ImGui::EndChild();
}

void claim_tab(AuctionHouseUiState& st, const AuctionHouseUiCallbacks& cb) {
    ImGui::SetNextItemWidth(kCustodyComboW);
    // The combo writes an index that custody_slug later turns into the slug to send, so the labels
    // and slugs must keep the same order.
    ImGui::Combo("Claim Destination Custody", &st.custody_index, kCustodyLabels,
                 static_cast<int>(std::size(kCustodyLabels)));
    // Size (0, 0) takes the room left in the window, so the rows scroll while the combo above
    // stays in place.
    ImGui::BeginChild("##ah_claimbox_scroll", ImVec2(0, 0), true);
    if (st.deliveries.empty())
        ImGui::TextUnformatted("Claim Box is empty — remote courier purchases & won auctions arrive here.");
    for (size_t i = 0; i < st.deliveries.size(); ++i) {
        const ClaimBoxDeliveryRow& row = st.deliveries[i];
        ImGui::PushID(static_cast<int>(i) + kClaimIdBase);
        ImGui::Text("%s  |  Origin (%d, %d) -> Dest (%d, %d)  |  Paid Shipping: %ug  |  %s", row.label.c_str(),
                    row.origin_q, row.origin_r, row.dest_q, row.dest_r, row.shipping_fee_gold,
                    row.ready_to_claim ? "ARRIVED (Ready)" : "IN TRANSIT");
        // ready_to_claim is tested first, so a shipment in transit gets no button at all.
        if (row.ready_to_claim && ImGui::SmallButton("Claim Shipment") && cb.claim)
            cb.claim(row.id, custody_slug(st.custody_index));
        ImGui::PopID();
    }
    // EndChild is due whatever BeginChild returned, which is why that result is not tested.
    ImGui::EndChild();
}

}  // namespace

// A 1280 x 720 display gives 1075.2 x 576, held to 1040 x 576.
void auction_house_size(float display_w, float display_h, float& w, float& h) {
    w = std::clamp(display_w * 0.84f, kMinW, kMaxW);
    h = std::clamp(display_h * 0.8f, kMinH, kMaxH);
}

void render_auction_house_modal(AuctionHouseUiState& st, float display_width, float display_height,
                                uint32_t wallet_gold, const AuctionHouseUiCallbacks& cb) {
    // Leaves before anything is pushed, so the style stacks stay balanced.
    if (!st.open) return;
    float w = 0, h = 0;
    auction_house_size(display_width, display_height, w, h);
    // Set on each frame, so the window follows a resized display and stays centred; both calls
    // must come before Begin to affect this window.
    ImGui::SetNextWindowSize(ImVec2(w, h), ImGuiCond_Always);
    ImGui::SetNextWindowPos(ImVec2(display_width * 0.5f, display_height * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, kAhBackground);
    ImGui::PushStyleColor(ImGuiCol_Border, kAhBorder);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, kBorderWidth);
    // The title bar's close button clears st.open through this pointer, and the next call then
    // returns early. Begin gives false when the content need not be drawn, but End is still
    // required.
    const bool shown = ImGui::Begin(kAuctionHouseTitle, &st.open,
                                    ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings);
    if (shown) {
        // The request stays raised until a frame draws the content. It is lowered before the call,
        // so one request gives one refresh, and a callback that raises it again is served on the
        // next frame.
        if (st.refresh_requested) {
            st.refresh_requested = false;
            call(cb.refresh);
        }
        ImGui::TextColored(kTitle, "%s  |  Hex (%d, %d)", st.title.c_str(), st.viewer_q, st.viewer_r);
        ImGui::SameLine();
        ImGui::Text("| Wallet: %u Gold", wallet_gold);
        ImGui::SameLine();
        if (ImGui::SmallButton("Refresh Ledger")) call(cb.refresh);
        ImGui::TextDisabled("Speed of Rumor: 150s/hex visibility delay  |  0g Local In-Person Pickup  |  +Courier Fee "
                            "(240s/hex) -> Non-Expiring Claim Box");
        // The text goes in as an argument to "%s", so a percent sign in it is printed as it
        // stands.
        if (!st.status_text.empty()) ImGui::TextColored(st.status_is_error ? kError : kAhGood, "%s", st.status_text.c_str());
        ImGui::Separator();
        for (int32_t t = 0; t < static_cast<int32_t>(std::size(kTabLabels)); ++t) {
            if (t > 0) ImGui::SameLine();
            // Kept from before the button, because a click changes st.tab. Testing st.tab again
            // for the pop would pop a colour never pushed, or leave one behind.
            const bool current = st.tab == t;
            if (current) ImGui::PushStyleColor(ImGuiCol_Button, kAhBorder);
            if (ImGui::Button(kTabLabels[t], ImVec2(kTabW, kTabH))) st.tab = t;
            if (current) ImGui::PopStyleColor();
        }
        // Chosen after the buttons, so a clicked tab is drawn in the same frame. A value outside
        // the three tabs falls back to the listings.
        if (st.tab == kAuctionsTab) auctions_tab(st, cb);
        else if (st.tab == kClaimTab) claim_tab(st, cb);
        else listings_tab(st, cb);
    }
    ImGui::End();
    // The counts must match the pushes above Begin, one variable and two colours, and they run
    // even when the content was skipped; otherwise the style would leak into later windows.
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(2);
}

// The lambdas hold references to m and st, so both must outlive the returned struct and its
// copies. The bool results are dropped, because a request that could not be queued reports itself
// through the status line drawn above.
AuctionHouseUiCallbacks market_callbacks(MarketBackend& m, AuctionHouseUiState& st) {
    AuctionHouseUiCallbacks cb;
    cb.refresh = [&m, &st] { market_refresh(m, st); };
    cb.buy = [&m, &st](const std::string& id) { market_buy(m, st, id); };
    cb.bid = [&m, &st](const std::string& id, int32_t gold) { market_bid(m, st, id, gold); };
    cb.buyout = [&m, &st](const std::string& id) { market_buyout(m, st, id); };
    cb.claim = [&m, &st](const std::string& id, const char* slug) { market_claim(m, st, id, slug); };
    return cb;
}

}  // namespace tw::market_ui
