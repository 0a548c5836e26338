// What the client does when its display goes away under it (the X server
// ends or the connection to it breaks): the window system's library would
// end the process on the spot, running the static destructors while the
// client's threads still run (an abort). Instead the client's own hook runs
// once, and the process then ends with the status given, without those
// destructors (the hook has joined what needs joining).
#pragma once

namespace tw::app {

// From now on a lost connection to the X display calls `on_lost` once (it
// must not touch the window or its GL context: both are gone), flushes the
// standard streams and ends the process with `status`. A second loss while
// `on_lost` runs ends the process at once. Nothing happens on a window
// system other than X.
void watch_display_loss(void (*on_lost)(), int status);

}  // namespace tw::app
