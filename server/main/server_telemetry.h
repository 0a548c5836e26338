#pragma once
// The server measuring itself: tick, physics and snapshot times, traffic,
// overruns and clamps, per-second rates and the health bits, kept by the
// main loop on the main thread; and the snapshot of all of it that the log
// line and the HTTP documents print.
#include <cstdint>
#include <string>

#include "server/main/message_refusals.h"
#include "server/main/refusal_tally.h"
#include "shared/base/rolling_window.h"

namespace tw::telemetry {

constexpr size_t kTelemetryWindow = 256;
constexpr double kTickBudget_us = 16667.0;     // a longer tick is an overrun
constexpr int32_t kRtcCullHold_ticks = 60;     // how long health bits 2 and 5 stay set
constexpr int32_t kSpiralHold_ticks = 60;
constexpr int32_t kInputHold_ticks = 15;       // how long health bits 3 and 4 stay set
constexpr uint32_t kRateSpan_ticks = 60;

using TelemetryWindow = RollingWindowStats<kTelemetryWindow>;

// Health bits of the last tick.
enum HealthBit : uint8_t {
    kHealthOverrun = 1u << 0,
    kHealthBackpressure = 1u << 1,
    kHealthRtcCull = 1u << 2,
    kHealthInputStarvation = 1u << 3,
    kHealthLateOrDupInput = 1u << 4,
    kHealthSpiralClamp = 1u << 5,
};

struct ServerTelemetryTracker {
    TelemetryWindow tick_us;        // tick duration, microseconds
    TelemetryWindow physics_us;     // physics step of the tick over all regions, microseconds
    TelemetryWindow snapshot_us;    // the tick's snapshot phase, microseconds
    TelemetryWindow snapshot_bytes; // each encoded world snapshot sent
    uint64_t ticks_total = 0;
    uint64_t tick_overruns = 0;
    uint64_t spiral_clamps = 0;
    uint64_t rtc_cull_fallbacks = 0;
    int32_t rtc_cull_countdown = 0;
    int32_t starvation_countdown = 0;
    int32_t late_dup_countdown = 0;
    int32_t spiral_countdown = 0;
    bool input_baseline_set = false;
    uint64_t last_starvation_ticks = 0;
    uint64_t last_late_or_dup = 0;
    uint64_t rx_bytes_total = 0, tx_bytes_total = 0;
    uint64_t rx_packets_total = 0, tx_packets_total = 0;
    uint64_t rx_bytes_second = 0, tx_bytes_second = 0;
    uint64_t rx_packets_second = 0, tx_packets_second = 0;
    uint32_t ticks_this_second = 0;
    double rx_bytes_per_s = 0.0, tx_bytes_per_s = 0.0;
    double rx_packets_per_s = 0.0, tx_packets_per_s = 0.0;
    uint16_t last_tick_us = 0;      // rounded, 65535 for anything longer
    uint8_t health_flags = 0;       // HealthBit

    void record_rx(uint64_t bytes);
    void record_tx(uint64_t bytes);
    void record_snapshot_size(uint64_t bytes) { snapshot_bytes.record(static_cast<double>(bytes)); }
    void note_rtc_cull_fallback();
    void note_spiral_clamp();
    // The hub's two input counters, read just before on_tick_complete.
    void observe_input_counters(uint64_t starvation_ticks, uint64_t late_or_dup);
    void on_tick_complete(double tick_us, double physics_us, double snapshot_us, bool backpressured);
};

struct ServerTelemetrySnapshot {
    uint32_t hub_tick = 0;
    uint32_t active_regions = 0;
    uint64_t ticks_total = 0, tick_overruns = 0, spiral_clamps = 0;
    WindowSummary tick, physics, snapshot_serialize, snapshot_size;
    uint32_t enet_clients = 0, webrtc_clients = 0, ws_clients = 0;
    uint64_t rx_bytes_total = 0, tx_bytes_total = 0, rx_packets_total = 0, tx_packets_total = 0;
    double rx_bytes_per_s = 0.0, tx_bytes_per_s = 0.0, rx_packets_per_s = 0.0, tx_packets_per_s = 0.0;
    uint64_t rtc_cull_fallbacks = 0;
    float avg_rtt_ms = 0.0f, max_rtt_ms = 0.0f, avg_rtt_variance_ms = 0.0f;
    float avg_packet_loss_pct = 0.0f, max_packet_loss_pct = 0.0f;
    uint64_t inputs_processed_total = 0, input_starvation_ticks = 0, late_or_dup_inputs = 0;
    bool vesk_enabled = false;
    uint64_t vesk_queue_depth = 0;
    bool vesk_backpressured = false;
    uint64_t vesk_flushed_total = 0, vesk_dead_lettered_total = 0;
    uint16_t last_tick_us = 0;
    uint8_t health_flags = 0;
    std::array<uint64_t, kRefusalReasonCount> refusals{};  // by Refusal
    MessageRefusalCounts message_refusals;                 // admitted clients' messages turned away
};

// One round-trip sample of a peer: ENet gives all three; a WebSocket client
// only its reported round trip (no variance, no loss).
struct LinkSample {
    float rtt_ms = 0.0f;
    float rtt_variance_ms = 0.0f;
    float loss_pct = 0.0f;
};

// Averages and maxima of the samples into the snapshot's five link values; all 0 without samples.
void fill_link_stats(const LinkSample* samples, size_t n, ServerTelemetrySnapshot& out);
// The tracker's counters, rates, summaries, last tick and health bits into the snapshot.
void fill_from_tracker(const ServerTelemetryTracker& t, ServerTelemetrySnapshot& out);

// "[net-telemetry] tick=... vesk(q=...,bp=...)", at most 511 characters.
std::string format_periodic_log_line(const ServerTelemetrySnapshot& s);

// The three HTTP documents. Every non-finite value prints as 0.
std::string format_healthz_json(const ServerTelemetrySnapshot& s, uint16_t protocol_version);
std::string format_prometheus_metrics(const ServerTelemetrySnapshot& s, uint16_t protocol_version);
std::string format_server_telemetry_json(const ServerTelemetrySnapshot& s, uint16_t protocol_version);

}  // namespace tw::telemetry
