/*
 * Turns a diagnostic snapshot, typed text and recorded audio into the JSON bodies for submitting,
 * replying and transcribing. The JSON is built by appending to one string: the helpers escape
 * values, while braces and most commas are written by the builders, so the order of appends is the
 * document's structure. The submit body nests the diagnostics object and carries the log excerpt
 * as escaped text, both from the same snapshot. Audio passes through the WAV encoder first and is
 * then embedded as base64. The code holds no state between calls.
 */
#include "client/windows/support_reports.h"

#include "client/session/qa_telemetry_text.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>

#include "client/session/net_telemetry_json.h"
#include "shared/character/equipment.h"
#include "shared/character/weapons.h"

namespace tw::support {

namespace {

// Only written into the WAV header; nothing here resamples, so samples must already be at this
// rate or the clip plays at the wrong speed.
constexpr uint32_t kSrWavRate = 8000;
constexpr float kSrGainPeakFloor = 0.008f, kSrGainTarget = 0.45f, kSrGainMax = 5.0f;
constexpr uint8_t kSrBoneClubChargeMask = 0x07;  // the club's hits left
constexpr const char* kSrBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The key is not escaped, so it must be a plain literal. No comma is written either; the caller
// separates members.
void sr_key(std::string& out, const char* key) {
    out += '"';
    out += key;
    out += "\":";
}

void sr_text(std::string& out, const char* key, std::string_view v) {
    sr_key(out, key);
    out += '"';
    append_json_escaped(out, v);
    out += '"';
}

// JSON has no NaN or infinity, so such values become 0 and the document still parses. The buffer
// holds even the largest float, about 39 digits before the point.
void sr_float(std::string& out, float v, int decimals) {
    if (!std::isfinite(v)) {
        out += '0';
        return;
    }
    char b[64];
    std::snprintf(b, sizeof b, "%.*f", decimals, static_cast<double>(v));
    out += b;
}

void sr_vec(std::string& out, const char* key, const Vec3& v) {
    sr_key(out, key);
    out += '[';
    sr_float(out, v.x, 3);
    out += ',';
    sr_float(out, v.y, 3);
    out += ',';
    sr_float(out, v.z, 3);
    out += ']';
}

// Writes its own leading comma, so it must follow another member. A null or empty attachment adds
// nothing at all, not even the key, and the surrounding JSON stays valid.
void sr_attachment(std::string& out, const char* key, const char* mime, const std::vector<uint8_t>* bytes) {
    if (bytes == nullptr || bytes->empty()) return;
    out += ',';
    sr_key(out, key);
    out += "{\"mimeType\":\"";
    out += mime;
    out += "\",\"base64\":\"";
    out += base64_encode(bytes->data(), bytes->size());
    out += "\"}";
}

uint32_t sr_random_word() {
    uint32_t w = 0;
    std::ifstream in("/dev/urandom", std::ios::binary);
    // A device file that cannot be opened also fails the read, so systems without it fall through
    // to the library's generator.
    if (!in.read(reinterpret_cast<char*>(&w), sizeof w)) w = std::random_device{}();
    return w;
}

}  // namespace

void append_json_escaped(std::string& out, std::string_view text) {
    for (const char ch : text) {
        // Plain char may be signed; without the cast, UTF-8 bytes from 128 up would compare as
        // negative and be dropped by the last test.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '"') out += "\\\"";
        else if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (c >= 32) out += ch;
    }
}

// Shifting fixes the byte order whatever the host's: 0x01020304 is stored as 04 03 02 01.
void push_le32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void push_le16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

std::string base64_encode(const uint8_t* d, size_t n) {
    std::string out;
    if (d == nullptr || n == 0) return out;
    // Each started group of three bytes gives four characters: 4 bytes reserve (4 + 2) / 3 * 4 =
    // 8.
    out.reserve((n + 2) / 3 * 4);
    for (size_t i = 0; i < n; i += 3) {
        // Bytes past the end count as zero, and the matching output places become '='. The single
        // byte 0x4D gives the indexes 19 and 16, hence "TQ==".
        const uint32_t v = (static_cast<uint32_t>(d[i]) << 16) | (i + 1 < n ? static_cast<uint32_t>(d[i + 1]) << 8 : 0u) |
                           (i + 2 < n ? d[i + 2] : 0u);
        out += kSrBase64[(v >> 18) & 63];
        out += kSrBase64[(v >> 12) & 63];
        out += i + 1 < n ? kSrBase64[(v >> 6) & 63] : '=';
        out += i + 2 < n ? kSrBase64[v & 63] : '=';
    }
    return out;
}

// Joins the prefix, the clock's milliseconds in hex and 16 random hex digits: 1000 ms with a null
// prefix starts "tw-3e8-". The prefix must stay short, because text beyond the buffer is cut from
// the end, where the random digits are.
std::string make_idempotency_id(const char* prefix) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    char b[80];
    std::snprintf(b, sizeof b, "%s-%llx-%08x%08x", prefix != nullptr ? prefix : "tw", static_cast<unsigned long long>(ms),
                  sr_random_word(), sr_random_word());
    return b;
}

