/*
 * Runs a non-blocking WebSocket and HTTP server on one listening socket, driven by calls to poll.
 * Each poll accepts new sockets, then takes every connection through reading, request or frame
 * parsing, deadlines and flushing, and last removes the closed ones. A connection begins as an
 * HTTP request and either upgrades to frames or gets one answer and is closed. Other methods only
 * set its closed flag: the descriptor is closed, and the close event of an upgraded connection
 * reported, at the end of a poll. Replies that the socket does not take at once wait in the
 * connection's send_queue, and close_after_flush ends it when that queue is empty.
 */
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

// The steady clock does not jump when the system time is set, so deadlines measured with it hold.
int64_t steady_now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool set_nonblocking(int fd) {
    // The old flags are read first, so that the other ones set on the descriptor are kept.
    const int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

const char* status_reason(int status) {
    switch (status) {
        case 400: return "Bad Request";
        case 403: return "Forbidden";
        case 408: return "Request Timeout";
        case 431: return "Request Header Fields Too Large";
        case 503: return "Service Unavailable";
        default: return "OK";
    }
}

Refusal refusal_of_status(int status) {
    switch (status) {
        case 403: return Refusal::HttpForbidden;
        case 408: return Refusal::HeaderDeadline;
        case 431: return Refusal::HeaderTooLarge;
        case 503: return Refusal::WsPlayerCap;
        // A 400 ends here, as does any status without a case of its own.
        default: return Refusal::HttpBadRequest;
    }
}

std::string refusal_text(int status) {
    // The version header tells a client which protocol version to ask for. The zero length and the
    // close mark the answer as complete without a body.
    return "HTTP/1.1 " + std::to_string(status) + " " + status_reason(status) +
           "\r\nSec-WebSocket-Version: 13\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

// The short reason a close frame carries for a reader fault.
const char* close_reason_text(uint16_t code) {
    switch (code) {
        case kWsCloseTooBig: return "message too big";
        case kWsCloseInvalidPayload: return "invalid utf-8";
        default: return "protocol error";
    }
}

std::vector<uint8_t> close_frame(uint16_t code, std::string_view reason) {
    // The body is the code, high byte first, then the reason: 1008 goes out as 0x03 0xF0. The two
    // code bytes leave room for 123 bytes of reason.
    std::vector<uint8_t> body;
    body.push_back(static_cast<uint8_t>(code >> 8));
    body.push_back(static_cast<uint8_t>(code));
    const size_t n = std::min(reason.size(), kWsMaxControlPayload - 2);  // control payloads stay within 125 bytes
    body.insert(body.end(), reason.begin(), reason.begin() + static_cast<std::ptrdiff_t>(n));
    return build_ws_frame(kWsOpClose, body.data(), body.size());
}

}  // namespace

namespace {

// Two fixed bytes and at most eight of extended length; server frames carry no mask key.
constexpr size_t kWsFrameHeadMax = 10;

// A server frame's head (FIN, opcode, unmasked length); its size.
size_t ws_frame_head(uint8_t opcode, size_t len, uint8_t* head) {
    size_t n = 0;
    head[n++] = static_cast<uint8_t>(0x80 | (opcode & 0x0F));
    // The shortest length form that fits is used, as RFC 6455 demands. A payload of 300 bytes
    // takes the 16-bit form: 126, 0x01, 0x2C.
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
        // Both pieces are worked out again from `sent` on each round. With a 4-byte head and 10
        // bytes sent, the head is left out and the payload goes on at offset 6. The casts are
        // needed because iovec has no const pointer; sendmsg only reads the bytes.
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
    // An empty payload may come with a null pointer, and then the head alone makes the frame.
    if (data && len) f.insert(f.end(), data, data + len);
    return f;
}

WsServer::~WsServer() { stop(); }

// Opens the listening socket, dropping any earlier one and its clients first. On failure the
// descriptor is closed again and the server stays stopped, so poll does nothing but clear the
// events.
bool WsServer::start(uint16_t port, const WsServerOptions& options) {
    stop();
    options_ = options;
    // Port 0 lets the system choose a port, which is accepted only for a loopback server.
    if (port == 0 && !options.loopback_only) return false;
    // Applies to the whole process: a write to a connection the peer has closed then returns an
    // error instead of ending the program.
    std::signal(SIGPIPE, SIG_IGN);
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    const int one = 1;
    // Allows binding again soon after a restart, while old connections on the port are still in
    // TIME_WAIT.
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
    // Reads back the port really bound, which differs from the argument when that was 0.
    port_ = getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &blen) == 0 ? ntohs(bound.sin_port) : port;
    listen_fd_ = fd;
    return true;
}

// Closes everything at once, with no close frames and no close events; close_all is the orderly
// way. Calling it on a stopped server does no harm, as start and the destructor may.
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

// One round of the server at the given time. Events from the previous round are dropped first, so
// the caller must have handled them.
void WsServer::poll(std::vector<WsEvent>& events, int64_t now_ms) {
    events.clear();
    if (listen_fd_ < 0) return;
    // Accepting comes before the loop because it may grow clients_, which would invalidate the
    // reference held inside it.
    accept_new(now_ms);
    for (ClientConn& c : clients_) {
        if (c.closed) continue;
        const size_t before = c.recv_buf.size();
        receive(c);
        // A larger buffer is the sign that bytes arrived. Input dropped on a closing connection
        // does not count, so such a peer cannot put off its deadline by sending more.
        if (c.recv_buf.size() != before) {
            c.last_rx_ms = now_ms;
            c.request_started = true;
        }
        // Closing connections and those waiting for an HTTP answer take neither branch. When
        // request_step returns true, the plain request has been dealt with for this round, flush
        // included.
        if (!c.closed && !c.upgraded && !c.close_after_flush && !c.awaiting_http) {
            if (request_step(c, events, now_ms)) continue;
        } else if (!c.closed && c.upgraded && !c.close_after_flush) {
            frame_step(c, events, now_ms);
        }
        if (!c.closed) check_deadlines(c, now_ms);
        if (!c.closed) flush(c);
    }
    // Closed connections are removed only here, after the loop, by moving the remaining ones
    // forward in order. A close event therefore follows all messages of its connection in this
    // round. Connections that never upgraded had no open event and get no close event either.
    size_t keep = 0;
    for (size_t i = 0; i < clients_.size(); ++i) {
        ClientConn& c = clients_[i];
        if (c.closed) {
            if (c.upgraded) events.push_back(WsEvent{kWsEventClose, c.id, {}, {}});
            close(c.fd);
            continue;
        }
        // Skipped when nothing was removed before it, which avoids moving an object onto itself.
        if (keep != i) clients_[keep] = std::move(c);
        ++keep;
    }
    clients_.resize(keep);
}

void WsServer::check_deadlines(ClientConn& c, int64_t now_ms) {
    // This also covers a deferred HTTP request: if its answer takes too long the peer gets a 408,
    // and a later answer_http finds close_after_flush set and does nothing.
    if (!c.upgraded && !c.close_after_flush && now_ms - c.accepted_ms > options_.header_deadline_ms) {
        // Slow or silent requests cannot hold a slot: the headers have a deadline.
        note(Refusal::HeaderDeadline, c, now_ms);
        answer_refusal(c, 408);
        return;
    }
    if (c.upgraded && !c.close_after_flush) {
        // A hello deadline of zero or less turns this check off. Until the caller has used
        // mark_greeted, traffic of any kind does not help, since the time runs from the upgrade.
        if (!c.greeted && options_.hello_deadline_ms > 0 && now_ms - c.upgraded_ms > options_.hello_deadline_ms) {
            note(Refusal::WsNoHello, c, now_ms);
            refuse_ws(c, kWsClosePolicy, "no hello");
        } else if (now_ms - c.last_rx_ms > options_.idle_timeout_ms) {
            note(Refusal::WsIdle, c, now_ms);
            refuse_ws(c, kWsClosePolicy, "idle");
        }
        return;
    }
    if (c.close_after_flush && !c.send_queue.empty() && now_ms - c.last_rx_ms > options_.header_deadline_ms &&
        now_ms - c.accepted_ms > options_.header_deadline_ms) {
        c.closed = true;  // a peer that never reads its answer is not waited for
    }
}

void WsServer::note(Refusal r, const ClientConn& c, int64_t now_ms) {
    // The tally is optional; without one, refusals take effect but are not counted.
    if (options_.refusals) options_.refusals->note(r, c.peer_addr, now_ms);
}

void WsServer::accept_new(int64_t now_ms) {
    // Takes all waiting sockets, not just one per poll.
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
        // Turns off Nagle's algorithm, so that small frames are not held back to be joined with
        // later ones.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        const int sndbuf = kWsKernelSendBufBytes;
        // A limited kernel buffer makes a slow reader show up as would-block, and so as a filled
        // send_queue, which send_unreliable_binary uses to skip messages.
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sndbuf, sizeof(sndbuf));
        // The descriptor belongs to clients_ once admitted; after a false return it is still ours
        // to close.
        if (!admit_socket(fd, ntohl(peer.sin_addr.s_addr), now_ms)) close(fd);
    }
}

