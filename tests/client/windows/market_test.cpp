/*
 * Checks the market's rules, reply readers and refresh handling without drawing a window. A
 * reply's text goes through a reader, which fills the rows of the window state and works out
 * distance, courier fee and transit time from the hex passed in when the reply leaves them out;
 * the rules then turn such rows into bids and pickup lines. The listings, auctions and deliveries
 * readers fill separate lists, so one state can serve all three in turn. Failed requests are
 * applied to the same state, where they may change the status line but must leave the lists alone.
 */
#include "client/windows/market.h"

#include <gtest/gtest.h>

#include <string>

namespace tw::market_ui {
namespace {

// Before any station opens it, the window stands at the hub's port exchange.
TEST(MarketWindow, StartsClosedAtThePortExchange) {
    const AuctionHouseUiState w;
    EXPECT_FALSE(w.open);
    EXPECT_EQ(w.station_id, kMarketStationId);
    EXPECT_EQ(w.title, kPortExchangeTitle);
}

TEST(MarketRules, FeesTransitAndBids) {
    struct Fee {
        int32_t distance;
        uint32_t listing, auction;
        uint64_t transit_ms;
    };
    // Zero and negative distances cost nothing and take no time. Transit grows by 240000 ms a hex,
    // but the fees are not a flat 3 a hex: three hexes cost 8 for a listing and 9 for an auction,
    // four cost 10 and 11.
    for (const Fee& f : std::initializer_list<Fee>{
             {-2, 0, 0, 0}, {0, 0, 0, 0}, {1, 3, 3, 240000}, {3, 8, 9, 720000}, {4, 10, 11, 960000}}) {
        EXPECT_EQ(fallback_listing_fee_gold(f.distance), f.listing) << f.distance;
        EXPECT_EQ(fallback_auction_fee_gold(f.distance), f.auction) << f.distance;
        EXPECT_EQ(fallback_transit_ms(f.distance), f.transit_ms) << f.distance;
    }
    // 720000 ms is exactly 12 minutes; one millisecond more counts as a thirteenth.
    EXPECT_EQ(transit_minutes(720000), 12u);
    EXPECT_EQ(transit_minutes(720001), 13u) << "rounded up";
    EXPECT_EQ(transit_minutes(0), 1u) << "at least a minute";
    RumorAuctionRow lot;
    lot.starting_bid_gold = 50;
    EXPECT_EQ(auction_min_bid(lot), 50u);
    // The typed amount is signed and is raised to the minimum bid when it falls short, so 1 and -5
    // both become 50 while 80 stands.
    EXPECT_EQ(auction_bid_amount(1, lot), 50u);
    EXPECT_EQ(auction_bid_amount(-5, lot), 50u);
    EXPECT_EQ(auction_bid_amount(80, lot), 80u);
    // Once there is a bid, the minimum is one gold above it and the starting bid no longer
    // matters: 120 gives 121. At the top of the 32-bit range the sum would wrap to 0 and let any
    // bid through, so the value stays put.
    lot.current_bid_gold = 120;
    EXPECT_EQ(auction_min_bid(lot), 121u);
    lot.current_bid_gold = UINT32_MAX;
    EXPECT_EQ(auction_min_bid(lot), UINT32_MAX) << "no wrap to 0";
    // Indexes past the end fall to the last slug and negative ones to the first, so a stray index
    // still names a place.
    for (const auto& [index, slug] : std::initializer_list<std::pair<int32_t, const char*>>{
             {0, "backpack"}, {1, "ship_hold"}, {2, "storehouse"}, {3, "island_bank"}, {7, "island_bank"}, {-1, "backpack"}})
        EXPECT_STREQ(custody_slug(index), slug) << index;
    RumorListingRow row;
    // A default row has no distance or fee and so reads as a local pickup. The courier line takes
    // its minutes from the transit time: 720000 ms is 12.
    EXPECT_EQ(listing_pickup_text(row), "0g Local Pickup (Instant)");
    row.hex_distance = 3;
    row.shipping_fee_gold = 8;
    row.courier_transit_ms = 720000;
    EXPECT_EQ(listing_pickup_text(row), "+8g Courier (3 hex, ~12m -> Claim Box)");
}

TEST(MarketReaders, RowsDefaultsAndNames) {
    AuctionHouseUiState st;
    // The pieces form one reply, read from hex (0, 0). The first row lacks fee, transit time and
    // landmass, and its preview name is empty; the second gives its own fee and has fractional
    // numbers.
    ASSERT_TRUE(parse_listings_response_json(
        R"({"listings":[{"id":"l1","itemType":"linen","originQ":3,"originR":0,"priceGold":40,)"
        R"("previewJson":{"name":"","commodityOrItemKey":"Fire Linen"}},)"
        R"({"id":"l2","itemType":"rope","originQ":0.5,"originR":-0.5,"priceGold":12.9,"shippingFeeGold":4},)"
        R"({"itemType":"no id"}]})",
        {0, 0}, st));
    // This has to be fatal, since the checks below index into the list.
    ASSERT_EQ(st.listings.size(), 2u) << "a row without an id is dropped";
    EXPECT_EQ(st.listings[0].display_name, "Fire Linen");
    EXPECT_EQ(st.listings[0].origin_landmass_id, "graveyard");
    EXPECT_EQ(st.listings[0].hex_distance, 3);
    // Filled in from the three-hex distance, with the same 8 gold and 720000 ms as in the fee
    // table.
    EXPECT_EQ(st.listings[0].shipping_fee_gold, 8u);
    EXPECT_EQ(st.listings[0].courier_transit_ms, 720000u);
    EXPECT_EQ(st.listings[1].display_name, "rope");
    EXPECT_EQ(st.listings[1].origin_q, 1) << "halves away from zero";
    EXPECT_EQ(st.listings[1].origin_r, -1);
    // Prices drop their fraction, 12.9 to 12, while hex coordinates round.
    EXPECT_EQ(st.listings[1].price_gold, 12u);
    // The reply's own fee is kept: (1, -1) is one hex away, where the fallback would be 3.
    EXPECT_EQ(st.listings[1].shipping_fee_gold, 4u);
    ASSERT_TRUE(parse_auctions_response_json(
        R"({"lots":[{"id":"a1","itemType":"blade","originQ":1,"originR":0,"startingBidGold":50,"endsAtMs":1700000000000}]})",
        {0, 0}, st));
    ASSERT_EQ(st.auctions.size(), 1u);
    // One hex away and no fee in the reply, so the auction fallback of 3 applies.
    EXPECT_EQ(st.auctions[0].shipping_fee_gold, 3u);
    // The end time is too large for 32 bits, so it must be carried in a 64-bit field all the way
    // from the reply.
    EXPECT_EQ(st.auctions[0].ends_at_ms, 1700000000000u);
    ASSERT_TRUE(parse_deliveries_response_json(
        R"({"deliveries":[{"id":"d1","readyToClaim":true,"itemPayload":{"deliveryKind":"auction_win"}},{"id":"d2"}]})", st));
    ASSERT_EQ(st.deliveries.size(), 2u);
    // The label comes from the payload's delivery kind. The second row has no payload and gets the
    // stock word, and a missing ready flag reads as not ready.
    EXPECT_EQ(st.deliveries[0].label, "auction_win");
    EXPECT_TRUE(st.deliveries[0].ready_to_claim);
    EXPECT_EQ(st.deliveries[1].label, "shipment");
    EXPECT_FALSE(st.deliveries[1].ready_to_claim);
}

// Gold amounts and times below zero read as 0; the row and the reply hold.
TEST(MarketReaders, NegativeGoldAndTimesReadAsZero) {
    AuctionHouseUiState st;
    // The row lies two hexes away, so the zeros below can't be explained by a local pickup's
    // distance.
    ASSERT_TRUE(parse_listings_response_json(
        R"({"listings":[{"id":"x","priceGold":-1,"shippingFeeGold":-3,"courierTransitMs":-1,"originQ":2}]})", {0, 0}, st));
    ASSERT_EQ(st.listings.size(), 1u);
    EXPECT_EQ(st.listings[0].price_gold, 0u);
    EXPECT_EQ(st.listings[0].shipping_fee_gold, 0u) << "given, so no fallback fee";
    EXPECT_EQ(st.listings[0].courier_transit_ms, 0u);
    ASSERT_TRUE(parse_auctions_response_json(
        R"({"lots":[{"id":"a","startingBidGold":-10,"currentBidGold":-2,"buyoutGold":-7,"endsAtMs":-5}]})", {0, 0}, st));
    ASSERT_EQ(st.auctions.size(), 1u);
    EXPECT_EQ(st.auctions[0].starting_bid_gold, 0u);
    EXPECT_EQ(st.auctions[0].current_bid_gold, 0u);
    EXPECT_EQ(st.auctions[0].buyout_gold, 0u);
    EXPECT_EQ(st.auctions[0].ends_at_ms, 0u);
    ASSERT_TRUE(parse_deliveries_response_json(R"({"deliveries":[{"id":"d","shippingFeeGold":-2,"arrivalAtMs":-1}]})", st));
    ASSERT_EQ(st.deliveries.size(), 1u);
    EXPECT_EQ(st.deliveries[0].shipping_fee_gold, 0u);
}

// A row's members are its own: a nested object's members of the same names
// count for nothing, and texts are decoded.
TEST(MarketReaders, MembersAreTheRowsOwn) {
    AuctionHouseUiState st;
    // Two entries are dropped, the one whose id sits in its preview and the bare 7, without
    // failing the reply. The raw string leaves the escapes for the reader to decode, the accented
    // letter into two UTF-8 bytes.
    ASSERT_TRUE(parse_listings_response_json(
        R"({"listings":[{"id":"l1","previewJson":{"priceGold":-1,"name":"caf\u00e9 \"rope\""},"priceGold":5},)"
        R"({"previewJson":{"id":"inner"},"itemType":"t"},7,{"id":"l3","originLandmassId":3}]})",
        {0, 0}, st));
    ASSERT_EQ(st.listings.size(), 2u) << "an id inside the preview is not the row's";
    EXPECT_EQ(st.listings[0].price_gold, 5u);
    EXPECT_EQ(st.listings[0].display_name, "caf\xC3\xA9 \"rope\"");
    // The default landmass is for a missing member; one of the wrong type gives an empty text
    // instead.
    EXPECT_EQ(st.listings[1].origin_landmass_id, "") << "present but not a text";
    ASSERT_TRUE(parse_deliveries_response_json(
        R"({"deliveries":[{"id":"d1","itemPayload":{"readyToClaim":true,"commodity":"tar"},"readyToClaim":"yes"}]})", st));
    ASSERT_EQ(st.deliveries.size(), 1u);
    // Neither the payload's true nor the row's own text "yes" counts as ready; the flag must be a
    // boolean of the row itself.
    EXPECT_FALSE(st.deliveries[0].ready_to_claim);
    EXPECT_EQ(st.deliveries[0].label, "tar");
    // Wrong types are not treated alike: a bad text or flag is read as empty or false, but a bad
    // amount refuses the whole reply.
    EXPECT_FALSE(parse_auctions_response_json(R"({"lots":[{"id":"a","currentBidGold":"5"}]})", {0, 0}, st))
        << "an amount that is not a number";
}

