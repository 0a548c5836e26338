/*
 * Opens a TCP socket, performs the HTTP upgrade on it while it is still blocking for writes, then
 * makes it non-blocking and exchanges WebSocket frames. A successful connect has to come first,
 * since send and poll return false while fd_ is negative. Bytes received but not yet consumed live
 * in in_: connect seeds it with whatever followed the reply's headers, and poll appends to it and
 * removes whole frames. Outgoing data passes through write_all, which waits while the socket's
 * buffer is full.
 */
#include "ws_link.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace tw::driver {

namespace {

constexpr uint8_t kOpBinary = 0x2, kOpText = 0x1, kOpClose = 0x8;
constexpr uint8_t kFin = 0x80, kMaskBit = 0x80;
// Values of the 7-bit length field that announce a 2-byte or 8-byte length after it; 125 is the
// largest length stored directly.
constexpr uint8_t kLen16 = 126, kLen64 = 127;
constexpr uint64_t kMaxMessageBytes = 1u << 24;  // larger than any snapshot; more is a broken stream
constexpr uint8_t kMask[4] = {0x3a, 0x91, 0x5c, 0xe7};
constexpr size_t kMaxHandshakeBytes = 8192;

int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The two seconds cover the whole buffer, not each wait. On false, part of the data may already
// have gone out.
bool write_all(int fd, const uint8_t* p, size_t n) {
    const int64_t end = now_ms() + 2000;
    while (n > 0) {
        // MSG_NOSIGNAL makes a broken connection return an error instead of raising SIGPIPE, which
        // would end the process.
        const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w > 0) {
            p += w;
            n -= static_cast<size_t>(w);
            continue;
        }
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) && now_ms() < end) {
            pollfd q{fd, POLLOUT, 0};
            ::poll(&q, 1, 10);
            continue;
        }
        return false;
    }
    return true;
}

}  // namespace

WsLink::~WsLink() {
    if (fd_ >= 0) ::close(fd_);
}

bool WsLink::connect(const std::string& host, uint16_t port, int timeout_ms) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    // inet_pton takes only dotted addresses and no name lookup is done, so localhost is mapped by
    // hand.
    if (::inet_pton(AF_INET, host == "localhost" ? "127.0.0.1" : host.c_str(), &a.sin_addr) != 1) return false;
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0) return false;
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) return false;
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const std::string req = "GET / HTTP/1.1\r\nHost: " + host + ":" + std::to_string(port) +
                            "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: "
                            "dGFybndpY2stZHJpdmVyIQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    if (!write_all(fd_, reinterpret_cast<const uint8_t*>(req.data()), req.size())) return false;
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL, 0) | O_NONBLOCK);
    // The reply's headers end with an empty line; frames may follow in the same read.
    const int64_t end = now_ms() + timeout_ms;
    std::string head;
    while (now_ms() < end && head.size() < kMaxHandshakeBytes) {
        pollfd q{fd_, POLLIN, 0};
        ::poll(&q, 1, 20);
        uint8_t c[4096];
        const ssize_t n = ::recv(fd_, c, sizeof c, 0);
        if (n == 0) return false;
        if (n < 0) continue;
        head.append(reinterpret_cast<const char*>(c), static_cast<size_t>(n));
        // Searching everything received so far finds the empty line even when it is split between
        // two reads.
        const size_t stop = head.find("\r\n\r\n");
        if (stop == std::string::npos) continue;
        if (head.compare(0, 12, "HTTP/1.1 101") != 0) return false;
        in_.assign(head.begin() + static_cast<std::ptrdiff_t>(stop + 4), head.end());
        return true;
    }
    return false;
}

bool WsLink::send(const std::vector<uint8_t>& payload) {
    if (fd_ < 0) return false;
    std::vector<uint8_t> f;
    // 14 is the largest header: 2 fixed bytes, 8 of length and 4 of mask.
    f.reserve(payload.size() + 14);
    f.push_back(kFin | kOpBinary);
    const size_t n = payload.size();
    // The shortest length form is chosen, high byte first: 5 bytes give 0x85, while 300 bytes give
    // 0xFE, 0x01, 0x2C.
    if (n < kLen16) {
        f.push_back(static_cast<uint8_t>(kMaskBit | n));
    } else if (n <= 0xFFFF) {
        f.push_back(kMaskBit | kLen16);
        f.push_back(static_cast<uint8_t>(n >> 8));
        f.push_back(static_cast<uint8_t>(n));
    } else {
        f.push_back(kMaskBit | kLen64);
        for (int i = 7; i >= 0; --i) f.push_back(static_cast<uint8_t>(static_cast<uint64_t>(n) >> (8 * i)));
    }
    f.insert(f.end(), kMask, kMask + 4);
    for (size_t i = 0; i < n; ++i) f.push_back(payload[i] ^ kMask[i % 4]);
    return write_all(fd_, f.data(), f.size());
}

bool WsLink::poll(const std::function<void(const uint8_t*, size_t)>& on_message) {
    if (fd_ < 0) return false;
    bool open = true;
    for (;;) {
        uint8_t c[65536];
        const ssize_t n = ::recv(fd_, c, sizeof c, 0);
        if (n > 0) {
            in_.insert(in_.end(), c, c + n);
            continue;
        }
        // A closed socket only clears the flag, so frames that arrived before the close are still
        // delivered below.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) open = false;
        break;
    }
    size_t at = 0;
    // Each break leaves at on the start of an incomplete frame, which stays in in_ for the next
    // call.
    while (in_.size() - at >= 2) {
        const uint8_t* h = in_.data() + at;
        uint64_t len = h[1] & 0x7F;
        size_t header = 2;
        if (len == kLen16) {
            if (in_.size() - at < 4) break;
            len = (uint64_t{h[2]} << 8) | h[3];
            header = 4;
        } else if (len == kLen64) {
            if (in_.size() - at < 10) break;
            len = 0;
            for (int i = 0; i < 8; ++i) len = (len << 8) | h[2 + i];
            header = 10;
        }
        // Checked before waiting for the body, so a corrupt length cannot make in_ grow without
        // end.
        if (len > kMaxMessageBytes) return false;
        const bool masked = (h[1] & kMaskBit) != 0;
        if (masked) header += 4;
        if (in_.size() - at < header + len) break;
        const uint8_t op = h[0] & 0x0F;
        uint8_t* body = in_.data() + at + header;
        if (masked) {
            // The key is the header's last four bytes. Unmasking in place waits for the complete
            // frame, because a second pass would scramble it again.
            for (uint64_t i = 0; i < len; ++i) body[i] ^= h[header - 4 + (i % 4)];
        }
        if (op == kOpBinary || op == kOpText) on_message(body, static_cast<size_t>(len));
        if (op == kOpClose) open = false;
        at += header + static_cast<size_t>(len);
    }
    // Erasing once after the loop keeps the body pointers valid during the callbacks; they do not
    // outlive this call.
    in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(at));
    return open;
}

}  // namespace tw::driver
