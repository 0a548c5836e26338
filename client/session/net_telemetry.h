#pragma once
// The client's own view of its network health: packet and snapshot
// accounting, prediction error, arrival jitter, server figures, and the
// incident classification that tells a server stall from a network or a
// client problem. One tracker and one correlator live in the session.
#include <array>
#include <cstdint>
#include <vector>

#include "shared/base/rolling_window.h"

namespace tw::telemetry {

enum class ClientTransportKind : uint8_t { LocalSim = 0, ENetUDP = 1, WebRTC60Hz = 2, WSFallback30Hz = 3 };

// Server health flag bits of a snapshot.
constexpr uint8_t kHealthOverrun = 1u << 0;
constexpr uint8_t kHealthBackendBackpressure = 1u << 1;
constexpr uint8_t kHealthRtcCull = 1u << 2;
constexpr uint8_t kHealthInputStarved = 1u << 3;
constexpr uint8_t kHealthLateInput = 1u << 4;
constexpr uint8_t kHealthSpiralClamp = 1u << 5;
constexpr int kHealthFlagCount = 6;

constexpr size_t kNetWindow = 256;
constexpr float kHardSnapM = 1.4f;            // prediction error that snaps instead of smoothing
constexpr float kMaxErrorSampleM = 8.0f;      // larger errors are frame changes, not samples
constexpr double kTickMs60 = 1000.0 / 60.0;
constexpr double kTickMs30 = 1000.0 / 30.0;

// Packed flags of on_snapshot_reconciled.
constexpr uint64_t pack_reconcile_flags(uint8_t replayed_state, uint8_t previous_state, uint16_t server_tick_us,
                                        uint8_t health) {
    return uint64_t{replayed_state} | (uint64_t{previous_state} << 8) | (uint64_t{server_tick_us} << 16) |
           (uint64_t{health} << 32);
}

struct ClientNetTelemetrySnapshot {
    ClientTransportKind transport = ClientTransportKind::LocalSim;
    float rtt_ms = 0.0f;
    float rtt_variance_ms = 0.0f;
    float packet_loss_pct = 0.0f;
    WindowSummary pred_err;  // millimetres
    float pred_err_p50_mm = 0.0f, pred_err_p95_mm = 0.0f, pred_err_max_mm = 0.0f;
    uint64_t hard_snap_count = 0;
    uint64_t phase_mispredict_count = 0;
    uint32_t cmd_lead_ticks = 0;
    WindowSummary snap_jitter;  // milliseconds
    float snap_jitter_p95_ms = 0.0f;
    uint64_t snapshots_received = 0;
    uint64_t snap_seq_drops = 0;
    float snap_drop_pct = 0.0f;
    float jitter_buffer_ms = 0.0f;
    uint64_t jitter_buffer_underruns = 0;
    float rx_kbps = 0.0f, tx_kbps = 0.0f;
    uint16_t server_tick_us = 0;  // shown in milliseconds (value / 1000)
    uint8_t server_health_flags = 0;
    WindowSummary server_tick;  // milliseconds
    float server_tick_p95_ms = 0.0f, server_tick_max_ms = 0.0f;
    WindowSummary wire;  // bytes
    float snap_wire_bytes_p95 = 0.0f, snap_wire_bytes_max = 0.0f;
    uint64_t srv_overrun_snaps = 0, srv_input_starved_snaps = 0, srv_late_input_snaps = 0,
             srv_spiral_clamp_snaps = 0, srv_vesk_bp_snaps = 0, srv_rtc_cull_snaps = 0;
};

struct ClientNetTelemetryTracker {
    ClientTransportKind transport = ClientTransportKind::LocalSim;
    RollingWindowStats<kNetWindow> pred_err_mm;
    RollingWindowStats<kNetWindow> snap_jitter_ms;
    RollingWindowStats<kNetWindow> server_tick_ms;
    RollingWindowStats<kNetWindow> wire_bytes;
    uint64_t hard_snaps = 0;
    uint64_t phase_mispredicts = 0;
    uint32_t cmd_lead_ticks = 0;
    uint64_t snapshots_received = 0;
    uint64_t snap_seq_drops = 0;
    float jitter_buffer_ms = 0.0f;      // written by the frame's playout
    uint64_t jitter_buffer_underruns = 0;
    bool extrapolating = false;
    bool have_prev = false;
    double prev_arrival_s = 0.0;
    uint32_t prev_tick = 0;
    uint64_t prev_region = 0;
    double bw_start_s = 0.0;
    uint64_t rx_bytes = 0, tx_bytes = 0;
    float rx_kbps = 0.0f, tx_kbps = 0.0f;
    uint16_t server_tick_us = 0;
    uint8_t server_health = 0;
    std::array<uint64_t, kHealthFlagCount> health_counts{};  // one per flag bit, bit order
    float last_jitter_ms = 0.0f;
    uint32_t last_wire_bytes = 0;

