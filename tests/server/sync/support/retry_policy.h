// A sync worker's retry policy set short, for the tests of backoff, poison
// and the caps.
#pragma once

#include "server/sync/vesk_sync_worker.h"

#include <algorithm>
#include <cstdint>
#include <mutex>

namespace tw {

inline void set_retry_policy_for_test(VeskSyncWorker& w, int32_t backoff_ms, int32_t poison, uint64_t ram,
                                      uint64_t dead_cap) {
    std::lock_guard<std::mutex> lk(w.inbox_mutex);
    w.backoff_base_ms = std::max(backoff_ms, 1);
    w.poison_limit = std::max(poison, 1);
    w.ram_cap = std::max<uint64_t>(ram, 1);
    w.dead_letter_cap = std::max<uint64_t>(dead_cap, 1);
}

}  // namespace tw
