// The pocket crypt companion mode in a real window against the backend
// stand-in program and a real server: the snapshot synced at start with the
// player's bearer, a tin cracked, a line to the familiar answered, the pet
// shop's checkout opened, then "Rise From Grave" joins the server. The
// button positions come from the screen itself laid out by the HUD harness
// with the client's theme, so the script clicks where the client draws.
#include "client_run.h"

#include "client/hud/support/hud_harness.h"
#include "client/hud/theme.h"
#include "client/windows/pocket_screen.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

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

std::string pt(ImVec2 p) { return std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y)); }

// The script: after the first snapshot a picture; crack a tin; ask the
// familiar; open the shop, add the crate and check out; a picture; rise.
std::string pocket_script(const PocketLayout& l) {
    const auto click = [](int f, ImVec2 p) {
        return std::to_string(f) + ":mouse:" + pt(p) + ";" + std::to_string(f + 2) + ":mouse_down;" +
               std::to_string(f + 4) + ":mouse_up;";
    };
    return "2:await:pocket_synced;6:screenshot;" + click(8, l.crack) + "14:await:pocket_cracked;" +
           click(16, l.chat_in) + "22:text:/cat;23:key_down:Enter;25:key_up:Enter;26:await:pocket_familiar;" + click(28, l.shop) +
           click(36, l.add_first) + click(44, l.checkout) + "50:await:pocket_checkout;52:mouse:4,4;56:screenshot;" +
           click(58, l.rise) + "64:await:standing;66:quit";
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

TEST(ClientPocketWindow, CompanionModeSyncsCracksAsksChecksOutAndRises) {
    if (std::string(TW_SERVER_BIN).empty() || std::string(TW_STAND_IN_BIN).empty())
        GTEST_SKIP() << "no tarnwick_server or stand-in in this build";
    const PocketLayout layout = probe_pocket_layout();
    ASSERT_TRUE(layout.found);
    // The stand-in on a port of its own, answering the player's bearer; the
    // sandbox server refuses the internal secret, so it leaves the
    // environment before the server starts.
    test::Child backend;
    ::setenv("TW_INTERNAL_SECRET", "pocket-e2e-secret", 1);
    ::setenv("TW_CLIENT_BEARER", kPocketBearer, 1);
    const bool backend_started = backend.start(TW_STAND_IN_BIN, {"--port", "0"});
    ::unsetenv("TW_INTERNAL_SECRET");
    ::unsetenv("TW_CLIENT_BEARER");
    ASSERT_TRUE(backend_started);
    ASSERT_TRUE(backend.wait_for("listening on 127.0.0.1:", 10000)) << backend.out();
    const std::string bout = backend.out();
    const int bport = std::atoi(bout.c_str() + bout.find("127.0.0.1:") + 10);
    test::RunningServer srv;
    ASSERT_TRUE(srv.start(TW_SERVER_BIN)) << srv.child.out();

    const fs::path home = test::fresh_client_home("tw_client_pocket_");
    const std::string shot = (home / "pocket.png").string();
    const test::RunResult r = test::run_client(
        {"--pocket-crypt", "--vesk-url", "http://127.0.0.1:" + std::to_string(bport), "--host", "127.0.0.1", "--port",
         std::to_string(srv.port), "--window", std::to_string(kShotW) + "x" + std::to_string(kShotH),
         "--exit-after-frames", "3000", "--screenshot", shot},
        {{"TW_INPUT_SCRIPT", pocket_script(layout)}, {"TW_AUTH_TICKET", kPocketBearer}}, home);
    ::kill(backend.pid, SIGTERM);
    backend.wait_exit(5000);
    test::PngImage first, second;
    std::string why1, why2;
    const bool read1 = test::read_stored_png(test::read_whole_file((home / "pocket_1.png").string()), first, why1);
    const bool read2 = test::read_stored_png(test::read_whole_file((home / "pocket_2.png").string()), second, why2);
    std::error_code ec;
    fs::create_directories(TW_WORLD_SHOTS_DIR, ec);
    fs::copy_file(home / "pocket_1.png", fs::path(TW_WORLD_SHOTS_DIR) / "pocket_crypt.png",
                  fs::copy_options::overwrite_existing, ec);
    fs::copy_file(home / "pocket_2.png", fs::path(TW_WORLD_SHOTS_DIR) / "pocket_crypt_shop.png",
                  fs::copy_options::overwrite_existing, ec);
    fs::remove_all(home);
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
    int changed = 0;
    for (int y = kShotH / 2 - 200; y < kShotH / 2 + 200; ++y)
        for (int x = kShotW / 2 - 310; x < kShotW / 2 + 310; ++x) {
            const uint8_t *a = first.at(x, y), *b = second.at(x, y);
            changed += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 60 ? 1 : 0;
        }
    EXPECT_GT(changed, 620 * 400 / 5) << "the shop window covers the middle of the second picture";
}

}  // namespace
}  // namespace tw
