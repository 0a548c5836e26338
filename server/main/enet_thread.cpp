/*
 * Moves packets between the tick thread and the ENet host's thread through three sets of vectors:
 * tick_ ones filled without a lock, shared_ ones swapped under mutex_, and net_ ones drained by
 * the network thread. publish() pushes outgoing work across and wakes the thread through an
 * eventfd; take_inbound() swaps arrived events back. Each pass of the thread takes the shared
 * work, applies commands, sends snapshots in slices, services the socket and sleeps. start() must
 * succeed before anything is sent, and shut_down() joins the thread before it frees what is left
 * in the queues.
 */
#include "server/main/enet_thread.h"

#include <enet/enet.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>

namespace tw {

namespace {

constexpr size_t kCommandsReserve = 1024;
constexpr size_t kSnapshotsReserve = 256;
constexpr int kShutdownServiceWait_ms = 5;
constexpr int kInboundFullWait_ms = 1;

int64_t thread_cpu_ns() {
    timespec ts{};
    // This clock counts the calling thread alone, so both ends of a measured interval must be read
    // on the same thread.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

int64_t steady_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

uint32_t conn_of(const ENetPeer* peer) {
    // The pointer field holds the id itself, not an address. A null field reads as 0, which is why
    // 0 can't be a connection id.
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(peer->data));
}

EnetLinkSample link_of(const ENetPeer* peer) {
    return EnetLinkSample{peer->roundTripTime, peer->roundTripTimeVariance, peer->packetLoss};
}

// Appends `from` to `to` (a swap when `to` is empty, so capacities circulate)
// and leaves `from` empty.
template <typename T>
void hand_over(std::vector<T>& from, std::vector<T>& to) {
    if (to.empty()) {
        to.swap(from);
    } else {
        to.insert(to.end(), from.begin(), from.end());
    }
    // After a swap `from` is already empty; after an insert this drops the old pointer copies
    // without freeing packets, which now belong to `to`.
    from.clear();
}

}  // namespace

std::vector<ENetHost*> create_port_hosts(const ENetAddress& addr, size_t n, size_t peer_limit, size_t channels) {
    std::vector<ENetHost*> hosts;
    if (n <= 1) {
        if (ENetHost* h = enet_host_create(&addr, peer_limit, channels, 0, 0)) hosts.push_back(h);
        return hosts;
    }
    ENetHost* probe = enet_host_create(&addr, 1, channels, 0, 0);
    if (probe == nullptr) return hosts;
    // The probe must be gone before the loop: it holds the port without SO_REUSEPORT, which would
    // make the binds below fail.
    enet_host_destroy(probe);
    for (size_t k = 0; k < n; ++k) {
        // With a null address ENet leaves the socket unbound, which leaves room to set
        // SO_REUSEPORT before the bind, as the option requires.
        ENetHost* h = enet_host_create(nullptr, peer_limit, channels, 0, 0);
        const int one = 1;
        if (h == nullptr || setsockopt(h->socket, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one) != 0 ||
            enet_socket_bind(h->socket, &addr) != 0) {
            if (h != nullptr) enet_host_destroy(h);
            // All or nothing: if the third of four hosts fails, the first two are destroyed as
            // well and the caller gets an empty vector.
            for (ENetHost* x : hosts) enet_host_destroy(x);
            hosts.clear();
            return hosts;
        }
        // ENet fills this field only when it is given an address at creation, so it is set by hand
        // here.
        h->address = addr;
        hosts.push_back(h);
    }
    return hosts;
}

// With 0 ms the disconnects are still flushed once, but no acknowledgement is waited for. After an
// earlier shut_down there is no thread left to stop.
EnetThread::~EnetThread() { shut_down(0); }

bool EnetThread::start(ENetHost* host, const EnetAdmissionPolicy& policy, RefusalTally* refusals,
                       uint32_t first_conn, uint32_t conn_stride) {
    // Id 0 stands for no connection, and a stride of 0 would give every connection the same id.
    // With first_conn 2 and conn_stride 3 the ids run 2, 5, 8.
    if (running() || host == nullptr || first_conn == 0 || conn_stride == 0) return false;
    first_conn_ = next_conn_ = first_conn;
    conn_stride_ = conn_stride;
    wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake_fd_ < 0) return false;
    // Assigned only after the eventfd exists, so on the failure return above the host is still the
    // caller's.
    host_ = host;
    policy_ = policy;
    refusals_ = refusals;
    for (std::vector<Command>* v : {&tick_commands_, &shared_commands_, &net_commands_}) v->reserve(kCommandsReserve);
    for (std::vector<Command>* v : {&tick_snapshots_, &shared_snapshots_, &net_snapshots_}) {
        v->reserve(kSnapshotsReserve);
    }
    for (std::vector<EnetInbound>* v : {&shared_inbound_, &net_inbound_}) v->reserve(kCommandsReserve);
    // Started last, because the new thread reads the fields set above without a lock.
    thread_ = std::thread([this] { run(); });
    return true;
}

