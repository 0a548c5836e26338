/*
 * Collects the diagnostic snapshot for a support report and carries the desk from a wish to open
 * to an open window. While open_requested is set, capture_support_screenshot reads the frame back
 * and passes it to support_screenshot_step, which stores a small PNG or counts a failed read, then
 * calls open_desk. The request flag and the attempt counter in the desk state are what lasts
 * between frames, and open_support_desk resets both. The snapshot is taken separately and only
 * reads the session.
 */
#include "client/windows/support_capture.h"

#include "client/platform/app.h"
#include "client/session/qa_telemetry_text.h"
#include "client/platform/gfx.h"
#include "client/platform/png_encode.h"
#include "shared/base/build_stamp.h"
#include "shared/base/math.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace tw {

namespace {

constexpr float kRadToDeg = 57.29578f;

}  // namespace

const char* support_platform_name() {
#if defined(__APPLE__)
    return "macOS-Metal";
#elif defined(__linux__)
    return "Linux-OpenGL";
#else
    return "Unknown-OpenGL";
#endif
}

support::SupportDiagnosticSnapshot capture_support_diagnostics(const SupportCaptureInputs& in) {
    const ClientSession& s = in.session;
    support::SupportDiagnosticSnapshot d;
    d.captured_at = qa_hud::current_utc_iso8601();
    d.session_timecode = qa_hud::format_session_timecode(in.client_clock);
    d.platform = support_platform_name();
    d.version = build_version_text();
    d.world_id = std::string(in.world_id);
    d.region_id = s.welcomed ? s.region_id : 0;
    // Pocket mode overrides whatever arena the session reports.
    d.arena = in.pocket_mode ? ArenaId::PersonalCrypt : session_current_arena(s);
    d.procgen_seed = s.level.desc.seed;
    d.biome = s.level.desc.palette;
    d.server_tick = s.current.held ? s.current.snapshot.tick : 0;
    d.local_sim = !s.connected;
    d.third_person = in.third_person;
    d.vr_active = in.vr_active;
    // Clamped before the cast, so a window of size zero is reported as 1 x 1.
    d.viewport_width = static_cast<uint32_t>(std::max(app::width(), 1));
    d.viewport_height = static_cast<uint32_t>(std::max(app::height(), 1));
    d.dpi_scale = std::max(app::dpi_scale(), 1.0f);
    d.graphics_tier = in.graphics_tier;
    // A non-finite, zero or negative duration ends up at the 0.0005 s floor. That keeps the
    // division below finite and the reported rate at 2000 or less; a frame of 0.02 s gives 50 fps
    // and 20 ms.
    const double frame_s = std::max(std::isfinite(app::frame_duration()) ? app::frame_duration() : 0.0, kSupportMinFrameS);
    d.fps = static_cast<float>(1.0 / frame_s);
    d.frame_ms = static_cast<float>(frame_s * 1000.0);
    d.player_id = s.player_id;
    // Only the fact of a session ticket goes into the report, not the ticket's text.
    d.registered = support::is_session_ticket(in.auth_ticket);
    // The predicted state is preferred over the snapshot. With neither at hand, the player stays
    // at its defaults, and so does the position copied from it.
    if (s.pred.valid) {
        d.player = s.pred.state;
    } else if (s.current.held) {
        for (const CombatantState& c : s.current.snapshot.combatants) {
            if (c.player_id == s.player_id && s.player_id != 0) d.player = c;
        }
    }
    d.pos = d.player.pos;
    d.yaw_deg = qa_hud::yaw_degrees_wrapped(s.pred.aim_yaw);
    d.pitch_deg = std::isfinite(s.pred.aim_pitch) ? s.pred.aim_pitch * kRadToDeg : 0.0f;
    float rtt = 0, var = 0, loss = 0;
    peer_figures(s, rtt, var, loss);
    d.network = s.telemetry.snapshot(session_transport(s), rtt, var, loss);
    // The QA layer's part: the ground probe's position and delta, the
    // geometry audit, the render diagnostics and the client-against-server
    // network object.
    if (in.fill_qa) in.fill_qa(d);
    // The feed keeps its newest line first; the report lists the oldest first.
    const size_t n = std::min(in.feed.size(), kSupportRecentEvents);
    // The test reads i before the decrement, so the loop runs from n - 1 down to 0 without
    // wrapping the unsigned index. With 25 feed lines, the 20 newest are kept and the five oldest
    // left out.
    for (size_t i = n; i-- > 0;) d.recent_events.push_back(in.feed[i].text);
    return d;
}

void support_screenshot_step(support::SupportUiState& desk, const uint8_t* rgba, int width, int height,
                             const std::function<void()>& open_desk) {
    if (!desk.open_requested) return;
    if (rgba == nullptr || width < 1 || height < 1) {
        // The counter is compared before it grows: failures one to three see 0, 1 and 2 and wait
        // for another frame, and the fourth sees 3 and goes on to open the desk.
        if (desk.capture_attempts++ < kSupportShotRetries) return;
        open_desk();
        return;
    }
    std::vector<uint8_t> small;
    int w = 0, h = 0;
    qa::downsample_rgba8_box(rgba, width, height, kSupportShotMaxWidth, kSupportShotMaxHeight, small, w, h);
    if (!small.empty() && qa::encode_rgba8_png_bytes(small.data(), w, h, desk.screenshot_png)) {
        desk.screenshot_width = static_cast<uint32_t>(w);
        desk.screenshot_height = static_cast<uint32_t>(h);
    } else {
        // Bytes and dimensions are cleared together so that an earlier picture cannot go out with
        // this report. The desk still opens.
        desk.screenshot_png.clear();
        desk.screenshot_width = desk.screenshot_height = 0;
    }
    open_desk();
}

void capture_support_screenshot(support::SupportUiState& desk, int width, int height,
                                const std::function<void()>& open_desk) {
    std::vector<uint8_t> pixels;
    const bool read = gfx::read_pixels_rgba8(width, height, pixels);
    support_screenshot_step(desk, read ? pixels.data() : nullptr, width, height, open_desk);
}

void open_support_desk(support::SupportUiState& desk, SfxEngine& sfx, const support::SupportCaller& caller,
                       const std::function<void()>& give_way) {
    // Ends the wait in support_screenshot_step, which otherwise would run again next frame; the
    // zeroed counter gives the next request its full number of retries.
    desk.open_requested = false;
    desk.capture_attempts = 0;
    desk.show_submitted = false;
    desk.status_text.clear();
    desk.status_is_error = false;
    // A voice note left from an earlier opening belongs to that report, not
    // to the one the player now starts: the draft's note starts empty.
    desk.recording = false;
    desk.voice_samples.clear();
    desk.voice_wav.clear();
    desk.voice_level = 0.0f;
    desk.voice_seconds = 0.0f;
    desk.capture_devices = sfx.refresh_capture_devices();
    give_way();
    // Starts early so that a guest token may be ready by the time the player submits. It does
    // nothing for a signed-in player or when a token is already held.
    support::ensure_guest_session_if_needed(desk, caller);
}

}  // namespace tw
