// Interim: the command tome, which the HUD hosts and which is not built yet;
// the HUD composer draws the lobby window in its place while it is open.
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

// The lobby's connection line: "Connected", "Connecting..." or "Not
// connected", with the reason the last attempt or connection ended.
std::string lobby_status_line(const ClientSession& s);

struct ClientApp;
void draw_interim_lobby(ClientApp& a);
// A plain window under the lobby holding the open tab's body; end it
// whatever begin returned.
bool begin_interim_tome_body();
void end_interim_tome_body();

}  // namespace tw
