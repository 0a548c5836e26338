#include "server/sync/backend_http.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

#include "server/sync/backend_tls.h"

namespace tw {

namespace {

bool has_unsafe_byte(std::string_view v) {
    for (const char ch : v) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7f) return true;
    }
    return false;
}

// Connect with the same 3 s bound as sends and receives.
bool connect_bounded(int fd, const sockaddr* addr, socklen_t len) {
    const int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return false;
    int rc = ::connect(fd, addr, len);
    if (rc != 0 && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        rc = ::poll(&p, 1, kBackendIoTimeout_ms);
        if (rc != 1) return false;
        int err = 0;
        socklen_t el = sizeof err;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &el) != 0 || err != 0) return false;
        rc = 0;
    }
    if (rc != 0) return false;
    return ::fcntl(fd, F_SETFL, flags) == 0;
}

bool exchange(const BackendEndpoint& ep, const std::string& request, size_t cap, int& status, std::string* body) {
    status = 0;
    if (body) body->clear();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (::getaddrinfo(ep.host.c_str(), ep.port.c_str(), &hints, &res) != 0 || !res) return false;
    int fd = -1;
    for (addrinfo* a = res; a; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        timeval tv{kBackendIoTimeout_ms / 1000, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        if (connect_bounded(fd, a->ai_addr, a->ai_addrlen)) break;
        ::close(fd);
        fd = -1;
    }
    ::freeaddrinfo(res);
    if (fd < 0) return false;
    TlsSession* tls = nullptr;
    if (ep.tls) {
        std::string reason;
        tls = tls_open(fd, ep.host, reason);
        if (!tls) {
            ::close(fd);
            return false;
        }
    }
    const auto send_some = [&](const char* p, size_t n) -> long {
        return tls ? tls_send(tls, p, n) : static_cast<long>(::send(fd, p, n, MSG_NOSIGNAL));
    };
    const auto recv_some = [&](char* p, size_t n) -> long {
        return tls ? tls_recv(tls, p, n) : static_cast<long>(::recv(fd, p, n, 0));
    };
    const auto finish = [&] {
        tls_close(tls);
        ::close(fd);
    };
    size_t sent = 0;
    while (sent < request.size()) {
        const long n = send_some(request.data() + sent, request.size() - sent);
        if (n < 0 && !tls && errno == EINTR) continue;
        if (n <= 0) {
            finish();
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    std::string response;
    char chunk[kBackendRecvChunkBytes];
    for (;;) {
        const long n = recv_some(chunk, sizeof chunk);
        if (n < 0 && !tls && errno == EINTR) continue;
        if (n <= 0) break;
        response.append(chunk, static_cast<size_t>(n));
        if (!body || response.size() >= cap) break;
    }
    finish();
    if (response.empty()) return false;
    status = parse_http_status(response);
    if (body) *body = http_response_body(response);
    return status >= 200 && status <= 299;
}

}  // namespace

bool is_loopback_host(std::string_view host) {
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
        if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
    }
    return true;
}

BackendUrlStatus parse_backend_url(std::string_view url, BackendEndpoint& out) {
    constexpr std::string_view kPlain = "http://", kTls = "https://";
    const bool tls = url.starts_with(kTls);
    if (!tls && !url.starts_with(kPlain)) return BackendUrlStatus::Malformed;
    const std::string_view rest = url.substr(tls ? kTls.size() : kPlain.size());
    const size_t slash = rest.find('/');
    const std::string_view hostport = rest.substr(0, slash);
    std::string_view path = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
    while (path.ends_with('/')) path.remove_suffix(1);
    std::string_view host = hostport, port = tls ? "443" : "80";
    const size_t colon = hostport.rfind(':');
    if (colon != std::string_view::npos && hostport.find(']') == std::string_view::npos) {
        host = hostport.substr(0, colon);
        port = hostport.substr(colon + 1);
    }
    if (host.empty() || port.empty() || has_unsafe_byte(host) || has_unsafe_byte(port) || has_unsafe_byte(path)) {
        return BackendUrlStatus::Malformed;
    }
    if (!tls && !is_loopback_host(host)) return BackendUrlStatus::NotLoopback;
    out.tls = tls;
    out.host = std::string(host);
    out.port = std::string(port);
    out.base_path = std::string(path);
    return BackendUrlStatus::Ok;
}

std::string build_get_request(const BackendEndpoint& ep, std::string_view path) {
    std::string r = "GET " + ep.base_path;
    r += path;
    r += " HTTP/1.1\r\nHost: " + ep.host + ":" + ep.port + "\r\nAccept: application/json\r\n";
    r += "X-TW-Internal-Secret: " + ep.internal_secret + "\r\nConnection: close\r\n\r\n";
    return r;
}

std::string build_post_request(const BackendEndpoint& ep, std::string_view path, std::string_view body,
                               std::string_view idempotency_key) {
    std::string r = "POST " + ep.base_path;
    r += path;
    r += " HTTP/1.1\r\nHost: " + ep.host + ":" + ep.port + "\r\nContent-Type: application/json\r\n";
    r += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    r += "X-TW-Internal-Secret: " + ep.internal_secret + "\r\n";
    if (!idempotency_key.empty()) {
        r += "Idempotency-Key: ";
        r += idempotency_key;
        r += "\r\n";
    }
    r += "Connection: close\r\n\r\n";
    r += body;
    return r;
}

int parse_http_status(std::string_view response) {
    const size_t sp = response.find(' ');
    if (sp == std::string_view::npos || response.size() - sp - 1 < 3) return 0;
    int v = 0;
    for (const char c : response.substr(sp + 1, 3)) {
        if (c < '0' || c > '9') break;
        v = v * 10 + (c - '0');
    }
    return v;
}

std::string http_response_body(std::string_view response) {
    const size_t at = response.find("\r\n\r\n");
    return at == std::string_view::npos ? std::string{} : std::string(response.substr(at + 4));
}

bool get_json_http(const BackendEndpoint& ep, std::string_view path, int& status, std::string* body) {
    return exchange(ep, build_get_request(ep, path), kBackendGetCapBytes, status, body);
}

bool post_json_http(const BackendEndpoint& ep, std::string_view path, std::string_view json,
                    std::string_view idempotency_key, int& status, std::string* body) {
    return exchange(ep, build_post_request(ep, path, json, idempotency_key), kBackendPostCapBytes, status, body);
}

std::string path_segment_escape(std::string_view v) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : v) {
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
    for (const Prefix& p : kRoutes) {
        if (!key.starts_with(p.prefix)) continue;
        return {std::string(p.path), p.send_key ? std::string(key.substr(p.prefix.size())) : std::string{},
                p.read_answer};
    }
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
        return {"/api/internal/worlds/" + path_segment_escape(world) + std::string(tail), std::string(k), false};
    }
    return {"/api/internal/player-state-sync", std::string(key), false};
}

bool post_sync_http(const BackendEndpoint& ep, std::string_view payload, std::string_view key, int& status,
                    std::string* answer) {
    const SyncRoute r = route_for_sync_key(key);
    std::string body;
    if (answer) answer->clear();
    const bool ok = post_json_http(ep, r.path, payload, r.idempotency_key, status, r.read_answer ? &body : nullptr);
    if (answer && r.read_answer) *answer = std::move(body);
    return ok;
}

}  // namespace tw
