#include "server/main/ws_server.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include "server/main/ws_crypto.h"

namespace tw {

namespace {

int64_t steady_now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool set_nonblocking(int fd) {
    const int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

const char* status_reason(int status) {
    switch (status) {
        case 400: return "Bad Request";
        case 403: return "Forbidden";
        default: return "OK";
    }
}

}  // namespace

namespace {

constexpr size_t kWsFrameHeadMax = 10;

// A server frame's head (FIN, opcode, unmasked length); its size.
size_t ws_frame_head(uint8_t opcode, size_t len, uint8_t* head) {
    size_t n = 0;
    head[n++] = static_cast<uint8_t>(0x80 | (opcode & 0x0F));
    if (len <= 125) {
        head[n++] = static_cast<uint8_t>(len);
    } else if (len <= 65535) {
        head[n++] = 126;
        head[n++] = static_cast<uint8_t>(len >> 8);
        head[n++] = static_cast<uint8_t>(len);
    } else {
        head[n++] = 127;
        for (int i = 7; i >= 0; --i) head[n++] = static_cast<uint8_t>(static_cast<uint64_t>(len) >> (8 * i));
    }
    return n;
}

// Sends a frame's head and payload in one system call, straight from the
// caller's bytes: what the socket takes at once. An error other than
// would-block sets `failed`.
size_t send_head_and_payload(int fd, const uint8_t* head, size_t head_len, const uint8_t* data, size_t len,
                             bool& failed) {
    const size_t total = head_len + len;
    size_t sent = 0;
    while (sent < total) {
        iovec iov[2];
        int n_iov = 0;
        if (sent < head_len) iov[n_iov++] = {const_cast<uint8_t*>(head) + sent, head_len - sent};
        const size_t data_off = sent > head_len ? sent - head_len : 0;
        if (len > data_off) iov[n_iov++] = {const_cast<uint8_t*>(data) + data_off, len - data_off};
        msghdr msg{};
        msg.msg_iov = iov;
        msg.msg_iovlen = static_cast<size_t>(n_iov);
        const ssize_t n = sendmsg(fd, &msg, MSG_NOSIGNAL);
        if (n > 0) { sent += static_cast<size_t>(n); continue; }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        failed = true;
        break;
    }
    return sent;
}

}  // namespace

std::vector<uint8_t> build_ws_frame(uint8_t opcode, const uint8_t* data, size_t len) {
    uint8_t head[kWsFrameHeadMax];
    const size_t head_len = ws_frame_head(opcode, len, head);
    std::vector<uint8_t> f;
    f.reserve(len + head_len);
    f.insert(f.end(), head, head + head_len);
    if (data && len) f.insert(f.end(), data, data + len);
    return f;
}

size_t scan_http_header(std::string_view headers, std::string_view name, std::string* first_value) {
    size_t pos = headers.find("\r\n");
    if (pos == std::string_view::npos) return 0;
    pos += 2;
    size_t count = 0;
    while (pos < headers.size()) {
        size_t end = headers.find("\r\n", pos);
        if (end == std::string_view::npos) end = headers.size();
        const std::string_view line = headers.substr(pos, end - pos);
        const size_t colon = line.find(':');
        if (colon != std::string_view::npos && iequals(trim(line.substr(0, colon)), name)) {
            if (count == 0 && first_value) *first_value = std::string(trim(line.substr(colon + 1)));
            ++count;
        }
        pos = end + 2;
    }
    return count;
}

bool http_header_has_token(std::string_view value, std::string_view token) {
    size_t start = 0;
    while (start <= value.size()) {
        size_t end = value.find(',', start);
        if (end == std::string_view::npos) end = value.size();
        if (iequals(trim(value.substr(start, end - start)), token)) return true;
        start = end + 1;
    }
    return false;
}

WsServer::~WsServer() { stop(); }

bool WsServer::start(uint16_t port, const WsServerOptions& options) {
    stop();
    options_ = options;
    if (port == 0 && !options.loopback_only) return false;
    std::signal(SIGPIPE, SIG_IGN);
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(options.loopback_only ? INADDR_LOOPBACK : INADDR_ANY);
    if (!set_nonblocking(fd) || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        listen(fd, kWsListenBacklog) != 0) {
        close(fd);
        return false;
    }
    sockaddr_in bound{};
    socklen_t blen = sizeof(bound);
    port_ = getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &blen) == 0 ? ntohs(bound.sin_port) : port;
    listen_fd_ = fd;
    return true;
}

void WsServer::stop() {
    for (ClientConn& c : clients_) {
        if (c.fd >= 0) close(c.fd);
    }
    clients_.clear();
    port_ = 0;
    if (listen_fd_ >= 0) close(listen_fd_);
    listen_fd_ = -1;
}

void WsServer::poll(std::vector<WsEvent>& events) { poll(events, steady_now_ms()); }

void WsServer::poll(std::vector<WsEvent>& events, int64_t now_ms) {
    events.clear();
    if (listen_fd_ < 0) return;
    accept_new(now_ms);
    for (ClientConn& c : clients_) {
        if (c.closed) continue;
        const size_t before = c.recv_buf.size();
        receive(c);
        if (c.recv_buf.size() != before) c.last_rx_ms = now_ms;
        if (!c.closed && !c.upgraded && !c.close_after_flush) {
            if (request_step(c, events)) continue;
            // Slow or silent requests cannot hold a slot: the headers have a deadline.
            if (!c.upgraded && !c.close_after_flush && now_ms - c.accepted_ms > options_.header_deadline_ms) {
                c.closed = true;
            }
        } else if (!c.closed && c.upgraded && !c.close_after_flush) {
            frame_step(c, events);
            if (now_ms - c.last_rx_ms > options_.idle_timeout_ms) c.closed = true;
        }
        if (c.close_after_flush && now_ms - c.last_rx_ms > options_.header_deadline_ms &&
            now_ms - c.accepted_ms > options_.header_deadline_ms && !c.send_queue.empty()) {
            // A peer that never reads its answer is not waited for.
            c.closed = true;
        }
        if (!c.closed) flush(c);
    }
    size_t keep = 0;
    for (size_t i = 0; i < clients_.size(); ++i) {
        ClientConn& c = clients_[i];
        if (c.closed) {
            if (c.upgraded) events.push_back(WsEvent{3, c.id, {}});
            close(c.fd);
            continue;
        }
        if (keep != i) clients_[keep] = std::move(c);
        ++keep;
    }
    clients_.resize(keep);
}

void WsServer::accept_new(int64_t now_ms) {
    for (;;) {
        sockaddr_in peer{};
        socklen_t plen = sizeof(peer);
        const int fd = accept(listen_fd_, reinterpret_cast<sockaddr*>(&peer), &plen);
        if (fd < 0) {
            if (errno == EINTR) continue;
            return;  // nothing pending (or a transient error: try again next poll)
        }
        if (!set_nonblocking(fd)) { close(fd); continue; }
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        const int sndbuf = kWsKernelSendBufBytes;
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sndbuf, sizeof(sndbuf));
        if (clients_.size() >= kWsMaxConnections) { close(fd); continue; }
        ClientConn c;
        c.id = next_conn_id_++;
        c.fd = fd;
        c.peer_loopback = (ntohl(peer.sin_addr.s_addr) >> 24) == 127;
        c.accepted_ms = now_ms;
        c.last_rx_ms = now_ms;
        clients_.push_back(std::move(c));
    }
}

