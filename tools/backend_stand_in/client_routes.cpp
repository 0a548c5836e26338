// The stand-in's player-facing routes (see client_routes.h).
#include "tools/backend_stand_in/client_routes.h"

#include "server/sync/answer_scan.h"
#include "tools/backend_stand_in/stand_in.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace tw::stand_in {
namespace {

// Ends in a slash because the text after it starts with a station; exchange_parts refuses an empty
// one.
constexpr std::string_view kExchange = "/api/exchange/";
// Has no trailing slash, since the same text is the exact list route for GET and the start of the
// claim route for POST.
constexpr std::string_view kDeliveries = "/api/market/deliveries";
// Four minutes a hex. It only fills arrival_at_ms; whether a shipment can be claimed depends on
// its ready flag.
constexpr uint64_t kCourierMsPerHex = 240000;

// Makes a text fit between JSON quotes: a quote or backslash gets a backslash in front, and
// control bytes are dropped rather than escaped, so a line break inside a name vanishes.
std::string esc(std::string_view s) {
    std::string out;
    for (const char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        // The cast keeps UTF-8 text whole: where char is signed, bytes from 0x80 up would compare
        // as negative and be dropped.
        if (static_cast<unsigned char>(c) >= 0x20) out += c;
    }
    return out;
}

// Returns the first match as raw text, with no percent decoding. An absent name and a name with an
// empty value both give the empty string.
std::string q_value(std::string_view query, std::string_view name) {
    size_t at = 0;
    // at may equal the size, which yields one empty pair; after the last pair it becomes size + 1
    // and the loop ends before substr could throw.
    while (at <= query.size()) {
        size_t amp = query.find('&', at);
        if (amp == std::string_view::npos) amp = query.size();
        const std::string_view pair = query.substr(at, amp - at);
        // The length test comes first so the index stays in range, and the '=' test keeps
        // "afterSeqX=1" from matching "afterSeq".
        if (pair.size() > name.size() && pair.starts_with(name) && pair[name.size()] == '=')
            return std::string(pair.substr(name.size() + 1));
        at = amp + 1;
    }
    return {};
}

// Reads as 64 bits and then clamps, so 3000000000 becomes 2147483647 instead of wrapping to a
// negative number. The scan's result isn't checked; v starts at 0.
int32_t body_i32(const std::string& body, std::string_view key) {
    int64_t v = 0;
    scan::i64(body, key, 0, body.size(), v);
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Steps between two hexes in axial coordinates. From (0, 0) to (3, -1) the differences are -3 and
// 1 and their sum -2, so (3 + 1 + 2) / 2 = 3. The three terms always add up to an even number, so
// the halving loses nothing.
int32_t hex_distance(int32_t q1, int32_t r1, int32_t q2, int32_t r2) {
    const int64_t dq = q1 - q2, dr = r1 - r2;
    return static_cast<int32_t>((std::llabs(dq) + std::llabs(dr) + std::llabs(dq + dr)) / 2);
}

// "/api/exchange/<station>/auctions[/<id>/<verb>]" split into its parts.
bool exchange_parts(std::string_view route, std::string& station, std::string& id, std::string& verb) {
    // The out strings may already be partly filled when this returns false, so callers must test
    // the result before they use them.
    if (!route.starts_with(kExchange)) return false;
    std::string_view rest = route.substr(kExchange.size());
    const size_t slash = rest.find('/');
    if (slash == 0 || slash == std::string_view::npos) return false;
    station = std::string(rest.substr(0, slash));
    rest = rest.substr(slash);
    // The list route succeeds with id and verb left as the caller passed them, empty for the
    // callers here, which tell list from action by id.empty().
    if (rest == "/auctions") return true;
    constexpr std::string_view kAuctions = "/auctions/";
    if (!rest.starts_with(kAuctions)) return false;
    rest = rest.substr(kAuctions.size());
    const size_t s2 = rest.find('/');
    if (s2 == 0 || s2 == std::string_view::npos) return false;
    id = std::string(rest.substr(0, s2));
    // Takes everything after the second slash, so a longer path such as "bid/x" fails the
    // comparison below.
    verb = std::string(rest.substr(s2 + 1));
    return verb == "bid" || verb == "buyout";
}

// Puts one shipment into the claim box for a buy, a buyout or a settled auction. A full box
// returns before a sequence number is used up, and the caller gets no sign of it.
void deliver(ClientRoutes& c, std::string label, int32_t oq, int32_t orr, int32_t dq, int32_t dr, uint64_t now_ms) {
    if (c.deliveries.size() >= kMaxClientRows) return;
    MarketDelivery d;
    d.id = "dlv-" + std::to_string(++c.delivery_seq);
    d.label = std::move(label);
    d.origin_q = oq, d.origin_r = orr, d.dest_q = dq, d.dest_r = dr;
    const int32_t dist = hex_distance(oq, orr, dq, dr);
    // Two and a half gold a hex, rounded up in whole numbers: 3 hexes give 16 / 2 = 8, 4 hexes
    // give 21 / 2 = 10. The fee is only shown on the shipment; no purse is charged here.
    d.fee_gold = dist <= 0 ? 0 : static_cast<uint32_t>((dist * 5 + 1) / 2);
    // 3 hexes add 720000 ms to now_ms.
    d.arrival_at_ms = now_ms + static_cast<uint64_t>(std::max(dist, 0)) * kCourierMsPerHex;
    c.deliveries.push_back(std::move(d));
}

std::string listings_body(const ClientRoutes& c) {
    std::string out = "{\"listings\":[";
    for (size_t i = 0; i < c.listings.size(); ++i) {
        const MarketListing& l = c.listings[i];
        // The std::string wrapper is needed because two plain character pointers can't be added.
        out += (i ? "," : "") + std::string("{\"id\":\"") + esc(l.id) + "\",\"itemType\":\"" + esc(l.item_type) +
               "\",\"originQ\":" + std::to_string(l.q) + ",\"originR\":" + std::to_string(l.r) +
               ",\"priceGold\":" + std::to_string(l.price_gold) + ",\"previewJson\":{\"name\":\"" + esc(l.name) + "\"}}";
    }
    return out + "]}";
}

// A station with no lots gets an empty list, not an error. Lots past their end time are still
// listed until they are removed.
std::string lots_body(const ClientRoutes& c, const std::string& station) {
    std::string out = "{\"lots\":[";
    // Skipped lots make the index useless for placing commas, so a flag tracks whether a row was
    // written.
    bool first = true;
    for (const MarketLot& l : c.lots) {
        if (l.station != station) continue;
        out += (first ? "" : ",") + std::string("{\"id\":\"") + esc(l.id) + "\",\"itemType\":\"" + esc(l.item_type) +
               "\",\"originQ\":" + std::to_string(l.q) + ",\"originR\":" + std::to_string(l.r) +
               ",\"startingBidGold\":" + std::to_string(l.starting_bid_gold) +
               ",\"currentBidGold\":" + std::to_string(l.current_bid_gold) +
               ",\"buyoutGold\":" + std::to_string(l.buyout_gold) + ",\"endsAtMs\":" + std::to_string(l.ends_at_ms) +
               ",\"previewJson\":{\"name\":\"" + esc(l.name) + "\"}}";
        first = false;
    }
    return out + "]}";
}

std::string deliveries_body(const ClientRoutes& c) {
    std::string out = "{\"deliveries\":[";
    for (size_t i = 0; i < c.deliveries.size(); ++i) {
        const MarketDelivery& d = c.deliveries[i];
        // The id goes out unescaped, since deliver builds it from "dlv-" and a number; the label
        // comes from item names and needs esc.
        out += (i ? "," : "") + std::string("{\"id\":\"") + d.id + "\",\"destQ\":" + std::to_string(d.dest_q) +
               ",\"destR\":" + std::to_string(d.dest_r) + ",\"originQ\":" + std::to_string(d.origin_q) +
               ",\"originR\":" + std::to_string(d.origin_r) + ",\"shippingFeeGold\":" + std::to_string(d.fee_gold) +
               ",\"arrivalAtMs\":" + std::to_string(d.arrival_at_ms) +
               ",\"readyToClaim\":" + (d.ready ? "true" : "false") + ",\"itemPayload\":{\"commodity\":\"" +
               esc(d.label) + "\"}}";
    }
    return out + "]}";
}

std::string chat_body(const ClientRoutes& c, const std::string& query) {
    // Line numbers start at 1, so a cursor of 0 asks for the whole stored chat.
    uint64_t after = 0;
    const std::string a = q_value(query, "afterSeq");
    scan::digits_u64(a, 0, a.size(), after);
    std::string out = "{\"epoch\":\"stand-in\",\"messages\":[";
    bool first = true;
    for (const PocketChatLine& l : c.chat) {
        if (l.seq <= after) continue;
        out += (first ? "" : ",") + std::string("{\"seq\":") + std::to_string(l.seq) + ",\"channelName\":\"" +
               esc(l.channel) + "\",\"senderName\":\"" + esc(l.sender) + "\",\"text\":\"" + esc(l.text) +
               "\",\"targetName\":\"" + esc(l.target) + "\"}";
        first = false;
    }
    return out + "],\"nextCursorSeq\":" + std::to_string(std::max(after, c.chat_seq)) + "}";
}

// The pocket screen's posts: a refeed of a known pet, a relay line (a cat
// line answers in the familiar's voice, the others join the relay), and a
// checkout of at least one line that opens a session.
CannedAnswer pocket_post(ClientRoutes& c, const std::string& route, const std::string& body) {
    if (route == "/api/v1/pocket/refeed") {
        std::string pet;
        if (!scan::str(body, "petId", 0, body.size(), pet) || pet.empty())
            return {400, "{\"error\":\"petId is required\"}"};
        // A full list takes no more ids but the post still succeeds, unlike the chat below, which
        // gives up its oldest line.
        if (c.refeeds.size() < kMaxClientRows) c.refeeds.push_back(pet);
        return {200, "{\"ok\":true}"};
    }
    if (route == "/api/v1/pocket/chat") {
        std::string channel, text, target;
        scan::str(body, "channel", 0, body.size(), channel);
        scan::str(body, "text", 0, body.size(), text);
        scan::str(body, "targetName", 0, body.size(), target);
        if (channel.empty() || text.empty()) return {400, "{\"error\":\"channel and text are required\"}"};
        // Answered before anything is stored, so a cat line takes no sequence number and chat_body
        // never returns it.
        if (channel == "cat")
            return {200, "{\"ok\":true,\"familiarReply\":{\"utterance\":\"" + esc(c.familiar_utterance) +
                             "\",\"spokespet\":\"Marrow\"}}"};
        // Dropping the oldest line leaves the numbering alone, so cursors already handed out stay
        // valid.
        if (c.chat.size() >= kMaxClientRows) c.chat.erase(c.chat.begin());
        c.chat.push_back({++c.chat_seq, channel, kStandInPlayerName, text, target});
        return {200, "{\"ok\":true}"};
    }
    // With refeed and chat handled above, a checkout is what is_client_route still lets through.
    // The cart counts as filled once the quoted key appears anywhere in the body; no JSON is
    // parsed.
    if (body.find("\"skuId\"") == std::string::npos) return {400, "{\"error\":\"The cart is empty.\"}"};
    const std::string id = "cs_stand_in_" + std::to_string(++c.checkout_seq);
    return {201, "{\"session\":{\"checkoutSessionId\":\"" + id + "\",\"checkoutUrl\":\"https://pay.example.test/" +
                     id + "\"}}"};
}

// Tries the buy, then the claim, then the auction actions. Refusals return before the market state
// is changed.
CannedAnswer market_post(ClientRoutes& c, const std::string& route, const std::string& body, uint64_t now_ms) {
    if (route == "/api/market/buy") {
        std::string id;
        scan::str(body, "listingId", 0, body.size(), id);
        const auto it = std::find_if(c.listings.begin(), c.listings.end(), [&](const MarketListing& l) { return l.id == id; });
        if (it == c.listings.end()) return {404, "{\"error\":\"Listing no longer available\"}"};
        // Must run before the erase, which destroys the listing whose name and hex are read here.
        deliver(c, it->name, it->q, it->r, body_i32(body, "destQ"), body_i32(body, "destR"), now_ms);
        c.listings.erase(it);
        return {200, "{\"ok\":true}"};
    }
    if (route.starts_with(kDeliveries) && route.ends_with("/claim")) {
        // The 1 skips the slash after the prefix and the 7 counts that slash plus the six
        // characters of "/claim". For "/api/market/deliveries/dlv-3/claim" this is substr(23, 5),
        // which gives "dlv-3".
        const std::string id = route.substr(kDeliveries.size() + 1, route.size() - kDeliveries.size() - 7);
        const auto it = std::find_if(c.deliveries.begin(), c.deliveries.end(), [&](const MarketDelivery& d) { return d.id == id; });
        if (it == c.deliveries.end()) return {404, "{\"error\":\"No such shipment\"}"};
        if (!it->ready) return {409, "{\"error\":\"Shipment still in transit\"}"};
        std::string custody;
        scan::str(body, "custodyKind", 0, body.size(), custody);
        // Past the cap only this log entry is left out; the shipment still leaves the box.
        if (c.claims.size() < kMaxClientRows) c.claims.push_back(id + " " + custody);
        c.deliveries.erase(it);
        return {200, "{\"ok\":true}"};
    }
    std::string station, id, verb;
    // An empty id means the plain list route, which takes no posts.
    if (!exchange_parts(route, station, id, verb) || id.empty()) return {404, "{\"error\":\"no such route\"}"};
    const auto it = std::find_if(c.lots.begin(), c.lots.end(),
                                 [&](const MarketLot& l) { return l.station == station && l.id == id; });
    if (it == c.lots.end()) return {404, "{\"error\":\"Auction not found\"}"};
    // An end time of 0 means the lot has no end. The end moment itself counts as ended, the same
    // test as in settle_auctions, so a lot is never open to bids and due for settling at one time.
    if (it->ends_at_ms != 0 && now_ms >= it->ends_at_ms) return {409, "{\"error\":\"Auction has ended\"}"};
    if (verb == "buyout") {
        if (it->buyout_gold == 0) return {409, "{\"error\":\"No buyout on this lot\"}"};
        // Works with a bid standing too: the goods go to the buyer's destination, and the bid
        // disappears with the lot.
        deliver(c, it->name, it->q, it->r, body_i32(body, "destQ"), body_i32(body, "destR"), now_ms);
        c.lots.erase(it);
        return {200, "{\"ok\":true}"};
    }
    const int32_t gold = body_i32(body, "bidGold");
    // The first bid may equal the starting price, later ones must top the standing bid by 1: from
    // a start of 50, a bid of 50 is accepted and the next must be at least 51.
    const uint32_t min = it->current_bid_gold == 0 ? it->starting_bid_gold : it->current_bid_gold + 1;
    // The sign is tested before the cast, because -1 as unsigned would be 4294967295 and beat the
    // minimum.
    if (gold <= 0 || static_cast<uint32_t>(gold) < min) return {409, "{\"error\":\"Bid below the minimum\"}"};
    // A lot holds one bid. The new amount and destination replace the old ones, and
    // settle_auctions ships to the destination stored here.
    it->current_bid_gold = static_cast<uint32_t>(gold);
    it->bid_dest_q = body_i32(body, "destQ");
    it->bid_dest_r = body_i32(body, "destR");
    return {200, "{\"ok\":true}"};
}

}  // namespace

// Looks at the path alone, so a wrong method still lands here and gets its 404 from
// client_route_answer. A match also means the request is judged by the bearer and not by the
// secret.
bool is_client_route(const std::string& route) {
    std::string station, id, verb;
    return route == "/api/v1/pocket/snapshot" || route == "/api/v1/pocket/chat" || route == "/api/v1/pocket/refeed" ||
           route == "/api/v1/pocket/shop/checkout" || route == "/api/market/listings" ||
           route == "/api/market/buy" || route.starts_with(kDeliveries) || exchange_parts(route, station, id, verb);
}

// Adjacent literals join with nothing between them, so the commas must stand inside the pieces.
// The pet name "Marrow" also appears as the speaker in pocket_post's cat reply.
std::string default_pocket_snapshot() {
    return "{\"mode\":\"pocket_crypt\",\"crypt_layout\":{\"cellarGrateOpen\":false},"
           "\"food_state\":{\"totalSealedSardineTins\":4},"
           "\"placed_toys\":[{\"toyId\":11,\"kind\":\"hanging_skull_pendulum\",\"slotIndex\":2,\"pos\":[-0.95,3.18,-0.75]},"
           "{\"toyId\":12,\"kind\":\"spare_helm_bed\",\"slotIndex\":4,\"yaw\":0.4}],"
           "\"pets\":[{\"id\":\"pet-marrow\",\"petName\":\"Marrow\",\"species\":\"ribcage_cat\",\"primeFoodActive\":true,"
           "\"equippedCosmetic\":\"acc_tarnished_brass_bell\"},"
           "{\"id\":\"pet-pip\",\"petName\":\"Pip\",\"species\":\"crypt_mouse\"}],"
           "\"stray_postcards\":[],"
           "\"ticker\":{\"entries\":[{\"regionMarketId\":\"fire-isle\",\"commodity\":\"linen\",\"bestBidGold\":42,"
           "\"spikePct\":38}]},"
           "\"vault_auctions\":{\"gold\":185,\"activeLots\":[{\"id\":\"lot-412\"}]}}";
}

CannedAnswer client_route_answer(ClientRoutes& c, const std::string& method, const std::string& route,
                                 const std::string& query, const std::string& body) {
    // Wall-clock time, because lot end times are milliseconds since the epoch and are compared
    // with it.
    const auto now_ms = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  std::chrono::system_clock::now().time_since_epoch())
                                                  .count());
    if (method == "GET") {
        if (route == "/api/v1/pocket/snapshot")
            return {200, c.pocket_snapshot.empty() ? default_pocket_snapshot() : c.pocket_snapshot};
        if (route == "/api/v1/pocket/chat") return {200, chat_body(c, query)};
        if (route == "/api/market/listings") return {200, listings_body(c)};
        if (route == kDeliveries) return {200, deliveries_body(c)};
        std::string station, id, verb;
        // A GET of a bid or buyout path parses too but has an id, so it falls through to the 404.
        if (exchange_parts(route, station, id, verb) && id.empty()) return {200, lots_body(c, station)};
        return {404, "{\"error\":\"no such route\"}"};
    }
    if (method != "POST") return {404, "{\"error\":\"no such route\"}"};
    // A post to the snapshot route is kept out of pocket_post, where it would be taken for a
    // checkout; market_post answers it 404.
    if (route.starts_with("/api/v1/pocket/") && route != "/api/v1/pocket/snapshot") return pocket_post(c, route, body);
    return market_post(c, route, body, now_ms);
}

