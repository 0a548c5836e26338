// The account panels against the backend stand-in over https: the pocket
// crypt's sync and chat relay, the market's buy, bid and claim, and a backend
// that takes the connection and never answers, which must not hold a frame.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "client/windows/market.h"
#include "client/windows/pocket_screen.h"
#include "client/windows/pocket_sync.h"
#include "support/loopback_listener.h"
#include "support/tls_stand_in.h"
#include "tools/backend_stand_in/stand_in.h"

namespace tw {
namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kBearer = "tw1p.123456";
constexpr const char* kStation = "hub-exchange";

// Certificates are made once and shared by the whole suite, while each test gets a fresh backend,
// so listings, chat and recorded requests do not carry over from one test to the next.
struct AccountFlow : ::testing::Test {
    static inline std::string dir;
    static inline test::TestCertificate* ca = nullptr;
    static inline test::TestCertificate* leaf = nullptr;
    stand_in::StandIn backend;

    static void SetUpTestSuite() {
        char tmpl[] = "/tmp/tw_account_flow_XXXXXX";
        // mkdtemp writes the chosen name over the X's, so the template must be a writable array.
        dir = ::mkdtemp(tmpl);
        ca = new test::TestCertificate(test::TestCertificate::root("tw-account-ca"));
        leaf = new test::TestCertificate(test::TestCertificate::leaf(*ca, "IP:127.0.0.1,DNS:localhost"));
        ca->append_pem(dir + "/ca.pem");
        // TLS wants the server's own certificate first in the chain file, followed by its issuer.
        // Swapping these two appends would no longer match the key in key.pem.
        leaf->append_pem(dir + "/chain.pem");
        ca->append_pem(dir + "/chain.pem");
        leaf->write_key_pem(dir + "/key.pem");
        // The market trusts the system's authorities; here that is the test CA.
        ::setenv("SSL_CERT_FILE", (dir + "/ca.pem").c_str(), 1);
    }
    static void TearDownTestSuite() {
        ::unsetenv("SSL_CERT_FILE");
        delete leaf;
        delete ca;
        // With an error_code, remove_all reports a failure without throwing, so a leftover
        // directory cannot fail the suite.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void SetUp() override {
        ASSERT_TRUE(backend.start_tls(0, "internal-secret", dir + "/chain.pem", dir + "/key.pem"));
        backend.edit_client([](stand_in::ClientRoutes& c) { c.bearer = kBearer; });
    }
    // Meaningful only once SetUp has started the backend, since the port is read from the running
    // server.
    std::string base() const { return "https://127.0.0.1:" + std::to_string(backend.port); }

