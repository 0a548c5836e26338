// The client's link to a VR headset through the system's OpenXR loader: the
// instance, the session over the client's GL context (GLX), the stage and
// view spaces, the combat action set with its controller bindings and one
// swapchain per eye; then per frame wait, begin, the head, hands and eye
// views handed over in a StereoFrameDesc, and after rendering the images
// released and one projection layer submitted. The loader is opened at run
// time, so a machine without one runs the flat client.
#pragma once

#include "client/render/stereo_frame.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tw::vr {

namespace xr {
struct OpenXrApi;  // the resolved entry points (openxr_host.cpp)
}

enum class VrGraphicsApi : uint8_t { Gles3 = 0, OpenGl = 1, D3d11 = 2, NoBinding = 3 };

struct OpenXrHostConfig {
    uint8_t use_mock_runtime = 0;     // start on the in-process mock runtime instead of a loader
    uint8_t allow_mock_fallback = 0;  // a real runtime failing (no loader, no GL extension, no
                                      // instance, no headset) hands over to the mock
    float refresh_hz = 0.0f;          // display rate to request after init; 0 requests none
    uint8_t foveation_preset = 0;
    int32_t sample_count = 0;         // requested samples of the eye swapchains
    VrGraphicsApi graphics_api = VrGraphicsApi::Gles3;
    // The GLX binding: the client's display, visual, frame-buffer config, drawable and context.
    void* x11_display = nullptr;
    uint32_t glx_visual_id = 0;
    void* glx_fb_config = nullptr;
    unsigned long glx_drawable = 0;
    void* glx_context = nullptr;
};

// The loader's library names, tried in this order.
inline constexpr const char* kOpenXrLoaderNames[] = {"libopenxr_loader.so.1", "libopenxr_loader.so",
                                                     "libopenxr_loader.dylib"};
inline constexpr float kFallbackRefresh_hz = 90.0f;
inline constexpr float kRefreshMatch_hz = 0.5f;  // a request must lie this close to a listed rate
inline constexpr int kMaxSwapchainImages = 8;    // caps a runtime's image count before allocation
inline constexpr float kFoveationVerticalOffset = -0.06f;  // applied with the start-up preset
inline constexpr uint8_t kMaxFoveationPreset = 3;

// A located eye view the host takes: every value finite and each
// field-of-view angle short of a quarter turn from straight ahead (a
// runtime's reply is not trusted). A degenerate orientation is taken: the
// eye then looks as the identity does.
bool openxr_view_usable(const xr::XrPosef& pose, const xr::XrFovf& fov);

// The head as the tracking space locates it: taken when the orientation is
// valid and every value is finite; the orientation normalised (identity
// when degenerate). Otherwise `out` keeps its standing head.
void take_located_head(bool orientation_valid, const xr::XrPosef& pose, StereoFrameDesc& out);
// One hand's aim pose: valid when its orientation or its position is valid
// and every value is finite; the orientation normalised (identity when
// degenerate). Otherwise the sample is left as it was.
void take_located_hand(bool orientation_valid, bool position_valid, const xr::XrPosef& pose,
                       VrControllerSample& out);

class OpenXrHost {
public:
    OpenXrHost();
    ~OpenXrHost();
    OpenXrHost(const OpenXrHost&) = delete;
    OpenXrHost& operator=(const OpenXrHost&) = delete;

    // The whole start-up; false with the reason in *error (when given) and
    // the host shut down.
    bool init(const OpenXrHostConfig& config, std::string* error);
    bool load_dynamic_openxr_loader(std::string* error);
    int unload_dynamic_openxr_loader();
    int shutdown();
    void poll_events();
    bool request_display_refresh_rate(float hz);
    // Fixed foveation of both eye swapchains: presets 1 to 3 give levels 1
    // (low) to 3 (high), any other none; false unless the runtime has the
    // three foveation extensions.
    bool set_foveation_preset(uint8_t preset, float vertical_offset);
    // Every client frame while ready: true when the frame began (then
    // end_stereo_frame must follow the rendering); `out` is reset first.
    bool begin_stereo_frame(const Vec3& origin, float yaw, float near_m, float far_m, bool zero_to_one_depth,
                            StereoFrameDesc& out);
    bool end_stereo_frame(const StereoFrameDesc& frame);
    bool trigger_haptic(VrHand hand, VrHapticEvent event, float strength);
    bool stop_haptic(VrHand hand);

    bool ready() const { return ready_; }
    bool session_running() const { return session_running_; }
    bool using_mock() const { return using_mock_; }
    float refresh_hz() const { return refresh_hz_; }
    uint8_t foveation_preset() const { return foveation_preset_; }
    uint64_t frames_submitted() const { return frames_submitted_; }
    int eye_width(int eye) const { return eye_width_[eye & 1]; }
    int eye_height(int eye) const { return eye_height_[eye & 1]; }

private:
    bool init_instance(const OpenXrHostConfig& config, std::string* error);
    bool init_session(const OpenXrHostConfig& config, std::string* error);
    void init_actions();
    bool init_swapchains(std::string* error);
    void read_hands(StereoFrameDesc& out);
    bool fill_eyes(const Vec3& origin, float yaw, float near_m, float far_m, bool zero_to_one_depth,
                   StereoFrameDesc& out);
    bool apply_haptic(int hand, const VrHapticPulse& pulse);

    void* loader_handle_ = nullptr;
    std::unique_ptr<xr::OpenXrApi> api_;
    bool ready_ = false, session_running_ = false, has_refresh_rate_ext_ = false, has_foveation_ext_ = false;
    bool using_mock_ = false;      // the entry point is the in-process mock's
    bool fall_back_due_ = false;   // the start failed where the mock may take over
    uint8_t foveation_preset_ = 0;
    int32_t session_state_ = 0;
    float refresh_hz_ = 0.0f;
    uint64_t instance_ = 0, system_id_ = 0, session_ = 0, stage_space_ = 0, view_space_ = 0;
    uint64_t swapchains_[2] = {0, 0};
    std::vector<uint32_t> gl_images_[2];
    int32_t eye_width_[2] = {0, 0}, eye_height_[2] = {0, 0};
    int32_t sample_count_ = 1;
    uint64_t action_set_ = 0, hand_paths_[2] = {0, 0};
    uint64_t aim_pose_action_ = 0, trigger_action_ = 0, grip_action_ = 0, thumbstick_action_ = 0;
    uint64_t primary_action_ = 0, secondary_action_ = 0, thumb_click_action_ = 0, haptic_action_ = 0;
    uint64_t aim_spaces_[2] = {0, 0};
    uint64_t frames_submitted_ = 0;
};

}  // namespace tw::vr
