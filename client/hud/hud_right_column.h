#pragma once
// The HUD's right-hand column: the minimap in the top-right corner with the
// helm's heading banner, and under it the status line, the corner tabs and
// the pinned quest tracker.
#include <cstdint>

#include "client/hud/minimap.h"

namespace tw {

struct ClientSession;
namespace input {
struct Keymap;
}

namespace hud {

struct HudFrame;

// The minimap's margins from the top-right corner (px).
inline constexpr float kMinimapMarginX = 18.0f, kMinimapMarginY = 16.0f;
// The observer's heading follows the travel direction above this speed
// (m/s), eased at this rate (1/s).
inline constexpr float kHeadingFollowSpeed = 0.45f, kHeadingFollowRate = 8.5f;

// The snapshot's tracked quest and the world around it, as the waypoint
// resolver reads them.
minimap::TrackedQuest tracked_quest_of(const ClientSession& s);

// What the column reads of the application, and the minimap's heading,
// which it carries over frames.
struct RightColumnRefs {
    const ClientSession& session;
    const input::Keymap& keymap;
    const minimap::MinimapSettings& minimap;
    minimap::MinimapTerrainCache& terrain_cache;
    float& heading;       // radians, eased toward the travel direction
    bool& heading_valid;  // false until the first heading is taken
    float aim_yaw = 0.0f;
    float frame_ms = 0.0f;
    bool rts_view = false;
    bool touch_preview = false;  // the touch interface: no tabs nor tracker
    bool combat_manual_open = false, tome_open = false, quest_log_open = false;
    int tome_tab = 0;
};

// Rows 8-9: the minimap (on a wide enough display outside the command
// view), the status line, the corner tabs and the quest tracker.
void draw_right_column(const RightColumnRefs& r, const HudFrame& f);

}  // namespace hud
}  // namespace tw
