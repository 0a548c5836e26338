/*
 * Checks the JSON text made from network telemetry and render diagnostics, along with the
 * frame-time quantiles and the overflow test. Each test fills local structs, calls a formatter and
 * matches the start of the text or fragments of it. The fragments include commas and braces, so
 * key order, decimals and neighbouring keys are checked as well as values.
 */
#include "client/qa/diagnostics_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace tw {
namespace {

bool has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

TEST(DiagnosticsJson, ClientNetworkObjectKeysNamesAndNonFiniteValues) {
    telemetry::ClientNetTelemetrySnapshot s;
    s.transport = static_cast<telemetry::ClientTransportKind>(7);
    // JSON has no NaN or infinity, so both print as a bare 0, unlike the finite zeros beside them,
    // which keep their decimals.
    s.rtt_ms = std::numeric_limits<float>::quiet_NaN();
    s.pred_err_max_mm = std::numeric_limits<float>::infinity();
    // Microseconds print as milliseconds with two decimals: 16667 gives 16.67. The byte figure
    // below is rounded to a whole number, 812.6 to 813.
    s.server_tick_us = 16667;
    s.snap_wire_bytes_p95 = 812.6f;
    s.srv_rtc_cull_snaps = 4;
    const std::string j = telemetry::format_client_net_telemetry_json(s);
    EXPECT_EQ(j.rfind(R"({"transport":"ENetUDP","rtt_ms":0,"rtt_variance_ms":0.0,"packet_loss_pct":0.00,)", 0), 0u)
        << j;
    EXPECT_TRUE(has(j, R"("pred_err_max_mm":0,)"));
    EXPECT_TRUE(has(j, R"("server_tick_ms":16.67,)"));
    EXPECT_TRUE(has(j, R"("snap_wire_bytes_p95":813,)"));
    EXPECT_TRUE(has(j, R"(,"srv_rtc_cull_snaps":4})"));
    EXPECT_EQ(j.find(' '), std::string::npos);
}

TEST(DiagnosticsJson, DualNetObjectSumsIncidentsAndAgesTheServerPoll) {
    telemetry::DualNetCorrelator c;
    c.active = static_cast<telemetry::IncidentKind>(9);
    // Each kind gets its own index as its count, so a swapped key would show; 1 to 6 add up to the
    // expected 21.
    for (size_t k = 1; k <= 6; ++k) c.counts[k] = k;
    telemetry::RemoteServerTelemetryView v;
    const std::string unreachable = telemetry::format_dual_net_telemetry_json({}, v, c, 10.0);
    EXPECT_EQ(unreachable.rfind(R"({"active_diagnosis":"Unknown","total_incidents":21,"incidents_by_kind":)"
                                R"({"server_tick_stall":1,"upstream_input_starvation":2,)",
                                0),
              0u)
        << unreachable;
    EXPECT_TRUE(has(unreachable, R"("server_polled":{"reachable":false,"poll_age_s":-1.00,"hub_tick":0,)"));
    v.reachable = true;
    // Polled at 8.75, the age at 10.0 is 1.25 s. At 8.0 it would be negative, so it prints -1.00,
    // as it does for an unreachable server.
    v.polled_at_s = 8.75;
    v.hub_tick = 77;
    EXPECT_TRUE(has(telemetry::format_dual_net_telemetry_json({}, v, c, 10.0), R"("poll_age_s":1.25,"hub_tick":77,)"));
    EXPECT_TRUE(has(telemetry::format_dual_net_telemetry_json({}, v, c, 8.0), R"("poll_age_s":-1.00,)"))
        << "a poll time after now";
    EXPECT_TRUE(has(unreachable, R"(,"client":{"transport":"LocalSim",)"));
}

TEST(DiagnosticsJson, FrameQuantilesFollowTheirIndexRule) {
    render_diag::FrameRenderProfiler one;
    one.frame_ms[0] = 20.0f;
    one.valid = 1;
    const render_diag::FrameTimeQuantiles q1 = one.quantiles();
    EXPECT_EQ(q1.mean, 20.0f);
    EXPECT_EQ(q1.p50, 20.0f);
    EXPECT_EQ(q1.p99, 20.0f);
    EXPECT_EQ(q1.window_max, 20.0f);
    // The low frame rate is 1000 divided by the slow frame time: 1000 / 20 ms = 50.
    EXPECT_EQ(q1.fps_1pct_low, 50.0f);
    render_diag::FrameRenderProfiler hundred;
    // Stored in falling order, 100 down to 1, so the quantiles come out right only if the samples
    // are sorted. In rising order, p50 reads index 50, which holds 51, p95 index 95 and p99 index
    // 99.
    for (int i = 0; i < 100; ++i) hundred.frame_ms[static_cast<size_t>(99 - i)] = static_cast<float>(i + 1);
    hundred.valid = 100;
    const render_diag::FrameTimeQuantiles q = hundred.quantiles();
    EXPECT_EQ(q.p50, 51.0f);
    EXPECT_EQ(q.p95, 96.0f);
    EXPECT_EQ(q.p99, 100.0f);
    // With no samples the rate is 0, not a division by zero.
    EXPECT_EQ(render_diag::FrameRenderProfiler{}.quantiles().fps_1pct_low, 0.0f);
}

TEST(DiagnosticsJson, RenderObjectViewNamesOverflowAndPins) {
    render_diag::RenderDebugConfig cfg;
    render_diag::FrameRenderProfiler p;
    render_diag::RenderBufferWatchdog w;
    render_diag::MeshAnomalyReport m;
    for (uint16_t view : {0, 6}) {
        cfg.debug_view = view;
        // The x delimiter is needed because the text contains a closing parenthesis followed by a
        // quote, which would end a plain raw string early.
        EXPECT_TRUE(has(render_diag::format_render_diagnostics_json(cfg, p, w, m), R"x("debug_view_name":"Off (Lit)")x"))
            << view;
    }
    cfg.debug_view = 3;
    std::string j = render_diag::format_render_diagnostics_json(cfg, p, w, m);
    EXPECT_EQ(j.rfind(R"x({"debug_view":3,"debug_view_name":"Winding (Front vs Back)","cull_override":0,)x"
                      R"("layer_mask":32767,"frame_ms":{"last":0.00,)",
                      0),
              0u)
        << j;
    EXPECT_TRUE(has(j, R"("by_pass":{"SunCSM":{"calls":0,"tris":0},)"));
    EXPECT_TRUE(has(j, R"("cpu_phases_ms":{"Sim+NetPredict":0.000,)"));
    EXPECT_TRUE(has(j, R"("buffers":{"any_overflow_now":false,)"));
    EXPECT_TRUE(has(j, R"("pin_count":0,"pins":[]})"));
    // Capacities of 0 never count as an overflow.
    w.world_vertices_used = 10;
    w.fx_vertices = 10;
    EXPECT_FALSE(render_diag::any_overflow_now(w));
    // 10 vertices against a capacity of 9 overflow, while fx_vertices still has no capacity and
    // stays out of it.
    w.world_vertices_capacity = 9;
    EXPECT_TRUE(render_diag::any_overflow_now(w));
    EXPECT_TRUE(has(render_diag::format_render_diagnostics_json(cfg, p, w, m), R"("world_verts_truncated_frame":1,)"));
    for (int i = 0; i < 40; ++i) {
        render_diag::GlitchPin g;
        g.kind = render_diag::MeshGlitchKind::NanInf;
        // The quote and the backslash in the name must come out escaped; the 0 after the backslash
        // in the first pin is a digit, not a terminator.
        std::snprintf(g.source, sizeof g.source, "a\"b\\%d", i);
        m.pins.push_back(g);
    }
    j = render_diag::format_render_diagnostics_json(cfg, p, w, m);
    EXPECT_TRUE(has(j, R"("pin_count":40,"pins":[{"kind":"NAN_INF","pos":[0.000,0.000,0.000],"metric":0.000,)"
                       R"("source":"a\"b\\0"})"))
        << j;
    // Counts the pins actually listed: the list stops at 36, while pin_count still reports all 40.
    size_t n = 0;
    for (size_t at = j.find("\"kind\":"); at != std::string::npos; at = j.find("\"kind\":", at + 1)) ++n;
    EXPECT_EQ(n, 36u);
}

}  // namespace
}  // namespace tw
