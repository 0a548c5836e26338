/*
 * Implements the two headless clients over one shared message path. Whatever either client's
 * service() receives goes through note_server_message, which updates the public report; the ids it
 * keeps from the welcome are what make_input later sends back. The ENet client runs a host with a
 * single peer, and its connection makes progress only while service() is called. The WebSocket
 * client shakes hands on a blocking loopback socket, then makes it non-blocking and cuts frames
 * out of a byte buffer. The free socket, HTTP and frame helpers serve that client as well as
 * tests.
 */
#include "tools/test_client/test_client.h"

#include <enet/enet.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "server/main/ws_crypto.h"
#include "shared/protocol/social_messages.h"
#include "shared/protocol/wire.h"

namespace tw::testclient {

// A steady clock is not moved by changes to the system time, so the deadlines and round trips
// built on it hold. Only differences between two values mean anything.
int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A message whose type or body can't be decoded leaves the report as it was. The scratch snapshot
// belongs to the caller and is overwritten by each decode.
void note_server_message(ClientReport& r, WorldSnapshotMsg& scratch, const uint8_t* data, size_t len) {
    MsgType kind{};
    if (!peek_msg_type(data, len, kind)) return;
    if (kind == MsgType::Welcome) {
        WelcomeMsg w;
        if (!deserialize_welcome(data, len, w)) return;
        ++r.welcomes;
        r.player_id = w.player_id;
        r.skeleton_id = w.skeleton_id;
        r.region_id = w.region_id;
        r.arrival_count = w.arrival_count;
        r.procgen = w.procgen;
    } else if (kind == MsgType::WorldSnapshot) {
        if (!deserialize_snapshot(data, len, scratch)) return;
        // Must run before the counter goes up, since a count of 0 is what marks the first
        // snapshot.
        if (r.snapshots == 0) r.first_snapshot_tick = scratch.tick;
        ++r.snapshots;
        r.snapshot_bytes += len;
        r.last_snapshot_tick = scratch.tick;
        r.last_wallet_gold = scratch.viewer_value;
        r.last_goal_flags = scratch.goal_flags;
        r.last_intake_count = 0;
        // Entries of category 0 add nothing: stacks of 5 and 3 beside a category 0 entry of 2 make
        // 8.
        for (const InventoryItem& it : scratch.intake) r.last_intake_count += it.category != 0 ? it.count : 0u;
        if (r.keep_snapshot) r.last_snapshot = scratch;
        if (r.keep_world) {
            r.last_combatants = scratch.combatants;
            r.last_loot_corpses = scratch.loot_corpses;
        }
        for (const CombatantState& c : scratch.combatants) {
            // Until a welcome names the skeleton its id is 0, and the test keeps that from
            // matching a combatant.
            if (r.skeleton_id != 0 && c.entity_id == r.skeleton_id) {
                if (!r.have_pos) r.first_pos = c.pos;
                r.have_pos = true;
                r.last_pos = c.pos;
            }
        }
    } else if (kind == MsgType::Pong) {
        PingPongMsg p;
        if (!deserialize_ping_pong(MsgType::Pong, data, len, p)) return;
        // The stamp is the clock's low 32 bits, and unsigned subtraction stays right when they
        // wrap: a stamp of 4294967290 answered at 4 gives 10 ms.
        const double rtt = static_cast<double>(static_cast<uint32_t>(now_ms()) - p.stamp);
        ++r.rtt_samples;
        r.rtt_sum_ms += rtt;
        if (rtt > r.rtt_max_ms) r.rtt_max_ms = rtt;
    } else {
        ++r.other_messages;
        // Past 4096 kept messages only the counter goes on, which bounds the memory of a long run.
        if (r.keep_other && r.kept.size() < 4096) r.kept.emplace_back(data, data + len);
    }
}

std::vector<uint8_t> make_input(const ClientReport& r, uint32_t seq, float forward, float right, float yaw) {
    ClientInputMsg in;
    in.region_id = r.region_id;
    in.arrival_count = r.arrival_count;
    in.seq = seq;
    in.move_forward = forward;
    in.move_right = right;
    in.yaw = yaw;
    return serialize_input(in);
}

std::vector<uint8_t> make_hello(const std::string& name) {
    ClientHelloMsg h;
    h.name = name;
    h.client_build = "test-client";
    return serialize_hello(h);
}

// ---- ENet ----

EnetClient::~EnetClient() {
    // Destroying the host frees its peer as well, but doesn't tell the server; disconnect() or
    // disconnect_now() has to come first for that.
    if (host_) enet_host_destroy(host_);
}

bool EnetClient::open(const std::string& host, uint16_t port) {
    // ENet is initialised once per process, by the first open(). A failure is remembered, so later
    // calls fail too.
    static const bool initialised = enet_initialize() == 0;
    if (!initialised) return false;
    host_ = enet_host_create(nullptr, 1, 2, 0, 0);
    if (!host_) return false;
    // service() checks only host_ before it dereferences the ring, so the ring has to be in place
    // once open() has got a host.
    ring_ = std::make_unique<DatagramReceiveRing>(ReceiveCoalescing::On);
    accept_coalesced_datagrams(host_->socket);
    ENetAddress a{};
    enet_address_set_host(&a, host.c_str());
    a.port = port;
    // This only begins the handshake; a non-null peer doesn't mean connected. report.connected
    // turns true when service() sees the connect event.
    peer_ = enet_host_connect(host_, &a, 2, 0);
    return peer_ != nullptr;
}

bool EnetClient::connect(const std::string& host, uint16_t port, int timeout_ms) {
    if (!open(host, port)) return false;
    const int64_t end = now_ms() + timeout_ms;
    while (!report.connected && now_ms() < end) service(10);
    return report.connected;
}

void EnetClient::send(const std::vector<uint8_t>& msg, bool reliable) {
    // Reliable messages use channel 1 and the rest channel 0. ENet orders each channel separately,
    // so a resend on one doesn't hold up the other.
    send_raw(msg.data(), msg.size(), reliable ? 1 : 0, reliable);
}

void EnetClient::send_raw(const uint8_t* data, size_t len, uint8_t channel, bool reliable) {
    if (!peer_ || !report.connected) return;
    ENetPacket* p = enet_packet_create(data, len, reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    // ENet takes over the packet only when the send succeeds; after a failure it is still ours to
    // destroy.
    if (p && enet_peer_send(peer_, channel, p) != 0) enet_packet_destroy(p);
    enet_host_flush(host_);
}

void EnetClient::service(int timeout_ms) {
    if (!host_) return;
    DatagramReceiveScope reads(*ring_, host_->socket);
    ENetEvent ev;
    int wait = timeout_ms;
    while (enet_host_service(host_, &ev, static_cast<enet_uint32>(wait)) > 0) {
        // Only the first wait may block; later rounds just drain what is already there.
        wait = 0;
        if (ev.type == ENET_EVENT_TYPE_CONNECT) {
            report.connected = true;
        } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
            note_server_message(report, scratch_, ev.packet->data, ev.packet->dataLength);
            // A received packet belongs to the caller. It can go now because the report keeps
            // copies of the bytes, not pointers.
            enet_packet_destroy(ev.packet);
        } else if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
            report.closed = true;
            // ENet has already reset the peer for reuse, so the pointer is dropped; send_raw() and
            // both disconnects test it for null.
            peer_ = nullptr;
        }
    }
    // Takes one sample per service() call of ENet's smoothed estimate, so the average is over
    // calls and not over separate pings.
    if (peer_ && report.connected && report.snapshots > 60) {  // ENet starts from a 500 ms guess
        ++report.rtt_samples;
        report.rtt_sum_ms += peer_->roundTripTime;
        if (peer_->roundTripTime > report.rtt_max_ms) report.rtt_max_ms = peer_->roundTripTime;
    }
}

