// The OpenXR host's start-up refusals and its idle frame: a configuration it
// cannot serve is refused before any loader is opened; through the system
// loader, a missing runtime and a session without a current GL context are
// refused with their reasons and leave the host shut down; a frame asked of
// a host that is not ready is refused and carries the reset values.
#include "client/vr/openxr_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <string>

#ifndef TW_MOCK_OPENXR_JSON
#define TW_MOCK_OPENXR_JSON ""
#endif

namespace tw::vr {
namespace {

constexpr const char* kRuntimeEnv = "XR_RUNTIME_JSON";

// Points the loader at a runtime manifest for one test.
class RuntimeManifest {
public:
    explicit RuntimeManifest(const std::string& path) { ::setenv(kRuntimeEnv, path.c_str(), 1); }
    ~RuntimeManifest() { ::unsetenv(kRuntimeEnv); }
};

// The mock runtime's line at each instance's end.
int count_ended_instances(const std::string& out) {
    int n = 0;
    for (size_t at = out.find("[mock-openxr] instance ended"); at != std::string::npos;
         at = out.find("[mock-openxr] instance ended", at + 1))
        ++n;
    return n;
}

void expect_shut_down(OpenXrHost& host) {
    EXPECT_FALSE(host.ready());
    EXPECT_FALSE(host.session_running());
    StereoFrameDesc f;
    EXPECT_FALSE(host.begin_stereo_frame({}, 0.0f, 0.1f, 100.0f, false, f));
    EXPECT_FALSE(host.end_stereo_frame(f));
    EXPECT_FALSE(host.trigger_haptic(VrHand::Both, VrHapticEvent::Strike, 1.0f));
    EXPECT_FALSE(host.stop_haptic(VrHand::Both));
    EXPECT_EQ(host.unload_dynamic_openxr_loader(), 0);  // nothing left open
}

TEST(OpenXrHost, RefusesWithItsReasonAndStaysShutDown) {
    if (std::string(TW_MOCK_OPENXR_JSON).empty()) GTEST_SKIP() << "no mock runtime in this build";
    int fake_display = 0, fake_context = 0;
    OpenXrHostConfig glx;
    glx.graphics_api = VrGraphicsApi::OpenGl;
    OpenXrHostConfig fake_handles = glx;
    fake_handles.x11_display = &fake_display;
    fake_handles.glx_context = &fake_context;
    fake_handles.glx_drawable = 1;
    OpenXrHostConfig gles;
    gles.graphics_api = VrGraphicsApi::Gles3;
    OpenXrHostConfig mock = glx;
    mock.use_mock_runtime = 1;
    OpenXrHostConfig fall_back = glx;
    fall_back.allow_mock_fallback = 1;
    const std::string missing = std::string(TW_MOCK_OPENXR_JSON) + ".absent";
    struct Case {
        const char* name;
        std::string manifest;
        OpenXrHostConfig config;
        const char* want;
        int instances;  // made by the runtime per start, and ended again by the refusal
    };
    for (const Case& c : std::initializer_list<Case>{
             {"no OpenGL binding", TW_MOCK_OPENXR_JSON, gles,
              "Active graphics backend has no native OpenXR binding (requires OpenGL on this build)", 0},
             {"in-process mock without GLX handles", missing, mock,
              "Missing native X11 Display / GLXContext / GLXDrawable for OpenXR OpenGL session", 1},
             // No runtime behind the manifest: the mock takes over, with
             // stand-ins for the handles that it refuses (no current context).
             {"falling back to the in-process mock", missing, fall_back, "xrCreateSession failed", 1},
             {"no runtime behind the manifest", missing, glx,
              "Required OpenXR graphics extension not supported: XR_KHR_opengl_enable", 0},
             {"no GLX handles", TW_MOCK_OPENXR_JSON, glx,
              "Missing native X11 Display / GLXContext / GLXDrawable for OpenXR OpenGL session", 1},
             {"their context is not current", TW_MOCK_OPENXR_JSON, fake_handles, "xrCreateSession failed", 1},
         }) {
        SCOPED_TRACE(c.name);
        const RuntimeManifest env(c.manifest);
        OpenXrHost host;
        std::string why;
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(host.init(c.config, &why));
        const std::string said = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(why, c.want);
        EXPECT_EQ(count_ended_instances(said), c.instances) << said;
        expect_shut_down(host);
        EXPECT_FALSE(host.init(c.config, nullptr));  // no reason asked for: still refused
    }
}

TEST(OpenXrHost, AFrameBeforeStartIsRefusedWithTheResetValues) {
    OpenXrHost host;
    StereoFrameDesc f;
    f.should_render = 1;
    f.refresh_hz = 0.0f;
    f.head_position = {9.0f, 9.0f, 9.0f};
    f.eyes[1].gl_image = 7;
    f.eyes[1].width = 3;
    f.controllers[0].valid = 1;
    EXPECT_FALSE(host.begin_stereo_frame({1.0f, 2.0f, 3.0f}, 0.5f, 0.1f, 100.0f, false, f));
    EXPECT_EQ(f.should_render, 0);
    EXPECT_EQ(f.predicted_display_period_ns, 8333333);
    EXPECT_EQ(f.refresh_hz, 120.0f);
    EXPECT_EQ(f.head_valid, 1);
    EXPECT_EQ(f.head_position, (Vec3{0.0f, 1.62f, 0.0f}));
    for (const StereoEyeView& e : f.eyes) {
        EXPECT_EQ(e.gl_image, 0u);
        EXPECT_EQ(e.width, 1832);
        EXPECT_EQ(e.height, 1920);
        EXPECT_EQ(e.sample_count, 4);
        EXPECT_EQ(e.forward, (Vec3{0.0f, 0.0f, -1.0f}));
    }
    EXPECT_EQ(f.controllers[0].valid, 0);
    EXPECT_EQ(f.controllers[0].orientation[3], 1.0f);
}

// A runtime's located eye is taken only when it can make matrices.
TEST(OpenXrHost, TakesOnlyAUsableLocatedView) {
    const float nan = std::nanf(""), inf = INFINITY;
    const xr::XrPosef pose{{0, 0, 0, 1}, {0, 1.62f, 0}};
    const xr::XrFovf fov{-0.94f, 0.78f, 0.84f, -0.88f};
    struct Case {
        const char* name;
        xr::XrPosef pose;
        xr::XrFovf fov;
        bool usable;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"the mock's left eye", pose, fov, true},
             {"no field of view", pose, {}, true},
             {"NaN orientation", {{nan, 0, 0, 1}, {0, 1.62f, 0}}, fov, false},
             {"infinite position", {{0, 0, 0, 1}, {0, inf, 0}}, fov, false},
             {"NaN angle", pose, {-0.94f, nan, 0.84f, -0.88f}, false},
             {"a quarter turn up", pose, {-0.94f, 0.78f, 1.5707964f, -0.88f}, false},
             {"exactly the quarter turn's float", pose, {-0.94f, 0.78f, 1.5707963f, -0.88f}, false},
             {"just short of it", pose, {-0.94f, 0.78f, 1.56f, -0.88f}, true},
             {"a zero orientation looks as the identity", {{0, 0, 0, 0}, {0, 1.62f, 0}}, fov, true},
         }) {
        EXPECT_EQ(openxr_view_usable(c.pose, c.fov), c.usable) << c.name;
    }
}

