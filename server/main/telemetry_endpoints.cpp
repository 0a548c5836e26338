#include "server/main/telemetry_endpoints.h"

#include "server/main/ws_reader.h"
#include "shared/base/sha256.h"

namespace tw {

namespace {

constexpr const char* kJson = "application/json; charset=utf-8";

WsHttpResponse respond(int status, const char* reason, std::string content_type, std::string body) {
    WsHttpResponse r;
    r.status = status;
    r.reason = reason;
    r.content_type = std::move(content_type);
    r.body = std::move(body);
    return r;
}

}  // namespace

bool metrics_bearer_matches(std::string_view authorization, std::string_view token) {
    if (token.empty()) return false;
    // The scheme is case-insensitive (RFC 9110); one or more spaces follow it.
    constexpr std::string_view kBearer = "bearer";
    const size_t space = authorization.find(' ');
    if (space == std::string_view::npos || !ascii_iequals(authorization.substr(0, space), kBearer)) return false;
    std::string_view presented = authorization.substr(space);
    while (!presented.empty() && presented.front() == ' ') presented.remove_prefix(1);
    // Digests of both sides are compared whole: neither the bytes nor the
    // length of the token show in the time taken.
    return constant_time_equal(sha256(presented), sha256(token));
}

WsHttpResponse metrics_http_handler(std::string_view method, std::string_view path, std::string_view authorization,
                                    bool direct_loopback, const MetricsAccess& access,
                                    const TelemetrySnapshotSource& snapshot, uint16_t protocol_version) {
    if (method != "GET" && method != "HEAD") {
        return respond(405, "Method Not Allowed", "application/json",
                       "{\"ok\":false,\"error\":\"method_not_allowed\"}");
    }
    const telemetry::ServerTelemetrySnapshot s = snapshot();
    if (path == "/" || path == "/healthz") {
        return respond(200, "OK", kJson, telemetry::format_healthz_json(s, protocol_version));
    }
    if (path != "/metrics" && path != "/api/telemetry") {
        return respond(404, "Not Found", kJson, "{\"ok\":false,\"error\":\"not_found\"}");
    }
    const bool allowed = access.token.empty() ? (access.allow_loopback && direct_loopback)
                                              : metrics_bearer_matches(authorization, access.token);
    if (!allowed) return respond(401, "Unauthorized", kJson, "{\"ok\":false,\"error\":\"unauthorized\"}");
    if (path == "/metrics") {
        return respond(200, "OK", "text/plain; version=0.0.4; charset=utf-8",
                       telemetry::format_prometheus_metrics(s, protocol_version));
    }
    return respond(200, "OK", kJson, telemetry::format_server_telemetry_json(s, protocol_version));
}

}  // namespace tw
