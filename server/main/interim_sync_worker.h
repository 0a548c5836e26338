#pragma once
// Interim: the backend sync worker's face as the server program sees it,
// until the worker exists. It never runs: start always fails (so a server
// configured with a backend refuses to start rather than silently dropping
// durable state), and a dead-letter replay reports failure.
#include <atomic>
#include <string>

namespace tw::interim {

struct VeskSyncWorker {
    std::atomic<bool> running{false};
    std::atomic<bool> backpressured{false};

    bool start(const std::string&, const std::string&, const std::string&) { return false; }
    void stop() {}
    static int requeue_dead_letter_file(const std::string&, const std::string&) { return -1; }
};

}  // namespace tw::interim
