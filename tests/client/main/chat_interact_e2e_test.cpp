// End-to-end: the real tarnwick_client under a virtual X server types a
// whisper into its chat line (Enter, the text, Enter) and a second client,
// a session in this process, receives it from the real server.
#include "client_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <sstream>
#include <thread>

#include "client/session/session.h"

#ifndef TW_SERVER_BIN
#define TW_SERVER_BIN ""
#endif

namespace tw {
namespace {

namespace fs = std::filesystem;

// A second player: a client session of its own that keeps what the server relays.
struct ChatListener {
    ClientSession s;
    std::mutex mu;
    std::vector<ChatRelayMsg> lines;
    std::atomic<bool> stop{false};
    std::atomic<bool> welcomed{false};
    std::thread worker;

    void start(uint16_t port) {
        s.player_name = "Bob";
        s.hooks.on_chat_relay = [this](const ChatRelayMsg& m) {
            std::lock_guard<std::mutex> lock(mu);
            lines.push_back(m);
        };
        ASSERT_TRUE(init_session_host(s));
        start_connection_to(s, "127.0.0.1", port, false);
        worker = std::thread([this] {
            while (!stop) {
                s.clock += 0.005;
                poll_network(s, 0.005);
                welcomed = s.welcomed;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            shutdown_session(s);
        });
    }
    ~ChatListener() {
        stop = true;
        if (worker.joinable()) worker.join();
    }
};

TEST(ClientChatE2E, ATypedWhisperReachesAnotherPlayer) {
    if (std::string(TW_SERVER_BIN).empty()) GTEST_SKIP() << "no tarnwick_server in this build";
    const fs::path home = test::fresh_client_home("tw_client_chat_");
    test::RunningServer srv;
    ASSERT_TRUE(srv.start(TW_SERVER_BIN)) << srv.child.out();
    ChatListener bob;
    bob.start(srv.port);
    for (int i = 0; i < 400 && !bob.welcomed; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(bob.welcomed);
    const test::RunResult r = test::run_client(
        {"--host", "127.0.0.1", "--port", std::to_string(srv.port), "--name", "Mira", "--exit-after-frames", "200",
         "--target-fps", "60", "--no-world"},
        {{"TW_INPUT_SCRIPT", "20:key:Enter;30:text:/w Bob hello ;31:text:from Mira \xC3\xA9;40:key:Enter;150:wait"}},
        home);
    fs::remove_all(home);
    ASSERT_FALSE(r.timed_out);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    for (int i = 0; i < 100; ++i) {
        {
            std::lock_guard<std::mutex> lock(bob.mu);
            if (!bob.lines.empty()) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::lock_guard<std::mutex> lock(bob.mu);
    ASSERT_EQ(bob.lines.size(), 1u) << r.out;
    EXPECT_EQ(bob.lines[0].channel, ChatChannel::Whisper);
    EXPECT_EQ(bob.lines[0].sender_name, "Mira");
    EXPECT_EQ(bob.lines[0].text, "hello from Mira \xC3\xA9");
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

double door_reported(const std::string& out, size_t index) {
    std::istringstream in(out);
    std::string line;
    size_t seen = 0;
    while (std::getline(in, line)) {
        if (line.rfind("[input-script] ", 0) != 0) continue;
        if (seen++ != index) continue;
        const size_t at = line.find("door0=");
        return at == std::string::npos ? -99.0 : std::atof(line.c_str() + at + 6);
    }
    return -99.0;
}

TEST(ClientInteractE2E, AnInteractPressAtADoorOpensIt) {
    if (std::string(TW_SERVER_BIN).empty()) GTEST_SKIP() << "no tarnwick_server in this build";
    const fs::path home = test::fresh_client_home("tw_client_door_");
    test::RunningServer srv;
    ASSERT_TRUE(srv.start(TW_SERVER_BIN)) << srv.child.out();
    // Beside the first hub door (its leaf centre is at (-10, 0.8, 55.2)), then G.
    const test::RunResult r = test::run_client(
        {"--host", "127.0.0.1", "--port", std::to_string(srv.port), "--exit-after-frames", "200", "--target-fps", "60",
         "--no-world"},
        {{"TW_INPUT_SCRIPT", "10:click;20:teleport:-10.0,0.9,53.9;60:wait;70:key:G;130:wait;140:wait"}}, home);
    fs::remove_all(home);
    ASSERT_FALSE(r.timed_out);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NEAR(door_reported(r.out, 2), 0.0, 1e-3) << r.out;  // closed before the press
    EXPECT_GT(std::fabs(door_reported(r.out, 4)), 0.3) << r.out;
}

}  // namespace
}  // namespace tw