    // Runs frames until `done` holds (true) or 10 s pass (false).
    static bool frames_until(const std::function<void()>& frame, const std::function<bool()>& done) {
        // The limit is real time, while the tests hand their own `now` to the sync. Waiting here
        // does not advance that clock, so no timer comes due merely because a reply is slow.
        const auto end = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < end) {
            // The frame runs before the check, so `done` sees the replies this frame took in, and
            // at least one frame runs even if the condition already holds.
            frame();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
};

// Owns what PocketRoomRefs refers to. refs() can be called anew for each frame, but the Room must
// outlive every use of the result. A reunion of -1 means no pet is walking in; 0 is the start of
// the walk.
struct Room {
    std::vector<PlacedPocketToy> toys;
    std::vector<PocketToyJiggleState> jiggles;
    std::vector<PocketCompanionEntry> companions;
    std::vector<std::string> chat{"a local line"};
    float reunion = -1.0f;
    PocketRoomRefs refs() { return {toys, jiggles, companions, chat, reunion}; }
};

TEST_F(AccountFlow, CompanionModeSyncsAtStartAndOnItsTimerWithTheBearer) {
    backend.edit_client([](stand_in::ClientRoutes& c) {
        // The number is raised before it is used, so the line gets the sequence number that the
        // client must afterwards hold as its cursor.
        c.chat.push_back({++c.chat_seq, "whisper", "Vane", "Fire linen is up", "Ash"});
    });
    PocketCryptSync s;
    s.base_url = base();
    s.auth_ticket = kBearer;
    s.world_id = "world-1";
    s.ca_cert_path = dir + "/ca.pem";
    Room room;
    double now = 100.0;
    pocket_sync_start(s, room.refs(), now);
    EXPECT_TRUE(room.chat.empty()) << "start-up clears the relay";
    // `now` is captured by reference, so the later additions to it reach the sync through this
    // same lambda.
    const auto frame = [&] { pocket_sync_frame(s, room.refs(), now); };
    // The snapshot and the chat are separate requests, so the wait covers both; one landing says
    // nothing about the other.
    ASSERT_TRUE(frames_until(frame, [&] { return s.live_synced && !room.chat.empty(); })) << s.pocket_status;
    EXPECT_EQ(s.pocket_status, kPocketSyncedText);
    ASSERT_EQ(room.toys.size(), 2u);
    EXPECT_EQ(room.toys[0].toy_id, 11u);
    ASSERT_EQ(room.companions.size(), 2u);
    EXPECT_EQ(room.companions[0].name, "Marrow");
    EXPECT_EQ(room.companions[0].cosmetic, 4);
    EXPECT_EQ(room.companions[0].pet_id, "pet-marrow");
    EXPECT_EQ(s.sealed_sardine_tins, 4u);
    EXPECT_EQ(s.vault_gold, 185u);
    ASSERT_EQ(s.ticker.size(), 1u);
    EXPECT_EQ(room.chat, std::vector<std::string>{"[Whisper Vane -> Ash] Fire linen is up"});
    EXPECT_EQ(s.chat_cursor, 1u);
    EXPECT_EQ(s.chat_epoch, "stand-in");

    // On the timer: a new snapshot (grate open, one toy left) and a new line.
    room.jiggles[0].tap_count = 3;
    // Toy 11 stays and the other goes, the raven is reuniting, and there is no ticker, so each
    // rule checked below has its cause in this one snapshot. Clearing the requests leaves only
    // those sent from here on.
    backend.edit_client([](stand_in::ClientRoutes& c) {
        c.pocket_snapshot = R"({"mode":"pocket_crypt","crypt_layout":{"cellarGrateOpen":true},)"
                            R"("placed_toys":[{"toyId":11,"kind":"hanging_skull_pendulum"}],)"
                            R"("pets":[{"id":"pet-omen","species":"graveyard_raven","reunitingThroughGrate":true}]})";
        c.chat.push_back({++c.chat_seq, "guild", "Bilge", "Sardines!", ""});
        c.requests.clear();
    });
    // The first step stops half a second short of the chat poll, and the second carries the clock
    // past both timers. The wait needs the two replies, since the grate comes with the snapshot
    // and the second line with the chat.
    now += kPocketChatPoll_s - 0.5;
    frame();
    now += kPocketSnapshotSync_s;
    ASSERT_TRUE(frames_until(frame, [&] { return s.cellar_grate_open && room.chat.size() == 2; }));
    EXPECT_TRUE(s.feed_paused);
    ASSERT_EQ(room.toys.size(), 1u);
    EXPECT_EQ(room.jiggles[0].tap_count, 3u) << "the swing of a toy that stays survives";
    EXPECT_EQ(room.reunion, 0.0f) << "a pet walking in starts the walk";
    EXPECT_EQ(room.chat[1], "[Guild] Bilge: Sardines!");
    EXPECT_EQ(s.ticker.size(), 1u) << "a snapshot without a ticker keeps the old one";
    std::vector<std::string> seen;
    // The server records requests while the test runs, so the list is copied out through
    // edit_client and inspected afterwards.
    backend.edit_client([&](stand_in::ClientRoutes& c) { seen = c.requests; });
    ASSERT_GE(seen.size(), 2u);
    bool chat_asked_after = false;
    for (const std::string& raw : seen) {
        // The line ending belongs to the search: it pins the whole header value, so a longer token
        // starting with the same digits would not match.
        EXPECT_NE(raw.find("Authorization: Bearer tw1p.123456\r\n"), std::string::npos);
        EXPECT_NE(raw.find("X-World-Id: world-1\r\n"), std::string::npos);
        chat_asked_after |= raw.starts_with("GET /api/v1/pocket/chat?afterSeq=1&epoch=stand-in ");
    }
    EXPECT_TRUE(chat_asked_after);

    // A wrong ticket: the backend's refusal is the status line; the room stays.
    s.auth_ticket = "tw1p.000000";
    // The changed ticket is carried by the next poll, so the clock moves on by one snapshot
    // interval to make that poll due.
    now += kPocketSnapshotSync_s;
    ASSERT_TRUE(frames_until(frame, [&] { return s.pocket_status == "unauthorized"; })) << s.pocket_status;
    EXPECT_EQ(room.toys.size(), 1u);
}

// The pocket screen's refeed, relay lines and checkout reach the stand-in
// with the bearer and the backend's key order, and their replies land.
TEST_F(AccountFlow, ThePocketScreensRefeedRelayAndCheckout) {
    PocketCryptSync s;
    s.base_url = base();
    s.auth_ticket = kBearer;
    s.ca_cert_path = dir + "/ca.pem";
    Room room;
    bool mode = true, zero = true;
    int32_t fps = pocket::kPocketTargetFps;
    pocket::PocketScreenState ui;
    // Holds references to the locals above, so the cart and status changed by a reply show up in
    // `ui` directly.
    pocket::PocketScreenRefs r{mode, fps, zero, s, room.refs(), ui, 0.0};
    double now = 100.0;
    pocket_sync_start(s, room.refs(), now);
    // The screen's requests run on the sync's own worker, so a frame runs the sync first and then
    // lets the screen act on its replies.
    const auto frame = [&] {
        pocket_sync_frame(s, room.refs(), now);
        pocket::pocket_screen_replies(r);
    };
    ASSERT_TRUE(frames_until(frame, [&] { return s.live_synced; })) << s.pocket_status;
    // Drops the start-up polls, so the search further down sees only requests made after this
    // point.
    backend.edit_client([](stand_in::ClientRoutes& c) { c.requests.clear(); });

    pocket::crack_tin(r);
    ASSERT_TRUE(frames_until(frame, [&] { return s.pocket_status == pocket::kCrackedText; })) << s.pocket_status;
    EXPECT_EQ(room.reunion, 0.0f);
    EXPECT_EQ(room.chat.back(), pocket::kFamiliarBackLine);
    pocket::submit_relay_line(r, "/w Ash meet at the docks");
    ASSERT_TRUE(frames_until(frame, [&] { return room.chat.back() == "[Whisper You -> Ash] meet at the docks"; }))
        << room.chat.back();
    // Without a message, "/cat" sends a stock question. The question is echoed first and the
    // answer follows, so they are the last two lines of the relay.
    pocket::submit_relay_line(r, "/cat");
    ASSERT_TRUE(frames_until(frame, [&] { return room.chat.back().starts_with("[Cat] Marrow: "); })) << room.chat.back();
    EXPECT_EQ(room.chat[room.chat.size() - 2], "[You -> Familiar] How is the crypt?");
    pocket::add_to_cart(r, "monthly_crate_30d");
    pocket::checkout_cart(r);
    // The cart empties only when the checkout is answered, so an empty cart also means that the
    // status line is final.
    ASSERT_TRUE(frames_until(frame, [&] { return ui.cart.empty(); })) << ui.shop_status;
    EXPECT_EQ(ui.shop_status, "Direct USD Checkout Session ready (cs_stand_in_1): https://pay.example.test/cs_stand_in_1");

    std::vector<std::string> seen, refeeds;
    backend.edit_client([&](stand_in::ClientRoutes& c) {
        seen = c.requests;
        refeeds = c.refeeds;
    });
    EXPECT_EQ(refeeds, std::vector<std::string>{"pet-marrow"}) << "the first pet that needs feeding";
    // Returns the body of the first request that starts with `head`. The space ending each head
    // keeps a longer path from matching, and the body begins four bytes on, after the blank line.
    // A request that was not sent gives a text that shows up in the failure message.
    const auto body_of = [&](const std::string& head) {
        for (const std::string& raw : seen)
            if (raw.starts_with(head)) {
                EXPECT_NE(raw.find("Authorization: Bearer tw1p.123456\r\n"), std::string::npos) << head;
                return raw.substr(raw.find("\r\n\r\n") + 4);
            }
        return std::string("(not sent)");
    };
    EXPECT_EQ(body_of("POST /api/v1/pocket/refeed "), R"({"petId":"pet-marrow"})");
    // The cart entry was added by SKU alone; the checkout fills in the quantity and the target
    // pet.
    EXPECT_EQ(body_of("POST /api/v1/pocket/shop/checkout "),
              R"({"items":[{"skuId":"monthly_crate_30d","quantity":1,"targetPetId":"pet-marrow"}]})");
}

TEST_F(AccountFlow, AListingIsBoughtALotBidOnAndBothClaimed) {
    // Two hours from now in Unix milliseconds (now + 7200000). The wall clock is used because a
    // steady clock has no relation to calendar time.
    const uint64_t ends = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                    std::chrono::system_clock::now().time_since_epoch())
                                                    .count()) + 2 * 3600 * 1000;
    backend.edit_client([&](stand_in::ClientRoutes& c) {
        c.listings.push_back({"list-1", "linen", "Fire Linen", 3, 0, 40});
        c.lots.push_back({kStation, "lot-9", "blade", "Tourney Longsword", 1, 0, 50, 0, 0, ends});
    });
    market_ui::MarketBackend m;
    m.base_url = base();
    m.auth_ticket = kBearer;
    m.world_id = "world-1";
    market_ui::AuctionHouseUiState st;
    st.open_at_station(kStation, "Hub Exchange", 0, 0);
    const auto frame = [&] { market_ui::market_pump(m, st); };
    // The result only says that the requests went out. The lists change later, when market_pump
    // takes in the replies.
    ASSERT_TRUE(market_ui::market_refresh(m, st));
    ASSERT_TRUE(frames_until(frame, [&] { return st.listings.size() == 1 && st.auctions.size() == 1; }));
    // Three hexes at 2.5 make 7.5, which rounds up to 8.
    EXPECT_EQ(st.listings[0].shipping_fee_gold, 8u) << "no fee given: 2.5 a hex, rounded up";
    EXPECT_EQ(st.auctions[0].display_name, "Tourney Longsword");

