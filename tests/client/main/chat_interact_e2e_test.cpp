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
    // While set, the worker whispers "psst" to this name every 0.1 s (the
    // session is the worker's alone).
    std::string whisper_to;
    std::atomic<bool> whispering{false};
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
            int ticks = 0;
            while (!stop) {
                s.clock += 0.005;
                poll_network(s, 0.005);
                if (whispering && ++ticks % 20 == 0) {
                    ChatSendMsg m;
                    m.channel = ChatChannel::Whisper;
                    m.target_name = whisper_to;
                    m.text = "psst";
                    send_message(s, serialize_chat_send(m), true);
                }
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

// Bob whispers Mira; her R (standing idle with the arming sword, which has
// no weapon special) opens the reply line on Bob, and what she types after
// it reaches him as a whisper.
TEST(ClientChatE2E, RAnswersTheLastWhisper) {
    if (std::string(TW_SERVER_BIN).empty()) GTEST_SKIP() << "no tarnwick_server in this build";
    const fs::path home = test::fresh_client_home("tw_client_reply_");
    test::RunningServer srv;
    ASSERT_TRUE(srv.start(TW_SERVER_BIN)) << srv.child.out();
    ChatListener bob;
    // Bob keeps whispering until the run ends (the server refuses a whisper
    // to a name not yet online).
    bob.whisper_to = "Mira";
    bob.whispering = true;
    bob.start(srv.port);
    for (int i = 0; i < 400 && !bob.welcomed; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(bob.welcomed);
    const std::string shot = (home / "reply.png").string();
    const test::RunResult r = test::run_client(
        {"--host", "127.0.0.1", "--port", std::to_string(srv.port), "--name", "Mira", "--exit-after-frames", "3000",
         "--target-fps", "60", "--no-world", "--screenshot", shot},
        {{"TW_INPUT_SCRIPT",
          "1:await:standing;2:loadout:0;3:await:loadout:0;4:await:chat;30:key:R;50:screenshot;52:text:back at you;"
          "54:key:Enter;150:quit"}},
        home);
    bool got = false;
    for (int i = 0; i < 100 && !got; ++i) {
        {
            std::lock_guard<std::mutex> lock(bob.mu);
            for (const ChatRelayMsg& m : bob.lines)
                got = got || (m.channel == ChatChannel::Whisper && m.sender_name == "Mira" && m.text == "back at you");
        }
        if (!got) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    bob.whispering = false;
    test::PngImage img;
    std::string why;
    const bool read = test::read_stored_png(test::read_whole_file((home / "reply_1.png").string()), img, why);
    std::error_code ec;
    fs::create_directories(TW_WORLD_SHOTS_DIR, ec);
    fs::copy_file(home / "reply_1.png", fs::path(TW_WORLD_SHOTS_DIR) / "chat_whisper_reply.png",
                  fs::copy_options::overwrite_existing, ec);
    fs::remove_all(home);
    ASSERT_FALSE(r.timed_out) << r.out;
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(got) << r.out;
    ASSERT_TRUE(read) << why;
    // The frame after R: the chat line at the bottom left is open, drawn in
    // its focused red frame (a closed line has a grey one).
    const int focused_frame = test::count_pixels(img, 0, img.height - 80, img.width / 3, img.height, [](const uint8_t* p) {
        return p[0] > 170 && p[1] < 100 && p[2] < 100;
    });
    EXPECT_GT(focused_frame, 200) << "the reply line is open";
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
