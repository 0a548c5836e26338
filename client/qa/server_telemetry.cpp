/*
 * Reads a server's telemetry JSON strictly and runs the background poll that fetches it. The
 * parser first checks the grammar of the whole body, then looks up known keys by scanning the same
 * text, so no document tree is built. On the poll side, a worker thread makes one request, parses
 * the answer and leaves a view in `pending` under the mutex. A later poll step on the calling
 * thread moves that view into place and, when one is due, starts the next worker. The `busy` flag
 * keeps workers from overlapping, and `stop` ends the cycle and makes a late worker drop its
 * result.
 */
#include "client/qa/server_telemetry.h"

#include "shared/net/http_request.h"
#include "client/main/client_app.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace tw::telemetry {

namespace detail_json {

namespace {

// The largest 64-bit value has 20 digits and the validator refuses leading zeros, so this bound
// turns away no number that would fit.
constexpr size_t kMaxU64Digits = 31;
constexpr size_t kMaxNumberBytes = 47;
// The ceiling for the float fields; negative values are refused by the same test in
// read_nonneg_f32.
constexpr double kMaxNonNegative = 1e15;

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// A scalar has to be followed by one of these, which is what stops "true1" or "12abc" from being
// read as a shorter valid value.
bool ends_value(char c) { return is_ws(c) || c == ',' || c == '}' || c == ']'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

void skip_ws(std::string_view t, size_t& pos) {
    while (pos < t.size() && is_ws(t[pos])) ++pos;
}

// `pos` must not be past the end, or substr throws. Near the end substr returns fewer characters,
// so a cut-off word such as "tru" simply compares unequal.
bool skip_literal(std::string_view t, size_t& pos, std::string_view word) {
    if (t.substr(pos, word.size()) != word) return false;
    pos += word.size();
    return true;
}

// The position of the key's value in `text`, or false (the value text then
// starts at `pos`).
bool value_at(std::string_view text, std::string_view key, std::string_view& value) {
    // The value view runs to the end of the text, not to the end of the value: each reader finds
    // its own end and still sees the character that follows.
    size_t pos = 0;
    if (!find_top_level_value(text, key, pos)) return false;
    value = text.substr(pos);
    return true;
}

}  // namespace

// Walks the text once, counting open braces and brackets, and takes a string as a key only
// directly inside the outer object and before a colon. In {"a":{"ok":1},"ok":true} the inner "ok"
// is met at brace depth 2 and passed over. With duplicate keys the first one wins. Keys are
// compared as spelled, without decoding escapes.
bool find_top_level_value(std::string_view text, std::string_view key, size_t& pos) {
    // Positions are reported in `text`, so the trim only narrows the scan.
    size_t b = 0, e = text.size();
    while (b < e && is_ws(text[b])) ++b;
    while (e > b && is_ws(text[e - 1])) --e;
    if (e - b < 2 || text[b] != '{' || text[e - 1] != '}') return false;
    int obj = 0, arr = 0;
    for (size_t i = b; i < e; ++i) {
        const char c = text[i];
        if (c == '"') {
            const size_t start = i + 1;
            size_t j = start;
            while (j < e && text[j] != '"') j += text[j] == '\\' ? 2 : 1;
            // An escape advances by two, so `j` can step past the end as well as land on it; both
            // mean an unclosed string.
            if (j >= e) return false;  // the text ends inside a string
            // Jumping to the closing quote keeps braces and brackets inside strings out of the
            // depth counts.
            i = j;
            if (obj != 1 || arr != 0) continue;
            size_t k = j + 1;
            while (k < e && is_ws(text[k])) ++k;
            // A string value equal to the key is not followed by a colon, so it cannot be mistaken
            // for the key.
            if (k >= e || text[k] != ':') continue;
            if (text.substr(start, j - start) != key) continue;
            ++k;
            while (k < e && is_ws(text[k])) ++k;
            if (k >= e) return false;
            pos = k;
            return true;
        }
        if (c == '{') ++obj;
        else if (c == '}') --obj;
        else if (c == '[') ++arr;
        else if (c == ']') --arr;
    }
    return false;
}

// Like the other scalar readers, writes `out` only on kFound, so the caller's default survives an
// absent or malformed value.
int read_bool(std::string_view text, std::string_view key, bool& out) {
    std::string_view v;
    if (!value_at(text, key, v)) return kAbsent;
    bool b = false;
    size_t n = 0;
    if (v.substr(0, 4) == "true") {
        b = true;
        n = 4;
    } else if (v.substr(0, 5) == "false") {
        n = 5;
    } else {
        return kMalformed;
    }
    // Inside an object something must follow the value, at least the closing brace, so reaching
    // the end of the text counts as malformed.
    if (n >= v.size() || !ends_value(v[n])) return kMalformed;
    out = b;
    return kFound;
}

// Takes plain digits only: a sign, a fraction or an exponent leaves a character that ends_value
// refuses, so 5.0 and 5e3 are malformed here.
int read_u64(std::string_view text, std::string_view key, uint64_t& out) {
    std::string_view v;
    if (!value_at(text, key, v)) return kAbsent;
    size_t n = 0;
    while (n < v.size() && is_digit(v[n])) ++n;
    if (n == 0 || n > kMaxU64Digits || n >= v.size() || !ends_value(v[n])) return kMalformed;
    uint64_t r = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint64_t d = static_cast<uint64_t>(v[i] - '0');
        // Tests for overflow before multiplying. With r at 1844674407370955161, a next digit of 5
        // gives exactly the 64-bit maximum and passes, while 6 lowers the limit to
        // 1844674407370955160 and is refused.
        if (r > (std::numeric_limits<uint64_t>::max() - d) / 10) return kMalformed;
        r = r * 10 + d;
    }
    out = r;
    return kFound;
}

int read_number(std::string_view text, std::string_view key, double& out) {
    std::string_view v;
    if (!value_at(text, key, v)) return kAbsent;
    size_t n = 0;
    // The loop may count one character beyond the limit, so that a 48-character run is told apart
    // from one of exactly 47 and refused below.
    while (n < v.size() && n <= kMaxNumberBytes &&
           (is_digit(v[n]) || v[n] == '+' || v[n] == '-' || v[n] == '.' || v[n] == 'e' || v[n] == 'E')) {
        ++n;
    }
    // strtod would accept a leading plus, which JSON does not allow, so it is refused by hand.
    if (n == 0 || n > kMaxNumberBytes || v[0] == '+' || n >= v.size() || !ends_value(v[n])) return kMalformed;
    char buf[kMaxNumberBytes + 1];
    // strtod needs a terminated string and a string_view has no terminator, hence the copy; the
    // length check above leaves room for the final zero byte.
    std::memcpy(buf, v.data(), n);
    buf[n] = '\0';
    char* end = nullptr;
    errno = 0;
    const double d = std::strtod(buf, &end);
    // strtod has to consume the whole run, which refuses "1-2" or "1e". A value such as 1e999 is
    // caught by the range error.
    if (end != buf + n || errno == ERANGE || !std::isfinite(d)) return kMalformed;
    out = d;
    return kFound;
}

int read_nonneg_f32(std::string_view text, std::string_view key, float& out) {
    double d = 0;
    const int r = read_number(text, key, d);
    if (r != kFound) return r;
    // Written as a negated range so that a NaN would fail it too.
    if (!(d >= 0.0 && d <= kMaxNonNegative) || !std::isfinite(static_cast<float>(d))) return kMalformed;
    out = static_cast<float>(d);
    return kFound;
}

// Finds the brace that closes the object and returns a view into `text`, braces included, so
// find_top_level_value can search the slice as an object of its own. The slice is valid only as
// long as the text behind it. `out` is emptied first, so absent and malformed both leave it empty.
int slice_subobject(std::string_view text, std::string_view key, std::string_view& out) {
    out = {};
    std::string_view v;
    if (!value_at(text, key, v)) return kAbsent;
    if (v.empty() || v[0] != '{') return kMalformed;
    int depth = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        const char c = v[i];
        if (c == '"') {
            ++i;
            while (i < v.size() && v[i] != '"') i += v[i] == '\\' ? 2 : 1;
            if (i >= v.size()) return kMalformed;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth == 0) {
            // Depth drops at each closing brace because the decrement sits in the condition; only
            // the one matching the first brace gets here.
            out = v.substr(0, i + 1);
            return kFound;
        }
    }
    return kMalformed;
}

