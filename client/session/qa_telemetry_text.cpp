/*
 * Turns numbers of the running session and one combatant record into short texts. The two
 * telemetry lines draw on the smaller helpers: timecode, arena name and wrapped yaw go into the
 * first, weapon, stance, phase and transport into the second. Nothing is kept between calls, and
 * the name lookups return constant strings that a caller may hold but must not free. Each lookup
 * has its own answer to a number outside its table.
 */
#include "client/session/qa_telemetry_text.h"

#include "shared/character/weapons.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/combatant_state.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <iterator>

namespace tw::qa_hud {

namespace {

constexpr double kTenthsPerSecond = 10.0;
constexpr long long kTenthsPerHour = 36000;
constexpr float kRadToDegrees = 57.295776f;
constexpr float kTwoPi = 6.28318530717958647692f;
constexpr uint8_t kOffhandKinds = 5;
constexpr uint8_t kLastQaArena = 15;
constexpr uint8_t kBoneClubHitsMask = 0x07;  // the club's hits left, bits 0-2

// The weapon the line names: the picked-up loose bone while the own weapon
// is gone and the bone still has hits, else the record's weapon byte.
uint8_t qa_line_weapon(const CombatantState& c) {
    // Both conditions are needed: the empty-handed flag alone still names the record's weapon. A
    // bone_club of 0x08 has none of its low three bits set, so it counts as no hits left and
    // main_weapon is returned.
    const bool empty_handed = (cf::status_flags(c) & cf::kStatusEmptyHanded) != 0;
    return empty_handed && (c.bone_club & kBoneClubHitsMask) != 0 ? kWeaponLooseBoneClub : c.main_weapon;
}

// The stance tag of the record's stance flags, the first that matches.
const char* qa_line_stance_tag(const CombatantState& c) {
    // At most one tag is shown, so the order of the tests is a ranking: a warrior flagged both on
    // the sea floor and swimming reads [Seafloor]. The leading space belongs to the tag because
    // the line's format puts none before it.
    const uint16_t stance = cf::stance_flags(c);
    if ((stance & cf::kStanceHalfSword) != 0) return " [HalfSword]";
    if ((stance & cf::kStanceSpearBrace) != 0) return " [Braced]";
    if ((stance & cf::kStanceSeaFloor) != 0) return " [Seafloor]";
    if ((stance & cf::kStanceSwimming) != 0) return " [Swim]";
    return "";
}

}  // namespace

std::string format_session_timecode(double seconds) {
    // A time that is not finite reads as 0, like a negative one.
    const double s = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0;
    // The small addend lifts a product that rounding left just under a whole tenth: 2.9999995
    // tenths becomes 3, while 2.99 stays 2.
    const long long t = static_cast<long long>(std::floor(s * kTenthsPerSecond + 1e-6));
    char b[48];
    // The fields are cut from whole tenths, so no field can round up to 60: 75.4 s is 754 tenths
    // and reads 01:15.4, and 3661.5 s reads 01:01:01.5.
    if (t < kTenthsPerHour) {
        std::snprintf(b, sizeof b, "%02lld:%02lld.%lld", t / 600, (t / 10) % 60, t % 10);
    } else {
        std::snprintf(b, sizeof b, "%02lld:%02lld:%02lld.%lld", t / kTenthsPerHour, (t / 600) % 60, (t / 10) % 60,
                      t % 10);
    }
    return b;
}

std::string current_utc_iso8601() {
    const auto now = std::chrono::system_clock::now();
    // Seconds and milliseconds both come from this one count, so they cannot disagree at a
    // second's edge. The floor at 0 keeps ms % 1000 from turning negative on a clock set before
    // 1970.
    const long long ms = std::max<long long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count(), 0);
    const std::time_t secs = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    ::gmtime_r(&secs, &tm);
    char b[48];
    std::snprintf(b, sizeof b, "%04d-%02d-%02dT%02d:%02d:%02d.%03lldZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, ms % 1000);
    return b;
}

float yaw_degrees_wrapped(float yaw_rad) {
    if (!std::isfinite(yaw_rad)) return 0.0f;
    // std::remainder gives an angle from minus half a turn to plus half, so only the negative half
    // needs 360 added: -pi/2 becomes -90 and then 270.
    float deg = std::remainder(yaw_rad, kTwoPi) * kRadToDegrees;
    if (deg < 0.0f) deg += 360.0f;
    return deg;
}

const char* marker_phase_name(uint8_t phase) {
    static constexpr const char* kNames[] = {
        "Idle",       "Windup",      "Release",    "Recovery",     "Parry",      "ParryRec",   "ShieldBlock",
        "KickWindup", "KickRelease", "Flinch",     "ParryStun",    "Dead",       "Rising",     "CastWindup",
        "MendChannel", "EquipChannel", "ClashRec", "SackHearth",   "ChestPopExit", "SkullOil", "Downed",
        "Reviving",   "ClassShift",  "CommandingTable"};
    return phase < std::size(kNames) ? kNames[phase] : kNames[0];
}

const char* offhand_name(uint8_t offhand) {
    static constexpr const char* kOffhandNames[kOffhandKinds] = {"None", "RoundShield", "KiteShield",
                                                                 "ElementalGrimoire", "SoulLantern"};
    return kOffhandNames[offhand % kOffhandKinds];
}

const char* marker_arena_name(uint8_t arena) {
    static constexpr const char* kNames[] = {
        "TempleCourtyard", "ForestVoid",  "GraveyardHub", "EmptyCryptCell", "PersonalCrypt", "DungeonEarth",
        "DungeonWind",     "DungeonFire", "DungeonAether", "OpenOcean",    "IslandRuins",   "BiomeIsland",
        "RaidSanctum",     "GuildFortress", "PersonalIsland", "WhaleBelly"};
    // The bound is a constant of its own, not the table's size. A new arena needs both its name
    // and a higher kLastQaArena; raising only the constant would read past the 16 names.
    return arena <= kLastQaArena ? kNames[arena] : "UnknownArena";
}

const char* transport_short_name(uint8_t kind) {
    static constexpr const char* kNames[] = {"Solo", "UDP", "RTC", "WS30"};
    return kind < std::size(kNames) ? kNames[kind] : "UDP";
}

QaTelemetryLines format_qa_telemetry_lines(double session_s, uint32_t server_tick, uint64_t region_id, ArenaId arena,
                                           const CombatantState& self, const Vec3& pos, float yaw_rad,
                                           float pitch_rad, float ground_delta_mm, float fps, float frame_ms,
                                           const telemetry::ClientNetTelemetrySnapshot& net) {
    constexpr float kRadToDeg = 57.295776f, kMinDuration_s = 0.001f, kMsPerSecond = 1000.0f;
    QaTelemetryLines out;
    char b[512];
    std::snprintf(b, sizeof b, "TC %s | Tick #%u | Region %llu (%s) | Pos (%+.2f, %.2f, %+.2f) | Yaw %.1f deg Pitch %+.1f deg",
                  format_session_timecode(session_s).c_str(), server_tick, static_cast<unsigned long long>(region_id),
                  marker_arena_name(static_cast<uint8_t>(arena)), pos.x, pos.y, pos.z, yaw_degrees_wrapped(yaw_rad),
                  pitch_rad * kRadToDeg);
    out.line1 = b;
    const uint8_t phase = static_cast<uint8_t>(self.phase);
    std::string phase_text = phase == 0 ? "Idle" : marker_phase_name(phase);
    if (phase != 0 && self.phase_duration > kMinDuration_s) {
        char t[64];
        std::snprintf(t, sizeof t, " %.0f/%.0fms", self.phase_timer * kMsPerSecond, self.phase_duration * kMsPerSecond);
        phase_text += t;
    }
    // The thousand here turns microseconds into milliseconds: a server_tick_us of 2500 prints as
    // 2.50ms. snprintf stops at the buffer's end, so an overlong line loses its tail.
    std::snprintf(b, sizeof b,
                  "%s%s %s | Ground dY %.1fmm | %.0f FPS (%.1fms) | Net: %s RTT %.0f+/-%.0fms Loss %.1f%% PredErr "
                  "p95=%.1fmm/max=%.1fmm Mispred=%llu JitterBuf=%.0fms(%llu underrun) SrvTick=%.2fms",
                  weapon_row(qa_line_weapon(self)).name, qa_line_stance_tag(self), phase_text.c_str(), ground_delta_mm, fps, frame_ms,
                  transport_short_name(static_cast<uint8_t>(net.transport)), net.rtt_ms, net.rtt_variance_ms,
                  net.packet_loss_pct, net.pred_err_p95_mm, net.pred_err_max_mm,
                  static_cast<unsigned long long>(net.phase_mispredict_count), net.jitter_buffer_ms,
                  static_cast<unsigned long long>(net.jitter_buffer_underruns), net.server_tick_us / kMsPerSecond);
    out.line2 = b;
    return out;
}

}  // namespace tw::qa_hud
