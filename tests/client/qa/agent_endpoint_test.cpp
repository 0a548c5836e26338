/*
 * Exercises the client's agent endpoint at three depths: raw HTTP text through parse_http_request,
 * a JSON body through handle_rpc_call, and the running listener over loopback TCP. The parser
 * cases need no socket, and the RPC cases work on the global g_app. The socket cases play both
 * sides in one thread: they start the shared qa_endpoint(), write from a plain client socket, and
 * call qa_poll_http_server so that the endpoint accepts, reads and answers. Nothing on the server
 * side moves between polls, so a read that waits for an answer has to come after enough of them.
 */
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
#include <vector>

namespace tw::qa {
namespace {

// Only handed to the parser, which compares it with the port in the Host header. No socket is
// opened on it, so it need not be free on the machine.
constexpr uint16_t kPort = 4321;

// Builds a POST to /mcp whose Content-Length is counted from the body, so a case varies just the
// headers. Every header passed in must end in CRLF, because the length line is appended directly
// after it; an empty string gives a request without a Host.
std::string request(const std::string& headers, const std::string& body = "{}") {
    return "POST /mcp HTTP/1.1\r\n" + headers + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A host name matches in any letter case and may leave out its port, but a port that is given must
// equal kPort: 4321 passes and 4322 does not. A repeated Host or Origin is forbidden even when
// both copies say the same.
TEST(AgentEndpoint, OnlyAnExactLoopbackHostAndOriginPass) {
    struct Case {
        const char* name;
        std::string text;
        HttpParse want;
    };
    // The NeedMore cases are requests that may still become good. A length of 262144 is accepted,
    // so the parser waits for the body, while a length of 5 with "ab" received is three bytes
    // short. "GET /" without a version or a Host comes out as Forbidden, so the loopback check
    // outranks the check of the request line.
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
        {"length at the cap waits", "POST / HTTP/1.1\r\nHost: localhost\r\nContent-Length: 262144\r\n\r\n",
         HttpParse::NeedMore},
        {"body incomplete", "POST / HTTP/1.1\r\nHost: localhost\r\nContent-Length: 5\r\n\r\nab", HttpParse::NeedMore},
        {"headers incomplete", "POST / HTTP/1.1\r\nHost: local", HttpParse::NeedMore},
    };
    for (const Case& c : cases) {
        // A fresh request for each case, so that nothing one parse filled in can pass for the
        // result of the next.
        HttpRequest r;
        EXPECT_EQ(parse_http_request(c.text, kPort, r), c.want) << c.name;
    }
    HttpRequest r;
    // OPTIONS is ready without a Content-Length, unlike a POST, and the flag is how later code can
    // tell it from a call.
    ASSERT_EQ(parse_http_request("OPTIONS / HTTP/1.1\r\nHost: localhost\r\n\r\n", kPort, r), HttpParse::Ready);
    EXPECT_TRUE(r.options);
}

// A request the endpoint cannot serve is answered with the status that says
// why, never taken as a call: the method, the path and the body's length.
TEST(AgentEndpoint, MalformedRequestsGetTheirHttpStatus) {
    // A host that passes, so that the refusals built on it come from the method, path, version or
    // length and not from the loopback check.
    const std::string host = "Host: localhost\r\n";
    struct Case {
        const char* name;
        std::string text;
        int status;  // 0: served
    };
    // Chunked alone is 411, as no length is given, but chunked together with a length is 400
    // because the two framings contradict each other. 262145 is one byte past the accepted size
    // and gives 413. The very long number does not fit in 64 bits and must still give 413: it may
    // neither wrap round to a small length nor be taken for malformed text.
    const Case cases[] = {
        {"post to /mcp", request(host, "{}"), 0},
        {"post to /", "POST / HTTP/1.1\r\n" + host + "Content-Length: 2\r\n\r\n{}", 0},
        {"a query on the path", "POST /mcp?session=1 HTTP/1.1\r\n" + host + "Content-Length: 2\r\n\r\n{}", 0},
        {"get", "GET /mcp HTTP/1.1\r\n" + host + "\r\n", 0},
        {"options", "OPTIONS /mcp HTTP/1.1\r\n" + host + "\r\n", 0},
        {"delete", "DELETE /mcp HTTP/1.1\r\n" + host + "\r\n", 405},
        {"put", "PUT /mcp HTTP/1.1\r\n" + host + "Content-Length: 2\r\n\r\n{}", 405},
        {"lower-case method", "post /mcp HTTP/1.1\r\n" + host + "Content-Length: 2\r\n\r\n{}", 405},
        {"another path", "POST /other HTTP/1.1\r\n" + host + "Content-Length: 2\r\n\r\n{}", 404},
        {"a longer path", "GET /mcp/x HTTP/1.1\r\n" + host + "\r\n", 404},
        {"no version", "POST /mcp\r\n" + host + "Content-Length: 2\r\n\r\n{}", 400},
        {"another protocol", "POST /mcp SPDY/3\r\n" + host + "Content-Length: 2\r\n\r\n{}", 400},
        {"two spaces", "POST  /mcp HTTP/1.1\r\n" + host + "Content-Length: 2\r\n\r\n{}", 400},
        {"no length", "POST /mcp HTTP/1.1\r\n" + host + "\r\n{}", 411},
        {"chunked", "POST /mcp HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n", 411},
        {"chunked and a length", "POST /mcp HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\nContent-Length: 2\r\n\r\n{}",
         400},
        {"negative length", "POST /mcp HTTP/1.1\r\n" + host + "Content-Length: -1\r\n\r\n", 400},
        {"length not a number", "POST /mcp HTTP/1.1\r\n" + host + "Content-Length: abc\r\n\r\nxyz", 400},
        {"length with a tail", "POST /mcp HTTP/1.1\r\n" + host + "Content-Length: 2x\r\n\r\n{}", 400},
        {"empty length", "POST /mcp HTTP/1.1\r\n" + host + "Content-Length:\r\n\r\n{}", 400},
        {"two lengths that differ", "POST /mcp HTTP/1.1\r\n" + host + "Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}",
         400},
        {"length too large", "POST /mcp HTTP/1.1\r\n" + host + "Content-Length: 262145\r\n\r\n", 413},
        {"length far too large", "POST /mcp HTTP/1.1\r\n" + host + "Content-Length: 99999999999999999999999\r\n\r\n",
         413},
        {"empty body", request(host, ""), 400},
        // The loopback check still comes first.
        {"another host deleting", "DELETE /mcp HTTP/1.1\r\nHost: evil.example\r\n\r\n", 403},
        {"another host, too long", "POST /mcp HTTP/1.1\r\nHost: evil.example\r\nContent-Length: 262145\r\n\r\n", 403},
    };
    for (const Case& c : cases) {
        HttpRequest r;
        const HttpParse got = parse_http_request(c.text, kPort, r);
        // Served and forbidden requests have parse results of their own. The other refusals share
        // Refused, so for them r.status tells one from another and a reason must be set as well.
        if (c.status == 0) {
            EXPECT_EQ(got, HttpParse::Ready) << c.name;
        } else if (c.status == 403) {
            EXPECT_EQ(got, HttpParse::Forbidden) << c.name;
        } else {
            EXPECT_EQ(got, HttpParse::Refused) << c.name;
            EXPECT_EQ(r.status, c.status) << c.name;
            EXPECT_NE(r.reason, nullptr) << c.name;
        }
    }
}

// A body that is not JSON is a parse error (-32700) and one that is JSON but
// no call object an invalid request (-32600), both with 400 and run nothing.
TEST(AgentEndpoint, ABodyThatIsNoJsonRpcCallIsRefused) {
    ClientApp& a = g_app;
    struct Case {
        const char* name;
        const char* body;
        int status;
        const char* answer;  // nullptr: not checked
    };
    // The id is null in both answers because JSON-RPC asks for that when no id could be taken from
    // the request. They are compared as whole strings, so key order and spacing count too.
    const char* parse_error = R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})";
    const char* invalid = R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request"}})";
    // The nested brackets are never closed, so they are a parse error at any depth limit, and the
    // reader has to return that error instead of recursing without bound. A batch is refused whole
    // although its one element would be a good call. The unknown method still gets 200, since the
    // error of a well-formed call travels in the body, and a call without an id is a notification
    // and gets 202.
    const Case cases[] = {
        {"not json", "hello there", 400, parse_error},
        {"truncated", R"({"jsonrpc":"2.0","id":1,"method":"tools/li)", 400, parse_error},
        {"trailing garbage", R"({"id":1,"method":"tools/list"}x)", 400, parse_error},
        {"only white space", " \r\n", 400, parse_error},
        {"deep nesting", "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[", 400,
         parse_error},
        {"a number", "42", 400, invalid},
        {"a batch", R"([{"id":1,"method":"tools/list"}])", 400, invalid},
        {"a call", R"({"id":1,"method":"nope"})", 200, nullptr},
        {"a notification", R"({"method":"tools/call"})", 202, nullptr},
    };
    for (const Case& c : cases) {
        const RpcOutcome o = handle_rpc_call(a, c.body);
        EXPECT_EQ(o.status, c.status) << c.name;
        if (c.answer != nullptr) {
            EXPECT_EQ(o.body, c.answer) << c.name;
        }
        // A count above zero would hold the answer back for that many frames; these outcomes are
        // all final at once.
        EXPECT_EQ(o.defer_frames, 0) << c.name;
    }
}

