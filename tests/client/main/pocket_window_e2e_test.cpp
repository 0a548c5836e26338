// The pocket crypt companion mode in a window (no world drawn) against the
// backend stand-in program and a real server: the snapshot synced at start
// with the player's bearer, a tin cracked, a line to the familiar answered,
// the pet shop's checkout opened, then "Rise From Grave" joins the server;
// there, at the hub's port exchange stall, a listing is bought, a lot bid on
// and the purchase claimed. The button positions come from the windows
// themselves laid out by the HUD harness with the client's theme, so the
// script clicks where the client draws.
#include "client_run.h"

#include "client/hud/support/hud_harness.h"
#include "client/hud/theme.h"
#include "client/windows/support_capture.h"
#include "client/windows/support_modal.h"
#include "client/platform/png_encode.h"
#include "client/windows/market_window.h"
#include "client/windows/pocket_screen.h"
#include "shared/base/sha256.h"
#include "support/mute_backend.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#ifndef TW_SERVER_BIN
#define TW_SERVER_BIN ""
#endif
#ifndef TW_STAND_IN_BIN
#define TW_STAND_IN_BIN ""
#endif

namespace tw {
namespace {

namespace fs = std::filesystem;
constexpr const char* kPocketBearer = "tw1p.424242";
// The snapshot timer's read comes 15 s after start-up's (the client's clock
// against the stand-in's: a frame or two of slack on a loaded machine); the
// refeed's read comes within the first seconds.
constexpr int64_t kTimerReadEarliest_ms = 14000, kTimerReadLatest_ms = 22000, kRefeedReadLatest_ms = 12000;
constexpr int kShotW = 1360, kShotH = 820;

struct PocketLayout {
    ImVec2 crack, shop, add_first, checkout, chat_in, rise;
    bool found = false;
};

// Lays the screen out as the client does (online, the shop open with the
// feed crate in the cart) and takes the middle of each control's label.
PocketLayout probe_pocket_layout() {
    hud::test::HudHarness h(kShotW, kShotH);
    ui::apply_tarnwick_imgui_theme(ImGui::GetStyle());
    bool mode = true, zero = true;
    int32_t fps = pocket::kPocketTargetFps;
    PocketCryptSync sync;
    sync.base_url = "http://127.0.0.1:1";
    sync.auth_ticket = kPocketBearer;
    std::vector<PlacedPocketToy> toys;
    std::vector<PocketToyJiggleState> jiggles;
    std::vector<PocketCompanionEntry> pets;
    std::vector<std::string> chat;
    float grate = -1.0f;
    pocket::PocketScreenState ui;
    ui.shop_open = true;
    ui.cart = {{"monthly_crate_30d", 1, ""}};
    pocket::PocketScreenRefs r{mode, fps, zero, sync, PocketRoomRefs{toys, jiggles, pets, chat, grate}, ui, 0.0};
    hud::test::DrawRecord d;
    for (int i = 0; i < 2; ++i) {
        h.new_frame();
        pocket::draw_pocket_crypt_hud(r, h.width(), h.height());
        h.end_frame();
        d = h.rendered();
    }
    PocketLayout l;
    const auto at = [&](const char* label, ImVec2& out) {
        const hud::test::DrawnText* t = d.text_containing(label);
        if (t == nullptr) return false;
        out = ImVec2(std::floor(t->pos.x + ImGui::CalcTextSize(label).x / 2.0f), std::floor(t->pos.y + 6.0f));
        return true;
    };
    l.found = at("Crack Tin (Refeed)", l.crack) && at("Direct Pet Shop ($)", l.shop) && at("Add to Cart", l.add_first) &&
              at("Checkout Direct USD ($)", l.checkout) && at("/g Guild, /w Name", l.chat_in) &&
              at("RISE FROM GRAVE", l.rise);
    return l;
}

// The market window at the hub's stall as the client lays it out: the
// listing's buy button before any status line; the two other tabs, the bid
// and the claim button once an answer's status line is shown.
struct MarketLayout {
    ImVec2 buy, auctions_tab, bid, claim_tab, claim;
    bool found = false;
};

MarketLayout probe_market_layout() {
    hud::test::HudHarness h(kShotW, kShotH);
    ui::apply_tarnwick_imgui_theme(ImGui::GetStyle());
    market_ui::AuctionHouseUiState st;
    st.open_at_station(market_ui::kMarketStationId, market_ui::kPortExchangeTitle, 0, 0);
    st.refresh_requested = false;
    market_ui::RumorListingRow listing;
    listing.id = "list-demo";
    listing.display_name = "Fire Linen";
    listing.item_type = "linen";
    listing.price_gold = 40;
    st.listings.push_back(listing);
    market_ui::RumorAuctionRow lot;
    lot.id = "lot-demo";
    lot.display_name = "Tourney Longsword";
    lot.starting_bid_gold = 50;
    lot.buyout_gold = 400;
    st.auctions.push_back(lot);
    market_ui::ClaimBoxDeliveryRow parcel;
    parcel.id = "dlv-1";
    parcel.label = "Fire Linen";
    parcel.ready_to_claim = true;
    st.deliveries.push_back(parcel);
    const market_ui::AuctionHouseUiCallbacks none;
    const auto draw = [&] { return h.frame([&] { market_ui::render_auction_house_modal(st, h.width(), h.height(), 0, none); }); };
    hud::test::DrawRecord d = draw();
    d = draw();
    MarketLayout l;
    const auto at = [&](const hud::test::DrawnText* t, ImVec2& out) {
        if (t != nullptr) out = ImVec2(t->pos.x + 6.0f, t->pos.y + 6.0f);
        return t != nullptr;
    };
    l.found = at(d.text_containing("Bu"), l.buy);
    st.status_text = "Purchase settled \xE2\x80\x94 check Backpack or Courier Claim Box!";
    d = draw();
    l.found = at(d.text_containing("Timed Auctions"), l.auctions_tab) && at(d.text("Courier Claim Box"), l.claim_tab) &&
              l.found;
    st.tab = 1;
    d = draw();
    l.found = at(d.text_containing("Bid 50"), l.bid) && l.found;
    st.tab = 2;
    d = draw();
    l.found = at(d.text_containing("Claim Shi"), l.claim) && l.found;
    return l;
}

// The support desk as the client lays it out (its picture taken): the
// description box (between the voice row and the screenshot box), Send,
// and on the confirmation page View Ticket.
struct SupportLayout {
    ImVec2 description, send, view_ticket;
    bool found = false;
};

SupportLayout probe_support_layout() {
    hud::test::HudHarness h(kShotW, kShotH);
    ui::apply_tarnwick_imgui_theme(ImGui::GetStyle());
    support::SupportUiState s;
    s.token_path = fs::temp_directory_path() / "tw_support_probe_token.json";
    s.guest_token_loaded = true;
    s.screenshot_png.assign(8, 1);
    s.screenshot_width = 597;
    s.screenshot_height = 360;
    const support::SupportCaller c{"", "world-1", "", "Probe"};
    bool open = true;
    const auto draw = [&] {
        return h.frame([&] { support::draw_support_modal(h.width(), h.height(), s, open, c, 1.0, nullptr); });
    };
    hud::test::DrawRecord d = draw();
    d = draw();
    SupportLayout l;
    const hud::test::DrawnText* talk = d.text_containing("Tap to Talk");
    const hud::test::DrawnText* shot = d.text_containing("Include frame screenshot");
    const hud::test::DrawnText* send = d.text("Send");
    l.found = talk != nullptr && shot != nullptr && send != nullptr;
    if (!l.found) return l;
    // Inside the box, low and by its left edge (any point of the box focuses it).
    l.description = ImVec2(std::floor(talk->pos.x + 8.0f), std::floor(shot->pos.y - 24.0f));
    l.send = ImVec2(send->pos.x + 6.0f, send->pos.y + 6.0f);
    const float send_y = send->pos.y;  // the record is drawn again below
    // A refused report's status line must leave Send where it was.
    s.status_text = "Support desk is busy; please send again.";
    s.status_is_error = true;
    d = draw();
    const hud::test::DrawnText* send_again = d.text("Send");
    l.found = send_again != nullptr && send_again->pos.y == send_y;
    s.show_submitted = true;
    s.last_case_number = "TW-1001";
    d = draw();
    const hud::test::DrawnText* view = d.text("View Ticket");
    l.found = l.found && view != nullptr;
    if (view != nullptr) l.view_ticket = ImVec2(view->pos.x + 6.0f, view->pos.y + 6.0f);
    return l;
}

std::string pt(ImVec2 p) { return std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y)); }

