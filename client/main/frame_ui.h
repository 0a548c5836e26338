#pragma once
// The frame's UI pass: once per frame, between the UI frame's start and its
// render, after the world's view-projection is known, it draws the whole
// in-game interface from the application object, row by row in the HUD's
// fixed order, handing each room's drawing the pieces it reads and the
// shell's steps it takes.
namespace tw {

struct ClientApp;
namespace hud {
struct HudFrame;
struct HudGates;
}  // namespace hud

void run_frame_ui_pass(ClientApp& a);

// What the HUD's rows are gated on, read from the application and the frame.
hud::HudGates hud_gates_of(const ClientApp& a, const hud::HudFrame& f);

// The command tome's SOCIAL tab body, with what it asks sent to the server.
void draw_social_tab_for_app(ClientApp& a);

}  // namespace tw
