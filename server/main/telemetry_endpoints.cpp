/*
 * Answers one HTTP request with the health document, the Prometheus text or the telemetry JSON.
 * metrics_http_handler checks the method, takes one snapshot, then checks the path and last the
 * right to read it, so 405, 404 and 401 are decided in that order. metrics_bearer_matches settles
 * the last step when a token is set.
 */
#include "server/main/telemetry_endpoints.h"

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
    // Without this, an unset token would match the bare prefix with nothing after it.
    if (token.empty()) return false;
    // Exactly the scheme, one space and the token: nothing looser is taken.
    if (authorization.size() != kBearerPrefix.size() + token.size()) return false;
    if (authorization.substr(0, kBearerPrefix.size()) != kBearerPrefix) return false;
    // Every byte of the token is compared and the differences combined, so
    // the time taken does not tell where the first wrong byte lies.
    const std::string_view presented = authorization.substr(kBearerPrefix.size());
    uint8_t diff = 0;
    // The length check above makes presented exactly as long as token, so both indexes stay in
    // range.
    for (size_t i = 0; i < token.size(); ++i) {
        diff = static_cast<uint8_t>(diff | (static_cast<uint8_t>(presented[i]) ^ static_cast<uint8_t>(token[i])));
    }
    return diff == 0;
}

WsHttpResponse metrics_http_handler(std::string_view method, std::string_view path, std::string_view authorization,
                                    bool direct_loopback, const MetricsAccess& access,
                                    const TelemetrySnapshotSource& snapshot, uint16_t protocol_version) {
    if (method != "GET" && method != "HEAD") {
        return respond(405, "Method Not Allowed", "application/json",
                       "{\"ok\":false,\"error\":\"method_not_allowed\"}");
    }
    // Taken ahead of the path check, so a 404 or 401 also costs one snapshot.
    const telemetry::ServerTelemetrySnapshot s = snapshot();
    if (path == "/" || path == "/healthz") {
        return respond(200, "OK", kJson, telemetry::format_healthz_json(s, protocol_version));
    }
    // Paths are compared whole, so /metrics/ gets 404.
    if (path != "/metrics" && path != "/api/telemetry") {
        return respond(404, "Not Found", kJson, "{\"ok\":false,\"error\":\"not_found\"}");
    }
    // A set token overrides the loopback allowance: a local peer then needs it too. With no token
    // and the allowance off, no request passes.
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