// On success `pos` is just past the closing quote. On failure it may stop partway, which is
// harmless to validate_json_value because it gives up at the first failure.
bool skip_json_string(std::string_view t, size_t& pos) {
    if (pos >= t.size() || t[pos] != '"') return false;
    ++pos;
    while (pos < t.size()) {
        // Read as unsigned so that UTF-8 bytes from 0x80 up are not negative and taken for control
        // characters.
        const unsigned char c = static_cast<unsigned char>(t[pos]);
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c < 0x20) return false;
        if (c != '\\') {
            ++pos;
            continue;
        }
        if (++pos >= t.size()) return false;
        const char e = t[pos];
        if (e == 'u') {
            for (int k = 1; k <= 4; ++k) {
                if (pos + k >= t.size() || !is_hex(t[pos + k])) return false;
            }
            // `pos` stands on the 'u', so five steps pass it and its four hex digits.
            pos += 5;
        } else if (std::strchr("\"\\/bfnrt", e) != nullptr && e != '\0') {
            ++pos;
        } else {
            return false;
        }
    }
    return false;
}

// Follows the JSON number grammar: "-0.5e+3" passes, while "01", "1.", "-" and "1e" fail. `pos`
// moves only on success.
bool skip_json_number(std::string_view t, size_t& pos) {
    size_t p = pos;
    if (p < t.size() && t[p] == '-') ++p;
    if (p >= t.size() || !is_digit(t[p])) return false;
    if (t[p] == '0') {
        ++p;
        if (p < t.size() && is_digit(t[p])) return false;
    } else {
        while (p < t.size() && is_digit(t[p])) ++p;
    }
    if (p < t.size() && t[p] == '.') {
        ++p;
        if (p >= t.size() || !is_digit(t[p])) return false;
        while (p < t.size() && is_digit(t[p])) ++p;
    }
    if (p < t.size() && (t[p] == 'e' || t[p] == 'E')) {
        ++p;
        if (p < t.size() && (t[p] == '+' || t[p] == '-')) ++p;
        if (p >= t.size() || !is_digit(t[p])) return false;
        while (p < t.size() && is_digit(t[p])) ++p;
    }
    pos = p;
    return true;
}