namespace {

// How readily an unfinished request gives up its slot to a newcomer; the
// larger rank goes first.
struct EvictionRank {
    size_t address_demand = 0;  // its address's request slots plus its recent arrivals
    bool silent = false;        // not one byte of its request has arrived
    int64_t age_ms = 0;
    // Demand decides first, then silence, then age. A request from an address with demand 5 goes
    // before one with demand 2, however old the second is.
    bool operator<(const EvictionRank& o) const {
        if (address_demand != o.address_demand) return address_demand < o.address_demand;
        if (silent != o.silent) return !silent;
        return age_ms < o.age_ms;
    }
};

}  // namespace

void ws_roll_arrivals(WsAddressArrivals& a, int64_t now_ms) {
    const int64_t since = now_ms - a.window_start_ms;
    if (since < kWsArrivalWindow_ms) return;
    a.last_window = since < 2 * kWsArrivalWindow_ms ? a.this_window : 0;
    a.this_window = 0;
    a.window_start_ms = now_ms - since % kWsArrivalWindow_ms;
}

// Counts one arrival in a table of fixed size, where address 0 marks a free entry. When the table
// is full, the address with the oldest window loses its entry and its counts.
void WsServer::note_arrival(uint32_t peer_addr, int64_t now_ms) {
    WsAddressArrivals* slot = nullptr;
    for (WsAddressArrivals& a : arrivals_) {
        if (a.addr == peer_addr) {
            slot = &a;
            break;
        }
        // Otherwise a free entry, else the one whose window began longest ago.
        if (slot == nullptr || (slot->addr != 0 && (a.addr == 0 || a.window_start_ms < slot->window_start_ms))) {
            slot = &a;
        }
    }
    // A reused entry starts from zero, so the newcomer does not inherit the old address's
    // arrivals.
    if (slot->addr != peer_addr) *slot = WsAddressArrivals{peer_addr, now_ms, 0, 0};
    ws_roll_arrivals(*slot, now_ms);
    ++slot->this_window;
}