// Amounts out of their bounds and unsound replies are refused, not clamped.
TEST(MarketReaders, HostileRepliesAreRefused) {
    // In turn: above the 32-bit range, as far below zero, a coordinate no integer holds, a reply
    // cut short, and a raw control byte inside a text, which JSON forbids. The last is an ordinary
    // literal because a raw one would not turn the escape into the byte.
    for (const char* body : {R"({"listings":[{"id":"x","priceGold":5e9}]})", R"({"listings":[{"id":"x","priceGold":-5e9}]})",
                             R"({"listings":[{"id":"x","originQ":1e300}]})", R"({"listings":[{"id":"x"})",
                             "{\"listings\":[{\"id\":\"x\x01\"}]}"}) {
        AuctionHouseUiState st;
        EXPECT_FALSE(parse_listings_response_json(body, {0, 0}, st)) << body;
        // Nothing is left half applied: the row's good id does not get it into the list.
        EXPECT_TRUE(st.listings.empty()) << body;
    }
    AuctionHouseUiState st;
    EXPECT_FALSE(parse_deliveries_response_json(R"({"deliveries":[{"id":"d","shippingFeeGold":5e9}]})", st));
}

// A busy market shows every lot it was sent (the reply's size cap bounds
// them), not an empty tab.
TEST(MarketReaders, ABusyMarketListsEveryLot) {
    constexpr int kLots = 450;
    std::string many = R"({"lots":[)";
    for (int i = 0; i < kLots; ++i) many += std::string(i ? "," : "") + R"({"id":"a)" + std::to_string(i) + R"("})";
    many += "]}";
    AuctionHouseUiState st;
    ASSERT_TRUE(parse_auctions_response_json(many, {0, 0}, st));
    ASSERT_EQ(st.auctions.size(), static_cast<size_t>(kLots));
    // The last id shows that the order is kept as well as the count.
    EXPECT_EQ(st.auctions.back().id, "a449");
}