// The script: after the first snapshot a picture; crack a tin; ask the
// familiar; open the shop, add the crate and check out; a picture; rise.
std::string script_click(int f, ImVec2 p) {
    return std::to_string(f) + ":mouse:" + pt(p) + ";" + std::to_string(f + 2) + ":mouse_down;" + std::to_string(f + 4) +
           ":mouse_up;";
}

// Last, the support desk over the hub: the market closed, a picture of the
// frame, F8 (the desk takes its own picture of that frame and starts a
// guest session), Send on a blank draft (refused by the desk itself); then
// a note typed and sent (the stand-in answers the first report 503), Send
// again (filed), View Ticket and a picture of the ticket. The market was
// closed with Escape: its release must not stay held in the interface (it
// would empty the note as it is typed).
constexpr const char* kReportNote = "The lift stalls at the crypt";  // one text event: under 32 bytes

std::string support_script(const SupportLayout& s) {
    return "134:key:Escape;138:screenshot;139:key:F8;142:await:support_open;" + script_click(150, s.send) +
           "156:await:support_blank;158:mouse:4,4;162:screenshot;" + script_click(164, s.description) + "170:text:" +
           kReportNote + ";" + script_click(172, s.send) + "178:await:support_refused;" + script_click(180, s.send) +
           "186:await:support_sent;" + script_click(188, s.view_ticket) +
           "194:await:support_detail;196:mouse:4,4;200:screenshot;202:quit";
}

// Then, risen into the hub: to the port exchange stall, interact (G); buy the listing,
// bid on the lot, claim the purchase from the claim box; a picture each side.
std::string market_script(const MarketLayout& m, const SupportLayout& s) {
    return "66:teleport:-1.2,0.9,57.4;72:key:G;74:await:market_listed;94:screenshot;" + script_click(96, m.buy) +
           "102:await:market_bought;" + script_click(104, m.auctions_tab) + script_click(110, m.bid) +
           "116:await:market_bid;117:await:market_idle;" + script_click(118, m.claim_tab) + script_click(124, m.claim) +
           "130:await:market_claimed;132:screenshot;" + support_script(s);
}

// The crypt stays up until its snapshot timer has fetched the room again.
std::string pocket_script(const PocketLayout& l, const MarketLayout& m, const SupportLayout& s) {
    const auto click = script_click;
    return "2:await:pocket_synced;6:screenshot;" + click(8, l.crack) + "14:await:pocket_cracked;" +
           click(16, l.chat_in) + "22:text:/cat;23:key_down:Enter;25:key_up:Enter;26:await:pocket_familiar;" + click(28, l.shop) +
           click(36, l.add_first) + click(44, l.checkout) + "50:await:pocket_checkout;52:mouse:4,4;56:screenshot;" +
           "57:await:pocket_resynced;" + click(58, l.rise) + "64:await:standing;" + market_script(m, s);
}

// The report line after a step, from "[pocket-script] after=<step> ".
std::string pocket_report(const std::string& out, const std::string& step) {
    const size_t at = out.find("[pocket-script] after=" + step + " ");
    return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
}

int colour_near(const test::PngImage& img, int x0, int y0, int x1, int y1, int r, int g, int b, int tol) {
    return test::count_pixels(img, x0, y0, x1, y1, [&](const uint8_t* p) {
        return std::abs(p[0] - r) <= tol && std::abs(p[1] - g) <= tol && std::abs(p[2] - b) <= tol;
    });
}

// What the stand-in wrote at its exit: its support receipts (a line each:
// n, method, path, bearer kind, status, body bytes), the posts' bodies by
// n, and the pocket snapshot reads (milliseconds, bearer or refused).
struct SupportReceiptLine {
    int n = 0, status = 0;
    std::string method, path, bearer;
    size_t bytes = 0;
};

