// Loopback-only HTTP GET (see interim_http.h).
#include "client/interim/platform/interim_http.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstdlib>

namespace tw::interim_http {
namespace {

// The longest single wait in poll, which bounds how late a raised stop flag is noticed.
constexpr int kPollSliceMs = 20;

// Where to connect and what to ask for; the defaults stand when the URL names no path or port.
struct Target {
    std::string path = "/";
    uint16_t port = 80;
};

// Splits the URL into port and path, or sets error and returns false. The scheme must be lower
// case here; pocket_http_request lowers it beforehand.
bool parse_loopback_url(const std::string& url, Target& t, std::string& error) {
    const std::string scheme = "http://";
    if (url.compare(0, scheme.size(), scheme) != 0) {
        error = "only plain http to a loopback host is available in this build";
        return false;
    }
    const size_t host_at = scheme.size();
    const size_t slash = url.find('/', host_at);
    const std::string authority = url.substr(host_at, slash == std::string::npos ? std::string::npos : slash - host_at);
    t.path = slash == std::string::npos ? "/" : url.substr(slash);
    std::string host = authority;
    const size_t colon = authority.rfind(':');
    if (colon != std::string::npos) {
        host = authority.substr(0, colon);
        const std::string port = authority.substr(colon + 1);
        // At most five characters, all digits, so strtol sees no sign or space and cannot
        // overflow. Values such as 99999 still pass, hence the range check below.
        if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) {
            error = "bad port";
            return false;
        }
        const long p = std::strtol(port.c_str(), nullptr, 10);
        if (p <= 0 || p > 65535) {
            error = "bad port";
            return false;
        }
        t.port = static_cast<uint16_t>(p);
    }
    // An exact match, so a longer name that merely begins with "localhost" is refused.
    if (host != "127.0.0.1" && host != "localhost") {
        error = "only a loopback host is reachable in this build";
        return false;
    }
    for (char c : t.path) {
        // A space or line break in the path would split the request line. The cast keeps bytes of
        // 0x80 and above from looking negative, so they pass.
        if (static_cast<unsigned char>(c) < 0x21 || c == 0x7F) {
            error = "bad path";
            return false;
        }
    }
    return true;
}


// The Content-Length the reply's headers give, or npos when none (the body
// then ends when the peer closes).
size_t declared_length(const std::string& in, size_t head_end) {
    size_t at = 0;
    while (at < head_end) {
        const size_t eol = in.find("\r\n", at);
        // The last header's line end falls exactly at head_end, so equality must still be
        // accepted.
        if (eol == std::string::npos || eol > head_end) break;
        const std::string line = in.substr(at, eol - at);
        at = eol + 2;
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon);
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Names are compared in lower case because header names ignore case. The first match
        // decides the result.
        if (name != "content-length") continue;
        const std::string v = line.substr(colon + 1);
        const size_t d = v.find_first_of("0123456789");
        // A value without digits, or with more than nine characters from its first digit on,
        // counts as not declared. This also keeps strtoul in range.
        if (d == std::string::npos || v.size() - d > 9) return std::string::npos;
        return static_cast<size_t>(std::strtoul(v.c_str() + d, nullptr, 10));
    }
    return std::string::npos;
}

constexpr size_t kMaxMethodChars = 16;

// Header text: printable bytes and spaces only, so no CR or LF can start a
// header of its own.
bool header_text_safe(const std::string& v) {
    for (char c : v) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) return false;
    }
    return true;
}

// Sends the request and reads the reply until the peer closes (or the
// Content-Length it gave is in), within the deadline and the size cap.
void exchange(const Target& t, const std::string& request, int timeout_ms, const std::atomic<bool>* stop,
              size_t max_bytes, Reply& r) {
    using Clock = std::chrono::steady_clock;
    // One deadline covers connecting, sending and receiving. The steady clock is not moved by
    // changes to the system time.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    // Non-blocking, so the waiting happens in poll, where the stop flag and the deadline can
    // interrupt it.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        r.error = "no socket";
        return;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(t.port);
    // The address is fixed; "localhost" is never looked up.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    size_t sent = 0;
    std::string in;
    // A non-blocking connect usually returns before it has finished. The result is then read from
    // the socket once poll reports it ready.
    bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    // Each pass checks the stop flag and the deadline, waits briefly, then takes one step: finish
    // connecting, send a piece or read a piece. Every exit is a break, so the socket is closed in
    // one place.
    for (;;) {
        if (stop != nullptr && stop->load(std::memory_order_acquire)) {
            r.error = "stopped";
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            r.error = "timed out";
            break;
        }
        // Writability signals both the end of connecting and room to send. Reading is awaited only
        // once the whole request is out.
        pollfd p{fd, static_cast<short>(sent < request.size() ? POLLOUT : POLLIN), 0};
        const int n = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, kPollSliceMs)));
        // An elapsed slice and an interrupted poll both go back to the checks above.
        if (n <= 0) continue;
        if (!connected) {
            int err = 0;
            socklen_t len = sizeof err;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
            if (err != 0) {
                r.error = "connection refused";
                break;
            }
            connected = true;
        }
        if (sent < request.size()) {
            // One call may take only part of the request, so sent moves on by what was accepted.
            // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE.
            const ssize_t w = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (w < 0) {
                r.error = "send failed";
                break;
            }
            sent += static_cast<size_t>(w);
            continue;
        }
        char buf[4096];
        const ssize_t got = ::recv(fd, buf, sizeof buf, 0);
        if (got < 0) {
            r.error = "receive failed";
            break;
        }
        if (got > 0) {
            // Checked before appending, so the buffer never grows past max_bytes, headers
            // included.
            if (in.size() + static_cast<size_t>(got) > max_bytes) {
                r.error = "reply too large";
                break;
            }
            in.append(buf, static_cast<size_t>(got));
        }
        const size_t head_end = in.find("\r\n\r\n");
        const size_t want = head_end == std::string::npos ? std::string::npos : declared_length(in, head_end);
        // A known length implies that the header end was found, so the subtraction is valid. With
        // head_end 40 and 10 bytes declared, the reply is complete at 54 bytes.
        if (got == 0 || (want != std::string::npos && in.size() - (head_end + 4) >= want)) {
            // The peer closed, or the declared body is in: the reply is complete.
            if (in.compare(0, 5, "HTTP/") != 0 || head_end == std::string::npos || in.size() < 12) {
                r.error = "malformed reply";
                break;
            }
            // In "HTTP/1.0 200" the status starts at offset 9 and ends at 12, which is why at
            // least 12 bytes are required above.
            r.status = std::atoi(in.c_str() + 9);
            // With a declared length, bytes beyond it are cut off; without one, npos takes
            // everything up to the close.
            r.body = in.substr(head_end + 4, want);
            r.ok = true;
            break;
        }
    }
    ::close(fd);
}

}  // namespace

