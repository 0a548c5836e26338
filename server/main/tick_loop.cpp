/*
 * Keeps the due time and counters of a fixed-rate loop, and a histogram of tick durations. The
 * caller starts the schedule once, asks tick_due, runs the tick and books it with finish_tick. The
 * clock is always passed in.
 */
#include "server/main/tick_loop.h"

namespace tw {

void start_schedule(TickSchedule& s, int64_t now_ns) {
    s = TickSchedule{};
    s.start_ns = now_ns;
    s.next_tick_ns = now_ns;
}

bool tick_due(const TickSchedule& s, int64_t now_ns) { return now_ns >= s.next_tick_ns; }

bool finish_tick(TickSchedule& s, int64_t t_tick_ns, int64_t t_end_ns) {
    ++s.ticks;
    if ((t_end_ns - t_tick_ns) / 1000 > kOverrunUs) ++s.overruns;
    s.next_tick_ns += kTickNs;
    // Smaller lags stay in next_tick_ns, so the missed ticks run back to back until caught up.
    if (t_tick_ns - s.next_tick_ns > kCatchUpLimitNs) {
        ++s.clamps;
        s.next_tick_ns = t_tick_ns + kTickNs;
        return true;
    }
    return false;
}

void record_tick_time(TickTimeHistogram& h, int64_t tick_us) {
    if (tick_us < 0) tick_us = 0;
    using H = TickTimeHistogram;
    // For example, 25400 us falls in bucket 2000 + 5, whose upper edge reads back as 26000 us.
    int64_t b = tick_us < H::kFineBuckets * 10 ? tick_us / 10 : H::kFineBuckets + (tick_us - H::kFineBuckets * 10) / 1000;
    if (b >= H::kBuckets) b = H::kBuckets - 1;
    ++h.counts[static_cast<size_t>(b)];
    ++h.total;
    if (tick_us > h.max_us) h.max_us = tick_us;
}

int64_t tick_time_quantile_us(const TickTimeHistogram& h, double q) {
    if (h.total == 0) return 0;
    // The rank counts from 1: with 100 ticks, q = 0.99 asks for the 99th smallest.
    const uint64_t want = static_cast<uint64_t>(q * static_cast<double>(h.total - 1)) + 1;
    uint64_t seen = 0;
    for (int i = 0; i < TickTimeHistogram::kBuckets; ++i) {
        seen += h.counts[static_cast<size_t>(i)];
        if (seen < want) continue;
        if (i < TickTimeHistogram::kFineBuckets) return static_cast<int64_t>(i + 1) * 10;
        if (i == TickTimeHistogram::kBuckets - 1) return h.max_us;
        return TickTimeHistogram::kFineBuckets * 10 + static_cast<int64_t>(i - TickTimeHistogram::kFineBuckets + 1) * 1000;
    }
    return h.max_us;
}

}  // namespace tw
