// Interim: the support desk's diagnostic record and the little of the desk
// that opening it fills, until the support desk comes; the record has the
// fields, in order, that the desk's report builders read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/session/net_telemetry.h"
#include "shared/base/ids.h"
#include "shared/protocol/combatant_state.h"

namespace tw::support {

struct SupportDiagnosticSnapshot {
    std::string captured_at;       // UTC, ISO 8601
    std::string session_timecode;  // the session clock as text
    std::string platform, version, world_id;
    uint64_t region_id = 0;
    ArenaId arena = ArenaId::TempleCourtyard;
    uint64_t procgen_seed = 0;
    uint8_t biome = 0;
    uint32_t server_tick = 0;
    bool local_sim = false;        // no server session
    bool third_person = false;
    bool vr_active = false;
    uint32_t viewport_width = 1, viewport_height = 1;  // pixels, at least 1
    float dpi_scale = 1.0f;        // at least 1
    uint8_t graphics_tier = 0;     // 0-3
    float fps = 0.0f, frame_ms = 0.0f;
    uint64_t player_id = 0;
    bool registered = false;       // the account ticket is a session ticket
    CombatantState player{};
    Vec3 pos{};
    float yaw_deg = 0.0f;          // 0..360
    float pitch_deg = 0.0f;
    float ground_delta_mm = 0.0f;
    telemetry::ClientNetTelemetrySnapshot network{};
    std::string audit_json, render_diagnostics_json, dual_network_json;  // ready JSON objects or empty
    std::vector<std::string> recent_events;  // the latest feed lines, oldest first
};

// What opening the desk leaves for it.
struct SupportDeskState {
    SupportDiagnosticSnapshot diagnostics;
    bool diagnostics_captured = false;
    bool capture_fresh = false;
    uint32_t open_count = 0;
    float draft_timer_s = 0.0f;
    // The voice note: 8 kHz samples while recording, then its WAV.
    bool recording = false;
    std::vector<float> note_samples;
    std::vector<uint8_t> note_wav;
    float note_duration_s = 0.0f;
    float note_meter = 0.0f;           // 0..1
    uint32_t transcribe_requests = 0;  // notes handed to transcription
};

// A mono 16-bit PCM WAV at 8000 Hz of the samples (clamped to -1..1;
// non-finite ones read 0); an empty input gives an empty output.
void encode_pcm16_wav_8khz(const float* samples, size_t count, std::vector<uint8_t>& out);

// Hands the note's WAV to transcription. No support service is reachable
// from this build yet: the request is only counted.
void trigger_support_transcribe(SupportDeskState& desk);

}  // namespace tw::support
