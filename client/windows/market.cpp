// The world market's rules, readers and requests (see market.h).
#include "client/windows/market.h"

#include "client/windows/pocket_json.h"

#include <algorithm>
#include <cmath>

namespace tw::market_ui {
namespace {

using detail_pocket_json::sound_reply_tree;

constexpr int32_t kMarketTimeout_ms = 2500;
// List replies must be exactly 200 to be parsed, while an action such as a purchase succeeds on
// any status from 200 to 299.
constexpr int32_t kHttpOk = 200, kHttpOkLow = 200, kHttpOkHigh = 299;
// The largest uint32_t, which a double holds exactly, so amounts held to it can be cast without
// overflow.
constexpr double kMarketU32Max = 4294967295.0;
constexpr double kCoordLimit = 1000000.0;         // far past any hex of the sea
constexpr double kMsLimit = 9007199254740992.0;   // 2^53: exact in a double
constexpr uint64_t kMsPerMinute = 60000;

using json::Value;

// One member of an object; null when absent or not of that kind.
const Value* member(const Value& obj, std::string_view key, Value::Kind kind) {
    const Value* v = obj.find_first(key);
    return v != nullptr && v->kind == kind ? v : nullptr;
}

// A row's numbers: absent is 0; present it must be a finite number in
// bounds, or the whole reply is refused. A gold amount or a time below zero
// reads as 0.
struct RowReader {
    // Refers into the parsed reply, which must outlive the reader.
    const Value& obj;
    // Once false it stays false, so a parser can read a whole row and test it a single time at the
    // end.
    bool ok = true;