TEST(AgentEndpoint, RpcMethodsNotificationsAndTools) {
    ClientApp& a = g_app;
    // A solo session on the loopback host lets the act calls below through before any welcome.
    // Solo is cleared further down, where a tool is then refused for want of a signed right.
    a.session.solo = true;
    a.session.server_host = "127.0.0.1";
    a.session.welcomed = false;
    // Two ways to be a notification: a call without an id, even one that names a tool, and a
    // method under notifications/, even with an id. Both are accepted with 202.
    EXPECT_EQ(handle_rpc_call(a, R"({"method":"tools/call","params":{"name":"tw_agent_act"}})").status, 202);
    EXPECT_EQ(handle_rpc_call(a, R"({"method":"notifications/initialized","id":1})").status, 202);
    EXPECT_NE(handle_rpc_call(a, R"({"method":"initialize","id":1})").body.find("\"tarnwick-agent-mcp\""),
              std::string::npos);
    // The id comes back as the string it was, quotes included, so a client can match the answer by
    // type as well as by value.
    EXPECT_EQ(handle_rpc_call(a, R"({"method":"nope","id":"x"})").body,
              R"({"jsonrpc":"2.0","id":"x","error":{"code":-32601,"message":"Method not found: nope"}})");
    // tools/call exists, so an unknown tool name is an error in the parameters (-32602) and not an
    // unknown method (-32601).
    EXPECT_NE(handle_rpc_call(a, R"({"method":"tools/call","id":2,"params":{"name":"spin"}})").body.find("-32602"),
              std::string::npos);
    // An act call with step_frames is answered later; one with 0 at once.
    const RpcOutcome later =
        handle_rpc_call(a, R"({"method":"tools/call","id":3,"params":{"name":"tw_qa_act","arguments":{"step_frames":3}}})");
    // The three frames come back as a count with no body, so the caller has to run them before
    // there is an answer to send.
    EXPECT_EQ(later.defer_frames, 3);
    EXPECT_TRUE(later.body.empty());
    const RpcOutcome now = handle_rpc_call(
        a, R"({"method":"tools/call","id":4,"params":{"name":"tw_agent_act","arguments":{"step_frames":-2}}})");
    // A negative step count of -2 is treated as 0, which makes the answer immediate.
    EXPECT_EQ(now.defer_frames, 0);
    // The tool's own JSON travels as a string inside the RPC result, so its quotes arrive escaped
    // and the search text includes the backslashes.
    EXPECT_NE(now.body.find(R"(\"ok\":true)"), std::string::npos);
    // Refusals are flagged as errors.
    a.session.solo = false;
    const RpcOutcome refused =
        handle_rpc_call(a, R"({"method":"tools/call","id":5,"params":{"name":"tw_qa_autopilot","arguments":{}}})");
    EXPECT_NE(refused.body.find("\"isError\":true"), std::string::npos);
    EXPECT_NE(refused.body.find("requires signed agent:act"), std::string::npos);
    // g_app outlives the test, so the loopback host must not stay behind for the next one.
    a.session.server_host.clear();
}

