#include "client/qa/agent_endpoint.h"

#include "client/qa/agent_tools.h"
#include "client/main/client_app.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/server_child.h"

#include <string>

namespace tw::qa {
namespace {

constexpr uint16_t kPort = 4321;

std::string request(const std::string& headers, const std::string& body = "") {
    return "POST /mcp HTTP/1.1\r\n" + headers + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST(AgentEndpoint, OnlyAnExactLoopbackHostAndOriginPass) {
    struct Case {
        const char* name;
        std::string text;
        HttpParse want;
    };
    const Case cases[] = {
        {"host with port", request("Host: 127.0.0.1:4321\r\n"), HttpParse::Ready},
        {"capitals", request("Host: LOCALHOST:4321\r\n"), HttpParse::Ready},
        {"bare host", request("Host: localhost\r\n"), HttpParse::Ready},
        {"origin", request("Host: localhost\r\nOrigin: http://localhost\r\n"), HttpParse::Ready},
        {"another port", request("Host: 127.0.0.1:4322\r\n"), HttpParse::Forbidden},
        {"ipv6", request("Host: [::1]:4321\r\n"), HttpParse::Forbidden},
        {"two hosts", request("Host: localhost\r\nHost: localhost\r\n"), HttpParse::Forbidden},
        {"no host", request(""), HttpParse::Forbidden},
        {"origin null", request("Host: localhost\r\nOrigin: null\r\n"), HttpParse::Forbidden},
        {"two origins", request("Host: localhost\r\nOrigin: http://localhost\r\nOrigin: http://localhost\r\n"),
         HttpParse::Forbidden},
        {"no header at all", "GET /\r\n\r\n", HttpParse::Forbidden},
        {"length too large", "POST / HTTP/1.1\r\nHost: localhost\r\nContent-Length: 262145\r\n\r\n", HttpParse::Forbidden},
        {"length at the cap waits", "POST / HTTP/1.1\r\nHost: localhost\r\nContent-Length: 262144\r\n\r\n",
         HttpParse::NeedMore},
        {"body incomplete", "POST / HTTP/1.1\r\nHost: localhost\r\nContent-Length: 5\r\n\r\nab", HttpParse::NeedMore},
        {"headers incomplete", "POST / HTTP/1.1\r\nHost: local", HttpParse::NeedMore},
    };
    for (const Case& c : cases) {
        HttpRequest r;
        EXPECT_EQ(parse_http_request(c.text, kPort, r), c.want) << c.name;
    }
    HttpRequest r;
    ASSERT_EQ(parse_http_request("POST / HTTP/1.1\r\nHost: localhost\r\nContent-Length: abc\r\n\r\nxyz", kPort, r),
              HttpParse::Ready);
    EXPECT_EQ(r.body, "");  // a non-numeric length counts as 0
    ASSERT_EQ(parse_http_request("OPTIONS / HTTP/1.1\r\nHost: localhost\r\n\r\n", kPort, r), HttpParse::Ready);
    EXPECT_TRUE(r.options);
}

TEST(AgentEndpoint, RpcMethodsNotificationsAndTools) {
    ClientApp& a = g_app;
    a.session.solo = true;
    a.session.server_host = "127.0.0.1";
    a.session.welcomed = false;
    EXPECT_EQ(handle_rpc_call(a, R"({"method":"tools/call","params":{"name":"tw_agent_act"}})").status, 202);
    EXPECT_EQ(handle_rpc_call(a, R"({"method":"notifications/initialized","id":1})").status, 202);
    EXPECT_NE(handle_rpc_call(a, R"({"method":"initialize","id":1})").body.find("\"tarnwick-agent-mcp\""),
              std::string::npos);
    EXPECT_EQ(handle_rpc_call(a, R"({"method":"nope","id":"x"})").body,
              R"({"jsonrpc":"2.0","id":"x","error":{"code":-32601,"message":"Method not found: nope"}})");
    EXPECT_NE(handle_rpc_call(a, R"({"method":"tools/call","id":2,"params":{"name":"spin"}})").body.find("-32602"),
              std::string::npos);
    // An act call with step_frames is answered later; one with 0 at once.
    const RpcOutcome later =
        handle_rpc_call(a, R"({"method":"tools/call","id":3,"params":{"name":"tw_qa_act","arguments":{"step_frames":3}}})");
    EXPECT_EQ(later.defer_frames, 3);
    EXPECT_TRUE(later.body.empty());
    const RpcOutcome now = handle_rpc_call(
        a, R"({"method":"tools/call","id":4,"params":{"name":"tw_agent_act","arguments":{"step_frames":-2}}})");
    EXPECT_EQ(now.defer_frames, 0);
    EXPECT_NE(now.body.find(R"(\"ok\":true)"), std::string::npos);
    // Refusals are flagged as errors.
    a.session.solo = false;
    const RpcOutcome refused =
        handle_rpc_call(a, R"({"method":"tools/call","id":5,"params":{"name":"tw_qa_autopilot","arguments":{}}})");
    EXPECT_NE(refused.body.find("\"isError\":true"), std::string::npos);
    EXPECT_NE(refused.body.find("requires signed agent:act"), std::string::npos);
    a.session.server_host.clear();
}

// A real socket on loopback: a call in two pieces is answered once complete.
TEST(AgentEndpoint, ServesAJsonRpcCallOverLoopback) {
    const uint16_t port = test::free_port_pair();
    ASSERT_NE(port, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    ASSERT_TRUE(qa_endpoint().start(port));
    const int c = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(::connect(c, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const std::string body = R"({"jsonrpc":"2.0","id":9,"method":"tools/list"})";
    const std::string req = "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                            "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    ::send(c, req.data(), req.size() - 10, 0);
    for (int i = 0; i < 5; ++i) qa_poll_http_server();
    EXPECT_EQ(qa_endpoint().clients.size(), 1u);  // waiting for the rest
    ::send(c, req.data() + req.size() - 10, 10, 0);
    for (int i = 0; i < 50 && !qa_endpoint().clients.empty(); ++i) {
        qa_poll_http_server();
        ::usleep(1000);
    }
    EXPECT_TRUE(qa_endpoint().clients.empty());
    std::string got;
    char buf[4096];
    for (ssize_t n; (n = ::recv(c, buf, sizeof buf, 0)) > 0;) got.append(buf, static_cast<size_t>(n));
    ::close(c);
    qa_endpoint().stop();
    EXPECT_EQ(got.rfind("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n", 0), 0u) << got;
    EXPECT_NE(got.find("Connection: close\r\n\r\n{\"jsonrpc\":\"2.0\",\"id\":9,\"result\":{\"tools\":["),
              std::string::npos);
    EXPECT_EQ(qa_endpoint().listen_fd, -1);
}

}  // namespace
}  // namespace tw::qa
