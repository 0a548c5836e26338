#include "client/session/net_thread.h"

#include <enet/enet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/errqueue.h>
#endif

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "shared/protocol/wire.h"

namespace tw {

namespace {

constexpr size_t kCommandsReserve = 256;
constexpr size_t kInboundReserve = 256;
constexpr int kInboundFullWait_ms = 1;
// Socket errors looked at per service pass at most (each one a datagram's refusal).
constexpr int kErrorsPerPass = 16;
// enet_host_service fails when a refusal lands between our look at the
// error queue and its read; it is looked at again and the service retried.
constexpr int kServiceRetries = 2;
constexpr size_t kErrorControlBytes = 512;

bool is_snapshot(const ENetPacket* p) {
    MsgType kind{};
    uint16_t version = 0;
    return peek_msg_header(p->data, p->dataLength, kind, version) && kind == MsgType::WorldSnapshot;
}

}  // namespace

std::string end_reason_text(NetEndReason reason, uint32_t silent_ms) {
    switch (reason) {
        case NetEndReason::Refused:
            return "connection refused (nothing is listening on that port)";
        case NetEndReason::TimedOut: {
            char text[96];
            std::snprintf(text, sizeof text, "connection timed out (no answer for %.1f s)",
                          static_cast<double>(silent_ms) / 1000.0);
            return text;
        }
        case NetEndReason::ClosedByServer:
            return "the server closed the connection";
        case NetEndReason::NoAnswer:
            break;
    }
    return "no answer";
}

SessionNetThread::~SessionNetThread() { shut_down(); }

bool SessionNetThread::start(ENetHost* host) {
    if (running() || host == nullptr) return false;
    wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake_fd_ < 0) return false;
#ifdef __linux__
    // A datagram to a port where nothing listens comes back as a refusal
    // (ICMP port unreachable), which the error queue keeps for us; without
    // this the kernel drops it and only ENet's time-out would tell.
    const int one = 1;
    setsockopt(host->socket, IPPROTO_IP, IP_RECVERR, &one, sizeof one);
#endif
    // The thread reads the socket only through the ring (run()).
    ring_ = std::make_unique<DatagramReceiveRing>(ReceiveCoalescing::On);
    accept_coalesced_datagrams(host->socket);
    host_ = host;
    stop_ = false;
    peer_ = nullptr;
    peer_connected_ = false;
    attempt_ = 0;
    hello_serial_ = 0;
    link_ = SessionLink{};
    shared_link_ = SessionLink{};
    shared_snapshots_ = 0;
    supersede_cursor_ = 0;
    for (std::vector<Command>* v : {&shared_commands_, &net_commands_}) v->reserve(kCommandsReserve);
    for (std::vector<SessionInbound>* v : {&shared_inbound_, &net_inbound_}) v->reserve(kInboundReserve);
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        host_ = nullptr;
        close(wake_fd_);
        wake_fd_ = -1;
        return false;
    }
    return true;
}

// ---- frame thread ----

void SessionNetThread::connect(uint32_t address_host, uint16_t port, uint32_t attempt,
                               const std::vector<uint8_t>& hello, uint32_t hello_serial) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Command c;
        c.kind = Command::Kind::Connect;
        c.address_host = address_host;
        c.port = port;
        c.attempt = attempt;
        shared_commands_.push_back(c);
        shared_hello_.assign(hello.begin(), hello.end());
        shared_hello_serial_ = hello_serial;
        hello_changed_ = true;
    }
    wake();
}

void SessionNetThread::set_hello(const std::vector<uint8_t>& hello, uint32_t hello_serial) {
    std::lock_guard<std::mutex> lock(mutex_);
    shared_hello_.assign(hello.begin(), hello.end());
    shared_hello_serial_ = hello_serial;
    hello_changed_ = true;
}

void SessionNetThread::drop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Command c;
        c.kind = Command::Kind::Drop;
        shared_commands_.push_back(c);
    }
    wake();
}

void SessionNetThread::send(uint32_t attempt, uint8_t channel, ENetPacket* packet) {
    if (packet == nullptr) return;
    if (!running()) {
        enet_packet_destroy(packet);
        return;
    }
    Command c;
    c.kind = Command::Kind::Send;
    c.channel = channel;
    c.attempt = attempt;
    c.packet = packet;
    std::lock_guard<std::mutex> lock(mutex_);
    shared_commands_.push_back(c);
}

void SessionNetThread::flush() { wake(); }

void SessionNetThread::take_inbound(std::vector<SessionInbound>& out, SessionLink& link) {
    out.clear();
    bool was_full = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        was_full = shared_inbound_.size() >= kInboundMax;
        out.swap(shared_inbound_);
        shared_snapshots_ = 0;
        supersede_cursor_ = 0;
        link = shared_link_;
    }
    if (was_full) wake();
}

void SessionNetThread::shut_down() {
    if (running()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake();
        thread_.join();
    }
    destroy_commands(shared_commands_);
    destroy_commands(net_commands_);
    for (std::vector<SessionInbound>* v : {&shared_inbound_, &net_inbound_}) {
        for (SessionInbound& e : *v) {
            if (e.packet != nullptr) enet_packet_destroy(e.packet);
        }
        v->clear();
    }
    if (wake_fd_ >= 0) {
        close(wake_fd_);
        wake_fd_ = -1;
    }
}