struct BackendRecords {
    std::string log;
    std::vector<SupportReceiptLine> support;
    std::vector<std::pair<int64_t, bool>> snapshot_reads;
    std::map<int, std::string> bodies;  // of the posts, by n
    std::string body(int n) const {
        const auto it = bodies.find(n);
        return it == bodies.end() ? std::string() : it->second;
    }
};

BackendRecords read_backend_records(const fs::path& dir) {
    BackendRecords out;
    const std::vector<uint8_t> log = test::read_whole_file((dir / "support_requests.log").string());
    out.log.assign(log.begin(), log.end());
    std::istringstream lines(out.log);
    SupportReceiptLine l;
    while (lines >> l.n >> l.method >> l.path >> l.bearer >> l.status >> l.bytes) {
        out.support.push_back(l);
        if (l.method != "POST") continue;
        const std::vector<uint8_t> b = test::read_whole_file((dir / ("support_" + std::to_string(l.n) + ".json")).string());
        out.bodies[l.n].assign(b.begin(), b.end());
    }
    const std::vector<uint8_t> snaps = test::read_whole_file((dir / "pocket_snapshots.log").string());
    std::istringstream reads(std::string(snaps.begin(), snaps.end()));
    int64_t ms = 0;
    std::string kind;
    while (reads >> ms >> kind) out.snapshot_reads.emplace_back(ms, kind == "bearer");
    return out;
}

// The keys of a JSON object's top level, in order, with each value's text.
std::vector<std::pair<std::string, std::string_view>> top_level_members(std::string_view obj) {
    std::vector<std::pair<std::string, std::string_view>> out;
    int depth = 0;
    bool in_string = false, escaped = false, want_key = false;
    size_t key_start = 0, value_start = std::string_view::npos;
    std::string key;
    const auto close_value = [&](size_t end) {
        if (value_start != std::string_view::npos && !out.empty()) out.back().second = obj.substr(value_start, end - value_start);
        value_start = std::string_view::npos;
    };
    for (size_t i = 0; i < obj.size(); ++i) {
        const char c = obj[i];
        if (in_string) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') {
                in_string = false;
                if (depth == 1 && want_key) key = std::string(obj.substr(key_start, i - key_start));
            }
            continue;
        }
        if (c == '"') {
            in_string = true;
            key_start = i + 1;
        } else if (c == '{' || c == '[') {
            if (depth == 0) want_key = true;
            ++depth;
        } else if (c == '}' || c == ']') {
            if (--depth == 0) close_value(i);
        } else if (depth == 1 && c == ':' && want_key) {
            out.emplace_back(key, std::string_view());
            value_start = i + 1;
            want_key = false;
        } else if (depth == 1 && c == ',') {
            close_value(i);
            want_key = true;
        }
    }
    return out;
}

std::vector<std::string> keys_of(const std::vector<std::pair<std::string, std::string_view>>& m) {
    std::vector<std::string> k;
    for (const auto& kv : m) k.push_back(kv.first);
    return k;
}

// The report's posts: exactly two (a blank draft sends nothing), both with
// the guest's bearer and one submission id, the first refused, the retry
// filed; every key in the report's order, the picture a PNG and no voice.
void check_support_reports(const BackendRecords& got) {
    std::vector<const SupportReceiptLine*> posts;
    for (const SupportReceiptLine& l : got.support)
        if (l.method == "POST" && l.path == "/api/support/requests") posts.push_back(&l);
    ASSERT_EQ(posts.size(), 2u) << got.log;
    EXPECT_EQ(posts[0]->status, 503) << got.log;
    EXPECT_EQ(posts[1]->status, 201) << got.log;
    const std::vector<std::string> order{"submissionId", "category",    "description", "clientInfo",
                                         "logExcerpt",   "diagnostics", "screenshot"};
    std::string ids[2];
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(posts[i]->bearer, "guest-1") << got.log;
        const std::string body = got.body(posts[i]->n);
        const auto members = top_level_members(body);
        ASSERT_EQ(keys_of(members), order) << body.substr(0, 400);
        ids[i] = std::string(members[0].second);
        EXPECT_EQ(members[1].second, "\"bug\"");
        EXPECT_EQ(members[2].second, "\"" + std::string(kReportNote) + "\"");
        EXPECT_EQ(keys_of(top_level_members(members[3].second)), (std::vector<std::string>{"version", "platform"}));
        const std::string_view png = R"({"mimeType":"image/png","base64":"iVBORw0KGgo)";
        EXPECT_EQ(members[6].second.substr(0, png.size()), png) << "the desk's picture, a PNG";
    }
    EXPECT_GT(ids[0].size(), 2u);
    EXPECT_EQ(ids[0], ids[1]) << "a retry keeps its submission id";
}