void WsServer::receive(ClientConn& c) {
    uint8_t chunk[kWsRecvChunkBytes];
    for (;;) {
        const ssize_t n = recv(c.fd, chunk, sizeof(chunk), 0);
        if (n > 0) {
            if (c.recv_buf.size() + static_cast<size_t>(n) > kWsRecvBufMaxBytes) { c.closed = true; return; }
            c.recv_buf.insert(c.recv_buf.end(), chunk, chunk + n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n < 0 && errno == EINTR) continue;
        c.closed = true;  // peer closed, or an error
        return;
    }
}

void WsServer::answer_refusal(ClientConn& c, int status, const char* reason) {
    std::string text = "HTTP/1.1 " + std::to_string(status) + " " + reason +
                       "\r\nSec-WebSocket-Version: 13\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    c.send_queue.insert(c.send_queue.end(), text.begin(), text.end());
    c.recv_buf.clear();
    c.close_after_flush = true;
}

bool WsServer::request_step(ClientConn& c, std::vector<WsEvent>& events) {
    static const uint8_t kEnd[4] = {'\r', '\n', '\r', '\n'};
    auto it = std::search(c.recv_buf.begin(), c.recv_buf.end(), kEnd, kEnd + 4);
    if (it == c.recv_buf.end()) {
        if (c.recv_buf.size() > kWsHeaderMaxBytes) c.closed = true;
        return false;
    }
    const size_t block_len = static_cast<size_t>(it - c.recv_buf.begin()) + 2;
    if (block_len > kWsHeaderMaxBytes) { c.closed = true; return false; }
    const std::string block(reinterpret_cast<const char*>(c.recv_buf.data()), block_len);
    const std::string_view headers(block);
    const size_t line_end = headers.find("\r\n");
    const std::string_view request_line = headers.substr(0, line_end);

    std::string key;
    if (scan_http_header(headers, "sec-websocket-key", &key) == 1 && !key.empty()) {
        // A handshake: the RFC's required request shape, checked before answering.
        std::string upgrade, connection, version, host, origin, raw;
        const bool shape_ok =
            request_line.substr(0, 4) == "GET " && request_line.size() >= 9 &&
            request_line.substr(request_line.size() - 9) == " HTTP/1.1" &&
            scan_http_header(headers, "upgrade", &upgrade) == 1 && http_header_has_token(upgrade, "websocket") &&
            scan_http_header(headers, "connection", &connection) >= 1 &&
            http_header_has_token(connection, "upgrade") &&
            scan_http_header(headers, "sec-websocket-version", &version) == 1 && version == "13" &&
            scan_http_header(headers, "host", &host) == 1 && !host.empty() && base64_decode(key, raw) &&
            raw.size() == 16;
        if (!shape_ok) { answer_refusal(c, 400, status_reason(400)); return false; }
        const size_t origins = scan_http_header(headers, "origin", &origin);
        if (options_.check_origin && origins > 0) {
            bool allowed = origins == 1 && (origin == "http://" + host || origin == "https://" + host);
            for (const std::string& a : options_.allowed_origins) allowed = allowed || (origins == 1 && origin == a);
            if (!allowed) { answer_refusal(c, 403, status_reason(403)); return false; }
        }
        const std::string reply = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                  "Sec-WebSocket-Accept: " + ws_accept_value(key) + "\r\n\r\n";
        c.send_queue.insert(c.send_queue.end(), reply.begin(), reply.end());
        c.recv_buf.erase(c.recv_buf.begin(), c.recv_buf.begin() + static_cast<std::ptrdiff_t>(block_len + 2));
        c.upgraded = true;
        events.push_back(WsEvent{1, c.id, {}});
        frame_step(c, events);  // frames pipelined behind the request
        return false;
    }

    // Plain HTTP.
    WsHttpResponse resp;
    std::string_view method = "GET", path = "/";
    if (http_handler_) {
        const size_t sp = request_line.find(' ');
        if (sp != std::string_view::npos) {
            method = request_line.substr(0, sp);
            size_t t = sp;
            while (t < request_line.size() && request_line[t] == ' ') ++t;
            size_t te = request_line.find(' ', t);
            if (te == std::string_view::npos) te = request_line.size();
            std::string_view target = request_line.substr(t, te - t);
            target = target.substr(0, target.find('?'));
            if (!target.empty()) path = target;
        }
        std::string auth;
        if (scan_http_header(headers, "authorization", &auth) != 1) auth.clear();
        bool proxied = false;
        for (const char* h : {"x-forwarded-for", "forwarded", "x-real-ip", "cf-connecting-ip", "x-client-ip", "via"}) {
            proxied = proxied || scan_http_header(headers, h, nullptr) > 0;
        }
        resp = http_handler_(method, path, auth, c.peer_loopback && !proxied);
    } else {
        const size_t sp = request_line.find(' ');
        if (sp != std::string_view::npos) method = request_line.substr(0, sp);
    }
    std::string text = "HTTP/1.1 " + std::to_string(resp.status) + " " + (resp.reason ? resp.reason : "OK") +
                       "\r\nContent-Type: " + resp.content_type +
                       "\r\nCache-Control: no-store\r\nContent-Length: " + std::to_string(resp.body.size()) +
                       "\r\nConnection: close\r\n\r\n";
    if (method != "HEAD") text += resp.body;
    c.send_queue.insert(c.send_queue.end(), text.begin(), text.end());
    c.recv_buf.clear();
    flush(c);
    if (c.send_queue.empty()) c.closed = true;
    else c.close_after_flush = true;
    return true;
}

void WsServer::frame_step(ClientConn& c, std::vector<WsEvent>& events) {
    while (!c.closed && !c.close_after_flush) {
        const std::vector<uint8_t>& b = c.recv_buf;
        if (b.size() < 2) return;
        const uint8_t b0 = b[0], b1 = b[1];
        uint64_t len = b1 & 0x7F;
        size_t header = 2;
        if (len == 126) {
            if (b.size() < 4) return;
            len = (uint64_t(b[2]) << 8) | b[3];
            header = 4;
        } else if (len == 127) {
            if (b.size() < 10) return;
            len = 0;
            for (int i = 0; i < 8; ++i) len = (len << 8) | b[2 + i];
            header = 10;
        }
        if (len > kWsMaxFramePayload) { c.closed = true; return; }
        const bool masked = (b1 & 0x80) != 0;
        const size_t total = header + (masked ? 4 : 0) + static_cast<size_t>(len);
        if (b.size() < total) return;
        std::vector<uint8_t> payload(b.begin() + static_cast<std::ptrdiff_t>(header + (masked ? 4 : 0)),
                                     b.begin() + static_cast<std::ptrdiff_t>(total));
        if (masked) {
            const uint8_t* key = b.data() + header;
            for (size_t i = 0; i < payload.size(); ++i) payload[i] ^= key[i & 3];
        }
        c.recv_buf.erase(c.recv_buf.begin(), c.recv_buf.begin() + static_cast<std::ptrdiff_t>(total));
        const uint8_t opcode = b0 & 0x0F;
        if (opcode == 9) {
            if (payload.size() > 125) { c.closed = true; return; }  // control frames are short
            const std::vector<uint8_t> pong = build_ws_frame(10, payload.data(), payload.size());
            queue_reliable(c, pong);
        } else if (opcode == 8) {
            c.closed = true;
        } else if (opcode == 1 || opcode == 2) {
            events.push_back(WsEvent{2, c.id, std::move(payload)});
        }
    }
}

void WsServer::flush(ClientConn& c) {
    while (!c.send_queue.empty()) {
        const ssize_t n = send(c.fd, c.send_queue.data(), c.send_queue.size(), MSG_NOSIGNAL);
        if (n > 0) {
            c.send_queue.erase(c.send_queue.begin(), c.send_queue.begin() + n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        c.closed = true;
        return;
    }
    if ((c.send_queue.empty() && c.close_after_flush) || c.send_queue.size() > kWsSendQueueMaxBytes) {
        c.closed = true;
    }
}

// Sends what the socket takes at once; an error other than would-block closes the connection.
size_t WsServer::send_now(ClientConn& c, const std::vector<uint8_t>& frame) {
    size_t sent = 0;
    while (sent < frame.size()) {
        const ssize_t n = send(c.fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n > 0) { sent += static_cast<size_t>(n); continue; }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        c.closed = true;
        break;
    }
    return sent;
}

WsServer::ClientConn* WsServer::find_open(uint32_t conn_id) {
    for (ClientConn& c : clients_) {
        if (c.id == conn_id && c.upgraded && !c.closed && !c.close_after_flush) return &c;
    }
    return nullptr;
}

void WsServer::queue_reliable(ClientConn& c, const std::vector<uint8_t>& frame) {
    if (!c.send_queue.empty()) {
        if (c.send_queue.size() + frame.size() > kWsSendQueueMaxBytes) { c.closed = true; return; }
        c.send_queue.insert(c.send_queue.end(), frame.begin(), frame.end());
        return;
    }
    const size_t sent = send_now(c, frame);
    if (c.closed) return;
    c.send_queue.insert(c.send_queue.end(), frame.begin() + static_cast<std::ptrdiff_t>(sent), frame.end());
}

void WsServer::send_binary(uint32_t conn_id, const uint8_t* data, size_t len) {
    ClientConn* c = find_open(conn_id);
    if (!c) return;
    queue_reliable(*c, build_ws_frame(2, data, len));
}

void WsServer::send_unreliable_binary(uint32_t conn_id, const uint8_t* data, size_t len) {
    ClientConn* c = find_open(conn_id);
    if (!c || !c->send_queue.empty()) return;  // backed up: this message is skipped
    // No frame is built: the head and the caller's bytes leave in one call.
    uint8_t head[kWsFrameHeadMax];
    const size_t head_len = ws_frame_head(2, len, head);
    bool failed = false;
    const size_t sent = send_head_and_payload(c->fd, head, head_len, data, len, failed);
    if (failed) {
        c->closed = true;
        return;
    }
    // Nothing sent: dropped. Part of it sent: the rest must follow, or the stream breaks.
    if (sent == 0) return;
    if (sent < head_len) c->send_queue.insert(c->send_queue.end(), head + sent, head + head_len);
    const size_t data_off = sent > head_len ? sent - head_len : 0;
    c->send_queue.insert(c->send_queue.end(), data + data_off, data + len);
}

void WsServer::broadcast_binary(const uint8_t* data, size_t len) {
    const std::vector<uint8_t> frame = build_ws_frame(2, data, len);
    for (ClientConn& c : clients_) {
        if (c.upgraded && !c.closed && !c.close_after_flush) queue_reliable(c, frame);
    }
}

void WsServer::close_with_reason(uint32_t conn_id, uint16_t code, std::string_view reason) {
    ClientConn* c = find_open(conn_id);
    if (!c) return;
    std::vector<uint8_t> body;
    body.push_back(static_cast<uint8_t>(code >> 8));
    body.push_back(static_cast<uint8_t>(code));
    const size_t n = reason.size() < 123 ? reason.size() : 123;  // control payloads stay within 125 bytes
    body.insert(body.end(), reason.begin(), reason.begin() + static_cast<std::ptrdiff_t>(n));
    queue_reliable(*c, build_ws_frame(8, body.data(), body.size()));
    c->close_after_flush = true;
}

}  // namespace tw
