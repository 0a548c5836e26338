/*
 * Carries one HTTP request to a service on this machine and picks single values out of the JSON
 * that comes back. A URL is first parsed into an endpoint, build_chat_request turns that endpoint
 * and a body into the request text, and loopback_exchange sends it and collects the raw answer,
 * headers included. The caller splits off the headers and reads fields with the extract functions.
 * Loopback is checked twice, by host name when parsing and by resolved address when connecting.
 * Nothing is shared between calls, and the socket is opened and closed within one exchange.
 */
#include "server/hub/speech/npc_ai_http.h"

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace tw::agent {

namespace {

constexpr const char* kDefaultChatPath = "/v1/chat/completions";
// The size limit is tested before each read, so an answer can pass max_bytes by up to 2047 bytes.
constexpr size_t kRecvPiece = 2048;

// Position just after `"key"` and its following ':', or npos.
size_t nh_after_key_colon(std::string_view text, std::string_view key) {
    // The quotes belong to the searched text, so the key tokens does not match inside
    // "total_tokens".
    std::string quoted;
    quoted.reserve(key.size() + 2);
    quoted.push_back('"');
    quoted.append(key);
    quoted.push_back('"');
    const size_t k = text.find(quoted);
    if (k == std::string_view::npos) return k;
    const size_t colon = text.find(':', k + quoted.size());
    return colon == std::string_view::npos ? colon : colon + 1;
}

// Returns text.size() when only blanks remain, which substr still accepts. The cast is needed
// because isspace is undefined for negative char values.
size_t nh_skip_space(std::string_view text, size_t i) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0) ++i;
    return i;
}

// For IPv4 the whole 127.x.x.x block counts, after conversion to host byte order; for IPv6 only
// ::1 does.
bool nh_is_loopback(const sockaddr* a) {
    if (a->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(a);
        return (ntohl(v4->sin_addr.s_addr) >> 24) == 127u;
    }
    if (a->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(a);
        return IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr);
    }
    return false;
}

// Returns a connected socket that the caller must close, or -1 when no loopback address accepts.
int nh_connect_loopback(const HttpEndpoint& ep, int32_t timeout_ms) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (::getaddrinfo(ep.connect_host.c_str(), ep.port.c_str(), &hints, &res) != 0 || res == nullptr) return -1;
    int fd = -1;
    for (addrinfo* a = res; a != nullptr; a = a->ai_next) {
        // The resolved address is tested, not the name, because the system's host table may map
        // localhost elsewhere.
        if (!nh_is_loopback(a->ai_addr)) continue;
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        // Splits the milliseconds: 2500 becomes 2 s and 500000 us. A timeout of 0 would switch
        // these socket limits off.
        timeval tv{};
        tv.tv_sec = timeout_ms / 1000;
        tv.tv_usec = (timeout_ms % 1000) * 1000;
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) break;
        ::close(fd);
        // Reset so that a list that runs out returns -1 and not a closed descriptor.
        fd = -1;
    }
    ::freeaddrinfo(res);
    return fd;
}

}  // namespace

// Builds the result in a local and moves it out at the end, so `out` is unchanged on failure.
bool parse_http_endpoint(std::string_view url, HttpEndpoint& out) {
    constexpr std::string_view kScheme = "http://";
    if (url.substr(0, kScheme.size()) != kScheme) return false;
    std::string_view rest = url.substr(kScheme.size());
    const size_t slash = rest.find('/');
    const std::string_view authority = rest.substr(0, slash);
    HttpEndpoint ep;
    ep.path = slash == std::string_view::npos ? std::string(kDefaultChatPath) : std::string(rest.substr(slash));
    if (authority.empty()) return false;
    // In brackets the colons belong to the address: "[::1]:8080" gives header host "[::1]",
    // connect host "::1" and port "8080". The resolver takes the form without brackets.
    if (authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) return false;
        ep.host_header = std::string(authority.substr(0, close + 1));
        ep.connect_host = std::string(authority.substr(1, close - 1));
        if (close + 1 < authority.size() && authority[close + 1] == ':') ep.port = std::string(authority.substr(close + 2));
    } else {
        const size_t colon = authority.rfind(':');
        ep.host_header = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) ep.port = std::string(authority.substr(colon + 1));
        ep.connect_host = ep.host_header;
    }
    // Port 80 is filled in only when no colon follows the host. "localhost:" keeps an empty port
    // and is refused below. A bare "[::1]" contains colons itself, so it needs the second test.
    if (ep.port.empty() && authority.find(':') == std::string_view::npos) ep.port = "80";
    if (ep.port.empty() && authority.front() == '[' && authority.back() == ']') ep.port = "80";
    std::string lower = ep.host_header;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower != "localhost" && lower != "127.0.0.1" && lower != "::1" && lower != "[::1]") return false;
    if (ep.connect_host.empty() || ep.port.empty()) return false;
    out = std::move(ep);
    return true;
}

