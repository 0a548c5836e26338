// End to end: clients that misbehave against the real server (a hello flood
// and malformed-message floods over ENet, a malformed burst over the
// WebSocket) are held to their budgets and cut off, with a bounded log and
// their refusals counted in /metrics, while a well-behaved player plays on.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "server/main/e2e_clients.h"
#include "server/main/peer_conduct.h"
#include "support/prometheus_text.h"
#include "support/server_child.h"
#include "tools/test_client/test_client.h"

namespace tw {
namespace {

constexpr uint32_t kConductHelloFlood = 20000;
constexpr uint32_t kConductGarbageFlood = 5000;
constexpr LoadoutId kConductLoadout = 1;
constexpr PeerLineBudget kIdentifiedBudget = kPeerLineBudgets[static_cast<size_t>(PeerLine::Identified)];

// /metrics as a scraper reads it (sandbox mode lets a loopback peer in).
std::map<std::string, testing::PromFamily> conduct_metrics(uint16_t http) {
    std::map<std::string, testing::PromFamily> fams;
    const std::string cmd = "curl -s --max-time 5 http://127.0.0.1:" + std::to_string(http) + "/metrics";
    FILE* f = popen(cmd.c_str(), "r");
    if (f == nullptr) return fams;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0) text.append(buf, n);
    pclose(f);
    std::vector<std::string> order;
    std::string why;
    if (!testing::parse_prometheus(text, order, fams, why)) fams.clear();
    return fams;
}

double conduct_sample(std::map<std::string, testing::PromFamily>& fams, const std::string& family,
                      const std::string& labels) {
    for (const auto& [l, v] : fams[family].samples) {
        if (l == labels) return v;
    }
    return -1.0;
}

size_t conduct_lines_with(const std::string& text, const std::string& needle) {
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++n;
    return n;
}

// The number in the line that starts with `head` and goes on with `tail`; 0 when there is none.
uint64_t conduct_cut_off_strikes(const std::string& out, const std::string& head, const std::string& tail) {
    const size_t at = out.find(head);
    if (at == std::string::npos) return 0;
    const size_t digits = at + head.size();
    size_t end = digits;
    while (end < out.size() && out[end] >= '0' && out[end] <= '9') ++end;
    if (end == digits || out.compare(end, tail.size(), tail) != 0) return 0;
    return std::stoull(out.substr(digits, end - digits));
}

std::vector<uint8_t> conduct_garbage_input() {
    std::vector<uint8_t> m = serialize_input(ClientInputMsg{});
    m.resize(kMsgHeaderSize + 1);  // the input kind, cut short: it does not decode
    return m;
}

TEST(ClientConductEndToEnd, FloodersAreCutOffWithABoundedLogWhileAPlayerPlaysOn) {
    test::Child srv;
    uint16_t port = 0;
    ASSERT_TRUE(test::start_sandbox_server(srv, port)) << srv.out();
    const uint16_t http = static_cast<uint16_t>(port + 1);
    testclient::EnetClient steady, hello_flood, garbage_flood;
    ASSERT_TRUE(test::join_with_hello(steady, port, "Steady", kConductLoadout));  // player 1
    ASSERT_TRUE(test::join_server(hello_flood, port));                             // player 2
    ASSERT_TRUE(test::join_server(garbage_flood, port));                           // player 3
    testclient::WsClient web;                                                       // player 4
    ASSERT_TRUE(web.connect("127.0.0.1", http, 3000));
    for (int i = 0; i < 300 && web.report.welcomes == 0; ++i) web.service(10);
    ASSERT_EQ(web.report.welcomes, 1u);
    web.send(testclient::make_hello("Web"));  // as a browser player does, or the hello deadline closes it
    ASSERT_TRUE(srv.wait_for("[server] player 1 identified as 'Steady'", 5000)) << srv.out();
    ASSERT_TRUE(srv.wait_for("[server] player 4 identified as 'Web'", 5000)) << srv.out();
    const size_t lines_before = conduct_lines_with(srv.out(), "\n");

    // Two ENet floods at once, as fast as the clients can send, while the
    // steady player keeps its inputs flowing.
    const std::vector<uint8_t> garbage = conduct_garbage_input();
    uint32_t hellos = 0, junk = 0, seq = 0;
    const int64_t t0 = testclient::now_ms();
    int64_t next_input = 0;
    while (testclient::now_ms() - t0 < 10000) {
        for (int i = 0; i < 500 && hellos < kConductHelloFlood && !hello_flood.report.closed; ++i, ++hellos) {
            hello_flood.send(testclient::make_hello("Flood" + std::to_string(hellos % 100)), true);
        }
        for (int i = 0; i < 500 && junk < kConductGarbageFlood && !garbage_flood.report.closed; ++i, ++junk) {
            garbage_flood.send(garbage, true);
        }
        hello_flood.service(0);
        garbage_flood.service(0);
        web.service(0);  // read its snapshots, or a slow flood lets its backlog grow until the server cuts it
        steady.service(1);
        if (testclient::now_ms() >= next_input) {
            next_input = testclient::now_ms() + 16;
            steady.send(testclient::make_input(steady.report, ++seq, 0.0f, 0.0f, 0.0f), false);
        }
        if (hello_flood.report.closed && garbage_flood.report.closed) break;
    }
    EXPECT_TRUE(hello_flood.report.closed) << "cut off after " << hellos << " hellos";
    EXPECT_TRUE(garbage_flood.report.closed) << "cut off after " << junk << " malformed messages";
    // A short malformed burst over the WebSocket: closed with the policy code and the reason.
    for (uint32_t i = 0; i <= kMalformedStrikeLimit + 4; ++i) web.send(garbage);
    for (int i = 0; i < 300 && !web.report.closed; ++i) web.service(10);
    EXPECT_TRUE(web.report.closed);
    EXPECT_EQ(web.report.close_code, 1008);
    EXPECT_EQ(web.report.close_reason, "malformed or excess messages");

    // The well-behaved player plays on: still connected, snapshots still coming.
    const uint64_t snapshots = steady.report.snapshots;
    EXPECT_TRUE(test::pump_with_inputs(steady, 5000, [&] { return steady.report.snapshots >= snapshots + 30; }));
    EXPECT_FALSE(steady.report.closed);
    EXPECT_EQ(steady.report.welcomes, 1u);

    // Each offender's line says how many strikes cut it off: the limit and
    // one more, or a few more where strikes were forgiven on a slow machine.
    ASSERT_TRUE(srv.wait_for("[server] Web player 4 cut off: ", 3000)) << srv.out();
    const std::string out = srv.out();
    const uint64_t hello_strikes = conduct_cut_off_strikes(
        out, "[server] UDP player 2 cut off: ", " malformed or excess messages (last: client_hello, over the client's budget)\n");
    const uint64_t enet_strikes = conduct_cut_off_strikes(
        out, "[server] UDP player 3 cut off: ", " malformed or excess messages (last: client_input, does not decode)\n");
    const uint64_t web_strikes = conduct_cut_off_strikes(
        out, "[server] Web player 4 cut off: ", " malformed or excess messages (last: client_input, does not decode)\n");
    for (const uint64_t n : {hello_strikes, enet_strikes, web_strikes}) {
        EXPECT_GE(n, kMalformedStrikeLimit + 1u) << out;
        EXPECT_LE(n, kMalformedStrikeLimit + 8u) << out;
    }
    EXPECT_EQ(web_strikes, kMalformedStrikeLimit + 1u) << "a burst at once: nothing forgiven";
    // The hello flood: a few lines within the budget, then one line for the rest.
    EXPECT_EQ(conduct_lines_with(out, "[server] player 2 identified as 'Flood"), kIdentifiedBudget.burst) << out;
    EXPECT_EQ(conduct_lines_with(out, "[server] player 2: "), 1u) << out;
    EXPECT_NE(out.find(" more 'identified as' line(s) suppressed\n"), std::string::npos) << out;
    // Thousands of messages, a handful of lines: the hellos' few, the
    // cut-offs and the summary (and room for a refusal line of ENet's own).
    EXPECT_LE(conduct_lines_with(out, "\n") - lines_before, 12u) << out;

    // Counted until the cut, then dropped unread.
    std::map<std::string, testing::PromFamily> fams = conduct_metrics(http);
    const std::string family = "tarnwick_server_message_refusals_total";
    EXPECT_EQ(conduct_sample(fams, family, "{kind=\"client_hello\",reason=\"rate_limited\"}"),
              static_cast<double>(hello_strikes));
    EXPECT_EQ(conduct_sample(fams, family, "{kind=\"client_input\",reason=\"undecodable\"}"),
              static_cast<double>(enet_strikes + web_strikes));
    EXPECT_EQ(conduct_sample(fams, family, "{kind=\"unknown\",reason=\"bad_header\"}"), 0.0);
    EXPECT_EQ(conduct_sample(fams, "tarnwick_server_clients", "{transport=\"enet_udp\"}"), 1.0);
    EXPECT_EQ(conduct_sample(fams, "tarnwick_server_clients", "{transport=\"ws_fallback\"}"), 0.0);

    EXPECT_TRUE(test::stop_server(srv, {&steady}));
}

}  // namespace
}  // namespace tw
