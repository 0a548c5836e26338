// The pocket crypt screen: its clicks offline, the request bodies, the
// replies of its three requests, and its windows read back from their draw
// lists.
#include "client/windows/pocket_screen.h"

#include "client/hud/support/hud_harness.h"
#include "shared/protocol/pet_mood_lines.h"
#include "support/loopback_listener.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include <string>
#include <vector>

namespace tw::pocket {
namespace {

using hud::test::DrawRecord;
using hud::test::HudHarness;

// Holds the values the screen code works on, so a test can call a click and then read the fields.
// refs() ties a PocketScreenRefs to these fields, and changes show on both sides, so the Screen
// must outlive the refs and stay in place while they are used. As built, the mode is on and no
// backend is set, which makes clicks take the offline path.
struct Screen {
    bool mode = true;
    int32_t fps = kPocketTargetFps;
    bool zero_enet = true;
    PocketCryptSync sync;
    std::vector<PlacedPocketToy> toys;
    std::vector<PocketToyJiggleState> jiggles;
    std::vector<PocketCompanionEntry> pets;
    std::vector<std::string> chat;
    // -1 means no refeed has happened yet; a successful one sets 0. Tests read it to see whether a
    // refeed reached the room.
    float grate = -1.0f;
    PocketScreenState ui;
    double t = 0.0;

