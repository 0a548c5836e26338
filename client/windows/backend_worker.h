// One worker thread that carries the account panels' backend requests off
// the frame thread. The frame queues a request and later collects its reply;
// neither call ever waits on the network. The queue is bounded, every
// request runs under its own time-out, and stopping (or destroying the
// worker) raises a stop flag that ends a running request within a few
// milliseconds and drops every reply still to come.
#pragma once

#include "shared/net/http_request.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace tw {

inline constexpr size_t kBackendWorkerMaxQueued = 16;

struct BackendJob {
    uint32_t tag = 0;      // what the caller asked for, echoed in its reply
    std::string context;   // the caller's own note (an id), echoed too
    PocketHttpRequest request;
};

struct BackendReply {
    uint32_t tag = 0;
    std::string context;
    platform::UpdateHttpResponse response;
};

struct BackendWorker {
    BackendWorker() = default;
    ~BackendWorker();
    BackendWorker(const BackendWorker&) = delete;
    BackendWorker& operator=(const BackendWorker&) = delete;

    // Queues a request (the thread starts on first use); false when the
    // queue is full or the worker has stopped. Never blocks on the network.
    bool submit(BackendJob job);
    // Moves every finished reply into `out` (appended), oldest first.
    void take_replies(std::vector<BackendReply>& out);
    // Requests of this tag queued or running.
    uint32_t in_flight(uint32_t tag);
    // Raises the stop flag, drops what is queued and joins the thread.
    void stop();

private:
    void run();

    std::mutex mu_;
    std::condition_variable wake_;
    std::deque<BackendJob> queue_;
    std::vector<BackendReply> replies_;
    std::vector<uint32_t> running_tags_;  // queued and running, one entry each
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace tw