// Keeps servicing until the server's acknowledgement clears peer_. If time runs out the peer is
// reset locally, without further notice to the server.
void EnetClient::disconnect(int timeout_ms) {
    if (!peer_) return;
    enet_peer_disconnect(peer_, 0);
    const int64_t end = now_ms() + timeout_ms;
    while (peer_ && now_ms() < end) service(10);
    if (peer_) enet_peer_reset(peer_);
    peer_ = nullptr;
}

void EnetClient::disconnect_now() {
    if (!peer_) return;
    enet_peer_disconnect_now(peer_, 0);
    // ENet raises no disconnect event after this call, so nothing else would clear the pointer.
    peer_ = nullptr;
}

// ---- WebSocket ----

int tcp_connect_loopback(uint16_t port, int timeout_ms) { return tcp_connect_loopback_from(0, port, timeout_ms); }

int tcp_connect_loopback_from(uint32_t source_ipv4, uint16_t port, int timeout_ms) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    if (source_ipv4 != 0) {
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(source_ipv4);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof(from)) != 0) {
            ::close(fd);
            return -1;
        }
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Splits the milliseconds into seconds and microseconds: 2500 becomes 2 s and 500000 us. Set
    // before connect() because on Linux the send timeout limits that call too.
    timeval tv{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
        ::close(fd);
        return -1;
    }
    const int one = 1;
    // Turns off Nagle's algorithm, which could hold back small frames such as inputs and distort
    // the round trips.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    return fd;
}