// The desk in the hub: opening it took a picture of the frame (boxed to fit
// 640 x 360) and started a guest session with no bearer; the list was read
// with the guest's bearer; a blank draft was refused by the desk and
// nothing was sent for it; the typed report reached the backend twice with
// the guest's bearer (refused 503, then filed) under one submission id,
// its keys in the report's order with the desk's picture as a PNG; the
// ticket's two messages (the note and support's answer) were read.
void check_support_desk(const std::string& out, const BackendRecords& got) {
    const auto find = [&](const std::string& method, const std::string& path_start) {
        for (const SupportReceiptLine& l : got.support)
            if (l.method == method && l.path.rfind(path_start, 0) == 0) return &l;
        return static_cast<const SupportReceiptLine*>(nullptr);
    };
    const SupportReceiptLine* guest = find("POST", "/api/support/guest-session");
    ASSERT_NE(guest, nullptr) << got.log;
    EXPECT_EQ(guest->bearer, "none");
    EXPECT_EQ(guest->status, 201);
    const auto guest_body = top_level_members(got.body(guest->n));
    EXPECT_EQ(keys_of(guest_body), std::vector<std::string>{"displayName"}) << got.body(guest->n);
    const SupportReceiptLine* list = find("GET", "/api/support/requests?limit=25");
    ASSERT_NE(list, nullptr) << got.log;
    EXPECT_EQ(list->bearer, "guest-1");
    EXPECT_EQ(list->status, 200);
    check_support_reports(got);
    const size_t open = out.find("[support-script] after=await:support_open ");
    ASSERT_NE(open, std::string::npos) << out;
    EXPECT_NE(out.find(" shot=597x360 ", open), std::string::npos) << out.substr(open, 300);
    const size_t blank = out.find("[support-script] after=await:support_blank ");
    ASSERT_NE(blank, std::string::npos) << out;
    EXPECT_NE(out.find(" error=1 ", blank), std::string::npos) << out.substr(blank, 300);
    const size_t refused = out.find("[support-script] after=await:support_refused ");
    ASSERT_NE(refused, std::string::npos) << out;
    EXPECT_NE(out.find(" desc=" + std::to_string(std::strlen(kReportNote)) + " case=\"\" ", refused), std::string::npos)
        << "the refused draft is kept\n" << out.substr(refused, 300);
    const size_t sent = out.find("[support-script] after=await:support_sent ");
    ASSERT_NE(sent, std::string::npos) << out;
    EXPECT_NE(out.find(" desc=0 case=\"TW-1001\" ", sent), std::string::npos) << out.substr(sent, 300);
    const size_t detail = out.find("[support-script] after=await:support_detail ");
    ASSERT_NE(detail, std::string::npos) << out;
    EXPECT_NE(out.find(" rows=1 ", detail), std::string::npos) << out.substr(detail, 300);
    EXPECT_NE(out.find(" timeline=2 ", detail), std::string::npos) << out.substr(detail, 300);
}