// ---- tick thread ----

void EnetThread::send(uint32_t conn, uint8_t channel, ENetPacket* packet) {
    // Also catches a failed enet_packet_create in send_copy.
    if (packet == nullptr) return;
    tick_commands_.push_back({Command::Kind::Send, channel, conn, packet});
    tick_bytes_ += packet->dataLength;
    // This may destroy the packet just queued, if its peer has the largest backlog, so the packet
    // must not be touched after this call.
    enforce_cap(tick_commands_, tick_bytes_);
}

void EnetThread::send_copy(uint32_t conn, uint8_t channel, const uint8_t* data, size_t len, uint32_t flags) {
    send(conn, channel, enet_packet_create(data, len, flags));
}

void EnetThread::disconnect(uint32_t conn) {
    tick_commands_.push_back({Command::Kind::Disconnect, 0, conn, nullptr});
    // A disconnect carries no bytes but counts as a command, so it too can push the queue past the
    // cap.
    enforce_cap(tick_commands_, tick_bytes_);
}

// Past the cap the largest backlogs are cut off (their packets freed, a
// disconnect queued in their place); the first cut-off is logged.
void EnetThread::enforce_cap(std::vector<Command>& q, size_t& bytes) {
    // Runs on the tick's own queue and, from publish() with mutex_ held, on the shared one.
    // Example with a cap of 4 commands: peer 7 has 3 commands with 300 bytes, peer 9 has 2 with
    // 100. Peer 7 is cut, leaving 2 commands plus one disconnect, 3 in all.
    if (!handoff_over_cap(cap_, q.size(), bytes)) return;
    cut_.clear();
    cut_largest_backlogs(
        q, cap_, cut_,
        [](const Command& c) { return HandoffWeight{c.conn, c.packet != nullptr ? c.packet->dataLength : 0}; },
        [](Command& c) {
            if (c.packet != nullptr) enet_packet_destroy(c.packet);
            c.packet = nullptr;
        });
    // Recounted from the commands kept, since whole backlogs were freed.
    bytes = 0;
    for (const Command& c : q) bytes += c.packet != nullptr ? c.packet->dataLength : 0;
    for (const uint32_t conn : cut_) {
        q.push_back({Command::Kind::Disconnect, 0, conn, nullptr});
        note_handoff_cut_off(peers_cut_off_, log_, "network", "peer", cap_, conn);
    }
}

void EnetThread::add_snapshot(uint32_t conn, uint8_t channel, ENetPacket* packet) {
    if (packet == nullptr) return;
    // Not counted in tick_bytes_: snapshots are bounded by replacing the waiting batch in
    // publish(), not by the cap.
    tick_snapshots_.push_back({Command::Kind::Send, channel, conn, packet});
}

void EnetThread::publish() {
    if (tick_commands_.empty() && tick_snapshots_.empty()) return;
    if (!running()) {  // nobody to send them: give the packets back
        destroy_packets(tick_commands_);
        destroy_packets(tick_snapshots_);
        tick_bytes_ = 0;
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        hand_over(tick_commands_, shared_commands_);
        shared_bytes_ += tick_bytes_;
        tick_bytes_ = 0;
        // Checked again on the merged queue: two parts that each fit can exceed the cap together.
        enforce_cap(shared_commands_, shared_bytes_);
        // The newest batch replaces one the thread has not started on.
        if (!tick_snapshots_.empty()) shared_snapshots_.swap(tick_snapshots_);
    }
    // The replaced batch is freed outside the lock, so the network thread isn't kept waiting for
    // it.
    if (!tick_snapshots_.empty()) {
        batches_dropped_.fetch_add(1, std::memory_order_relaxed);
        destroy_packets(tick_snapshots_);
    }
    wake();
}

void EnetThread::take_inbound(std::vector<EnetInbound>& out) {
    // Clearing does not free packets: the caller must have destroyed those of the previous round.
    out.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    out.swap(shared_inbound_);
}