    Screen() {
        // Species 3, 4 and 1 give a cat, a parrot and a mouse that needs no feeding. The last
        // field, the backend id, is empty, so these pets cannot be named in a request.
        pets = {{101, 3, "Marrow", true, 4, {}}, {102, 4, "Barnacle", true, 5, {}}, {105, 1, "Pip", true, 0, {}}};
        // The ids 7, 9 and 3 are out of order on purpose of the lookup tests: a toy must be found
        // by its id or kind, not by its place in the list.
        toys = {{7, PocketToyKind::SpareHelmBed, 4, {}, 0}, {9, PocketToyKind::HangingSkullPendulum, 2, {}, 0},
                {3, PocketToyKind::HempRopeRun, 1, {}, 0}};
        // One state per toy in the same order as the toys, so index 2 belongs to toy 3.
        for (const PlacedPocketToy& toy : toys) jiggles.push_back({toy.toy_id});
    }
    PocketScreenRefs refs() {
        return {mode, fps, zero_enet, sync, PocketRoomRefs{toys, jiggles, pets, chat, grate}, ui, t};
    }
    // A backend that is configured but never reached: requests stay queued
    // or fail at once on a closed loopback port.
    void online() {
        sync.base_url = "http://127.0.0.1:9";
        sync.auth_ticket = "tw1p.7";
    }
    // Applies a reply directly, without worker or network. Status 0 stands for a call that got no
    // HTTP answer, while 500 is still a completed call with ok set. The context is what the
    // request was queued with: the pet id for a refeed, channel, line break and text for a chat
    // line, and the number of cart lines for a checkout.
    void reply(uint32_t tag, int32_t status, std::string body, std::string context = {}) {
        BackendReply r{tag, std::move(context), {}};
        r.response.ok = status > 0;
        r.response.status = status;
        r.response.body = std::move(body);
        PocketScreenRefs s = refs();
        apply_pocket_screen_reply(s, r);
    }
};

// Gives null when the toy has no state. The pointer goes into the vector, so it must be fetched
// again after an erase, as the tests do by calling this anew.
const PocketToyJiggleState* jiggle_of(const Screen& s, uint32_t id) {
    for (const PocketToyJiggleState& j : s.jiggles)
        if (j.toy_id == id) return &j;
    return nullptr;
}

TEST(PocketScreen, OfflinePantryUnfedThenRefedUsesOneTin) {
    // Two stocks: 4 tins go to 3, while 0 stays at 0 instead of wrapping round to the largest
    // unsigned value.
    for (const uint32_t tins : {4u, 0u}) {
        Screen s;
        s.sync.sealed_sardine_tins = tins;
        PocketScreenRefs r = s.refs();
        // The same call does both jobs and chooses by feed_paused. Pausing costs nothing; the tin
        // is taken by the second click, which feeds again.
        crack_tin(r);  // "Simulate Unfed"
        EXPECT_TRUE(s.sync.feed_paused);
        EXPECT_FALSE(s.pets[0].prime_food_active);
        EXPECT_FALSE(s.pets[1].prime_food_active);
        EXPECT_TRUE(s.pets[2].prime_food_active) << "a crypt mouse needs no feeding";
        EXPECT_EQ(s.sync.sealed_sardine_tins, tins);
        EXPECT_TRUE(s.chat.empty());
        crack_tin(r);  // "Crack Tin (Refeed)"
        EXPECT_FALSE(s.sync.feed_paused);
        EXPECT_EQ(s.sync.sealed_sardine_tins, tins == 0 ? 0u : tins - 1) << "tins " << tins;
        for (const PocketCompanionEntry& p : s.pets) EXPECT_TRUE(p.prime_food_active);
        EXPECT_EQ(s.grate, 0.0f);
        EXPECT_EQ(s.chat, std::vector<std::string>{kMarrowBackLine});
        EXPECT_EQ(s.sync.worker.in_flight(kPocketTagRefeed), 0u) << "offline sends nothing";
    }
}

TEST(PocketScreen, TapSkullToyPicksTheHangingSkullElseIdThree) {
    Screen s;
    PocketScreenRefs r = s.refs();
    tap_skull_toy(r);
    EXPECT_EQ(jiggle_of(s, 9)->tap_count, 1u) << "the kind-2 toy";
    EXPECT_EQ(jiggle_of(s, 3)->tap_count, 0u);
    EXPECT_FLOAT_EQ(jiggle_of(s, 9)->angular_velocity, 2.85f);
    // The refs made above see this change because they refer to the same vector.
    s.toys[1].kind = PocketToyKind::WarmBrazierCushion;  // no skull left: toy 3
    tap_skull_toy(r);
    EXPECT_EQ(jiggle_of(s, 3)->tap_count, 1u);
    EXPECT_EQ(jiggle_of(s, 9)->tap_count, 1u);
    // Toy 3 is still in the room but its state is gone. The tap must then do nothing, and the
    // counts below show that it does not pass to another toy.
    s.jiggles.erase(s.jiggles.begin() + 2);  // no state for toy 3: nothing happens
    tap_skull_toy(r);
    EXPECT_EQ(jiggle_of(s, 9)->tap_count, 1u);
    EXPECT_EQ(jiggle_of(s, 7)->tap_count, 0u);
}

TEST(PocketScreen, OfflineRelayLinesAndTheFamiliarGovernor) {
    struct Case {
        const char* name;
        uint8_t species;
        bool fed;
        std::string typed;
        std::vector<std::string> lines;
    };
    const std::string chirp = kMarrowChirpLine;
    // The expected lists are compared whole, so the player's line must come first and the pet's
    // answer second. A bare /cat leaves the text after the arrow empty here, while the online
    // request puts a default question in its place. The unfed parrot answers with a mood line
    // instead of the chirp.
    const std::vector<Case> cases = {
        {"plain text", 3, true, "hello crypt", {"[Guild] You: hello crypt"}},
        {"/cat alone", 3, true, "/cat", {"[You -> Marrow] ", chirp}},
        {"/cat words", 3, true, "/cat purr?", {"[You -> Marrow] purr?", chirp}},
        {"hungry parrot", 4, false, "/cat hi", {"[You -> Marrow] hi", std::string("[Cat] ") + diegetic_pet_mood_line(4, 6)}},
        {"crypt mouse", 1, true, "/cat hi", {"[You -> Marrow] hi", chirp}},
    };
    for (const Case& c : cases) {
        Screen s;
        s.pets[0].species = c.species;
        s.pets[0].prime_food_active = c.fed;
        PocketScreenRefs r = s.refs();
        submit_relay_line(r, c.typed);
        EXPECT_EQ(s.chat, c.lines) << c.name;
    }
    Screen none;
    // Without a pet there is nobody to address, so the command is kept as typed and treated as
    // guild talk.
    none.pets.clear();
    PocketScreenRefs r = none.refs();
    submit_relay_line(r, "/cat hi");
    EXPECT_EQ(none.chat, std::vector<std::string>{"[Guild] You: /cat hi"}) << "no pet: a guild line";
}

TEST(PocketScreen, GovernorWindowAndHourCaps) {
    Screen s;
    PocketScreenRefs r = s.refs();
    const std::string full = std::string("[Cat] ") + diegetic_pet_mood_line(3, kMoodFull);
    // Uses up the window's allowance exactly, all at time 0, so the next line is the first to be
    // held back.
    for (int i = 0; i < kDefaultWindowChats; ++i) submit_relay_line(r, "/cat hi");
    EXPECT_EQ(s.chat.back(), kMarrowChirpLine);
    submit_relay_line(r, "/cat hi");
    EXPECT_EQ(s.chat.back(), full) << "the window's fifth line";
    // A millisecond before the end is still the old window, and the exact end already belongs to
    // the new one. Together the two steps fix which side the boundary falls on.
    s.t = r.client_time_s = static_cast<double>(kDefaultChatWindow_s) - 0.001;
    submit_relay_line(r, "/cat hi");
    EXPECT_EQ(s.chat.back(), full) << "still inside the window";
    s.t = r.client_time_s = static_cast<double>(kDefaultChatWindow_s);
    submit_relay_line(r, "/cat hi");
    EXPECT_EQ(s.chat.back(), kMarrowChirpLine) << "a new window";
    // The hour: its cap reached across windows, then 3,600 s from its start.
    for (int w = 2; s.ui.familiars[0].hour_chat_count < kDefaultHourlyChats; ++w) {
        r.client_time_s = static_cast<double>(w * kDefaultChatWindow_s);
        submit_relay_line(r, "/cat hi");
    }
    // Moves on one more window, so the refusal that follows can come from the hour cap alone and
    // has its own mood line.
    r.client_time_s += static_cast<double>(kDefaultChatWindow_s);
    submit_relay_line(r, "/cat hi");
    EXPECT_EQ(s.chat.back(), std::string("[Cat] ") + diegetic_pet_mood_line(3, kMoodHourFull));
    // The hour began with the first line at time 0, so 3600.0 is the first moment at which it is
    // over.
    r.client_time_s = 3600.0;
    submit_relay_line(r, "/cat hi");
    EXPECT_EQ(s.chat.back(), kMarrowChirpLine) << "3,600 s after the hour began";
}

TEST(PocketScreen, RequestBodiesInTheBackendsKeyOrder) {
    // Bodies are compared as whole strings, so key order and escaping both count: the quote and
    // the backslash in the id each gain a backslash.
    EXPECT_EQ(refeed_body("pet-\"a\\"), "{\"petId\":\"pet-\\\"a\\\\\"}");
    EXPECT_EQ(relay_body(parse_relay_line("/w Ash meet at the docks")),
              "{\"channel\":\"whisper\",\"text\":\"meet at the docks\",\"targetName\":\"Ash\"}");
    // A whisper with a name but no words is not split: the typed line goes out whole as the text,
    // and no targetName is sent.
    EXPECT_EQ(relay_body(parse_relay_line("/w Ash")), "{\"channel\":\"whisper\",\"text\":\"/w Ash\"}");
    EXPECT_EQ(relay_body(parse_relay_line("/cat")), "{\"channel\":\"cat\",\"text\":\"How is the crypt?\"}");
    EXPECT_EQ(relay_body(parse_relay_line("/g a\tb")), "{\"channel\":\"guild\",\"text\":\"a\\tb\"}");
    // The second line has no target pet, and its targetPetId key is left out rather than sent
    // empty.
    const std::vector<PocketCartLine> cart = {{"monthly_crate_30d", 2, "pet-1"}, {"toy_spare_helm_bed", 1, ""}};
    EXPECT_EQ(checkout_body(cart), "{\"items\":[{\"skuId\":\"monthly_crate_30d\",\"quantity\":2,\"targetPetId\":"
                                   "\"pet-1\"},{\"skuId\":\"toy_spare_helm_bed\",\"quantity\":1}]}");
}

// Runs the sync's frame until a reply of the screen's arrives (5 s at most).
bool await_screen_reply(Screen& s) {
    // 2500 rounds with a sleep of 2 ms make up the 5 s. The frame call moves finished replies from
    // the worker into screen_replies but does not apply them, so the caller can inspect them
    // first.
    for (int i = 0; i < 2500 && s.sync.screen_replies.empty(); ++i) {
        pocket_sync_frame(s.sync, PocketRoomRefs{s.toys, s.jiggles, s.pets, s.chat, s.grate}, 0.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return !s.sync.screen_replies.empty();
}

TEST(PocketScreen, OnlineClicksQueueTheirRequests) {
    Screen s;
    s.online();
    PocketScreenRefs r = s.refs();
    // A refeed has to name a pet by its backend id. With none at hand, the status asks for an
    // adoption and nothing is queued.
    crack_tin(r);
    EXPECT_EQ(s.sync.pocket_status, kAdoptFirstText) << "the room's pets have no backend id";
    EXPECT_EQ(s.sync.worker.in_flight(kPocketTagRefeed), 0u);
    // Marrow becomes a mouse and Barnacle, the one pet that needs food, has no backend id. The
    // choice then falls back to the first pet, and Pip's id must not be taken.
    s.pets[0].species = 1;  // needs no feeding; the parrot after it has no backend id
    s.pets[0].pet_id = "pet-first";
    s.pets[2].pet_id = "pet-pip";
    crack_tin(r);
    ASSERT_TRUE(await_screen_reply(s)) << "the first pet's id when none needs feeding";
    ASSERT_EQ(s.sync.screen_replies.size(), 1u);
    EXPECT_EQ(s.sync.screen_replies[0].tag, kPocketTagRefeed);
    EXPECT_EQ(s.sync.screen_replies[0].context, "pet-first");
    // Applies the waiting replies and empties the list, so a reply takes effect once.
    pocket_screen_replies(r);
    EXPECT_TRUE(s.sync.screen_replies.empty());
    EXPECT_FALSE(s.sync.pocket_status.empty());
    EXPECT_NE(s.sync.pocket_status, kCrackedText) << "nothing listens on the port";
    EXPECT_EQ(s.grate, -1.0f);
    // Adding a line checks the cart at once and puts the verdict into shop_status, so the player
    // sees the floor before trying to pay.
    add_to_cart(r, "acc_tarnished_brass_bell");
    EXPECT_EQ(s.ui.cart.size(), 1u);
    EXPECT_EQ(s.ui.cart[0].target_pet_id, "pet-first") << "the first pet's id";
    EXPECT_EQ(s.ui.shop_status, validate_pocket_shop_cart(s.ui.cart).message);
    EXPECT_FALSE(validate_pocket_shop_cart(s.ui.cart).ok) << "$1.99 is below the floor";
    // Checkout checks the cart again itself and does not rely on the button being hidden.
    checkout_cart(r);
    EXPECT_EQ(s.sync.worker.in_flight(kPocketTagCheckout), 0u) << "an invalid cart is not sent";
    s.sync.worker.stop();
}

// A backend that takes the connection and never answers: while a refeed or a
// checkout is out, a second click says the backend is busy and sends nothing.
TEST(PocketScreen, ASecondClickWhileARequestIsOutIsRefused) {
    // Declared before the Screen, so it is destroyed after it and the port stays open while
    // requests are out.
    test::LoopbackListener silent;
    Screen s;
    s.online();
    s.sync.base_url = "http://127.0.0.1:" + std::to_string(silent.port);
    s.pets[0].pet_id = "pet-marrow";
    PocketScreenRefs r = s.refs();
    crack_tin(r);
    // The listener never answers, so the count stays at 1 and the second click meets a request
    // that is surely still out.
    ASSERT_EQ(s.sync.worker.in_flight(kPocketTagRefeed), 1u);
    EXPECT_NE(s.sync.pocket_status, kBackendBusyText);
    crack_tin(r);
    EXPECT_EQ(s.sync.pocket_status, kBackendBusyText);
    EXPECT_EQ(s.sync.worker.in_flight(kPocketTagRefeed), 1u);
    // Three at $1.99 make $5.97, which clears the floor that a single one misses.
    s.ui.cart = {{"acc_tarnished_brass_bell", 3, "pet-marrow"}};
    ASSERT_TRUE(validate_pocket_shop_cart(s.ui.cart).ok) << validate_pocket_shop_cart(s.ui.cart).message;
    checkout_cart(r);
    // The refeed is still out at this point, yet the checkout is accepted: busy is judged per kind
    // of request.
    ASSERT_EQ(s.sync.worker.in_flight(kPocketTagCheckout), 1u);
    EXPECT_NE(s.ui.shop_status, kBackendBusyText);
    checkout_cart(r);
    EXPECT_EQ(s.ui.shop_status, kBackendBusyText);
    EXPECT_EQ(s.sync.worker.in_flight(kPocketTagCheckout), 1u);
    s.sync.worker.stop();
}

TEST(PocketScreen, RepliesOfTheThreeRequests) {
    Screen s;
    s.sync.sealed_sardine_tins = 5;
    s.sync.feed_paused = true;
    s.reply(kPocketTagRefeed, 500, "{\"error\":\"Pantry is empty\"}");
    EXPECT_EQ(s.sync.pocket_status, "Pantry is empty");
    EXPECT_TRUE(s.sync.feed_paused) << "the pantry is unchanged after a failed refeed";
    EXPECT_EQ(s.grate, -1.0f);
    EXPECT_TRUE(s.chat.empty());
    // 204 carries no body and still counts as success. This path adds kFamiliarBackLine, where the
    // offline refeed adds Marrow's own line.
    s.reply(kPocketTagRefeed, 204, "");
    EXPECT_EQ(s.sync.pocket_status, kCrackedText);
    EXPECT_EQ(s.grate, 0.0f);
    EXPECT_EQ(s.chat, std::vector<std::string>{kFamiliarBackLine});

    s.chat.clear();
    // With status 0, an empty body and no transport text, the error line falls back to the bare
    // status number.
    s.reply(kPocketTagChatSend, 0, "");
    s.reply(kPocketTagChatSend, 429, "{\"message\":\"Slow down\"}", "guild\nhi");
    // The player's own line is rebuilt from the context, since the reply does not repeat it. A
    // missing spokespet is shown as Familiar, and an empty utterance leaves the echo without an
    // answer.
    s.reply(kPocketTagChatSend, 200, "{\"familiarReply\":{\"utterance\":\"Mrrp.\",\"spokespet\":\"Omen\"}}",
            "cat\nHow is the crypt?");
    s.reply(kPocketTagChatSend, 200, "{\"familiarReply\":{\"utterance\":\"Caw.\"}}", "cat\nhi");
    s.reply(kPocketTagChatSend, 200, "{\"familiarReply\":{\"utterance\":\"\"}}", "cat\nquiet");
    EXPECT_EQ(s.chat, (std::vector<std::string>{"[Relay Error] VESK HTTP 0", "[Relay Error] Slow down",
                                                "[You -> Familiar] How is the crypt?", "[Cat] Omen: Mrrp.",
                                                "[You -> Familiar] hi", "[Cat] Familiar: Caw.",
                                                "[You -> Familiar] quiet"}));

    const std::string session = "{\"session\":{\"checkoutSessionId\":\"cs_9\",\"checkoutUrl\":\"https://pay/cs_9\"}}";
    s.ui.cart = {{"monthly_crate_30d", 1, ""}, {"coat_midnight_velvet", 1, ""}};
    // The context "1" says that one cart line was sent, although the cart holds two by the time
    // the reply is applied.
    s.reply(kPocketTagCheckout, 200, session, "1");
    EXPECT_EQ(s.ui.shop_status, "VESK HTTP 200") << "only 201 counts";
    EXPECT_EQ(s.ui.cart.size(), 2u) << "the cart is kept after a failed checkout";
    // Status 201 without a session id and address is also a failure, and the cart stays for
    // another try.
    s.reply(kPocketTagCheckout, 201, "{\"session\":{}}", "1");
    EXPECT_EQ(s.ui.cart.size(), 2u);
    // Success removes as many lines from the front as the context names, here one, so later
    // additions are not lost unpaid.
    s.reply(kPocketTagCheckout, 201, session, "1");
    EXPECT_EQ(s.ui.shop_status, "Direct USD Checkout Session ready (cs_9): https://pay/cs_9");
    ASSERT_EQ(s.ui.cart.size(), 1u) << "the line added after the request stays";
    EXPECT_EQ(s.ui.cart[0].sku, "coat_midnight_velvet");
}

TEST(PocketScreen, RiseLeavesTheModeOnce) {
    Screen s;
    s.ui.shop_open = true;
    PocketScreenRefs r = s.refs();
    EXPECT_TRUE(rise_from_grave(r));
    EXPECT_FALSE(s.mode);
    EXPECT_EQ(s.fps, kPlayTargetFps);
    EXPECT_FALSE(s.zero_enet);
    EXPECT_FALSE(s.ui.shop_open);
    // A value the function would not set itself: if the second call wrote the frame rate again,
    // the 5 would be gone.
    s.fps = 5;
    EXPECT_FALSE(rise_from_grave(r)) << "nothing when the mode is already clear";
    EXPECT_EQ(s.fps, 5);
}

// Joins the draw harness to a Screen. The refs are built anew for each draw, so a field changed
// between frames shows in the next one.
struct ScreenRun {
    HudHarness h;
    Screen s;
    void draw() {
        PocketScreenRefs r = s.refs();
        draw_pocket_crypt_hud(r, h.width(), h.height());
    }
    DrawRecord frame() {
        return h.frame([this] { draw(); });
    }
    void click(const DrawRecord& d, const std::string& label) {
        // The harness draws further frames itself to play the click, hence the callback. A failed
        // ASSERT_TRUE in a helper leaves the helper alone, so the test runs on and its later
        // checks may fail too.
        ASSERT_TRUE(h.click_text(d, label, [this] { draw(); }, ImVec2(4, 6))) << label << "\n" << d.all_texts();
    }
};

TEST(PocketScreenWindows, PetCamTickerAndRiseLines) {
    ScreenRun run;
    DrawRecord d = run.frame();
    // ImGui lays out windows from sizes measured in the frame before, so the first record is
    // thrown away and the second is read.
    d = run.frame();
    EXPECT_NE(d.text_containing("(30 FPS Cap | 0 Server CPU)"), nullptr) << d.all_texts();
    EXPECT_NE(d.text_containing("Pantry: Prime Spirit-Feed ACTIVE  |  0 Sealed 72h Tins"), nullptr);
    EXPECT_NE(d.text_containing("Fire Isle  | Linen : 42 Gold (+38% Buy Spike)"), nullptr) << "the fixed ticker";
    char rise[64];
    // Only the low 16 bits of the layout hash are shown, as four hex digits with leading zeros.
    std::snprintf(rise, sizeof rise, "3 Pets Active | 3 Parkour Toys | #%04X",
                  static_cast<unsigned>(compute_pocket_layout_hash(run.s.toys) & 0xFFFF));
    EXPECT_NE(d.text_containing(rise), nullptr) << d.all_texts();
    EXPECT_NE(d.text_containing("Vault Auctions: 0 Active Lots | 0 Settled Gold Ready"), nullptr);

    // As soon as the sync has entries, they replace the fixed ticker. Names are padded into
    // columns, and a rise gets a plus sign while a fall keeps its minus.
    run.s.sync.ticker = {{"fire-isle", "linen", 42, 38}, {"wind", "iron", 31, -4}};
    run.click(d, "Simulate Unfed");
    d = run.frame();
    EXPECT_TRUE(run.s.sync.feed_paused);
    EXPECT_NE(d.text_containing("Pantry: Prime Spirit-Feed Paused"), nullptr) << d.all_texts();
    EXPECT_NE(d.text_containing("fire-isle   | linen        : 42 Gold (+38%)"), nullptr) << d.all_texts();
    EXPECT_NE(d.text_containing("wind        | iron         : 31 Gold (-4%)"), nullptr);
    // Builds the card from the same inputs as the screen, so the match holds as long as the
    // Screen's time stays at 0.0.
    const std::string card = generate_stray_sighting_postcard(kPostcardPetId, 3, "Marrow", crypt_ms(0.0) / 300000).text;
    EXPECT_NE(d.text_containing(card.substr(0, 20)), nullptr) << "the postcard while unfed\n" << d.all_texts();
    ImGuiWindow* cam = ImGui::FindWindowByName("##pocket_scrying_top_left");
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->Size.y, 168.0f) << "the pet cam grows while unfed";
    // The ticker hangs on the right edge and the chat on the bottom edge, so both are checked
    // against the harness size and not at fixed positions.
    EXPECT_EQ(ImGui::FindWindowByName("##pocket_market_ticker")->Pos.x, run.h.width() - 492.0f);
    EXPECT_EQ(ImGui::FindWindowByName("##pocket_chat_relay")->Pos.y, run.h.height() - 196.0f);
}

TEST(PocketScreenWindows, ShopCartFloorHidesCheckout) {
    ScreenRun run;
    run.s.ui.shop_open = true;
    DrawRecord d = run.frame();
    d = run.frame();
    // ImGui builds a child window's name from its parent's name and an id, so the list is found by
    // a part of it. The huge scroll value is clamped to the end on the next frame, which brings
    // the last rows into the draw list; rows out of view would not be found there.
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
        if (std::string(w->Name).find("##pocket_shop_list") != std::string::npos) ImGui::SetScrollY(w, 1.0e6f);
    d = run.frame();
    EXPECT_NE(d.text_containing("[PRESTIGE RAID DROP] Leviathan Ambergris Hammock"), nullptr) << d.all_texts();
    EXPECT_NE(d.text_containing("(Trophy: whale_belly_escape)"), nullptr);
    EXPECT_NE(d.text_containing("Cart Lines: 0  |  Direct Total: $0.00 USD"), nullptr);
    run.s.ui.cart = {{"acc_emerald_eyepatch", 1, ""}};
    d = run.frame();
    // Below the floor the button is not drawn at all, so there is nothing to click.
    EXPECT_EQ(d.text_containing("Checkout Direct USD"), nullptr) << "a $1.99 cart";
    run.s.ui.cart.push_back({"coat_midnight_velvet", 1, ""});
    run.s.ui.cart.push_back({"acc_emerald_eyepatch", 1, ""});
    d = run.frame();
    // $1.99 + $2.49 + $1.99 = $6.47. The eyepatch pushed twice counts as two lines, as nothing
    // merges them here.
    EXPECT_NE(d.text_containing("Cart Lines: 3  |  Direct Total: $6.47 USD"), nullptr) << d.all_texts();
    ASSERT_NE(d.text_containing("Checkout Direct USD"), nullptr);
    // No backend is set in this run, so the click ends with the offline text instead of a request.
    run.click(d, "Checkout Direct USD ($)");
    EXPECT_EQ(run.s.ui.shop_status, kCheckoutOfflineText);
}

}  // namespace
}  // namespace tw::pocket
