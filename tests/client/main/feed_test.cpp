#include "client/main/feed.h"

#include "client/main/client_app.h"
#include "client/main/frame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>

namespace tw {
namespace {

TEST(Feed, ModalTestCountsTheInspectorOnlyWithoutPassThrough) {
    ClientApp a;
    EXPECT_TRUE(any_gameplay_modal_open(a));  // the tome is the lobby
    a.tome_open = false;
    EXPECT_FALSE(any_gameplay_modal_open(a));
    a.qa_inspector_open = true;
    a.qa_inspector_passthrough = true;
    EXPECT_FALSE(any_gameplay_modal_open(a));
    a.qa_inspector_passthrough = false;
    EXPECT_TRUE(any_gameplay_modal_open(a));
    a.qa_inspector_open = false;
    // The corpse loot card and the trade window hold the input while the
    // server's last sync shows them (the session's panels, the only copy
    // the syncs write).
    ServerPanelState& p = a.session.panels;
    p.loot_roll_received = true;  // no card shown
    EXPECT_FALSE(any_gameplay_modal_open(a));
    p.loot_roll.window_open = true;
    p.loot_roll.container_id = 5;
    EXPECT_TRUE(any_gameplay_modal_open(a)) << "the corpse card";
    p.loot_roll.window_open = false;
    p.trade_received = true;
    p.trade.incoming_invite = true;  // the banner alone holds nothing
    EXPECT_FALSE(any_gameplay_modal_open(a));
    p.trade.incoming_invite = false;
    p.trade.trade_open = true;
    EXPECT_TRUE(any_gameplay_modal_open(a)) << "the trade window";
    p.trade_received = false;
    EXPECT_FALSE(any_gameplay_modal_open(a)) << "no sync yet";
}

// A tab's key closes the tome only over that tab and only in a session:
// the lobby (the tome before any Welcome) stays up however often it is
// pressed, and another tab's key turns the page instead of closing.
TEST(Feed, TheTomeTabKeyClosesOnlyItsOwnTabOnceWelcomed) {
    ClientApp& a = g_app;
    const bool welcomed = a.session.welcomed;
    a.session.welcomed = false;
    a.tome_open = true;
    a.tome_tab = 1;
    toggle_command_tome_tab(1);
    toggle_command_tome_tab(1);
    EXPECT_TRUE(a.tome_open) << "the lobby cannot be closed with its tab key";
    EXPECT_EQ(a.tome_tab, 1);
    a.session.welcomed = true;
    toggle_command_tome_tab(2);
    EXPECT_TRUE(a.tome_open);
    EXPECT_EQ(a.tome_tab, 2);
    toggle_command_tome_tab(2);
    EXPECT_FALSE(a.tome_open);
    toggle_command_tome_tab(9);
    EXPECT_TRUE(a.tome_open);
    EXPECT_EQ(a.tome_tab, 4) << "a tab past the last opens the last";
    a.session.welcomed = welcomed;
    a.tome_tab = 0;
    a.mouse_locked = false;
}

TEST(BackendUrl, HttpsUnlessLoopback) {
    struct Case { const char* url; bool ok; };
    for (const Case& c : std::initializer_list<Case>{
             {"https://vesk.example.org", true},
             {"https://vesk.example.org:8443/api", true},
             {"http://127.0.0.1:8787", true},
             {"http://localhost:8787/x", true},
             {"http://[::1]:8787", true},
             {"http://vesk.example.org", false},
             {"http://127.0.0.1.evil.example", false},
             {"http://localhost@evil.example", false},
             {"https://user:pw@vesk.example.org", false},
             {"http://[::1].evil", false},
             {"ftp://127.0.0.1", false},
             {"https://", false},
             {"https://vesk.example.org/a b", false},
             {"", false},
         }) {
        EXPECT_EQ(backend_url_allowed(c.url), c.ok) << c.url;
    }
}

TEST(BackendUrl, FirstAllowedSourceWins) {
    ClientApp a;
    ::unsetenv("TW_VESK_URL");
    ::unsetenv("TW_API_URL");
    EXPECT_EQ(resolve_support_api_base_url(a), "http://127.0.0.1:8787");
    a.server_host = "eu1.tarnwick.net";
    EXPECT_EQ(resolve_support_api_base_url(a), "https://tarnwick.net");
    ::setenv("TW_VESK_URL", "", 1);
    ::setenv("TW_API_URL", "https://api.example.org", 1);
    EXPECT_EQ(resolve_support_api_base_url(a), "https://api.example.org");
    ::setenv("TW_VESK_URL", "http://vesk.example.org", 1);  // refused: plain http off this machine
    EXPECT_EQ(resolve_support_api_base_url(a), "https://api.example.org");
    a.vesk_url = "https://vesk.example.org";
    EXPECT_EQ(resolve_support_api_base_url(a), "https://vesk.example.org");
    ::unsetenv("TW_VESK_URL");
    ::unsetenv("TW_API_URL");
}

// The support desk's calls go where the market's go: with nothing
// configured, to the local backend.
TEST(BackendUrl, TheSupportDeskCallsTheResolvedBackendWithItsLocalFallback) {
    ClientApp a;
    ::unsetenv("TW_VESK_URL");
    ::unsetenv("TW_API_URL");
    EXPECT_EQ(support_caller(a).base_url, "http://127.0.0.1:8787");
    a.vesk_url = "https://vesk.example.org";
    EXPECT_EQ(support_caller(a).base_url, "https://vesk.example.org");
}

}  // namespace
}  // namespace tw
