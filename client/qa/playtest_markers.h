// Playtest markers: a key drops one JSON line into a file in the per-user
// folder with the moment's position, combat state, frame rate and network
// figures, and a banner confirms it for three seconds. A tester's notes cite
// the marker ids, which match them to the exact game state afterwards.
#pragma once

#include "client/session/qa_telemetry_text.h"
#include "client/session/net_telemetry.h"
#include "shared/base/math.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace tw {
struct ClientApp;
}

namespace tw::qa_hud {

inline constexpr const char* kMarkersFileName = "qa_playtest_markers.jsonl";

struct QaPlaytestMarkerRecord {
    std::string marker_id;
    std::string session_timecode;
    std::string wall_iso;
    uint32_t server_tick = 0;
    uint64_t region_id = 1;
    uint8_t arena = 2;          // an ArenaId
    Vec3 pos{};
    Vec3 vel{};
    float yaw_deg = 0.0f;       // 0..360
    float pitch_deg = 0.0f;
    uint8_t weapon = 1;         // a WeaponKind
    uint8_t offhand = 0;
    uint8_t combat_phase = 0;   // a CombatPhase
    float phase_timer = 0.0f;   // seconds in the phase
    float stamina = 100.0f;
    float hp = 100.0f;
    uint16_t missing_bones = 0;
    float ground_delta_mm = 0.0f;
    float fps = 60.0f;
    float frame_ms = 16.67f;
    telemetry::ClientNetTelemetrySnapshot net = [] {
        telemetry::ClientNetTelemetrySnapshot n;
        n.transport = telemetry::ClientTransportKind::ENetUDP;
        return n;
    }();
};


// One line, no newline.
std::string format_qa_marker_jsonl(const QaPlaytestMarkerRecord& r);
// Appends the line to the file (folder 0700, file 0600, both set on every
// append); false when the line was not written whole.
bool append_qa_marker_jsonl(const QaPlaytestMarkerRecord& r, const std::filesystem::path& path);
std::filesystem::path default_qa_markers_path();

}  // namespace tw::qa_hud

namespace tw {
// Numbers the next marker, shows its banner and appends its line.
void drop_qa_playtest_marker(ClientApp& a);
}  // namespace tw
