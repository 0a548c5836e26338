// The station windows as the HUD hosts them: hidden under the tome with their
// flag kept, their presses sent through the session, and the input handed
// back to the game when they close.
#include "client/main/frame.h"

#include "client/hud/hud_frame.h"
#include "client/hud/support/hud_harness.h"
#include "client/main/client_app.h"
#include "client/main/prefs.h"
#include "client/windows/account_altar.h"
#include "client/windows/hud_station_windows.h"
#include "client/windows/market_window.h"
#include "client/windows/sea_registrar_window.h"
#include "shared/protocol/session_messages.h"
#include "temp_home.h"
#include "client/windows/station_windows.h"
#include "shared/protocol/combat_admin_messages.h"
#include "shared/protocol/equipment_messages.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tw {
namespace {

using hud::test::DrawRecord;
using hud::test::HudHarness;

struct StationHost {
    HudHarness h;
    ClientApp a;
    std::vector<std::vector<uint8_t>> sent;
    StationHost() {
        a.qa_act_drive = true;  // no window to capture the pointer in
        a.session.connected = true;
        a.session.welcomed = true;
        a.session.external_send = [this](const std::vector<uint8_t>& b, bool) {
            sent.push_back(b);
            return true;
        };
        a.tome_open = false;
    }
    DrawRecord frame(void (*draw)(ClientApp&, const hud::HudFrame&), ImVec2 mouse = ImVec2(-1, -1),
                     bool down = false) {
        ImGui::GetIO().MouseDown[0] = down;
        h.new_frame(1.0f / 60.0f, mouse);
        hud::HudFrame f;
        f.width = h.width();
        f.height = h.height();
        draw(a, f);
        h.end_frame();
        ImGui::GetIO().MouseDown[0] = false;
        return h.rendered();
    }
    void click(void (*draw)(ClientApp&, const hud::HudFrame&), const char* label) {
        const DrawRecord d = frame(draw);
        const hud::test::DrawnText* t = d.last_text(label);
        ASSERT_NE(t, nullptr) << d.all_texts();
        const ImVec2 at(t->pos.x + 3, t->pos.y + 4);
        frame(draw, at);
        frame(draw, at, true);
        frame(draw, at);
    }
};

TEST(StationHosting, TheLiftHidesUnderTheTomeAndSendsOnePressThenFreesTheInput) {
    StationHost s;
    ClientApp& a = s.a;
    a.stratum_lift_open = true;
    a.tome_open = true;
    EXPECT_EQ(s.frame(draw_stratum_lift_for_app).text(stations::kLiftTitle), nullptr);
    EXPECT_TRUE(a.stratum_lift_open) << "the flag is kept under the tome";
    a.tome_open = false;
    a.session.current.held = true;
    a.session.current.snapshot.unlocked_stratum = 3;
    a.session.auto_server = false;
    EXPECT_NE(s.frame(draw_stratum_lift_for_app).text(stations::kLiftTitle), nullptr);
    a.held.attack_request = 1;
    s.click(draw_stratum_lift_for_app, stations::kStrata[1].label);
    ASSERT_EQ(s.sent.size(), 1u);
    AdminTuningMsg m;
    ASSERT_TRUE(deserialize_admin(s.sent[0].data(), s.sent[0].size(), m));
    EXPECT_EQ(m.command, static_cast<uint8_t>(AdminCommand::SelectStratum));
    EXPECT_EQ(m.param, 3);
    EXPECT_FALSE(a.stratum_lift_open);
    EXPECT_EQ(a.held.attack_request, 0) << "the held input is reset once no other window is open";
}

// Every stratum opens only when the client runs its own server for this
// connection: the auto-server flag on a connection to a remote host starts
// nothing, and there the lift keeps to the depth the snapshot unlocked.
TEST(StationHosting, TheLiftOpensEveryStratumOnlyOnTheClientsOwnServer) {
    struct Case {
        const char* name;
        const char* host;
        bool auto_server;
        bool deepest_open;
    };
    const Case cases[] = {
        {"own server on the loopback host", "127.0.0.1", true, true},
        {"own server on localhost", "localhost", true, true},
        {"auto-server flag, remote host", "isles.example.net", true, false},
        {"loopback host, no own server", "127.0.0.1", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StationHost s;
        ClientApp& a = s.a;
        a.session.server_host = c.host;
        a.session.auto_server = c.auto_server;
        a.session.current.held = true;
        a.session.current.snapshot.unlocked_stratum = 1;
        a.stratum_lift_open = true;
        s.click(draw_stratum_lift_for_app, stations::kStrata[stations::kLiftStratumCount - 1].label);
        EXPECT_EQ(s.sent.size(), c.deepest_open ? 1u : 0u);
        EXPECT_EQ(a.stratum_lift_open, !c.deepest_open);
    }
}

TEST(StationHosting, AnArmoryClickGoesOutAsTheTestingAction) {
    StationHost s;
    ClientApp& a = s.a;
    a.merchant_open = true;
    s.click(draw_testing_armory_for_app, "Vanguard");
    ASSERT_EQ(s.sent.size(), 1u);
    EquipActionMsg m;
    ASSERT_TRUE(deserialize_equip_action(s.sent[0].data(), s.sent[0].size(), m));
    EXPECT_EQ(m.action, static_cast<uint8_t>(EquipActionKind::TestingArmory));
    EXPECT_EQ(m.choice, 1);
    EXPECT_EQ(m.source_slot, 255);
    EXPECT_EQ(m.target_kind, 3);
    EXPECT_TRUE(a.merchant_open) << "the armory stays open for the next try";
    // Closing with another window still open leaves the held input alone.
    a.world_map_open = true;
    a.held.attack_request = 1;
    a.merchant_open = false;
    return_input_after_station(a);
    EXPECT_EQ(a.held.attack_request, 1);
}

TEST(StationHosting, TheRegistrarsCourseBecomesTheChartsHexDestination) {
    ClientApp a;
    plot_registrar_course(a, -3, 7);
    EXPECT_EQ(a.sea_chart_destination, kChartDestinationHexParcel);
    EXPECT_EQ(a.sea_chart_target_q, -3);
    EXPECT_EQ(a.sea_chart_target_r, 7);
    ASSERT_FALSE(a.feed.empty());
    EXPECT_EQ(a.feed.front().text, "Course plotted to Hex Parcel (-3, 7)");
    EXPECT_FLOAT_EQ(a.feed.front().colour.y, 0.94f);
}

// The two trading stations as the frame hosts them, the registrar first.
void draw_trading_stations(ClientApp& a, const hud::HudFrame& f) {
    const MarketStationRefs r{
        .session = a.session,
        .auction_house = a.auction_house,
        .market = a.market,
        .sea_registrar_open = a.sea_registrar_open,
        .sea_registrar_ui = a.sea_registrar_ui,
        .world_id = a.world_id,
        .auth_ticket = a.auth_ticket,
        .pocket_auth_ticket = a.pocket_auth_ticket,
        .tome_open = a.tome_open,
        .backend_base_url = [] { return std::string(); },
        .return_input_after_station = [&a] { return_input_after_station(a); },
        .plot_course = [&a](int q, int r) { plot_registrar_course(a, q, r); },
    };
    draw_sea_registrar_for_app(r, f);
    draw_auction_house_for_app(r, f);
}

// Both trading windows show the wallet of the latest snapshot, not the gold
// of the registrar's last answer, and 0 before the first snapshot. Under the
// tome neither is drawn; their flags stay and they come back once it closes.
TEST(StationHosting, TheTradingStationsShowTheSnapshotsWalletAndWaitUnderTheTome) {
    StationHost s;
    ClientApp& a = s.a;
    a.sea_registrar_open = true;
    a.auction_house.open = true;
    a.session.panels.registrar.wallet_gold = 77;  // the registrar's last answer
    a.session.current.snapshot.viewer_value = 1234;
    a.session.current.held = true;
    s.frame(draw_trading_stations);
    DrawRecord d = s.frame(draw_trading_stations);
    EXPECT_NE(d.text("Wallet: 1234 Gold"), nullptr) << d.all_texts();
    EXPECT_NE(d.text("| Wallet: 1234 Gold"), nullptr) << d.all_texts();
    EXPECT_EQ(d.text_containing("77 Gold"), nullptr) << d.all_texts();

    a.session.current.held = false;
    a.session.panels.registrar.wallet_gold = 0;
    d = s.frame(draw_trading_stations);
    EXPECT_NE(d.text("Wallet: 0 Gold"), nullptr) << "before the first snapshot: " << d.all_texts();
    EXPECT_NE(d.text("| Wallet: 0 Gold"), nullptr) << "before the first snapshot: " << d.all_texts();

    a.tome_open = true;
    d = s.frame(draw_trading_stations);
    EXPECT_EQ(d.text(registrar::kRegistrarTitle), nullptr);
    EXPECT_EQ(d.text(market_ui::kAuctionHouseTitle), nullptr);
    EXPECT_TRUE(a.sea_registrar_open);
    EXPECT_TRUE(a.auction_house.open);
    a.tome_open = false;
    d = s.frame(draw_trading_stations);
    EXPECT_NE(d.text(registrar::kRegistrarTitle), nullptr) << d.all_texts();
    EXPECT_NE(d.text(market_ui::kAuctionHouseTitle), nullptr) << d.all_texts();
}

class AltarHosting : public test::TempHome {};

int g_altar_pulses = 0;
void count_altar_pulse(uint8_t profile, uint32_t, float, float) { g_altar_pulses += profile == kHapticKeypad; }

// The altar's keypad (shown with the touch interface) pulses each tap.
TEST_F(AltarHosting, KeypadTapsPulseTheKeypadProfile) {
    StationHost s;
    ClientApp& a = s.a;
    g_altar_pulses = 0;
    a.session.haptics.platform_pulse = count_altar_pulse;
    a.account_auth_open = true;
    a.touch_preview[0] = true;
    a.client_clock = 2.0;
    s.frame(draw_account_altar_for_app);  // the panel's first frame lays it out
    s.click(draw_account_altar_for_app, "4");
    EXPECT_STREQ(a.pairing_pad.digits, "4");
    a.client_clock = 2.5;
    s.click(draw_account_altar_for_app, "CLR");
    EXPECT_EQ(a.pairing_pad.digit_count, 0u);
    EXPECT_EQ(g_altar_pulses, 2);
    EXPECT_EQ(a.session.haptics.fire_counts[kHapticKeypad], 2u);
}

// A name edit before the welcome writes the file and says nothing; once
// welcomed, binding sends a hello that carries the placeholder ticket, and
// the close button hands the input back.
TEST_F(AltarHosting, ChangesAreSavedAndAnnouncedOnlyOnceWelcomed) {
    StationHost s;
    ClientApp& a = s.a;
    a.session.welcomed = false;
    a.account_auth_open = true;
    s.frame(draw_account_altar_for_app);
    const DrawRecord d = s.frame(draw_account_altar_for_app);
    const hud::test::DrawnText* name = d.text("Argonaut");
    ASSERT_NE(name, nullptr) << d.all_texts();
    const ImVec2 at(name->pos.x + 4, name->pos.y + 4);
    s.frame(draw_account_altar_for_app, at);
    s.frame(draw_account_altar_for_app, at, true);
    s.frame(draw_account_altar_for_app, at);
    ImGui::GetIO().AddInputCharacter('X');
    s.frame(draw_account_altar_for_app, at);
    s.frame(draw_account_altar_for_app, ImVec2(2, 2), true);  // a click outside ends the edit
    s.frame(draw_account_altar_for_app, ImVec2(2, 2));
    EXPECT_STREQ(a.player_name, "AXrgonaut");  // typed where the click put the cursor
    std::ifstream in(prefs_file_path());
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().rfind("AXrgonaut\n", 0), 0u) << text.str();
    EXPECT_TRUE(s.sent.empty()) << "nothing is sent before the welcome";

    a.session.welcomed = true;
    s.click(draw_account_altar_for_app, "Bind Name in Blood (Register)");
    ASSERT_EQ(s.sent.size(), 1u);
    ClientHelloMsg hello;
    ASSERT_TRUE(deserialize_hello(s.sent[0].data(), s.sent[0].size(), hello));
    EXPECT_TRUE(hello.registered);
    EXPECT_EQ(hello.session_ticket, altar::kPlaceholderTicket);
    EXPECT_TRUE(a.account_bound);

    a.held.attack_request = 1;
    s.click(draw_account_altar_for_app, "Close Tome (E / ESC)");
    EXPECT_FALSE(a.account_auth_open);
    EXPECT_EQ(s.sent.size(), 2u) << "closing once welcomed says hello again";
    EXPECT_EQ(a.held.attack_request, 0);
}

}  // namespace
}  // namespace tw
