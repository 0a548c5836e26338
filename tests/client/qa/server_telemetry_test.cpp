/*
 * Tests the strict reader of the server's telemetry JSON, then the poller that fetches it over
 * HTTP. The reader tests hand body strings to parse_server_telemetry_json and inspect the view,
 * which a refusal must clear as well as report. The poll tests run a small real server on a
 * loopback thread, one port above the game port, and set the client clock by hand. A poll call
 * both hands over a finished reading and starts a request when one is due, so the tests call it
 * again once the request is done. Each poller is stopped before its test ends.
 */
#include "client/qa/server_telemetry.h"

#include "client/main/client_app.h"
#include "support/server_child.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace tw::telemetry {

// The body padded to the reader's minimum length.
inline std::string st_padded(std::string body) {
    while (body.size() < kTelemetryBodyMin) body += ' ';
    // Spaces after a JSON value are legal, so padding changes the length and nothing else. A body
    // that is already long enough comes back as it was.
    return body;
}

namespace {

TEST(ServerTelemetryReader, ReadsEveryFieldOfAFullBody) {
    // The numbers within each quantile group differ, so a value taken from the wrong key shows.
    // The fractions checked below are exact in binary, which allows EXPECT_EQ on floats.
    const std::string body =
        R"({"ok":true,"protocol_version":33,"hub_tick":120,"active_regions":2,"ticks_total":9000,)"
        R"("tick_overruns_gt_16ms":3,"spiral_clamps_gt_100ms":1,"health_flags":5,)"
        R"("tick_ms":{"mean":1.0,"p50":1.5,"p95":2.5,"p99":3.5,"max":9.25},)"
        R"("box3d_ms":{"p50":0.5,"p95":0.75,"max":1.0},"snapshot_serialize_ms":{"p95":0.25,"max":0.5},)"
        R"("clients":{"enet_udp":4,"webrtc_unreliable":1,"ws_tcp_fallback":0},)"
        R"("traffic":{"rx_bytes_per_s":100,"tx_bytes_per_s":2e3,"rx_pkts_per_s":60,"tx_pkts_per_s":61,)"
        R"("snapshot_bytes_p95":700,"snapshot_bytes_max":900,"rtc_16kb_cull_fallbacks":2},)"
        R"("link":{"avg_rtt_ms":12.5,"max_rtt_ms":40,"avg_packet_loss_pct":0.5},)"
        R"("inputs":{"processed_total":5000,"starvation_ticks":7,"late_or_dup":8},)"
        R"("vesk":{"enabled":true,"backpressured":false,"queue_depth":11,"dead_lettered_total":12}})";
    RemoteServerTelemetryView v;
    ASSERT_TRUE(parse_server_telemetry_json(body, v, 4.5));
    EXPECT_TRUE(v.reachable);
    // The time is the caller's third argument, not something read from the body.
    EXPECT_EQ(v.polled_at_s, 4.5);
    EXPECT_EQ(v.hub_tick, 120u);
    EXPECT_EQ(v.active_regions, 2u);
    EXPECT_EQ(v.ticks_total, 9000u);
    EXPECT_EQ(v.tick_overruns, 3u);
    EXPECT_EQ(v.spiral_clamps, 1u);
    EXPECT_EQ(v.health_flags, 5);
    EXPECT_EQ(v.tick_p50_ms, 1.5f);
    EXPECT_EQ(v.tick_p99_ms, 3.5f);
    EXPECT_EQ(v.tick_max_ms, 9.25f);
    EXPECT_EQ(v.box3d_p95_ms, 0.75f);
    EXPECT_EQ(v.serialize_max_ms, 0.5f);
    EXPECT_EQ(v.clients_enet_udp, 4u);
    EXPECT_EQ(v.clients_webrtc, 1u);
    // The body writes this as 2e3: a rate may use an exponent, whereas hub_tick is refused even as
    // 7.0.
    EXPECT_EQ(v.tx_bytes_per_s, 2000.0f);
    EXPECT_EQ(v.snapshot_bytes_max, 900.0f);
    EXPECT_EQ(v.rtc_cull_fallbacks, 2u);
    EXPECT_EQ(v.avg_rtt_ms, 12.5f);
    EXPECT_EQ(v.avg_packet_loss_pct, 0.5f);
    EXPECT_EQ(v.inputs_processed, 5000u);
    EXPECT_EQ(v.late_or_dup_inputs, 8u);
    EXPECT_TRUE(v.vesk_enabled);
    EXPECT_FALSE(v.vesk_backpressured);
    EXPECT_EQ(v.vesk_queue_depth, 11u);
    EXPECT_EQ(v.vesk_dead_lettered, 12u);
}

TEST(ServerTelemetryReader, AcceptsAndRefusesWholeBodies) {
    struct Case {
        const char* name;
        std::string body;
        bool ok;
    };
    // The enclosing object comes on top of these arrays: with 16 arrays inside it the body is
    // accepted, with 17 it is refused.
    const std::string deep = std::string(17, '[') + std::string(17, ']');
    const std::string deep_ok = std::string(16, '[') + std::string(16, ']');
    // Padded rows are long enough to be judged on their content. The number rows stand on both
    // sides of a limit: 4294967295 is the largest 32-bit value and passes, one more fails; health
    // flags pass at 255, the largest byte, and fail at 256.
    for (const Case& c : std::initializer_list<Case>{
             {"ok and hub_tick only", st_padded(R"({"ok":true,"hub_tick":7})"), true},
             {"no ok", st_padded(R"({"hub_tick":7,"x":1})"), false},
             {"ok false", st_padded(R"({"ok":false,"hub_tick":7})"), false},
             {"no hub_tick", st_padded(R"({"ok":true,"ticks":7})"), false},
             {"hub_tick only nested", st_padded(R"({"ok":true,"link":{"hub_tick":7}})"), false},
             {"hub_tick past 32 bits", R"({"ok":true,"hub_tick":4294967296})", false},
             {"hub_tick at 32 bits", R"({"ok":true,"hub_tick":4294967295})", true},
             {"hub_tick negative", st_padded(R"({"ok":true,"hub_tick":-1})"), false},
             {"hub_tick fraction", st_padded(R"({"ok":true,"hub_tick":7.0})"), false},
             {"health flags 256", R"({"ok":true,"hub_tick":7,"health_flags":256})", false},
             {"health flags 255", R"({"ok":true,"hub_tick":7,"health_flags":255})", true},
             {"negative quantile", R"({"ok":true,"hub_tick":7,"tick_ms":{"p95":-0.5}})", false},
             {"quantile object not an object", R"({"ok":true,"hub_tick":7,"tick_ms":5})", false},
             {"trailing bytes", R"({"ok":true,"hub_tick":7}x)", false},
             {"trailing comma", R"({"ok":true,"hub_tick":7,})", false},
             {"control byte in a string", std::string(R"({"ok":true,"hub_tick":7,"s":"a)") + '\x01' + "\"}", false},
             {"leading zero", R"({"ok":true,"hub_tick":7,"n":01})", false},
             {"bare point", R"({"ok":true,"hub_tick":7,"n":1.})", false},
             {"nesting of 17", R"({"ok":true,"hub_tick":7,"a":)" + deep + "}", false},
             {"nesting of 16 inside the object", R"({"ok":true,"hub_tick":7,"a":)" + deep_ok + "}",
              true},
             {"unicode escape", R"({"ok":true,"hub_tick":7,"s":"\u00e9\n"})", true},
             {"short unicode escape", R"({"ok":true,"hub_tick":7,"s":"\u00e"})", false},
             {"too short", R"({"ok":true})", false},
             {"whitespace around", "  \n" + st_padded(R"({"ok":true,"hub_tick":7})") + "\r\n", true},
             {"ok quoted", R"({"ok":"true","hub_tick":7})", false},
             {"vesk flag malformed", R"({"ok":true,"hub_tick":7,"vesk":{"enabled":1}})", false},
         }) {
        RemoteServerTelemetryView v;
        // A value from an earlier reading, so the zero expected after a refusal proves that the
        // parser cleared the view.
        v.hub_tick = 99;
        EXPECT_EQ(parse_server_telemetry_json(c.body, v, 1.0), c.ok) << c.name;
        EXPECT_EQ(v.reachable, c.ok) << c.name;
        if (!c.ok) {
            EXPECT_EQ(v.hub_tick, 0u) << c.name << ": a refusal leaves the view all zero";
        }
    }
}

TEST(ServerTelemetryReader, SizeLimitsAndFirstKeyWins) {
    RemoteServerTelemetryView v;
    std::string big = R"({"ok":true,"hub_tick":7,"pad":")";
    // The 2 leaves room for the closing quote and brace, which brings the body to exactly
    // kTelemetryBodyMax bytes.
    big += std::string(kTelemetryBodyMax - big.size() - 2, 'x') + "\"}";
    ASSERT_EQ(big.size(), kTelemetryBodyMax);
    EXPECT_TRUE(parse_server_telemetry_json(big, v, 0));
    // The extra byte goes inside the string, before the closing quote and brace. The JSON stays
    // valid, so only the size can cause the refusal.
    big.insert(big.size() - 2, "x");
    EXPECT_FALSE(parse_server_telemetry_json(big, v, 0));
    // When a key is repeated the first value stays: 7 is kept and the later 9 ignored.
    ASSERT_TRUE(parse_server_telemetry_json(R"({"ok":true,"hub_tick":7,"hub_tick":9})", v, 0));
    EXPECT_EQ(v.hub_tick, 7u);
}

}  // namespace
}  // namespace tw::telemetry

