// The QA inspector's toggle (F7, the act tool): opening it scans the drawn
// meshes once and asks the server for its telemetry; the live overlay mode
// keeps it visible while the game has the mouse.
#pragma once

namespace tw {

struct ClientApp;

// Open -> (live overlay off, or closed); closed -> open and clickable. Then
// the held controls are dropped and the mouse lock follows the open panels.
void toggle_qa_inspector_overlay(ClientApp& a);

}  // namespace tw
