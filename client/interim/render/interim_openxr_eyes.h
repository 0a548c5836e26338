// Interim: what the renderer reads of the OpenXR host until the platform
// services and VR exist: the headset's field of view and the stereo frame's
// eye views. This build carries no OpenXR runtime, so no headset session
// ever runs and there is no swapchain image to wrap: handing a swapchain
// texture to the eye targets is refused (the headset passes are skipped,
// as after any failed acquisition).
#pragma once

#include "client/render/render_math.h"
#include "client/render/vr_view_math.h"

#include <cstdint>

namespace tw::vr {

// One eye of a stereo frame.
struct StereoEyeView {
    uint32_t gl_texture = 0;           // the swapchain image to draw into (0: none)
    void* native_texture = nullptr;    // other back ends' swapchain image
    int image_width = 0, image_height = 0;
    Vec3 pose;                         // the eye's position
    Vec3 forward{0.0f, 0.0f, -1.0f};
    Mat4 view, projection;
    xr::XrFovf fov;
};

}  // namespace tw::vr