// A real socket on loopback: a call in two pieces is answered once complete.
TEST(AgentEndpoint, ServesAJsonRpcCallOverLoopback) {
    const uint16_t port = test::free_port_pair();
    // Port 0 means that no free port was found; binding to it would let the system choose one the
    // client side does not know.
    ASSERT_NE(port, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    ASSERT_TRUE(qa_endpoint().start(port));
    const int c = ::socket(AF_INET, SOCK_STREAM, 0);
    // This succeeds before the endpoint has polled even once, because the kernel completes the
    // handshake for a listening socket and queues the connection. One thread can therefore be both
    // client and server.
    ASSERT_EQ(::connect(c, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const std::string body = R"({"jsonrpc":"2.0","id":9,"method":"tools/list"})";
    const std::string req = "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                            "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    ::send(c, req.data(), req.size() - 10, 0);
    // The ten bytes held back are the end of the body, so Content-Length is not met yet and the
    // endpoint must keep the client instead of answering or dropping it.
    for (int i = 0; i < 5; ++i) qa_poll_http_server();
    EXPECT_EQ(qa_endpoint().clients.size(), 1u);  // waiting for the rest
    ::send(c, req.data() + req.size() - 10, 10, 0);
    // An empty client list means the answer is out and the connection closed. The limit of 50
    // rounds ends the wait if that never happens.
    for (int i = 0; i < 50 && !qa_endpoint().clients.empty(); ++i) {
        qa_poll_http_server();
        ::usleep(1000);
    }
    EXPECT_TRUE(qa_endpoint().clients.empty());
    std::string got;
    char buf[4096];
    // Reads until recv returns 0, which it does once the endpoint has closed its side. The call
    // blocks, so it comes after the polling that gets the answer sent.
    for (ssize_t n; (n = ::recv(c, buf, sizeof buf, 0)) > 0;) got.append(buf, static_cast<size_t>(n));
    ::close(c);
    qa_endpoint().stop();
    // rfind with position 0 can match only at the very start, which makes this a prefix test.
    EXPECT_EQ(got.rfind("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n", 0), 0u) << got;
    EXPECT_NE(got.find("Connection: close\r\n\r\n{\"jsonrpc\":\"2.0\",\"id\":9,\"result\":{\"tools\":["),
              std::string::npos);
    EXPECT_EQ(qa_endpoint().listen_fd, -1);
}

// Opens a blocking connection to loopback and returns its descriptor, which the caller must close.
// On failure it closes the socket itself and returns -1. Success means only that the kernel has
// queued the connection, not that the endpoint has accepted it.
int connect_to(uint16_t port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    const int c = ::socket(AF_INET, SOCK_STREAM, 0);
    if (::connect(c, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(c);
        return -1;
    }
    return c;
}

// Takes whatever has arrived and never waits, because a blocking read would stall the thread that
// also has to poll the server. With nothing queued recv returns -1 and the loop ends as it does at
// end of stream, so an empty string can mean "not yet" as well as "closed".
std::string read_all(int c) {
    std::string got;
    char buf[4096];
    for (ssize_t n; (n = ::recv(c, buf, sizeof buf, MSG_DONTWAIT)) > 0;) got.append(buf, static_cast<size_t>(n));
    return got;
}

// Sockets that connect and say nothing neither fill the endpoint for good
// nor keep a real request out: past the cap the oldest silent one makes
// room, and each is closed once the read time-out passes.
TEST(AgentEndpoint, IdleSocketsNeverLockOutARequest) {
    const uint16_t port = test::free_port_pair();
    ASSERT_NE(port, 0);
    ASSERT_TRUE(qa_endpoint().start(port));
    std::vector<int> idle;
    // 200 connections in 25 groups of eight. The poll after each group lets the endpoint accept
    // what is queued; without it the next blocking connect could stall the thread.
    for (int i = 0; i < 200; ++i) {
        idle.push_back(connect_to(port));
        if (i % 8 == 7) qa_poll_http_server();  // the listen backlog holds 8
    }
    for (int i = 0; i < 40; ++i) qa_poll_http_server();
    // Equality checks both sides of the rule: the list stays bounded, and making room removes no
    // more clients than it has to.
    EXPECT_EQ(qa_endpoint().clients.size(), kMaxConnections);
    // This connection arrives while the list is full, so it can be served only if a silent client
    // gives up its place.
    const int c = connect_to(port);
    ASSERT_GE(c, 0);
    const std::string body = R"({"jsonrpc":"2.0","id":5,"method":"tools/list"})";
    const std::string req = "POST /mcp HTTP/1.1\r\nHost: localhost:" + std::to_string(port) +
                            "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    ::send(c, req.data(), req.size(), 0);
    std::string got;
    // Stops at the first bytes received, which may be part of the answer; only the status line is
    // checked.
    for (int i = 0; i < 20 && got.empty(); ++i) {
        qa_poll_http_server();
        ::usleep(2000);
        got = read_all(c);
    }
    EXPECT_EQ(got.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << got;
    // The silent ones go once their time to send a request is over.
    qa_endpoint().read_timeout_ms = 50;
    ::usleep(80000);
    // 80 ms have passed against a limit of 50, so a single poll finds the remaining clients
    // expired. Expiry happens inside the poll, so sleeping alone would close nothing.
    qa_poll_http_server();
    EXPECT_TRUE(qa_endpoint().clients.empty());
    // The endpoint closes just its own ends; the descriptors on this side are still open and
    // belong to the test.
    for (int fd : idle) ::close(fd);
    ::close(c);
    qa_endpoint().stop();
    // The endpoint object is shared, so a limit of 50 ms left in place would cut off slow requests
    // in later tests.
    qa_endpoint().read_timeout_ms = kReadTimeoutMs;
}

// What a refused request gets on the wire: the status line and a reason.
TEST(AgentEndpoint, ARefusedRequestIsAnsweredWithItsStatus) {
    const uint16_t port = test::free_port_pair();
    ASSERT_TRUE(qa_endpoint().start(port));
    const int c = connect_to(port);
    // The Host names the real port, so the loopback check passes and the method is what gets
    // refused.
    const std::string req = "DELETE /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
    ::send(c, req.data(), req.size(), 0);
    std::string got;
    for (int i = 0; i < 50 && got.empty(); ++i) {
        qa_poll_http_server();
        ::usleep(1000);
        got = read_all(c);
    }
    ::close(c);
    qa_endpoint().stop();
    EXPECT_EQ(got.rfind("HTTP/1.1 405 Method Not Allowed\r\n", 0), 0u) << got;
    // HTTP requires a 405 to list the methods that are allowed. The reason then appears twice, in
    // the status line and in the JSON body.
    EXPECT_NE(got.find("Allow: GET, POST, OPTIONS\r\n"), std::string::npos) << got;
    EXPECT_NE(got.find("\r\n\r\n{\"error\":\"Method Not Allowed\"}"), std::string::npos) << got;
}

}  // namespace
}  // namespace tw::qa
