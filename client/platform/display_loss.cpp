// The X display's loss (see display_loss.h). Built apart from the other
// sources: the X11 headers define macros (None, Always, Status).
#include "client/platform/display_loss.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace tw::app {

namespace {

void (*g_on_lost)() = nullptr;
int g_status = 1;
std::atomic<bool> g_lost{false};

// Xlib calls this from whichever call found the connection broken, on the
// thread that made it; it must not return (Xlib would exit the process).
int on_io_error(Display*) {
    if (!g_lost.exchange(true) && g_on_lost != nullptr) g_on_lost();
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(g_status);
}

}  // namespace

void watch_display_loss(void (*on_lost)(), int status) {
    g_on_lost = on_lost;
    g_status = status;
    XSetIOErrorHandler(on_io_error);
}

}  // namespace tw::app
