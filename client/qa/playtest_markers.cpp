/*
 * Turns the client's state at one moment into a single JSON line at the end of a per-user file.
 * The drop routine numbers the marker and sets the banner first, then fills a record from the own
 * combatant, the ground sampler, the held snapshot and the network tracker, and hands it to the
 * append step, which formats and writes it. The marker counter and banner live in the client's
 * overlay state, from which the HUD pass draws the banner.
 */
#include "client/qa/playtest_markers.h"

#include "client/input/keymap.h"
#include "client/qa/agent_json.h"
#include "client/main/client_app.h"
#include "client/qa/agent_state.h"
#include "client/qa/diagnostics_json.h"
#include "shared/character/equipment.h"
#include "shared/character/weapons.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace tw::qa_hud {

namespace {

constexpr mode_t kMarkerFolderMode = 0700, kMarkerFileMode = 0600;

}  // namespace

// Ids, times and the weapon name pass through json_quote, but the arena, offhand and phase names
// go between bare quotes, so those helpers must return text that needs no escaping.
std::string format_qa_marker_jsonl(const QaPlaytestMarkerRecord& r) {
    using qa::fixed;
    const auto v3 = [](const Vec3& v) { return "[" + fixed(v.x, 3) + "," + fixed(v.y, 3) + "," + fixed(v.z, 3) + "]"; };
    return "{\"marker_id\":" + qa::json_quote(r.marker_id) + ",\"session_timecode\":" +
           qa::json_quote(r.session_timecode) + ",\"wall_iso\":" + qa::json_quote(r.wall_iso) +
           ",\"server_tick\":" + std::to_string(r.server_tick) + ",\"region_id\":" + std::to_string(r.region_id) +
           ",\"arena\":\"" + marker_arena_name(r.arena) + "\",\"pos\":" + v3(r.pos) + ",\"vel\":" + v3(r.vel) +
           ",\"yaw_deg\":" + fixed(r.yaw_deg, 2) + ",\"pitch_deg\":" + fixed(r.pitch_deg, 2) +
           ",\"weapon\":" + qa::json_quote(weapon_row(r.weapon).name) + ",\"offhand\":\"" + offhand_name(r.offhand) +
           "\",\"combat_phase\":\"" + marker_phase_name(r.combat_phase) + "\",\"phase_timer\":" +
           fixed(r.phase_timer, 4) + ",\"stamina\":" + fixed(r.stamina, 1) + ",\"hp\":" + fixed(r.hp, 1) +
           ",\"missing_bones\":" + std::to_string(r.missing_bones) + ",\"ground_delta_mm\":" +
           fixed(r.ground_delta_mm, 2) + ",\"fps\":" + fixed(r.fps, 1) + ",\"frame_ms\":" + fixed(r.frame_ms, 2) +
           ",\"net_telemetry\":" + telemetry::format_client_net_telemetry_json(r.net) + "}";
}

bool append_qa_marker_jsonl(const QaPlaytestMarkerRecord& r, const std::filesystem::path& path) {
    // A bare file name has no parent path, so it skips the folder step and opens in the working
    // directory.
    if (path.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        if (ec) return false;
        ::chmod(path.parent_path().c_str(), kMarkerFolderMode);
    }
    const std::string text = format_qa_marker_jsonl(r) + "\n";
    // The mode given to open counts only when the file is created and is narrowed by the umask,
    // hence the fchmod after it. O_APPEND puts each write at the current end, and O_NOFOLLOW makes
    // the open fail when the last path component is a symbolic link.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, kMarkerFileMode);
    if (fd < 0) return false;
    ::fchmod(fd, kMarkerFileMode);
    size_t sent = 0;
    // write may take fewer bytes than asked: if 512 of 700 go out, the next pass starts at byte
    // 512 with 188 left.
    while (sent < text.size()) {
        const ssize_t n = ::write(fd, text.data() + sent, text.size() - sent);
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    // close can still report a delayed write error, so its result decides the success too.
    return ::close(fd) == 0;
}

std::filesystem::path default_qa_markers_path() { return input::tarnwick_user_dir() / kMarkersFileName; }

}  // namespace tw::qa_hud

namespace tw {

void drop_qa_playtest_marker(ClientApp& a) {
    using namespace qa_hud;
    QaOverlayState& o = a.qa_overlay;
    const ClientSession& s = a.session;
    // 1-3. The id, the timecode and the banner.
    char id[24];
    // Two digits are a minimum: 7 gives "#M07" and 123 gives "#M123".
    std::snprintf(id, sizeof id, "#M%02u", o.next_marker_number);
    // Advances before anything is written, so a failed append still uses up its number.
    ++o.next_marker_number;
    QaPlaytestMarkerRecord r;
    r.marker_id = id;
    r.session_timecode = format_session_timecode(a.client_clock);
    o.last_qa_marker_id = id;
    o.banner_seconds = kMarkerBanner_s;
    // The escapes are the UTF-8 bytes of a dash; the space after them matters, since a hex digit
    // there would be read into the last escape.
    o.banner_text = "[QA MARK " + r.marker_id + " SAVED \xE2\x80\x94 TC " + r.session_timecode + "]";
    // 4-5. The own record and its ground.
    const bool known = s.pred.valid || (s.current.held && s.entity_id != 0);
    const CombatantState me = qa_own_record(a);
    Vec3 normal{};
    float support_y = 0.0f;
    // Fills r.pos and r.ground_delta_mm directly, whether or not an own record is known; the
    // support height and normal are not recorded.
    sample_self_ground_support_for_qa(a, r.pos, support_y, normal, r.ground_delta_mm);
    // 6. The record.
    r.wall_iso = current_utc_iso8601();
    r.server_tick = s.current.held ? s.current.snapshot.tick : 0;
    r.region_id = s.region_id;
    r.arena = static_cast<uint8_t>(qa_arena(a));
    r.yaw_deg = yaw_degrees_wrapped(s.pred.aim_yaw);
    // Radians to degrees, so 0.5 becomes about 28.65; unlike the yaw it is not wrapped and keeps
    // its sign.
    r.pitch_deg = s.pred.aim_pitch * 57.295776f;
    // Without an own record these fields keep the struct's defaults, so a line with 100 hp and 100
    // stamina may hold no measured values.
    if (known) {
        r.vel = me.vel;
        r.weapon = effective_weapon(me);
        r.offhand = static_cast<uint8_t>(effective_offhand(me));
        r.combat_phase = static_cast<uint8_t>(me.phase);
        r.phase_timer = me.phase_timer;
        r.stamina = me.stamina;
        r.hp = me.hp;
        r.missing_bones = me.missing_bones;
    }
    constexpr float kMinFrame_ms = 0.1f, kDefaultFps = 60.0f;
    r.frame_ms = a.frame_ms;
    // A 20 ms frame gives 50; at 0.1 ms or less the default stands in, which also avoids dividing
    // by zero.
    r.fps = a.frame_ms > kMinFrame_ms ? 1000.0f / a.frame_ms : kDefaultFps;
    // 7. The network figures.
    float rtt = 0, rtt_var = 0, loss = 0;
    peer_figures(s, rtt, rtt_var, loss);
    r.net = s.telemetry.snapshot(s.has_peer ? telemetry::ClientTransportKind::ENetUDP
                                            : telemetry::ClientTransportKind::LocalSim,
                                 rtt, rtt_var, loss);
    // 8. The line; the banner says saved either way.
    append_qa_marker_jsonl(r, default_qa_markers_path());
}

}  // namespace tw
