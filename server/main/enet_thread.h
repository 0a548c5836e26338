#pragma once
// The ENet host on a thread of its own. ENet is not thread-safe, so this
// thread is the only one that touches the host and its peers: it sends what
// the tick queued, services the socket and hands what arrived to the tick.
// The tick thread only makes packets (plain memory, safe anywhere) and swaps
// them through two hand-off points:
// - out: commands in order (a packet for a peer, a disconnect) and the
//   tick's snapshot batch. A batch the thread has not started on when the
//   next one comes is dropped (its snapshots are stale by then), so a slow
//   socket never holds the tick up; commands are never dropped one by one:
//   past the hand-off cap the peer with the largest backlog is disconnected
//   (handoff_cap.h), counted and logged once.
// - in: connects, messages and disconnects, in the order ENet gave them. When
//   the tick falls behind by kEnetInboundMax events the thread stops reading
//   (the kernel buffers and ENet retransmits), so nothing is dropped here
//   either and the queue stays bounded.
// Peers are named by a connection id (never 0, never reused) so a command
// for a peer that has gone meanwhile goes nowhere instead of to the peer that
// took its slot. The vectors swap back and forth and keep their capacity, so
// once warm a tick allocates nothing here.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/main/datagram_batch.h"
#include "shared/net/datagram_receive.h"
#include "server/main/enet_admission.h"
#include "server/main/handoff_cap.h"
#include "server/main/tick_loop.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;
typedef struct _ENetPacket ENetPacket;
typedef struct _ENetAddress ENetAddress;

namespace tw {

// n ENet hosts on one address: one bound as usual, or n sharing the port
// (SO_REUSEPORT: the kernel hands each client's datagrams to one of them by
// the client's address and port, so a client stays with its host). The port
// is first bound alone, so one already taken is refused rather than shared.
// Empty on failure.
std::vector<ENetHost*> create_port_hosts(const ENetAddress& addr, size_t n, size_t peer_limit, size_t channels);

// Events waiting for the tick past which the thread stops reading the socket.
constexpr size_t kEnetInboundMax = 16384;
// How long the thread sleeps at most when nobody is connected (ENet's timers:
// retransmissions, pings, timeouts); a datagram wakes it at once.
constexpr int kEnetIdleWait_ms = 5;
// With peers connected the thread reads the socket on this period (and after
// each batch) instead of waking for every datagram: the tick takes what came
// between ticks anyway, and one pass reads all that waits.
constexpr int kEnetReadEvery_ms = 1;
// A snapshot batch goes out this many peers at a time with a read of the
// socket between, so what clients send while a long batch is being sent
// reaches the next tick instead of waiting for the batch's end.
constexpr size_t kEnetSnapshotPeersPerRead = 16;
// The reliable hand-off's cap (commands and their packets' bytes): far above
// what the ticks queue while the thread waits a second for a core, far below
// what would hurt the server.
constexpr HandoffCap kEnetHandoffCap{262144, 64u << 20};

// A peer's link as ENet measures it, taken when its message arrived.
struct EnetLinkSample {
    uint32_t rtt_ms = 0;
    uint32_t rtt_variance_ms = 0;
    uint32_t packet_loss = 0;  // ENet's scale: 65536 = all lost
};

struct EnetInbound {
    enum class Kind : uint8_t { Connect, Receive, Disconnect };
    Kind kind = Kind::Receive;
    uint32_t conn = 0;
    ENetPacket* packet = nullptr;  // Receive: the taker destroys it
    EnetLinkSample link{};
};

class EnetThread {
public:
    EnetThread() = default;
    ~EnetThread();
    EnetThread(const EnetThread&) = delete;
    EnetThread& operator=(const EnetThread&) = delete;

    // Takes the host over (from now on only the thread touches it) and
    // attaches the admission hook there. False when the thread did not start
    // (the host then stays the caller's). Connection ids are first_conn,
    // first_conn + conn_stride, ...: threads sharing a port take 1..n and n.
    bool start(ENetHost* host, const EnetAdmissionPolicy& policy, RefusalTally* refusals, uint32_t first_conn = 1,
               uint32_t conn_stride = 1);
    bool running() const { return thread_.joinable(); }
    // Before start: the hand-off cap (tests use a small one).
    void set_handoff_cap(const HandoffCap& cap) { cap_ = cap; }
    // Where the one line about the first cut-off goes; null keeps quiet.
    void set_log(FILE* f) { log_ = f; }