uint32_t WsServer::recent_arrivals(uint32_t peer_addr, int64_t now_ms) const {
    for (const WsAddressArrivals& a : arrivals_) {
        if (a.addr != peer_addr) continue;
        // Works on a copy, so that asking does not change the table. An address without an entry
        // counts as 0.
        WsAddressArrivals now = a;
        ws_roll_arrivals(now, now_ms);
        return now.this_window + now.last_window;
    }
    return 0;
}

// Returns the unfinished request that ranks highest, or null if none may go. Upgraded connections
// are never chosen. The pointer is into clients_ and holds only until that vector changes.
WsServer::ClientConn* WsServer::eviction_victim(int64_t now_ms) {
    ClientConn* victim = nullptr;
    EvictionRank worst{};
    for (ClientConn& c : clients_) {
        // A complete request waits only for the tick's answer and leaves on its own.
        if (c.closed || c.upgraded || c.awaiting_http) continue;
        EvictionRank r;
        // Held slots and recent arrivals add up, so an address with 3 open requests and 10
        // arrivals has a demand of 13.
        r.address_demand = recent_arrivals(c.peer_addr, now_ms);
        for (const ClientConn& o : clients_) {
            r.address_demand += (!o.closed && !o.upgraded && o.peer_addr == c.peer_addr) ? 1 : 0;
        }
        r.silent = !c.request_started;
        r.age_ms = now_ms - c.accepted_ms;
        if (victim == nullptr || worst < r) {
            victim = &c;
            worst = r;
        }
    }
    return victim;
}

