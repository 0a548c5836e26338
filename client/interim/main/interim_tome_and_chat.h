// Interim: the two windows the HUD hosts that are not built yet, which the
// HUD composer calls in their places: the command tome as the lobby window
// (while it is open) and the last chat lines in place of the chat window.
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

// The lobby's connection line: "Connected", "Connecting..." or "Not
// connected", with the reason the last attempt or connection ended.
std::string lobby_status_line(const ClientSession& s);

struct ClientApp;
void draw_interim_lobby(ClientApp& a);
void draw_interim_recent_chat(const ClientApp& a, float height);

}  // namespace tw