    ASSERT_TRUE(market_ui::market_buy(m, st, st.listings[0].id));
    // The purchase must show on both sides: the delivery appears and the listing goes, so the wait
    // does not end between the two updates.
    ASSERT_TRUE(frames_until(frame, [&] { return st.deliveries.size() == 1 && st.listings.empty(); })) << st.status_text;
    EXPECT_EQ(st.status_text, "Purchase settled — check Backpack or Courier Claim Box!");

    // 10 is under the lot's 50, yet the call succeeds: the request is sent, and the refusal
    // arrives as a reply that sets the error status.
    ASSERT_TRUE(market_ui::market_bid(m, st, "lot-9", 10));
    ASSERT_TRUE(frames_until(frame, [&] { return st.status_is_error; }));
    EXPECT_EQ(st.status_text, "Bid below the minimum");
    // The lot has no bid yet, so auction_bid_amount raises the 1 to the 50 that the next wait
    // looks for. The accepted bid must also clear the error left by the refused one.
    ASSERT_TRUE(market_ui::market_bid(m, st, "lot-9", static_cast<int32_t>(market_ui::auction_bid_amount(1, st.auctions[0]))));
    ASSERT_TRUE(frames_until(frame, [&] { return !st.auctions.empty() && st.auctions[0].current_bid_gold == 50; }));
    EXPECT_EQ(st.status_text, "Bid & shipping escrow placed!");
    EXPECT_FALSE(st.status_is_error);

