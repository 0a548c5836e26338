// The QA overlay's switches and what it keeps between frames: the QA HUD
// lines, the physics wireframe, the playtest-marker numbering and banner,
// and the own warrior's blade trail the wireframe draws. One record of the
// application, main thread only.
#pragma once

#include "shared/base/math.h"

#include <array>
#include <cstdint>
#include <string>

namespace tw::qa_hud {

inline constexpr float kMarkerBanner_s = 3.0f;  // a new marker's banner stays this long
inline constexpr size_t kBladeTrailSamples = 6;
inline constexpr size_t kBladeTrailPoints = 6;  // points along the blade per sample

struct QaOverlayState {
    bool qa_hud = false;            // QA HUD lines shown; "--qa-hud" sets it
    bool qa_physics_debug = false;  // physics wireframe shown
    uint32_t next_marker_number = 1;
    float banner_seconds = 0.0f;    // counts down to 0 each frame
    std::string banner_text;
    std::string last_qa_marker_id;
    std::array<std::array<Vec3, kBladeTrailPoints>, kBladeTrailSamples> blade_trail{};  // newest first
    uint64_t blade_trail_count = 0;  // valid samples, 0..6
    uint8_t blade_trail_phase = 0;   // combat phase at the last wireframe draw
};

// The banner's countdown of one frame; never below 0.
inline void step_marker_banner(QaOverlayState& s, float dt_s) {
    s.banner_seconds = s.banner_seconds > dt_s ? s.banner_seconds - dt_s : 0.0f;
}

// QA acts only on a server this client runs for itself: one it started
// (`auto_server`) on the loopback host, before the welcome or in a sandbox
// session.
inline bool qa_acting_allowed(bool auto_server, bool loopback_host, bool welcomed, bool sandbox) {
    return auto_server && loopback_host && (!welcomed || sandbox);
}

// The frame's rule on the physics wireframe: switched off in any frame where
// QA may not act, so one switched on in solo play does not follow the player
// onto a public server.
inline void gate_physics_wireframe(QaOverlayState& s, bool qa_acting_allowed) {
    if (!qa_acting_allowed) s.qa_physics_debug = false;
}

}  // namespace tw::qa_hud
