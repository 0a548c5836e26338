#pragma once
// The end of a tick: its figures for the telemetry, then its booking in the
// schedule, in that order, on whatever clock the caller read.
#include <cstdint>

#include "server/main/server_telemetry.h"
#include "server/main/tick_loop.h"

namespace tw {

// The clock readings of one tick: its start, the start of its snapshot
// phase and its end, in nanoseconds.
struct TickClock {
    int64_t tick_ns = 0;
    int64_t snapshots_ns = 0;
    int64_t end_ns = 0;
};

// What the end of a tick reads of the hub and the sync worker.
struct TickEndFigures {
    double physics_us = 0.0;           // the hub's physics step of this tick, over all regions
    bool backpressured = false;        // the sync worker's back-pressure flag
    uint64_t starved_input_ticks = 0;  // the hub's input-starvation counter
    uint64_t stale_inputs = 0;         // the hub's late-or-duplicate input counter
};

// Closes a tick. The hub's input counters and the tick's figures (its whole
// length, and its snapshot phase from that phase's start to the end) go to
// the telemetry first; then `after_figures` runs (the periodic log line,
// which so reports this tick but not its booking); then the schedule books
// the tick. A catch-up clamp is noted last, so its health bit is raised
// from the next tick on, for its full hold. True when the clamp fired.
template <typename AfterFigures>
bool close_tick(TickSchedule& s, telemetry::ServerTelemetryTracker& t, const TickClock& c, const TickEndFigures& f,
                AfterFigures&& after_figures) {
    t.observe_input_counters(f.starved_input_ticks, f.stale_inputs);
    t.on_tick_complete(static_cast<double>(c.end_ns - c.tick_ns) / 1000.0, f.physics_us,
                       static_cast<double>(c.end_ns - c.snapshots_ns) / 1000.0, f.backpressured);
    after_figures();
    const bool clamped = finish_tick(s, c.tick_ns, c.end_ns);
    if (clamped) t.note_spiral_clamp();
    return clamped;
}

}  // namespace tw
