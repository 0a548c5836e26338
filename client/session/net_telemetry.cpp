/*
 * Turns packet and snapshot arrivals into rolling statistics and names the likeliest cause of a
 * bad moment. Packet calls feed byte totals that become rates about once a second; each reconciled
 * snapshot updates the server figures and is compared with the one before it for arrival jitter
 * and missing ticks. snapshot() copies the running values into a flat record without changing
 * them. Classification is separate: it judges one set of inputs by ordered rules and keeps what it
 * records in a ring of recent incidents.
 */
#include "client/session/net_telemetry.h"

#include <algorithm>
#include <cmath>

namespace tw::telemetry {

namespace {

constexpr double kBandwidthWindowS = 1.0;
constexpr uint32_t kDropGapLimitTicks = 600;  // a longer gap is a pause, not loss
constexpr double kJitterGapLimitMs = 2000.0;

// Rule thresholds of the classification, milliseconds unless named.
constexpr float kStallTickMs = 16.67f;
constexpr float kJitterBurstMs = 35.0f;
// Server ticks must be shorter than this before a jitter burst or a slow client frame is
// diagnosed; divergence has its own, looser bound of 14 ms.
constexpr float kQuietServerMs = 12.5f;
constexpr float kDivergenceMm = 35.0f;
constexpr float kDivergenceRttVarMs = 25.0f;
constexpr float kDivergenceServerMs = 14.0f;
constexpr float kDivergenceLossPct = 2.5f;
constexpr uint32_t kBloatBytes = 13000;
constexpr float kHitchFrameMs = 33.33f;

}  // namespace

// Callers run this before adding their own bytes, so the packet that closes a window counts in the
// next one. The first call only starts the clock. Dividing by the real elapsed time keeps a late
// roll right: 250,000 bytes over 2 s gives 1000 kbps.
void ClientNetTelemetryTracker::advance_bandwidth(double now) {
    if (!(bw_start_s > 0.0)) {
        bw_start_s = now;
        return;
    }
    const double elapsed = now - bw_start_s;
    if (elapsed >= kBandwidthWindowS) {
        rx_kbps = static_cast<float>(static_cast<double>(rx_bytes) * 8.0 / 1000.0 / elapsed);
        tx_kbps = static_cast<float>(static_cast<double>(tx_bytes) * 8.0 / 1000.0 / elapsed);
        rx_bytes = 0;
        tx_bytes = 0;
        bw_start_s = now;
    }
}

void ClientNetTelemetryTracker::on_packet_received(double now, size_t bytes) {
    advance_bandwidth(now);
    rx_bytes += bytes;
}

void ClientNetTelemetryTracker::on_packet_sent(double now, size_t bytes) {
    advance_bandwidth(now);
    tx_bytes += bytes;
}

void ClientNetTelemetryTracker::on_snapshot_wire(size_t bytes) {
    if (bytes == 0) return;
    wire_bytes.record(static_cast<double>(bytes));
    // Clamped before narrowing, so a size past 32 bits saturates instead of wrapping.
    last_wire_bytes = static_cast<uint32_t>(std::min<size_t>(bytes, UINT32_MAX));
}

void ClientNetTelemetryTracker::on_snapshot_reconciled(ClientTransportKind kind, double now, uint64_t region_id,
                                                       uint32_t tick, uint32_t ack_seq, uint32_t next_seq,
                                                       bool frame_changed, bool replayed, float error_m,
                                                       uint64_t packed_flags) {
    advance_bandwidth(now);
    transport = kind;
    // Undoes pack_reconcile_flags: bits 0-7 hold the replayed state, 8-15 the previous state,
    // 16-31 the tick time and 32-39 the health flags.
    server_tick_us = static_cast<uint16_t>((packed_flags >> 16) & 0xFFFFu);
    server_health = static_cast<uint8_t>((packed_flags >> 32) & 0xFFu);
    ++snapshots_received;
    if (server_tick_us != 0) server_tick_ms.record(static_cast<double>(server_tick_us) / 1000.0);
    for (int b = 0; b < kHealthFlagCount; ++b) {
        if (server_health & (1u << b)) ++health_counts[static_cast<size_t>(b)];
    }
    // The guard keeps the unsigned subtraction from wrapping: next 120 with ack 117 leads by 3,
    // while an ack ahead of next gives 0.
    cmd_lead_ticks = next_seq >= ack_seq ? next_seq - ack_seq : 0;
    // Errors from a changed frame or above 8 m stay out of the window. An error of 1.5 m is
    // recorded as 1500 mm and also counts as a hard snap.
    if (!frame_changed && std::isfinite(error_m) && error_m <= kMaxErrorSampleM) {
        pred_err_mm.record(static_cast<double>(error_m) * 1000.0);
        if (error_m >= kHardSnapM) ++hard_snaps;
    }
    const uint8_t replayed_state = static_cast<uint8_t>(packed_flags & 0xFFu);
    const uint8_t previous_state = static_cast<uint8_t>((packed_flags >> 8) & 0xFFu);
    if (replayed && replayed_state != previous_state) ++phase_mispredicts;

    const bool ws = kind == ClientTransportKind::WSFallback30Hz;
    // Gaps are measured only between two snapshots of the same region; the first snapshot or a
    // region change just sets the new baseline below.
    if (have_prev && prev_region == region_id) {
        const double gap_ms = (now - prev_arrival_s) * 1000.0;
        if (gap_ms >= 0.0 && gap_ms < kJitterGapLimitMs) {
            // Jitter is the distance from the nominal interval, early or late: a 40 ms gap gives
            // about 23.3 ms at 60 Hz and about 6.7 ms on the 30 Hz fallback.
            const double sample = std::fabs(gap_ms - (ws ? kTickMs30 : kTickMs60));
            if (std::isfinite(sample)) {
                last_jitter_ms = static_cast<float>(sample);
                snap_jitter_ms.record(sample);
            }
        }
        if (tick > prev_tick) {
            const uint32_t d = tick - prev_tick;
            // The fallback is expected to advance two ticks per snapshot, the others one. Going
            // from 100 to 104 counts 3 drops at 60 Hz but 1 on the fallback; a repeated or older
            // tick counts none.
            if (d > (ws ? 2u : 1u) && d < kDropGapLimitTicks) snap_seq_drops += ws ? (d - 1) / 2 : d - 1;
        }
    }
    have_prev = true;
    prev_arrival_s = now;
    prev_tick = tick;
    prev_region = region_id;
}

ClientNetTelemetrySnapshot ClientNetTelemetryTracker::snapshot(ClientTransportKind kind, float rtt_ms,
                                                               float rtt_var_ms, float loss_pct) const {
    ClientNetTelemetrySnapshot s;
    s.transport = kind;
    s.rtt_ms = std::max(rtt_ms, 0.0f);
    s.rtt_variance_ms = std::max(rtt_var_ms, 0.0f);
    s.pred_err = pred_err_mm.summary();
    s.pred_err_p50_mm = s.pred_err.p50;
    s.pred_err_p95_mm = s.pred_err.p95;
    s.pred_err_max_mm = s.pred_err.window_max;
    s.hard_snap_count = hard_snaps;
    s.phase_mispredict_count = phase_mispredicts;
    s.cmd_lead_ticks = cmd_lead_ticks;
    s.snap_jitter = snap_jitter_ms.summary();
    s.snap_jitter_p95_ms = s.snap_jitter.p95;
    s.snapshots_received = snapshots_received;
    s.snap_seq_drops = snap_seq_drops;
    const uint64_t all = snapshots_received + snap_seq_drops;
    s.snap_drop_pct = all == 0 ? 0.0f : static_cast<float>(static_cast<double>(snap_seq_drops) * 100.0 /
                                                           static_cast<double>(all));
    // Takes the worse of the caller's loss and the snapshot gaps: 97 received and 3 dropped
    // reports 3 percent even if the caller says 1.
    s.packet_loss_pct = std::max(std::max(loss_pct, 0.0f), s.snap_drop_pct);
    s.jitter_buffer_ms = jitter_buffer_ms;
    s.jitter_buffer_underruns = jitter_buffer_underruns;
    s.rx_kbps = rx_kbps;
    s.tx_kbps = tx_kbps;
    s.server_tick_us = server_tick_us;
    s.server_health_flags = server_health;
    s.server_tick = server_tick_ms.summary();
    s.server_tick_p95_ms = s.server_tick.p95;
    s.server_tick_max_ms = s.server_tick.window_max;
    s.wire = wire_bytes.summary();
    s.snap_wire_bytes_p95 = s.wire.p95;
    s.snap_wire_bytes_max = s.wire.window_max;
    // The indices are health flag bit numbers, so they must follow the kHealth constants.
    s.srv_overrun_snaps = health_counts[0];
    s.srv_vesk_bp_snaps = health_counts[1];
    s.srv_rtc_cull_snaps = health_counts[2];
    s.srv_input_starved_snaps = health_counts[3];
    s.srv_late_input_snaps = health_counts[4];
    s.srv_spiral_clamp_snaps = health_counts[5];
    return s;
}

const char* incident_kind_name(uint8_t kind) {
    static constexpr const char* kNames[kIncidentKindCount] = {
        "Healthy", "ServerTickStall", "UpstreamInputStarvation", "DownstreamJitterBurst",
        "ReconciliationDivergence", "ClientRenderHitch", "SnapshotBloatOrCull"};
    return kind < kIncidentKindCount ? kNames[kind] : "Unknown";
}

// Rules are tried from top to bottom and the first match wins, so a server stall hides a jitter
// burst in the same inputs. What primary and secondary hold depends on the kind chosen.
IncidentKind classify_and_record(DualNetCorrelator& c, const IncidentInputs& in) {
    const float S = static_cast<float>(in.server_tick_us) / 1000.0f;
    const bool net = in.transport != ClientTransportKind::LocalSim;
    IncidentKind kind = IncidentKind::Healthy;
    float primary = 0.0f, secondary = 0.0f;
    if (S > kStallTickMs || (in.health & (kHealthOverrun | kHealthSpiralClamp))) {
        kind = IncidentKind::ServerTickStall;
        primary = in.frame_ms;
        secondary = S;
    } else if ((in.health & (kHealthInputStarved | kHealthLateInput)) && net) {
        kind = IncidentKind::UpstreamInputStarvation;
        primary = static_cast<float>(in.cmd_lead);
        secondary = static_cast<float>(in.health);
    } else if (net && (in.last_jitter_ms > kJitterBurstMs || in.extrapolating) && S < kQuietServerMs) {
        kind = IncidentKind::DownstreamJitterBurst;
        primary = in.last_jitter_ms;
        secondary = S;
    } else if (!in.first_prediction && (in.error_mm > kDivergenceMm || (in.replayed && in.state_changed)) &&
               in.rtt_variance_ms < kDivergenceRttVarMs && S < kDivergenceServerMs &&
               in.packet_loss_pct < kDivergenceLossPct) {
        // Needs a steady network and a quick server: 40 mm of error with 10 ms variance, 8 ms
        // ticks and 1 percent loss lands here, but at 3 percent loss the later rules are tried
        // instead.
        kind = IncidentKind::ReconciliationDivergence;
        primary = in.error_mm;
        secondary = S;
    } else if (in.wire_bytes > kBloatBytes || (in.health & kHealthRtcCull)) {
        kind = IncidentKind::SnapshotBloatOrCull;
        primary = static_cast<float>(in.wire_bytes);
        secondary = S;
    } else if (in.frame_ms >= kHitchFrameMs && S < kQuietServerMs && !in.extrapolating) {
        kind = IncidentKind::ClientRenderHitch;
        primary = in.frame_ms;
        secondary = S;
    }
    // Set before the rate limit, so the diagnosis stays current even when nothing is recorded.
    c.active = kind;
    if (kind == IncidentKind::Healthy) return kind;
    const size_t k = static_cast<size_t>(kind);
    // The count test lets the first incident of a kind through although its last time starts at 0.
    // Skipped ones don't move the time: after 10.0 s, 10.3 is skipped and 10.5 recorded.
    if (c.counts[k] != 0 && in.now - c.last_time_s[k] < kIncidentMinGapS) return kind;
    c.last_time_s[k] = in.now;
    ++c.counts[k];
    c.ring[c.write_index] = Incident{kind, in.now, in.tick, primary, secondary};
    c.write_index = (c.write_index + 1) % kIncidentRing;
    if (c.filled < kIncidentRing) ++c.filled;
    return kind;
}

std::vector<Incident> DualNetCorrelator::recent_events() const {
    std::vector<Incident> out;
    const uint32_t count = std::min<uint32_t>(filled, kIncidentRing);
    // Starts count slots behind the write position. With a full ring and write_index 3 the oldest
    // is slot 3; with 5 filled and write_index 5 it is slot 0.
    for (uint32_t i = 0; i < count; ++i) out.push_back(ring[(write_index + kIncidentRing + i - count) % kIncidentRing]);
    return out;
}

}  // namespace tw::telemetry
