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

// The script's state line after `step`, or empty.
std::string script_line_after(const std::string& out, const std::string& step) {
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("[input-script] after=" + step + " ", 0) == 0) return line;
    return {};
}

// The number after `key` in a script line (-1 when missing).
float script_value(const std::string& line, const std::string& key) {
    const size_t at = line.find(" " + key + "=");
    return at == std::string::npos ? -1.0f : std::strtof(line.c_str() + at + key.size() + 2, nullptr);
}

// Bob whispers Mira; her R (standing idle with the arming sword, which has
// no weapon special) opens the reply line on Bob, and what she types after
// it reaches him as a whisper. Then a finger on the glass: the first touch
// turns the touch controls on; a finger put down 30 points right of the
// movement stick takes the stick there (its knob drawn under the finger);
// with the chat line open a finger goes to the interface only (the stick
// stays at rest under the chat window), and the line typed then is routed
// as ever (a whisper to Bob).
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
          "54:key:Enter;60:stick_down:0,0;62:stick_up:0,0;70:stick_down:30,0;72:screenshot;74:stick_up:30,0;"
          "80:key:Enter;84:stick_down:31,0;86:screenshot;88:stick_up:31,0;90:text:/w Bob by touch;92:key:Enter;"
          "150:quit"}},
        home);
    bool got = false, by_touch = false;
    for (int i = 0; i < 100 && !(got && by_touch); ++i) {
        {
            std::lock_guard<std::mutex> lock(bob.mu);
            for (const ChatRelayMsg& m : bob.lines) {
                got = got || (m.channel == ChatChannel::Whisper && m.sender_name == "Mira" && m.text == "back at you");
                by_touch = by_touch || (m.channel == ChatChannel::Whisper && m.sender_name == "Mira" && m.text == "by touch");
            }
        }
        if (!got || !by_touch) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    bob.whispering = false;
    test::PngImage img, held, in_chat;
    std::string why, held_why, chat_why;
    const bool read = test::read_stored_png(test::read_whole_file((home / "reply_1.png").string()), img, why);
    const bool read_held = test::read_stored_png(test::read_whole_file((home / "reply_2.png").string()), held, held_why);
    const bool read_chat =
        test::read_stored_png(test::read_whole_file((home / "reply_3.png").string()), in_chat, chat_why);
    std::error_code ec;
    fs::create_directories(TW_WORLD_SHOTS_DIR, ec);
    fs::copy_file(home / "reply_1.png", fs::path(TW_WORLD_SHOTS_DIR) / "chat_whisper_reply.png",
                  fs::copy_options::overwrite_existing, ec);
    fs::copy_file(home / "reply_2.png", fs::path(TW_WORLD_SHOTS_DIR) / "touch_stick_held.png",
                  fs::copy_options::overwrite_existing, ec);
    fs::copy_file(home / "reply_3.png", fs::path(TW_WORLD_SHOTS_DIR) / "touch_in_chat.png",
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
    // The touches as the input layer routed them.
    EXPECT_EQ(script_value(script_line_after(r.out, "key:R"), "touch_ui"), 0.0f) << "no touch yet";
    const std::string down = script_line_after(r.out, "stick_down:30,0");
    const std::string chat_down = script_line_after(r.out, "stick_down:31,0");
    ASSERT_FALSE(down.empty()) << r.out;
    ASSERT_FALSE(chat_down.empty()) << r.out;
    EXPECT_EQ(script_value(down, "touch_ui"), 1.0f);
    EXPECT_EQ(script_value(down, "stick_held"), 1.0f) << "the stick took the finger";
    EXPECT_EQ(script_value(chat_down, "chat"), 1.0f);
    EXPECT_EQ(script_value(chat_down, "stick_held"), 0.0f) << "with the chat line open the finger reached the stick";
    EXPECT_TRUE(by_touch) << "the line typed after the touches was not routed";
    ASSERT_TRUE(read_held) << held_why;
    ASSERT_TRUE(read_chat) << chat_why;
    // The knob where the stick stands: under the finger while held (30
    // points right of the stick's resting centre), at rest at that centre
    // (seen through the chat window) while the finger went to the interface.
    const int sx = static_cast<int>(script_value(down, "stick_px")), sy = static_cast<int>(script_value(down, "stick_py"));
    const auto knob_luma = [sy](const test::PngImage& shot, int x) {
        int sum = 0, n = 0;
        for (int y = sy - 4; y < sy + 4; ++y)
            for (int px = x - 4; px < x + 4; ++px, ++n) sum += static_cast<int>(test::luma(shot.at(px, y)));
        return sum / std::max(n, 1);
    };
    EXPECT_GT(knob_luma(held, sx + 30), 120) << "no knob under the finger";
    EXPECT_LT(knob_luma(held, sx), 30) << "the knob stayed at rest";
    EXPECT_GT(knob_luma(in_chat, sx), 45) << "no knob at rest in chat";
    EXPECT_LT(knob_luma(in_chat, sx + 30), 30) << "the stick followed a finger meant for the chat";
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
