// The QA layer's small texts that the shell's support report shares: the
// session timecode, the wall clock, the name tables of markers and the two
// lines of live telemetry the QA HUD shows and a support report's log
// excerpt carries.
#pragma once

#include "client/session/net_telemetry.h"
#include "shared/base/ids.h"
#include "shared/base/math.h"

#include <cstdint>
#include <string>

namespace tw {
struct CombatantState;
}

namespace tw::qa_hud {

// "MM:SS.t" under an hour, else "HH:MM:SS.t"; negative and non-finite times as 0.
std::string format_session_timecode(double seconds);
// "YYYY-MM-DDTHH:MM:SS.mmmZ" of the system clock.
std::string current_utc_iso8601();
// The yaw in degrees within [0, 360); 0 when not finite.
float yaw_degrees_wrapped(float yaw_rad);
const char* marker_phase_name(uint8_t phase);  // "Idle" for 0 and past the table
const char* offhand_name(uint8_t offhand);     // modulo 5
const char* marker_arena_name(uint8_t arena);  // "UnknownArena" past 15
const char* transport_short_name(uint8_t kind);  // "UDP" for unknown kinds

struct QaTelemetryLines {
    std::string line1;
    std::string line2;
};

QaTelemetryLines format_qa_telemetry_lines(double session_s, uint32_t server_tick, uint64_t region_id, ArenaId arena,
                                           const CombatantState& self, const Vec3& pos, float yaw_rad,
                                           float pitch_rad, float ground_delta_mm, float fps, float frame_ms,
                                           const telemetry::ClientNetTelemetrySnapshot& net);

}  // namespace tw::qa_hud
