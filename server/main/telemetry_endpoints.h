#pragma once
// The read-only HTTP documents on the WebSocket port: "/" and "/healthz"
// open to all, "/metrics" (Prometheus text) and "/api/telemetry" only to a
// bearer of the metrics token, or, without a token, to a direct loopback
// peer when the loopback allowance is on.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "server/main/server_telemetry.h"
#include "server/main/ws_server.h"

namespace tw {

struct MetricsAccess {
    std::string token;          // secret: never logged; empty = no token
    bool allow_loopback = false;
};

using TelemetrySnapshotSource = std::function<telemetry::ServerTelemetrySnapshot()>;

// Routes one request; `snapshot` is called once for a GET or HEAD and never otherwise.
WsHttpResponse metrics_http_handler(std::string_view method, std::string_view path, std::string_view authorization,
                                    bool direct_loopback, const MetricsAccess& access,
                                    const TelemetrySnapshotSource& snapshot, uint16_t protocol_version);

// The only Authorization value that opens the metrics: "Bearer ", then the token.
inline constexpr std::string_view kBearerPrefix = "Bearer ";

// Exactly kBearerPrefix followed by the token (the scheme's letter case and
// the single space count); the token's bytes compared in constant time.
bool metrics_bearer_matches(std::string_view authorization, std::string_view token);

}  // namespace tw