void EnetThread::shut_down(int flush_ms) {
    if (running()) {
        publish();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Set after publish() and read in the same locked block that takes the queues, so the
            // last pass still applies what was just published.
            stop_ = true;
            stop_flush_ms_ = flush_ms;
        }
        wake();
        // Once joined, the shared and network-side vectors can be used here without the lock.
        thread_.join();
    }
    for (std::vector<EnetInbound>* v : {&shared_inbound_, &net_inbound_}) {
        for (EnetInbound& e : *v) {
            if (e.packet != nullptr) enet_packet_destroy(e.packet);
        }
        v->clear();
    }
    // The net_ command vectors are absent because the thread empties both before it acts on the
    // stop flag.
    for (std::vector<Command>* v : {&tick_commands_, &tick_snapshots_, &shared_commands_, &shared_snapshots_}) {
        destroy_packets(*v);
    }
    tick_bytes_ = 0;
    shared_bytes_ = 0;
    // Closed only after the join, since the thread polls this descriptor. The -1 makes a second
    // call skip it.
    if (wake_fd_ >= 0) {
        close(wake_fd_);
        wake_fd_ = -1;
    }
}

void EnetThread::destroy_packets(std::vector<Command>& commands) {
    for (Command& c : commands) {
        if (c.packet != nullptr) enet_packet_destroy(c.packet);
    }
    commands.clear();
}

void EnetThread::wake() {
    const uint64_t one = 1;
    if (wake_fd_ >= 0) {
        // Several wakes before the thread reads add up in the counter and cost it one wake-up. A
        // full counter makes the write fail, but then the descriptor is readable anyway.
        [[maybe_unused]] const ssize_t n = write(wake_fd_, &one, sizeof one);
    }
}

// ---- the network thread ----

void EnetThread::run() {
    admission_.attach(host_, policy_, refusals_);
    // ENet rewrites the host's commands and buffers for every peer: the batch
    // copies what lies there and may reference the packets' bytes.
    batch_.add_scratch(host_, sizeof *host_);
    // A call of its own so that its receive scope, which is tied to the host's socket, ends before
    // the host is destroyed.
    run_passes();
    admission_.detach();
    enet_host_destroy(host_);
    host_ = nullptr;
}

void EnetThread::run_passes() {
    DatagramReceiveScope reads(ring_, host_->socket);
    for (;;) {
        bool stop = false;
        int flush_ms = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Both net_ vectors are empty here, as the previous pass cleared them, so the swap
            // hands empty ones back. Stopping overrides the hold; otherwise the final commands
            // would stay behind.
            if (!hold_ || stop_) {
                net_commands_.swap(shared_commands_);
                net_snapshots_.swap(shared_snapshots_);
                shared_bytes_ = 0;
            }
            stop = stop_;
            flush_ms = stop_flush_ms_;
        }
        const int64_t t0 = steady_ns();
        const int64_t cpu0 = thread_cpu_ns();
        // Noted now because send_batch clears the vector before the times are recorded.
        const bool batch = !net_snapshots_.empty();
        const bool any = batch || !net_commands_.empty();
        apply(net_commands_);
        if (any) flush();
        send_batch(net_snapshots_);
        if (batch) {
            record_tick_time(batch_send_times_, (steady_ns() - t0) / 1000);
            record_tick_time(batch_send_cpu_times_, (thread_cpu_ns() - cpu0) / 1000);
        }
        if (stop) {
            disconnect_all(flush_ms);
            return;
        }
        wait_for_work(service_socket());
    }
}

void EnetThread::apply(std::vector<Command>& commands) {
    for (Command& c : commands) apply_one(c);
    commands.clear();
}

void EnetThread::apply_one(Command& c) {
    auto it = peers_.find(c.conn);
    if (it == peers_.end()) {
        if (c.packet != nullptr) enet_packet_destroy(c.packet);
        return;
    }
    if (c.kind == Command::Kind::Disconnect) {
        // The peer stays in peers_ until ENet reports the disconnect; a send queued after this is
        // refused by enet_peer_send and its packet freed below.
        enet_peer_disconnect(it->second, 0);
    } else if (enet_peer_send(it->second, c.channel, c.packet) != 0) {
        // ENet takes the packet over only when the send succeeds.
        enet_packet_destroy(c.packet);
    }
}

// Between slices the socket is read; a peer that left meanwhile is no longer
// in peers_, so its snapshots go nowhere (apply destroys them).
void EnetThread::send_batch(std::vector<Command>& snapshots) {
    size_t begin = 0;
    while (begin < snapshots.size()) {
        // With slices of 16, 40 snapshots go out as 16, 16 and 8, with a socket read after the
        // first two slices.
        const size_t end = std::min(snapshots.size(), begin + kEnetSnapshotPeersPerRead);
        for (size_t i = begin; i < end; ++i) apply_one(snapshots[i]);
        flush();
        begin = end;
        if (begin < snapshots.size()) service_socket();
    }
    snapshots.clear();
}

void EnetThread::flush() {
    DatagramBatchScope scope(batch_);
    enet_host_flush(host_);
}

