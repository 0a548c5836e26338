#pragma once
// How many language-model tokens the NPC planners may spend in any sliding
// hour. A planner reserves its estimate before a request and reconciles it
// with what the service reports; entries count while younger than an hour.
// Every operation is safe from any thread.
#include <cstdint>
#include <deque>
#include <mutex>

namespace tw::agent {

class HourlyTokenBudget {
public:
    struct LedgerEntry {
        int64_t at_s = 0;     // unix seconds when made
        uint64_t id = 0;
        uint64_t tokens = 0;
    };
    static constexpr int64_t kWindow_s = 3600;

    explicit HourlyTokenBudget(uint64_t cap) : cap_(cap) {}

    void set_cap(uint64_t cap);
    uint64_t cap() const;
    uint64_t used_in_window(int64_t now_s);
    bool can_spend(uint64_t tokens, int64_t now_s);
    // Appends {now, new id, tokens} when the hour has room; writes the id when asked.
    bool try_reserve(uint64_t tokens, int64_t now_s, uint64_t* id_out = nullptr);
    // Sets a live reservation to the actual count; an expired or unknown one
    // starts a new entry unless the count is 0.
    void reconcile_reservation(uint64_t id, uint64_t tokens, int64_t now_s);
    void record_usage(uint64_t tokens, int64_t now_s);

    // For callers that hold the lock.
    void prune_locked(int64_t now_s);
    uint64_t sum_locked() const;  // saturates at the largest value
    std::mutex& mutex() const { return mutex_; }

private:
    bool room_locked(uint64_t tokens) const;
    void append_locked(int64_t now_s, uint64_t tokens, uint64_t* id_out);

    mutable std::mutex mutex_;
    uint64_t cap_ = 0;
    uint64_t next_id_ = 1;
    std::deque<LedgerEntry> ledger_;
};

}  // namespace tw::agent