TEST(ClientPocketWindow, CompanionModeSyncsCracksAsksChecksOutAndRises) {
    if (std::string(TW_SERVER_BIN).empty() || std::string(TW_STAND_IN_BIN).empty())
        GTEST_SKIP() << "no tarnwick_server or stand-in in this build";
    const PocketLayout layout = probe_pocket_layout();
    ASSERT_TRUE(layout.found);
    const MarketLayout market = probe_market_layout();
    ASSERT_TRUE(market.found);
    const SupportLayout desk = probe_support_layout();
    ASSERT_TRUE(desk.found);
    // What reached the backend is written here by the stand-in at its exit.
    const fs::path records = test::fresh_client_home("tw_client_pocket_records_");
    // The stand-in on a port of its own, answering the player's bearer; the
    // sandbox server refuses the internal secret, so it leaves the
    // environment before the server starts.
    test::Child backend;
    ::setenv("TW_INTERNAL_SECRET", "pocket-e2e-secret", 1);
    ::setenv("TW_CLIENT_BEARER", kPocketBearer, 1);
    ::setenv("TW_STAND_IN_MARKET", "demo", 1);
    ::setenv("TW_STAND_IN_SUPPORT_REFUSE", "1", 1);
    ::setenv("TW_STAND_IN_RECORD_DIR", records.c_str(), 1);
    const bool backend_started = backend.start(TW_STAND_IN_BIN, {"--port", "0"});
    for (const char* v : {"TW_INTERNAL_SECRET", "TW_CLIENT_BEARER", "TW_STAND_IN_MARKET", "TW_STAND_IN_SUPPORT_REFUSE",
                          "TW_STAND_IN_RECORD_DIR"})
        ::unsetenv(v);
    ASSERT_TRUE(backend_started);
    ASSERT_TRUE(wait_started(backend, "listening on 127.0.0.1:", "the backend stand-in"));
    const std::string bout = backend.out();
    const int bport = std::atoi(bout.c_str() + bout.find("127.0.0.1:") + 10);
    test::RunningServer srv;
    ASSERT_TRUE(srv.start(TW_SERVER_BIN)) << srv.child.out();

    const fs::path home = test::fresh_client_home("tw_client_pocket_");
    const std::string shot = (home / "pocket.png").string();
    const test::RunResult r = test::wait_client(test::start_client(
        {"--pocket-crypt", "--vesk-url", "http://127.0.0.1:" + std::to_string(bport), "--host", "127.0.0.1", "--port",
         std::to_string(srv.port), "--window", std::to_string(kShotW) + "x" + std::to_string(kShotH),
         "--exit-after-frames", "6000", "--screenshot", shot, "--no-world"},
        {{"TW_INPUT_SCRIPT", pocket_script(layout, market, desk)}, {"TW_AUTH_TICKET", kPocketBearer}}, home),
        home, 2 * test::kRunTimeout_s);
    ::kill(backend.pid, SIGTERM);
    backend.wait_exit(5000);
    test::PngImage first, second, stall, claimed;
    std::string why1, why2, why3, why4;
    const bool read3 = test::read_stored_png(test::read_whole_file((home / "pocket_3.png").string()), stall, why3);
    const bool read4 = test::read_stored_png(test::read_whole_file((home / "pocket_4.png").string()), claimed, why4);
    const bool read1 = test::read_stored_png(test::read_whole_file((home / "pocket_1.png").string()), first, why1);
    const bool read2 = test::read_stored_png(test::read_whole_file((home / "pocket_2.png").string()), second, why2);
    test::keep_shots(home, TW_WORLD_SHOTS_DIR,
                     {{"pocket_1.png", "pocket_crypt.png"}, {"pocket_2.png", "pocket_crypt_shop.png"},
                      {"pocket_3.png", "market_listings.png"}, {"pocket_4.png", "market_claim_box.png"},
                      {"pocket_6.png", "support_desk_hub.png"}, {"pocket_7.png", "support_desk_ticket.png"}});
    test::PngImage hub_frame, submitted;
    std::string why5, why6;
    const bool read5 = test::read_stored_png(test::read_whole_file((home / "pocket_5.png").string()), hub_frame, why5);
    const bool read6 = test::read_stored_png(test::read_whole_file((home / "pocket_6.png").string()), submitted, why6);
    test::PngImage ticket;
    std::string why7;
    const bool read7 = test::read_stored_png(test::read_whole_file((home / "pocket_7.png").string()), ticket, why7);
    const BackendRecords got = read_backend_records(records);
    fs::remove_all(records);
    // fs::remove_all(home);
    ASSERT_FALSE(r.timed_out) << r.out;
    ASSERT_EQ(r.exit_code, 0) << r.err;

    // The start-up snapshot: the stand-in's room (two toys, two pets, four tins).
    const std::string synced = pocket_report(r.out, "await:pocket_synced");
    EXPECT_NE(synced.find(" synced=1 unfed=0 tins=4 toys=2 pets=2 "), std::string::npos) << r.out;
    EXPECT_NE(synced.find("status=\"Synced live PersonalCrypt snapshot from VESK.\""), std::string::npos) << synced;
    EXPECT_NE(pocket_report(r.out, "await:pocket_cracked").find(
                  "last_line=\"[Cat] Familiar trots back through the cellar grate purring!\""),
              std::string::npos)
        << r.out;
    EXPECT_NE(pocket_report(r.out, "await:pocket_familiar").find("last_line=\"[Cat] Marrow: *kneads the crypt cushion*"),
              std::string::npos)
        << r.out;
    const std::string bought = pocket_report(r.out, "await:pocket_checkout");
    EXPECT_NE(bought.find(" cart=0 shop=1 "), std::string::npos) << bought;
    EXPECT_NE(bought.find("shop_status=\"Direct USD Checkout Session ready (cs_stand_in_1): "
                          "https://pay.example.test/cs_stand_in_1\""),
              std::string::npos)
        << bought;
    const std::string risen = pocket_report(r.out, "await:standing");
    EXPECT_NE(risen.find(" mode=0 "), std::string::npos) << r.out;
    EXPECT_NE(risen.find(" connecting=1 "), std::string::npos) << risen;

    // The pictures: the pet cam's mint title, the rise button's green, and
    // the shop window open in the middle of the second.
    ASSERT_TRUE(read1) << why1;
    ASSERT_TRUE(read2) << why2;
    ASSERT_EQ(first.width, kShotW);
    EXPECT_GT(colour_near(first, 18, 16, 492, 48, 84, 235, 161, 40), 60) << "the pet cam's title";
    EXPECT_GT(colour_near(first, kShotW - 332, 16, kShotW - 18, 76, 38, 112, 77, 14), 4000) << "the rise button";
    EXPECT_LT(colour_near(first, kShotW / 2 - 300, kShotH / 2 - 150, kShotW / 2 + 300, kShotH / 2 + 150, 38, 112, 77, 14),
              400)
        << "no rise green in the middle";
    // The run draws no world: the middle of the first picture is the clear
    // colour, of the second the shop window's panel.
    const auto lit = [](const test::PngImage& img) {
        return test::count_pixels(img, kShotW / 2 - 300, kShotH / 2 - 200, kShotW / 2 + 300, kShotH / 2 + 200,
                                  [](const uint8_t* p) { return p[0] + p[1] + p[2] > 24; });
    };
    EXPECT_LT(lit(first), 600 * 400 / 20) << "nothing drawn in the middle of the crypt";
    EXPECT_GT(lit(second), 600 * 400 * 3 / 4) << "the shop window covers the middle of the second picture";

    // The market at the hub's stall: the listing bought into the claim box,
    // a bid placed (the window's bid box starts at 500 gold, above the lot's
    // start of 50, and the larger of the two is bid), the purchase claimed.
    EXPECT_NE(pocket_report(r.out, "await:market_listed").find(" market=1 listings=1 lots=1 "), std::string::npos)
        << r.out;
    EXPECT_NE(pocket_report(r.out, "await:market_bought").find(" deliveries=1 "), std::string::npos) << r.out;
    // The bid's status comes before the lists it asks for again: the lot's
    // top bid is read once no market request is out.
    EXPECT_NE(pocket_report(r.out, "await:market_bid").find("market_status=\"Bid & shipping escrow placed!\""),
              std::string::npos)
        << r.out;
    EXPECT_NE(pocket_report(r.out, "await:market_idle").find(" top_bid=500 "), std::string::npos) << r.out;
    const std::string claim = pocket_report(r.out, "await:market_claimed");
    EXPECT_NE(claim.find(" deliveries=0 top_bid=500 "), std::string::npos) << claim;
    EXPECT_NE(claim.find("market_status=\"Shipment claimed from Claim Box!\""), std::string::npos) << claim;
    // The window's crimson border and selected tab in both pictures.
    ASSERT_TRUE(read3) << why3;
    ASSERT_TRUE(read4) << why4;
    for (const test::PngImage* img : {&stall, &claimed})
        EXPECT_GT(colour_near(*img, 150, 72, 1210, 748, 225, 45, 57, 40), 3000) << "the auction house window";
    EXPECT_LT(colour_near(first, 150, 72, 1210, 748, 225, 45, 57, 40), 300) << "none in the crypt";

    // The snapshot's timer: besides start-up's read (and the one a cracked
    // tin asks for), a read 15 s after start-up's, every one with the bearer.
    ASSERT_GE(got.snapshot_reads.size(), 2u) << got.log;
    for (const auto& [ms, bearer] : got.snapshot_reads) EXPECT_TRUE(bearer) << "read at " << ms << " ms";
    const int64_t start_ms = got.snapshot_reads[0].first;
    const bool timed = std::any_of(got.snapshot_reads.begin(), got.snapshot_reads.end(), [&](const auto& read) {
        return read.first - start_ms >= kTimerReadEarliest_ms && read.first - start_ms <= kTimerReadLatest_ms;
    });
    std::string reads;
    for (const auto& read : got.snapshot_reads) reads += " " + std::to_string(read.first - start_ms);
    EXPECT_TRUE(timed) << "no read 15 s after start-up's; reads at (ms after it):" << reads;
    EXPECT_FALSE(std::any_of(got.snapshot_reads.begin(), got.snapshot_reads.end(), [&](const auto& read) {
        return read.first - start_ms > kRefeedReadLatest_ms && read.first - start_ms < kTimerReadEarliest_ms;
    })) << "a read between the refeed's and the timer's; reads at:" << reads;
    EXPECT_NE(pocket_report(r.out, "await:pocket_resynced").find(" mode=1 "), std::string::npos) << r.out;

    check_support_desk(r.out, got);
    // The desk over the hub, its frame in the desk's red.
    ASSERT_TRUE(read5) << why5;
    ASSERT_TRUE(read6) << why6;
    const support::SupportModalSize sz = support::support_modal_size(kShotW, kShotH);
    const int x0 = static_cast<int>((kShotW - sz.width) / 2), y0 = static_cast<int>((kShotH - sz.height) / 2);
    const int x1 = x0 + static_cast<int>(sz.width), y1 = y0 + static_cast<int>(sz.height);
    EXPECT_GT(colour_near(submitted, x0, y0, x1, y1, 225, 45, 57, 30), 1500) << "the desk's frame and buttons";
    EXPECT_LT(colour_near(hub_frame, x0, y0, x1, y1, 225, 45, 57, 30), 300) << "no desk before F8";
    ASSERT_TRUE(read7) << why7;
    EXPECT_GT(colour_near(ticket, x0, y0, x1, y1, 225, 45, 57, 30), 1500) << "the desk's frame around the ticket";
}