// Missing or empty input leaves the output empty, which the attachment helper treats as no clip.
// Samples past the cap are dropped from the end.
void encode_pcm16_wav_8khz(const float* samples, size_t count, std::vector<uint8_t>& out) {
    out.clear();
    if (samples == nullptr || count == 0) return;
    const size_t n = std::min(count, kVoiceNoteMaxSamples);
    float peak = 0.0f;
    for (size_t i = 0; i < n; ++i)
        if (std::isfinite(samples[i])) peak = std::max(peak, std::fabs(samples[i]));
    // Quiet recordings are raised toward the target peak and loud ones are never lowered: a peak
    // of 0.1 gives gain 4.5, 0.05 would need 9 and gets 5, and 0.9 stays at 1. At or below the
    // floor the gain is 1, so near silence is not amplified into noise.
    const float gain = peak > kSrGainPeakFloor ? std::clamp(kSrGainTarget / peak, 1.0f, kSrGainMax) : 1.0f;
    const uint32_t data_bytes = static_cast<uint32_t>(n * 2);
    out.reserve(44 + data_bytes);
    const auto tag = [&out](const char* t) { out.insert(out.end(), t, t + 4); };
    tag("RIFF");
    // The RIFF size excludes its own 8-byte tag and length, so it is the 44-byte header less 8
    // plus the data. 8000 samples give 16000 data bytes and a size of 16036.
    push_le32(out, 36 + data_bytes);
    tag("WAVE");
    tag("fmt ");
    push_le32(out, 16);
    push_le16(out, 1);  // PCM
    push_le16(out, 1);  // mono
    push_le32(out, kSrWavRate);
    push_le32(out, kSrWavRate * 2);
    push_le16(out, 2);
    push_le16(out, 16);
    tag("data");
    push_le32(out, data_bytes);
    for (size_t i = 0; i < n; ++i) {
        const float v = std::isfinite(samples[i]) ? gain * samples[i] : 0.0f;
        // Limits are applied before rounding, so an infinite product never reaches lround. The
        // range is symmetric: -32768 is never written.
        const long q = v < -1.0f ? -32767 : std::clamp(std::lround(std::min(v, 1.0f) * 32767.0f), -32767L, 32767L);
        push_le16(out, static_cast<uint16_t>(static_cast<int16_t>(q)));
    }
}

const char* combat_phase_report_name(uint8_t code) { return qa_hud::marker_phase_name(code); }

const char* graphics_tier_report_name(uint8_t tier) {
    // Every value from 3 up reports as the top tier.
    switch (tier) {
        case 0: return "Low";
        case 1: return "Balanced";
        case 2: return "High";
        default: return "Ultra";
    }
}