namespace tw::qa {
namespace {

TEST(ServerTelemetryPoll, TheBaseUrlFollowsTheOverrideOrALoopbackHost) {
    // Telemetry is served one port above the game port, 19720 giving 19721, and localhost is
    // written out as the numeric loopback address.
    EXPECT_EQ(telemetry_base_url(nullptr, "localhost", 19720), "http://127.0.0.1:19721");
    EXPECT_EQ(telemetry_base_url("", "127.0.0.1", 100), "http://127.0.0.1:101");  // empty = unset
    // The port is a 16-bit number, so 65535 + 1 wraps to 0.
    EXPECT_EQ(telemetry_base_url(nullptr, "127.0.0.1", 65535), "http://127.0.0.1:0");
    // The host must match exactly; a trailing space is enough to yield no URL.
    EXPECT_EQ(telemetry_base_url(nullptr, "127.0.0.1 ", 100), "");
    EXPECT_EQ(telemetry_base_url(nullptr, "play.tarnwick.net", 100), "");
    // An override is used as given: the host is not checked and no port is added.
    EXPECT_EQ(telemetry_base_url("http://10.0.0.2:9", "play.tarnwick.net", 100), "http://10.0.0.2:9");
}

// A one-shot HTTP server on loopback that answers every request with `reply`
// and counts what it served.
struct OneReplyServer {
    int fd = -1;
    uint16_t port = 0;
    std::thread thread;
    std::atomic<int> served{0};
    // Holds the first request only, for the test to inspect once the reading has arrived.
    std::string request;

