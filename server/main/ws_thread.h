#pragma once
// The WebSocket server on a thread of its own, as the ENet host is
// (enet_thread.h): this thread is the only one that touches the sockets. It
// accepts, reads, answers handshakes and pings, applies every rule against
// hostile input (WsServer's, unchanged) and writes; the tick thread queues
// what to send and takes what arrived, through two hand-off points:
// - out: commands in order (a message, an unreliable message, a close with a
//   reason, a hello noted, an HTTP answer) and the tick's snapshot batch. A
//   batch the thread has not started on when the next one comes is dropped
//   and counted; commands are never dropped one by one: past the hand-off
//   cap the connection with the largest backlog is cut off (handoff_cap.h).
// - in: opens, messages, closes and plain HTTP requests, in order. HTTP
//   requests are answered by the tick thread (answer_http), which owns what
//   the documents report. When the tick falls behind by kWsInboundMax events
//   the thread stops reading (TCP holds the senders back).
// Bytes are copied into arenas that swap back and forth and keep their
// capacity, so once warm a tick allocates nothing here.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "server/main/handoff_cap.h"
#include "server/main/tick_loop.h"
#include "server/main/ws_server.h"

namespace tw {

// Events waiting for the tick past which the thread stops reading the sockets.
constexpr size_t kWsInboundMax = 16384;
// The thread reads the sockets on this period (and after each hand-off).
constexpr int kWsReadEvery_ms = 1;
// With no connection open the thread sleeps until a connection arrives or a
// hand-off wakes it, at most this long.
constexpr int kWsIdleWait_ms = 250;
// The reliable hand-off's cap: far above what a tick queues even while the
// thread waits a second for a core, far below what would hurt the server.
constexpr HandoffCap kWsHandoffCap{65536, 64u << 20};

class WsThread {
public:
    WsThread() = default;
    ~WsThread();
    WsThread(const WsThread&) = delete;
    WsThread& operator=(const WsThread&) = delete;

    // Binds the port here (HTTP is always deferred to answer_http) and starts
    // the thread; false, with nothing left open, when either fails.
    bool start(uint16_t port, WsServerOptions options);
    bool running() const { return thread_.joinable(); }
    uint16_t port() const { return port_; }
    // Before start: the hand-off cap (tests use a small one).
    void set_handoff_cap(const HandoffCap& cap) { cap_ = cap; }
    // Where the one line about the first cut-off goes; null keeps quiet.
    void set_log(FILE* f) { log_ = f; }

    // ---- tick thread ----
    void send(uint32_t conn, const uint8_t* data, size_t len);
    // Skipped by the thread while the connection's socket is backed up.
    void send_unreliable(uint32_t conn, const uint8_t* data, size_t len);
    void close_with_reason(uint32_t conn, uint16_t code, std::string_view reason);
    void mark_greeted(uint32_t conn);
    // The answer to a kind-4 event (no body for a HEAD request).
    void answer_http(uint32_t conn, const WsHttpResponse& response, bool head);
    // A snapshot of this tick's batch (the bytes are copied).
    void add_snapshot(uint32_t conn, const uint8_t* data, size_t len);
    // Hands what was queued since the last call to the thread and wakes it.
    void publish();
    // Moves every event that arrived into `out` (cleared first).
    void take_inbound(std::vector<WsEvent>& out);
    // Sends what is queued, closes every upgraded connection with this code
    // and reason, flushes for at most wait_ms, closes everything and joins.
    // Safe to call twice.
    void shut_down(uint16_t code, std::string_view reason, int wait_ms);

    // Snapshot batches dropped because the previous one had not gone yet.
    uint64_t batches_dropped() const { return batches_dropped_.load(std::memory_order_relaxed); }
    // Passes of the thread's loop so far (each ends in one wait).
    uint64_t passes() const { return passes_.load(std::memory_order_relaxed); }
    // Connections cut off at a full hand-off queue.
    uint64_t peers_cut_off() const { return peers_cut_off_; }
    // Wall time the thread took to write each batch; read after shut_down.
    const TickTimeHistogram& batch_send_times() const { return batch_send_times_; }

    // The tests' hold (tests/server/main/support/thread_hold.h): while
    // hold_ is set, the thread takes nothing from the hand-off.
    friend struct NetThreadHold;

private:
    struct Command {
        enum class Kind : uint8_t { Send, SendUnreliable, Close, Greeted, HttpAnswer, CutOff };
        Kind kind = Kind::Send;
        uint16_t code = 0;  // Close: the close code; HttpAnswer: the status
        uint32_t conn = 0;
        size_t offset = 0;  // of the bytes in the queue's arena
        size_t len = 0;
    };
    // Commands and the bytes they carry.
    struct Queue {
        std::vector<Command> list;
        std::vector<uint8_t> bytes;
        void push(Command::Kind kind, uint32_t conn, uint16_t code, const uint8_t* data, size_t len);
        // Appends `from` (a swap when this one is empty, so capacities
        // circulate) and leaves `from` empty.
        void take(Queue& from);
        void clear() {
            list.clear();
            bytes.clear();
        }
        // Moves the bytes of the commands kept to the front of the arena.
        void compact();
    };
    void run();
    void wake();
    void apply(Queue& q);
    void enforce_cap(Queue& q);

    WsServer server_;
    uint16_t port_ = 0;
    HandoffCap cap_ = kWsHandoffCap;
    FILE* log_ = stdout;
    std::thread thread_;
    int wake_fd_ = -1;

    // Tick thread's side.
    Queue tick_commands_, tick_snapshots_;
    std::vector<uint32_t> cut_;
    uint64_t peers_cut_off_ = 0;

    // Shared, under mutex_.
    std::mutex mutex_;
    Queue shared_commands_, shared_snapshots_;
    std::vector<WsEvent> shared_inbound_;
    bool stop_ = false;
    bool hold_ = false;
    uint16_t stop_code_ = 0;
    std::vector<char> stop_reason_;
    int stop_wait_ms_ = 0;

    // The thread's side.
    Queue net_commands_, net_snapshots_;
    std::vector<WsEvent> polled_, net_inbound_;
    std::atomic<uint64_t> batches_dropped_{0};
    std::atomic<uint64_t> passes_{0};
    TickTimeHistogram batch_send_times_;
};

}  // namespace tw
