// End-to-end: the real tarnwick_client under a virtual X server plays solo
// on the tarnwick_server it starts, with its agent endpoint open. Over
// loopback HTTP the test asks the endpoint for the state, walks the warrior
// with the act tool, teleports it (a request the server must carry out, or
// the next snapshots put the warrior back), holds an answer back for a number
// of frames, and is refused with a foreign Host.
#include "client/main/client_run.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cmath>

#ifndef TW_SERVER_BIN
#define TW_SERVER_BIN ""
#endif

namespace tw {
namespace {

namespace fs = std::filesystem;

// A TCP port of the test program's own reserved block.
uint16_t ae_free_tcp_port() { return test::free_port_pair(); }

// One HTTP POST to the endpoint; the whole answer, or empty when nothing answered.
std::string ae_post(uint16_t port, const std::string& body, const std::string& host) {
    const int c = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval tv{10, 0};
    ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    std::string got;
    if (::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        const std::string req = "POST /mcp HTTP/1.1\r\nHost: " + host + "\r\nContent-Type: application/json\r\n" +
                                "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        ::send(c, req.data(), req.size(), MSG_NOSIGNAL);
        char buf[8192];
        for (ssize_t n; (n = ::recv(c, buf, sizeof buf, 0)) > 0;) got.append(buf, static_cast<size_t>(n));
    }
    ::close(c);
    return got;
}

std::string ae_call_tool(uint16_t port, const std::string& tool, const std::string& args) {
    return ae_post(port,
                R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":")" + tool +
                    R"(","arguments":)" + args + "}}",
                "127.0.0.1:" + std::to_string(port));
}

// A number after `key` in the (escaped) state text of a tool answer.
double ae_figure(const std::string& text, const std::string& key) {
    const size_t at = text.find(key);
    if (at == std::string::npos) return NAN;
    size_t i = at + key.size();
    while (i < text.size() && (text[i] == '"' || text[i] == '\\' || text[i] == ':')) ++i;
    return std::atof(text.c_str() + i);
}

struct AeSelfPos {
    bool valid = false;
    double x = 0, y = 0, z = 0;
};

AeSelfPos ae_self_of(const std::string& answer) {
    AeSelfPos p;
    const size_t at = answer.find("self");
    if (at == std::string::npos) return p;
    const std::string rest = answer.substr(at);
    p.valid = rest.find("valid\\\":true") != std::string::npos;
    p.x = ae_figure(rest, "\\\"x");
    p.y = ae_figure(rest, "\\\"y");
    p.z = ae_figure(rest, "\\\"z");
    return p;
}

TEST(AgentEndpointE2E, AnAgentWalksAndTeleportsTheSoloWarriorOverLoopback) {
    if (std::string(TW_SERVER_BIN).empty()) GTEST_SKIP() << "no tarnwick_server in this build";
    const fs::path home = test::fresh_client_home("tw_agent_e2e_");
    const uint16_t game_port = test::free_port_pair();
    const uint16_t mcp_port = ae_free_tcp_port();
    ASSERT_NE(game_port, 0);
    ASSERT_NE(mcp_port, 0);
    const pid_t pid = test::start_client({"--solo", "--port", std::to_string(game_port), "--agent-mcp",
                                          std::to_string(mcp_port), "--exit-after-frames", "720", "--target-fps", "60",
                                          "--no-world"},
                                         {}, home);
    ASSERT_GT(pid, 0);

    // The endpoint answers once the window is up; the warrior once welcomed.
    AeSelfPos start;
    std::string state;
    for (int i = 0; i < 300 && !start.valid; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        state = ae_call_tool(mcp_port, "tw_agent_get_state", "{}");
        start = ae_self_of(state);
    }
    EXPECT_TRUE(start.valid) << state;

    // A foreign Host is refused before anything runs.
    const std::string foreign = ae_post(mcp_port, R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})", "evil.example");
    EXPECT_EQ(foreign.rfind("HTTP/1.1 403", 0), 0u) << foreign;

    // Walking: the act tool holds forward for 1.5 s.
    const std::string walked = ae_call_tool(mcp_port, "tw_agent_act", R"({"move_forward":1,"duration_s":1.5})");
    EXPECT_NE(walked.find("ok\\\":true"), std::string::npos) << walked;
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    const AeSelfPos after_walk = ae_self_of(ae_call_tool(mcp_port, "tw_agent_get_state", "{}"));
    EXPECT_GT(std::hypot(after_walk.x - start.x, after_walk.z - start.z), 1.0);

    // Teleporting 8 m to the side: the server moves the warrior, so a second
    // later its snapshots still agree with the client's jump.
    const double tx = after_walk.x + 8.0, tz = after_walk.z;
    const std::string tp = "{\"teleport\":{\"x\":" + std::to_string(tx) + ",\"y\":" +
                           std::to_string(after_walk.y + 0.2) + ",\"z\":" + std::to_string(tz) + "}}";
    ae_call_tool(mcp_port, "tw_agent_act", tp);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const AeSelfPos after_tp = ae_self_of(ae_call_tool(mcp_port, "tw_agent_get_state", "{}"));
    EXPECT_LT(std::hypot(after_tp.x - tx, after_tp.z - tz), 1.0)
        << "at " << after_tp.x << ", " << after_tp.z << " after a teleport to " << tx << ", " << tz;

    // An answer held back for 30 frames comes, later.
    const auto t0 = std::chrono::steady_clock::now();
    const std::string held = ae_call_tool(mcp_port, "tw_agent_act", R"({"step_frames":30})");
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_NE(held.find("ok\\\":true"), std::string::npos) << held;
    EXPECT_GT(waited, 0.2);

    const test::RunResult r = test::wait_client(pid, home);
    fs::remove_all(home);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("[QA-MCP] Listening on http://127.0.0.1:" + std::to_string(mcp_port) + "/mcp"),
              std::string::npos)
        << r.out;
}

}  // namespace
}  // namespace tw
