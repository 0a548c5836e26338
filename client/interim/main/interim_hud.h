// Interim: the HUD's frame composition until the HUD exists: the command
// tome as the lobby window (while it is open), the feed lines, the last chat
// lines; the warrior's read-outs and the touch controls from the HUD folder.
#pragma once

#include <cstddef>
#include <string>

namespace tw {

struct ClientSession;

// Where the lobby window sits, in points from the window's top-left corner.
constexpr float kLobbyX_pt = 40.0f;
constexpr float kLobbyY_pt = 40.0f;
constexpr float kLobbyWidth_pt = 420.0f;
constexpr float kLobbyHeight_pt = 260.0f;
constexpr float kFeedMarginX_pt = 18.0f;
constexpr float kFeedFade_s = 1.1f;
constexpr size_t kRecentChatLines = 6;
constexpr float kWeaponHintHeightShare = 0.78f;  // of the window height, the banner's top
constexpr float kRecentChatBottom_pt = 230.0f;  // above the command view's tactical map

// The lobby's connection line: "Connected", "Connecting..." or "Not
// connected", with the reason the last attempt or connection ended.
std::string lobby_status_line(const ClientSession& s);

// Composes the interface for the frame, between the ImGui frame's start and
// its render.
void draw_ui_overlays();

}  // namespace tw
