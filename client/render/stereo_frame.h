// One stereo frame as the OpenXR host hands it to the renderer: the frame's
// timing, the two eye views with their matrices and swapchain images, the
// head pose and the two controllers.
#pragma once

#include "client/render/render_math.h"
#include "client/render/vr_view_math.h"
#include "shared/base/math.h"

#include <cstddef>
#include <cstdint>

namespace tw::vr {

enum class VrHand : uint8_t { Left = 0, Right = 1, Both = 2 };

inline constexpr float kStandingEyeHeight_m = 1.62f;
inline constexpr int64_t kDefaultDisplayPeriod_ns = 8333333;
inline constexpr float kDefaultRefresh_hz = 120.0f;
inline constexpr int kDefaultEyeWidth = 1832, kDefaultEyeHeight = 1920, kDefaultEyeSamples = 4;

// One eye of a stereo frame.
struct StereoEyeView {
    int32_t eye_index = 0;
    xr::XrPosef pose;                  // the eye in tracking space
    xr::XrFovf fov;
    Mat4 projection = Mat4::identity();
    Mat4 view = Mat4::identity();
    Vec3 world_position;               // the eye in the world, metres
    Vec3 forward{0.0f, 0.0f, -1.0f};
    uint32_t gl_image = 0;             // the swapchain texture to draw into (0: none)
    void* d3d11_texture = nullptr;     // other back ends' swapchain image
    uint32_t image_index = 0;
    int32_t width = kDefaultEyeWidth, height = kDefaultEyeHeight;
    int32_t sample_count = kDefaultEyeSamples;
};

// One hand: the aim pose in tracking space and the controls.
struct VrControllerSample {
    uint8_t valid = 0;
    float position[3] = {0, 0, 0};
    float orientation[4] = {0, 0, 0, 1};  // x y z w
    float linear_velocity[3] = {0, 0, 0};   // m/s
    float angular_velocity[3] = {0, 0, 0};  // rad/s
    float trigger = 0.0f, grip = 0.0f;      // 0..1
    float thumbstick[2] = {0, 0};           // -1..1
    uint8_t primary = 0, secondary = 0, thumb_click = 0;
};

struct StereoFrameDesc {
    uint8_t should_render = 0;
    uint8_t focused = 0;
    int64_t predicted_display_time_ns = 0;
    int64_t predicted_display_period_ns = kDefaultDisplayPeriod_ns;
    float refresh_hz = kDefaultRefresh_hz;
    StereoEyeView eyes[2];
    uint8_t head_valid = 1;
    Vec3 head_position{0.0f, kStandingEyeHeight_m, 0.0f};
    Quat head_orientation;
    VrControllerSample controllers[2];  // left, right
};

// A controller pulse the frame asks the host for (the wind-up, the own
// body's motion, the rope's friction), played after the world is built.
struct VrHapticRequest {
    VrHand hand = VrHand::Right;
    VrHapticEvent event = VrHapticEvent::WindUp;
    float strength = 0.0f;
};

// The frame's pulses; more than fit in one frame are dropped (a controller
// cannot tell them apart within a frame anyway).
inline constexpr size_t kMaxFrameHapticRequests = 8;
struct VrHapticRequests {
    VrHapticRequest items[kMaxFrameHapticRequests];
    size_t count = 0;
    void push(VrHand hand, VrHapticEvent event, float strength) {
        if (count < kMaxFrameHapticRequests) items[count++] = {hand, event, strength};
    }
    void clear() { count = 0; }
};

}  // namespace tw::vr
