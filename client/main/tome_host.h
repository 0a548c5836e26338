#pragma once
// The shell's side of the command tome: the tome's view of the application
// each frame, the tab bodies it hosts (the connection block while no server
// has welcomed the client), and what its buttons ask of the shell.
#include <string>

namespace tw {

struct ClientSession;
struct ClientApp;

// The connection line: "Connected", "Connecting..." or "Not connected",
// with the reason the last attempt or connection ended.
std::string lobby_status_line(const ClientSession& s);

// Draws the open tome for this frame and acts on its requests.
void draw_command_tome_for_app(ClientApp& a);
// Draws the combat manual overlay while its flag is set: a reset is saved,
// "Manual" hands over to the tome's MANUAL tab, and closing it gives the
// game its input back.
void draw_combat_manual_overlay_for_app(ClientApp& a);

}  // namespace tw
