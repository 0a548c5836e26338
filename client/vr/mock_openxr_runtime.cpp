// A small OpenXR runtime for headset-free runs (see mock_openxr_runtime.h):
// in process, or as a library the OpenXR loader finds through a runtime
// manifest (XR_RUNTIME_JSON) like any installed runtime.
// It answers just the calls the client's host makes, as a perfectly
// tracked, always-focused headset at a fixed pose, and renders nowhere: its
// swapchain images are GL textures it makes in the caller's current context.
//
// For tests: every ended frame is counted, and with TW_MOCK_XR_CAPTURE_DIR set
// the images submitted at frame TW_MOCK_XR_CAPTURE_FRAME (default 30) are read
// back and written there as "openxr_eye_0.png" and "openxr_eye_1.png"; each
// capture and the instance's end print one "[mock-openxr]" line.
//
// Driven input: TW_MOCK_XR_SCRIPT names a script of head poses and hand
// samples by frame (mock_drive_script.h); without one the head stays at
// standing height and the hands rest in front of the body, tracked, with
// nothing pressed. Haptics: every vibration applied is kept in the haptic
// log, and with TW_MOCK_XR_HAPTIC_LOG set each is also written there as one
// line as it arrives ("hand=1 amplitude=0.357 frequency_hz=65.0
// duration_ns=45000000 time_ns=..."); the instance's end prints the count.
#include "client/vr/mock_openxr_runtime.h"

#include "client/platform/png_encode.h"
#include "client/vr/mock_drive_script.h"

#include <epoxy/gl.h>
#include <epoxy/glx.h>

#define XR_USE_GRAPHICS_API_OPENGL
#define XR_USE_PLATFORM_XLIB
#include <openxr/openxr.h>
#include <openxr/openxr_platform.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tw::vr {
namespace {

// Handles are made-up non-zero numbers that are cast to the OpenXR handle types and back, and
// nothing dereferences them. Spaces, swapchains and foveation profiles get a base plus their index
// in the runtime's vectors: the third swapchain is 0x7E622003.
constexpr uint64_t kInstance = 0x7E620001;
constexpr uint64_t kSystem = 0x7E620010;
constexpr uint64_t kSession = 0x7E620100;
constexpr uint64_t kFirstSpace = 0x7E621001;
constexpr uint64_t kFirstSwapchain = 0x7E622001;
constexpr uint64_t kActionSet = 0x7E623000;
constexpr uint64_t kLeftHandPath = 0x1001;
constexpr uint64_t kRightHandPath = 0x1002;
constexpr uint64_t kTouchProfilePath = 0x2001;
// An action's id is this plus its index in kActionNames, so "aim_pose" is 0x3001 and "haptic"
// 0x3008. kUnknownAction lies outside that run and matches no input.
constexpr uint64_t kFirstAction = 0x3001;
constexpr uint64_t kUnknownAction = 0x3099;
// None of the fixed path atoms above has this bit, so a hashed path can neither equal one of them
// nor be zero, the null path.
constexpr uint64_t kOtherPathBit = 0x8000;
constexpr uint32_t kImagesPerSwapchain = 3;
constexpr int32_t kRecommendedWidth = 2064, kRecommendedHeight = 2208, kMaxImageSide = 4096, kSamples = 4;
constexpr int64_t kFirstDisplayTime_ns = 1000000000;
// The lower bound guards the division in wait_frame. The rates that request_refresh_rate accepts
// all lie above it.
constexpr float kStartRefresh_hz = 72.0f, kMinPeriodRefresh_hz = 60.0f;
constexpr float kIpd_m = 0.063f;
constexpr float kHeadHeight_m = 1.62f;
// How far a requested rate may lie from a listed one. The requested value is what gets stored:
// 90.3 is accepted and stays 90.3.
constexpr float kRefreshTolerance_hz = 0.5f;
constexpr float kDefaultRefresh_hz = 90.0f;
constexpr float kRefreshRates_hz[] = {72.0f, 90.0f, 120.0f};
// OpenGL's internal format numbers, handed to glTexStorage2D as they are.
constexpr int64_t kSRGB8Alpha8 = 0x8C43, kRGBA8 = 0x8058;
constexpr int kDefaultCaptureFrame = 30;
constexpr int kMaxCaptureFrame = 1000000;
constexpr size_t kMaxHapticLog = 100000;  // pulses kept (and written) per instance
// The hands' resting aim poses (metres, stage space).
constexpr float kLeftHandRest_m[3] = {-0.24f, 1.18f, -0.34f};
constexpr float kRightHandRest_m[3] = {0.26f, 1.16f, -0.36f};
// The order is part of the contract: create_action turns the index into the id, and kTriggerAction
// and the constants beside it repeat these positions. Moving a name means changing them as well.
constexpr const char* kActionNames[] = {"aim_pose",    "trigger",       "grip",        "thumbstick",
                                        "btn_primary", "btn_secondary", "thumb_click", "haptic"};
constexpr const char* kExtensions[] = {XR_KHR_OPENGL_ENABLE_EXTENSION_NAME, XR_FB_DISPLAY_REFRESH_RATE_EXTENSION_NAME,
                                       XR_FB_FOVEATION_EXTENSION_NAME, XR_FB_FOVEATION_CONFIGURATION_EXTENSION_NAME,
                                       XR_FB_SWAPCHAIN_UPDATE_STATE_EXTENSION_NAME};
constexpr uint64_t kFirstFoveationProfile = 0x7E624001;
// The left eye's field of view (left, right, up, down, radians); the right eye's mirrors it.
constexpr XrFovf kLeftFov{-0.94f, 0.78f, 0.84f, -0.88f};
constexpr XrFovf kRightFov{-0.78f, 0.94f, 0.84f, -0.88f};

// locate_space tells the two aim kinds from the rest; Reference and View are both answered with
// the head's pose.
enum class SpaceKind : int32_t { Reference = 0, View = 1, LeftAim = 2, RightAim = 3 };

// One swapchain: a ring of GL textures owned by the runtime until destroy_session deletes them,
// and the acquire, wait, release state of the image in hand.
struct SwapchainSlot {
    int32_t width = 0, height = 0;
    int64_t format = 0;
    GLuint gl_images[kImagesPerSwapchain] = {};
    // next_image is what the coming acquire hands out. current_image keeps its value after the
    // release, which is how end_frame can still find the image that was submitted.
    uint32_t next_image = 0, current_image = 0;
    bool acquired = false, waited = false;
};

// A foveation profile as the client described it. Nothing is rendered with it; update_swapchain
// copies its level and offset into the runtime's record for the closing report.
struct FoveationSlot {
    int32_t level = 0;
    float vertical_offset = 0.0f;
    int32_t dynamic = 0;
};

// One vibration as the runtime was asked to play it.
struct RecordedHapticPulse {
    int32_t hand = 0;         // 0 left, 1 right
    float amplitude = 0.0f;   // clamped to 0..1
    float frequency_hz = 0.0f;
    int64_t duration_ns = 0;
    int64_t time_ns = 0;      // the display clock when it arrived
};

// The array reference fixes the length at three, so the copy fits the sample's position. Fields
// not set here keep the defaults of VrControllerSample.
VrControllerSample resting_hand(const float (&at)[3]) {
    VrControllerSample c;
    c.valid = 1;
    std::copy(std::begin(at), std::end(at), c.position);
    return c;
}

// All the state of the runtime in one object. The member initialisers are the state of a fresh
// instance, because mock_openxr_reset simply assigns a new object; a new member needs an
// initialiser that suits a fresh start.
struct MockOpenXrRuntime {
    bool instance_created = false, requirements_queried = false, session_created = false, session_running = false;
    // The frame cycle's two gates: wait_frame sets frame_waited, begin_frame spends it and sets
    // frame_begun, and end_frame spends that.
    bool frame_waited = false, frame_begun = false;
    XrSessionState session_state = XR_SESSION_STATE_IDLE;
    // State changes wait here until the client polls them. session_state follows at the poll, so
    // the runtime acts on the state the client has been told.
    std::deque<XrSessionState> pending_states;
    float display_refresh_hz = kStartRefresh_hz;
    int64_t display_time_ns = kFirstDisplayTime_ns;
    // Counts ended frames and picks the capture frame; the script goes by frames_waited instead.
    uint64_t frames_ended = 0;
    std::vector<SwapchainSlot> swapchains;
    // Grows only until the next reset: a handle is an index into it, so removing an entry would
    // shift the handles that come after.
    std::vector<SpaceKind> spaces;
    std::vector<FoveationSlot> foveation_profiles;
    int32_t foveation_level = 0;
    float foveation_vertical_offset = 0.0f;
    uint32_t foveation_updates = 0;
    // XrPosef holds the orientation first (x, y, z, w), then the position: no rotation, at
    // standing height.
    XrPosef head{{0, 0, 0, 1}, {0, kHeadHeight_m, 0}};
    // Index 0 is the left hand and 1 the right, the same numbering as in the haptic log.
    VrControllerSample controllers[2] = {resting_hand(kLeftHandRest_m), resting_hand(kRightHandRest_m)};
    std::vector<RecordedHapticPulse> haptic_log;
    std::FILE* haptic_file = nullptr;
    std::vector<MockDriveStep> script;
    size_t script_next = 0;      // the first step not yet applied
    uint64_t frames_waited = 0;  // counts xrWaitFrame calls of the instance
    int capture_frame = kDefaultCaptureFrame;
    std::string capture_dir;
    // Set once the capture has been tried, so an instance writes one pair of images at most.
    bool captured = false;

