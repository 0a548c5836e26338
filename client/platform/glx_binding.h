// The native handles of the client's current GL context, for a headset
// runtime that renders with the same context (an OpenXR GLX session).
#pragma once

#include <cstdint>

namespace tw::gfx {

struct GlxBinding {
    void* display = nullptr;     // the X11 Display
    uint32_t visual_id = 0;
    void* fb_config = nullptr;   // GLXFBConfig
    unsigned long drawable = 0;  // GLXDrawable
    void* context = nullptr;     // GLXContext
};

// The current thread's GLX context; all empty when no GLX context is current
// (another window system, or none).
GlxBinding current_glx_binding();

}  // namespace tw::gfx