// Recursive descent over one value; `pos` ends just past it and anything after it is left to the
// caller to judge. Containers pass depth + 1 down, so the depth limit also bounds the recursion on
// hostile nesting.
bool validate_json_value(std::string_view t, size_t& pos, int depth) {
    if (depth > kTelemetryMaxDepth) return false;
    skip_ws(t, pos);
    if (pos >= t.size()) return false;
    const char c = t[pos];
    if (c == '"') return skip_json_string(t, pos);
    if (c == '-' || is_digit(c)) return skip_json_number(t, pos);
    if (c == 't') return skip_literal(t, pos, "true");
    if (c == 'f') return skip_literal(t, pos, "false");
    if (c == 'n') return skip_literal(t, pos, "null");
    if (c != '[' && c != '{') return false;
    const bool object = c == '{';
    const char close = object ? '}' : ']';
    ++pos;
    skip_ws(t, pos);
    // An empty container is handled here because the loop below demands an element first; that is
    // also why a trailing comma, as in [1,], is refused.
    if (pos < t.size() && t[pos] == close) {
        ++pos;
        return true;
    }
    while (true) {
        if (object) {
            skip_ws(t, pos);
            if (!skip_json_string(t, pos)) return false;
            skip_ws(t, pos);
            if (pos >= t.size() || t[pos] != ':') return false;
            ++pos;
        }
        if (!validate_json_value(t, pos, depth + 1)) return false;
        skip_ws(t, pos);
        if (pos >= t.size()) return false;
        if (t[pos] == close) {
            ++pos;
            return true;
        }
        if (t[pos] != ',') return false;
        ++pos;
    }
}

}  // namespace detail_json

namespace {

using namespace detail_json;

constexpr uint64_t kMaxU32 = 4294967295ull;
constexpr uint64_t kMaxHealthFlags = 255;

// One group of reads; false when a read found a malformed value.
struct Reader {
    std::string_view text;
    bool ok = true;
    void f32(std::string_view key, float& field) { ok = ok && read_nonneg_f32(text, key, field) != kMalformed; }
    void u64(std::string_view key, uint64_t& field) { ok = ok && read_u64(text, key, field) != kMalformed; }
    void u32(std::string_view key, uint32_t& field) {
        uint64_t v = 0;
        const int r = ok ? read_u64(text, key, v) : kMalformed;
        // A value such as 4294967296 fails the whole group and is not cut down to 0.
        if (r == kMalformed || v > kMaxU32) ok = false;
        else if (r == kFound) field = static_cast<uint32_t>(v);
    }
    void flag(std::string_view key, bool& field) { ok = ok && read_bool(text, key, field) != kMalformed; }
};

// The sub-object's reads; an absent object leaves its fields alone.
template <typename Fn>
bool in_object(std::string_view body, std::string_view key, Fn&& fn) {
    std::string_view slice;
    const int r = slice_subobject(body, key, slice);
    if (r == kMalformed) return false;
    if (r == kAbsent) return true;
    Reader rd{slice};
    fn(rd);
    return rd.ok;
}

}  // namespace

