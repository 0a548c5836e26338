// The QA HUD: two lines of live telemetry in the top-left corner and the
// playtest-marker banner, drawn by the HUD's overlay pass while switched on.
#pragma once

#include "client/hud/qa_overlay_state.h"
#include "client/session/net_telemetry.h"
#include "shared/base/ids.h"
#include "shared/base/math.h"

#include <cstdint>
#include <string>

struct ImDrawList;

namespace tw {
struct ClientApp;
struct CombatantState;
}

namespace tw::qa_hud {

struct QaTelemetryLines {
    std::string line1;
    std::string line2;
};

inline constexpr float kQaHudTop = 16.0f;
inline constexpr float kBannerFade_s = 0.35f;

// "ARGONAUT"/"Argonaut" read "ANCIENT"/"Ancient", "DYNAMATION"/"Dynamation" read "ULTRA"/"Ultra".
std::string scrub_qa_ui_label(std::string text);
const char* transport_short_name(uint8_t kind);  // "UDP" for unknown kinds

QaTelemetryLines format_qa_telemetry_lines(double session_s, uint32_t server_tick, uint64_t region_id, ArenaId arena,
                                           const CombatantState& self, const Vec3& pos, float yaw_rad,
                                           float pitch_rad, float ground_delta_mm, float fps, float frame_ms,
                                           const telemetry::ClientNetTelemetrySnapshot& net);

// Draws the ribbon (when `lines` is given and the QA HUD is on) and the
// banner; the y at which the next overlay element may start.
float draw_qa_hud_and_marker_banner(ImDrawList* list, float display_w, const QaOverlayState& state,
                                    const QaTelemetryLines* lines);

}  // namespace tw::qa_hud

namespace tw {
// The HUD overlay pass's QA part: the lines of this frame, the ribbon and the banner.
float draw_qa_overlays(ClientApp& a, ImDrawList* list, float display_w);
}  // namespace tw
