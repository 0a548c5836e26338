// The game server's telemetry as the client sees it: a background poll of
// the server's "/api/telemetry" while the inspector is open or an agent port
// was given, at most one worker and one request per 1.25 s, and the strict
// reader of its JSON. The last reading is kept whole; a failed poll replaces
// it with an unreachable, all-zero view.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace tw {
struct ClientApp;
}

namespace tw::telemetry {

// All zero means no data.
struct RemoteServerTelemetryView {
    bool reachable = false;   // the last poll got 200 and a body the reader accepted
    double polled_at_s = 0;   // client clock when that poll started
    uint32_t hub_tick = 0;
    uint32_t active_regions = 0;
    uint64_t ticks_total = 0;
    float tick_p50_ms = 0, tick_p95_ms = 0, tick_p99_ms = 0, tick_max_ms = 0;
    float box3d_p50_ms = 0, box3d_p95_ms = 0, box3d_max_ms = 0;
    float serialize_p95_ms = 0, serialize_max_ms = 0;
    uint64_t tick_overruns = 0;  // ticks longer than 16 ms
    uint64_t spiral_clamps = 0;  // schedule resets after a tick started over 100 ms late
    uint32_t clients_enet_udp = 0, clients_webrtc = 0, clients_ws = 0;
    float rx_bytes_per_s = 0, tx_bytes_per_s = 0, rx_pkts_per_s = 0, tx_pkts_per_s = 0;
    float snapshot_bytes_p95 = 0, snapshot_bytes_max = 0;
    uint64_t rtc_cull_fallbacks = 0;
    float avg_rtt_ms = 0, max_rtt_ms = 0, avg_packet_loss_pct = 0;
    uint64_t inputs_processed = 0, input_starvation_ticks = 0, late_or_dup_inputs = 0;
    bool vesk_enabled = false;
    uint64_t vesk_queue_depth = 0;
    bool vesk_backpressured = false;
    uint64_t vesk_dead_lettered = 0;
    uint8_t health_flags = 0;
};

inline constexpr size_t kTelemetryBodyMin = 16;
inline constexpr size_t kTelemetryBodyMax = 65536;
inline constexpr int kTelemetryMaxDepth = 16;

// Accepts a whole, valid body with "ok" true and "hub_tick"; on refusal `out`
// is all zero.
bool parse_server_telemetry_json(std::string_view body, RemoteServerTelemetryView& out, double polled_at_s);

namespace detail_json {
// What a value reader found.
enum ReadResult : int { kAbsent = 0, kFound = 1, kMalformed = 2 };
bool find_top_level_value(std::string_view text, std::string_view key, size_t& pos);
int read_bool(std::string_view text, std::string_view key, bool& out);
int read_u64(std::string_view text, std::string_view key, uint64_t& out);
int read_number(std::string_view text, std::string_view key, double& out);
int read_nonneg_f32(std::string_view text, std::string_view key, float& out);
int slice_subobject(std::string_view text, std::string_view key, std::string_view& out);
bool validate_json_value(std::string_view text, size_t& pos, int depth);
bool skip_json_string(std::string_view text, size_t& pos);
bool skip_json_number(std::string_view text, size_t& pos);
}  // namespace detail_json

}  // namespace tw::telemetry

namespace tw::qa {

inline constexpr double kTelemetryPollInterval_s = 1.25;
inline constexpr int32_t kTelemetryTimeout_ms = 650;
inline constexpr const char* kTelemetryPath = "/api/telemetry";
inline constexpr const char* kTelemetryUrlEnv = "TW_QA_SERVER_TELEMETRY_URL";
inline constexpr const char* kMetricsTokenEnv = "TW_METRICS_TOKEN";

// The poll's state; the view is read on the main thread only, the worker
// hands its result over through `pending` under the mutex.
struct ServerTelemetryPoll {
    telemetry::RemoteServerTelemetryView view;
    telemetry::RemoteServerTelemetryView pending;
    bool pending_ready = false;
    std::mutex mutex;
    std::thread thread;
    std::atomic<bool> busy{false};
    std::atomic<bool> stop{false};  // set once at shut-down
    double next_poll_s = 0;

    ServerTelemetryPoll() = default;
    ServerTelemetryPoll(const ServerTelemetryPoll&) = delete;
    ServerTelemetryPoll& operator=(const ServerTelemetryPoll&) = delete;
    // A worker still running is told to drop its result and joined.
    ~ServerTelemetryPoll() {
        stop.store(true, std::memory_order_release);
        if (thread.joinable()) thread.join();
    }
};

// The program's one poll.
ServerTelemetryPoll& server_telemetry();

// The base URL a poll asks: the override (when set and not empty), else the
// game server's HTTP port (game port + 1) on a loopback host; empty when none.
std::string telemetry_base_url(const char* override_url, const std::string& host, uint16_t game_port);

// One poll step with an explicit poll state (see qa_poll_remote_server_telemetry).
void poll_server_telemetry(ServerTelemetryPoll& p, const ClientApp& a, bool force);
// Shut-down: no poll starts again, and a late result is dropped.
void stop_server_telemetry(ServerTelemetryPoll& p);

}  // namespace tw::qa

namespace tw {
// Hands over a finished reading, then starts a request when one is due (or
// forced) and none runs. Main thread only.
void qa_poll_remote_server_telemetry(bool force);
}  // namespace tw
