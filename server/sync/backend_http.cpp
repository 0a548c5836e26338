/*
 * Carries out single requests to the backend and reports each as a status, an optional body and a
 * success flag. parse_backend_url fills the endpoint from which backend_url and backend_headers
 * then build a request. GETs, JSON POSTs and sync posts meet in exchange, the one place here that
 * calls the HTTP service. A sync post first goes through route_for_sync_key, where the prefix of
 * the item's key decides the path, the idempotency key and whether the answer is read.
 */
#include "server/sync/backend_http.h"

namespace tw {

namespace {

// Finds spaces, control bytes and DEL, which could split a request line or header. The cast
// matters where char is signed: without it, bytes from 0x80 up would be negative and count as
// below 0x20.
bool has_unsafe_byte(std::string_view v) {
    for (const char ch : v) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7f) return true;
    }
    return false;
}

// An answer whose body passes the cap still keeps its status: the backend did
// answer, and a 2xx one did what was asked (a durable event is delivered, a
// settlement made), so treating it as no answer would only repeat the call.
// The body is withheld rather than cut: a reader given half a document would
// take half a player's stores for all of them.
bool exchange(const BackendEndpoint& ep, std::string_view method, std::string_view path, std::string_view json,
              std::string_view idempotency_key, size_t cap, int& status, std::string* body) {
    // Both outputs are reset before the call, so a failure cannot leave the result of an earlier
    // request in them.
    status = 0;
    if (body) body->clear();
    const bool post = method == "POST";
    net::HttpCall call;
    call.method = std::string(method);
    call.url = backend_url(ep, path);
    call.headers = backend_headers(ep, post, idempotency_key, json.size());
    call.body = std::string(json);
    call.connect_timeout_ms = kBackendIoTimeout_ms;
    // Whole seconds, so 3000 ms gives 3; a time-out below 1000 ms would become 0 here.
    call.idle_timeout_s = kBackendIoTimeout_ms / 1000;
    call.max_body_bytes = cap;
    // A caller that passes no body pointer still gets the status, and the answer's text is not
    // kept.
    call.keep_body = body != nullptr;
    call.system_proxy = false;
    net::HttpResult r = net::http_call(call);
    if (!r.ok) {
        // Only an oversized answer brings a status along with its failure; any other failure
        // leaves status at 0.
        if (r.failure != net::HttpFailure::TooLarge) return false;
        status = r.refused_status;  // the body stays empty
        return status >= 200 && status <= 299;
    }
    status = r.status;
    if (body) *body = std::move(r.body);
    return status >= 200 && status <= 299;
}

}  // namespace

bool is_loopback_host(std::string_view host) {
    // The comparison is exact, so another spelling such as "LOCALHOST" does not count as loopback.
    if (host == "localhost") return true;
    if (!host.starts_with("127.")) return false;
    int dots = 0;
    for (const char c : host) {
        if (c == '.') ++dots;
        else if (c < '0' || c > '9') return false;
    }
    return dots == 3;
}

bool header_value_safe(std::string_view v) {
    for (const char ch : v) {
        const auto c = static_cast<unsigned char>(ch);
        // CR and LF are among the refused bytes, as they would end the header line and begin a new
        // one. Tab is legal inside a header value.
        if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
    }
    return true;
}

// Cuts the text into scheme, host, port and path. Behind the plain scheme, "localhost:8080/api/"
// gives host "localhost", port "8080" and base path "/api". The scheme must be in lower case.
BackendUrlStatus parse_backend_url(std::string_view url, BackendEndpoint& out) {
    constexpr std::string_view kPlain = "http://", kTls = "https://";
    const bool tls = url.starts_with(kTls);
    if (!tls && !url.starts_with(kPlain)) return BackendUrlStatus::Malformed;
    const std::string_view rest = url.substr(tls ? kTls.size() : kPlain.size());
    const size_t slash = rest.find('/');
    // Without a slash the count is npos, and substr then takes the whole rest.
    const std::string_view hostport = rest.substr(0, slash);
    std::string_view path = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
    while (path.ends_with('/')) path.remove_suffix(1);
    std::string_view host = hostport, port = tls ? "443" : "80";
    const size_t colon = hostport.rfind(':');
    if (colon != std::string_view::npos && hostport.find(']') == std::string_view::npos) {
        host = hostport.substr(0, colon);
        port = hostport.substr(colon + 1);
    }
    // An explicit colon with nothing behind it leaves the port empty and is refused; it does not
    // fall back to the default port.
    if (host.empty() || port.empty() || has_unsafe_byte(host) || has_unsafe_byte(port) || has_unsafe_byte(path)) {
        return BackendUrlStatus::Malformed;
    }
    if (!tls && !is_loopback_host(host)) return BackendUrlStatus::NotLoopback;
    // The endpoint is written only after the checks, so a refused URL leaves it as it was.
    // internal_secret is not part of the URL and has to be set separately.
    out.tls = tls;
    out.host = std::string(host);
    out.port = std::string(port);
    out.base_path = std::string(path);
    return BackendUrlStatus::Ok;
}

std::string backend_url(const BackendEndpoint& ep, std::string_view path) {
    std::string url = ep.tls ? "https://" : "http://";
    // base_path carries no trailing slash, so `path` has to bring its own leading one.
    url += ep.host + ":" + ep.port + ep.base_path;
    url += path;
    return url;
}

