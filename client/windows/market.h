// The backend's world market: fixed-price listings whose rumour has reached
// the player's hex, timed auctions of the station's landmass, and the courier
// claim box. The window's requests go through the account worker, so a click
// queues a request and the frame applies its reply when it comes; the lists
// are replaced only by a sound reply and kept otherwise.
#pragma once

#include "client/windows/backend_worker.h"
#include "client/windows/sea_hex.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tw::market_ui {

inline constexpr float kListingFeeGoldPerHex = 2.5f;
inline constexpr float kAuctionFeeGoldPerHex = 2.75f;
inline constexpr uint64_t kCourierMsPerHex = 240000;
inline constexpr const char* kSignInText =
    "Sign in via [E] Account Altar to trade live across VESK Hex Auction Houses.";
inline constexpr const char* kUnreachableText = "VESK Market unreachable";

// The stations that open the window: the hub's port exchange stall at hex
// (0, 0) and an island's constructed auction house at its own hex; both
// trade on the graveyard landmass's market.
inline constexpr const char* kMarketStationId = "graveyard";
inline constexpr const char* kPortExchangeTitle = "Home Fjord Harbor Exchange";
inline constexpr const char* kIslandAuctionTitle = "Stage-3 Island Auction House";
inline constexpr HexCoord kIslandAuctionHex{1, 1};

struct RumorListingRow {
    std::string id, item_type, display_name, origin_landmass_id = "graveyard";
    int32_t origin_q = 0, origin_r = 0;
    uint32_t price_gold = 0, shipping_fee_gold = 0;
    int32_t hex_distance = 0;
    uint64_t courier_transit_ms = 0;
};

struct RumorAuctionRow {
    std::string id, item_type, display_name, origin_landmass_id = "graveyard";
    int32_t origin_q = 0, origin_r = 0;
    uint32_t starting_bid_gold = 0, current_bid_gold = 0;
    uint32_t buyout_gold = 0;  // 0: no buyout
    uint32_t shipping_fee_gold = 0;
    int32_t hex_distance = 0;
    uint64_t ends_at_ms = 0;  // unix milliseconds
};

struct ClaimBoxDeliveryRow {
    std::string id, label, dest_landmass_id = "graveyard";
    int32_t dest_q = 0, dest_r = 0, origin_q = 0, origin_r = 0;
    uint32_t shipping_fee_gold = 0;
    uint64_t arrival_at_ms = 0;  // unix milliseconds
    bool ready_to_claim = false;
};

// The bid amount the client's auction house window offers before the player types one.
inline constexpr int32_t kStartingBidGold = 500;

struct AuctionHouseUiState {
    bool open = false;
    bool refresh_requested = false;
    int32_t tab = 0;  // 0 listings, 1 auctions, 2 claim box
    // The station it last opened at; the hub's port exchange before any.
    std::string station_id = kMarketStationId;
    std::string title = kPortExchangeTitle;
    int32_t viewer_q = 0, viewer_r = 0;
    int32_t bid_gold = 1;  // never below 1
    int32_t custody_index = 0;
    std::string status_text;
    bool status_is_error = false;
    std::vector<RumorListingRow> listings;
    std::vector<RumorAuctionRow> auctions;
    std::vector<ClaimBoxDeliveryRow> deliveries;

    void open_at_station(std::string station, std::string station_title, int32_t q, int32_t r);
};

// Claim destinations, index for index: the combo's label and the slug sent.
inline constexpr const char* kCustodyLabels[] = {"Unbound Backpack", "Moored Ship Cargo Hold", "Island Storehouse",
                                                 "Island Bank"};
inline constexpr const char* kCustodySlugs[] = {"backpack", "ship_hold", "storehouse", "island_bank"};
// The slug of an index clamped to 0..3.
const char* custody_slug(int32_t index);

// Fee fallbacks: 0 at distance 0 or less, else max(ceil(distance x per hex), 1).
uint32_t fallback_listing_fee_gold(int32_t distance);
uint32_t fallback_auction_fee_gold(int32_t distance);
uint64_t fallback_transit_ms(int32_t distance);
// Whole minutes rounded up, at least 1.
uint64_t transit_minutes(uint64_t transit_ms);
// The smallest bid a lot takes: one above the current bid, else the start.
uint32_t auction_min_bid(const RumorAuctionRow& row);
// What the bid button offers: the larger of the input and the minimum.
uint32_t auction_bid_amount(int32_t bid_gold, const RumorAuctionRow& row);
// "0g Local Pickup (Instant)" or "+<fee>g Courier (<d> hex, ~<m>m -> Claim Box)".
std::string listing_pickup_text(const RumorListingRow& row);

// The parsers replace one list; false (list emptied) when the reply is not
// sound or holds an amount out of its bounds.
bool parse_listings_response_json(std::string_view body, HexCoord viewer, AuctionHouseUiState& state);
bool parse_auctions_response_json(std::string_view body, HexCoord viewer, AuctionHouseUiState& state);
bool parse_deliveries_response_json(std::string_view body, AuctionHouseUiState& state);

enum MarketTag : uint32_t {
    kMarketTagListings = 101,
    kMarketTagAuctions,
    kMarketTagDeliveries,
    kMarketTagBuy,
    kMarketTagBid,
    kMarketTagBuyout,
    kMarketTagClaim,
};

// The market's connection: the backend base, the bearer and the world id.
struct MarketBackend {
    std::string base_url;
    std::string auth_ticket;  // never logged
    std::string world_id;
    BackendWorker worker;
};

// Each queues its requests and returns at once; false when nothing was
// queued (no ticket: the sign-in line; a full queue: the unreachable line).
bool market_refresh(MarketBackend& m, AuctionHouseUiState& st);
bool market_buy(MarketBackend& m, AuctionHouseUiState& st, const std::string& listing_id);
bool market_bid(MarketBackend& m, AuctionHouseUiState& st, const std::string& auction_id, int32_t gold);
bool market_buyout(MarketBackend& m, AuctionHouseUiState& st, const std::string& auction_id);
bool market_claim(MarketBackend& m, AuctionHouseUiState& st, const std::string& delivery_id, const char* slug);
// Once per frame: applies finished replies; an answered action sets the
// status line and queues a refresh.
void market_pump(MarketBackend& m, AuctionHouseUiState& st);
// Applies one reply as the pump does.
void apply_market_reply(MarketBackend& m, AuctionHouseUiState& st, const BackendReply& reply);

}  // namespace tw::market_ui
