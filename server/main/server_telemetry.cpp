/*
 * Turns what the main loop measures into running totals, per-second rates and health bits, and
 * prints a snapshot of them as a log line, a health document, Prometheus text and a JSON document.
 * During a tick the record, note and observe methods add to the tracker; on_tick_complete then
 * closes the tick and reads the holds those methods set, so it has to come last. fill_from_tracker
 * copies the tracker into a ServerTelemetrySnapshot, fill_link_stats condenses the peers' samples
 * into it, and the formatters read only that snapshot and the protocol version. The tracker takes
 * no lock, so its methods belong on one thread.
 */
#include "server/main/server_telemetry.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>

namespace tw::telemetry {

namespace {

// printf "%.*f", with 0 in place of a value that is not finite: no document
// ever carries "nan" or "inf".
std::string fixed(double v, int decimals) {
    // JSON has no literal for nan or infinity, so a single one would make the whole document
    // unparsable.
    if (!std::isfinite(v)) v = 0.0;
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%.*f", decimals, v);
    return buf;
}

// Microseconds in, milliseconds out, through fixed() so the same zeroing applies: 16667 with 3
// decimals prints 16.667.
std::string ms(float us, int decimals) { return fixed(static_cast<double>(us) / 1000.0, decimals); }

// Counters stay integers all the way: a double holds whole numbers exactly only up to 2 to the
// 53rd, so fixed() could round a very large total.
std::string num(uint64_t v) { return std::to_string(v); }

const char* flag(bool b) { return b ? "true" : "false"; }

// A JSON object member list written as it goes: "key":value pairs, no white space.
struct JsonWriter {
    std::string out;
    // True while the innermost open object has no member yet; key() writes a comma only when it is
    // false.
    bool first = true;
    // The key is copied as it stands, with no escaping, so it must not hold a quote, a backslash
    // or a control character.
    void key(const char* k) {
        if (!first) out += ',';
        first = false;
        out += '"';
        out += k;
        out += "\":";
    }
    // The value has to be finished JSON: numbers and true or false go in bare, while a string
    // brings its own quotes, as the status value in format_healthz_json does.
    void raw(const char* k, const std::string& v) {
        key(k);
        out += v;
    }
    // Setting first again keeps a comma from following the brace: open("link"), raw("a", "1"),
    // raw("b", "2"), close(), raw("c", "3") yields "link":{"a":1,"b":2},"c":3.
    void open(const char* k) {
        key(k);
        out += '{';
        first = true;
    }
    // The closed object is itself a member of its parent, so the next key there needs a comma.
    // Depth is not tracked: each open() needs its own close(), and the callers write the outermost
    // braces straight to out.
    void close() {
        out += '}';
        first = false;
    }
};

struct Sample {
    const char* labels;  // e.g. {quantile="0.5"}, or "" for none
    std::string value;
};

// Writes one metric as the Prometheus text format wants it: the HELP and TYPE lines, then all its
// samples in one unbroken group. A sample with the label transport="webrtc" and value 3 becomes
// tarnwick_server_clients{transport="webrtc"} 3. The help text must stay on one line, as a line
// break would end the HELP line early.
void family(std::string& out, const char* name, const char* type, const char* help,
            std::initializer_list<Sample> samples) {
    out += "# HELP ";
    out += name;
    out += ' ';
    out += help;
    out += "\n# TYPE ";
    out += name;
    out += ' ';
    out += type;
    out += '\n';
    for (const Sample& s : samples) {
        out += name;
        out += s.labels;
        out += ' ';
        out += s.value;
        out += '\n';
    }
}

}  // namespace

// ---- the tracker ----

void ServerTelemetryTracker::record_rx(uint64_t bytes) {
    // Each packet counts twice: in the totals, which are not reset here, and in the sums of the
    // running span, which on_tick_complete turns into rates and clears.
    rx_bytes_total += bytes;
    rx_bytes_second += bytes;
    ++rx_packets_total;
    ++rx_packets_second;
}

void ServerTelemetryTracker::record_tx(uint64_t bytes) {
    tx_bytes_total += bytes;
    tx_bytes_second += bytes;
    ++tx_packets_total;
    ++tx_packets_second;
}

void ServerTelemetryTracker::note_rtc_cull_fallback() {
    ++rtc_cull_fallbacks;
    // A repeat restarts the hold instead of adding to it, so the bit shows in the 60 ticks
    // completed after the latest fallback.
    rtc_cull_countdown = kRtcCullHold_ticks;
}

void ServerTelemetryTracker::note_spiral_clamp() {
    ++spiral_clamps;
    spiral_countdown = kSpiralHold_ticks;
}

// Takes running totals and compares them with those of the previous call, so a hold starts only
// when a count grew. The first call merely stores the baseline; otherwise everything counted
// before it would look like a fresh event. A total that drops starts no hold and becomes the new
// baseline.
void ServerTelemetryTracker::observe_input_counters(uint64_t starvation_ticks, uint64_t late_or_dup) {
    if (input_baseline_set) {
        if (starvation_ticks > last_starvation_ticks) starvation_countdown = kInputHold_ticks;
        if (late_or_dup > last_late_or_dup) late_dup_countdown = kInputHold_ticks;
    }
    last_starvation_ticks = starvation_ticks;
    last_late_or_dup = late_or_dup;
    input_baseline_set = true;
}

void ServerTelemetryTracker::on_tick_complete(double tick, double physics, double snapshot, bool backpressured) {
    ++ticks_total;
    tick_us.record(tick);
    physics_us.record(physics);
    snapshot_us.record(snapshot);
    // Strictly above the budget: a tick of exactly 16667 us is not an overrun.
    const bool overrun = tick > kTickBudget_us;  // false for NaN
    if (overrun) ++tick_overruns;
    // The holds are read before the loop below lowers them, so an event noted during this tick
    // shows in it. A hold of 15 is read as 15, 14 and so on down to 1, which sets the bit for 15
    // ticks; reading after the decrement would give 14.
    const bool rtc = rtc_cull_countdown != 0, starve = starvation_countdown != 0;
    const bool dup = late_dup_countdown != 0, spiral = spiral_countdown != 0;
    for (int32_t* c : {&rtc_cull_countdown, &starvation_countdown, &late_dup_countdown, &spiral_countdown}) {
        if (*c > 0) --*c;
    }
    // The order of the tests keeps lround and the cast within range: NaN, infinities, zero and
    // negatives read 0, then 65535 and longer saturate. So 16667.4 gives 16667 and 70000 gives
    // 65535, while positive infinity gives 0 although it counted as an overrun above.
    if (!(std::isfinite(tick) && tick > 0.0)) last_tick_us = 0;
    else if (tick >= 65535.0) last_tick_us = 65535;
    else last_tick_us = static_cast<uint16_t>(std::lround(tick));
    // Rebuilt in full each tick: overrun and backpressure describe this tick alone, the other four
    // bits follow their holds. An overrun during a spiral hold gives 1 + 32 = 33.
    health_flags = static_cast<uint8_t>((overrun ? kHealthOverrun : 0) | (backpressured ? kHealthBackpressure : 0) |
                                        (rtc ? kHealthRtcCull : 0) | (starve ? kHealthInputStarvation : 0) |
                                        (dup ? kHealthLateOrDupInput : 0) | (spiral ? kHealthSpiralClamp : 0));
    // The span is counted in ticks of a sixtieth of a second, not read from a clock. After 60
    // ticks seconds is 1.0, so 120000 bytes received give a rate of 120000; the division matters
    // only if kRateSpan_ticks is changed. The rates stay 0 until the first span ends and then hold
    // the last span's figures.
    if (++ticks_this_second >= kRateSpan_ticks) {
        const double seconds = static_cast<double>(ticks_this_second) / 60.0;
        rx_bytes_per_s = static_cast<double>(rx_bytes_second) / seconds;
        tx_bytes_per_s = static_cast<double>(tx_bytes_second) / seconds;
        rx_packets_per_s = static_cast<double>(rx_packets_second) / seconds;
        tx_packets_per_s = static_cast<double>(tx_packets_second) / seconds;
        // Cleared only after the four divisions have used the sums; the all-time totals are left
        // alone.
        rx_bytes_second = tx_bytes_second = rx_packets_second = tx_packets_second = 0;
        ticks_this_second = 0;
    }
}

// ---- the snapshot ----

void fill_link_stats(const LinkSample* samples, size_t n, ServerTelemetrySnapshot& out) {
    // Zeroed before the early return, so a reused snapshot does not keep old link figures when
    // there are no samples. The return also keeps n = 0 away from the divisions below.
    out.avg_rtt_ms = out.max_rtt_ms = out.avg_rtt_variance_ms = 0.0f;
    out.avg_packet_loss_pct = out.max_packet_loss_pct = 0.0f;
    if (n == 0) return;
    double rtt = 0.0, var = 0.0, loss = 0.0;
    float max_rtt = 0.0f, max_loss = 0.0f;
    // Every sample counts in the divisor, also one that carries only a round trip. Samples of 20
    // ms, variance 4, loss 2 and of 40 ms with zeroes give averages of 30, 2 and 1, and maxima of
    // 40 ms and 2 percent.
    for (size_t i = 0; i < n; ++i) {
        rtt += samples[i].rtt_ms;
        var += samples[i].rtt_variance_ms;
        loss += samples[i].loss_pct;
        // With the running maximum as the first argument, a NaN sample loses the comparison and
        // leaves it unchanged. The same NaN does pass through the sums into the averages, which
        // the formatters print as 0.
        max_rtt = std::max(max_rtt, samples[i].rtt_ms);
        max_loss = std::max(max_loss, samples[i].loss_pct);
    }
    const double d = static_cast<double>(n);
    out.avg_rtt_ms = static_cast<float>(rtt / d);
    out.max_rtt_ms = max_rtt;
    out.avg_rtt_variance_ms = static_cast<float>(var / d);
    out.avg_packet_loss_pct = static_cast<float>(loss / d);
    out.max_packet_loss_pct = max_loss;
}

// Sets only what the tracker knows. The hub tick, regions, clients, link values, input totals,
// vesk fields and refusals keep what out already held, so they have to be filled separately.
void fill_from_tracker(const ServerTelemetryTracker& t, ServerTelemetrySnapshot& out) {
    out.ticks_total = t.ticks_total;
    out.tick_overruns = t.tick_overruns;
    out.spiral_clamps = t.spiral_clamps;
    out.tick = t.tick_us.summary();
    out.physics = t.physics_us.summary();
    out.snapshot_serialize = t.snapshot_us.summary();
    out.snapshot_size = t.snapshot_bytes.summary();
    out.rx_bytes_total = t.rx_bytes_total;
    out.tx_bytes_total = t.tx_bytes_total;
    out.rx_packets_total = t.rx_packets_total;
    out.tx_packets_total = t.tx_packets_total;
    out.rx_bytes_per_s = t.rx_bytes_per_s;
    out.tx_bytes_per_s = t.tx_bytes_per_s;
    out.rx_packets_per_s = t.rx_packets_per_s;
    out.tx_packets_per_s = t.tx_packets_per_s;
    out.rtc_cull_fallbacks = t.rtc_cull_fallbacks;
    out.last_tick_us = t.last_tick_us;
    out.health_flags = t.health_flags;
}

// ---- the formats ----

std::string format_periodic_log_line(const ServerTelemetrySnapshot& s) {
    // Non-finite values would print as nan; the line gets the same zeroes the documents do.
    auto f = [](double v) { return std::isfinite(v) ? v : 0.0; };
    char buf[512];
    // Durations arrive in microseconds and are divided by 1000; rates are divided by 1024, so a KB
    // here is 1024 bytes. The 64-bit counters are cast because %llu takes unsigned long long,
    // which uint64_t need not be. The bytes \xc2\xb1 are the plus-minus sign in UTF-8; a hex
    // escape swallows all hex digits after it, so no digit or letter a to f may follow it
    // directly.
    std::snprintf(buf, sizeof(buf),
                  "[net-telemetry] tick=%u regions=%u clients(udp=%u,rtc=%u,ws=%u) "
                  "tick_ms(p50=%.2f,p95=%.2f,max=%.2f,overruns=%llu) box3d_p95=%.2fms snap_p95=%.0fB "
                  "tx=%.1fKB/s rx=%.1fKB/s rtt=%.1f\xc2\xb1%.1fms loss=%.2f%% inputs(ok=%llu,starve=%llu,dup=%llu) "
                  "vesk(q=%llu,bp=%d)",
                  s.hub_tick, s.active_regions, s.enet_clients, s.webrtc_clients, s.ws_clients,
                  f(s.tick.p50 / 1000.0), f(s.tick.p95 / 1000.0), f(s.tick.peak / 1000.0),
                  static_cast<unsigned long long>(s.tick_overruns), f(s.physics.p95 / 1000.0),
                  f(s.snapshot_size.p95), f(s.tx_bytes_per_s / 1024.0), f(s.rx_bytes_per_s / 1024.0),
                  f(s.avg_rtt_ms), f(s.avg_rtt_variance_ms), f(s.avg_packet_loss_pct),
                  static_cast<unsigned long long>(s.inputs_processed_total),
                  static_cast<unsigned long long>(s.input_starvation_ticks),
                  static_cast<unsigned long long>(s.late_or_dup_inputs),
                  static_cast<unsigned long long>(s.vesk_queue_depth), s.vesk_backpressured ? 1 : 0);
    return buf;
}

std::string format_healthz_json(const ServerTelemetrySnapshot& s, uint16_t protocol_version) {
    JsonWriter w;
    w.out = "{";
    // ok and status are fixed text and say only that the server answered; load has to be read from
    // tick_p95_ms and vesk_backpressured.
    w.raw("ok", "true");
    w.raw("status", "\"ok\"");
    w.raw("service", "\"tarnwick-server\"");
    w.raw("protocol_version", num(protocol_version));
    w.raw("hub_tick", num(s.hub_tick));
    w.raw("active_regions", num(s.active_regions));
    // The first count is widened before adding, so the sum of three 32-bit counts cannot wrap.
    w.raw("clients", num(uint64_t{s.enet_clients} + s.webrtc_clients + s.ws_clients));
    w.raw("tick_p95_ms", ms(s.tick.p95, 3));
    w.raw("vesk_backpressured", flag(s.vesk_backpressured));
    w.out += '}';
    return w.out;
}

std::string format_prometheus_metrics(const ServerTelemetrySnapshot& s, uint16_t protocol_version) {
    constexpr const char* kQ50 = "{quantile=\"0.5\"}";
    constexpr const char* kQ95 = "{quantile=\"0.95\"}";
    constexpr const char* kQ99 = "{quantile=\"0.99\"}";
    std::string o;
    // A starting capacity that saves regrowth, not a limit: the string still grows past it.
    o.reserve(6144);
    family(o, "tarnwick_server_protocol_version", "gauge", "Active wire protocol version.",
           {{"", num(protocol_version)}});
    family(o, "tarnwick_server_ticks_total", "counter", "Total 60 Hz authoritative simulation ticks stepped.",
           {{"", num(s.ticks_total)}});
    family(o, "tarnwick_server_active_regions", "gauge", "Active simulation regions hosted by RegionManager.",
           {{"", num(s.active_regions)}});
    family(o, "tarnwick_server_tick_duration_ms", "gauge",
           "Rolling 60 Hz server tick duration quantiles in milliseconds.",
           {{kQ50, ms(s.tick.p50, 4)}, {kQ95, ms(s.tick.p95, 4)}, {kQ99, ms(s.tick.p99, 4)}});
    family(o, "tarnwick_server_tick_max_ms", "gauge", "Peak all-time 60 Hz server tick duration in milliseconds.",
           {{"", ms(s.tick.peak, 4)}});
    family(o, "tarnwick_server_box3d_step_ms", "gauge",
           "Rolling Box3D physics step duration quantiles in milliseconds.",
           {{kQ50, ms(s.physics.p50, 4)}, {kQ95, ms(s.physics.p95, 4)}});
    family(o, "tarnwick_server_box3d_max_ms", "gauge", "Peak all-time Box3D physics step duration in milliseconds.",
           {{"", ms(s.physics.peak, 4)}});
    family(o, "tarnwick_server_snapshot_serialize_ms", "gauge",
           "Rolling snapshot serialization duration in milliseconds.",
           {{kQ50, ms(s.snapshot_serialize.p50, 4)}, {kQ95, ms(s.snapshot_serialize.p95, 4)}});
    family(o, "tarnwick_server_tick_overruns_total", "counter", "Server ticks exceeding 16.67 ms budget.",
           {{"", num(s.tick_overruns)}});
    family(o, "tarnwick_server_spiral_clamps_total", "counter", "Scheduler catch-up clamps (>100 ms lag).",
           {{"", num(s.spiral_clamps)}});
    family(o, "tarnwick_server_clients", "gauge", "Connected clients by transport.",
           {{"{transport=\"enet_udp\"}", num(s.enet_clients)},
            {"{transport=\"webrtc\"}", num(s.webrtc_clients)},
            {"{transport=\"ws_fallback\"}", num(s.ws_clients)}});
    family(o, "tarnwick_server_rx_bytes_total", "counter", "Total inbound payload bytes received.",
           {{"", num(s.rx_bytes_total)}});
    family(o, "tarnwick_server_tx_bytes_total", "counter", "Total outbound payload bytes transmitted.",
           {{"", num(s.tx_bytes_total)}});
    // The four rates come from the last finished span, so scraping more often than once per span
    // repeats the same figures.
    family(o, "tarnwick_server_rx_bytes_per_second", "gauge", "Rolling 1s inbound throughput bytes/sec.",
           {{"", fixed(s.rx_bytes_per_s, 1)}});
    family(o, "tarnwick_server_tx_bytes_per_second", "gauge", "Rolling 1s outbound throughput bytes/sec.",
           {{"", fixed(s.tx_bytes_per_s, 1)}});
    family(o, "tarnwick_server_rx_packets_per_second", "gauge", "Rolling 1s inbound packet rate.",
           {{"", fixed(s.rx_packets_per_s, 1)}});
    family(o, "tarnwick_server_tx_packets_per_second", "gauge", "Rolling 1s outbound packet rate.",
           {{"", fixed(s.tx_packets_per_s, 1)}});
    family(o, "tarnwick_server_snapshot_bytes", "gauge", "Rolling serialized WorldSnapshotMsg payload bytes.",
           {{kQ50, fixed(s.snapshot_size.p50, 0)}, {kQ95, fixed(s.snapshot_size.p95, 0)}});
    family(o, "tarnwick_server_snapshot_max_bytes", "gauge", "All-time peak serialized WorldSnapshotMsg bytes.",
           {{"", fixed(s.snapshot_size.peak, 0)}});
    family(o, "tarnwick_server_rtc_16kb_cull_fallbacks_total", "counter",
           "WebRTC snapshots exceeding 16000 B requiring culling.", {{"", num(s.rtc_cull_fallbacks)}});
    family(o, "tarnwick_server_rtt_ms", "gauge", "Mean peer round-trip time in milliseconds.",
           {{"", fixed(s.avg_rtt_ms, 2)}});
    family(o, "tarnwick_server_rtt_variance_ms", "gauge", "Mean peer RTT variance in milliseconds.",
           {{"", fixed(s.avg_rtt_variance_ms, 2)}});
    // The snapshot holds percent while this family is a ratio, hence the division: 2.5 percent
    // prints as 0.02500.
    family(o, "tarnwick_server_packet_loss_ratio", "gauge", "Mean peer packet loss ratio [0..1].",
           {{"", fixed(static_cast<double>(s.avg_packet_loss_pct) / 100.0, 5)}});
    family(o, "tarnwick_server_inputs_processed_total", "counter", "Authoritative ClientInputMsg packets processed.",
           {{"", num(s.inputs_processed_total)}});
    family(o, "tarnwick_server_input_starvation_ticks_total", "counter",
           "Player-ticks with zero fresh client input commands.", {{"", num(s.input_starvation_ticks)}});
    family(o, "tarnwick_server_late_or_dup_inputs_total", "counter",
           "Out-of-order, duplicate, or stale-epoch inputs observed.", {{"", num(s.late_or_dup_inputs)}});
    family(o, "tarnwick_server_vesk_queue_depth", "gauge", "Pending VESK durable sync events in RAM/inbox.",
           {{"", num(s.vesk_queue_depth)}});
    family(o, "tarnwick_server_vesk_backpressured", "gauge", "1 when VESK sync pipeline is backpressured, else 0.",
           {{"", s.vesk_backpressured ? "1" : "0"}});
    // Only the pairs that happened (34 kinds by 8 reasons would be mostly
    // zeroes), and the two that any client can cause, so the family always
    // has a sample and a graph of them starts at zero.
    o += "# HELP tarnwick_server_message_refusals_total Client messages refused by the dispatcher, by kind and "
         "reason.\n"
         "# TYPE tarnwick_server_message_refusals_total counter\n";
    for (size_t k = 0; k < kRefusalKindSlots; ++k) {
        // Starts one past None, which stands for no refusal, so that column is never printed.
        for (size_t r = static_cast<size_t>(DispatchRefusal::None) + 1; r < kDispatchRefusalCount; ++r) {
            const uint64_t n = s.message_refusals.by_kind[k][r];
            // The slot of a value-initialized MsgType stands in for a message without a usable
            // kind; its BadHeader and UnknownKind samples are written even at zero.
            const bool always = k == refusal_kind_slot(MsgType{}) &&
                                (r == static_cast<size_t>(DispatchRefusal::BadHeader) ||
                                 r == static_cast<size_t>(DispatchRefusal::UnknownKind));
            if (n == 0 && !always) continue;
            o += "tarnwick_server_message_refusals_total{kind=\"";
            // Both labels go between the quotes unescaped, so their text must not hold a quote, a
            // backslash or a line break.
            o += msg_kind_label(k);
            o += "\",reason=\"";
            o += dispatch_refusal_label(static_cast<DispatchRefusal>(r));
            o += "\"} ";
            o += num(n);
            o += '\n';
        }
    }
    o += "# HELP tarnwick_server_refusals_total Connections, requests and frames refused, by reason.\n"
         "# TYPE tarnwick_server_refusals_total counter\n";
    // Unlike the message refusals above, each reason gets a sample even at zero, so the set of
    // series stays the same from one scrape to the next.
    for (size_t i = 0; i < kRefusalReasonCount; ++i) {
        o += "tarnwick_server_refusals_total{reason=\"";
        o += refusal_label(static_cast<Refusal>(i));
        o += "\"} ";
        o += num(s.refusals[i]);
        o += '\n';
    }
    return o;
}

// Field names and nesting are what clients of this document parse, so renaming or moving one
// breaks them. Times have 3 decimals here against 4 in the Prometheus text.
std::string format_server_telemetry_json(const ServerTelemetrySnapshot& s, uint16_t protocol_version) {
    JsonWriter w;
    w.out = "{";
    w.raw("ok", "true");
    w.raw("protocol_version", num(protocol_version));
    w.raw("hub_tick", num(s.hub_tick));
    w.raw("active_regions", num(s.active_regions));
    w.raw("ticks_total", num(s.ticks_total));
    w.open("tick_ms");
    w.raw("mean", ms(s.tick.mean, 3));
    w.raw("p50", ms(s.tick.p50, 3));
    w.raw("p95", ms(s.tick.p95, 3));
    w.raw("p99", ms(s.tick.p99, 3));
    w.raw("max", ms(s.tick.peak, 3));
    w.close();
    w.open("box3d_ms");
    w.raw("p50", ms(s.physics.p50, 3));
    w.raw("p95", ms(s.physics.p95, 3));
    w.raw("max", ms(s.physics.peak, 3));
    w.close();
    w.open("snapshot_serialize_ms");
    w.raw("p50", ms(s.snapshot_serialize.p50, 3));
    w.raw("p95", ms(s.snapshot_serialize.p95, 3));
    w.raw("max", ms(s.snapshot_serialize.peak, 3));
    w.close();
    // The count follows kTickBudget_us, 16.667 ms, so a tick of 16.5 ms is not in it.
    w.raw("tick_overruns_gt_16ms", num(s.tick_overruns));
    w.raw("spiral_clamps_gt_100ms", num(s.spiral_clamps));
    w.open("clients");
    w.raw("enet_udp", num(s.enet_clients));
    w.raw("webrtc_unreliable", num(s.webrtc_clients));
    w.raw("ws_tcp_fallback", num(s.ws_clients));
    w.close();
    w.open("traffic");
    w.raw("rx_bytes_total", num(s.rx_bytes_total));
    w.raw("tx_bytes_total", num(s.tx_bytes_total));
    w.raw("rx_bytes_per_s", fixed(s.rx_bytes_per_s, 1));
    w.raw("tx_bytes_per_s", fixed(s.tx_bytes_per_s, 1));
    w.raw("rx_pkts_per_s", fixed(s.rx_packets_per_s, 1));
    w.raw("tx_pkts_per_s", fixed(s.tx_packets_per_s, 1));
    w.raw("snapshot_bytes_p50", fixed(s.snapshot_size.p50, 0));
    w.raw("snapshot_bytes_p95", fixed(s.snapshot_size.p95, 0));
    w.raw("snapshot_bytes_max", fixed(s.snapshot_size.peak, 0));
    w.raw("rtc_16kb_cull_fallbacks", num(s.rtc_cull_fallbacks));
    w.close();
    w.open("link");
    w.raw("avg_rtt_ms", fixed(s.avg_rtt_ms, 2));
    w.raw("max_rtt_ms", fixed(s.max_rtt_ms, 2));
    w.raw("avg_rtt_variance_ms", fixed(s.avg_rtt_variance_ms, 2));
    // Loss stays in percent here, unlike the ratio in the Prometheus text: 2.5 percent prints as
    // 2.500.
    w.raw("avg_packet_loss_pct", fixed(s.avg_packet_loss_pct, 3));
    w.raw("max_packet_loss_pct", fixed(s.max_packet_loss_pct, 3));
    w.close();
    w.open("inputs");
    w.raw("processed_total", num(s.inputs_processed_total));
    w.raw("starvation_ticks", num(s.input_starvation_ticks));
    w.raw("late_or_dup", num(s.late_or_dup_inputs));
    w.close();
    w.open("vesk");
    w.raw("enabled", flag(s.vesk_enabled));
    w.raw("queue_depth", num(s.vesk_queue_depth));
    w.raw("backpressured", flag(s.vesk_backpressured));
    w.raw("flushed_total", num(s.vesk_flushed_total));
    w.raw("dead_lettered_total", num(s.vesk_dead_lettered_total));
    w.close();
    // The HealthBit set as one decimal number: 5 means overrun (1) plus WebRTC cull (4).
    w.raw("health_flags", num(s.health_flags));
    w.out += '}';
    return w.out;
}

}  // namespace tw::telemetry
