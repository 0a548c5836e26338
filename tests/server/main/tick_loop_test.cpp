#include "server/main/tick_loop.h"

#include <gtest/gtest.h>

#include "server/main/server_telemetry.h"
#include "server/main/tick_close.h"

#include <vector>

namespace tw {
namespace {

// Drives the schedule the way the server's loop does, on a fake clock: the
// loop sleeps 1 ms while no tick is due; each tick takes the listed time.
struct FakeLoop {
    int64_t now = 1'000'000'000;
    TickSchedule s;
    std::vector<int64_t> tick_starts;

    void run_ticks(const std::vector<int64_t>& durations_ns) {
        for (int64_t d : durations_ns) {
            while (!tick_due(s, now)) now += 1'000'000;
            tick_starts.push_back(now);
            const int64_t t_tick = now;
            now += d;
            finish_tick(s, t_tick, now);
        }
    }
};

TEST(TickLoop, RegularTicksAreSixtyHertz) {
    FakeLoop l;
    start_schedule(l.s, l.now);
    l.run_ticks(std::vector<int64_t>(61, 2'000'000));
    EXPECT_EQ(l.s.overruns, 0u);
    EXPECT_EQ(l.s.clamps, 0u);
    // 60 intervals of 16.666 ms, each start at most 1 ms (the sleep step) late.
    const int64_t span = l.tick_starts.back() - l.tick_starts.front();
    EXPECT_GE(span, 60 * kTickNs);
    EXPECT_LE(span, 60 * kTickNs + 1'000'000);
}

TEST(TickLoop, LongTickClampsInsteadOfCatchingUp) {
    FakeLoop l;
    start_schedule(l.s, l.now);
    l.run_ticks({2'000'000, 250'000'000, 2'000'000, 2'000'000, 2'000'000, 2'000'000});
    // The tick after the 250 ms one starts at once and clamps; no burst follows.
    EXPECT_EQ(l.tick_starts[2], l.tick_starts[1] + 250'000'000);
    EXPECT_EQ(l.s.clamps, 1u);
    EXPECT_EQ(l.s.overruns, 1u);
    for (size_t i = 3; i < l.tick_starts.size(); ++i) {
        // Starts land on the 1 ms sleep steps: never closer than one tick less one step.
        EXPECT_GE(l.tick_starts[i] - l.tick_starts[i - 1], kTickNs - 1'000'000) << i;
    }
}

TEST(TickLoop, TwentyMsTickIsAnOverrunWithoutClamp) {
    FakeLoop l;
    start_schedule(l.s, l.now);
    l.run_ticks({20'000'000, 2'000'000, 2'000'000, 2'000'000});
    EXPECT_EQ(l.s.overruns, 1u);
    EXPECT_EQ(l.s.clamps, 0u);
    // The tick after it runs back to back to catch up with the schedule.
    EXPECT_EQ(l.tick_starts[1], l.tick_starts[0] + 20'000'000);
}

TEST(TickLoop, OverrunThresholdIsExact) {
    TickSchedule s;
    start_schedule(s, 0);
    finish_tick(s, 0, 16'667'000);
    EXPECT_EQ(s.overruns, 0u);
    finish_tick(s, s.next_tick_ns, s.next_tick_ns + 16'668'000);
    EXPECT_EQ(s.overruns, 1u);
}

TEST(TickLoop, ClampBoundary) {
    struct Case { int64_t late_ns; bool clamps; };
    for (const Case& c : {Case{100'000'000 + kTickNs, false}, Case{100'000'001 + kTickNs, true}}) {
        TickSchedule s;
        start_schedule(s, 0);
        EXPECT_EQ(finish_tick(s, c.late_ns, c.late_ns + 1000), c.clamps) << c.late_ns;
    }
}

// A tick closed without anything between its figures and its booking.
bool close_plain_tick(TickSchedule& s, telemetry::ServerTelemetryTracker& t, const TickClock& c, const TickEndFigures& f) {
    return close_tick(s, t, c, f, [] {});
}

// A tick that starts 250 ms behind its due time clamps the schedule. The
// clamp's health bit is not part of that tick's own figures: it is raised
// for the 60 ticks after it, then cleared.
TEST(TickLoop, ClampHealthBitShowsForTheSixtyTicksAfterTheClamp) {
    TickSchedule s;
    telemetry::ServerTelemetryTracker t;
    start_schedule(s, 0);
    constexpr int64_t kSlowTickNs = 250'000'000;
    EXPECT_FALSE(close_plain_tick(s, t, TickClock{0, kSlowTickNs - 1'000'000, kSlowTickNs}, {}));
    // The next tick starts at once, far behind: it clamps.
    ASSERT_TRUE(close_plain_tick(s, t, TickClock{kSlowTickNs, kSlowTickNs + 500'000, kSlowTickNs + 1'000'000}, {}));
    EXPECT_EQ(t.spiral_clamps, 1u);
    EXPECT_EQ(t.health_flags & telemetry::kHealthSpiralClamp, 0) << "the clamped tick's own figures";
    for (int32_t k = 1; k <= telemetry::kSpiralHold_ticks + 1; ++k) {
        const int64_t start = s.next_tick_ns;
        EXPECT_FALSE(close_plain_tick(s, t, TickClock{start, start + 500'000, start + 1'000'000}, {}));
        const bool raised = (t.health_flags & telemetry::kHealthSpiralClamp) != 0;
        EXPECT_EQ(raised, k <= telemetry::kSpiralHold_ticks) << "tick " << k << " after the clamp";
    }
}

// The snapshot figure is the whole snapshot phase, from its start to the
// end of the tick; the tick figure runs from the tick's start. A rise of the
// hub's input counters shows in the same tick's health bits.
TEST(TickLoop, CloseTickTimesTheSnapshotPhaseToTheTickEnd) {
    TickSchedule s;
    telemetry::ServerTelemetryTracker t;
    start_schedule(s, 0);
    TickEndFigures f;
    f.physics_us = 4200.0;
    close_plain_tick(s, t, TickClock{0, 9'000'000, 12'500'000}, f);
    EXPECT_FLOAT_EQ(t.tick_us.last, 12'500.0f);
    EXPECT_FLOAT_EQ(t.snapshot_us.last, 3'500.0f);
    EXPECT_FLOAT_EQ(t.physics_us.last, 4'200.0f);
    EXPECT_EQ(t.last_tick_us, 12'500);

    f.starved_input_ticks = 1;  // one player-tick without fresh input since the last tick
    const int64_t start = s.next_tick_ns;
    close_plain_tick(s, t, TickClock{start, start + 1'000'000, start + 2'000'000}, f);
    EXPECT_NE(t.health_flags & telemetry::kHealthInputStarvation, 0);
}

TEST(TickLoop, Quantiles) {
    TickTimeHistogram h;
    EXPECT_EQ(tick_time_quantile_us(h, 0.5), 0);
    for (int i = 0; i < 99; ++i) record_tick_time(h, 1000);
    record_tick_time(h, 50'000);
    EXPECT_EQ(tick_time_quantile_us(h, 0.5), 1010);
    EXPECT_EQ(tick_time_quantile_us(h, 1.0), 51'000);  // 1 ms buckets past 20 ms
    record_tick_time(h, 19'995);
    EXPECT_EQ(tick_time_quantile_us(h, 1.0), 51'000);
    record_tick_time(h, 10'000'000);  // beyond the last bucket: the maximum itself
    EXPECT_EQ(tick_time_quantile_us(h, 1.0), 10'000'000);
    EXPECT_EQ(h.max_us, 10'000'000);
}

}  // namespace
}  // namespace tw
