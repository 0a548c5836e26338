/*
 * Checks how snapshot arrivals, packet sizes and server flags become the figures of the client's
 * network telemetry, and how those figures are turned into one diagnosed incident. The tracker
 * tests feed events in time order and read its counters directly or through a snapshot. The
 * correlator tests pass a filled input record and look at the returned kind, the counts and the
 * ring. Times are plain numbers given by the tests, so no clock or network is involved and the
 * results repeat exactly.
 */
#include "client/session/net_telemetry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tw::telemetry {
namespace {

constexpr auto kUdp = ClientTransportKind::ENetUDP;

// Feeds one snapshot with command 10 acknowledged and 14 the latest, a lead of 4, with no replay
// and no server flags. Tests vary only what they are about.
void reconciled(ClientNetTelemetryTracker& t, double now, uint32_t tick, uint64_t region = 1, float err = 0.0f,
                bool frame_changed = false, ClientTransportKind kind = kUdp) {
    t.on_snapshot_reconciled(kind, now, region, tick, 10, 14, frame_changed, false, err, 0);
}

TEST(NetTelemetry, DropsFromTickGaps) {
    struct Case {
        const char* name;
        ClientTransportKind kind;
        uint32_t gap;
        uint64_t want;
    };
    // A gap counts the snapshots that should have come between: 20 ticks at one per tick is 19.
    // The websocket sends every second tick, so 6 ticks is 6 / 2 - 1 = 2. From 600 ticks on
    // nothing counts as lost.
    for (const Case& c : std::initializer_list<Case>{
             {"next tick", kUdp, 1, 0},
             {"20 ticks apart", kUdp, 20, 19},
             {"599 ticks apart", kUdp, 599, 598},
             {"600 ticks is a pause", kUdp, 600, 0},
             {"websocket every other tick", ClientTransportKind::WSFallback30Hz, 2, 0},
             {"websocket 6 ticks apart", ClientTransportKind::WSFallback30Hz, 6, 2},
         }) {
        ClientNetTelemetryTracker t;
        // The first snapshot has no predecessor and only sets the base for the gap.
        reconciled(t, 1.0, 100, 1, 0.0f, false, c.kind);
        reconciled(t, 1.1, 100 + c.gap, 1, 0.0f, false, c.kind);
        EXPECT_EQ(t.snap_seq_drops, c.want) << c.name;
        EXPECT_EQ(t.snapshots_received, 2u) << c.name;
    }
}

TEST(NetTelemetry, JitterSamplesAndRegionChange) {
    ClientNetTelemetryTracker t;
    reconciled(t, 1.0, 100);
    reconciled(t, 1.0 + 0.040, 101);  // 40 ms after: 23.33 ms off the 60 Hz beat
    // The sample is the distance from the expected interval, 40 - 16.67 ms, not the interval
    // itself.
    EXPECT_NEAR(t.last_jitter_ms, 40.0 - 1000.0 / 60.0, 1e-3);
    EXPECT_EQ(t.snap_jitter_ms.count, 1u);
    // Another region: no jitter sample, no drops; the memory re-bases.
    reconciled(t, 1.5, 900, 2);
    // The count is still the one sample from the first region, although this snapshot came 0.46 s
    // after the last.
    EXPECT_EQ(t.snap_jitter_ms.count, 1u);
    EXPECT_EQ(t.snap_seq_drops, 0u);
    EXPECT_EQ(t.prev_region, 2u);
    // A gap of two seconds or more is no jitter sample.
    reconciled(t, 3.6, 901, 2);
    // 3.6 - 1.5 is 2.1 s, even though the ticks are consecutive.
    EXPECT_EQ(t.snap_jitter_ms.count, 1u);
}

TEST(NetTelemetry, PredictionErrorSamplesAndHardSnaps) {
    struct Case {
        float err;
        bool frame_changed;
        uint64_t samples, snaps;
    };
    // The error is given in metres. 1.39 is a plain sample, while 1.5 is a sample and a hard snap
    // too. An error of 9, a changed frame or a NaN leaves both counters alone, so such values
    // cannot distort the average.
    for (const Case& c : std::initializer_list<Case>{{0.02f, false, 1, 0}, {1.39f, false, 1, 0},
                                                      {1.5f, false, 1, 1}, {9.0f, false, 0, 0},
                                                      {1.5f, true, 0, 0}, {NAN, false, 0, 0}}) {
        ClientNetTelemetryTracker t;
        reconciled(t, 1.0, 1, 1, c.err, c.frame_changed);
        EXPECT_EQ(t.pred_err_mm.count, c.samples) << c.err;
        EXPECT_EQ(t.hard_snaps, c.snaps) << c.err;
        // The last value is in millimetres, and is set only when a sample was taken.
        if (c.samples) { EXPECT_NEAR(t.pred_err_mm.last, c.err * 1000.0f, 1e-2f); }
    }
}

TEST(NetTelemetry, FiguresOfTheSnapshot) {
    ClientNetTelemetryTracker t;
    // Ticks 100 to 198 without a gap; the next one fed is 200, so only 199 is missing.
    for (uint32_t i = 0; i < 99; ++i) reconciled(t, 1.0 + i / 60.0, 100 + i);
    // One lost snapshot among 99 received.
    reconciled(t, 3.0, 200);
    const ClientNetTelemetrySnapshot a = t.snapshot(kUdp, 30.0f, 4.0f, 0.0f);
    EXPECT_EQ(a.snapshots_received, 100u);
    EXPECT_EQ(a.snap_seq_drops, 1u);
    // The share is taken of all snapshots expected, 1 lost / (100 received + 1 lost), not of those
    // received.
    EXPECT_NEAR(a.snap_drop_pct, 100.0f / 101.0f, 1e-4f);
    // The peer reported 0 here, so this figure comes from the tick gaps alone.
    EXPECT_GE(a.packet_loss_pct, 0.99f);
    // The peer's loss wins when it is larger; negatives clamp to 0.
    EXPECT_EQ(t.snapshot(kUdp, -3.0f, -1.0f, 5.0f).packet_loss_pct, 5.0f);
    EXPECT_EQ(t.snapshot(kUdp, -3.0f, -1.0f, 5.0f).rtt_ms, 0.0f);
    EXPECT_EQ(a.cmd_lead_ticks, 4u);
    ClientNetTelemetryTracker clean;
    // A single snapshot has no gap, which leaves the peer's 2.5 as the only source of loss.
    reconciled(clean, 1.0, 1);
    EXPECT_EQ(clean.snapshot(kUdp, 0, 0, 2.5f).packet_loss_pct, 2.5f);
    // Command lead is 0 when the acknowledgement is ahead.
    clean.on_snapshot_reconciled(kUdp, 1.1, 1, 2, 50, 40, false, false, 0.0f, 0);
    // 40 - 50 would wrap around in unsigned arithmetic, so the lead has to be clamped.
    EXPECT_EQ(clean.cmd_lead_ticks, 0u);
}

TEST(NetTelemetry, ServerFiguresAndHealthCounters) {
    ClientNetTelemetryTracker t;
    // The late input flag is left out on purpose, so its counter must stay 0 while the other three
    // each rise by one.
    const uint8_t health = kHealthOverrun | kHealthInputStarved | kHealthSpiralClamp;
    // The packed word carries two state codes, 3 and 1, the tick time of 18250 microseconds and
    // the health bits. The mispredict needs both the replay and the differing codes.
    t.on_snapshot_reconciled(kUdp, 1.0, 1, 5, 1, 2, false, true, 0.0f, pack_reconcile_flags(3, 1, 18250, health));
    const ClientNetTelemetrySnapshot s = t.snapshot(kUdp, 0, 0, 0);
    EXPECT_EQ(s.server_tick_us, 18250);
    EXPECT_NEAR(s.server_tick_max_ms, 18.25f, 1e-5f);
    EXPECT_EQ(s.srv_overrun_snaps, 1u);
    EXPECT_EQ(s.srv_input_starved_snaps, 1u);
    EXPECT_EQ(s.srv_spiral_clamp_snaps, 1u);
    EXPECT_EQ(s.srv_late_input_snaps, 0u);
    EXPECT_EQ(s.phase_mispredict_count, 1u);  // replayed and the state codes differ
}

TEST(NetTelemetry, BandwidthWindow) {
    ClientNetTelemetryTracker t;
    // Rates are worked out when a packet arrives a second or more after the window opened. The
    // packet at 1.5 closes the window but belongs to the next: the rates use 1000 + 1000 bytes, 16
    // kbps, and its own 500 bytes start the new count. The send rate is closed by the same call.
    t.on_packet_received(0.5, 1000);  // the window opens; this packet counts
    t.on_packet_sent(0.7, 250);
    t.on_packet_received(1.0, 1000);
    t.on_packet_received(1.5, 500);   // one second after the open: rates for the window
    EXPECT_NEAR(t.rx_kbps, 2000 * 8 / 1000.0f, 1e-4f);
    EXPECT_NEAR(t.tx_kbps, 250 * 8 / 1000.0f, 1e-4f);
    EXPECT_EQ(t.rx_bytes, 500u);
}

TEST(NetTelemetry, IncidentClassification) {
    struct Case {
        const char* name;
        IncidentInputs in;
        IncidentKind want;
    };
    IncidentInputs base;
    base.transport = kUdp;
    // Copies the healthy base and changes only the named fields, so a case cannot pass because of
    // some other input.
    auto with = [&](auto f) {
        IncidentInputs i = base;
        f(i);
        return i;
    };
    // The cases also fix which signs are ignored: late input and jitter mean nothing with a local
    // simulation, and a divergence does not count on a first prediction or under 3% loss, where an
    // error is to be expected.
    for (const Case& c : std::initializer_list<Case>{
             {"healthy", base, IncidentKind::Healthy},
             {"slow tick", with([](IncidentInputs& i) { i.server_tick_us = 17000; }), IncidentKind::ServerTickStall},
             {"spiral flag", with([](IncidentInputs& i) { i.health = kHealthSpiralClamp; }),
              IncidentKind::ServerTickStall},
             {"starved", with([](IncidentInputs& i) { i.health = kHealthLateInput; }),
              IncidentKind::UpstreamInputStarvation},
             {"starved but local", with([](IncidentInputs& i) {
                  i.health = kHealthLateInput;
                  i.transport = ClientTransportKind::LocalSim;
              }), IncidentKind::Healthy},
             {"jitter burst", with([](IncidentInputs& i) { i.last_jitter_ms = 36.0f; }),
              IncidentKind::DownstreamJitterBurst},
             {"jitter burst but local", with([](IncidentInputs& i) {
                  i.last_jitter_ms = 36.0f;
                  i.transport = ClientTransportKind::LocalSim;
              }), IncidentKind::Healthy},
             {"divergence", with([](IncidentInputs& i) { i.error_mm = 36.0f; }),
              IncidentKind::ReconciliationDivergence},
             {"divergence not on the first prediction", with([](IncidentInputs& i) {
                  i.error_mm = 36.0f;
                  i.first_prediction = true;
              }), IncidentKind::Healthy},
             {"divergence hidden by loss", with([](IncidentInputs& i) {
                  i.error_mm = 36.0f;
                  i.packet_loss_pct = 3.0f;
              }), IncidentKind::Healthy},
             {"bloat", with([](IncidentInputs& i) { i.wire_bytes = 13001; }), IncidentKind::SnapshotBloatOrCull},
             {"hitch", with([](IncidentInputs& i) { i.frame_ms = 40.0f; }), IncidentKind::ClientRenderHitch},
             {"hitch while extrapolating is jitter",
              with([](IncidentInputs& i) {
                  // The same 40 ms frame is a render hitch by itself; extrapolation changes the
                  // diagnosis because snapshots are then running short.
                  i.frame_ms = 40.0f;
                  i.extrapolating = true;
              }),
              IncidentKind::DownstreamJitterBurst},
         }) {
        // A new correlator for each case, or the half-second spacing could hold back the record of
        // a later one.
        DualNetCorrelator corr;
        EXPECT_EQ(classify_and_record(corr, c.in), c.want) << c.name;
        EXPECT_EQ(corr.active, c.want) << c.name;
        EXPECT_EQ(corr.filled, c.want == IncidentKind::Healthy ? 0u : 1u) << c.name;
    }
    EXPECT_STREQ(incident_kind_name(6), "SnapshotBloatOrCull");
    // 6 is the last kind; a number past it still gives a printable name.
    EXPECT_STREQ(incident_kind_name(7), "Unknown");
}

TEST(NetTelemetry, IncidentsOncePerHalfSecondAndTheRing) {
    DualNetCorrelator corr;
    IncidentInputs stall;
    stall.server_tick_us = 20000;
    stall.now = 10.0;
    classify_and_record(corr, stall);
    stall.now = 10.3;
    // Only 0.3 s after the first: the diagnosis is still returned, but neither the count nor the
    // ring grows.
    EXPECT_EQ(classify_and_record(corr, stall), IncidentKind::ServerTickStall);
    EXPECT_EQ(corr.counts[1], 1u);
    EXPECT_EQ(corr.filled, 1u);
    // Exactly half a second is enough for a second record.
    stall.now = 10.5;
    classify_and_record(corr, stall);
    EXPECT_EQ(corr.counts[1], 2u);
    // Each of these is at least half a second after the one before, so 2 + 20 = 22 stalls are
    // recorded. The ring stays full at 16 and the next slot wraps to 6.
    for (int i = 0; i < 20; ++i) {
        stall.now = 11.0 + i;
        classify_and_record(corr, stall);
    }
    EXPECT_EQ(corr.filled, 16u);
    EXPECT_EQ(corr.write_index, 22u % 16u);
    // Healthy clears the diagnosis but records nothing.
    IncidentInputs ok;
    // Default inputs show no sign of trouble. The healthy count stays 0, so the counts tell of
    // incidents only.
    classify_and_record(corr, ok);
    EXPECT_EQ(corr.active, IncidentKind::Healthy);
    EXPECT_EQ(corr.counts[0], 0u);
}

}  // namespace
}  // namespace tw::telemetry