// Returns an empty string when sending fails, and whatever has arrived on a timeout or a close, so
// the caller has to check the text.
std::string http_exchange(int fd, const std::string& request, int timeout_ms) {
    size_t sent = 0;
    while (sent < request.size()) {
        const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return {};
        sent += static_cast<size_t>(n);
    }
    std::string resp;
    const int64_t end = now_ms() + timeout_ms;
    while (resp.find("\r\n\r\n") == std::string::npos && now_ms() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        char c;
        const ssize_t n = ::recv(fd, &c, 1, 0);  // one byte at a time: leave frames after the headers unread
        if (n <= 0) break;
        resp.push_back(c);
    }
    return resp;
}

// Builds a single unfragmented frame with the shortest length form that fits: up to 125 in the
// second byte, then 2 or 8 bytes, high byte first. A length of 300 is written as 126, 0x01, 0x2C.
std::vector<uint8_t> ws_client_frame(uint8_t opcode, const uint8_t* data, size_t len, bool masked) {
    std::vector<uint8_t> f;
    f.push_back(static_cast<uint8_t>(0x80 | (opcode & 0x0F)));
    const uint8_t m = masked ? 0x80 : 0;
    if (len <= 125) {
        f.push_back(static_cast<uint8_t>(m | len));
    } else if (len <= 65535) {
        f.push_back(m | 126);
        f.push_back(static_cast<uint8_t>(len >> 8));
        f.push_back(static_cast<uint8_t>(len));
    } else {
        f.push_back(m | 127);
        for (int i = 7; i >= 0; --i) f.push_back(static_cast<uint8_t>(static_cast<uint64_t>(len) >> (8 * i)));
    }
    const uint8_t key[4] = {0x37, 0xfa, 0x21, 0x3d};
    if (masked) f.insert(f.end(), key, key + 4);
    const size_t at = f.size();
    if (len) f.insert(f.end(), data, data + len);
    if (masked) {
        // The key repeats every four payload bytes, counted from the payload's start and not the
        // frame's.
        for (size_t i = 0; i < len; ++i) f[at + i] ^= key[i & 3];
    }
    return f;
}

// Reads and discards data until the end of the stream. Errors other than "try again" or an
// interruption also count as closed.
bool wait_for_peer_close(int fd, int timeout_ms) {
    const int64_t end = now_ms() + timeout_ms;
    char buf[4096];
    while (now_ms() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        const ssize_t n = ::recv(fd, buf, sizeof(buf), MSG_DONTWAIT);
        if (n == 0) return true;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return true;
    }
    return false;
}

std::vector<uint8_t> forged_enet_connect(uint32_t connect_id) {
    ENetProtocolHeader h{};
    // The highest peer id stands for a sender that has no peer assigned yet; the flag says that a
    // sent time follows.
    h.peerID = htons(static_cast<uint16_t>(int{ENET_PROTOCOL_MAXIMUM_PEER_ID} | int{ENET_PROTOCOL_HEADER_FLAG_SENT_TIME}));
    h.sentTime = htons(1);
    ENetProtocolConnect c{};
    c.header.command = static_cast<uint8_t>(int{ENET_PROTOCOL_COMMAND_CONNECT} | int{ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE});
    c.header.channelID = 0xFF;
    c.header.reliableSequenceNumber = htons(1);
    c.incomingSessionID = c.outgoingSessionID = 0xFF;
    c.mtu = htonl(1400);
    c.windowSize = htonl(32768);
    c.channelCount = htonl(2);
    c.packetThrottleInterval = htonl(5000);
    c.packetThrottleAcceleration = htonl(2);
    c.packetThrottleDeceleration = htonl(2);
    // Left in host byte order, unlike the fields above: ENet treats it as an opaque value and only
    // compares and echoes it.
    c.connectID = connect_id;
    std::vector<uint8_t> d(sizeof(h) + sizeof(c));
    std::memcpy(d.data(), &h, sizeof(h));
    std::memcpy(d.data() + sizeof(h), &c, sizeof(c));
    return d;
}

WsClient::~WsClient() { close(); }