    // Serves count connections and then ends its thread. Returns false, with no thread started,
    // when the port cannot be bound or listened on.
    bool start(uint16_t p, std::string reply, int count) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // Allows the bind while old connections on the same port are still winding down.
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(p);
        // Listening begins before the thread starts, so a client can connect as soon as start
        // returns, even if accept has not been reached.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0) return false;
        port = p;
        // The reply and count are copied, but the object itself is reached through this. It must
        // therefore stay in place until the thread is joined.
        thread = std::thread([this, reply, count] {
            for (int i = 0; i < count; ++i) {
                const int c = ::accept(fd, nullptr, nullptr);
                // The destructor's shutdown makes a waiting accept fail, and this is how the
                // thread then ends.
                if (c < 0) return;
                char buf[4096];
                const ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n > 0 && request.empty()) request.assign(buf, static_cast<size_t>(n));
                const std::string out = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                        std::to_string(reply.size()) + "\r\nConnection: close\r\n\r\n" + reply;
                ::send(c, out.data(), out.size(), MSG_NOSIGNAL);
                ::close(c);
                ++served;
            }
        });
        return true;
    }
    ~OneReplyServer() {
        // The shutdown has to come before the join: it wakes a thread still blocked in accept,
        // which the join would otherwise wait for without end.
        if (fd >= 0) ::shutdown(fd, SHUT_RDWR), ::close(fd);
        // Destroying a std::thread that is still joinable would terminate the program.
        if (thread.joinable()) thread.join();
    }
};