    // Rolls the one-second bandwidth window forward (received and sent alike).
    void advance_bandwidth(double now);
    // A received packet of any kind.
    void on_packet_received(double now, size_t bytes);
    // A sent input packet.
    void on_packet_sent(double now, size_t bytes);
    // The wire size of a decoded snapshot.
    void on_snapshot_wire(size_t bytes);
    void on_snapshot_reconciled(ClientTransportKind kind, double now, uint64_t region_id, uint32_t tick,
                                uint32_t ack_seq, uint32_t next_seq, bool frame_changed, bool replayed,
                                float error_m, uint64_t packed_flags);
    ClientNetTelemetrySnapshot snapshot(ClientTransportKind kind, float rtt_ms, float rtt_var_ms,
                                        float loss_pct) const;
};

enum class IncidentKind : uint8_t {
    Healthy = 0,
    ServerTickStall = 1,
    UpstreamInputStarvation = 2,
    DownstreamJitterBurst = 3,
    ReconciliationDivergence = 4,
    ClientRenderHitch = 5,
    SnapshotBloatOrCull = 6,
};
constexpr int kIncidentKindCount = 7;
const char* incident_kind_name(uint8_t kind);  // "Unknown" above 6

struct Incident {
    IncidentKind kind = IncidentKind::Healthy;
    double time_s = 0.0;
    uint32_t tick = 0;
    float primary = 0.0f;
    float secondary = 0.0f;
};

constexpr int kIncidentRing = 16;
constexpr double kIncidentMinGapS = 0.5;

struct DualNetCorrelator {
    IncidentKind active = IncidentKind::Healthy;
    std::array<double, kIncidentKindCount> last_time_s{};
    std::array<uint64_t, kIncidentKindCount> counts{};
    std::array<Incident, kIncidentRing> ring{};
    uint32_t write_index = 0;
    uint32_t filled = 0;

    // The ring's incidents, oldest first.
    std::vector<Incident> recent_events() const;
};

// What one classification reads.
struct IncidentInputs {
    double now = 0.0;
    uint32_t tick = 0;
    uint16_t server_tick_us = 0;
    uint8_t health = 0;
    ClientTransportKind transport = ClientTransportKind::LocalSim;
    float last_jitter_ms = 0.0f;
    bool extrapolating = false;
    uint32_t wire_bytes = 0;
    float frame_ms = 0.0f;
    uint32_t cmd_lead = 0;
    float error_mm = 0.0f;     // 0 when the frame changed
    bool replayed = false;
    bool state_changed = false;
    float rtt_variance_ms = 0.0f;
    float packet_loss_pct = 0.0f;
    bool first_prediction = false;  // the divergence rule is not tried
};

// Sets the active diagnosis and records an incident (at most one per kind
// each 0.5 s). Returns the kind.
IncidentKind classify_and_record(DualNetCorrelator& c, const IncidentInputs& in);

}  // namespace tw::telemetry
