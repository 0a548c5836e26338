#pragma once
// JSON of the client's network telemetry and its incident record, for the QA
// state, the diagnostics export and the end-of-session report. The keys are
// the records' field names. Every number is finite (a value that is not is
// written as 0), every text is escaped, and the output has a fixed ceiling:
// the records are fixed in size and the incident list holds at most 16.
#include <cstddef>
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

// {"active":"Healthy","active_kind":0,"counts":{...},"incidents":[...]}: the
// recorded incidents newest first.
std::string write_incident_json(const DualNetCorrelator& c);

}  // namespace tw::telemetry
