// Interim: the HUD rows not built yet, which the HUD composer calls in their
// places: the command tome as the lobby window (while it is open), the last
// chat lines in place of the chat window, and the support button in place of
// the action bar's.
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
constexpr size_t kRecentChatLines = 6;
constexpr float kRecentChatBottom_pt = 230.0f;  // above the command view's tactical map
// The support button: 32 pt square, its left edge this far right of the
// screen's centre and its top this far above the bottom.
constexpr float kSupportButtonSide_pt = 32.0f;
constexpr float kSupportButtonOffsetX_pt = 170.0f;
constexpr float kSupportButtonBottom_pt = 48.0f;

// The lobby's connection line: "Connected", "Connecting..." or "Not
// connected", with the reason the last attempt or connection ended.
std::string lobby_status_line(const ClientSession& s);

struct ClientApp;
void draw_interim_lobby(ClientApp& a);
void draw_interim_recent_chat(const ClientApp& a, float height);
void draw_interim_support_button(ClientApp& a, float width, float height);

}  // namespace tw