// The report after `step`: its steady clock ("steady_s="), the market
// window's flag and the market's requests in flight; t = -1 when missing.
struct StretchMark {
    double t = -1.0;
    bool market_open = false;
    int requests = -1;
};

StretchMark mark_after(const std::string& out, const std::string& step) {
    StretchMark m;
    const std::string line = test::report_step_line(out, step);
    if (line.empty()) return m;
    m.market_open = line.find(" market=1 ") != std::string::npos;
    const double requests = test::report_field(line, "market_requests"), t = test::report_field(line, "steady_s");
    if (requests < 0.0 || t < 0.0) return m;
    m.requests = static_cast<int>(requests);
    m.t = t;
    return m;
}

// A backend that takes the market's connections and never answers: while
// its requests wait on the account worker, the frame rate stays within
// 10 % of the same run with the worker idle. One run, the window closed in
// every stretch: idle stretches, then three rounds of the window opened for
// a few frames (its lists asked for) and closed, busy stretches while the
// backend holds the requests, and idle stretches again once they have timed
// out. Busy and idle stretches alternate over the whole run, so a shift in
// the machine's load falls on both alike, and medians are compared, so a
// burst of load moves neither. `medians` gets the stretch medians: idle,
// busy.
constexpr int kSilentSpan = 40;  // frames in each measured stretch

void measure_silent_backend(double medians[2]) {
    test::MuteBackend dead(60000);
    ASSERT_TRUE(dead.start());
    constexpr int kSpan = kSilentSpan;
    constexpr int kPerPhase = 4;  // stretches in each idle or busy phase
    constexpr int kRounds = 3;    // busy phases, each between two idle ones
    // Stretch n runs from the mark "mouse:4,<2n+1>" to "mouse:4,<2n+2>".
    std::string script = "0:await:standing;4:teleport:-1.2,0.9,57.4;";
    int f = 12, n = 0;
    std::vector<bool> busy_stretch;
    const auto stretches = [&](bool busy) {
        for (int i = 0; i < kPerPhase; ++i, ++n, f += kSpan + 1) {
            script += std::to_string(f) + ":mouse:4," + std::to_string(2 * n + 1) + ";";
            script += std::to_string(f + kSpan) + ":mouse:4," + std::to_string(2 * n + 2) + ";";
            busy_stretch.push_back(busy);
        }
    };
    stretches(false);
    for (int round = 0; round < kRounds; ++round) {
        script += std::to_string(f) + ":key:G;" + std::to_string(f + 3) + ":key:Escape;";
        f += 5;
        stretches(true);
        script += std::to_string(f) + ":await:market_idle;";
        f += 1;
        stretches(false);
    }
    script += std::to_string(f) + ":quit";
    const fs::path home = test::fresh_client_home("tw_client_silent_backend_");
    const test::RunResult r = test::run_client_on_sandbox(
        TW_SERVER_BIN, 0, "480x270",
        {"--vesk-url", "http://127.0.0.1:" + std::to_string(dead.port()), "--no-world", "--exit-after-frames", "20000"},
        home, {{"TW_INPUT_SCRIPT", script}, {"TW_AUTH_TICKET", kPocketBearer}});
    ASSERT_FALSE(r.timed_out) << r.out;
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::vector<double> spans[2];  // idle, busy
    for (int k = 0; k < n; ++k) {
        const StretchMark m0 = mark_after(r.out, "mouse:4," + std::to_string(2 * k + 1));
        const StretchMark m1 = mark_after(r.out, "mouse:4," + std::to_string(2 * k + 2));
        ASSERT_GT(m0.t, 0.0) << "stretch " << k << "\n" << r.out;
        ASSERT_GT(m1.t, m0.t) << r.out;
        const bool busy = busy_stretch[static_cast<size_t>(k)];
        for (const StretchMark& m : {m0, m1}) {
            EXPECT_FALSE(m.market_open) << "stretch " << k;
            EXPECT_EQ(m.requests > 0, busy) << "stretch " << k << ": " << m.requests << " requests";
        }
        spans[busy ? 1 : 0].push_back(m1.t - m0.t);
    }
    // The market's requests reached the silent backend, once a round.
    EXPECT_GE(dead.accepted(), kRounds);
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return (v[(v.size() - 1) / 2] + v[v.size() / 2]) / 2.0;
    };
    for (int i = 0; i < 2; ++i) medians[i] = median(spans[i]);
    std::printf("[silent-backend] %d frames (median): idle %.4f s, busy %.4f s\n", kSpan, medians[0], medians[1]);
}

// Frames per second with the worker busy at least 90 % of those idle. A
// shared machine can shift its load mid-run: a run over the line is
// measured once more before it counts.
TEST(ClientPocketWindow, ASilentBackendKeepsTheFrameRate) {
    if (std::string(TW_SERVER_BIN).empty()) GTEST_SKIP() << "no tarnwick_server in this build";
    constexpr int kAttempts = 2;
    double m[2] = {};
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        measure_silent_backend(m);
        if (::testing::Test::HasFailure()) return;
        if (m[1] * 0.9 <= m[0]) break;
    }
    EXPECT_LE(m[1] * 0.9, m[0]) << "busy " << m[1] << " s, idle " << m[0] << " s for " << kSilentSpan << " frames";
}

