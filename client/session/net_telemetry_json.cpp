/*
 * Renders telemetry records as compact JSON in two styles. JsonOut serves the nested form,
 * tracking brackets and commas while values are appended to one string; the snapshot and incident
 * writers drive it. The flat form goes through FixedJsonObject instead, with a set number of
 * decimals per key and no window summaries. The two forms also differ on the transport, which is a
 * number in the first and a name in the second.
 */
#include "client/session/net_telemetry_json.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "shared/base/utf8_text.h"

namespace tw::telemetry {

namespace {

constexpr const char* kReplacementChar = "\xEF\xBF\xBD";  // U+FFFD

// A small writer: keys and values appended in order, commas placed for us.
class JsonOut {
public:
    // Keeps a reference, so the target string must outlive the writer.
    explicit JsonOut(std::string& out) : out_(out) {}
    // An object ('{') or an array ('['), closed by close() with the matching bracket.
    void open(const char* key = nullptr, char bracket = '{') {
        begin(key);
        out_ += bracket;
        closers_ += bracket == '[' ? ']' : '}';
        first_ = true;
    }
    // Needs an open bracket to match, since it takes the innermost one from closers_. Clearing
    // first_ makes the next sibling start with a comma.
    void close() {
        out_ += closers_.back();
        closers_.pop_back();
        first_ = false;
    }
    void num(const char* key, double v) {
        begin(key);
        char buf[40];
        // JSON has no infinity or NaN, hence the 0. Six significant digits are kept, so 1234567
        // comes out as 1.23457e+06.
        std::snprintf(buf, sizeof buf, "%.6g", std::isfinite(v) ? v : 0.0);
        out_ += buf;
    }
    // Counters bypass num() so that large values keep all their digits; 24 bytes hold the 20
    // digits of the largest one and the terminator.
    void u64(const char* key, uint64_t v) {
        begin(key);
        char buf[24];
        std::snprintf(buf, sizeof buf, "%" PRIu64, v);
        out_ += buf;
    }
    void str(const char* key, const char* v) {
        begin(key);
        append_json_string(out_, v);
    }
    void summary(const char* key, const WindowSummary& w) {
        open(key);
        num("mean", w.mean);
        num("p50", w.p50);
        num("p95", w.p95);
        num("p99", w.p99);
        num("window_max", w.window_max);
        num("peak", w.peak);
        u64("total", w.total);
        u64("count", w.count);
        close();
    }

private:
    // Must come before each value, as it places the comma and the key. A null key is for the root
    // and for array elements, which have none.
    void begin(const char* key) {
        if (!first_) out_ += ',';
        first_ = false;
        if (key != nullptr) {
            append_json_string(out_, key);
            out_ += ':';
        }
    }
    std::string& out_;
    std::string closers_;  // the brackets still open, innermost last
    // One flag is enough for any depth: once a nested bracket closes, its parent is known to hold
    // an entry.
    bool first_ = true;
};

}  // namespace

void append_json_string(std::string& out, const char* text, size_t max_bytes) {
    out += '"';
    // Null text becomes an empty string, and input without a terminator is read no further than
    // max_bytes.
    const size_t len = text == nullptr ? 0 : strnlen(text, max_bytes);
    // Read as unsigned so that bytes from 0x80 up are not negative and mistaken for control
    // characters.
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    for (size_t i = 0; i < len;) {
        const unsigned char c = p[i];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
            ++i;
        } else if (uint32_t cp = 0; const size_t n = utf8_sequence_length(std::string_view(text + i, len - i), cp)) {
            out.append(text + i, n);
            i += n;
        } else {
            // Moves on by a single byte, so valid text right after a bad byte is still kept.
            out += kReplacementChar;
            ++i;
        }
    }
    out += '"';
}

std::string write_net_telemetry_json(const ClientNetTelemetrySnapshot& s) {
    std::string text;
    text.reserve(kNetTelemetryJsonMaxBytes);
    JsonOut j(text);
    j.open();
    j.u64("transport", static_cast<uint64_t>(s.transport));
    j.num("rtt_ms", s.rtt_ms);
    j.num("rtt_variance_ms", s.rtt_variance_ms);
    j.num("packet_loss_pct", s.packet_loss_pct);
    j.summary("pred_err", s.pred_err);
    j.num("pred_err_p50_mm", s.pred_err_p50_mm);
    j.num("pred_err_p95_mm", s.pred_err_p95_mm);
    j.num("pred_err_max_mm", s.pred_err_max_mm);
    j.u64("hard_snap_count", s.hard_snap_count);
    j.u64("phase_mispredict_count", s.phase_mispredict_count);
    j.u64("cmd_lead_ticks", s.cmd_lead_ticks);
    j.summary("snap_jitter", s.snap_jitter);
    j.num("snap_jitter_p95_ms", s.snap_jitter_p95_ms);
    j.u64("snapshots_received", s.snapshots_received);
    j.u64("snap_seq_drops", s.snap_seq_drops);
    j.num("snap_drop_pct", s.snap_drop_pct);
    j.num("jitter_buffer_ms", s.jitter_buffer_ms);
    j.u64("jitter_buffer_underruns", s.jitter_buffer_underruns);
    j.num("rx_kbps", s.rx_kbps);
    j.num("tx_kbps", s.tx_kbps);
    // Stored in microseconds: 8350 is written as 8.35.
    j.num("server_tick_ms", static_cast<double>(s.server_tick_us) / 1000.0);
    j.u64("server_health_flags", s.server_health_flags);
    j.summary("server_tick", s.server_tick);
    j.num("server_tick_p95_ms", s.server_tick_p95_ms);
    j.num("server_tick_max_ms", s.server_tick_max_ms);
    j.summary("wire", s.wire);
    j.num("snap_wire_bytes_p95", s.snap_wire_bytes_p95);
    j.num("snap_wire_bytes_max", s.snap_wire_bytes_max);
    j.u64("srv_overrun_snaps", s.srv_overrun_snaps);
    j.u64("srv_input_starved_snaps", s.srv_input_starved_snaps);
    j.u64("srv_late_input_snaps", s.srv_late_input_snaps);
    j.u64("srv_spiral_clamp_snaps", s.srv_spiral_clamp_snaps);
    j.u64("srv_vesk_bp_snaps", s.srv_vesk_bp_snaps);
    j.u64("srv_rtc_cull_snaps", s.srv_rtc_cull_snaps);
    j.close();
    return text;
}

