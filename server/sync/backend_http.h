#pragma once
// The worker's requests to the backend, over the shared HTTP(S) service: one
// blocking exchange per request, "Connection: close", no redirects, never
// through a proxy. Plain HTTP is allowed only to a loopback backend (a
// stand-in on the same machine); any other backend is reached over verified
// TLS (the system's authorities, or the bundle SSL_CERT_FILE names), as plain
// HTTP would send the internal secret in clear.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shared/net/http_request.h"

namespace tw {

// Connecting, and any stretch without a byte arriving, is bounded by this.
constexpr int kBackendIoTimeout_ms = 3000;
// Answer bodies past these are withheld: the answer keeps its status, its
// body is empty (a cut JSON document is never handed to a reader).
constexpr size_t kBackendGetCapBytes = 131072;
constexpr size_t kBackendPostCapBytes = 65536;
// A player's stored state (vault, custody stores and ossuary, armory, custom
// classes, quest document) comes to some 130 KiB at the most the server writes
// and the read keeps; the read answer may hold all of it with room to spare.
constexpr size_t kBackendStateReadCapBytes = 512 * 1024;

struct BackendEndpoint {
    std::string host;
    std::string port = "80";
    std::string base_path;        // without trailing "/"
    std::string internal_secret;  // sent on every request; never logged
    bool tls = false;             // https: every request inside a verified TLS session
};

enum class BackendUrlStatus : uint8_t { Ok, Malformed, NotLoopback };

// Splits "http://host[:port][/path]" or "https://..." (port 443 unless
// given). Malformed for another scheme, an empty host or port, or bytes that
// could break a request line or header; NotLoopback for plain HTTP to any
// host but localhost or 127.x.x.x.
BackendUrlStatus parse_backend_url(std::string_view url, BackendEndpoint& out);
bool is_loopback_host(std::string_view host);

// True when the secret can travel in a header (no control bytes).
bool header_value_safe(std::string_view v);

// The full URL of a request path on the endpoint.
std::string backend_url(const BackendEndpoint& ep, std::string_view path);
// The headers of a GET (post false) or of a JSON POST of body_bytes, in
// their order on the wire, Host ("host:port", the port always written)
// first; an empty idempotency key leaves its header out.
std::vector<net::HttpHeader> backend_headers(const BackendEndpoint& ep, bool post, std::string_view idempotency_key,
                                             size_t body_bytes = 0);

// True for a 2xx answer. body may be null; status is 0 whenever no answer
// arrived (no connection, TLS refused, time-out). An answer whose body passes
// the cap keeps its status with an empty body.
bool get_json_http(const BackendEndpoint& ep, std::string_view path, int& status, std::string* body);
bool post_json_http(const BackendEndpoint& ep, std::string_view path, std::string_view json,
                    std::string_view idempotency_key, int& status, std::string* body,
                    size_t cap = kBackendPostCapBytes);

// Where a durable item goes: the route its key prefix names.
struct SyncRoute {
    std::string path;
    std::string idempotency_key;  // empty: the header is left out
    bool read_answer = false;     // the answer body is asked for
};
SyncRoute route_for_sync_key(std::string_view key);

// A value for a request path: [A-Za-z0-9_-] as they stand, every other byte
// percent-encoded, so outside text can never add a path segment or query.
std::string path_segment_escape(std::string_view v);

// answer (may be null) receives the body only for the routes whose answer is
// read. As above, an answer whose body passes the cap keeps its status (the
// body is then empty): a 2xx one delivered the event.
bool post_sync_http(const BackendEndpoint& ep, std::string_view payload, std::string_view key, int& status,
                    std::string* answer = nullptr);

}  // namespace tw
