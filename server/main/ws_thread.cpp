/*
 * Carries outgoing commands and incoming events between a tick thread and one network thread,
 * which alone drives server_ while it runs. Outgoing data passes through three stages: the tick
 * side's queue, a shared queue under mutex_ and the thread's own queue; publish() makes the first
 * move and run() the second. Inbound events go the other way, from server_.poll() through
 * net_inbound_ and shared_inbound_ to take_inbound(). Publishing needs a started thread, since
 * publish() discards what was queued while none runs. shut_down() publishes once more, raises
 * stop_ and joins before it releases what both sides use.
 */
#include "server/main/ws_thread.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

namespace tw {

namespace {

// Starting capacities that start() reserves, not limits; the vectors still grow past them.
constexpr size_t kWsCommandsReserve = 1024;
constexpr size_t kWsCommandBytesReserve = 64 * 1024;
constexpr size_t kWsSnapshotsReserve = 64;
constexpr size_t kWsSnapshotBytesReserve = 1024 * 1024;

int64_t steady_us() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// ---- the queues ----

void WsThread::Queue::push(Command::Kind kind, uint32_t conn, uint16_t code, const uint8_t* data, size_t len) {
    // A command stores an offset, not a pointer, because the arena may reallocate as later
    // commands are added.
    const size_t offset = bytes.size();
    if (len != 0) bytes.insert(bytes.end(), data, data + len);
    list.push_back(Command{kind, code, conn, offset, len});
}

void WsThread::Queue::take(Queue& from) {
    if (list.empty()) {
        list.swap(from.list);
        bytes.swap(from.bytes);
    } else {
        // Offsets are relative to their own arena, so appended commands shift by the bytes already
        // here: with 10 bytes present, an incoming offset of 4 becomes 14.
        const size_t base = bytes.size();
        bytes.insert(bytes.end(), from.bytes.begin(), from.bytes.end());
        for (Command c : from.list) {
            c.offset += base;
            list.push_back(c);
        }
    }
    from.clear();
}

void WsThread::Queue::compact() {
    size_t at = 0;
    for (Command& c : list) {
        // Relies on offsets ascending in list order, as push() and take() produce them, so bytes
        // only move towards the front and never over a command still to be moved. With lengths 3,
        // 5 and 4 at offsets 0, 3 and 8, losing the middle one moves the last from 8 to 3 and
        // leaves 7 bytes. The ranges may overlap, hence memmove.
        if (c.len != 0 && c.offset != at) std::memmove(bytes.data() + at, bytes.data() + c.offset, c.len);
        c.offset = at;
        at += c.len;
    }
    bytes.resize(at);
}

// ---- start and stop ----

WsThread::~WsThread() { shut_down(kWsCloseGoingAway, "", 0); }

bool WsThread::start(uint16_t port, WsServerOptions options) {
    if (running()) return false;
    options.defer_http = true;
    if (!server_.start(port, options)) return false;
    // Non-blocking, so neither wake() nor the read in run() can stall its thread.
    wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake_fd_ < 0) {
        server_.stop();
        return false;
    }
    port_ = server_.port();
    for (Queue* q : {&tick_commands_, &shared_commands_, &net_commands_}) {
        q->list.reserve(kWsCommandsReserve);
        q->bytes.reserve(kWsCommandBytesReserve);
    }
    for (Queue* q : {&tick_snapshots_, &shared_snapshots_, &net_snapshots_}) {
        q->list.reserve(kWsSnapshotsReserve);
        q->bytes.reserve(kWsSnapshotBytesReserve);
    }
    for (std::vector<WsEvent>* v : {&shared_inbound_, &net_inbound_, &polled_}) v->reserve(kWsCommandsReserve);
    // Started last: the loop uses the descriptor and the queues at once, and running() turns true
    // only through this thread.
    thread_ = std::thread([this] { run(); });
    return true;
}

void WsThread::shut_down(uint16_t code, std::string_view reason, int wait_ms) {
    if (running()) {
        // Queued commands must reach the shared queue before stop_ is set. run() takes that queue
        // and reads stop_ under one lock, so the pass that sees the stop has also applied them.
        publish();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
            stop_code_ = code;
            stop_reason_.assign(reason.begin(), reason.end());
            stop_wait_ms_ = wait_ms;
        }
        wake();
        thread_.join();
    }
    for (Queue* q : {&tick_commands_, &tick_snapshots_, &shared_commands_, &shared_snapshots_, &net_commands_,
                     &net_snapshots_}) {
        q->clear();
    }
    shared_inbound_.clear();
    net_inbound_.clear();
    server_.stop();
    // Closed only after the join, since the thread polls this descriptor. The -1 makes a second
    // call skip it.
    if (wake_fd_ >= 0) {
        close(wake_fd_);
        wake_fd_ = -1;
    }
}

