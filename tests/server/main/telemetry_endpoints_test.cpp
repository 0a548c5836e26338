/*
 * Checks what the server's monitoring endpoints answer, first through the HTTP handler and then
 * through the formatters that turn a telemetry snapshot into text. The handler tests give it a
 * method, path, authorization header, loopback flag and access settings, and look at the status,
 * type, body and how often it asked for a snapshot. The JSON documents are compared whole, so key
 * order and decimals are part of the contract. The Prometheus text is parsed back into families
 * and also searched for exact lines, and a last test shows that the parser itself can fail.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "server/main/telemetry_endpoints.h"
#include "support/prometheus_text.h"

namespace tw {
namespace {

using telemetry::ServerTelemetrySnapshot;
using testing::parse_prometheus;
using testing::PromFamily;

// Stands in for the live server as the source of snapshots and counts how often it is asked. The
// callable from source() holds a pointer to the Probe, so the Probe must outlive it.
struct Probe {
    int calls = 0;
    ServerTelemetrySnapshot snap{};
    TelemetrySnapshotSource source() {
        return [this] {
            ++calls;
            return snap;
        };
    }
};

TEST(MetricsHandler, RoutesAndAccessAsATable) {
    // The loopback allowance is on here as well, so the rows that come from loopback without the
    // right header show that a configured token overrides it.
    const MetricsAccess with_token{"s3cret-token", true};
    // An empty token means none is configured; access then rests on the loopback allowance alone.
    const MetricsAccess loopback_allowed{"", true};
    const MetricsAccess closed{"", false};
    // An empty content_type leaves the type unchecked, and an empty body_start matches any body.
    // Later rows use both where an earlier row has already pinned the same answer.
    struct Case { const char* name; const char* method; const char* path; const char* auth; bool loopback;
                  const MetricsAccess* access; int status; const char* content_type; const char* body_start; };
    // The health paths answer 200 whatever the access settings, while /metrics and /api/telemetry
    // need the token or the allowance. Paths must match exactly, including case and trailing
    // slash. Whether a request counts as loopback is the caller's verdict, so the proxied row
    // simply passes false.
    for (const Case& c : {
             Case{"POST healthz", "POST", "/healthz", "", true, &closed, 405, "application/json",
                  "{\"ok\":false,\"error\":\"method_not_allowed\"}"},
             Case{"healthz open with a token set", "GET", "/healthz", "", false, &with_token, 200,
                  "application/json; charset=utf-8", "{\"ok\":true,\"status\":\"ok\""},
             Case{"root is the health document", "GET", "/", "", false, &closed, 200,
                  "application/json; charset=utf-8", "{\"ok\":true,\"status\":\"ok\""},
             Case{"HEAD healthz", "HEAD", "/healthz", "", false, &closed, 200, "application/json; charset=utf-8", "{"},
             Case{"token", "GET", "/metrics", "Bearer s3cret-token", false, &with_token, 200,
                  "text/plain; version=0.0.4; charset=utf-8", "# HELP tarnwick_server_protocol_version "},
             Case{"token, telemetry", "GET", "/api/telemetry", "Bearer s3cret-token", false, &with_token, 200,
                  "application/json; charset=utf-8", "{\"ok\":true,\"protocol_version\":33,"},
             Case{"no space", "GET", "/metrics", "Bearers3cret-token", true, &with_token, 401,
                  "application/json; charset=utf-8", "{\"ok\":false,\"error\":\"unauthorized\"}"},
             // Exactly "Bearer ", one space, then the token: a doubled space or another letter case is refused.
             Case{"two spaces", "GET", "/metrics", "Bearer  s3cret-token", true, &with_token, 401, "", ""},
             Case{"lower-case bearer", "GET", "/metrics", "bearer s3cret-token", true, &with_token, 401, "", ""},
             Case{"upper-case bearer", "GET", "/metrics", "BEARER s3cret-token", true, &with_token, 401, "", ""},
             Case{"tab for the space", "GET", "/api/telemetry", "Bearer\ts3cret-token", true, &with_token, 401, "", ""},
             Case{"first byte differs", "GET", "/metrics", "Bearer X3cret-token", true, &with_token, 401, "", ""},
             Case{"another scheme", "GET", "/metrics", "Basic s3cret-token", true, &with_token, 401, "", ""},
             Case{"bearer of a prefix", "GET", "/metrics", "Bearer s3cret-toke", true, &with_token, 401, "", ""},
             Case{"bearer of nothing", "GET", "/metrics", "Bearer ", true, &with_token, 401, "", ""},
             Case{"longer value", "GET", "/metrics", "Bearer s3cret-tokenX", true, &with_token, 401, "", ""},
             Case{"last byte differs", "GET", "/api/telemetry", "Bearer s3cret-tokeX", true, &with_token, 401, "", ""},
             Case{"loopback gives nothing when a token is set", "GET", "/metrics", "", true, &with_token, 401, "", ""},
             Case{"loopback without the allowance", "GET", "/metrics", "", true, &closed, 401, "", ""},
             Case{"loopback with the allowance", "GET", "/metrics", "", true, &loopback_allowed, 200, "", ""},
             Case{"proxied loopback with the allowance", "GET", "/metrics", "", false, &loopback_allowed, 401, "", ""},
             Case{"no token configured, bearer of nothing", "GET", "/metrics", "Bearer ", false, &closed, 401, "", ""},
             Case{"trailing slash", "GET", "/metrics/", "Bearer s3cret-token", false, &with_token, 404,
                  "application/json; charset=utf-8", "{\"ok\":false,\"error\":\"not_found\"}"},
             Case{"capital M", "GET", "/Metrics", "Bearer s3cret-token", false, &with_token, 404, "", ""},
         }) {
        // A new Probe for each row keeps the call count to a single request.
        Probe p;
        const WsHttpResponse r = metrics_http_handler(c.method, c.path, c.auth, c.loopback, *c.access, p.source(), 33);
        EXPECT_EQ(r.status, c.status) << c.name;
        if (*c.content_type) {
            EXPECT_EQ(r.content_type, c.content_type) << c.name;
        }
        // rfind with position 0 can only match at the start, which makes this a prefix test.
        EXPECT_EQ(r.body.rfind(c.body_start, 0), 0u) << c.name << ": " << r.body.substr(0, 80);
        // The method is judged before a snapshot is taken, so a 405 costs none. Each other answer
        // in the table, the 401 and 404 ones included, takes exactly one.
        EXPECT_EQ(p.calls, c.status == 405 ? 0 : 1) << c.name;
    }
}

TEST(MetricsDocuments, HealthDocumentExactly) {
    ServerTelemetrySnapshot s;
    s.hub_tick = 99;
    s.active_regions = 2;
    // The document gives one client figure, the sum over the three transports: 1 + 2 + 3 = 6.
    s.enet_clients = 1;
    s.webrtc_clients = 2;
    s.ws_clients = 3;
    // 1234.5 microseconds is 1.2345 ms, which the expected text shows cut to three decimals as
    // 1.234.
    s.tick.p95 = 1234.5f;
    EXPECT_EQ(telemetry::format_healthz_json(s, 33),
              "{\"ok\":true,\"status\":\"ok\",\"service\":\"tarnwick-server\",\"protocol_version\":33,\"hub_tick\":99,"
              "\"active_regions\":2,\"clients\":6,\"tick_p95_ms\":1.234,\"vesk_backpressured\":false}");
}

TEST(MetricsDocuments, TelemetryDocumentWithNoSamplesPrintsFixedZeroes) {
    // A default snapshot is what a server has before its first tick. Each number keeps its fixed
    // decimals even at zero: three for durations and loss, two for round-trip times, one for rates
    // and none for counts.
    const std::string doc = telemetry::format_server_telemetry_json(ServerTelemetrySnapshot{}, 33);
    EXPECT_EQ(doc,
              "{\"ok\":true,\"protocol_version\":33,\"hub_tick\":0,\"active_regions\":0,\"ticks_total\":0,"
              "\"tick_ms\":{\"mean\":0.000,\"p50\":0.000,\"p95\":0.000,\"p99\":0.000,\"max\":0.000},"
              "\"box3d_ms\":{\"p50\":0.000,\"p95\":0.000,\"max\":0.000},"
              "\"snapshot_serialize_ms\":{\"p50\":0.000,\"p95\":0.000,\"max\":0.000},"
              "\"tick_overruns_gt_16ms\":0,\"spiral_clamps_gt_100ms\":0,"
              "\"clients\":{\"enet_udp\":0,\"webrtc_unreliable\":0,\"ws_tcp_fallback\":0},"
              "\"traffic\":{\"rx_bytes_total\":0,\"tx_bytes_total\":0,\"rx_bytes_per_s\":0.0,\"tx_bytes_per_s\":0.0,"
              "\"rx_pkts_per_s\":0.0,\"tx_pkts_per_s\":0.0,\"snapshot_bytes_p50\":0,\"snapshot_bytes_p95\":0,"
              "\"snapshot_bytes_max\":0,\"rtc_16kb_cull_fallbacks\":0},"
              "\"link\":{\"avg_rtt_ms\":0.00,\"max_rtt_ms\":0.00,\"avg_rtt_variance_ms\":0.00,"
              "\"avg_packet_loss_pct\":0.000,\"max_packet_loss_pct\":0.000},"
              "\"inputs\":{\"processed_total\":0,\"starvation_ticks\":0,\"late_or_dup\":0},"
              "\"vesk\":{\"enabled\":false,\"queue_depth\":0,\"backpressured\":false,\"flushed_total\":0,"
              "\"dead_lettered_total\":0},\"health_flags\":0}");
}

TEST(MetricsDocuments, PrometheusTextParsesWithEveryFamily) {
    ServerTelemetrySnapshot s;
    s.ticks_total = 1234;
    s.tick.p50 = 1500.0f;
    s.tick.p95 = 2500.25f;
    // The three non-finite values sit in fields of different kinds, a quantile, a maximum and a
    // rate, because Prometheus output must carry a plain zero for each of them.
    s.tick.p99 = std::numeric_limits<float>::quiet_NaN();
    s.tick.peak = std::numeric_limits<float>::infinity();
    s.enet_clients = 2;
    s.ws_clients = 1;
    s.avg_packet_loss_pct = 2.5f;
    s.rx_bytes_per_s = std::numeric_limits<double>::infinity();
    s.vesk_backpressured = true;
    // The refusal counters form an array indexed by the enum's value, hence the cast.
    s.refusals[static_cast<size_t>(Refusal::HttpUnauthorized)] = 7;
    // The hello is noted before the inputs, yet the list expected below has client_input first:
    // the output follows the kind, not the order of arrival.
    s.message_refusals.note({MsgType::ClientHello, DispatchRefusal::RateLimited});
    for (int i = 0; i < 3; ++i) s.message_refusals.note({MsgType::ClientInput, DispatchRefusal::Undecodable});
    const std::string text = telemetry::format_prometheus_metrics(s, 33);
    // This searches the whole text, names and help lines included, so a help line containing a
    // word such as "info" would fail here too.
    EXPECT_EQ(text.find("nan"), std::string::npos);
    EXPECT_EQ(text.find("inf"), std::string::npos);
    std::vector<std::string> order;
    std::map<std::string, PromFamily> fams;
    std::string why;
    // Everything below reads the parsed families, so a text that does not parse ends the test here
    // with the parser's reason.
    ASSERT_TRUE(parse_prometheus(text, order, fams, why)) << why;
    // Adding or removing a metric family changes this count, and the two checks below fix which
    // family opens and which closes the text.
    EXPECT_EQ(order.size(), 30u);
    for (const std::string& f : order) EXPECT_EQ(f.rfind("tarnwick_server_", 0), 0u) << f;
    EXPECT_EQ(order.front(), "tarnwick_server_protocol_version");
    EXPECT_EQ(order.back(), "tarnwick_server_refusals_total");
    // One labelled sample per refusal reason, each counted from the snapshot.
    const auto& refused = fams["tarnwick_server_refusals_total"];
    // Looking up a missing name in the map creates an empty family, so an absent metric shows up
    // as a wrong type here.
    EXPECT_EQ(refused.type, "counter");
    // Reasons that never occurred are listed as well, at zero. The size is asserted first because
    // the next lines index into the samples.
    ASSERT_EQ(refused.samples.size(), kRefusalReasonCount);
    EXPECT_EQ(refused.samples[1].first, "{reason=\"http_401\"}");
    EXPECT_EQ(refused.samples[1].second, 7.0);
    // Refused client messages: the two pairs any client can cause, then each pair that happened, by kind.
    const auto& messages = fams["tarnwick_server_message_refusals_total"];
    EXPECT_EQ(messages.type, "counter");
    const std::vector<std::pair<std::string, double>> want_messages = {
        {"{kind=\"unknown\",reason=\"bad_header\"}", 0.0},
        {"{kind=\"unknown\",reason=\"unknown_kind\"}", 0.0},
        {"{kind=\"client_input\",reason=\"undecodable\"}", 3.0},
        {"{kind=\"client_hello\",reason=\"rate_limited\"}", 1.0},
    };
    // Comparing the whole list also fixes the order and proves that no pair beyond these four is
    // printed.
    EXPECT_EQ(messages.samples, want_messages);
    EXPECT_EQ(fams["tarnwick_server_ticks_total"].type, "counter");
    EXPECT_EQ(fams["tarnwick_server_ticks_total"].samples[0].second, 1234.0);
    const auto& q = fams["tarnwick_server_tick_duration_ms"].samples;
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q[1].first, "{quantile=\"0.95\"}");
    // The parsed value is a double and no longer shows how it was written, so the digits are
    // checked in the raw text: 2500.25 microseconds is 2.50025 ms, printed with four decimals.
    EXPECT_NE(text.find("tarnwick_server_tick_duration_ms{quantile=\"0.95\"} 2.5002\n"), std::string::npos);
    EXPECT_NE(text.find("tarnwick_server_tick_duration_ms{quantile=\"0.99\"} 0.0000\n"), std::string::npos);
    EXPECT_NE(text.find("tarnwick_server_tick_max_ms 0.0000\n"), std::string::npos);
    EXPECT_NE(text.find("tarnwick_server_rx_bytes_per_second 0.0\n"), std::string::npos);
    EXPECT_NE(text.find("tarnwick_server_clients{transport=\"ws_fallback\"} 1\n"), std::string::npos);
    // The snapshot holds a percentage while the metric is a ratio: 2.5 / 100 = 0.025.
    EXPECT_NE(text.find("tarnwick_server_packet_loss_ratio 0.02500\n"), std::string::npos);
    EXPECT_NE(text.find("tarnwick_server_vesk_backpressured 1\n"), std::string::npos);
    // Help line, type line and sample must follow each other directly, and a counter that never
    // moved is still printed.
    EXPECT_NE(text.find("# HELP tarnwick_server_spiral_clamps_total Scheduler catch-up clamps (>100 ms lag).\n"
                        "# TYPE tarnwick_server_spiral_clamps_total counter\ntarnwick_server_spiral_clamps_total 0\n"),
              std::string::npos);
}

TEST(MetricsDocuments, PrometheusParserRefusesBrokenText) {
    std::vector<std::string> order;
    std::map<std::string, PromFamily> fams;
    std::string why;
    // Each text breaks one rule: a sample without its header lines, a NaN value, a sample named
    // unlike its family, the type histogram, a label value without quotes, and a family without
    // samples. If the parser let these through, its success in the test above would prove little.
    for (const char* bad : {"x 1", "# HELP a h\n# TYPE a gauge\na nan\n", "# HELP a h\n# TYPE a gauge\nb 1\n",
                            "# HELP a h\n# TYPE a histogram\na 1\n", "# HELP a h\n# TYPE a gauge\na{q=1} 1\n",
                            "# HELP a h\n# TYPE a gauge\n"}) {
        // Starting each text with empty containers means a refusal cannot stem from a family kept
        // from the text before.
        order.clear();
        fams.clear();
        EXPECT_FALSE(parse_prometheus(bad, order, fams, why)) << bad;
    }
}

}  // namespace
}  // namespace tw