    // Both bounds are allowed values. A key present with another kind, such as the string "12" or
    // a null, clears ok just as an out-of-range number does.
    double number(std::string_view key, double lo, double hi) {
        const Value* v = obj.find_first(key);
        if (v == nullptr) return 0.0;
        if (v->kind != Value::Kind::Number || !std::isfinite(v->number) || v->number < lo || v->number > hi) {
            ok = false;
            return 0.0;
        }
        return v->number;
    }
    // Rounds to the nearest whole hex, halves away from zero: 2.5 becomes 3. The limit keeps the
    // result well inside int32_t.
    int32_t coord(std::string_view key) { return static_cast<int32_t>(std::round(number(key, -kCoordLimit, kCoordLimit))); }
    uint32_t gold(std::string_view key) {
        // The lower bound is negative so that -5 is accepted and then raised to 0 instead of
        // refusing the reply. Fractions are cut, so 12.9 reads as 12, and 4294967296 is refused.
        return static_cast<uint32_t>(std::max(number(key, -kMarketU32Max, kMarketU32Max), 0.0));
    }
    uint64_t ms(std::string_view key) { return static_cast<uint64_t>(std::max(number(key, -kMsLimit, kMsLimit), 0.0)); }
    // True for a present key of any kind. A fee that is present but not a number is therefore read
    // and refused, not replaced by the fallback.
    bool has(std::string_view key) const { return obj.find_first(key) != nullptr; }
    std::string text(std::string_view key) const { return text_of(obj, key); }
    // Text is lenient where numbers are strict: a missing or wrongly typed string reads as empty
    // and leaves ok alone.
    static std::string text_of(const Value& o, std::string_view key) {
        const Value* v = member(o, key, Value::Kind::String);
        return v != nullptr ? v->text : std::string();
    }
};

// The reply read whole, and the row objects of its array at `key` (none when
// absent); false when the reply is refused.
bool rows_of(std::string_view body, std::string_view key, Value& reply, std::vector<const Value*>& rows) {
    // The rows are pointers into the caller's reply, so that value must stay alive and unchanged
    // while they are used.
    rows.clear();
    reply = sound_reply_tree(body);
    if (reply.kind != Value::Kind::Object) return false;
    const Value* arr = member(reply, key, Value::Kind::Array);
    // An object without the array, or with another kind under that key, is an accepted reply with
    // no rows, so the list becomes empty.
    if (arr == nullptr) return true;
    // Every row is taken: the reply's size cap bounds them, and a busy
    // market refused for its length would show an empty tab at every refresh.
    for (const Value& item : arr->items)
        if (item.kind == Value::Kind::Object) rows.push_back(&item);
    return true;
}

// Takes the first text that is not empty: the preview's name, then its commodityOrItemKey, then
// the item type.
std::string display_name_of(const RowReader& r, const std::string& item_type) {
    std::string s;
    if (const Value* preview = member(r.obj, "previewJson", Value::Kind::Object)) {
        s = RowReader::text_of(*preview, "name");
        if (s.empty()) s = RowReader::text_of(*preview, "commodityOrItemKey");
    }
    return s.empty() ? item_type : s;
}

uint32_t fee_for(int32_t distance, float per_hex) {
    if (distance <= 0) return 0;
    const double fee = std::ceil(static_cast<double>(distance) * per_hex);
    return static_cast<uint32_t>(std::clamp(fee, 1.0, kMarketU32Max));
}

std::string viewer_query(const AuctionHouseUiState& st) {
    return "viewerQ=" + std::to_string(st.viewer_q) + "&viewerR=" + std::to_string(st.viewer_r);
}

// Gives bare members without braces or commas around them; the callers add those when they build
// the body.
std::string dest_fields(const AuctionHouseUiState& st) {
    return "\"destQ\":" + std::to_string(st.viewer_q) + ",\"destR\":" + std::to_string(st.viewer_r);
}

// Runs before a request is built. A missing ticket shows the sign-in text as a plain notice, not
// as an error.
bool has_bearer(MarketBackend& m, AuctionHouseUiState& st) {
    if (!m.auth_ticket.empty()) return true;
    st.status_is_error = false;
    st.status_text = kSignInText;
    return false;
}

// Only queues the request; true means the worker took it, not that the server agreed. The tag
// comes back with the reply, and apply_market_reply uses it to tell what was asked.
bool send(MarketBackend& m, AuctionHouseUiState& st, MarketTag tag, const char* method, std::string path,
          std::string body, std::string context = {}) {
    PocketHttpRequest r;
    r.method = method;
    r.base_url = m.base_url;
    r.path = std::move(path);
    r.bearer_token = m.auth_ticket;
    r.world_id = m.world_id;
    r.body = std::move(body);
    r.timeout_ms = kMarketTimeout_ms;
    if (m.worker.submit({tag, std::move(context), std::move(r)})) return true;
    st.status_is_error = true;
    st.status_text = kUnreachableText;
    return false;
}

std::string station_path(const AuctionHouseUiState& st) { return "/api/exchange/" + pocket_url_escape(st.station_id); }

// Null for a tag that is not one of the four actions.
const char* success_text(uint32_t tag) {
    switch (tag) {
        case kMarketTagBuy: return "Purchase settled — check Backpack or Courier Claim Box!";
        case kMarketTagBid: return "Bid & shipping escrow placed!";
        case kMarketTagBuyout: return "Auction buyout complete!";
        case kMarketTagClaim: return "Shipment claimed from Claim Box!";
        default: return nullptr;
    }
}

}  // namespace

// Sends nothing itself but raises refresh_requested. The hex stored here is used for the distances
// of the rows parsed later and as the destination in buy, bid and buyout requests.
void AuctionHouseUiState::open_at_station(std::string station, std::string station_title, int32_t q, int32_t r) {
    open = true;
    refresh_requested = true;
    station_id = std::move(station);
    title = std::move(station_title);
    viewer_q = q;
    viewer_r = r;
    status_text.clear();
    status_is_error = false;
}

// An index outside the table takes the nearest end, so -1 gives the first slug.
const char* custody_slug(int32_t index) {
    return kCustodySlugs[std::clamp(index, 0, static_cast<int32_t>(std::size(kCustodySlugs)) - 1)];
}

uint32_t fallback_listing_fee_gold(int32_t distance) { return fee_for(distance, kListingFeeGoldPerHex); }
uint32_t fallback_auction_fee_gold(int32_t distance) { return fee_for(distance, kAuctionFeeGoldPerHex); }
uint64_t fallback_transit_ms(int32_t distance) {
    // The test comes before the cast, because a negative distance would turn into a huge unsigned
    // number.
    return distance <= 0 ? 0 : static_cast<uint64_t>(distance) * kCourierMsPerHex;
}
uint64_t transit_minutes(uint64_t transit_ms) {
    // Rounds up, with a minimum of 1: 60000 ms is 1 minute, 60001 is 2 and 0 is still 1. Using the
    // remainder avoids adding to transit_ms, which could overflow near its top.
    return std::max<uint64_t>(transit_ms / kMsPerMinute + (transit_ms % kMsPerMinute != 0 ? 1 : 0), 1);
}

// A current bid of 0 means that nobody has bid, so the starting bid is enough. Otherwise 250 asks
// for 251, and the largest value stays as it is because adding 1 would wrap to 0.
uint32_t auction_min_bid(const RumorAuctionRow& row) {
    if (row.current_bid_gold == 0) return row.starting_bid_gold;
    return row.current_bid_gold == UINT32_MAX ? UINT32_MAX : row.current_bid_gold + 1;
}

// The inner max must come before the cast, or -5 would become an enormous bid. With a current bid
// of 250, an entry of 100 is raised to 251 and 300 stays 300.
uint32_t auction_bid_amount(int32_t bid_gold, const RumorAuctionRow& row) {
    return std::max(static_cast<uint32_t>(std::max(bid_gold, 1)), auction_min_bid(row));
}

std::string listing_pickup_text(const RumorListingRow& row) {
    // Either condition is enough: a distant row with no fee also reads as local pickup.
    if (row.hex_distance < 1 || row.shipping_fee_gold == 0) return "0g Local Pickup (Instant)";
    char buf[96];
    // The format "%llum" is the number followed by the letter m. A fee of 12, 5 hexes and 150000
    // ms give "+12g Courier (5 hex, ~3m -> Claim Box)".
    std::snprintf(buf, sizeof buf, "+%ug Courier (%d hex, ~%llum -> Claim Box)", row.shipping_fee_gold,
                  row.hex_distance, static_cast<unsigned long long>(transit_minutes(row.courier_transit_ms)));
    return buf;
}

// Clears the list first and fills it only when the whole reply has been read, so a false return
// leaves it empty. apply_market_reply restores the old rows in that case.
bool parse_listings_response_json(std::string_view body, HexCoord viewer, AuctionHouseUiState& state) {
    state.listings.clear();
    Value reply;
    std::vector<const Value*> objs;
    if (!rows_of(body, "listings", reply, objs)) return false;
    std::vector<RumorListingRow> rows;
    for (const Value* o : objs) {
        RowReader r{*o};
        RumorListingRow row;
        row.id = r.text("id");
        row.item_type = r.text("itemType");
        if (r.has("originLandmassId")) row.origin_landmass_id = r.text("originLandmassId");
        row.origin_q = r.coord("originQ");
        row.origin_r = r.coord("originR");
        row.price_gold = r.gold("priceGold");
        // Measured here from the viewer's hex and not read from the reply. It must come before the
        // fee and the transit time, whose fallbacks use it.
        row.hex_distance = hex_distance(viewer, {row.origin_q, row.origin_r});
        row.shipping_fee_gold = r.has("shippingFeeGold") ? r.gold("shippingFeeGold") : fallback_listing_fee_gold(row.hex_distance);
        row.courier_transit_ms = r.has("courierTransitMs") ? r.ms("courierTransitMs") : fallback_transit_ms(row.hex_distance);
        row.display_name = display_name_of(r, row.item_type);
        // Tested before the id, so a bad number refuses the reply even in a row that would be
        // skipped.
        if (!r.ok) return false;
        // A row without an id is dropped, since a purchase names its listing by id.
        if (!row.id.empty()) rows.push_back(std::move(row));
    }
    state.listings = std::move(rows);
    return true;
}

// Works as parse_listings_response_json does, but the array is named "lots" and a missing fee
// falls back to the auction rate.
bool parse_auctions_response_json(std::string_view body, HexCoord viewer, AuctionHouseUiState& state) {
    state.auctions.clear();
    Value reply;
    std::vector<const Value*> objs;
    if (!rows_of(body, "lots", reply, objs)) return false;
    std::vector<RumorAuctionRow> rows;
    for (const Value* o : objs) {
        RowReader r{*o};
        RumorAuctionRow row;
        row.id = r.text("id");
        row.item_type = r.text("itemType");
        if (r.has("originLandmassId")) row.origin_landmass_id = r.text("originLandmassId");
        row.origin_q = r.coord("originQ");
        row.origin_r = r.coord("originR");
        row.starting_bid_gold = r.gold("startingBidGold");
        // An absent bid reads as 0, which auction_min_bid takes as no bid yet.
        row.current_bid_gold = r.gold("currentBidGold");
        row.buyout_gold = r.gold("buyoutGold");
        row.ends_at_ms = r.ms("endsAtMs");
        row.hex_distance = hex_distance(viewer, {row.origin_q, row.origin_r});
        row.shipping_fee_gold = r.has("shippingFeeGold") ? r.gold("shippingFeeGold") : fallback_auction_fee_gold(row.hex_distance);
        row.display_name = display_name_of(r, row.item_type);
        if (!r.ok) return false;
        if (!row.id.empty()) rows.push_back(std::move(row));
    }
    state.auctions = std::move(rows);
    return true;
}

// Needs no viewer: both ends of the trip come from the reply and no distance is worked out. A
// missing fee is simply 0 here.
bool parse_deliveries_response_json(std::string_view body, AuctionHouseUiState& state) {
    state.deliveries.clear();
    Value reply;
    std::vector<const Value*> objs;
    if (!rows_of(body, "deliveries", reply, objs)) return false;
    std::vector<ClaimBoxDeliveryRow> rows;
    for (const Value* o : objs) {
        RowReader r{*o};
        ClaimBoxDeliveryRow row;
        row.id = r.text("id");
        if (r.has("destLandmassId")) row.dest_landmass_id = r.text("destLandmassId");
        row.dest_q = r.coord("destQ");
        row.dest_r = r.coord("destR");
        row.origin_q = r.coord("originQ");
        row.origin_r = r.coord("originR");
        row.shipping_fee_gold = r.gold("shippingFeeGold");
        row.arrival_at_ms = r.ms("arrivalAtMs");
        // Only a real boolean sets the flag; with anything else the row keeps its default.
        if (const Value* ready = member(*o, "readyToClaim", Value::Kind::Bool)) row.ready_to_claim = ready->boolean;
        // The label is the commodity, else the delivery kind, else "shipment", so it is not left
        // empty.
        if (const Value* payload = member(*o, "itemPayload", Value::Kind::Object)) {
            row.label = RowReader::text_of(*payload, "commodity");
            if (row.label.empty()) row.label = RowReader::text_of(*payload, "deliveryKind");
        }
        if (row.label.empty()) row.label = "shipment";
        if (!r.ok) return false;
        if (!row.id.empty()) rows.push_back(std::move(row));
    }
    state.deliveries = std::move(rows);
    return true;
}

// Queues three requests whose replies each replace a list of their own, so they may arrive in any
// order. The chain stops at the first one the worker refuses, and true means that all three were
// queued. The auctions are asked for by station, the other two lists are not.
bool market_refresh(MarketBackend& m, AuctionHouseUiState& st) {
    if (!has_bearer(m, st)) return false;
    const std::string q = viewer_query(st);
    return send(m, st, kMarketTagListings, "GET", "/api/market/listings?" + q, {}) &&
           send(m, st, kMarketTagAuctions, "GET", station_path(st) + "/auctions?" + q, {}) &&
           send(m, st, kMarketTagDeliveries, "GET", "/api/market/deliveries", {});
}

// True means queued; whether the purchase went through appears in the status text once the reply
// is applied.
bool market_buy(MarketBackend& m, AuctionHouseUiState& st, const std::string& listing_id) {
    if (!has_bearer(m, st)) return false;
    return send(m, st, kMarketTagBuy, "POST", "/api/market/buy",
                "{\"listingId\":\"" + pocket_json_escape(listing_id) + "\"," + dest_fields(st) + "}");
}

// The gold goes out as passed and is not raised to the minimum here; auction_bid_amount does that
// sum.
bool market_bid(MarketBackend& m, AuctionHouseUiState& st, const std::string& auction_id, int32_t gold) {
    if (!has_bearer(m, st)) return false;
    return send(m, st, kMarketTagBid, "POST", station_path(st) + "/auctions/" + pocket_url_escape(auction_id) + "/bid",
                "{\"bidGold\":" + std::to_string(gold) + "," + dest_fields(st) + "}");
}

bool market_buyout(MarketBackend& m, AuctionHouseUiState& st, const std::string& auction_id) {
    if (!has_bearer(m, st)) return false;
    return send(m, st, kMarketTagBuyout, "POST",
                station_path(st) + "/auctions/" + pocket_url_escape(auction_id) + "/buyout", "{" + dest_fields(st) + "}");
}

// A null slug claims into the first custody kind of the table.
bool market_claim(MarketBackend& m, AuctionHouseUiState& st, const std::string& delivery_id, const char* slug) {
    if (!has_bearer(m, st)) return false;
    return send(m, st, kMarketTagClaim, "POST", "/api/market/deliveries/" + pocket_url_escape(delivery_id) + "/claim",
                "{\"custodyKind\":\"" + pocket_json_escape(slug != nullptr ? slug : kCustodySlugs[0]) + "\"}");
}

// Walks only the replies already taken. Applying one may queue a refresh, whose own replies are
// left for a later pump.
void market_pump(MarketBackend& m, AuctionHouseUiState& st) {
    std::vector<BackendReply> replies;
    m.worker.take_replies(replies);
    for (const BackendReply& r : replies) apply_market_reply(m, st, r);
}

void apply_market_reply(MarketBackend& m, AuctionHouseUiState& st, const BackendReply& reply) {
    const platform::UpdateHttpResponse& r = reply.response;
    // The range test relies on the listings tag being the lowest and the claim tag the highest of
    // the market's tags.
    if (reply.tag < kMarketTagListings || reply.tag > kMarketTagClaim) return;
    // Answered means that a status came back, even an error such as 500; that case is handled
    // further down.
    const bool answered = r.ok && r.status > 0;
    // Any request that reaches no backend says so, a refresh's too, so a
    // window over a dead backend never just stays empty; no refresh follows.
    if (!answered) {
        st.status_is_error = true;
        st.status_text = r.error.empty() ? kUnreachableText : r.error;
        return;
    }
    const HexCoord viewer{st.viewer_q, st.viewer_r};
    // A refused list reply leaves the list the player saw.
    const auto keep = [&](auto& list, auto parse) {
        // The copy is needed because the parsers clear the list before they read the reply.
        auto saved = list;
        if (!parse()) list = std::move(saved);
    };
    switch (reply.tag) {
        case kMarketTagListings:
            // Any other status leaves both the rows and the status text as they were.
            if (r.status == kHttpOk)
                keep(st.listings, [&] { return parse_listings_response_json(r.body, viewer, st); });
            return;
        case kMarketTagAuctions:
            if (r.status == kHttpOk)
                keep(st.auctions, [&] { return parse_auctions_response_json(r.body, viewer, st); });
            return;
        case kMarketTagDeliveries:
            if (r.status == kHttpOk) keep(st.deliveries, [&] { return parse_deliveries_response_json(r.body, st); });
            return;
        default: break;
    }
    const char* done = success_text(reply.tag);
    if (done == nullptr) return;
    const bool ok = r.status >= kHttpOkLow && r.status <= kHttpOkHigh;
    st.status_is_error = !ok;
    // A refusal shows a message drawn from the reply's body and status.
    st.status_text = ok ? std::string(done) : pocket_extract_error_msg(r.body, r.status, {});
    // Runs after a refusal too, since a failed bid or purchase may mean that the rows shown are
    // out of date. It comes after the status text is set: queued requests leave that text alone,
    // while a missing ticket or a refused submit replaces it.
    market_refresh(m, st);
}

}  // namespace tw::market_ui