void SessionNetThread::destroy_commands(std::vector<Command>& commands) {
    for (Command& c : commands) {
        if (c.packet != nullptr) enet_packet_destroy(c.packet);
    }
    commands.clear();
}

void SessionNetThread::wake() {
    const uint64_t one = 1;
    if (wake_fd_ >= 0) {
        [[maybe_unused]] const ssize_t n = write(wake_fd_, &one, sizeof one);
    }
}

// ---- the network thread ----

void SessionNetThread::run() {
    DatagramReceiveScope reads(*ring_, host_->socket);
    for (;;) {
        bool stop = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            net_commands_.swap(shared_commands_);
            if (hello_changed_) {
                hello_.assign(shared_hello_.begin(), shared_hello_.end());
                hello_serial_ = shared_hello_serial_;
                hello_changed_ = false;
            }
            stop = stop_;
        }
        const bool any = !net_commands_.empty();
        for (Command& c : net_commands_) apply(c);
        net_commands_.clear();
        if (any) enet_host_flush(host_);
        if (stop) break;
        wait_for_work(service());
    }
    // A last notice to the server, so that it lets the player go at once.
    if (peer_ != nullptr) enet_peer_disconnect_now(peer_, 0);
    peer_ = nullptr;
    enet_host_flush(host_);
    enet_host_destroy(host_);
    host_ = nullptr;
}

void SessionNetThread::apply(Command& c) {
    switch (c.kind) {
        case Command::Kind::Connect: {
            drop_peer();
            attempt_ = c.attempt;
            refusal_told_ = false;
            ENetAddress address{};
            address.host = c.address_host;
            address.port = c.port;
            peer_ = enet_host_connect(host_, &address, kSessionChannels, 0);
            if (peer_ != nullptr) enet_peer_timeout(peer_, 0, kPeerTimeoutMin_ms, kPeerTimeoutMax_ms);
            break;
        }
        case Command::Kind::Drop:
            drop_peer();
            break;
        case Command::Kind::Send:
            if (c.attempt != attempt_ || peer_ == nullptr || !peer_connected_ ||
                enet_peer_send(peer_, c.channel, c.packet) != 0) {
                enet_packet_destroy(c.packet);
            }
            c.packet = nullptr;
            break;
    }
}

void SessionNetThread::drop_peer() {
    if (peer_ != nullptr) enet_peer_disconnect_now(peer_, 0);
    peer_ = nullptr;
    peer_connected_ = false;
}

void SessionNetThread::end_attempt(NetEndReason reason, uint32_t silent_ms) {
    SessionInbound e;
    e.kind = SessionInbound::Kind::Ended;
    e.attempt = attempt_;
    e.reason = reason;
    e.silent_ms = silent_ms;
    net_inbound_.push_back(e);
    peer_ = nullptr;
    peer_connected_ = false;
}

// The error queue: a refusal of a datagram sent to the server we are still
// trying to reach is told once per attempt, which goes on (a local server
// that is starting answers a later resend). Nothing is ended this way: a
// forged refusal would be enough to cut a session; a connection's end is
// ENet's time-out.
void SessionNetThread::note_refusals() {
#ifdef __linux__
    for (int i = 0; i < kErrorsPerPass; ++i) {
        sockaddr_in to{};
        uint8_t payload[64];
        alignas(cmsghdr) uint8_t control[kErrorControlBytes];
        iovec iov{payload, sizeof payload};
        msghdr msg{};
        msg.msg_name = &to;
        msg.msg_namelen = sizeof to;
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        if (recvmsg(host_->socket, &msg, MSG_ERRQUEUE | MSG_DONTWAIT) < 0) return;
        bool refused = false;
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_RECVERR) continue;
            const auto* ee = reinterpret_cast<const sock_extended_err*>(CMSG_DATA(c));
            refused = refused || (ee->ee_origin == SO_EE_ORIGIN_ICMP && ee->ee_errno == ECONNREFUSED);
        }
        const bool ours = peer_ != nullptr && msg.msg_namelen >= sizeof to && to.sin_family == AF_INET &&
                          to.sin_addr.s_addr == peer_->address.host && ntohs(to.sin_port) == peer_->address.port;
        if (refused && ours && !peer_connected_ && !refusal_told_) {
            refusal_told_ = true;
            SessionInbound e;
            e.kind = SessionInbound::Kind::Refused;
            e.attempt = attempt_;
            e.reason = NetEndReason::Refused;
            net_inbound_.push_back(e);
        }
    }
#endif
}

