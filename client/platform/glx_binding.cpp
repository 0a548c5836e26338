// The current GLX context's handles (see glx_binding.h). Built apart from the
// other sources: the X11 headers define macros (None, Always, Status).
#include "client/platform/glx_binding.h"

#include <epoxy/glx.h>

namespace tw::gfx {

GlxBinding current_glx_binding() {
    GlxBinding b;
    Display* d = glXGetCurrentDisplay();
    GLXContext c = glXGetCurrentContext();
    if (d == nullptr || c == nullptr) return b;
    b.display = d;
    b.context = c;
    b.drawable = glXGetCurrentDrawable();
    int id = 0;
    if (glXQueryContext(d, c, GLX_FBCONFIG_ID, &id) == Success) {
        const int attribs[] = {GLX_FBCONFIG_ID, id, None};
        int n = 0;
        GLXFBConfig* configs = glXChooseFBConfig(d, DefaultScreen(d), attribs, &n);
        if (configs != nullptr && n > 0) {
            b.fb_config = configs[0];
            if (XVisualInfo* vi = glXGetVisualFromFBConfig(d, configs[0])) {
                b.visual_id = static_cast<uint32_t>(vi->visualid);
                XFree(vi);
            }
        }
        if (configs != nullptr) XFree(configs);
    }
    return b;
}

}  // namespace tw::gfx