    // ---- tick thread ----
    // Queues a packet for a peer (ownership passes; a gone peer's packet is
    // destroyed unsent).
    void send(uint32_t conn, uint8_t channel, ENetPacket* packet);
    // Copies bytes into a new packet and queues it.
    void send_copy(uint32_t conn, uint8_t channel, const uint8_t* data, size_t len, uint32_t flags);
    void disconnect(uint32_t conn);
    // A snapshot of this tick's batch (ownership passes).
    void add_snapshot(uint32_t conn, uint8_t channel, ENetPacket* packet);
    // Hands what was queued since the last call to the thread and wakes it.
    void publish();
    // Moves every event that arrived into `out` (cleared first).
    void take_inbound(std::vector<EnetInbound>& out);

    // Disconnects every peer, waits up to flush_ms for their acknowledgements,
    // destroys the host and joins the thread. Safe to call twice.
    void shut_down(int flush_ms);

    // Snapshot batches dropped because the previous one had not gone yet.
    uint64_t batches_dropped() const { return batches_dropped_.load(std::memory_order_relaxed); }
    // Time the thread took to hand each batch to the socket, wall and its own
    // CPU time (the difference is time it waited for a core); read after shut_down.
    const TickTimeHistogram& batch_send_times() const { return batch_send_times_; }
    const TickTimeHistogram& batch_send_cpu_times() const { return batch_send_cpu_times_; }
    // The thread's datagrams and the system calls that sent them; read after shut_down.
    uint64_t datagrams_sent() const { return batch_.datagrams(); }
    uint64_t datagram_writes() const { return batch_.writes(); }
    uint64_t send_calls() const { return batch_.system_calls(); }
    // Of those datagrams' parts, the ones sent from where they lay and the
    // bytes copied; the datagrams read and the receive calls that read them.
    uint64_t parts_referenced() const { return batch_.referenced_parts(); }
    uint64_t bytes_copied() const { return batch_.copied_bytes(); }
    uint64_t datagrams_received() const { return ring_.datagrams(); }
    uint64_t receive_calls() const { return ring_.system_calls(); }
    // Peers disconnected at a full hand-off queue (tick thread).
    uint64_t peers_cut_off() const { return peers_cut_off_; }

    // The tests' hold (tests/server/main/support/thread_hold.h): while
    // hold_ is set, the thread takes nothing from the hand-off.
    friend struct NetThreadHold;

private:
    struct Command {
        enum class Kind : uint8_t { Send, Disconnect };
        Kind kind = Kind::Send;
        uint8_t channel = 0;
        uint32_t conn = 0;
        ENetPacket* packet = nullptr;
    };
    void run();
    void run_passes();  // until stopped, the host's socket read through ring_
    void wake();
    void apply(std::vector<Command>& commands);
    void apply_one(Command& c);
    void send_batch(std::vector<Command>& snapshots);  // in slices, reading the socket between
    void flush();  // what ENet has queued, in one batch of writes
    bool service_socket();  // false: inbound full, the socket was not read
    void wait_for_work(bool read_socket);
    void disconnect_all(int flush_ms);
    static void destroy_packets(std::vector<Command>& commands);
    // Past the cap, cuts the largest backlogs off `q` (bytes: its packets' bytes, kept up to date).
    void enforce_cap(std::vector<Command>& q, size_t& bytes);

    ENetHost* host_ = nullptr;
    EnetAdmission admission_;
    EnetAdmissionPolicy policy_{};
    RefusalTally* refusals_ = nullptr;
    std::thread thread_;
    int wake_fd_ = -1;

    HandoffCap cap_ = kEnetHandoffCap;
    FILE* log_ = stdout;

    // Tick thread's side.
    std::vector<Command> tick_commands_, tick_snapshots_;
    size_t tick_bytes_ = 0;
    std::vector<uint32_t> cut_;
    uint64_t peers_cut_off_ = 0;

    // Shared, under mutex_.
    std::mutex mutex_;
    std::vector<Command> shared_commands_, shared_snapshots_;
    std::vector<EnetInbound> shared_inbound_;
    size_t shared_bytes_ = 0;
    bool stop_ = false;
    bool hold_ = false;
    int stop_flush_ms_ = 0;

    // The thread's side.
    std::vector<Command> net_commands_, net_snapshots_;
    std::vector<EnetInbound> net_inbound_;
    std::unordered_map<uint32_t, ENetPeer*> peers_;
    DatagramBatch batch_;  // every write of the thread's passes over the host
    DatagramReceiveRing ring_;  // every read of the host's socket
    uint32_t first_conn_ = 1, conn_stride_ = 1, next_conn_ = 1;
    std::atomic<uint64_t> batches_dropped_{0};
    TickTimeHistogram batch_send_times_;
    TickTimeHistogram batch_send_cpu_times_;
};

}  // namespace tw
