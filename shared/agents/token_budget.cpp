/*
 * Limits token use over a sliding window by keeping a time-ordered ledger and comparing its sum
 * with the cap. Public methods take the mutex and then call the _locked helpers, which rely on it
 * being held; those that read or add usage prune old entries first.
 */
#include "shared/agents/token_budget.h"

#include <limits>

namespace tw::agent {

namespace {
constexpr uint64_t kTbSaturated = std::numeric_limits<uint64_t>::max();
}  // namespace

void HourlyTokenBudget::set_cap(uint64_t cap) {
    const std::lock_guard<std::mutex> lock(mutex_);
    cap_ = cap;
}

uint64_t HourlyTokenBudget::cap() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return cap_;
}

void HourlyTokenBudget::prune_locked(int64_t now_s) {
    // Entries made at or before now - 3600 have aged out (times never go back).
    while (!ledger_.empty() && now_s - kWindow_s >= ledger_.front().at_s) ledger_.pop_front();
}

uint64_t HourlyTokenBudget::sum_locked() const {
    uint64_t sum = 0;
    for (const LedgerEntry& e : ledger_) {
        // Saturates instead of wrapping, so an overflowing ledger reads as full rather than nearly
        // empty.
        if (e.tokens > kTbSaturated - sum) return kTbSaturated;
        sum += e.tokens;
    }
    return sum;
}

bool HourlyTokenBudget::room_locked(uint64_t tokens) const {
    const uint64_t used = sum_locked();
    // Checking cap_ >= used first keeps the unsigned subtraction from wrapping after the cap is
    // lowered. With cap 100 and 80 used, 20 fits and 21 does not.
    return used != kTbSaturated && cap_ >= used && cap_ - used >= tokens;
}

void HourlyTokenBudget::append_locked(int64_t now_s, uint64_t tokens, uint64_t* id_out) {
    const uint64_t id = next_id_++;
    ledger_.push_back(LedgerEntry{now_s, id, tokens});
    if (id_out != nullptr) *id_out = id;
}

uint64_t HourlyTokenBudget::used_in_window(int64_t now_s) {
    const std::lock_guard<std::mutex> lock(mutex_);
    prune_locked(now_s);
    return sum_locked();
}

bool HourlyTokenBudget::can_spend(uint64_t tokens, int64_t now_s) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (cap_ == 0) return false;
    prune_locked(now_s);
    const uint64_t used = sum_locked();
    return cap_ >= used && cap_ - used >= tokens;
}

bool HourlyTokenBudget::try_reserve(uint64_t tokens, int64_t now_s, uint64_t* id_out) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (tokens == 0 || cap_ == 0) return false;
    prune_locked(now_s);
    // Check and append share one lock, so two callers cannot both claim the same room.
    if (!room_locked(tokens)) return false;
    append_locked(now_s, tokens, id_out);
    return true;
}

void HourlyTokenBudget::reconcile_reservation(uint64_t id, uint64_t tokens, int64_t now_s) {
    const std::lock_guard<std::mutex> lock(mutex_);
    prune_locked(now_s);
    for (LedgerEntry& e : ledger_) {
        if (e.id == id) {
            e.tokens = tokens;
            return;
        }
    }
    // The reservation has aged out or is unknown, so its usage is entered as new at the current
    // time.
    if (tokens != 0) append_locked(now_s, tokens, nullptr);
}

void HourlyTokenBudget::record_usage(uint64_t tokens, int64_t now_s) {
    const std::lock_guard<std::mutex> lock(mutex_);
    prune_locked(now_s);
    // No cap check: usage that already happened is recorded even beyond the cap.
    append_locked(now_s, tokens, nullptr);
}

}  // namespace tw::agent
