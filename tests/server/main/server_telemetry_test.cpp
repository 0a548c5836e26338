/*
 * Pins the server's telemetry numbers from single samples up to text: a rolling window that yields
 * mean, quantiles and peak, a tracker fed once per tick that keeps counters, health bits and
 * rates, link figures averaged into a snapshot, and the periodic log line. In the tracker tests
 * the note, observe and record calls come before on_tick_complete, and the health bits and rates
 * are read after it. Non-finite input runs through the tests as a shared theme: it must end as
 * zero or be left out, never spread into a statistic.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "server/main/server_telemetry.h"

namespace tw::telemetry {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(RollingWindow, OneSampleIsEveryStatistic) {
    TelemetryWindow w;
    w.record(42.5);
    const WindowSummary s = w.summary();
    EXPECT_EQ(s.count, 1u);
    EXPECT_EQ(s.total, 1u);
    // 42.5 is exact in float, so plain equality holds although the sample is given as a double.
    for (float v : {s.mean, s.p50, s.p95, s.p99, s.window_max, s.peak}) EXPECT_EQ(v, 42.5f);
}

TEST(RollingWindow, EmptyWindowIsAllZero) {
    const WindowSummary s = TelemetryWindow{}.summary();
    EXPECT_EQ(s.count, 0u);
    // With no samples the mean must not become 0/0 and the quantiles have no element to pick, so
    // zero is the agreed answer.
    for (float v : {s.mean, s.p50, s.p95, s.p99, s.window_max, s.peak}) EXPECT_EQ(v, 0.0f);
}

// Index ceil((n - 1) q - 1e-9), clamped, into the sorted ring.
TEST(RollingWindow, QuantilesByNearestRankFromBelow) {
    struct Case { int n; float p50, p95, p99; };
    for (const Case& c : {
             Case{2, 2, 2, 2},        // ceil(0.5) = 1
             Case{3, 2, 3, 3},        // ceil(1.0) = 1 exactly, ceil(1.9) = 2, ceil(1.98) = 2
             Case{11, 6, 11, 11},     // ceil(5) = 5, ceil(9.5) = 10
             Case{21, 11, 20, 21},    // ceil(19.0) = 19 exactly (the tolerance keeps it there), ceil(19.8) = 20
             Case{101, 51, 96, 100},  // ceil(50), ceil(95), ceil(99)
         }) {
        TelemetryWindow w;
        // The samples are 1 to n, so sorted index k holds k + 1: for n = 21 the p95 index 19 gives
        // 20.
        for (int i = c.n; i >= 1; --i) w.record(i);  // recorded out of order: the summary sorts
        const WindowSummary s = w.summary();
        EXPECT_EQ(s.p50, c.p50) << c.n;
        EXPECT_EQ(s.p95, c.p95) << c.n;
        EXPECT_EQ(s.p99, c.p99) << c.n;
        EXPECT_EQ(s.window_max, static_cast<float>(c.n)) << c.n;
        EXPECT_FLOAT_EQ(s.mean, (c.n + 1) / 2.0f) << c.n;
    }
}

TEST(RollingWindow, RingKeepsTheLast256AndThePeakOfAll) {
    TelemetryWindow w;
    w.record(1000.0);  // leaves the ring later
    // With the 1000 this makes 300 samples, so the ring ends up holding i = 43 to 298. That
    // stretch still contains a 49, and its final value is 298 % 50 = 48.
    for (int i = 0; i < 299; ++i) w.record(i % 50);
    const WindowSummary s = w.summary();
    EXPECT_EQ(s.count, 256u);
    EXPECT_EQ(s.total, 300u);
    EXPECT_EQ(s.peak, 1000.0f);
    EXPECT_EQ(s.window_max, 49.0f);
    EXPECT_EQ(w.last, 48.0f);
}

TEST(RollingWindow, NonFiniteSamplesAreIgnored) {
    TelemetryWindow w;
    // A single NaN in the ring would turn the mean into NaN and break the ordering that sorting
    // relies on.
    w.record(kNaN);
    w.record(kInf);
    w.record(1e300);  // infinite as a float
    EXPECT_EQ(w.total, 0u);
    EXPECT_EQ(w.count, 0u);
    // An empty window reports a peak of 0, so taking the larger of the old peak and the sample
    // would wrongly leave 0 here.
    w.record(-3.0);
    EXPECT_EQ(w.peak, -3.0f) << "the first sample is the peak even below zero";
}

TEST(TelemetryTracker, LastTickSaturatesAndRounds) {
    struct Case { double tick_us; uint16_t want; };
    // The field is 16 bits wide: larger times stick at 65535 instead of wrapping (70000 would wrap
    // to 4464), halves round up and negative times give 0. Infinity gives 0 too, not the maximum,
    // because it counts as no reading.
    for (const Case& c : {Case{70000.0, 65535}, Case{65535.0, 65535}, Case{65534.4, 65534}, Case{100.5, 101},
                          Case{0.0, 0}, Case{-5.0, 0}, Case{kNaN, 0}, Case{kInf, 0}}) {
        ServerTelemetryTracker t;
        t.on_tick_complete(c.tick_us, 0, 0, false);
        EXPECT_EQ(t.last_tick_us, c.want) << c.tick_us;
    }
}

TEST(TelemetryTracker, OverrunsBudgetAndNaN) {
    ServerTelemetryTracker t;
    // Exactly 16667 microseconds is still within budget; half a microsecond more is an overrun.
    t.on_tick_complete(16667.0, 1, 1, false);
    EXPECT_EQ(t.tick_overruns, 0u);
    EXPECT_EQ(t.health_flags & kHealthOverrun, 0);
    t.on_tick_complete(16667.5, 1, 1, true);
    EXPECT_EQ(t.tick_overruns, 1u);
    EXPECT_EQ(t.health_flags, kHealthOverrun | kHealthBackpressure);
    // A tick without usable times still counts in ticks_total, but adds nothing to the three
    // windows. The overrun and backpressure bits describe the latest tick only, so both clear
    // here.
    t.on_tick_complete(kNaN, kNaN, kNaN, false);
    EXPECT_EQ(t.ticks_total, 3u);
    EXPECT_EQ(t.tick_us.count, 2u);
    EXPECT_EQ(t.physics_us.count, 2u);
    EXPECT_EQ(t.snapshot_us.count, 2u);
    EXPECT_EQ(t.tick_overruns, 1u);
    EXPECT_EQ(t.health_flags, 0);
    EXPECT_EQ(t.last_tick_us, 0);
}

TEST(TelemetryTracker, HeldHealthBits) {
    ServerTelemetryTracker t;
    t.note_spiral_clamp();
    // The clamp is noted before the first tick, and that tick already counts as one of the 60 that
    // show the bit; the 61st drops it.
    for (int i = 0; i < 60; ++i) {
        t.on_tick_complete(100, 0, 0, false);
        EXPECT_TRUE(t.health_flags & kHealthSpiralClamp) << i;
    }
    t.on_tick_complete(100, 0, 0, false);
    EXPECT_FALSE(t.health_flags & kHealthSpiralClamp);
    t.note_rtc_cull_fallback();
    t.on_tick_complete(100, 0, 0, false);
    EXPECT_EQ(t.health_flags, kHealthRtcCull);
    EXPECT_EQ(t.rtc_cull_fallbacks, 1u);

    // The first reading only sets the baseline; a later rise holds the bit for 15 ticks.
    ServerTelemetryTracker in;
    in.observe_input_counters(100, 7);
    in.on_tick_complete(100, 0, 0, false);
    EXPECT_EQ(in.health_flags, 0);
    in.observe_input_counters(101, 7);
    in.on_tick_complete(100, 0, 0, false);
    EXPECT_EQ(in.health_flags, kHealthInputStarvation);
    // These 14 ticks plus the one above make 15 for the starvation bit. The second counter rises
    // from 7 to 8 on the first pass only, so its own hold starts one tick later and outlasts the
    // other by one.
    for (int i = 1; i < 15; ++i) {
        in.observe_input_counters(101, 8);
        in.on_tick_complete(100, 0, 0, false);
    }
    EXPECT_EQ(in.health_flags, kHealthInputStarvation | kHealthLateOrDupInput) << "15th tick since the rise";
    in.observe_input_counters(101, 8);
    in.on_tick_complete(100, 0, 0, false);
    EXPECT_EQ(in.health_flags, kHealthLateOrDupInput);
}

TEST(TelemetryTracker, RatesFromEachSixtyTickSpan) {
    ServerTelemetryTracker t;
    for (int i = 0; i < 59; ++i) {
        t.record_rx(100);
        t.record_tx(10);
        t.on_tick_complete(100, 0, 0, false);
    }
    EXPECT_EQ(t.rx_bytes_per_s, 0.0) << "no rate before the span completes";
    t.record_rx(100);
    t.record_tx(10);
    t.record_tx(10);
    t.on_tick_complete(100, 0, 0, false);
    // 60 ticks count as one second whatever durations are reported, here 100 microseconds each.
    // Received: 60 * 100 = 6000 bytes. Sent: 59 * 10 + 2 * 10 = 610 bytes in 61 packets.
    EXPECT_EQ(t.rx_bytes_per_s, 6000.0);
    EXPECT_EQ(t.tx_bytes_per_s, 610.0);
    EXPECT_EQ(t.rx_packets_per_s, 60.0);
    EXPECT_EQ(t.tx_packets_per_s, 61.0);
    // The per-span counter restarts with the new span while the totals keep growing.
    EXPECT_EQ(t.rx_bytes_second, 0u);
    EXPECT_EQ(t.rx_bytes_total, 6000u);
    EXPECT_EQ(t.tx_packets_total, 61u);
}

TEST(TelemetrySnapshot, LinkStatistics) {
    ServerTelemetrySnapshot s;
    // A server with no clients passes no array, and the averages must not divide by zero.
    fill_link_stats(nullptr, 0, s);
    EXPECT_EQ(s.avg_rtt_ms, 0.0f);
    EXPECT_EQ(s.max_packet_loss_pct, 0.0f);
    const LinkSample samples[] = {{40, 10, 2}, {80, 0, 0}};  // an ENet peer and a WebSocket client
    fill_link_stats(samples, 2, s);
    // The client without variance or loss figures still counts in the divisor: (10 + 0) / 2 = 5
    // and (2 + 0) / 2 = 1.
    EXPECT_EQ(s.avg_rtt_ms, 60.0f);
    EXPECT_EQ(s.max_rtt_ms, 80.0f);
    EXPECT_EQ(s.avg_rtt_variance_ms, 5.0f);
    EXPECT_EQ(s.avg_packet_loss_pct, 1.0f);
    EXPECT_EQ(s.max_packet_loss_pct, 2.0f);
}

TEST(TelemetryLogLine, FormatAndNonFinite) {
    ServerTelemetrySnapshot s;
    s.hub_tick = 7200;
    s.active_regions = 3;
    s.enet_clients = 2;
    s.ws_clients = 1;
    // Tick times are held in microseconds and printed in milliseconds, and max= shows the peak,
    // not the window maximum.
    s.tick.p50 = 1500;
    s.tick.p95 = 4000;
    s.tick.peak = 20000;
    s.tick_overruns = 4;
    s.tx_bytes_per_s = 2048;
    s.avg_rtt_ms = std::numeric_limits<float>::quiet_NaN();
    s.vesk_backpressured = true;
    // The literal is split before 0.0ms because a hex escape swallows any hex digits that follow
    // it.
    EXPECT_EQ(format_periodic_log_line(s),
              "[net-telemetry] tick=7200 regions=3 clients(udp=2,rtc=0,ws=1) tick_ms(p50=1.50,p95=4.00,max=20.00,"
              "overruns=4) box3d_p95=0.00ms snap_p95=0B tx=2.0KB/s rx=0.0KB/s rtt=0.0\xc2\xb1" "0.0ms loss=0.00% "
              "inputs(ok=0,starve=0,dup=0) vesk(q=0,bp=1)");
}

}  // namespace
}  // namespace tw::telemetry