void seed_demo_market(ClientRoutes& c, uint64_t now_ms) {
    // 2 * 3600 * 1000 = 7200000 ms.
    constexpr uint64_t kLotLength_ms = 2ull * 3600 * 1000;
    // The values follow the field order of MarketListing: id, type, name, q, r, price.
    c.listings.push_back({"list-demo", "linen", "Fire Linen", 0, 0, 40});
    MarketLot lot;
    lot.station = "graveyard";
    lot.id = "lot-demo";
    lot.item_type = "blade";
    lot.name = "Tourney Longsword";
    lot.starting_bid_gold = 50;
    lot.buyout_gold = 400;
    lot.ends_at_ms = now_ms + kLotLength_ms;
    c.lots.push_back(std::move(lot));
}

// Ended lots without a bid stay in the list, where market_post refuses bids and buyouts on them.
void settle_auctions(ClientRoutes& c, uint64_t now_ms) {
    for (auto it = c.lots.begin(); it != c.lots.end();) {
        if (it->ends_at_ms != 0 && now_ms >= it->ends_at_ms && it->current_bid_gold > 0) {
            deliver(c, it->name, it->q, it->r, it->bid_dest_q, it->bid_dest_r, now_ms);
            // erase returns the next lot, so the iterator moves on by itself only in the other
            // branch; doing both would skip a lot.
            it = c.lots.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace tw::stand_in
