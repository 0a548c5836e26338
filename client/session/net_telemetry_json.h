#pragma once
// JSON of the client's network telemetry and its incident record, for the QA
// state, the diagnostics export and the end-of-session report. The keys are
// the records' field names. Every number is finite (a value that is not is
// written as 0), every text is escaped, and the output has a fixed ceiling:
// the records are fixed in size and the incident list holds at most 16.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "client/session/net_telemetry.h"

namespace tw::telemetry {

// Longest text either writer produces; the writers reserve it once.
inline constexpr size_t kNetTelemetryJsonMaxBytes = 4096;

// Appends `text` as a JSON string (quotes included): quote, backslash and
// control characters escaped, bytes that are not valid UTF-8 replaced by
// U+FFFD, and at most `max_bytes` of the input read.
void append_json_string(std::string& out, const char* text, size_t max_bytes = 256);

// {"transport":1,"rtt_ms":...,"pred_err":{...},...}: every field of the snapshot
// in its order, the window summaries as objects, server_tick_ms in milliseconds.
std::string write_net_telemetry_json(const ClientNetTelemetrySnapshot& s);

// "%.*f" of the value with that many decimals, "0" when it is not finite.
inline std::string fixed_json_number(double v, int decimals) {
    if (!std::isfinite(v)) return "0";
    char b[64];
    std::snprintf(b, sizeof b, "%.*f", decimals, v);
    return b;
}

// One JSON object written key by key, as the QA tools write theirs: a float
// with a fixed number of decimals ("%.*f"), "0" for a value that is not
// finite; names and raw values copied as they are; no whitespace.
struct FixedJsonObject {
    std::string s = "{";
    void key(const char* k) {
        if (s.size() > 1) s += ',';
        s += '"';
        s += k;
        s += "\":";
    }
    void num(const char* k, double v, int decimals) {
        key(k);
        s += fixed_json_number(v, decimals);
    }
    void u(const char* k, uint64_t v) {
        key(k);
        s += std::to_string(v);
    }
    void i(const char* k, int64_t v) {
        key(k);
        s += std::to_string(v);
    }
    void b(const char* k, bool v) {
        key(k);
        s += v ? "true" : "false";
    }
    void name(const char* k, const char* v) {
        key(k);
        s += '"';
        s += v;
        s += '"';
    }
    void raw(const char* k, const std::string& v) {
        key(k);
        s += v;
    }
    std::string done() { return s + "}"; }
};

// The client network object of the QA tools and the support report: the
// transport by name, then fixed decimals per key ("%.*f", "0" when not
// finite), no whitespace.
const char* transport_json_name(uint8_t kind);  // "ENetUDP" for unknown kinds
std::string format_client_net_telemetry_json(const ClientNetTelemetrySnapshot& s);

// {"active":"Healthy","active_kind":0,"counts":{...},"incidents":[...]}: the
// recorded incidents newest first.
std::string write_incident_json(const DualNetCorrelator& c);

}  // namespace tw::telemetry
