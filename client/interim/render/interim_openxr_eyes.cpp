// Interim swapchain acquisition (see interim_openxr_eyes.h).
#include "client/render/eye_targets.h"

namespace tw::vr {

bool OpenXrSokolEyeTargets::acquire_gl_eye_pass_attachments(int eye, uint32_t gl_texture, int width, int height,
                                                            gfx::Image& colour_out, gfx::Image& depth_out) {
    // No OpenXR runtime, so no swapchain texture exists to wrap.
    (void)eye, (void)gl_texture, (void)width, (void)height;
    colour_out = {};
    depth_out = {};
    return false;
}

}  // namespace tw::vr
