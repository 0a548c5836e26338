#pragma once
// What the support desk sends to the backend, built as text: the report
// JSON with its diagnostics object and log excerpt, the follow-up reply,
// the transcription request, the voice note as a 16-bit 8 kHz WAV with its
// base64 form, and the idempotency ids that make retries safe. The record
// the builders read is the diagnostic snapshot taken when the desk opens.
#include <cstdint>
#include <string>
#include <string_view>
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

enum class SupportIntent : uint8_t { Bug = 0, FeatureRequest = 1 };

inline constexpr size_t kVoiceNoteMaxSamples = 480000;  // 60 s at 8000 Hz
inline constexpr size_t kAuditJsonMax = 4095, kRenderJsonMax = 3199;
inline constexpr size_t kEventLineCut = 200, kEventListBudget = 14800, kExcerptBudget = 15500;

// Appends the text as a JSON string body: quote, backslash, newline, return
// and tab escaped; other bytes below 32 dropped; the rest copied as they are.
void append_json_escaped(std::string& out, std::string_view text);
void push_le32(std::vector<uint8_t>& bytes, uint32_t value);
void push_le16(std::vector<uint8_t>& bytes, uint16_t value);
// RFC 4648 with "=" padding, no line breaks; empty for no data.
std::string base64_encode(const uint8_t* data, size_t length);
// "prefix-<ms since the epoch, hex>-<8 hex><8 hex>" with two random words;
// "tw" without a prefix; at most 79 characters.
std::string make_idempotency_id(const char* prefix);
// A mono 16-bit PCM WAV at 8000 Hz: at most 480000 samples; quiet notes are
// raised toward a peak of 0.45 (gain 1..5), loud ones never lowered; a
// non-finite sample reads 0. No samples give an empty output.
void encode_pcm16_wav_8khz(const float* samples, size_t count, std::vector<uint8_t>& out);

const char* combat_phase_report_name(uint8_t code);
const char* graphics_tier_report_name(uint8_t tier);

std::string build_support_diagnostics_json(const SupportDiagnosticSnapshot& s);
// The first line, the QA HUD's two telemetry lines of the snapshot, then the
// recent events while they fit.
std::string build_support_log_excerpt(const SupportDiagnosticSnapshot& s);
std::string build_support_submit_payload_json(const std::string& submission_id, SupportIntent intent,
                                              const std::string& description, const SupportDiagnosticSnapshot& s,
                                              const std::vector<uint8_t>* screenshot_png,
                                              const std::vector<uint8_t>* voice_wav);
std::string build_support_reply_payload_json(const std::string& message_id, const std::string& body,
                                             const std::vector<uint8_t>* voice_wav);
std::string build_support_transcribe_payload_json(const std::vector<uint8_t>& voice_wav);

}  // namespace tw::support
