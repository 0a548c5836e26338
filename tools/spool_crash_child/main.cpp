// The crash test's child: runs a sync worker on a spool, enqueues keyed
// events as fast as it can and appends the key of every event the worker
// reports persisted to a log, until it is killed. In drain mode it only
// delivers what the journal still owes and exits once nothing is left.
//   tw_spool_crash_child run|drain <spool> <backend url> <round> <persisted log>
// The internal secret comes from TW_INTERNAL_SECRET.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unordered_map>

#include "server/sync/vesk_sync_worker.h"

int main(int argc, char** argv) {
    if (argc != 6) return 2;
    const std::string mode = argv[1], spool = argv[2], url = argv[3], round = argv[4], log_path = argv[5];
    const char* secret = std::getenv("TW_INTERNAL_SECRET");
    if (!secret) return 2;
    tw::VeskSyncWorker w;
    bool started = false;
    for (int i = 0; i < 200 && !started; ++i) {
        started = w.start(url, secret, spool);
        if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!started) return 3;
    if (mode == "drain") {
        int quiet = 0;
        for (int i = 0; i < 6000 && quiet < 20; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            quiet = w.queue_depth.load() == 0 ? quiet + 1 : 0;
        }
        w.stop();
        return quiet >= 20 ? 0 : 4;
    }
    const int log_fd = ::open(log_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (log_fd < 0) return 5;
    std::unordered_map<uint64_t, std::string> keys;
    for (uint64_t n = 0;; ++n) {
        tw::VeskSyncEvent e;
        e.idempotency_key = "crash:" + round + ":" + std::to_string(n);
        e.warrior_id = "w" + std::to_string(n % 7);
        e.gold = static_cast<int32_t>(n % 100 + 1);
        const std::string key = e.idempotency_key;
        const uint64_t ticket = w.enqueue(std::move(e));
        if (ticket != 0) keys.emplace(ticket, key);
        if (n % 2 == 0) {
            std::string lines;
            for (const uint64_t t : w.drain_acks().persisted_tickets) {
                const auto it = keys.find(t);
                if (it == keys.end()) continue;
                lines += it->second + "\n";
                keys.erase(it);
            }
            // One write per batch: a kill between writes loses whole lines at most.
            if (!lines.empty() && ::write(log_fd, lines.data(), lines.size()) != static_cast<ssize_t>(lines.size())) {
                return 6;
            }
            // About 200 events a second, close to what one life delivers, so
            // most starts find a backlog in the journal to load and compact.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
}