    // The lot ends with our bid on it: it arrives in the claim box.
    backend.edit_client([&](stand_in::ClientRoutes& c) { stand_in::settle_auctions(c, ends); });
    // The settling was given `ends` as its time, so the test does not wait two hours. The client
    // learns of it only by asking again.
    ASSERT_TRUE(market_ui::market_refresh(m, st));
    ASSERT_TRUE(frames_until(frame, [&] { return st.deliveries.size() == 2 && st.auctions.empty(); }));
    // A claimed delivery leaves the list, so the next one is again at index 0, and the count left
    // is 1 after the first round and 0 after the second.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(st.deliveries[0].ready_to_claim);
        ASSERT_TRUE(market_ui::market_claim(m, st, st.deliveries[0].id, market_ui::custody_slug(7)));
        const size_t left = 1 - static_cast<size_t>(i);
        ASSERT_TRUE(frames_until(frame, [&] { return st.deliveries.size() == left; }));
        EXPECT_EQ(st.status_text, "Shipment claimed from Claim Box!");
    }
    std::vector<std::string> claims;
    backend.edit_client([&](stand_in::ClientRoutes& c) { claims = c.claims; });
    // Claims arrive in the order of the deliveries, the purchase before the lot, and each names
    // the custody that custody_slug(7) gives.
    EXPECT_EQ(claims, (std::vector<std::string>{"dlv-1 island_bank", "dlv-2 island_bank"}));

    // A 404 on the auctions leaves that list; the others still refresh.
    backend.edit_client([&](stand_in::ClientRoutes& c) { c.listings.push_back({"list-2", "rope", "", 0, 0, 5}); });
    // Planted on the client only, so a refresh that cleared or replaced the list despite the 404
    // would lose it.
    st.auctions.push_back({});
    st.auctions[0].id = "kept";
    backend.set_answer(std::string("/api/exchange/") + kStation + "/auctions", 404, "{\"error\":\"closed\"}");
    ASSERT_TRUE(market_ui::market_refresh(m, st));
    ASSERT_TRUE(frames_until(frame, [&] { return st.listings.size() == 1; }));
    // The failed request changes no list that could be waited for, so its end is read from the
    // worker's count. The extra frame below lets the market handle a reply that may have come in
    // last.
    ASSERT_TRUE(frames_until(frame, [&] { return m.worker.in_flight(market_ui::kMarketTagAuctions) == 0; }));
    frame();
    ASSERT_EQ(st.auctions.size(), 1u);
    EXPECT_EQ(st.auctions[0].id, "kept");
}