TEST(OpenXrHost, TakesALocatedHeadOrHandWhoseValuesAreFinite) {
    const float nan = std::nanf("");
    const xr::XrPosef tilted{{0, 0, 0, 2}, {0.2f, 1.1f, -0.4f}};
    struct Case {
        const char* name;
        xr::XrPosef pose;
        bool orientation_valid, position_valid;
        bool taken;
        float w;  // the orientation's w once taken
    };
    for (const Case& c : std::initializer_list<Case>{
             {"both bits, normalised", tilted, true, true, true, 1.0f},
             {"position alone", tilted, false, true, true, 1.0f},
             {"a degenerate orientation is the identity", {{0, 0, 0, 0}, {0.2f, 1.1f, -0.4f}}, true, true, true, 1.0f},
             {"no bit", tilted, false, false, false, 1.0f},
             {"NaN position", {{0, 0, 0, 1}, {nan, 1.1f, -0.4f}}, true, true, false, 1.0f},
         }) {
        VrControllerSample hand;
        take_located_hand(c.orientation_valid, c.position_valid, c.pose, hand);
        EXPECT_EQ(hand.valid, c.taken ? 1 : 0) << c.name;
        if (c.taken) {
            EXPECT_FLOAT_EQ(hand.position[1], 1.1f) << c.name;
            EXPECT_FLOAT_EQ(hand.orientation[3], c.w) << c.name;
        }
        // The head needs its orientation bit; otherwise the standing head stays.
        StereoFrameDesc f;
        take_located_head(c.orientation_valid, c.pose, f);
        const bool head_taken = c.taken && c.orientation_valid;
        EXPECT_FLOAT_EQ(f.head_position.y, head_taken ? 1.1f : kStandingEyeHeight_m) << c.name;
        EXPECT_FLOAT_EQ(f.head_orientation.w, 1.0f) << c.name;
    }
}

}  // namespace
}  // namespace tw::vr