// Works on a local view and copies it out at the very end, so a refusal at any step leaves the
// cleared `out` in place. "ok" and "hub_tick" are required; the other fields and groups may be
// absent, but a malformed one refuses the whole body.
bool parse_server_telemetry_json(std::string_view body, RemoteServerTelemetryView& out, double polled_at_s) {
    out = RemoteServerTelemetryView{};
    if (body.size() < kTelemetryBodyMin || body.size() > kTelemetryBodyMax) return false;
    std::string_view t = body;
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t' || t.front() == '\n' || t.front() == '\r')) {
        t.remove_prefix(1);
    }
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\n' || t.back() == '\r')) {
        t.remove_suffix(1);
    }
    if (t.size() < 2 || t.front() != '{' || t.back() != '}') return false;
    size_t pos = 0;
    // The position check refuses text after the first complete value, such as {} {}.
    if (!validate_json_value(t, pos, 0) || pos != t.size()) return false;

    RemoteServerTelemetryView v;
    bool ok_flag = false;
    if (read_bool(t, "ok", ok_flag) != kFound || !ok_flag) return false;
    uint64_t hub_tick = 0;
    if (read_u64(t, "hub_tick", hub_tick) != kFound || hub_tick > kMaxU32) return false;
    v.hub_tick = static_cast<uint32_t>(hub_tick);
    Reader top{t};
    top.u32("active_regions", v.active_regions);
    top.u64("ticks_total", v.ticks_total);
    top.u64("tick_overruns_gt_16ms", v.tick_overruns);
    top.u64("spiral_clamps_gt_100ms", v.spiral_clamps);
    uint64_t health = 0;
    top.u64("health_flags", health);
    if (!top.ok || health > kMaxHealthFlags) return false;
    v.health_flags = static_cast<uint8_t>(health);
    // The groups are chained with &&, so reading stops at the first malformed one.
    const bool ok =
        in_object(t, "tick_ms",
                  [&](Reader& r) {
                      r.f32("p50", v.tick_p50_ms);
                      r.f32("p95", v.tick_p95_ms);
                      r.f32("p99", v.tick_p99_ms);
                      r.f32("max", v.tick_max_ms);
                  }) &&
        in_object(t, "box3d_ms",
                  [&](Reader& r) {
                      r.f32("p50", v.box3d_p50_ms);
                      r.f32("p95", v.box3d_p95_ms);
                      r.f32("max", v.box3d_max_ms);
                  }) &&
        in_object(t, "snapshot_serialize_ms",
                  [&](Reader& r) {
                      r.f32("p95", v.serialize_p95_ms);
                      r.f32("max", v.serialize_max_ms);
                  }) &&
        in_object(t, "clients",
                  [&](Reader& r) {
                      r.u32("enet_udp", v.clients_enet_udp);
                      r.u32("webrtc_unreliable", v.clients_webrtc);
                      r.u32("ws_tcp_fallback", v.clients_ws);
                  }) &&
        in_object(t, "traffic",
                  [&](Reader& r) {
                      r.f32("rx_bytes_per_s", v.rx_bytes_per_s);
                      r.f32("tx_bytes_per_s", v.tx_bytes_per_s);
                      r.f32("rx_pkts_per_s", v.rx_pkts_per_s);
                      r.f32("tx_pkts_per_s", v.tx_pkts_per_s);
                      r.f32("snapshot_bytes_p95", v.snapshot_bytes_p95);
                      r.f32("snapshot_bytes_max", v.snapshot_bytes_max);
                      r.u64("rtc_16kb_cull_fallbacks", v.rtc_cull_fallbacks);
                  }) &&
        in_object(t, "link",
                  [&](Reader& r) {
                      r.f32("avg_rtt_ms", v.avg_rtt_ms);
                      r.f32("max_rtt_ms", v.max_rtt_ms);
                      r.f32("avg_packet_loss_pct", v.avg_packet_loss_pct);
                  }) &&
        in_object(t, "inputs",
                  [&](Reader& r) {
                      r.u64("processed_total", v.inputs_processed);
                      r.u64("starvation_ticks", v.input_starvation_ticks);
                      r.u64("late_or_dup", v.late_or_dup_inputs);
                  }) &&
        in_object(t, "vesk", [&](Reader& r) {
            r.flag("enabled", v.vesk_enabled);
            r.flag("backpressured", v.vesk_backpressured);
            r.u64("queue_depth", v.vesk_queue_depth);
            r.u64("dead_lettered_total", v.vesk_dead_lettered);
        });
    if (!ok) return false;
    v.reachable = true;
    v.polled_at_s = polled_at_s;
    out = v;
    return true;
}

}  // namespace tw::telemetry

