// The world market's window: a header with the station, the player's hex
// and wallet, the status line, and three tabs (fixed-price listings, timed
// auctions with bid and buyout, and the courier claim box). A click calls the
// matching callback, which queues its request and returns at once.
#pragma once

#include "client/windows/market.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tw::market_ui {

struct AuctionHouseUiCallbacks {
    std::function<void()> refresh;
    std::function<void(const std::string& listing_id)> buy;
    std::function<void(const std::string& auction_id, int32_t gold)> bid;
    std::function<void(const std::string& auction_id)> buyout;
    std::function<void(const std::string& delivery_id, const char* custody_slug)> claim;
};

inline constexpr const char* kAuctionHouseTitle = "Global Rumor-Lag Auction House & Maritime Claim Box  [ESC]";
inline constexpr const char* kTabLabels[] = {"Market Listings", "Timed Auctions (>= 2h)", "Courier Claim Box"};

// The window's size: (display x 0.84, display x 0.8) held within 680..1040 by 480..740.
void auction_house_size(float display_w, float display_h, float& w, float& h);

// Draws one frame while state.open; calls only the callbacks that are set.
void render_auction_house_modal(AuctionHouseUiState& state, float display_width, float display_height,
                                uint32_t wallet_gold, const AuctionHouseUiCallbacks& callbacks);

// The callbacks over the market's queued requests.
AuctionHouseUiCallbacks market_callbacks(MarketBackend& m, AuctionHouseUiState& st);

}  // namespace tw::market_ui
