// The client's four window callbacks.
#pragma once

#include "client/platform/app.h"

namespace tw::vr {
struct OpenXrHostConfig;
}

namespace tw {

void init_cb();                          // start-up, once, with the window open
void frame_cb();                         // once per displayed frame
void event_cb(const app::Event* event);  // once per window event, between frames
void cleanup_cb();                       // shut-down, once, before the window closes
void display_lost_cb();                  // the display went away: the session ends without the window

// A headset host started by the client renders with the window's own GL
// context: the config takes the GL binding and the current GLX handles
// (all empty when no GLX context is current).
void bind_headset_to_window_gl(vr::OpenXrHostConfig& c);

}  // namespace tw
