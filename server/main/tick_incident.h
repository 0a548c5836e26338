#pragma once
// Slow ticks, told once per incident. A tick over its budget opens an
// incident (or joins the open one); the incident is told in one line when
// a second of ticks within budget has passed, or when it has gone on for
// ten seconds (a later slow tick then opens a new one). The line gives how
// many ticks were slow and the slowest one's phases, and for a physics step
// past 100 ms the region, bodies and contacts that step worked on.
#include <cstdint>
#include <string>

#include "server/physics/physics.h"

namespace tw {

constexpr double kTickBudgetMs = 16.667;
constexpr uint32_t kIncidentCalmTicks = 60;   // ticks within budget that end an incident
constexpr uint32_t kIncidentMaxTicks = 600;   // an incident longer than this is told and closed

// One tick's time, phase by phase (milliseconds).
struct TickPhases {
    uint64_t tick = 0;
    double total_ms = 0.0;
    double backend_ms = 0.0;    // backend answers and timers before the step
    double inputs_ms = 0.0;     // the tick's inputs handed to the hub
    double step_ms = 0.0;       // the hub's step, physics included
    double physics_ms = 0.0;    // every region's physics step together
    double sync_ms = 0.0;       // backend hand-over after the step
    double deliver_ms = 0.0;    // events, notices and syncs to the players
    double snapshots_ms = 0.0;  // snapshots built and sent
    // The slowest physics step past 100 ms in this tick (region 0: none).
    uint64_t slow_physics_region = 0;
    double slow_physics_ms = 0.0;
    phys::WorldStepFigures slow_physics{};
};

struct TickIncidentLog {
    bool open = false;
    uint64_t first_tick = 0;
    uint32_t ticks = 0;        // ticks since the incident opened
    uint32_t slow_ticks = 0;
    uint32_t calm_run = 0;     // ticks within budget in a row
    TickPhases worst{};
};

// Books one tick; returns the incident's line when this tick ends an
// incident, else an empty text (no allocation then).
std::string note_tick_phases(TickIncidentLog& log, const TickPhases& t);

}  // namespace tw