    static MockOpenXrRuntime& instance() {
        static MockOpenXrRuntime rt;
        return rt;
    }
};

MockOpenXrRuntime& rt() { return MockOpenXrRuntime::instance(); }

template <typename T>
bool typed(const T* p, XrStructureType t) {
    return p != nullptr && p->type == t;
}

// Two-call enumeration: the count always written, capacity 0 a query.
XrResult enumerate_count(uint32_t capacity, uint32_t* count, uint32_t n, bool array_given) {
    // With n = 2, capacity 0 gives success and a count of 2, capacity 1 gives the size error with
    // the count still 2, and capacity 2 succeeds. Success at capacity 0 says nothing about the
    // array, so callers must return before filling it.
    if (count == nullptr) return XR_ERROR_VALIDATION_FAILURE;
    *count = n;
    if (capacity == 0) return XR_SUCCESS;
    if (capacity < n || !array_given) return XR_ERROR_SIZE_INSUFFICIENT;
    return XR_SUCCESS;
}

SwapchainSlot* find_swapchain(XrSwapchain s) {
    const uint64_t h = reinterpret_cast<uint64_t>(s);
    // The lower bound is tested first because the unsigned subtraction would wrap for a smaller
    // handle. The pointer returned goes into a vector that create_swapchain may reallocate, so use
    // it within the call and do not store it.
    if (h < kFirstSwapchain || h - kFirstSwapchain >= rt().swapchains.size()) return nullptr;
    return &rt().swapchains[h - kFirstSwapchain];
}

// FNV-1a 64 of a path that is not one of the fixed atoms, bit 15 set.
uint64_t path_atom(const char* s) {
    // The fixed paths are compared by name because other code tests for their atoms, for instance
    // to tell the left hand from the right.
    if (std::strcmp(s, "/user/hand/left") == 0) return kLeftHandPath;
    if (std::strcmp(s, "/user/hand/right") == 0) return kRightHandPath;
    if (std::strcmp(s, "/interaction_profiles/oculus/touch_controller") == 0) return kTouchProfilePath;
    uint64_t h = 0xcbf29ce484222325ull;
    for (const char* p = s; *p != '\0'; ++p) h = (h ^ static_cast<uint8_t>(*p)) * 0x100000001b3ull;
    return h | kOtherPathBit;
}

XrQuaternionf normalised(const XrQuaternionf& q) {
    const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // Written as a negation so that a NaN length also ends in the identity rather than in a
    // division.
    if (!(len > 1e-6f)) return {0, 0, 0, 1};
    return {q.x / len, q.y / len, q.z / len, q.w / len};
}

// q rotating v.
XrVector3f rotate(const XrQuaternionf& q, const XrVector3f& v) {
    // With u the vector part of q, t = 2(u x v) and the result is v + w*t + u x t, which holds for
    // a unit quaternion; callers normalise first. Example: a quarter turn about y, q = (0, 0.707,
    // 0, 0.707), on (1, 0, 0) gives t = (0, 0, -1.414) and the result (0, 0, -1).
    const float tx = 2 * (q.y * v.z - q.z * v.y), ty = 2 * (q.z * v.x - q.x * v.z), tz = 2 * (q.x * v.y - q.y * v.x);
    return {v.x + q.w * tx + (q.y * tz - q.z * ty), v.y + q.w * ty + (q.z * tx - q.x * tz),
            v.z + q.w * tz + (q.x * ty - q.y * tx)};
}

// The head at a pose; a degenerate orientation counts as none.
void set_head_pose(const Vec3& p, const Quat& q) {
    rt().head = {normalised({q.x, q.y, q.z, q.w}), {p.x, p.y, p.z}};
}

// The sample goes to the left hand for Left or Both, the right for Right or Both.
void set_controller(VrHand hand, const VrControllerSample& c) {
    // Each test excludes the opposite hand, so Both passes the two of them.
    if (hand != VrHand::Right) rt().controllers[0] = c;
    if (hand != VrHand::Left) rt().controllers[1] = c;
}

// The script's steps due by this frame, in file order.
void apply_due_steps() {
    MockOpenXrRuntime& m = rt();
    // The loop stops at the first step that is not due, even if a later line names an earlier
    // frame: with frames 10 then 5 in the file, both are applied at frame 10. Several steps due at
    // once run in turn, and the last one for a target stands.
    for (; m.script_next < m.script.size() && m.script[m.script_next].frame <= m.frames_waited; ++m.script_next) {
        const MockDriveStep& s = m.script[m.script_next];
        if (s.target == DriveTarget::Head) set_head_pose(s.head_position, s.head_orientation);
        else set_controller(s.hand, s.sample);
    }
}

// Reads the script named by TW_MOCK_XR_SCRIPT (bounded); a refused one
// drives nothing and says why once.
void load_drive_script() {
    const char* path = std::getenv("TW_MOCK_XR_SCRIPT");
    if (path == nullptr || path[0] == '\0') return;
    std::ifstream f(path, std::ios::binary);
    // One byte more than the limit, so that a longer file comes out larger than
    // kMaxDriveScriptBytes and the parser refuses it, instead of a cut-off script passing as
    // whole.
    std::string text(kMaxDriveScriptBytes + 1, '\0');
    f.read(text.data(), static_cast<std::streamsize>(text.size()));
    // Shrinks the buffer to the bytes read; otherwise the zero padding would be parsed as part of
    // the last line.
    text.resize(static_cast<size_t>(std::max<std::streamsize>(f.gcount(), 0)));
    std::string why;
    // The open check comes first, since a file that could not be opened leaves an empty text,
    // which would parse as a valid script of no steps.
    if (!f.is_open()) why = "cannot be read";
    else if (parse_mock_drive_script(text, rt().script, &why)) {
        std::printf("[mock-openxr] script of %zu steps\n", rt().script.size());
        return;
    }
    std::printf("[mock-openxr] script refused: %s\n", why.c_str());
}

void open_haptic_log() {
    const char* path = std::getenv("TW_MOCK_XR_HAPTIC_LOG");
    // Mode "w" starts the log afresh for each instance. If the open fails the pointer stays null,
    // and pulses are kept in memory alone.
    if (path != nullptr && path[0] != '\0') rt().haptic_file = std::fopen(path, "w");
}

void record_haptic(int32_t hand, const XrHapticVibration& v) {
    MockOpenXrRuntime& m = rt();
    // Past the cap a pulse is dropped from both the memory log and the file, so the count printed
    // at the end stops at the cap too.
    if (m.haptic_log.size() >= kMaxHapticLog) return;
    // Clamping would let NaN through, hence the finite test. An infinite amplitude becomes 0,
    // while 1.7 becomes 1. Frequency and duration are recorded as given.
    const float amplitude = std::isfinite(v.amplitude) ? std::clamp(v.amplitude, 0.0f, 1.0f) : 0.0f;
    const RecordedHapticPulse p{hand, amplitude, v.frequency, v.duration, m.display_time_ns};
    m.haptic_log.push_back(p);
    if (m.haptic_file == nullptr) return;
    std::fprintf(m.haptic_file, "hand=%d amplitude=%.3f frequency_hz=%.1f duration_ns=%lld time_ns=%lld\n", p.hand,
                 static_cast<double>(p.amplitude), static_cast<double>(p.frequency_hz),
                 static_cast<long long>(p.duration_ns), static_cast<long long>(p.time_ns));
    // Flushed line by line, so another process can follow the file and an abrupt exit loses no
    // finished line.
    std::fflush(m.haptic_file);
}

// Test captures: one swapchain image read back and written as PNG.
void write_eye_png(int eye, const SwapchainSlot& s) {
    // Four bytes per pixel, the size of the RGBA read below. The read needs the GL context that
    // owns the textures to be current.
    std::vector<uint8_t> pixels(static_cast<size_t>(s.width) * static_cast<size_t>(s.height) * 4);
    glBindTexture(GL_TEXTURE_2D, s.gl_images[s.current_image]);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    // GL's row 0 is the bottom one; PNG rows run top first.
    const size_t row = static_cast<size_t>(s.width) * 4;
    // Swaps row y with its mirror up to the middle. With a height of 5, rows 0 and 4 and rows 1
    // and 3 change places while row 2 stays; running over the full height would undo the flip.
    for (int y = 0; y < s.height / 2; ++y)
        std::swap_ranges(pixels.begin() + static_cast<ptrdiff_t>(row * static_cast<size_t>(y)),
                         pixels.begin() + static_cast<ptrdiff_t>(row * static_cast<size_t>(y + 1)),
                         pixels.begin() + static_cast<ptrdiff_t>(row * static_cast<size_t>(s.height - 1 - y)));
    std::vector<uint8_t> png;
    const std::filesystem::path path =
        std::filesystem::path(rt().capture_dir) / ("openxr_eye_" + std::to_string(eye) + ".png");
    // If encoding fails, no file is made and no line is printed.
    if (!qa::encode_rgba8_png_bytes(pixels.data(), s.width, s.height, png)) return;
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // The line is printed only if the write succeeded, so it can be taken as a sign that the image
    // is there.
    if (f) std::printf("[mock-openxr] eye %d image %ux%u written to %s\n", eye, s.width, s.height, path.c_str());
}

// --- the entry points ---

XRAPI_ATTR XrResult XRAPI_CALL get_instance_proc_addr(XrInstance, const char* name, PFN_xrVoidFunction* fn);

XRAPI_ATTR XrResult XRAPI_CALL enumerate_instance_extensions(const char*, uint32_t capacity, uint32_t* count,
                                                              XrExtensionProperties* props) {
    const uint32_t n = static_cast<uint32_t>(std::size(kExtensions));
    const XrResult r = enumerate_count(capacity, count, n, props != nullptr);
    if (r != XR_SUCCESS || capacity == 0) return r;
    for (uint32_t i = 0; i < n; ++i) {
        // The caller must set the type of every element before the call; the first wrong one ends
        // the call with the earlier elements already filled.
        if (props[i].type != XR_TYPE_EXTENSION_PROPERTIES) return XR_ERROR_VALIDATION_FAILURE;
        std::snprintf(props[i].extensionName, sizeof props[i].extensionName, "%s", kExtensions[i]);
        props[i].extensionVersion = 1;
    }
    return XR_SUCCESS;
}

// The Android instance record, the one record an instance may chain
// (declared here: the platform header needs the Android headers).
struct AndroidInstanceCreateInfo {
    // create_instance reads the caller's memory through this struct, so the order and types of its
    // fields must match the platform's own record.
    XrStructureType type;
    const void* next;
    void* application_vm;
    void* application_activity;
};

XRAPI_ATTR XrResult XRAPI_CALL create_instance(const XrInstanceCreateInfo* info, XrInstance* out) {
    if (!typed(info, XR_TYPE_INSTANCE_CREATE_INFO) || out == nullptr) return XR_ERROR_VALIDATION_FAILURE;
    // The first record of the chain must be the Android one with both pointers set; any other type
    // is refused.
    if (info->next != nullptr) {
        const auto* android = static_cast<const AndroidInstanceCreateInfo*>(info->next);
        if (android->type != XR_TYPE_INSTANCE_CREATE_INFO_ANDROID_KHR || android->application_vm == nullptr ||
            android->application_activity == nullptr)
            return XR_ERROR_VALIDATION_FAILURE;
    }
    // Comes after the checks, so a refused call leaves the present state alone, and before the
    // environment is read, since the reset would wipe the capture settings, the script and the log
    // file. Creating an instance thus drops what an earlier one left behind.
    mock_openxr_reset();
    MockOpenXrRuntime& m = rt();
    m.instance_created = true;
    if (const char* dir = std::getenv("TW_MOCK_XR_CAPTURE_DIR"); dir != nullptr && dir[0] != '\0') m.capture_dir = dir;
    // atoi gives 0 for text that is not a number and the clamp lifts it to 1, so such a value
    // captures the first frame. An unset variable keeps the default of 30.
    if (const char* f = std::getenv("TW_MOCK_XR_CAPTURE_FRAME"); f != nullptr)
        m.capture_frame = std::clamp(std::atoi(f), 1, kMaxCaptureFrame);
    load_drive_script();
    open_haptic_log();
    *out = reinterpret_cast<XrInstance>(kInstance);
    return XR_SUCCESS;
}

// Prints the closing report and closes the haptic file. The other state, the haptic log included,
// stays in place until the next reset.
XRAPI_ATTR XrResult XRAPI_CALL destroy_instance(XrInstance instance) {
    if (instance == XR_NULL_HANDLE) return XR_ERROR_HANDLE_INVALID;
    const MockOpenXrRuntime& m = rt();
    std::printf("[mock-openxr] instance ended after %llu frames at %.1f Hz, foveation level %d offset %.2f after %u "
                "updates\n",
                static_cast<unsigned long long>(m.frames_ended), static_cast<double>(m.display_refresh_hz),
                m.foveation_level, static_cast<double>(m.foveation_vertical_offset), m.foveation_updates);
    size_t left = 0;
    // Hand 0 counts as left and the rest as right, so the two add up to the total.
    for (const RecordedHapticPulse& p : m.haptic_log) left += p.hand == 0 ? 1 : 0;
    std::printf("[mock-openxr] haptic pulses=%zu left=%zu right=%zu\n", m.haptic_log.size(), left,
                m.haptic_log.size() - left);
    std::fflush(stdout);
    if (m.haptic_file != nullptr) std::fclose(m.haptic_file);
    // Cleared so that the reset of the next create_instance does not close the same file a second
    // time.
    rt().haptic_file = nullptr;
    rt().instance_created = false;
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL get_system(XrInstance instance, const XrSystemGetInfo* info, XrSystemId* out) {
    // The flag is tested besides the handle, because after destroy_instance a caller can still
    // hold the same constant handle.
    if (instance == XR_NULL_HANDLE || !rt().instance_created) return XR_ERROR_HANDLE_INVALID;
    if (!typed(info, XR_TYPE_SYSTEM_GET_INFO) || out == nullptr) return XR_ERROR_VALIDATION_FAILURE;
    *out = kSystem;
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL enumerate_view_configuration_views(XrInstance instance, XrSystemId system,
                                                                   XrViewConfigurationType type, uint32_t capacity,
                                                                   uint32_t* count, XrViewConfigurationView* views) {
    if (instance == XR_NULL_HANDLE || system == XR_NULL_SYSTEM_ID) return XR_ERROR_HANDLE_INVALID;
    // Stereo is the one view configuration on offer, which is why two views are reported here and
    // in locate_views.
    if (type != XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO) return XR_ERROR_VALIDATION_FAILURE;
    const XrResult r = enumerate_count(capacity, count, 2, views != nullptr);
    if (r != XR_SUCCESS || capacity == 0) return r;
    for (uint32_t i = 0; i < 2; ++i) {
        if (views[i].type != XR_TYPE_VIEW_CONFIGURATION_VIEW) return XR_ERROR_VALIDATION_FAILURE;
        views[i].recommendedImageRectWidth = kRecommendedWidth;
        views[i].recommendedImageRectHeight = kRecommendedHeight;
        views[i].maxImageRectWidth = kMaxImageSide;
        views[i].maxImageRectHeight = kMaxImageSide;
        views[i].recommendedSwapchainSampleCount = kSamples;
        views[i].maxSwapchainSampleCount = kSamples;
    }
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL get_opengl_requirements(XrInstance instance, XrSystemId system,
                                                        XrGraphicsRequirementsOpenGLKHR* req) {
    if (instance == XR_NULL_HANDLE || system == XR_NULL_SYSTEM_ID) return XR_ERROR_HANDLE_INVALID;
    if (!typed(req, XR_TYPE_GRAPHICS_REQUIREMENTS_OPENGL_KHR)) return XR_ERROR_VALIDATION_FAILURE;
    req->minApiVersionSupported = XR_MAKE_VERSION(3, 3, 0);
    req->maxApiVersionSupported = XR_MAKE_VERSION(4, 6, 0);
    // create_session refuses to run until this call has been made.
    rt().requirements_queried = true;
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL create_session(XrInstance, const XrSessionCreateInfo* info, XrSession* out) {
    if (!typed(info, XR_TYPE_SESSION_CREATE_INFO) || out == nullptr) return XR_ERROR_VALIDATION_FAILURE;
    MockOpenXrRuntime& m = rt();
    if (!m.requirements_queried) return XR_ERROR_GRAPHICS_REQUIREMENTS_CALL_MISSING;
    // The GLX binding must be the first record of the chain; it is the sole graphics binding
    // accepted here.
    const auto* glx = static_cast<const XrGraphicsBindingOpenGLXlibKHR*>(info->next);
    if (!typed(glx, XR_TYPE_GRAPHICS_BINDING_OPENGL_XLIB_KHR) || glx->xDisplay == nullptr ||
        glx->glxContext == nullptr || glx->glxDrawable == 0)
        return XR_ERROR_GRAPHICS_DEVICE_INVALID;
    // The images are made and read in the caller's context: it must be current.
    if (glXGetCurrentContext() != glx->glxContext) return XR_ERROR_GRAPHICS_DEVICE_INVALID;
    m.session_created = true;
    m.session_running = false;
    m.session_state = XR_SESSION_STATE_IDLE;
    // Assigning the queue also discards events left over from an earlier session. The client reads
    // IDLE, then READY, and is expected to begin the session on the latter.
    m.pending_states = {XR_SESSION_STATE_IDLE, XR_SESSION_STATE_READY};
    *out = reinterpret_cast<XrSession>(kSession);
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL destroy_session(XrSession session) {
    if (session == XR_NULL_HANDLE) return XR_ERROR_HANDLE_INVALID;
    MockOpenXrRuntime& m = rt();
    // Deletes the textures, so the context they were made in must still be current.
    for (SwapchainSlot& s : m.swapchains) glDeleteTextures(kImagesPerSwapchain, s.gl_images);
    // Clearing the vector makes the old swapchain handles unknown to find_swapchain, and the next
    // session numbers its swapchains from the first handle again. Spaces and foveation profiles
    // are kept.
    m.swapchains.clear();
    m.session_created = m.session_running = false;
    m.session_state = XR_SESSION_STATE_UNKNOWN;
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL begin_session(XrSession session, const XrSessionBeginInfo* info) {
    if (session == XR_NULL_HANDLE || !typed(info, XR_TYPE_SESSION_BEGIN_INFO)) return XR_ERROR_VALIDATION_FAILURE;
    MockOpenXrRuntime& m = rt();
    if (m.session_running) return XR_ERROR_SESSION_RUNNING;
    m.session_running = true;
    // Three separate events, delivered one per poll. wait_frame asks for rendering once VISIBLE
    // has been polled, and sync_actions reports focus once FOCUSED has.
    for (XrSessionState s : {XR_SESSION_STATE_SYNCHRONIZED, XR_SESSION_STATE_VISIBLE, XR_SESSION_STATE_FOCUSED})
        m.pending_states.push_back(s);
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL end_session(XrSession session) {
    if (session == XR_NULL_HANDLE) return XR_ERROR_HANDLE_INVALID;
    if (!rt().session_running) return XR_ERROR_SESSION_NOT_RUNNING;
    // From here wait_frame and begin_frame refuse until the session is begun again.
    rt().session_running = false;
    rt().session_state = XR_SESSION_STATE_IDLE;
    return XR_SUCCESS;
}

// Shared by both kinds of space. The handle is formed before the push, so its offset from
// kFirstSpace is the index the new entry takes.
XrResult add_space(SpaceKind kind, XrSpace* out) {
    if (out == nullptr) return XR_ERROR_VALIDATION_FAILURE;
    *out = reinterpret_cast<XrSpace>(kFirstSpace + rt().spaces.size());
    rt().spaces.push_back(kind);
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL create_reference_space(XrSession, const XrReferenceSpaceCreateInfo* info, XrSpace* out) {
    if (!typed(info, XR_TYPE_REFERENCE_SPACE_CREATE_INFO)) return XR_ERROR_VALIDATION_FAILURE;
    // Every type other than VIEW, such as LOCAL or STAGE, becomes a Reference space.
    return add_space(info->referenceSpaceType == XR_REFERENCE_SPACE_TYPE_VIEW ? SpaceKind::View : SpaceKind::Reference,
                     out);
}

XRAPI_ATTR XrResult XRAPI_CALL create_action_space(XrSession, const XrActionSpaceCreateInfo* info, XrSpace* out) {
    if (!typed(info, XR_TYPE_ACTION_SPACE_CREATE_INFO)) return XR_ERROR_VALIDATION_FAILURE;
    // The hand comes from the subaction path alone: any path but the left hand's, the null path
    // included, gives the right hand. The action itself is not looked at.
    return add_space(info->subactionPath == kLeftHandPath ? SpaceKind::LeftAim : SpaceKind::RightAim, out);
}

// Destroying a space, swapchain, action or action set only checks the handle.
template <typename H>
XRAPI_ATTR XrResult XRAPI_CALL destroy_handle(H h) {
    // The swapchain slot and its textures therefore outlive xrDestroySwapchain and go with the
    // session, and the indices behind the other handles stay put.
    return h == XR_NULL_HANDLE ? XR_ERROR_HANDLE_INVALID : XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL enumerate_swapchain_formats(XrSession session, uint32_t capacity, uint32_t* count,
                                                            int64_t* formats) {
    if (session == XR_NULL_HANDLE) return XR_ERROR_VALIDATION_FAILURE;
    const XrResult r = enumerate_count(capacity, count, 2, formats != nullptr);
    if (r != XR_SUCCESS || capacity == 0) return r;
    // sRGB is listed first, the place for the preferred format. create_swapchain accepts these
    // same two, so the lists must change together.
    formats[0] = kSRGB8Alpha8;
    formats[1] = kRGBA8;
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL create_swapchain(XrSession, const XrSwapchainCreateInfo* info, XrSwapchain* out) {
    if (!typed(info, XR_TYPE_SWAPCHAIN_CREATE_INFO) || out == nullptr) return XR_ERROR_VALIDATION_FAILURE;
    // Each side must lie within 1..4096, the maximum reported with the view configuration. A bad
    // size and an unknown format return the same error.
    if (info->width < 1 || info->height < 1 || info->width > static_cast<uint32_t>(kMaxImageSide) ||
        info->height > static_cast<uint32_t>(kMaxImageSide) || (info->format != kSRGB8Alpha8 && info->format != kRGBA8))
        return XR_ERROR_SWAPCHAIN_FORMAT_UNSUPPORTED;
    SwapchainSlot s;
    s.width = static_cast<int32_t>(info->width);
    s.height = static_cast<int32_t>(info->height);
    s.format = info->format;
    // The textures belong to the caller's current GL context. Each has immutable storage with one
    // level, so its size and format are fixed from here on.
    glGenTextures(kImagesPerSwapchain, s.gl_images);
    for (GLuint t : s.gl_images) {
        glBindTexture(GL_TEXTURE_2D, t);
        glTexStorage2D(GL_TEXTURE_2D, 1, static_cast<GLenum>(s.format), s.width, s.height);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    *out = reinterpret_cast<XrSwapchain>(kFirstSwapchain + rt().swapchains.size());
    // The slot is copied in along with its texture names, and the vector's copy is the one
    // destroy_session deletes. The handle above was taken from the size before this push.
    rt().swapchains.push_back(s);
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL enumerate_swapchain_images(XrSwapchain swapchain, uint32_t capacity, uint32_t* count,
                                                           XrSwapchainImageBaseHeader* images) {
    if (count == nullptr) return XR_ERROR_VALIDATION_FAILURE;
    const SwapchainSlot* s = find_swapchain(swapchain);
    if (s == nullptr) return XR_ERROR_HANDLE_INVALID;
    const XrResult r = enumerate_count(capacity, count, kImagesPerSwapchain, images != nullptr);
    if (r != XR_SUCCESS || capacity == 0) return r;
    // The caller passes an array of the GL image struct through its base header type, so it must
    // be cast back before indexing: the elements are larger than the header. The type of each is
    // checked before it is written.
    auto* gl = reinterpret_cast<XrSwapchainImageOpenGLKHR*>(images);
    for (uint32_t i = 0; i < kImagesPerSwapchain; ++i) {
        if (gl[i].type != XR_TYPE_SWAPCHAIN_IMAGE_OPENGL_KHR) return XR_ERROR_VALIDATION_FAILURE;
        gl[i].image = s->gl_images[i];
    }
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL acquire_swapchain_image(XrSwapchain swapchain, const XrSwapchainImageAcquireInfo* info,
                                                        uint32_t* index) {
    if (index == nullptr || (info != nullptr && info->type != XR_TYPE_SWAPCHAIN_IMAGE_ACQUIRE_INFO))
        return XR_ERROR_VALIDATION_FAILURE;
    SwapchainSlot* s = find_swapchain(swapchain);
    if (s == nullptr) return XR_ERROR_HANDLE_INVALID;
    // One image may be out at a time for each swapchain; a second acquire needs the release first.
    if (s->acquired) return XR_ERROR_CALL_ORDER_INVALID;
    s->acquired = true;
    s->waited = false;
    // Successive acquires hand out 0, 1, 2, 0 and so on. The order depends on the acquires alone,
    // not on which frames were ended.
    s->current_image = s->next_image % kImagesPerSwapchain;
    s->next_image = (s->next_image + 1) % kImagesPerSwapchain;
    *index = s->current_image;
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL wait_swapchain_image(XrSwapchain swapchain, const XrSwapchainImageWaitInfo* info) {
    // The wait info is required here, unlike in acquire and release, where null is allowed.
    if (!typed(info, XR_TYPE_SWAPCHAIN_IMAGE_WAIT_INFO)) return XR_ERROR_VALIDATION_FAILURE;
    SwapchainSlot* s = find_swapchain(swapchain);
    if (s == nullptr) return XR_ERROR_HANDLE_INVALID;
    if (!s->acquired) return XR_ERROR_CALL_ORDER_INVALID;
    // Returns at once whatever the timeout, and merely notes that the wait took place, which the
    // release insists on.
    s->waited = true;
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL release_swapchain_image(XrSwapchain swapchain, const XrSwapchainImageReleaseInfo* info) {
    if (info != nullptr && info->type != XR_TYPE_SWAPCHAIN_IMAGE_RELEASE_INFO) return XR_ERROR_VALIDATION_FAILURE;
    SwapchainSlot* s = find_swapchain(swapchain);
    if (s == nullptr) return XR_ERROR_HANDLE_INVALID;
    // A release without a wait is refused and changes nothing, so the client can still wait and
    // then release.
    if (!s->acquired || !s->waited) return XR_ERROR_CALL_ORDER_INVALID;
    s->acquired = s->waited = false;
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL poll_event(XrInstance instance, XrEventDataBuffer* buffer) {
    if (instance == XR_NULL_HANDLE || !typed(buffer, XR_TYPE_EVENT_DATA_BUFFER)) return XR_ERROR_VALIDATION_FAILURE;
    MockOpenXrRuntime& m = rt();
    if (m.pending_states.empty()) return XR_EVENT_UNAVAILABLE;
    // The state changes at the moment the event is handed over, one per call. After begin_session
    // it takes three more polls to reach FOCUSED, provided the earlier events have been read.
    m.session_state = m.pending_states.front();
    m.pending_states.pop_front();
    auto* e = reinterpret_cast<XrEventDataSessionStateChanged*>(buffer);
    *e = XrEventDataSessionStateChanged{XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED, nullptr,
                                        reinterpret_cast<XrSession>(kSession), m.session_state, m.display_time_ns};
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL wait_frame(XrSession session, const XrFrameWaitInfo* info, XrFrameState* state) {
    if (session == XR_NULL_HANDLE || !typed(state, XR_TYPE_FRAME_STATE) ||
        (info != nullptr && info->type != XR_TYPE_FRAME_WAIT_INFO))
        return XR_ERROR_VALIDATION_FAILURE;
    MockOpenXrRuntime& m = rt();
    if (!m.session_running) return XR_ERROR_SESSION_NOT_RUNNING;
    // At 72 Hz the period is 13,888,889 ns. The call does not sleep: time is a counter that moves
    // by one period per wait, so runs go as fast as the client does and repeat exactly.
    const int64_t period = std::llround(1e9 / std::max(m.display_refresh_hz, kMinPeriodRefresh_hz));
    // Two periods ahead of the clock as it stood before this frame's advance: the first frame at
    // 72 Hz is predicted for 1,027,777,778 ns.
    state->predictedDisplayTime = m.display_time_ns + 2 * period;
    state->predictedDisplayPeriod = period;
    m.display_time_ns += period;
    // Applied before the counter moves, so the first wait handles steps for frame 0. Poses and
    // samples thus change here, between frames, and the locate and action calls of one frame agree
    // with each other.
    apply_due_steps();
    ++m.frames_waited;
    state->shouldRender =
        m.session_state == XR_SESSION_STATE_VISIBLE || m.session_state == XR_SESSION_STATE_FOCUSED ? XR_TRUE : XR_FALSE;
    m.frame_waited = true;
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL begin_frame(XrSession session, const XrFrameBeginInfo* info) {
    if (session == XR_NULL_HANDLE) return XR_ERROR_HANDLE_INVALID;
    if (info != nullptr && info->type != XR_TYPE_FRAME_BEGIN_INFO) return XR_ERROR_VALIDATION_FAILURE;
    MockOpenXrRuntime& m = rt();
    if (!m.session_running) return XR_ERROR_SESSION_NOT_RUNNING;
    if (!m.frame_waited) return XR_ERROR_CALL_ORDER_INVALID;
    // Spent here, so each begin needs a wait of its own.
    m.frame_waited = false;
    m.frame_begun = true;
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL locate_views(XrSession session, const XrViewLocateInfo* info, XrViewState* state,
                                             uint32_t capacity, uint32_t* count, XrView* views) {
    if (session == XR_NULL_HANDLE || !typed(info, XR_TYPE_VIEW_LOCATE_INFO) || !typed(state, XR_TYPE_VIEW_STATE))
        return XR_ERROR_VALIDATION_FAILURE;
    const XrResult r = enumerate_count(capacity, count, 2, views != nullptr);
    if (r != XR_SUCCESS || capacity == 0) return r;
    state->viewStateFlags = XR_VIEW_STATE_ORIENTATION_VALID_BIT | XR_VIEW_STATE_POSITION_VALID_BIT |
                            XR_VIEW_STATE_ORIENTATION_TRACKED_BIT | XR_VIEW_STATE_POSITION_TRACKED_BIT;
    // The pose is the one in force since the last wait; the requested display time plays no part.
    const XrQuaternionf q = normalised(rt().head.orientation);
    // The head's own x axis, pointing to its right, along which the eyes are set apart.
    const XrVector3f r1 = rotate(q, {1, 0, 0});
    const XrVector3f& p = rt().head.position;
    const float half = kIpd_m / 2;
    for (uint32_t i = 0; i < 2; ++i) {
        if (views[i].type != XR_TYPE_VIEW) return XR_ERROR_VALIDATION_FAILURE;
        // Half the eye distance to each side, 0.0315 m. With the starting head pose the left eye
        // is at (-0.0315, 1.62, 0) and the right at (0.0315, 1.62, 0); both look the same way.
        const float s = i == 0 ? -half : half;
        views[i].pose = {q, {p.x + r1.x * s, p.y + r1.y * s, p.z + r1.z * s}};
        views[i].fov = i == 0 ? kLeftFov : kRightFov;
    }
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL end_frame(XrSession session, const XrFrameEndInfo* info) {
    if (session == XR_NULL_HANDLE || !typed(info, XR_TYPE_FRAME_END_INFO)) return XR_ERROR_VALIDATION_FAILURE;
    MockOpenXrRuntime& m = rt();
    if (!m.frame_begun) return XR_ERROR_CALL_ORDER_INVALID;
    // Every image must be released before the frame ends. This return leaves frame_begun set, so
    // the client can release the image and call again.
    for (const SwapchainSlot& s : m.swapchains)
        if (s.acquired) return XR_ERROR_CALL_ORDER_INVALID;
    // The first layer alone is examined. A frame without layers, or whose first layer is of
    // another kind, still ends normally and is counted, but cannot be captured.
    const XrCompositionLayerProjection* layer =
        info->layerCount > 0 && info->layers != nullptr
            ? reinterpret_cast<const XrCompositionLayerProjection*>(info->layers[0])
            : nullptr;
    const bool projection = layer != nullptr && layer->type == XR_TYPE_COMPOSITION_LAYER_PROJECTION &&
                            layer->viewCount == 2 && layer->views != nullptr;
    // The frame is over from here on, even when its views are refused.
    m.frame_begun = false;
    if (projection)
        for (uint32_t i = 0; i < 2; ++i)
            if (layer->views[i].type != XR_TYPE_COMPOSITION_LAYER_PROJECTION_VIEW) return XR_ERROR_VALIDATION_FAILURE;
    // Counted after the view check, so a frame refused there does not bring the capture nearer.
    ++m.frames_ended;
    // The comparison is >= because the chosen frame may carry no projection layer; the next one
    // that does is taken instead.
    if (projection && !m.captured && !m.capture_dir.empty() && m.frames_ended >= static_cast<uint64_t>(m.capture_frame)) {
        m.captured = true;
        // Reads each swapchain's most recently acquired image, whole. An eye whose swapchain
        // handle is unknown is skipped.
        for (uint32_t i = 0; i < 2; ++i)
            if (const SwapchainSlot* s = find_swapchain(layer->views[i].subImage.swapchain)) write_eye_png(int(i), *s);
        std::printf("[mock-openxr] frame %llu captured\n", static_cast<unsigned long long>(m.frames_ended));
        std::fflush(stdout);
    }
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL string_to_path(XrInstance instance, const char* s, XrPath* out) {
    if (instance == XR_NULL_HANDLE || s == nullptr || out == nullptr) return XR_ERROR_VALIDATION_FAILURE;
    *out = path_atom(s);
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL create_action_set(XrInstance, const XrActionSetCreateInfo* info, XrActionSet* out) {
    // Every action set gets the same handle, as the sets are not told apart anywhere.
    if (!typed(info, XR_TYPE_ACTION_SET_CREATE_INFO) || out == nullptr) return XR_ERROR_VALIDATION_FAILURE;
    *out = reinterpret_cast<XrActionSet>(kActionSet);
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL create_action(XrActionSet, const XrActionCreateInfo* info, XrAction* out) {
    if (!typed(info, XR_TYPE_ACTION_CREATE_INFO) || out == nullptr) return XR_ERROR_VALIDATION_FAILURE;
    uint64_t id = kUnknownAction;
    // The comparison is bounded by the size of the name field. An unlisted name still succeeds and
    // gets kUnknownAction, which the boolean and float reads answer with "not pressed" and 0.
    for (size_t i = 0; i < std::size(kActionNames); ++i)
        if (std::strncmp(info->actionName, kActionNames[i], sizeof info->actionName) == 0) id = kFirstAction + i;
    *out = reinterpret_cast<XrAction>(id);
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL suggest_bindings(XrInstance instance, const XrInteractionProfileSuggestedBinding* s) {
    // The suggested profile and its bindings are accepted without being read: inputs are tied to
    // actions by name, in create_action.
    return instance != XR_NULL_HANDLE && typed(s, XR_TYPE_INTERACTION_PROFILE_SUGGESTED_BINDING)
               ? XR_SUCCESS
               : XR_ERROR_VALIDATION_FAILURE;
}

XRAPI_ATTR XrResult XRAPI_CALL attach_action_sets(XrSession session, const XrSessionActionSetsAttachInfo* info) {
    return session != XR_NULL_HANDLE && typed(info, XR_TYPE_SESSION_ACTION_SETS_ATTACH_INFO)
               ? XR_SUCCESS
               : XR_ERROR_VALIDATION_FAILURE;
}

XRAPI_ATTR XrResult XRAPI_CALL sync_actions(XrSession session, const XrActionsSyncInfo* info) {
    if (session == XR_NULL_HANDLE || !typed(info, XR_TYPE_ACTIONS_SYNC_INFO)) return XR_ERROR_VALIDATION_FAILURE;
    // XR_SESSION_NOT_FOCUSED is a success code in OpenXR, so clients must compare the value rather
    // than test for failure. No input is copied here; the state calls read the controllers
    // directly.
    return rt().session_state == XR_SESSION_STATE_FOCUSED ? XR_SUCCESS : XR_SESSION_NOT_FOCUSED;
}

constexpr XrSpaceLocationFlags kAllLocationBits =
    XR_SPACE_LOCATION_ORIENTATION_VALID_BIT | XR_SPACE_LOCATION_POSITION_VALID_BIT |
    XR_SPACE_LOCATION_ORIENTATION_TRACKED_BIT | XR_SPACE_LOCATION_POSITION_TRACKED_BIT;

// An aim space locates its hand (nothing while the hand is not tracked,
// with its velocities when asked); every other space locates the head.
XRAPI_ATTR XrResult XRAPI_CALL locate_space(XrSpace space, XrSpace base, XrTime, XrSpaceLocation* location) {
    if (space == XR_NULL_HANDLE || base == XR_NULL_HANDLE || !typed(location, XR_TYPE_SPACE_LOCATION))
        return XR_ERROR_VALIDATION_FAILURE;
    const uint64_t h = reinterpret_cast<uint64_t>(space);
    // Wraps to a large number when the handle lies below the base, which is why the next line
    // tests h before it uses n as an index.
    const size_t n = h - kFirstSpace;
    const bool hand = h >= kFirstSpace && n < rt().spaces.size() &&
                      (rt().spaces[n] == SpaceKind::LeftAim || rt().spaces[n] == SpaceKind::RightAim);
    // Also the path for a handle that names no known space.
    if (!hand) {
        location->locationFlags = kAllLocationBits;
        location->pose = {normalised(rt().head.orientation), rt().head.position};
        return XR_SUCCESS;
    }
    const VrControllerSample& c = rt().controllers[rt().spaces[n] == SpaceKind::LeftAim ? 0 : 1];
    location->locationFlags = c.valid != 0 ? kAllLocationBits : 0;
    // An untracked hand is still a successful call. The flags are zero and the pose is left
    // unwritten, so callers must look at the flags first.
    if (c.valid == 0) return XR_SUCCESS;
    const float* q = c.orientation;
    location->pose = {normalised({q[0], q[1], q[2], q[3]}), {c.position[0], c.position[1], c.position[2]}};
    auto* v = static_cast<XrSpaceVelocity*>(location->next);
    // Velocities are written if the first chained record asks for them; with nothing chained the
    // pointer is null and typed turns it away.
    if (typed(v, XR_TYPE_SPACE_VELOCITY)) {
        v->velocityFlags = XR_SPACE_VELOCITY_LINEAR_VALID_BIT | XR_SPACE_VELOCITY_ANGULAR_VALID_BIT;
        v->linearVelocity = {c.linear_velocity[0], c.linear_velocity[1], c.linear_velocity[2]};
        v->angularVelocity = {c.angular_velocity[0], c.angular_velocity[1], c.angular_velocity[2]};
    }
    return XR_SUCCESS;
}

// The hand an action state is read for: the left hand's path, else the right.
const VrControllerSample* checked_hand(const XrActionStateGetInfo* info, const void* state, XrStructureType state_type) {
    if (!typed(info, XR_TYPE_ACTION_STATE_GET_INFO) || state == nullptr ||
        static_cast<const XrBaseOutStructure*>(state)->type != state_type)
        return nullptr;
    // The pointer goes into the runtime's live samples, so its values change with the next step or
    // reset.
    return &rt().controllers[info->subactionPath == kLeftHandPath ? 0 : 1];
}

uint64_t action_id(XrAction a) { return reinterpret_cast<uint64_t>(a); }

// The offsets are positions in kActionNames. The pose, thumbstick and haptic actions need no
// constant, because the calls that serve them do not compare the action.
constexpr uint64_t kTriggerAction = kFirstAction + 1, kGripAction = kFirstAction + 2;
constexpr uint64_t kPrimaryAction = kFirstAction + 4, kSecondaryAction = kFirstAction + 5;
constexpr uint64_t kThumbClickAction = kFirstAction + 6;

XRAPI_ATTR XrResult XRAPI_CALL get_action_boolean(XrSession, const XrActionStateGetInfo* info,
                                                   XrActionStateBoolean* state) {
    const VrControllerSample* c = checked_hand(info, state, XR_TYPE_ACTION_STATE_BOOLEAN);
    if (c == nullptr) return XR_ERROR_VALIDATION_FAILURE;
    const uint64_t a = action_id(info->action);
    // Any action other than the three buttons reads as released, even one that exists, such as
    // "trigger".
    const uint8_t on = a == kPrimaryAction ? c->primary : a == kSecondaryAction ? c->secondary
                                                      : a == kThumbClickAction  ? c->thumb_click
                                                                                : 0;
    state->currentState = on != 0 ? XR_TRUE : XR_FALSE;
    state->isActive = c->valid != 0 ? XR_TRUE : XR_FALSE;
    return XR_SUCCESS;
}
XRAPI_ATTR XrResult XRAPI_CALL get_action_float(XrSession, const XrActionStateGetInfo* info, XrActionStateFloat* state) {
    const VrControllerSample* c = checked_hand(info, state, XR_TYPE_ACTION_STATE_FLOAT);
    if (c == nullptr) return XR_ERROR_VALIDATION_FAILURE;
    const uint64_t a = action_id(info->action);
    // The analogue values go out as the sample holds them; an action other than trigger or grip
    // reads 0.
    state->currentState = a == kTriggerAction ? c->trigger : a == kGripAction ? c->grip : 0.0f;
    state->isActive = c->valid != 0 ? XR_TRUE : XR_FALSE;
    return XR_SUCCESS;
}
XRAPI_ATTR XrResult XRAPI_CALL get_action_vector2f(XrSession, const XrActionStateGetInfo* info,
                                                    XrActionStateVector2f* state) {
    const VrControllerSample* c = checked_hand(info, state, XR_TYPE_ACTION_STATE_VECTOR2F);
    if (c == nullptr) return XR_ERROR_VALIDATION_FAILURE;
    // There is one stick per hand, so the action is not compared and the hand alone decides.
    state->currentState = {c->thumbstick[0], c->thumbstick[1]};
    state->isActive = c->valid != 0 ? XR_TRUE : XR_FALSE;
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL apply_haptic(XrSession session, const XrHapticActionInfo* info,
                                             const XrHapticBaseHeader* h) {
    if (session == XR_NULL_HANDLE || !typed(info, XR_TYPE_HAPTIC_ACTION_INFO) || !typed(h, XR_TYPE_HAPTIC_VIBRATION))
        return XR_ERROR_VALIDATION_FAILURE;
    // The cast relies on the type check above. Any path but the left hand's is logged as the right
    // hand, and the action is not compared.
    record_haptic(info->subactionPath == kLeftHandPath ? 0 : 1, *reinterpret_cast<const XrHapticVibration*>(h));
    return XR_SUCCESS;
}
XRAPI_ATTR XrResult XRAPI_CALL stop_haptic(XrSession session, const XrHapticActionInfo* info) {
    // Nothing is really playing, so there is nothing to stop; pulses already logged keep the
    // duration they were asked for.
    return session != XR_NULL_HANDLE && typed(info, XR_TYPE_HAPTIC_ACTION_INFO) ? XR_SUCCESS
                                                                                 : XR_ERROR_VALIDATION_FAILURE;
}

XRAPI_ATTR XrResult XRAPI_CALL enumerate_refresh_rates(XrSession session, uint32_t capacity, uint32_t* count,
                                                        float* rates) {
    if (session == XR_NULL_HANDLE) return XR_ERROR_VALIDATION_FAILURE;
    const XrResult r = enumerate_count(capacity, count, std::size(kRefreshRates_hz), rates != nullptr);
    if (r != XR_SUCCESS || capacity == 0) return r;
    std::copy(std::begin(kRefreshRates_hz), std::end(kRefreshRates_hz), rates);
    return XR_SUCCESS;
}
XRAPI_ATTR XrResult XRAPI_CALL get_refresh_rate(XrSession session, float* hz) {
    if (session == XR_NULL_HANDLE || hz == nullptr) return XR_ERROR_VALIDATION_FAILURE;
    *hz = rt().display_refresh_hz;
    return XR_SUCCESS;
}
XRAPI_ATTR XrResult XRAPI_CALL request_refresh_rate(XrSession session, float hz) {
    if (session == XR_NULL_HANDLE) return XR_ERROR_HANDLE_INVALID;
    // Zero means no preference in the refresh rate extension, and this runtime answers it with 90
    // Hz.
    if (hz == 0.0f) hz = kDefaultRefresh_hz;
    bool listed = false;
    // A NaN fails every comparison and is refused along with unlisted rates.
    for (float r : kRefreshRates_hz) listed = listed || std::fabs(hz - r) <= kRefreshTolerance_hz;
    if (!listed) return XR_ERROR_DISPLAY_REFRESH_RATE_UNSUPPORTED_FB;
    // Takes effect with the next wait_frame: at 120 Hz the clock then advances by 8,333,333 ns per
    // frame.
    rt().display_refresh_hz = hz;
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL create_foveation_profile(XrSession session, const XrFoveationProfileCreateInfoFB* info,
                                                         XrFoveationProfileFB* out) {
    if (session == XR_NULL_HANDLE || !typed(info, XR_TYPE_FOVEATION_PROFILE_CREATE_INFO_FB) || out == nullptr)
        return XR_ERROR_VALIDATION_FAILURE;
    // Without a level record first in the chain the slot keeps its zeros, which makes a profile of
    // level 0 with no offset.
    FoveationSlot slot;
    const auto* level = static_cast<const XrFoveationLevelProfileCreateInfoFB*>(info->next);
    if (typed(level, XR_TYPE_FOVEATION_LEVEL_PROFILE_CREATE_INFO_FB)) {
        slot.level = level->level;
        slot.vertical_offset = level->verticalOffset;
        slot.dynamic = level->dynamic;
    }
    *out = reinterpret_cast<XrFoveationProfileFB>(kFirstFoveationProfile + rt().foveation_profiles.size());
    rt().foveation_profiles.push_back(slot);
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL update_swapchain(XrSwapchain swapchain, const XrSwapchainStateBaseHeaderFB* state) {
    if (swapchain == XR_NULL_HANDLE || state == nullptr) return XR_ERROR_VALIDATION_FAILURE;
    if (state->type != XR_TYPE_SWAPCHAIN_STATE_FOVEATION_FB || find_swapchain(swapchain) == nullptr)
        return XR_ERROR_HANDLE_INVALID;
    MockOpenXrRuntime& m = rt();
    const uint64_t p = reinterpret_cast<uint64_t>(reinterpret_cast<const XrSwapchainStateFoveationFB*>(state)->profile);
    // A profile handle outside the known range leaves the record as it was, and the call still
    // succeeds.
    if (p >= kFirstFoveationProfile && p - kFirstFoveationProfile < m.foveation_profiles.size()) {
        const FoveationSlot& f = m.foveation_profiles[p - kFirstFoveationProfile];
        // Kept once for the runtime, not per swapchain: the last update stands, and applying a
        // profile to two swapchains counts as two updates.
        m.foveation_level = f.level;
        m.foveation_vertical_offset = f.vertical_offset;
        ++m.foveation_updates;
    }
    return XR_SUCCESS;
}

struct NamedEntry {
    const char* name;
    PFN_xrVoidFunction fn;
};

// Casts an entry point to OpenXR's generic function type. The caller must cast it back to the
// function's real type before calling it.
template <typename F>
PFN_xrVoidFunction entry(F f) {
    return reinterpret_cast<PFN_xrVoidFunction>(f);
}

// The calls the runtime answers; a new one becomes reachable by being listed here. The cast in
// entry() hides the signature from the compiler, so each name must be paired by hand with a
// function of exactly that call's type.
const NamedEntry kEntries[] = {
    {"xrGetInstanceProcAddr", entry(&get_instance_proc_addr)},
    {"xrEnumerateInstanceExtensionProperties", entry(&enumerate_instance_extensions)},
    {"xrCreateInstance", entry(&create_instance)},
    {"xrDestroyInstance", entry(&destroy_instance)},
    {"xrGetSystem", entry(&get_system)},
    {"xrEnumerateViewConfigurationViews", entry(&enumerate_view_configuration_views)},
    {"xrGetOpenGLGraphicsRequirementsKHR", entry(&get_opengl_requirements)},
    {"xrCreateSession", entry(&create_session)},
    {"xrDestroySession", entry(&destroy_session)},
    {"xrBeginSession", entry(&begin_session)},
    {"xrEndSession", entry(&end_session)},
    {"xrCreateReferenceSpace", entry(&create_reference_space)},
    {"xrDestroySpace", entry(&destroy_handle<XrSpace>)},
    {"xrEnumerateSwapchainFormats", entry(&enumerate_swapchain_formats)},
    {"xrCreateSwapchain", entry(&create_swapchain)},
    {"xrDestroySwapchain", entry(&destroy_handle<XrSwapchain>)},
    {"xrEnumerateSwapchainImages", entry(&enumerate_swapchain_images)},
    {"xrAcquireSwapchainImage", entry(&acquire_swapchain_image)},
    {"xrWaitSwapchainImage", entry(&wait_swapchain_image)},
    {"xrReleaseSwapchainImage", entry(&release_swapchain_image)},
    {"xrPollEvent", entry(&poll_event)},
    {"xrWaitFrame", entry(&wait_frame)},
    {"xrBeginFrame", entry(&begin_frame)},
    {"xrLocateViews", entry(&locate_views)},
    {"xrEndFrame", entry(&end_frame)},
    {"xrStringToPath", entry(&string_to_path)},
    {"xrCreateActionSet", entry(&create_action_set)},
    {"xrDestroyActionSet", entry(&destroy_handle<XrActionSet>)},
    {"xrCreateAction", entry(&create_action)},
    {"xrDestroyAction", entry(&destroy_handle<XrAction>)},
    {"xrSuggestInteractionProfileBindings", entry(&suggest_bindings)},
    {"xrAttachSessionActionSets", entry(&attach_action_sets)},
    {"xrCreateActionSpace", entry(&create_action_space)},
    {"xrSyncActions", entry(&sync_actions)},
    {"xrLocateSpace", entry(&locate_space)},
    {"xrGetActionStateBoolean", entry(&get_action_boolean)},
    {"xrGetActionStateFloat", entry(&get_action_float)},
    {"xrGetActionStateVector2f", entry(&get_action_vector2f)},
    {"xrApplyHapticFeedback", entry(&apply_haptic)},
    {"xrStopHapticFeedback", entry(&stop_haptic)},
    {"xrEnumerateDisplayRefreshRatesFB", entry(&enumerate_refresh_rates)},
    {"xrGetDisplayRefreshRateFB", entry(&get_refresh_rate)},
    {"xrRequestDisplayRefreshRateFB", entry(&request_refresh_rate)},
    {"xrCreateFoveationProfileFB", entry(&create_foveation_profile)},
    {"xrDestroyFoveationProfileFB", entry(&destroy_handle<XrFoveationProfileFB>)},
    {"xrUpdateSwapchainFB", entry(&update_swapchain)},
};

// The instance is ignored, so names can be looked up before one exists, as a client must do to
// reach xrCreateInstance.
XRAPI_ATTR XrResult XRAPI_CALL get_instance_proc_addr(XrInstance, const char* name, PFN_xrVoidFunction* fn) {
    if (name == nullptr || fn == nullptr) return XR_ERROR_VALIDATION_FAILURE;
    *fn = nullptr;
    for (const NamedEntry& e : kEntries)
        if (std::strcmp(e.name, name) == 0) {
            *fn = e.fn;
            return XR_SUCCESS;
        }
    // The output was set to null before the search, so an unknown name leaves no stale pointer
    // behind.
    return XR_ERROR_FUNCTION_UNSUPPORTED;
}

}  // namespace

// The one address a caller needs: every other entry point is found by name through it. It has to
// be cast back to the type of xrGetInstanceProcAddr before use.
void* mock_openxr_entry_point() { return reinterpret_cast<void*>(&get_instance_proc_addr); }

void mock_openxr_reset() {
    MockOpenXrRuntime& m = rt();
    // Closed before the assignment below, which would overwrite the last pointer to the open file.
    if (m.haptic_file != nullptr) std::fclose(m.haptic_file);
    m = MockOpenXrRuntime{};
}

// Holds until a script step moves the head or the state is reset. Since create_instance resets,
// call this after the instance has been created.
void mock_openxr_set_head_pose(const Vec3& position, const Quat& orientation) { set_head_pose(position, orientation); }

}  // namespace tw::vr