namespace tw::qa {

namespace {

// Runs on the worker thread and uses its own copies of the address and token. `p` must outlive it,
// which the join in the destructor ensures.
void run_worker(ServerTelemetryPoll* p, std::string url, std::string token, double started_s) {
    PocketHttpRequest req;
    req.method = "GET";
    req.base_url = std::move(url);
    req.path = kTelemetryPath;
    req.bearer_token = std::move(token);
    req.timeout_ms = kTelemetryTimeout_ms;
    const platform::UpdateHttpResponse r = pocket_http_request(req, &p->stop);
    if (!p->stop.load(std::memory_order_acquire)) {
        // A failed request or a status other than 200 leaves this view at its defaults and it is
        // still published, which is how an unreachable server shows up.
        telemetry::RemoteServerTelemetryView view;
        if (r.ok && r.status == 200) telemetry::parse_server_telemetry_json(r.body, view, started_s);
        std::lock_guard<std::mutex> lock(p->mutex);
        p->pending = view;
        p->pending_ready = true;
    }
    // Cleared last, after the result is in `pending`, so a poll that sees the flag down can join
    // this thread with almost no wait.
    p->busy.store(false, std::memory_order_release);
}

// getenv returns null for an unset variable, and building a std::string from null is undefined.
const char* env_or_empty(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? v : "";
}

}  // namespace

ServerTelemetryPoll& server_telemetry() {
    static ServerTelemetryPoll poll;
    return poll;
}

std::string telemetry_base_url(const char* override_url, const std::string& host, uint16_t game_port) {
    if (override_url != nullptr && override_url[0] != '\0') return override_url;
    if (host != "127.0.0.1" && host != "localhost") return {};
    const uint16_t http_port = static_cast<uint16_t>(game_port + 1u);
    return "http://127.0.0.1:" + std::to_string(http_port);
}

// `force` skips the check for an onlooker and the due time, but not the checks for a running
// worker or for shut-down. A finished reading is handed over on each call, even when no new
// request follows.
void poll_server_telemetry(ServerTelemetryPoll& p, const ClientApp& a, bool force) {
    // 1. Hand over a finished reading.
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        if (p.pending_ready) {
            p.view = p.pending;
            p.pending_ready = false;
        }
    }
    // 2. Only while somebody looks, and not before the next poll is due.
    if (!force && ((!a.qa_inspector_open && a.mcp_port == 0) || a.client_clock < p.next_poll_s)) return;
    // 3. One worker at a time, none after shut-down.
    if (p.busy.load(std::memory_order_acquire) || p.stop.load(std::memory_order_acquire)) return;
    // 4. Where to ask.
    std::string url = telemetry_base_url(std::getenv(kTelemetryUrlEnv), a.server_host, a.server_port);
    // Leaves before the due time is moved, so the address is worked out again on the next call.
    if (url.empty()) return;
    // 5-8. The next due time, the last worker joined, the token, the worker.
    p.next_poll_s = a.client_clock + kTelemetryPollInterval_s;
    // The last worker has cleared `busy` but its thread object is still joinable, and assigning
    // over a joinable std::thread ends the program.
    if (p.thread.joinable()) p.thread.join();
    // Set before the thread starts; set afterwards, it could overwrite the false of a worker that
    // had already finished and block further polls.
    p.busy.store(true, std::memory_order_release);
    try {
        p.thread = std::thread(run_worker, &p, std::move(url), std::string(env_or_empty(kMetricsTokenEnv)),
                               a.client_clock);
    } catch (const std::system_error&) {
        p.busy.store(false, std::memory_order_release);  // no worker: the next due poll tries again
    }
}

// The flag goes up before the join so that a worker still in its request finds it set. A second
// call does nothing more, since the thread is no longer joinable.
void stop_server_telemetry(ServerTelemetryPoll& p) {
    p.stop.store(true, std::memory_order_release);
    if (p.thread.joinable()) p.thread.join();
}

}  // namespace tw::qa

namespace tw {

void qa_poll_remote_server_telemetry(bool force) { qa::poll_server_telemetry(qa::server_telemetry(), g_app, force); }

}  // namespace tw
