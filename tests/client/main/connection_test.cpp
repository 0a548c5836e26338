#include "client/main/connection.h"

#include "client/main/client_app.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace tw {
namespace {

namespace fs = std::filesystem;

// Works on g_app with a real ENet host; HOME points at a scratch folder
// because every connection start saves the preferences.
class Connection : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = fs::temp_directory_path() / ("tw_conn_home_" + std::to_string(::getpid()));
        fs::create_directories(home_);
        const char* old = std::getenv("HOME");
        old_home_ = old ? old : "";
        ::setenv("HOME", home_.c_str(), 1);
        ASSERT_TRUE(start_session_host(g_app));
        g_app.feed.clear();
    }
    void TearDown() override {
        shutdown_session(g_app.session);
        g_app.session.hooks = SessionShellHooks{};
        ::setenv("HOME", old_home_.c_str(), 1);
        fs::remove_all(home_);
    }
    fs::path home_;
    std::string old_home_;
};

TEST_F(Connection, StartsConnectingAndSavesThePreferences) {
    ClientSession& s = g_app.session;
    s.welcomed = true;
    s.jitter.entries.emplace_back();
    g_app.trade_open = true;
    std::snprintf(g_app.player_name, sizeof g_app.player_name, "%s", "Wren");
    start_connection_to("127.0.0.1", 19720, true);
    EXPECT_TRUE(s.connection_wanted);
    EXPECT_FALSE(s.welcomed);
    EXPECT_NE(s.peer, nullptr);
    EXPECT_TRUE(s.jitter.entries.empty());
    EXPECT_FALSE(g_app.trade_open);  // the session's reset reaches the shell's part
    EXPECT_EQ(s.player_name, "Wren");  // the Hello carries the player's name
    ASSERT_FALSE(g_app.feed.empty());
    EXPECT_EQ(g_app.feed.front().text, "Connecting to 127.0.0.1:19720 ...");
    EXPECT_TRUE(fs::exists(home_ / ".tarnwick_player.cfg"));
    // A second start drops the first peer at once; the host's one peer is reused.
    start_connection_to("127.0.0.1", 19721, true);
    EXPECT_NE(s.peer, nullptr);
    EXPECT_EQ(s.server_port, 19721);
    EXPECT_EQ(g_app.server_port, 19721);
}

TEST_F(Connection, SoloSurvivesOnlyTheTwoLoopbackNames) {
    g_app.solo = true;
    start_connection_to("localhost", 19720, true);
    EXPECT_TRUE(g_app.solo);
    EXPECT_TRUE(g_app.session.solo);
    start_connection_to("127.0.0.2", 19720, true);
    EXPECT_FALSE(g_app.solo);
    EXPECT_FALSE(g_app.session.solo);
}

TEST_F(Connection, AnUnresolvedHostLeavesOneRedLineAndNoRetry) {
    start_connection_to("no-such-host.invalid", 4000, false);
    EXPECT_FALSE(g_app.session.connection_wanted);
    EXPECT_EQ(g_app.server_host, "no-such-host.invalid");
    EXPECT_EQ(g_app.server_port, 4000);
    ASSERT_EQ(g_app.feed.size(), 1u);
    EXPECT_EQ(g_app.feed.front().text, "Could not resolve host: no-such-host.invalid");
    EXPECT_FLOAT_EQ(g_app.feed.front().colour.x, 1.0f);
}

TEST(ConnectionNoHost, DoesNothingWithoutANetworkHost) {
    ASSERT_EQ(g_app.session.host, nullptr);
    g_app.session.connection_wanted = false;
    g_app.server_host = "127.0.0.1";
    start_connection_to("example.org", 1, false);
    EXPECT_FALSE(g_app.session.connection_wanted);
    EXPECT_EQ(g_app.server_host, "127.0.0.1");
}

TEST(RegionReset, TwiceIsOnce) {
    ClientApp a;
    a.session.hooks.on_region_reset = [&a] { reset_shell_region_state(a); };
    a.session.jitter.entries.emplace_back();
    a.session.current.held = true;
    a.session.pred.valid = true;
    a.session.history[5].seq = 3;
    a.trade_open = true;
    a.bow_sight_blend = 0.5f;
    reset_region_client_state(a);
    reset_region_client_state(a);
    EXPECT_TRUE(a.session.jitter.entries.empty());
    EXPECT_FALSE(a.session.current.held);
    EXPECT_FALSE(a.session.pred.valid);
    EXPECT_EQ(a.session.history[5].seq, 0u);
    EXPECT_FALSE(a.trade_open);
    EXPECT_EQ(a.bow_sight_blend, 0.0f);
}

}  // namespace
}  // namespace tw