// The market window over a backend that refuses every connection: its
// refresh says so in the window's error colour at once, where the lists
// would otherwise just stay empty with nothing said.
constexpr int kDeadMarketShotW = 960, kDeadMarketShotH = 600;

TEST(ClientPocketWindow, AMarketThatFindsNoBackendSaysSo) {
    if (std::string(TW_SERVER_BIN).empty()) GTEST_SKIP() << "no tarnwick_server in this build";
    const uint16_t refused = test::free_port_pair();  // nothing listens there
    ASSERT_NE(refused, 0);
    const std::string script =
        "0:await:standing;4:teleport:-1.2,0.9,57.4;10:key:G;14:await:market_idle;16:mouse:4,4;20:screenshot;24:quit";
    const fs::path home = test::fresh_client_home("tw_client_dead_market_");
    const fs::path shot = home / "dead_market.png";
    const test::RunResult r = test::run_client_on_sandbox(
        TW_SERVER_BIN, 0, std::to_string(kDeadMarketShotW) + "x" + std::to_string(kDeadMarketShotH),
        {"--vesk-url", "http://127.0.0.1:" + std::to_string(refused), "--no-world", "--exit-after-frames", "20000",
         "--screenshot", shot.string()},
        home, {{"TW_INPUT_SCRIPT", script}, {"TW_AUTH_TICKET", kPocketBearer}});
    ASSERT_FALSE(r.timed_out) << test::script_stuck_at(r.out, script) << "\n" << r.out;
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const fs::path taken = home / "dead_market_1.png";
    std::error_code ec;
    fs::create_directories(TW_WORLD_SHOTS_DIR, ec);
    fs::copy_file(taken, fs::path(TW_WORLD_SHOTS_DIR) / "market_no_backend.png", fs::copy_options::overwrite_existing,
                  ec);
    test::PngImage img;
    std::string why;
    ASSERT_TRUE(test::read_stored_png(test::read_whole_file(taken.string()), img, why)) << why;
    ASSERT_EQ(img.width, kDeadMarketShotW);
    const int W = kDeadMarketShotW, H = kDeadMarketShotH;
    EXPECT_GT(colour_near(img, 0, 0, W, H, 225, 45, 57, 12), 1500) << "the market's crimson frame";
    // The status line in the error colour (0.96, 0.3, 0.34): its thin glyphs
    // seldom reach the full colour, so the pixels are told by its hue, a
    // green and a blue of about 0.31 and 0.36 of the red (the title's crimson
    // is 0.28 and 0.33, the frame's 0.2 and 0.25). About 820 such pixels with
    // the line, about 40 without it.
    const int error_text = test::count_pixels(img, 0, 0, W, H, [](const uint8_t* p) {
        if (p[0] <= 150) return false;
        const float red = p[0], green_share = p[1] / red, blue_share = p[2] / red;
        return green_share >= 0.30f && green_share <= 0.34f && blue_share >= 0.345f && blue_share <= 0.39f;
    });
    std::printf("[dead-market] error-coloured text pixels: %d\n", error_text);
    EXPECT_GT(error_text, 300) << "no error line over a dead backend";
}

// The sea registrar against a public server (no sandbox) whose backend is
// the stand-in: the ticket the backend would issue is signed here with the
// server's ticket secret (a game master's, for the teleport to the table).
constexpr const char* kRegistrarTicketSecret = "registrar-e2e-ticket-secret-0123456789";
constexpr const char* kRegistrarWarrior = "w-ledger";
constexpr int kRegistrarShotW = 960, kRegistrarShotH = 600;

std::string signed_session_ticket(const std::string& warrior, const std::string& name, const std::string& secret) {
    const long long now = static_cast<long long>(std::time(nullptr));
    const std::string claims = "{\"sub\":\"" + warrior + "\",\"name\":\"" + name +
                               "\",\"reg\":true,\"cryptRegionId\":20001,\"iat\":" + std::to_string(now - 5) +
                               ",\"exp\":" + std::to_string(now + 600) + ",\"caps\":[\"gm:teleport\"]}";
    const std::string head = "tw1." + base64url_encode(claims);
    const Sha256Digest tag = hmac_sha256(secret, head);
    return head + "." + base64url_encode(tag.data(), tag.size());
}

// The backend's cadastre: the player's own isle on the window's first
// selection (1, 1) with a lighthouse, a guild's with an auction house, a
// neighbour's whose names carry a line break, markup and a path; then a
// deed far off the cadastre and a parcel not occupied (both left out), and
// two archived deeds, one from off the cadastre (left out).
std::string registrar_cadastre() {
    return std::string(R"({"walletGold":4250,"parcels":[)") +
           R"({"occupied":true,"q":1,"r":1,"stage":2,"ownerType":"warrior","ownerId":"w-ledger","ownerName":"Ledger",)"
           R"("landmassName":"Skullhaven Cay","hasLighthouse":true},)"
           R"({"occupied":true,"q":2,"r":-4,"stage":4,"ownerType":"guild","ownerId":"g-7","ownerName":"Ossa",)"
           R"("guildTag":"GRV","landmassName":"Gravewatch Rock","hasMarket":true},)"
           "{\"occupied\":true,\"q\":-2,\"r\":-1,\"stage\":1,\"ownerType\":\"warrior\",\"ownerId\":\"w-9\","
           "\"ownerName\":\"Mara\n<i>../x</i>\",\"landmassName\":\"../../etc/passwd\"},"
           R"({"occupied":true,"q":900,"r":1,"ownerType":"warrior","ownerId":"w-far","landmassName":"Nowhere"},)"
           R"({"occupied":false,"q":3,"r":1}],)"
           R"("myArchivedDeeds":[{"id":"../deed?x=<1>","name":"Old Keep","stage":2,"previousQ":3,"previousR":-1},)"
           R"({"id":"d-far","name":"Lost","previousQ":-700}]})";
}

// The registrar's report line after a step.
std::string registrar_report(const std::string& out, const std::string& step) {
    const size_t at = out.find("[registrar-script] after=" + step + " ");
    return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
}