// A backend that takes the connection and never answers: every frame call
// returns at once, requests do not pile up, the time-out reaches the status
// line, and clean-up does not wait out the time-out.
TEST_F(AccountFlow, ADeadBackendNeverHoldsAFrame) {
    test::LoopbackListener dead;
    PocketCryptSync s;
    // The TLS handshake itself gets no reply, so no certificate is ever checked and ca_cert_path
    // stays unset.
    s.base_url = "https://127.0.0.1:" + std::to_string(dead.port);
    s.auth_ticket = kBearer;
    market_ui::MarketBackend m;
    m.base_url = s.base_url;
    m.auth_ticket = kBearer;
    market_ui::AuctionHouseUiState st;
    Room room;
    double now = 0.0;
    Clock::duration worst{};
    // Keeps the longest single call, not a sum, so one blocking call cannot hide among hundreds of
    // quick ones.
    const auto timed = [&](const std::function<void()>& f) {
        const auto t0 = Clock::now();
        f();
        worst = std::max(worst, Clock::now() - t0);
    };
    timed([&] { pocket_sync_start(s, room.refs(), now); });
    timed([&] { market_ui::market_refresh(m, st); });
    // The pocket screen's three requests go out against the same dead backend.
    bool mode = true, zero = true;
    int32_t fps = pocket::kPocketTargetFps;
    pocket::PocketScreenState ui;
    pocket::PocketScreenRefs screen{mode, fps, zero, s, room.refs(), ui, 0.0};
    // The pet is put in by hand, since no snapshot will ever arrive to bring one and the refeed
    // needs a pet to name.
    room.companions = {{7, 3, "Marrow", false, 0, "pet-marrow"}};
    timed([&] { pocket::crack_tin(screen); });
    timed([&] { pocket::submit_relay_line(screen, "/cat are you there?"); });
    ui.cart = {{"monthly_crate_30d", 1, ""}};
    timed([&] { pocket::checkout_cart(screen); });
    // Must last longer than the first poll's time-out; otherwise no error would have reached the
    // status line by the checks below.
    const auto end = Clock::now() + std::chrono::milliseconds(3200);
    while (Clock::now() < end) {
        now += 0.25;  // sixteen times the real pace: the timers come due often
        timed([&] { pocket_sync_frame(s, room.refs(), now); });
        timed([&] { market_ui::market_pump(m, st); });
        timed([&] { pocket::pocket_screen_replies(screen); });
        // At 4 ms or more a turn, the loop makes at most 800 turns, or 200 s on the sync's clock.
        // The timers come due again while a request hangs, and must not queue a second one of the
        // same kind.
        EXPECT_LE(s.worker.in_flight(kPocketTagSnapshot), 1u);
        EXPECT_LE(s.worker.in_flight(kPocketTagChat), 1u);
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    EXPECT_LT(worst, std::chrono::milliseconds(20)) << "a frame call waited on the network";
    EXPECT_FALSE(s.pocket_status.empty()) << "the time-out is reported";
    EXPECT_FALSE(s.live_synced);
    // The screen's requests wait their turn behind the polls' time-outs.
    EXPECT_EQ(s.worker.in_flight(kPocketTagRefeed) + s.worker.in_flight(kPocketTagChatSend) +
                  s.worker.in_flight(kPocketTagCheckout),
              3u);
    EXPECT_EQ(ui.cart.size(), 1u) << "the cart stays until the checkout answers";
    EXPECT_EQ(room.reunion, -1.0f) << "no walk before the refeed answers";
    // Both workers are stopped one after the other within the one limit, so neither may sit out
    // its request's time-out.
    const auto t0 = Clock::now();
    s.worker.stop();
    m.worker.stop();
    EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(500)) << "clean-up ends the running request";
}

}  // namespace
}  // namespace tw