// Decides whether an accepted socket gets a slot; on false the caller must close it. The address
// cap counts all open connections of the address, while the pending limit counts only those not
// yet upgraded, from anywhere.
bool WsServer::admit_socket(int fd, uint32_t peer_addr, int64_t now_ms) {
    size_t from_address = 0, pending = 0;
    for (const ClientConn& c : clients_) {
        if (c.closed) continue;
        from_address += c.peer_addr == peer_addr ? 1 : 0;
        pending += c.upgraded ? 0 : 1;
    }
    // Noted before any refusal, so that refused attempts also raise the demand of their address.
    note_arrival(peer_addr, now_ms);
    // The tally takes its address from a connection, and this socket does not have one yet.
    ClientConn probe;
    probe.peer_addr = peer_addr;
    const bool exempt = options_.exempt_loopback_address && peer_addr == kIpv4Loopback;
    if (!exempt && from_address >= options_.per_address_cap) {
        note(Refusal::WsAddressCap, probe, now_ms);
        // Sent straight to the socket, because a refused connection never gets a queue that poll
        // could flush.
        const std::string text = refusal_text(503);
        (void)!send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);  // best effort
        return false;
    }
    if (pending >= kWsMaxPendingConnections) {
        // The slots are full: a newer socket pushes out an older one, so that
        // silent or slow requests cannot hold the port, but the one pushed out
        // is chosen so that a churning address pushes out its own sockets
        // before anyone else's (eviction_victim).
        ClientConn* victim = eviction_victim(now_ms);
        if (victim == nullptr) {
            note(Refusal::WsPendingEvicted, probe, now_ms);  // every slot holds a request being answered
            return false;
        }
        note(Refusal::WsPendingEvicted, *victim, now_ms);
        // Only marked here. The poll that is accepting this socket closes the victim's descriptor
        // at its end, without sending an answer.
        victim->closed = true;
    }
    ClientConn c;
    c.id = next_conn_id_++;
    c.fd = fd;
    c.peer_addr = peer_addr;
    c.peer_loopback = (peer_addr >> 24) == 127;
    c.accepted_ms = now_ms;
    // Starting at the accept time keeps the silence checks from measuring against zero.
    c.last_rx_ms = now_ms;
    clients_.push_back(std::move(c));
    return true;
}

