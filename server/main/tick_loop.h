#pragma once
// The fixed 60 Hz schedule of the main loop: when a tick is due, the catch-up
// clamp, overrun counting and tick-time quantiles, on whatever clock the
// caller reads (the program's steady clock; a fake clock in tests).
#include <array>
#include <cstddef>
#include <cstdint>

namespace tw {

constexpr int64_t kTickNs = 16'666'000;              // one tick, rounded down to the microsecond
constexpr int64_t kCatchUpLimitNs = 100'000'000;     // lag beyond the next due time that is dropped
constexpr int64_t kOverrunUs = 16'667;               // a longer tick counts as an overrun

struct TickSchedule {
    int64_t start_ns = 0;
    int64_t next_tick_ns = 0;   // the first tick runs at once
    uint64_t ticks = 0;
    uint64_t overruns = 0;
    uint64_t clamps = 0;
};

// Tick durations: 10 us buckets up to 20 ms, 1 ms buckets up to 1 s, and a
// last bucket for the rest.
struct TickTimeHistogram {
    static constexpr int kFineBuckets = 2000;    // 10 us each, 0..20 ms
    static constexpr int kCoarseBuckets = 980;   // 1 ms each, 20 ms..1 s
    static constexpr int kBuckets = kFineBuckets + kCoarseBuckets + 1;
    std::array<uint32_t, kBuckets> counts{};
    uint64_t total = 0;
    int64_t max_us = 0;
};

void start_schedule(TickSchedule& s, int64_t now_ns);
bool tick_due(const TickSchedule& s, int64_t now_ns);
// Books a tick that started at t_tick and ended at t_end: overrun count and
// the next due time, clamped when the tick started too late to catch up.
// True when the clamp fired.
bool finish_tick(TickSchedule& s, int64_t t_tick_ns, int64_t t_end_ns);

void record_tick_time(TickTimeHistogram& h, int64_t tick_us);
// The q-quantile (0..1) in microseconds, at the bucket's upper edge; 0 when empty.
int64_t tick_time_quantile_us(const TickTimeHistogram& h, double q);

}  // namespace tw
