// The QA HUD: two lines of live telemetry in the top-left corner and the
// playtest-marker banner, drawn by the HUD's overlay pass while switched on.
#pragma once

#include "client/hud/qa_overlay_state.h"
#include "client/session/qa_telemetry_text.h"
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

inline constexpr float kQaHudTop = 16.0f;
inline constexpr float kBannerFade_s = 0.35f;

// "ARGONAUT"/"Argonaut" read "ANCIENT"/"Ancient", "DYNAMATION"/"Dynamation" read "ULTRA"/"Ultra".
std::string scrub_qa_ui_label(std::string text);

// Draws the ribbon (when `lines` is given and the QA HUD is on) and the
// banner; the y at which the next overlay element may start.
float draw_qa_hud_and_marker_banner(ImDrawList* list, float display_w, const QaOverlayState& state,
                                    const QaTelemetryLines* lines);

}  // namespace tw::qa_hud

namespace tw {
// The HUD overlay pass's QA part: the lines of this frame, the ribbon and the banner.
float draw_qa_overlays(ClientApp& a, ImDrawList* list, float display_w);
}  // namespace tw