std::string build_support_diagnostics_json(const SupportDiagnosticSnapshot& s) {
    std::string o = "{";
    sr_text(o, "capturedAt", s.captured_at);
    o += ',';
    sr_text(o, "sessionTimecode", s.session_timecode);
    o += ",\"environment\":{";
    sr_text(o, "platform", s.platform);
    o += ',';
    sr_text(o, "version", s.version);
    o += ",\"viewport\":[" + std::to_string(static_cast<int64_t>(static_cast<int32_t>(s.viewport_width))) + "," +
         std::to_string(static_cast<int64_t>(static_cast<int32_t>(s.viewport_height))) + "],\"dpiScale\":";
    sr_float(o, s.dpi_scale, 2);
    o += ",\"graphicsTier\":\"";
    o += graphics_tier_report_name(s.graphics_tier);
    o += "\",\"camera\":\"";
    // VR wins over the third-person flag when both are set.
    o += s.vr_active ? "OpenXR" : s.third_person ? "3P" : "1P";
    o += "\",\"fps\":";
    sr_float(o, s.fps, 1);
    o += ",\"frameMs\":";
    sr_float(o, s.frame_ms, 2);
    o += "},\"world\":{";
    sr_text(o, "worldId", s.world_id);
    o += ",\"regionId\":" + std::to_string(s.region_id) + ",\"arena\":\"";
    // The range check comes first so that arena_name is never called with a value above 15.
    o += static_cast<uint8_t>(s.arena) > 15 ? "UnknownArena" : arena_name(s.arena);
    o += "\",\"procgenSeed\":" + std::to_string(s.procgen_seed) + ",\"biomeElement\":" + std::to_string(s.biome) +
         ",\"serverTick\":" + std::to_string(s.server_tick) + ",\"localSim\":" + (s.local_sim ? "true" : "false");
    const CombatantState& p = s.player;
    o += "},\"player\":{\"playerId\":" + std::to_string(s.player_id) +
         ",\"registered\":" + (s.registered ? "true" : "false") + ",";
    sr_vec(o, "pos", s.pos);
    o += ',';
    sr_vec(o, "vel", p.vel);
    o += ",\"yawDeg\":";
    sr_float(o, s.yaw_deg, 2);
    o += ",\"pitchDeg\":";
    sr_float(o, s.pitch_deg, 2);
    o += ",\"groundDeltaMm\":";
    sr_float(o, s.ground_delta_mm, 2);
    o += ",\"hp\":";
    sr_float(o, p.hp, 1);
    o += ",\"stamina\":";
    sr_float(o, p.stamina, 1);
    o += ",\"missingBones\":" + std::to_string(p.missing_bones) + ",";
    // Both the flag and a non-zero count in the low three bits are needed: a byte of 0x0A masks to
    // 2 and reports the club, 0x08 masks to 0 and reports the ordinary weapon.
    const bool club = (p.flags & kStateFlagBoneClubUsedUp) != 0 && (p.bone_club & kSrBoneClubChargeMask) != 0;
    // What the warrior holds: the record's own weapon and off-hand bytes count
    // only with a custom build; otherwise the loadout's.
    sr_text(o, "weapon", weapon_row(club ? kWeaponLooseBoneClub : effective_weapon(p)).name);
    o += ",\"offhand\":\"";
    o += qa_hud::offhand_name(held_offhand(p));
    o += "\",\"combatPhase\":\"";
    o += combat_phase_report_name(static_cast<uint8_t>(p.phase));
    o += "\",\"parentShipId\":" + std::to_string(p.parent_ship_id) + ",\"mountedId\":" + std::to_string(p.mount_id);
    o += "},\"network\":" + telemetry::format_client_net_telemetry_json(s.network);
    const auto object = [&o](const char* key, const std::string& json, size_t max) {
        // The text is spliced in unparsed, so it must be a complete JSON object; only its first
        // character and size are checked. An oversized one is dropped whole, as a cut one would
        // break the document.
        if (json.empty() || json.front() != '{' || json.size() > max) return;
        o += ',';
        sr_key(o, key);
        o += json;
    };
    object("audit", s.audit_json, kAuditJsonMax);
    object("renderDiagnostics", s.render_diagnostics_json, kRenderJsonMax);
    object("dualNetwork", s.dual_network_json, kRenderJsonMax);
    o += ",\"recentEvents\":[";
    // Counting starts from everything written so far, so the budget bounds the whole document and
    // large sections above leave fewer events.
    size_t running = o.size();
    bool first = true;
    for (const std::string& line : s.recent_events) {
        std::string e;
        // The cut comes before escaping, so it cannot split an escape sequence; the escaped line
        // may be longer than the cut.
        append_json_escaped(e, std::string_view(line).substr(0, kEventLineCut));
        // The spare 32 bytes cover quotes, comma and the closing brackets. The first line that
        // does not fit ends the list, even if a later one is shorter.
        if (running + e.size() + 32 > kEventListBudget) break;
        if (!first) o += ',';
        first = false;
        o += '"' + e + '"';
        // Two quotes and a comma.
        running += e.size() + 3;
    }
    o += "]}";
    return o;
}