void WsThread::wake() {
    const uint64_t one = 1;
    if (wake_fd_ >= 0) {
        // The eventfd adds up writes, so several wakes before the thread reads merge into one. A
        // write that fails because the counter is full loses nothing: the descriptor is already
        // readable.
        [[maybe_unused]] const ssize_t n = write(wake_fd_, &one, sizeof one);
    }
}

// ---- tick thread ----

void WsThread::send(uint32_t conn, const uint8_t* data, size_t len) {
    tick_commands_.push(Command::Kind::Send, conn, 0, data, len);
    enforce_cap(tick_commands_);
}

void WsThread::send_unreliable(uint32_t conn, const uint8_t* data, size_t len) {
    tick_commands_.push(Command::Kind::SendUnreliable, conn, 0, data, len);
    enforce_cap(tick_commands_);
}

void WsThread::close_with_reason(uint32_t conn, uint16_t code, std::string_view reason) {
    tick_commands_.push(Command::Kind::Close, conn, code, reinterpret_cast<const uint8_t*>(reason.data()),
                        reason.size());
    enforce_cap(tick_commands_);
}

void WsThread::mark_greeted(uint32_t conn) {
    tick_commands_.push(Command::Kind::Greeted, conn, 0, nullptr, 0);
    enforce_cap(tick_commands_);
}

void WsThread::answer_http(uint32_t conn, const WsHttpResponse& response, bool head) {
    // The text is built on the tick thread and copied into the arena by push(), so this local may
    // go when the call returns.
    const std::string text = ws_http_response_text(response, head);
    tick_commands_.push(Command::Kind::HttpAnswer, conn, static_cast<uint16_t>(response.status),
                        reinterpret_cast<const uint8_t*>(text.data()), text.size());
    enforce_cap(tick_commands_);
}

void WsThread::add_snapshot(uint32_t conn, const uint8_t* data, size_t len) {
    // No cap is applied here, because publish() replaces an unsent batch whole.
    tick_snapshots_.push(Command::Kind::SendUnreliable, conn, 0, data, len);
}

// Past the cap the largest backlogs are cut off; the first cut-off is logged.
void WsThread::enforce_cap(Queue& q) {
    if (!handoff_over_cap(cap_, q.list.size(), q.bytes.size())) return;
    cut_.clear();
    cut_largest_backlogs(
        q.list, cap_, cut_, [](const Command& c) { return HandoffWeight{c.conn, c.len}; }, [](const Command&) {});
    // Dropped commands leave holes in the arena; closing them is what brings the byte count down.
    // The CutOff commands go in afterwards, so they survive the cut and tell the thread which
    // connections to end.
    q.compact();
    for (const uint32_t conn : cut_) {
        q.push(Command::Kind::CutOff, conn, 0, nullptr, 0);
        note_handoff_cut_off(peers_cut_off_, log_, "WebSocket", "connection", cap_, conn);
    }
}

void WsThread::publish() {
    if (tick_commands_.list.empty() && tick_snapshots_.list.empty()) return;
    if (!running()) {
        tick_commands_.clear();
        tick_snapshots_.clear();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        shared_commands_.take(tick_commands_);
        // Checked again after the merge: two queues under the cap can exceed it together, as 40000
        // waiting commands plus 40000 new ones do against 65536. This still runs on the tick
        // thread, the only user of cut_ and peers_cut_off_.
        enforce_cap(shared_commands_);
        // The newest batch replaces one the thread has not started on.
        if (!tick_snapshots_.list.empty()) {
            std::swap(shared_snapshots_.list, tick_snapshots_.list);
            std::swap(shared_snapshots_.bytes, tick_snapshots_.bytes);
        }
    }
    // After the swap this queue holds whatever the shared slot held. If that is not empty, the
    // thread never took the earlier batch, so it counts as dropped. A tick without snapshots
    // leaves a waiting batch in place.
    if (!tick_snapshots_.list.empty()) {
        batches_dropped_.fetch_add(1, std::memory_order_relaxed);
        tick_snapshots_.clear();
    }
    wake();
}

