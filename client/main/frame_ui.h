#pragma once
// The frame's UI pass: once per frame, between the UI frame's start and its
// render, after the world's view-projection is known, it draws the whole
// in-game interface from the application object, row by row in the HUD's
// fixed order, handing each room's drawing the pieces it reads and the
// shell's steps it takes.
namespace tw {

struct ClientApp;

void run_frame_ui_pass(ClientApp& a);

// The command tome's SOCIAL tab body, with what it asks sent to the server.
void draw_social_tab_for_app(ClientApp& a);

}  // namespace tw