// Plain text with real newlines; the submit builder escapes it. The heading and the two telemetry
// lines are always present, and the budget only limits the events after them.
std::string build_support_log_excerpt(const SupportDiagnosticSnapshot& s) {
    std::string o = "[" + s.captured_at + "] " + s.platform + " v" + s.version + " | World=" + s.world_id +
                    " Seed=" + std::to_string(s.procgen_seed) + "\n";
    constexpr float kDegToRad = 0.017453292f;
    // The snapshot holds angles in degrees, while this formatter is given radians: 180 becomes
    // about 3.14159.
    const qa_hud::QaTelemetryLines qa = qa_hud::format_qa_telemetry_lines(
        0.0, s.server_tick, s.region_id, s.arena, s.player, s.pos, s.yaw_deg * kDegToRad, s.pitch_deg * kDegToRad,
        s.ground_delta_mm, s.fps, s.frame_ms, s.network);
    o += qa.line1 + "\n" + qa.line2 + "\n";
    for (const std::string& line : s.recent_events) {
        if (o.size() + line.size() + 4 > kExcerptBudget) break;
        o += line + "\n";
    }
    return o;
}

// The id comes from the caller, so repeating a submission under the same id is possible. Any
// intent other than a feature request is sent as "bug".
std::string build_support_submit_payload_json(const std::string& id, SupportIntent intent, const std::string& description,
                                              const SupportDiagnosticSnapshot& s,
                                              const std::vector<uint8_t>* screenshot_png,
                                              const std::vector<uint8_t>* voice_wav) {
    std::string o = "{";
    sr_text(o, "submissionId", id);
    o += ",\"category\":\"";
    o += intent == SupportIntent::FeatureRequest ? "feature_request" : "bug";
    o += "\",";
    sr_text(o, "description", description);
    o += ",\"clientInfo\":{";
    sr_text(o, "version", s.version);
    o += ',';
    sr_text(o, "platform", s.platform);
    o += "},";
    sr_text(o, "logExcerpt", build_support_log_excerpt(s));
    o += ",\"diagnostics\":" + build_support_diagnostics_json(s);
    sr_attachment(o, "screenshot", "image/png", screenshot_png);
    sr_attachment(o, "voiceNote", "audio/wav", voice_wav);
    return o + "}";
}

// A null or empty recording leaves a text-only reply.
std::string build_support_reply_payload_json(const std::string& message_id, const std::string& body,
                                             const std::vector<uint8_t>* voice_wav) {
    std::string o = "{";
    sr_text(o, "messageId", message_id);
    o += ',';
    sr_text(o, "body", body);
    sr_attachment(o, "voiceNote", "audio/wav", voice_wav);
    return o + "}";
}

// Unlike the attachments, the audio field is always present; an empty recording gives an empty
// string.
std::string build_support_transcribe_payload_json(const std::vector<uint8_t>& wav) {
    return "{\"mimeType\":\"audio/wav\",\"audioBase64\":\"" + base64_encode(wav.data(), wav.size()) + "\"}";
}

}  // namespace tw::support