Reply get(const std::string& url, int timeout_ms, const std::atomic<bool>* stop, size_t max_bytes) {
    return request("GET", url, {}, std::string(), timeout_ms, stop, max_bytes);
}

// Checks the URL, method and headers and builds the full text before exchange opens a socket, so a
// refused request sends nothing.
Reply request(const std::string& method, const std::string& url, const std::vector<Header>& headers,
              const std::string& body, int timeout_ms, const std::atomic<bool>* stop, size_t max_bytes) {
    // A caller can lower the cap but not raise it.
    max_bytes = std::min(max_bytes, kMaxReplyBytes);
    Reply r;
    Target t;
    if (!parse_loopback_url(url, t, r.error)) return r;
    if (method.empty() || method.size() > kMaxMethodChars ||
        method.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos) {
        r.error = "bad method";
        return r;
    }
    // HTTP/1.0 with "Connection: close" asks for an unchunked reply that ends when the peer
    // closes, which is what exchange can read.
    std::string request = method + " " + t.path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n";
    for (const Header& h : headers) {
        if (!header_text_safe(h.name) || h.name.empty() || !header_text_safe(h.value)) {
            r.error = "bad header";
            return r;
        }
        request += h.name + ": " + h.value + "\r\n";
    }
    if (!body.empty()) request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    request += "Connection: close\r\n\r\n";
    request += body;
    exchange(t, request, timeout_ms, stop, max_bytes, r);
    return r;
}

}  // namespace tw::interim_http

namespace tw {

std::string pocket_http_url(const PocketHttpRequest& r) {
    std::string base = r.base_url;
    while (!base.empty() && base.back() == '/') base.pop_back();
    std::string path = r.path;
    if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
    return base + path;
}

// Checks the joined URL, adds the service's headers and hands over to interim_http::request, then
// copies the reply into the caller's record. Refusals come back as error text with ok false.
platform::UpdateHttpResponse pocket_http_request(const PocketHttpRequest& r, const std::atomic<bool>* stop) {
    platform::UpdateHttpResponse out;
    const std::string url = pocket_http_url(r);
    const size_t scheme_end = url.find("://");
    if (scheme_end == std::string::npos || scheme_end == 0 || scheme_end + 3 >= url.size() ||
        url[scheme_end + 3] == '/' || url[scheme_end + 3] == ':') {
        out.error = "Invalid VESK URL";
        return out;
    }
    std::string scheme = url.substr(0, scheme_end);
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "http" && scheme != "https") {
        out.error = "VESK URL must use http:// or https://";
        return out;
    }
    // A custom certificate path is refused even with plain http, rather than being silently
    // ignored.
    if (scheme == "https" || !r.ca_cert_path.empty()) {
        out.error = "HTTPS is not available in this build";
        return out;
    }
    // A timeout of 100 or less, negative ones included, becomes 2500; 101 is used as given.
    const int32_t timeout_ms = r.timeout_ms > kPocketHttpMinTimeout_ms ? r.timeout_ms : kPocketHttpDefaultTimeout_ms;
    std::vector<interim_http::Header> headers{{"Accept", "application/json"}};
    if (!r.bearer_token.empty()) headers.push_back({"Authorization", "Bearer " + r.bearer_token});
    if (!r.world_id.empty()) headers.push_back({"X-World-Id", r.world_id});
    const std::string body(r.body.c_str());  // up to the first NUL
    if (!body.empty()) headers.push_back({"Content-Type", "application/json"});
    interim_http::Reply reply = interim_http::request(r.method.empty() ? std::string("GET") : r.method,
                                                      "http" + url.substr(scheme_end), headers, body, timeout_ms, stop);
    if (!reply.ok) {
        out.error = reply.error.empty() ? std::string("transport error") : reply.error;
        return out;
    }
    out.status = reply.status;
    // Any positive status counts as ok, so a 404 arrives with ok true and callers must look at
    // status.
    out.ok = reply.status > 0;
    out.body = std::move(reply.body);
    return out;
}

}  // namespace tw