TEST(MarketRequests, NoTicketShowsTheSignInLineAndSendsNothing) {
    MarketBackend m;
    AuctionHouseUiState st;
    // One blank row, so that a refresh which cleared the list would be noticed.
    st.listings.push_back({});
    EXPECT_FALSE(market_refresh(m, st));
    EXPECT_EQ(st.status_text, kSignInText);
    EXPECT_FALSE(st.status_is_error);
    EXPECT_EQ(st.listings.size(), 1u);
    EXPECT_EQ(m.worker.in_flight(kMarketTagListings), 0u);
}

// A refresh that reaches no backend says so in the error colour and keeps
// the lists; an answered refresh with another status than 200 says nothing.
TEST(MarketRequests, ARefreshThatFindsNoBackendSaysSoAndKeepsTheLists) {
    struct Case {
        const char* what;
        MarketTag tag;
        platform::UpdateHttpResponse response;
        const char* status;
        bool error;
    };
    platform::UpdateHttpResponse refused;
    refused.error = "Connection refused";
    platform::UpdateHttpResponse silent;  // no text from the transport
    platform::UpdateHttpResponse missing;
    // ok means that an answer arrived, not that it was a good one; the status carries the 404.
    missing.ok = true;
    missing.status = 404;
    for (const Case& c : std::initializer_list<Case>{
             {"listings, transport text", kMarketTagListings, refused, "Connection refused", true},
             {"auctions, no transport text", kMarketTagAuctions, silent, kUnreachableText, true},
             {"deliveries, transport text", kMarketTagDeliveries, refused, "Connection refused", true},
             {"auctions answered 404", kMarketTagAuctions, missing, "", false},
         }) {
        MarketBackend m;
        AuctionHouseUiState st;
        st.listings.push_back({});
        st.auctions.push_back({});
        st.deliveries.push_back({});
        apply_market_reply(m, st, {c.tag, {}, c.response});
        EXPECT_EQ(st.status_text, c.status) << c.what;
        EXPECT_EQ(st.status_is_error, c.error) << c.what;
        // One row was put in each list, so a sum of 3 shows that none was emptied, whichever tag
        // the reply had.
        EXPECT_EQ(st.listings.size() + st.auctions.size() + st.deliveries.size(), 3u) << c.what;
        EXPECT_EQ(m.worker.in_flight(kMarketTagListings), 0u) << "no refresh follows: " << c.what;
    }
}

}  // namespace
}  // namespace tw::market_ui