void WsThread::take_inbound(std::vector<WsEvent>& out) {
    out.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    // The swap hands the caller's cleared vector back as the next shared buffer, so its capacity
    // is reused and the lock is held briefly.
    out.swap(shared_inbound_);
}

// ---- the WebSocket thread ----

void WsThread::apply(Queue& q) {
    for (const Command& c : q.list) {
        // The pointer is formed only now, when the arena no longer grows.
        const uint8_t* data = c.len != 0 ? q.bytes.data() + c.offset : nullptr;
        switch (c.kind) {
            case Command::Kind::Send:
                server_.send_binary(c.conn, data, c.len);
                break;
            case Command::Kind::SendUnreliable:
                server_.send_unreliable_binary(c.conn, data, c.len);
                break;
            case Command::Kind::Close:
                server_.close_with_reason(c.conn, c.code,
                                          std::string_view(reinterpret_cast<const char*>(data), c.len));
                break;
            case Command::Kind::Greeted:
                server_.mark_greeted(c.conn);
                break;
            case Command::Kind::HttpAnswer:
                server_.answer_http(c.conn, c.code, data, c.len);
                break;
            case Command::Kind::CutOff:
                server_.cut_off(c.conn);
                break;
        }
    }
    q.clear();
}

void WsThread::run() {
    bool arrival_seen = false;
    for (;;) {
        bool stop = false;
        size_t waiting = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // A stop overrides the hold, so a held thread still sends what was queued before it
            // closes.
            if (!hold_ || stop_) {
                net_commands_.take(shared_commands_);
                net_snapshots_.take(shared_snapshots_);
            }
            stop = stop_;
            waiting = shared_inbound_.size();
        }
        // Commands go before the snapshot batch, whatever order the tick queued them in.
        apply(net_commands_);
        if (!net_snapshots_.list.empty()) {
            const int64_t t0 = steady_us();
            apply(net_snapshots_);
            record_tick_time(batch_send_times_, steady_us() - t0);
        }
        if (stop) {
            std::string reason;
            uint16_t code = 0;
            int wait_ms = 0;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                reason.assign(stop_reason_.begin(), stop_reason_.end());
                code = stop_code_;
                wait_ms = stop_wait_ms_;
            }
            // Called without the lock, on copies of the stop fields, because it may take up to
            // wait_ms.
            server_.close_all(code, reason, wait_ms);
            break;
        }
        // Tested before polling, so one poll may carry the total past the limit; reading resumes
        // once the tick has taken the backlog.
        if (waiting + net_inbound_.size() < kWsInboundMax) {
            server_.poll(polled_);
            for (WsEvent& e : polled_) net_inbound_.push_back(std::move(e));
            polled_.clear();
        }
        if (!net_inbound_.empty()) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (shared_inbound_.empty()) {
                shared_inbound_.swap(net_inbound_);
            } else {
                for (WsEvent& e : net_inbound_) shared_inbound_.push_back(std::move(e));
            }
            net_inbound_.clear();
        }
        // Idle, the thread waits on the listening socket too: a connection
        // that arrives is read at once, and no timer wakes it every period.
        // A connection the last pass could not take (no descriptor left)
        // keeps the socket readable: then the thread keeps its period.
        const bool idle = server_.idle() && server_.listen_fd() >= 0 && !arrival_seen;
        pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {server_.listen_fd(), POLLIN, 0}};
        // When not idle only the first entry is polled, and the listener's revents keeps its
        // initial 0. A wake sent since the queues were taken leaves the eventfd readable, so this
        // returns at once and the hand-off is not missed.
        poll(fds, idle ? 2 : 1, idle ? kWsIdleWait_ms : kWsReadEvery_ms);
        arrival_seen = idle && (fds[1].revents & POLLIN) != 0;
        passes_.fetch_add(1, std::memory_order_relaxed);
        if ((fds[0].revents & POLLIN) != 0) {
            uint64_t count = 0;
            // Reading resets the counter to zero; otherwise each later poll would return
            // immediately.
            [[maybe_unused]] const ssize_t n = read(wake_fd_, &count, sizeof count);
        }
    }
}

}  // namespace tw