bool WsClient::connect(const std::string& host, uint16_t port, int timeout_ms, const std::string& extra_headers) {
    (void)host;  // loopback only: the tests and the load run never leave the machine
    fd_ = tcp_connect_loopback(port, timeout_ms);
    if (fd_ < 0) return false;
    const std::string key = "dGhlIHNhbXBsZSBub25jZQ==";
    const std::string req = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                            "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
                            "\r\nSec-WebSocket-Version: 13\r\n" + extra_headers + "\r\n";
    const std::string resp = http_exchange(fd_, req, timeout_ms);
    // Requires status 101 at the very start and the accept value computed from our key. On failure
    // fd_ returns to -1, which turns the other methods into no-ops.
    if (resp.rfind("HTTP/1.1 101", 0) != 0 || resp.find(ws_accept_value(key)) == std::string::npos) {
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    // Only after the handshake: service() reads until the socket has nothing left, and a blocking
    // socket would stall there.
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL, 0) | O_NONBLOCK);
    report.connected = true;
    return true;
}

void WsClient::send_raw(const uint8_t* data, size_t len) {
    if (fd_ < 0) return;
    size_t sent = 0;
    const int64_t end = now_ms() + 2000;
    while (sent < len && now_ms() < end) {
        const ssize_t n = ::send(fd_, data + sent, len - sent, MSG_NOSIGNAL);
        // The kernel may take only part of a frame, so sending resumes at the offset reached.
        if (n > 0) { sent += static_cast<size_t>(n); continue; }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            pollfd p{fd_, POLLOUT, 0};
            ::poll(&p, 1, 10);
            continue;
        }
        report.closed = true;
        return;
    }
}

void WsClient::send_frame(uint8_t opcode, const uint8_t* data, size_t len) {
    const std::vector<uint8_t> f = ws_client_frame(opcode, data, len, true);
    send_raw(f.data(), f.size());
}

void WsClient::send(const std::vector<uint8_t>& msg) { send_frame(2, msg.data(), msg.size()); }

void WsClient::send_ping() {
    PingPongMsg p;
    p.stamp = static_cast<uint32_t>(now_ms());
    p.rtt_ms = static_cast<uint16_t>(report.rtt_samples ? report.rtt_sum_ms / static_cast<double>(report.rtt_samples) : 0);
    send(serialize_ping_pong(MsgType::Ping, p));
}

void WsClient::on_payload(const uint8_t* data, size_t len) { note_server_message(report, scratch_, data, len); }

void WsClient::service(int timeout_ms) {
    if (fd_ < 0) return;
    pollfd p{fd_, POLLIN, 0};
    ::poll(&p, 1, timeout_ms);
    uint8_t chunk[65536];
    for (;;) {
        const ssize_t n = ::recv(fd_, chunk, sizeof(chunk), 0);
        if (n > 0) { buf_.insert(buf_.end(), chunk, chunk + n); continue; }
        // Marks the connection closed but still goes on to the parser, so frames received before
        // the close are counted.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) report.closed = true;
        break;
    }
    for (;;) {
        // An incomplete header or payload ends the loop here and below; its bytes stay in buf_
        // until a later call completes them.
        if (buf_.size() < 2) break;
        uint64_t len = buf_[1] & 0x7F;
        size_t header = 2;
        if (len == 126) {
            if (buf_.size() < 4) break;
            len = (uint64_t(buf_[2]) << 8) | buf_[3];
            header = 4;
        } else if (len == 127) {
            if (buf_.size() < 10) break;
            len = 0;
            for (int i = 0; i < 8; ++i) len = (len << 8) | buf_[2 + i];
            header = 10;
        }
        // Checked before header + len is computed, since a 64-bit length close to the maximum
        // would wrap that sum. The limit is 16 MiB.
        if (len > (1u << 24)) { report.closed = true; buf_.clear(); break; }
        if (buf_.size() < header + len) break;
        const uint8_t opcode = buf_[0] & 0x0F;
        const uint8_t* pl = buf_.data() + header;
        if (opcode == 2 || opcode == 1) {
            on_payload(pl, static_cast<size_t>(len));
        } else if (opcode == 8) {
            report.closed = true;
            if (len >= 2) {
                report.close_code = static_cast<uint16_t>((pl[0] << 8) | pl[1]);
                report.close_reason.assign(reinterpret_cast<const char*>(pl + 2), static_cast<size_t>(len - 2));
            }
        }
        // Has to come last, because pl points into buf_ and erasing invalidates it.
        buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(header + len));
    }
}

void WsClient::close() {
    if (fd_ < 0) return;
    // No close frame goes out once the server has ended the connection. Clearing fd_ at the end
    // lets the destructor call close() again without effect.
    if (!report.closed) {
        const uint8_t code[2] = {0x03, 0xE8};  // 1000 normal closure
        send_frame(8, code, 2);
    }
    ::close(fd_);
    fd_ = -1;
}

}  // namespace tw::testclient
