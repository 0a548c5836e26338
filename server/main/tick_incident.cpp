/*
 * Folds the phase times of successive ticks into a TickIncidentLog and returns one log line when
 * an incident ends. The caller passes the same log on each call, since it holds the open incident
 * in between. The closing call marks the log closed and formats its totals.
 */
#include "server/main/tick_incident.h"

#include <cstdio>

namespace tw {

namespace {

std::string incident_line(const TickIncidentLog& log) {
    const TickPhases& w = log.worst;
    char buf[512];
    int n = std::snprintf(buf, sizeof buf,
                          "[server] slow ticks: %u of %u from tick %llu over the %.2f ms budget; the slowest, tick "
                          "%llu, took %.1f ms: backend %.1f, inputs %.1f, step %.1f (physics %.1f), sync %.1f, "
                          "deliver %.1f, snapshots %.1f",
                          log.slow_ticks, log.ticks, static_cast<unsigned long long>(log.first_tick), kTickBudgetMs,
                          static_cast<unsigned long long>(w.tick), w.total_ms, w.backend_ms, w.inputs_ms, w.step_ms,
                          w.physics_ms, w.sync_ms, w.deliver_ms, w.snapshots_ms);
    // snprintf returns the length it wanted to write, so a cut text counts as 511 characters and
    // an error as none.
    std::string line(buf, n > 0 ? static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1 : 0);
    if (w.slow_physics_region != 0) {
        n = std::snprintf(buf, sizeof buf,
                          "; its physics step in region %llu took %.1f ms over %d bodies (%d dynamic) with %d "
                          "touching pairs and %d contact points",
                          static_cast<unsigned long long>(w.slow_physics_region), w.slow_physics_ms,
                          w.slow_physics.bodies, w.slow_physics.dynamic_bodies, w.slow_physics.contact_pairs,
                          w.slow_physics.contact_points);
        if (n > 0) line.append(buf, static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1);
    }
    return line;
}

}  // namespace

std::string note_tick_phases(TickIncidentLog& log, const TickPhases& t) {
    const bool slow = t.total_ms > kTickBudgetMs;  // false for NaN
    if (!log.open) {
        if (!slow) return {};
        // A closed incident leaves its figures in the log, so they are wiped before the new one
        // starts counting.
        log = TickIncidentLog{};
        log.open = true;
        log.first_tick = t.tick;
    }
    ++log.ticks;
    if (slow) {
        ++log.slow_ticks;
        log.calm_run = 0;
        if (log.slow_ticks == 1 || t.total_ms > log.worst.total_ms) log.worst = t;
    } else {
        ++log.calm_run;
    }
    // The calm ticks that end an incident count in its total: one slow tick followed by 60 calm
    // ones is told as 1 of 61.
    if (log.calm_run < kIncidentCalmTicks && log.ticks < kIncidentMaxTicks) return {};
    log.open = false;
    return incident_line(log);
}

}  // namespace tw