bool SessionNetThread::service() {
    size_t waiting = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        waiting = shared_inbound_.size();
    }
    if (waiting >= kInboundMax) return false;
    note_refusals();
    ENetEvent ev;
    int failures = 0;
    while (waiting + net_inbound_.size() < kInboundMax) {
        const int r = enet_host_service(host_, &ev, 0);
        if (r < 0) {
            note_refusals();
            if (++failures > kServiceRetries) break;
            continue;
        }
        if (r == 0) break;
        if (ev.peer != peer_) {  // a peer dropped meanwhile
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
            continue;
        }
        switch (ev.type) {
            case ENET_EVENT_TYPE_CONNECT: {
                peer_connected_ = true;
                last_heard_ = enet_time_get();
                // The Hello goes now, whatever the frame thread is doing.
                ENetPacket* p = enet_packet_create(hello_.data(), hello_.size(), ENET_PACKET_FLAG_RELIABLE);
                if (p != nullptr && enet_peer_send(peer_, kChannelReliable, p) != 0) enet_packet_destroy(p);
                enet_host_flush(host_);
                SessionInbound e;
                e.kind = SessionInbound::Kind::Connected;
                e.attempt = attempt_;
                e.hello_serial = hello_serial_;
                net_inbound_.push_back(e);
                break;
            }
            case ENET_EVENT_TYPE_RECEIVE: {
                last_heard_ = enet_time_get();
                SessionInbound e;
                e.kind = SessionInbound::Kind::Received;
                e.attempt = attempt_;
                e.packet = ev.packet;
                e.snapshot = is_snapshot(ev.packet);
                net_inbound_.push_back(e);
                break;
            }
            case ENET_EVENT_TYPE_DISCONNECT: {
                if (!peer_connected_) {
                    end_attempt(NetEndReason::NoAnswer, 0);
                    break;
                }
                const uint32_t silent = enet_time_get() - last_heard_;  // ENet time, wrapping
                end_attempt(silent >= kSilenceMeansTimeout_ms ? NetEndReason::TimedOut : NetEndReason::ClosedByServer,
                            silent);
                break;
            }
            default:
                break;
        }
    }
    note_heard();
    if (peer_ != nullptr && peer_connected_) {
        link_.rtt_ms = static_cast<float>(peer_->roundTripTime);
        link_.rtt_variance_ms = static_cast<float>(peer_->roundTripTimeVariance);
        link_.packet_loss = peer_->packetLoss;
    } else {
        link_ = SessionLink{};
    }
    hand_over_inbound();
    return true;
}

// After a service pass (so that a thread kept from running does not
// mistake its own absence for the server's): ENet's acknowledgement time
// joins the messages' time, and a server silent past the limit is gone.
void SessionNetThread::note_heard() {
    if (peer_ == nullptr || !peer_connected_) return;
    const uint32_t now = enet_time_get();
    // ENet's acknowledgement time reads 0 until the first acknowledgement:
    // only a time after ours and not after now is taken (a 0 compared by
    // wrapping difference alone looks newer while the clock reads past half
    // its range, and the server would seem silent for 24 days).
    const uint32_t acked = peer_->lastReceiveTime;
    if (acked != 0 && static_cast<int32_t>(acked - last_heard_) > 0 && static_cast<int32_t>(now - acked) >= 0)
        last_heard_ = acked;
    const uint32_t silent = now - last_heard_;  // ENet time, wrapping
    if (silent < kServerSilenceLimit_ms) return;
    enet_peer_disconnect_now(peer_, 0);
    end_attempt(NetEndReason::TimedOut, silent);
}

void SessionNetThread::hand_over_inbound() {
    size_t snapshots = 0;
    for (const SessionInbound& e : net_inbound_) snapshots += e.snapshot ? 1 : 0;
    std::lock_guard<std::mutex> lock(mutex_);
    shared_link_ = link_;
    if (net_inbound_.empty()) return;
    if (shared_inbound_.empty()) {
        shared_inbound_.swap(net_inbound_);
    } else {
        shared_inbound_.insert(shared_inbound_.end(), net_inbound_.begin(), net_inbound_.end());
    }
    net_inbound_.clear();
    shared_snapshots_ += snapshots;
    supersede_old_snapshots();
}

// Under mutex_: past the cap the oldest waiting snapshots give their place
// up (their entries stay, packet-less, so the order of the rest holds).
void SessionNetThread::supersede_old_snapshots() {
    while (shared_snapshots_ > kQueuedSnapshotsMax && supersede_cursor_ < shared_inbound_.size()) {
        SessionInbound& e = shared_inbound_[supersede_cursor_++];
        if (!e.snapshot || e.packet == nullptr) continue;
        enet_packet_destroy(e.packet);
        e.packet = nullptr;
        --shared_snapshots_;
        superseded_.fetch_add(1, std::memory_order_relaxed);
    }
}

// Sleeps until a command or a datagram comes, or ENet's timers are due.
void SessionNetThread::wait_for_work(bool read_socket) {
    pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {host_->socket, POLLIN, 0}};
    int wait_ms = peer_ != nullptr ? kNetServiceEvery_ms : -1;
    if (!read_socket) wait_ms = kInboundFullWait_ms;
    if (read_socket && ring_->pending()) wait_ms = 0;  // already read, not in the socket
    poll(fds, read_socket ? 2 : 1, wait_ms);
    if ((fds[0].revents & POLLIN) != 0) {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t n = read(wake_fd_, &count, sizeof count);
    }
}

}  // namespace tw