TEST(ClientPocketWindow, TheRegistrarChartsTheIslandsTheBackendLists) {
    if (std::string(TW_SERVER_BIN).empty() || std::string(TW_STAND_IN_BIN).empty())
        GTEST_SKIP() << "no tarnwick_server or stand-in in this build";
    test::Child backend;
    ::setenv("TW_INTERNAL_SECRET", "registrar-e2e-secret", 1);
    ::setenv("TW_STAND_IN_CADASTRE", registrar_cadastre().c_str(), 1);
    const bool backend_started = backend.start(TW_STAND_IN_BIN, {"--port", "0"});
    ::unsetenv("TW_STAND_IN_CADASTRE");
    ASSERT_TRUE(backend_started);
    ASSERT_TRUE(wait_started(backend, "listening on 127.0.0.1:", "the backend stand-in"));
    const std::string bout = backend.out();
    const int bport = std::atoi(bout.c_str() + bout.find("127.0.0.1:") + 10);
    // A public server syncing with the stand-in (the internal secret still set).
    const fs::path spool = test::fresh_client_home("tw_registrar_spool_");
    ::chmod(spool.c_str(), 0700);
    test::Child server;
    const uint16_t port = test::free_port_pair();
    ::setenv("TW_VESK_API_URL", ("http://127.0.0.1:" + std::to_string(bport)).c_str(), 1);
    ::setenv("TW_TICKET_SECRET", kRegistrarTicketSecret, 1);
    ::setenv("TW_VESK_SPOOL_PATH", (spool / "spool").c_str(), 1);
    const bool server_started = port != 0 && server.start(TW_SERVER_BIN, {"--port", std::to_string(port)});
    for (const char* v : {"TW_VESK_API_URL", "TW_TICKET_SECRET", "TW_VESK_SPOOL_PATH", "TW_INTERNAL_SECRET"})
        ::unsetenv(v);
    ASSERT_TRUE(server_started);
    ASSERT_TRUE(test::wait_started(server, test::banner(port), "the server")) << server.out();

    // At the table (the game master's teleport), interact; once the window
    // holds the server's answer, a picture with the pointer off the map.
    const std::string script =
        "2:await:standing;4:teleport:13.25,0.9,57.85;8:await:registrar_desk;10:key:G;14:await:registrar;"
        "16:mouse:4,4;20:screenshot;24:quit";
    const fs::path home = test::fresh_client_home("tw_client_registrar_");
    const std::string shot = (home / "registrar.png").string();
    const test::RunResult r = test::wait_client(
        test::start_client({"--host", "127.0.0.1", "--port", std::to_string(port), "--gfx-tier", "0", "--window",
                            std::to_string(kRegistrarShotW) + "x" + std::to_string(kRegistrarShotH),
                            "--exit-after-frames", "20000", "--screenshot", shot, "--no-world"},
                           {{"TW_INPUT_SCRIPT", script},
                            {"TW_AUTH_TICKET", signed_session_ticket(kRegistrarWarrior, "Ledger", kRegistrarTicketSecret)}},
                           home),
        home, 2 * test::kRunTimeout_s);
    ::kill(server.pid, SIGTERM);
    server.wait_exit(5000);
    ::kill(backend.pid, SIGTERM);
    backend.wait_exit(5000);
    fs::remove_all(spool);
    test::PngImage img;
    std::string why;
    const bool read = test::read_stored_png(test::read_whole_file((home / "registrar_1.png").string()), img, why);
    std::error_code ec;
    fs::create_directories(TW_WORLD_SHOTS_DIR, ec);
    fs::copy_file(home / "registrar_1.png", fs::path(TW_WORLD_SHOTS_DIR) / "registrar_cadastre.png",
                  fs::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(r.timed_out) << r.out;
    ASSERT_EQ(r.exit_code, 0) << r.err;

    // The window's list: the three charted isles in the backend's order,
    // the own one marked (flag 4) with its lighthouse (1), the guild's with
    // its auction house (2); the deed off the cadastre and the free parcel
    // left out; the neighbour's line break shown as a space, its markup and
    // path as plain text; one archived deed.
    const std::string got = registrar_report(r.out, "await:registrar");
    ASSERT_FALSE(got.empty()) << r.out;
    EXPECT_NE(got.find(" open=1 error=0 wallet=4250 own=1 own_q=1 own_r=1 parcels=3 deeds=1 selected=1,1 "),
              std::string::npos)
        << got;
    EXPECT_NE(got.find("status=\"Sea Registrar Cadastre synchronized.\""), std::string::npos) << got;
    EXPECT_NE(got.find(" list=\"1,1,2,5,0,Ledger|Skullhaven Cay;2,-4,4,2,1,GRV|Gravewatch Rock;"
                       "-2,-1,1,0,0,Mara <i>../x</i>|../../etc/passwd\""),
              std::string::npos)
        << got;

    // The picture: the window's crimson frame and the charted isles.
    ASSERT_TRUE(read) << why;
    ASSERT_EQ(img.width, kRegistrarShotW);
    const int W = kRegistrarShotW, H = kRegistrarShotH;
    EXPECT_GT(colour_near(img, 0, 0, W, H, 225, 45, 57, 12), 1500) << "the registrar's frame";
    // The own isle (selected), the guild's, each a whole hexagon (about
    // 700 px at the window's zoom); the markers of the own and the
    // neighbour's deed, the lighthouse's and the auction house's dots.
    EXPECT_GT(colour_near(img, 0, 0, W, H, 189, 43, 58, 6), 350) << "the own isle's selected crimson";
    EXPECT_GT(colour_near(img, 0, 0, W, H, 69, 35, 55, 6), 350) << "the guild's isle";
    EXPECT_GT(colour_near(img, 0, 0, W, H, 255, 242, 245, 6), 15) << "the own deed's marker";
    EXPECT_GT(colour_near(img, 0, 0, W, H, 180, 198, 224, 6), 15) << "the neighbour's marker";
    EXPECT_GT(colour_near(img, 0, 0, W, H, 56, 238, 152, 6), 4) << "the lighthouse";
    EXPECT_GT(colour_near(img, 0, 0, W, H, 246, 198, 68, 6), 4) << "the auction house";
}
}  // namespace
}  // namespace tw