std::string json_esc(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (const char c : text) {
        switch (c) {
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            default:
                // The casts keep bytes above 127 from comparing as negative where char is signed.
                // A UTF-8 letter outside ASCII vanishes whole, since all its bytes are above 126.
                if (static_cast<unsigned char>(c) >= 32 && static_cast<unsigned char>(c) <= 126) out.push_back(c);
        }
    }
    return out;
}

// `out` is written only when the closing quote is found, so a string cut off by the size or time
// limit counts as missing.
bool extract_json_string(std::string_view text, std::string_view key, std::string& out) {
    const size_t after = nh_after_key_colon(text, key);
    if (after == std::string_view::npos) return false;
    const size_t open = text.find('"', after);
    if (open == std::string_view::npos) return false;
    std::string s;
    for (size_t i = open + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            out = std::move(s);
            return true;
        }
        if (c != '\\') {
            s.push_back(c);
            continue;
        }
        if (i + 1 >= text.size()) {
            s.push_back(c);  // a trailing backslash stays
            continue;
        }
        // Taking the escaped character together with its backslash keeps \" from ending the
        // string. Escaped line breaks and tabs become spaces, so the value stays on one line.
        const char e = text[++i];
        s.push_back(e == 'n' || e == 'r' || e == 't' ? ' ' : e);
    }
    return false;
}

// Undoes one more level of escaping in text that extract_json_string has already read once, as
// when JSON is carried inside a JSON string. Unknown escapes stay as they are: \q remains \q.
std::string unescape_json_content(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\\' || i + 1 >= text.size()) {
            out.push_back(c);
            continue;
        }
        const char e = text[i + 1];
        if (e == '"' || e == '/' || e == '\\') {
            out.push_back(e);
            ++i;
        } else if (e == 'n' || e == 'r' || e == 't') {
            out.push_back(' ');
            ++i;
        } else {
            out.push_back(c);  // the backslash stays; the next character follows
        }
    }
    return out;
}

bool extract_json_bool(std::string_view text, std::string_view key, bool& out) {
    size_t i = nh_after_key_colon(text, key);
    if (i == std::string_view::npos) return false;
    i = nh_skip_space(text, i);
    // Only a bare lower-case literal matches; a quoted "true" is refused and leaves `out` alone.
    if (text.substr(i, 4) == "true") {
        out = true;
        return true;
    }
    if (text.substr(i, 5) == "false") {
        out = false;
        return true;
    }
    return false;
}

bool extract_json_number(std::string_view text, std::string_view key, double& out) {
    size_t i = nh_after_key_colon(text, key);
    if (i == std::string_view::npos) return false;
    i = nh_skip_space(text, i);
    // A bounded copy, so that strtod never reads past the text.
    std::string num(text.substr(i, 64));
    char* end = nullptr;
    const double v = std::strtod(num.c_str(), &end);
    // strtod stops at the first character that doesn't fit, so "0.4}" gives 0.4. It also accepts
    // "inf" and "nan", which the finite test refuses.
    if (end == num.c_str() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// The key goes into the header as it stands, so the caller must refuse one with line breaks.
// "Connection: close" lets the reader take the peer's closing as the end of the answer.
std::string build_chat_request(const HttpEndpoint& ep, std::string_view key, std::string_view body) {
    std::string r;
    r.reserve(body.size() + 256);
    r += "POST " + ep.path + " HTTP/1.1\r\n";
    r += "Host: " + ep.host_header + ":" + ep.port + "\r\n";
    r += "Content-Type: application/json\r\n";
    r += "Authorization: Bearer ";
    r.append(key);
    r += "\r\n";
    r += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    r += "Connection: close\r\n\r\n";
    r.append(body);
    return r;
}

ExchangeResult loopback_exchange(const HttpEndpoint& ep, const std::string& request, int32_t timeout_ms,
                                 size_t max_bytes, std::string& answer) {
    const int fd = nh_connect_loopback(ep, timeout_ms);
    if (fd < 0) return ExchangeResult::NoConnection;
    // Set before sending, so time spent on the request is taken from the time left for the answer.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    size_t sent = 0;
    while (sent < request.size()) {
        const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            ::close(fd);
            return ExchangeResult::SendFailed;
        }
        // send may take only part of the data; the loop goes on from the first unsent byte.
        sent += static_cast<size_t>(n);
    }
    answer.clear();
    char piece[kRecvPiece];
    while (answer.size() < max_bytes) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // This test must come before poll, which would wait without limit on a negative time. With
        // 2500 ms allowed and 700 gone, poll waits at most 1800.
        if (left.count() <= 0) break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        const ssize_t n = ::recv(fd, piece, sizeof piece, 0);
        if (n <= 0) break;
        answer.append(piece, static_cast<size_t>(n));
    }
    ::close(fd);
    // Means only that the whole request went out. The answer may be empty or cut short, so the
    // caller has to check it.
    return ExchangeResult::Answered;
}

}  // namespace tw::agent