std::vector<net::HttpHeader> backend_headers(const BackendEndpoint& ep, bool post, std::string_view idempotency_key,
                                             size_t body_bytes) {
    std::vector<net::HttpHeader> h;
    // The port is always named, the default one too (the transport would
    // leave a default port out of its own Host line).
    h.push_back({"Host", ep.host + ":" + ep.port});
    if (post) {
        h.push_back({"Accept", ""});  // an empty value: no Accept line at all
        h.push_back({"Content-Type", "application/json"});
        h.push_back({"Content-Length", std::to_string(body_bytes)});
    } else {
        h.push_back({"Accept", "application/json"});
    }
    h.push_back({"X-TW-Internal-Secret", ep.internal_secret});
    // A GET sends no idempotency key, even when one is passed.
    if (post && !idempotency_key.empty()) h.push_back({"Idempotency-Key", std::string(idempotency_key)});
    h.push_back({"Connection", "close"});
    return h;
}

bool get_json_http(const BackendEndpoint& ep, std::string_view path, int& status, std::string* body) {
    return exchange(ep, "GET", path, {}, {}, kBackendGetCapBytes, status, body);
}

bool post_json_http(const BackendEndpoint& ep, std::string_view path, std::string_view json,
                    std::string_view idempotency_key, int& status, std::string* body, size_t cap) {
    return exchange(ep, "POST", path, json, idempotency_key, cap, status, body);
}

// "a/b" becomes "a%2Fb". The dot is encoded too, so ".." turns into "%2E%2E" and cannot stand as a
// parent segment.
std::string path_segment_escape(std::string_view v) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : v) {
        // As an unsigned value c >> 4 stays within 0 to 15; a negative char would index outside
        // kHex.
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '_' || c == '-';
        if (plain) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

SyncRoute route_for_sync_key(std::string_view key) {
    struct Prefix {
        std::string_view prefix;
        std::string_view path;
        // With send_key, the part of the key behind the prefix becomes the idempotency key:
        // "merc-refund:42" sends "42", while "merc-dismiss:42" sends no such header.
        bool send_key;
        bool read_answer;
    };
    static constexpr Prefix kRoutes[] = {
        {"merc-dismiss:", "/api/internal/mercenaries/dismiss", false, false},
        {"merc-refund:", "/api/internal/mercenaries/refund", true, false},
        {"merc-outcome:", "/api/internal/mercenaries/outcome", true, false},
        {"merc-delivered:", "/api/internal/mercenaries/delivered", false, false},
        {"siege-plunder:", "/api/internal/guilds/siege-plunder", true, false},
        {"plunder-deliver:", "/api/internal/guilds/plunder-deliver", true, false},
        {"plunder-sink:", "/api/internal/guilds/plunder-sink", true, false},
        {"outlaw-brand:", "/api/internal/outlaws/brand", true, false},
        {"outlaw-settle:", "/api/internal/outlaws/settle", true, true},
        {"island-fire:", "/api/internal/personal-islands/fire", true, false},
        {"island-trap-trigger:", "/api/internal/personal-islands/traps/trigger", true, false},
        {"island-state:", "/api/internal/personal-islands/state", true, false},
        {"landmass-unseal:", "/api/internal/landmasses/unseal-dungeon", true, false},
    };
    // No prefix in the table begins another one, so the order of the rows does not affect the
    // result.
    for (const Prefix& p : kRoutes) {
        if (!key.starts_with(p.prefix)) continue;
        return {std::string(p.path), p.send_key ? std::string(key.substr(p.prefix.size())) : std::string{},
                p.read_answer};
    }
    // These two prefixes may carry a world before the key. "chat-relay:w2:77" goes to
    // /api/internal/worlds/w2/chat/relay with key "77"; "chat-relay:77" and "chat-relay::77" both
    // fall back to "world-1" with key "77".
    for (const auto& [prefix, tail] : {std::pair<std::string_view, std::string_view>{"mod-report:", "/moderation/reports"},
                                       {"chat-relay:", "/chat/relay"}}) {
        if (!key.starts_with(prefix)) continue;
        const std::string_view rest = key.substr(prefix.size());
        const size_t colon = rest.find(':');
        std::string_view world = "world-1", k = rest;
        if (colon != std::string_view::npos) {
            if (colon > 0) world = rest.substr(0, colon);
            k = rest.substr(colon + 1);
        }
        // The world comes out of the key, so it is escaped before it becomes a path segment.
        return {"/api/internal/worlds/" + path_segment_escape(world) + std::string(tail), std::string(k), false};
    }
    // A key with no known prefix goes to the general route and is sent whole, prefix included.
    return {"/api/internal/player-state-sync", std::string(key), false};
}

bool post_sync_http(const BackendEndpoint& ep, std::string_view payload, std::string_view key, int& status,
                    std::string* answer) {
    const SyncRoute r = route_for_sync_key(key);
    std::string body;
    // Cleared for each route, so `answer` is empty, not stale, where the route's answer is not
    // read.
    if (answer) answer->clear();
    const bool ok = exchange(ep, "POST", r.path, payload, r.idempotency_key, kBackendPostCapBytes, status,
                             r.read_answer ? &body : nullptr);
    if (answer && r.read_answer) *answer = std::move(body);
    return ok;
}

}  // namespace tw
