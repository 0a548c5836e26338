#include "client/main/connection.h"

#include "client/main/client_app.h"

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <unistd.h>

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
        ASSERT_EQ(enet_initialize(), 0);
        g_app.enet_host = enet_host_create(nullptr, 1, 2, 0, 0);
        ASSERT_NE(g_app.enet_host, nullptr);
        g_app.feed.clear();
    }
    void TearDown() override {
        if (g_app.server_peer) enet_peer_reset(g_app.server_peer);
        g_app.server_peer = nullptr;
        enet_host_destroy(g_app.enet_host);
        g_app.enet_host = nullptr;
        enet_deinitialize();
        ::setenv("HOME", old_home_.c_str(), 1);
        fs::remove_all(home_);
    }
    fs::path home_;
    std::string old_home_;
};

TEST_F(Connection, StartsConnectingAndSavesThePreferences) {
    g_app.welcomed = true;
    g_app.snapshot_buffer.emplace_back();
    start_connection_to("127.0.0.1", 19720, true);
    EXPECT_TRUE(g_app.connecting);
    EXPECT_FALSE(g_app.welcomed);
    EXPECT_NE(g_app.server_peer, nullptr);
    EXPECT_TRUE(g_app.snapshot_buffer.empty());
    ASSERT_FALSE(g_app.feed.empty());
    EXPECT_EQ(g_app.feed.front().text, "Connecting to 127.0.0.1:19720 ...");
    EXPECT_TRUE(fs::exists(home_ / ".tarnwick_player.cfg"));
    // A second start drops the first peer at once; the host's one peer is reused.
    start_connection_to("127.0.0.1", 19721, true);
    EXPECT_NE(g_app.server_peer, nullptr);
    EXPECT_EQ(g_app.server_port, 19721);
}

TEST_F(Connection, SoloSurvivesOnlyTheTwoLoopbackNames) {
    g_app.solo = true;
    start_connection_to("localhost", 19720, true);
    EXPECT_TRUE(g_app.solo);
    start_connection_to("127.0.0.2", 19720, true);
    EXPECT_FALSE(g_app.solo);
}

TEST_F(Connection, AnUnresolvedHostLeavesOneRedLineAndNoRetry) {
    start_connection_to("no-such-host.invalid", 4000, false);
    EXPECT_FALSE(g_app.connecting);
    EXPECT_EQ(g_app.server_host, "no-such-host.invalid");
    EXPECT_EQ(g_app.server_port, 4000);
    ASSERT_EQ(g_app.feed.size(), 1u);
    EXPECT_EQ(g_app.feed.front().text, "Could not resolve host: no-such-host.invalid");
    EXPECT_FLOAT_EQ(g_app.feed.front().colour.x, 1.0f);
}

TEST(ConnectionNoHost, DoesNothingWithoutANetworkHost) {
    ASSERT_EQ(g_app.enet_host, nullptr);
    g_app.connecting = false;
    g_app.server_host = "127.0.0.1";
    start_connection_to("example.org", 1, false);
    EXPECT_FALSE(g_app.connecting);
    EXPECT_EQ(g_app.server_host, "127.0.0.1");
}

TEST(RegionReset, TwiceIsOnce) {
    ClientApp a;
    a.snapshot_buffer.emplace_back();
    a.region_flags[3] = 1;
    a.prediction.valid = true;
    a.prediction_history[5].phase = 3;
    a.trade_open = true;
    reset_region_client_state(a);
    const auto flags = a.region_flags;
    reset_region_client_state(a);
    EXPECT_EQ(flags, a.region_flags);
    EXPECT_TRUE(a.snapshot_buffer.empty());
    EXPECT_EQ(a.region_flags[3], 0);
    EXPECT_EQ(a.region_flags[2], 1);
    EXPECT_FALSE(a.prediction.valid);
    EXPECT_EQ(a.prediction_history[5].phase, 0xFF);
    EXPECT_FALSE(a.trade_open);
}

}  // namespace
}  // namespace tw
