#pragma once
// The player-facing routes of the backend stand-in: the pocket crypt's
// snapshot and chat relay, and the world market (fixed-price listings, timed
// auctions of a station and the courier claim box). They answer the player's
// bearer ticket, not the internal secret. The state is the stand-in's own:
// a buy or a buyout sends the goods into the claim box at once (the courier
// of the stand-in is instant), a bid must beat the lot's minimum, and
// settling the auctions at a time moves every ended lot with a bid into the
// claim box.
#include <cstdint>
#include <string>
#include <vector>

namespace tw::stand_in {

struct CannedAnswer;

struct PocketChatLine {
    uint64_t seq = 0;
    std::string channel, sender, text, target;
};

struct MarketListing {
    std::string id, item_type, name;
    int32_t q = 0, r = 0;
    uint32_t price_gold = 0;
};

struct MarketLot {
    std::string station, id, item_type, name;
    int32_t q = 0, r = 0;
    uint32_t starting_bid_gold = 0, current_bid_gold = 0, buyout_gold = 0;
    uint64_t ends_at_ms = 0;
    int32_t bid_dest_q = 0, bid_dest_r = 0;
};

struct MarketDelivery {
    std::string id, label;
    int32_t dest_q = 0, dest_r = 0, origin_q = 0, origin_r = 0;
    uint32_t fee_gold = 0;
    uint64_t arrival_at_ms = 0;
    bool ready = true;
};

constexpr size_t kMaxClientRows = 256;

struct ClientRoutes {
    std::string bearer;           // the ticket these routes accept
    std::string pocket_snapshot;  // the snapshot body; the default room when empty
    std::vector<PocketChatLine> chat;
    uint64_t chat_seq = 0;
    std::vector<MarketListing> listings;
    std::vector<MarketLot> lots;
    std::vector<MarketDelivery> deliveries;
    std::vector<std::string> claims;  // "<delivery id> <custody>" per claim
    uint64_t delivery_seq = 0;
    std::vector<std::string> requests;  // every client request as received (the latest kMaxClientRows)
    // The pocket screen's posts: refeeds by pet id, checkouts by session id.
    std::vector<std::string> refeeds;
    uint64_t checkout_seq = 0;
    std::string familiar_utterance = "*kneads the crypt cushion* The crypt is cosy tonight.";
};

bool is_client_route(const std::string& route);
// The relay's sender for lines the player posts.
inline constexpr const char* kStandInPlayerName = "You";
// A small room: two toys, two pets, a postcard, a ticker line and a vault.
std::string default_pocket_snapshot();
// Answers one client route; the caller holds the stand-in's lock.
CannedAnswer client_route_answer(ClientRoutes& c, const std::string& method, const std::string& route,
                                 const std::string& query, const std::string& body);
// A small market for runs of the program: one fixed-price listing and one
// two-hour lot with a buyout, both at the graveyard station's hex (0, 0).
void seed_demo_market(ClientRoutes& c, uint64_t now_ms);
// Every lot of the station ended by now_ms with a bid goes to the claim box.
void settle_auctions(ClientRoutes& c, uint64_t now_ms);

}  // namespace tw::stand_in