// Polls until a reading was handed over, or two seconds passed.
void poll_until_handed(ServerTelemetryPoll& p, ClientApp& a) {
    // 200 rounds of 10 ms make the two seconds. A polled_at_s of 0 means no reading yet, so
    // callers need a client clock other than 0.
    for (int i = 0; i < 200 && (p.busy.load() || (p.view.polled_at_s == 0 && !p.pending_ready)); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The finished reading reaches the view only through another poll call, made here without
    // force.
    poll_server_telemetry(p, a, false);
}

TEST(ServerTelemetryPoll, PollsOnlyWhileWatchedHandsOverAndShowsAMalformedReplyUnreachable) {
    const uint16_t base = test::free_port_pair();
    ASSERT_NE(base, 0);
    OneReplyServer srv;
    // The poller asks at server_port + 1, so the server binds base + 1. It answers a single
    // connection.
    ASSERT_TRUE(srv.start(static_cast<uint16_t>(base + 1), telemetry::st_padded(R"({"ok":true,"hub_tick":42})"), 1));
    auto a = std::make_unique<ClientApp>();
    a->server_host = "127.0.0.1";
    a->server_port = base;
    a->client_clock = 10.0;
    ServerTelemetryPoll p;
    // Nobody looks: no request.
    poll_server_telemetry(p, *a, false);
    EXPECT_FALSE(p.busy.load());
    // The schedule is untouched too, so the first poll after someone starts watching is due at
    // once.
    EXPECT_EQ(p.next_poll_s, 0.0);
    // An agent port: one request, the next due 1.25 s on.
    a->mcp_port = 1;
    poll_server_telemetry(p, *a, false);
    // The next time is set when the request starts, not when its reply arrives: 10.0 + 1.25 =
    // 11.25.
    EXPECT_EQ(p.next_poll_s, 10.0 + kTelemetryPollInterval_s);
    poll_until_handed(p, *a);
    EXPECT_TRUE(p.view.reachable);
    EXPECT_EQ(p.view.hub_tick, 42u);
    EXPECT_EQ(p.view.polled_at_s, 10.0);
    EXPECT_NE(srv.request.find("GET /api/telemetry HTTP/1."), std::string::npos) << srv.request;
    // Not yet due: nothing starts.
    a->client_clock = 11.0;
    // 11.0 is still before 11.25.
    poll_server_telemetry(p, *a, false);
    EXPECT_EQ(p.next_poll_s, 10.0 + kTelemetryPollInterval_s);
    stop_server_telemetry(p);

    // A malformed reply replaces the good reading with an unreachable one.
    OneReplyServer bad;
    const uint16_t base2 = test::free_port_pair();
    // The body is valid JSON of sufficient length; only the type of hub_tick is wrong.
    ASSERT_TRUE(bad.start(static_cast<uint16_t>(base2 + 1), telemetry::st_padded(R"({"ok":true,"hub_tick":"x"})"), 1));
    ServerTelemetryPoll q;
    // Stands for an earlier good reading, so the test can tell a replaced view from one left
    // alone.
    q.view.reachable = true;
    q.view.hub_tick = 5;
    a->server_port = base2;
    poll_server_telemetry(q, *a, true);  // forced, though not due
    // The reply may already have come in by now, so a finished reading waiting for hand-over
    // counts as started too.
    EXPECT_TRUE(q.busy.load() || q.pending_ready);
    poll_server_telemetry(q, *a, true);  // a second forced poll while one runs starts nothing
    for (int i = 0; i < 200 && q.busy.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // No agent port means nobody is watching, yet the reading already fetched must still reach the
    // view.
    a->mcp_port = 0;
    poll_server_telemetry(q, *a, false);  // handed over though nobody looks any more
    EXPECT_FALSE(q.view.reachable);
    EXPECT_EQ(q.view.hub_tick, 0u);
    EXPECT_EQ(bad.served.load(), 1);
    stop_server_telemetry(q);
    // Force overrides the schedule, but not the stop.
    poll_server_telemetry(q, *a, true);  // after shut-down nothing starts
    EXPECT_FALSE(q.busy.load());
}

}  // namespace
}  // namespace tw::qa
