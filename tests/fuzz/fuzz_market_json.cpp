// Fuzz target: the market window's readers of the backend's replies (the
// listings, auctions and claim-box lists). Each input is read as all three;
// a reply is taken whole or not at all, and what is taken keeps its rows
// inside the caps.
// fuzz-links: tw_client_windows
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "client/windows/market.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    using namespace tw::market_ui;
    AuctionHouseUiState st;
    const tw::HexCoord viewer{static_cast<int32_t>(size % 7) - 3, 2};
    if (!parse_listings_response_json(body, viewer, st) && !st.listings.empty()) __builtin_trap();
    if (!parse_auctions_response_json(body, viewer, st) && !st.auctions.empty()) __builtin_trap();
    if (!parse_deliveries_response_json(body, st) && !st.deliveries.empty()) __builtin_trap();
    for (const RumorAuctionRow& r : st.auctions) (void)auction_min_bid(r);
    for (const RumorListingRow& r : st.listings) (void)listing_pickup_text(r);
    return 0;
}
