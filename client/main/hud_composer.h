#pragma once
// The HUD composer: once per frame, between the UI frame's start and its
// render, after the world's view-projection is known, it draws the whole
// in-game interface from the application object, row by row in the HUD's
// fixed order.
namespace tw {

void draw_ui_overlays();

struct ClientApp;
// The command tome's SOCIAL tab body, with what it asks sent to the server.
void draw_social_tab_for_app(ClientApp& a);

}  // namespace tw