bool EnetThread::service_socket() {
    size_t waiting = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        waiting = shared_inbound_.size();
    }
    // If 16000 events already wait, this pass takes at most 384 more. The count may be stale, but
    // the tick can only lower it, so the bound holds.
    const bool read = waiting < kEnetInboundMax;
    if (read) {
        admission_.expire_half_open(steady_ns() / 1'000'000);
        // Acknowledgements and resends of the whole pass leave together at its end.
        DatagramBatchScope scope(batch_);
        ENetEvent ev;
        // The limit is tested first, because enet_host_service would otherwise take out an event
        // there is no room for.
        while (waiting + net_inbound_.size() < kEnetInboundMax && enet_host_service(host_, &ev, 0) > 0) {
            switch (ev.type) {
                case ENET_EVENT_TYPE_CONNECT: {
                    const uint32_t conn = next_conn_;
                    next_conn_ += conn_stride_;
                    // A sum that overflowed is smaller than the stride. With first 2 and stride 3,
                    // 4294967294 + 3 wraps to 1, an id from another thread's sequence, so counting
                    // restarts at 2.
                    if (next_conn_ < conn_stride_) next_conn_ = first_conn_;  // wrapped: never 0
                    ev.peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(conn));
                    peers_[conn] = ev.peer;
                    // Every tick's snapshot goes out unreliable; ENet's packet
                    // throttle would drop whole snapshots at the sender whenever
                    // a busy client acknowledges a few milliseconds late, so it
                    // is held at full (no acceleration, no deceleration).
                    enet_peer_throttle_configure(ev.peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, 0, 0);
                    net_inbound_.push_back({EnetInbound::Kind::Connect, conn, nullptr, link_of(ev.peer)});
                    break;
                }
                case ENET_EVENT_TYPE_RECEIVE: {
                    const uint32_t conn = conn_of(ev.peer);
                    if (conn == 0 || peers_.count(conn) == 0) {
                        enet_packet_destroy(ev.packet);
                        break;
                    }
                    net_inbound_.push_back({EnetInbound::Kind::Receive, conn, ev.packet, link_of(ev.peer)});
                    break;
                }
                case ENET_EVENT_TYPE_DISCONNECT: {
                    const uint32_t conn = conn_of(ev.peer);
                    // ENet reuses peer slots; a stale id here would be read as the old connection.
                    ev.peer->data = nullptr;
                    // Only a connection still in peers_ is reported, so the tick gets one
                    // Disconnect for each Connect at most.
                    if (conn != 0 && peers_.erase(conn) > 0) {
                        net_inbound_.push_back({EnetInbound::Kind::Disconnect, conn, nullptr, {}});
                    }
                    break;
                }
                default:
                    break;
            }
        }
    }
    if (!net_inbound_.empty()) {
        std::lock_guard<std::mutex> lock(mutex_);
        hand_over(net_inbound_, shared_inbound_);
    }
    return read;
}

// Sleeps until the tick publishes or the next read is due: with nobody
// connected, until a datagram arrives or ENet's timers are due; with peers,
// for the read period; with the inbound queue full, briefly.
void EnetThread::wait_for_work(bool read_socket) {
    pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {host_->socket, POLLIN, 0}};
    const bool idle = read_socket && peers_.empty();
    // Datagrams already read into the ring are not in the socket: no sleep.
    const int wait_ms = read_socket && ring_.pending() ? 0
                        : idle                             ? kEnetIdleWait_ms
                        : read_socket                      ? kEnetReadEvery_ms
                                                           : kInboundFullWait_ms;
    // The socket is watched only when idle. With peers connected each datagram would cut the read
    // period short, and with the inbound queue full the unread data would make the loop spin.
    poll(fds, idle ? 2 : 1, wait_ms);
    if ((fds[0].revents & POLLIN) != 0) {
        uint64_t count = 0;
        // Reading resets the counter to 0; left unread, it would make each later poll return at
        // once.
        [[maybe_unused]] const ssize_t n = read(wake_fd_, &count, sizeof count);
    }
}

// Every peer is told the server is going and given flush_ms to acknowledge.
void EnetThread::disconnect_all(int flush_ms) {
    admission_.detach();
    for (const auto& [conn, peer] : peers_) enet_peer_disconnect(peer, 0);
    // Sends the disconnects even when flush_ms is 0 and the loop below doesn't run.
    enet_host_flush(host_);
    const int64_t end = steady_ns() + int64_t{flush_ms} * 1'000'000;
    ENetEvent ev;
    while (!peers_.empty() && steady_ns() < end) {
        // Each wait lasts up to 5 ms, so the deadline can be overrun by about that much.
        if (enet_host_service(host_, &ev, kShutdownServiceWait_ms) <= 0) continue;
        if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
        if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
            // The id must be read before the next line clears it.
            peers_.erase(conn_of(ev.peer));
            ev.peer->data = nullptr;
        }
    }
    peers_.clear();
}

}  // namespace tw