void WsServer::receive(ClientConn& c) {
    uint8_t chunk[kWsRecvChunkBytes];
    // At most one buffer's worth per poll; a full buffer waits (the sender is
    // held back by TCP) until the frames in it have been read.
    size_t budget = kWsRecvBufMaxBytes;
    while (budget > 0) {
        // A closing connection stores nothing, so only the budget limits it.
        const size_t room = c.close_after_flush ? budget : std::min(budget, kWsRecvBufMaxBytes - c.recv_buf.size());
        if (room == 0) return;
        const ssize_t n = recv(c.fd, chunk, std::min(room, sizeof(chunk)), 0);
        if (n > 0) {
            budget -= static_cast<size_t>(n);
            // A closing connection's input is read and dropped, so that closing
            // the socket does not reset it before our last bytes arrive.
            if (!c.close_after_flush) c.recv_buf.insert(c.recv_buf.end(), chunk, chunk + n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n < 0 && errno == EINTR) continue;
        c.closed = true;  // peer closed, or an error
        return;
    }
}

void WsServer::answer_refusal(ClientConn& c, int status) {
    const std::string text = refusal_text(status);
    c.send_queue.insert(c.send_queue.end(), text.begin(), text.end());
    // Nothing more is parsed on this connection, so its unread input can go. The flush that finds
    // the queue empty then closes it.
    c.recv_buf.clear();
    c.close_after_flush = true;
}

void WsServer::refuse_ws(ClientConn& c, uint16_t code, std::string_view reason) {
    const std::vector<uint8_t> frame = close_frame(code, reason);
    // No room for the close frame means the peer has long stopped reading, so the connection ends
    // without one.
    if (c.send_queue.size() + frame.size() > kWsSendQueueMaxBytes) {
        c.closed = true;
        return;
    }
    c.send_queue.insert(c.send_queue.end(), frame.begin(), frame.end());
    c.recv_buf.clear();
    c.close_after_flush = true;
}

// Handles the request phase once a whole head has arrived. True means a plain HTTP request was
// answered or handed on, and poll goes to the next connection; false lets poll go on to the
// deadlines and the flush, which sends what was queued here.
bool WsServer::request_step(ClientConn& c, std::vector<WsEvent>& events, int64_t now_ms) {
    size_t block_len = 0;
    const HttpHeadScan scan = find_http_head(c.recv_buf.data(), c.recv_buf.size(), kWsHeaderMaxBytes, block_len);
    if (scan == HttpHeadScan::NeedMore) return false;
    if (scan == HttpHeadScan::TooLarge) {
        note(Refusal::HeaderTooLarge, c, now_ms);
        answer_refusal(c, 431);
        return false;
    }
    const std::string block(reinterpret_cast<const char*>(c.recv_buf.data()), block_len);
    WsRequest req = classify_ws_request(block, options_.check_origin, options_.allowed_origins);
    if (req.kind == WsRequest::Kind::Refuse) {
        note(refusal_of_status(req.refuse_status), c, now_ms);
        answer_refusal(c, req.refuse_status);
        return false;
    }
    if (req.kind == WsRequest::Kind::Upgrade) {
        if (player_connection_count() >= kWsMaxPlayerConnections) {
            note(Refusal::WsPlayerCap, c, now_ms);
            answer_refusal(c, 503);
            return false;
        }
        const std::string reply = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                  "Sec-WebSocket-Accept: " + ws_accept_value(req.key) + "\r\n\r\n";
        c.send_queue.insert(c.send_queue.end(), reply.begin(), reply.end());
        // The block ends with its last header line, so the two bytes of the empty line are taken
        // off as well. What stays in the buffer are frames.
        c.recv_buf.erase(c.recv_buf.begin(), c.recv_buf.begin() + static_cast<std::ptrdiff_t>(block_len + 2));
        c.upgraded = true;
        c.upgraded_ms = now_ms;
        // Reported before frame_step runs, so the open event always comes before the first message
        // of the connection. The 101 reply is already queued, so a pong sent from there lines up
        // behind it.
        events.push_back(WsEvent{kWsEventOpen, c.id, {}, {}});
        frame_step(c, events, now_ms);  // frames pipelined behind the request
        return false;
    }

    // Plain HTTP: answered here, in the request phase, so health checks and
    // scrapers never take a player's slot.
    const bool direct_loopback = c.peer_loopback && !req.proxied;
    // One request per connection: anything sent behind it is dropped, as the connection closes
    // after the answer.
    c.recv_buf.clear();
    if (options_.defer_http) {
        // The connection now waits for answer_http with its id. Until then it is not parsed
        // further and cannot be evicted.
        c.awaiting_http = true;
        WsEvent e{kWsEventHttpRequest, c.id, {}, {}};
        e.http = WsHttpRequest{std::string(req.method), std::string(req.path), std::string(req.authorization),
                               direct_loopback};
        events.push_back(std::move(e));
        return true;
    }
    WsHttpResponse resp;
    if (http_handler_) resp = http_handler_(req.method, req.path, req.authorization, direct_loopback);
    if (resp.status == 401) note(Refusal::HttpUnauthorized, c, now_ms);
    const std::string text = ws_http_response_text(resp, req.method == "HEAD");
    c.send_queue.insert(c.send_queue.end(), text.begin(), text.end());
    c.close_after_flush = true;
    // Needed here because the true result makes poll skip its own flush. What the socket does not
    // take now follows in later polls.
    flush(c);
    return true;
}

std::string ws_http_response_text(const WsHttpResponse& resp, bool head) {
    std::string text = "HTTP/1.1 " + std::to_string(resp.status) + " " + (resp.reason ? resp.reason : "OK") +
                       "\r\nContent-Type: " + resp.content_type +
                       "\r\nCache-Control: no-store\r\nContent-Length: " + std::to_string(resp.body.size()) +
                       "\r\nConnection: close\r\n\r\n";
    // A HEAD answer leaves out the body but keeps the length the body would have.
    if (!head) text += resp.body;
    return text;
}

// Answers a deferred request. The text is queued as it stands, so it must be a whole HTTP response
// such as ws_http_response_text builds; the status serves only the tally. If the connection has
// gone or was already refused, nothing happens.
void WsServer::answer_http(uint32_t conn_id, int status, const uint8_t* text, size_t len) {
    for (ClientConn& c : clients_) {
        if (c.id != conn_id || !c.awaiting_http || c.closed || c.close_after_flush) continue;
        if (status == 401) note(Refusal::HttpUnauthorized, c, steady_now_ms());
        c.awaiting_http = false;
        c.send_queue.insert(c.send_queue.end(), text, text + len);
        c.close_after_flush = true;
        flush(c);
        return;
    }
}

// Ends an upgraded connection without a close frame, leaving queued bytes unsent. The next poll
// closes the socket and reports the close.
void WsServer::cut_off(uint32_t conn_id) {
    for (ClientConn& c : clients_) {
        if (c.id == conn_id && c.upgraded) c.closed = true;
    }
}

void WsServer::frame_step(ClientConn& c, std::vector<WsEvent>& events, int64_t now_ms) {
    inbound_.clear();
    // Frames beyond the limit stay in recv_buf and are read in the next poll, even if no new bytes
    // arrive by then.
    const WsReadOutcome o = read_ws_frames(c.reader, c.recv_buf.data(), c.recv_buf.size(), kWsMaxFramesPerPoll,
                                           kWsMaxFramePayload, inbound_);
    // One erase per poll, however many frames were read.
    c.recv_buf.erase(c.recv_buf.begin(), c.recv_buf.begin() + static_cast<std::ptrdiff_t>(o.consumed));
    for (WsInbound& in : inbound_) {
        if (in.opcode == kWsOpPing) {
            // A pong must repeat the ping's payload. Queueing it can close the connection when the
            // queue is full, which the check at the end of the loop catches.
            queue_reliable(c, build_ws_frame(kWsOpPong, in.payload.data(), in.payload.size()));
        } else if (in.opcode == kWsOpClose) {
            // Answer the client's close with its own code; its close event follows.
            refuse_ws(c, ws_close_reply_code(in.payload), "");
            return;
        } else {
            events.push_back(WsEvent{kWsEventMessage, c.id, std::move(in.payload), {}});
        }
        if (c.closed) return;
    }
    // Handled after the loop, so messages that came before the faulty frame are still delivered.
    if (o.close_code != 0) {
        note(o.refusal, c, now_ms);
        refuse_ws(c, o.close_code, close_reason_text(o.close_code));
    }
}

void WsServer::flush(ClientConn& c) {
    while (!c.send_queue.empty()) {
        const ssize_t n = send(c.fd, c.send_queue.data(), c.send_queue.size(), MSG_NOSIGNAL);
        if (n > 0) {
            // Sent bytes leave the front, so the queue always begins with the next byte the peer
            // expects.
            c.send_queue.erase(c.send_queue.begin(), c.send_queue.begin() + n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        c.closed = true;
        return;
    }
    // The size check is also the limit for bytes queued without one of their own, such as HTTP
    // answers.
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

// Finds a connection that may still be sent frames: after a close frame is queued none may follow,
// so closing ones are left out. The pointer must not be kept across a poll.
WsServer::ClientConn* WsServer::find_open(uint32_t conn_id) {
    for (ClientConn& c : clients_) {
        if (c.id == conn_id && c.upgraded && !c.closed && !c.close_after_flush) return &c;
    }
    return nullptr;
}

void WsServer::queue_reliable(ClientConn& c, const std::vector<uint8_t>& frame) {
    // Bytes already waiting must go first; a direct send would overtake them and could land in the
    // middle of a frame.
    if (!c.send_queue.empty()) {
        // A reliable message cannot be skipped, so a peer too far behind loses the connection
        // instead.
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
    // The frame holds a copy, so the caller may reuse its buffer after the call.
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
    // With a 4-byte head, 300 bytes of payload and 100 bytes sent, 96 payload bytes are gone and
    // the last 204 are queued.
    const size_t data_off = sent > head_len ? sent - head_len : 0;
    c->send_queue.insert(c->send_queue.end(), data + data_off, data + len);
}

void WsServer::broadcast_binary(const uint8_t* data, size_t len) {
    // Server frames are unmasked and so the same for every client, which lets one frame serve them
    // all.
    const std::vector<uint8_t> frame = build_ws_frame(2, data, len);
    for (ClientConn& c : clients_) {
        if (c.upgraded && !c.closed && !c.close_after_flush) queue_reliable(c, frame);
    }
}

void WsServer::close_with_reason(uint32_t conn_id, uint16_t code, std::string_view reason) {
    ClientConn* c = find_open(conn_id);
    if (!c) return;
    // The close frame goes behind the data already queued, so earlier messages still arrive. The
    // flag is set afterwards, and the flush of a later poll closes the connection once the queue
    // is empty.
    queue_reliable(*c, close_frame(code, reason));
    c->close_after_flush = true;
}

void WsServer::mark_greeted(uint32_t conn_id) {
    for (ClientConn& c : clients_) {
        if (c.id == conn_id) c.greeted = true;
    }
}

size_t WsServer::player_connection_count() const {
    size_t n = 0;
    // A connection that is still sending its close frame counts until it is marked closed, and so
    // holds its place under the player limit.
    for (const ClientConn& c : clients_) n += (c.upgraded && !c.closed) ? 1 : 0;
    return n;
}

// Says goodbye to all players and stops the server, blocking the caller for about wait_ms at most.
// Even a wait of 0 makes one attempt to send. The connections vanish with stop, so no close events
// are reported.
void WsServer::close_all(uint16_t code, std::string_view reason, int wait_ms) {
    if (listen_fd_ < 0) return;
    for (ClientConn& c : clients_) {
        if (c.upgraded && !c.closed && !c.close_after_flush) refuse_ws(c, code, reason);
    }
    const int64_t end = steady_now_ms() + wait_ms;
    for (;;) {
        bool pending = false;
        for (ClientConn& c : clients_) {
            // Waiting HTTP answers are flushed here too, not only the close frames.
            if (c.closed || c.send_queue.empty()) continue;
            flush(c);
            pending = pending || (!c.closed && !c.send_queue.empty());
        }
        if (!pending || steady_now_ms() >= end) break;
        // A short sleep gives the sockets time to drain without keeping the processor busy.
        usleep(1000);
    }
    stop();
}

}  // namespace tw