std::string write_incident_json(const DualNetCorrelator& c) {
    std::string text;
    text.reserve(kNetTelemetryJsonMaxBytes);
    JsonOut j(text);
    j.open();
    j.str("active", incident_kind_name(static_cast<uint8_t>(c.active)));
    j.u64("active_kind", static_cast<uint64_t>(c.active));
    j.open("counts");
    // Starts at 1 because Healthy is not recorded and has no count to show.
    for (int k = 1; k < kIncidentKindCount; ++k) j.u64(incident_kind_name(static_cast<uint8_t>(k)), c.counts[k]);
    j.close();
    j.open("incidents", '[');
    const uint32_t filled = std::min<uint32_t>(c.filled, kIncidentRing);
    for (uint32_t n = 0; n < filled; ++n) {
        // Walks back from the slot last written, the reverse of recent_events(). With write_index
        // 3 the first entry is slot 2, then 1, 0 and 15; adding kIncidentRing keeps the unsigned
        // index from dropping below zero.
        const Incident& e = c.ring[(c.write_index % kIncidentRing + kIncidentRing - 1 - n) % kIncidentRing];
        j.open();
        j.str("kind", incident_kind_name(static_cast<uint8_t>(e.kind)));
        j.num("time_s", e.time_s);
        j.u64("tick", e.tick);
        j.num("primary", e.primary);
        j.num("secondary", e.secondary);
        j.close();
    }
    // Closes the incident array, then the root object; closers_ supplies the right bracket for
    // each.
    j.close();
    j.close();
    return text;
}

const char* transport_json_name(uint8_t kind) {
    // Indexed by the enum value, so the order must match ClientTransportKind.
    static constexpr const char* kNames[] = {"LocalSim", "ENetUDP", "WebRTC60Hz", "WSFallback30Hz"};
    return kind < std::size(kNames) ? kNames[kind] : "ENetUDP";
}

// Keys and names go in unescaped here, which works because they are fixed literals with nothing to
// escape. Decimals are chosen per key: an rtt of 23.46 prints as 23.5, while percentages and
// millimetre errors keep two places.
std::string format_client_net_telemetry_json(const ClientNetTelemetrySnapshot& s) {
    constexpr double kMicrosPerMilli = 1000.0;
    FixedJsonObject o;
    o.name("transport", transport_json_name(static_cast<uint8_t>(s.transport)));
    o.num("rtt_ms", s.rtt_ms, 1);
    o.num("rtt_variance_ms", s.rtt_variance_ms, 1);
    o.num("packet_loss_pct", s.packet_loss_pct, 2);
    o.num("pred_err_p50_mm", s.pred_err_p50_mm, 2);
    o.num("pred_err_p95_mm", s.pred_err_p95_mm, 2);
    o.num("pred_err_max_mm", s.pred_err_max_mm, 2);
    o.u("hard_snap_count", s.hard_snap_count);
    o.u("phase_mispredict_count", s.phase_mispredict_count);
    o.u("cmd_lead_ticks", s.cmd_lead_ticks);
    o.num("snap_jitter_p95_ms", s.snap_jitter_p95_ms, 2);
    o.u("snapshots_received", s.snapshots_received);
    o.u("snap_seq_drops", s.snap_seq_drops);
    o.num("snap_drop_pct", s.snap_drop_pct, 2);
    o.num("jitter_buffer_ms", s.jitter_buffer_ms, 1);
    o.u("jitter_buffer_underruns", s.jitter_buffer_underruns);
    o.num("rx_kbps", s.rx_kbps, 1);
    o.num("tx_kbps", s.tx_kbps, 1);
    o.num("server_tick_ms", s.server_tick_us / kMicrosPerMilli, 2);
    o.num("server_tick_p95_ms", s.server_tick_p95_ms, 2);
    o.num("server_tick_max_ms", s.server_tick_max_ms, 2);
    // Byte sizes are held as floats in the record, so zero decimals print them as whole numbers.
    o.num("snap_wire_bytes_p95", s.snap_wire_bytes_p95, 0);
    o.num("snap_wire_bytes_max", s.snap_wire_bytes_max, 0);
    o.u("server_health_flags", s.server_health_flags);
    o.u("srv_overrun_snaps", s.srv_overrun_snaps);
    o.u("srv_input_starved_snaps", s.srv_input_starved_snaps);
    o.u("srv_late_input_snaps", s.srv_late_input_snaps);
    o.u("srv_spiral_clamp_snaps", s.srv_spiral_clamp_snaps);
    o.u("srv_vesk_bp_snaps", s.srv_vesk_bp_snaps);
    o.u("srv_rtc_cull_snaps", s.srv_rtc_cull_snaps);
    // done() adds the closing brace to a copy, so it has to follow the last key.
    return o.done();
}

}  // namespace tw::telemetry
