// The OpenXR host (see openxr_host.h). Every OpenXR result is judged by its
// sign: negative is a failure, every other code passes.
#include "client/vr/openxr_host.h"

#include "client/platform/gfx.h"
#include "client/vr/mock_openxr_runtime.h"

#include <epoxy/gl.h>
#include <epoxy/glx.h>

#define XR_NO_PROTOTYPES
#define XR_USE_GRAPHICS_API_OPENGL
#define XR_USE_PLATFORM_XLIB
#include <openxr/openxr.h>
#include <openxr/openxr_platform.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace tw::vr {
namespace xr {

// Brings up a stereo OpenXR session over the caller's GLX context and then runs it frame by frame.
// init goes through the loader, instance, session, actions and swapchains in that order, since
// each stage uses handles stored by the one before, and may start over on the in-process mock.
// After that begin_stereo_frame polls events, waits for the runtime, reads head and hands and
// acquires the eye images, and end_stereo_frame releases those images and submits what was drawn.
// Runtime calls go through one table of resolved function pointers, and handles are kept as plain
// 64-bit numbers in which 0 means none. shutdown undoes everything in reverse and also serves as
// the cleanup for a failed init.
#define TW_XR_FUNCTIONS(X)                                                                                    \
    X(xrEnumerateInstanceExtensionProperties) X(xrCreateInstance) X(xrDestroyInstance) X(xrGetSystem)         \
    X(xrEnumerateViewConfigurationViews) X(xrGetOpenGLGraphicsRequirementsKHR) X(xrCreateSession)            \
    X(xrDestroySession) X(xrBeginSession) X(xrEndSession) X(xrCreateReferenceSpace) X(xrDestroySpace)        \
    X(xrEnumerateSwapchainFormats) X(xrCreateSwapchain) X(xrDestroySwapchain) X(xrEnumerateSwapchainImages)  \
    X(xrAcquireSwapchainImage) X(xrWaitSwapchainImage) X(xrReleaseSwapchainImage) X(xrPollEvent)             \
    X(xrWaitFrame) X(xrBeginFrame) X(xrLocateViews) X(xrEndFrame) X(xrStringToPath) X(xrCreateActionSet)     \
    X(xrDestroyActionSet) X(xrCreateAction) X(xrDestroyAction) X(xrSuggestInteractionProfileBindings)        \
    X(xrAttachSessionActionSets) X(xrCreateActionSpace) X(xrSyncActions) X(xrLocateSpace)                    \
    X(xrGetActionStateBoolean) X(xrGetActionStateFloat) X(xrGetActionStateVector2f)                          \
    X(xrApplyHapticFeedback) X(xrStopHapticFeedback) X(xrEnumerateDisplayRefreshRatesFB)                     \
    X(xrGetDisplayRefreshRateFB) X(xrRequestDisplayRefreshRateFB) X(xrCreateFoveationProfileFB)                 \
    X(xrDestroyFoveationProfileFB) X(xrUpdateSwapchainFB)

// The dispatch table. Since XR_NO_PROTOTYPES is defined, no OpenXR function can be called by its
// bare name, so a call needs a resolved pointer from here. A null member means the function is not
// available.
struct OpenXrApi {
    // Stands outside the function list because it is the root: it comes from dlsym or from the
    // mock, and the other members are resolved through it.
    PFN_xrGetInstanceProcAddr xrGetInstanceProcAddr = nullptr;
#define TW_XR_MEMBER(name) PFN_##name name = nullptr;
    // The same list declares the members here and resolves them in init_instance, so a function
    // added to TW_XR_FUNCTIONS gets both at once. If the host can't work without it, it must also
    // join the core test there; otherwise its caller has to test it for null.
    TW_XR_FUNCTIONS(TW_XR_MEMBER)
#undef TW_XR_MEMBER
};

}  // namespace xr

namespace {

// The one extension init insists on: without it a runtime cannot take the GLX binding that
// xrCreateSession is given.
constexpr const char* kGlExtension = XR_KHR_OPENGL_ENABLE_EXTENSION_NAME;
// Optional: when it is not listed the host still starts, and request_display_refresh_rate returns
// false.
constexpr const char* kRefreshRateExtension = XR_FB_DISPLAY_REFRESH_RATE_EXTENSION_NAME;
// Fixed foveation needs all three.
constexpr const char* kFoveationExtensions[] = {XR_FB_FOVEATION_EXTENSION_NAME,
                                                XR_FB_FOVEATION_CONFIGURATION_EXTENSION_NAME,
                                                XR_FB_SWAPCHAIN_UPDATE_STATE_EXTENSION_NAME};
// Sent as both the application and the engine version.
constexpr uint32_t kApplicationVersion = 200;
constexpr int64_t kPreferredGlFormat = 0x8C43;  // GL_SRGB8_ALPHA8
// Upper bound on a list length reported by the runtime before memory is set aside for it; used for
// swapchain formats and for display refresh rates alike.
constexpr uint32_t kMaxListedFormats = 64;
// A reported extension count above this is handled as if nothing were listed, which makes
// init_instance fail on the missing GL extension.
constexpr uint32_t kMaxExtensions = 512;
// Pulses at or below this amplitude are dropped by trigger_haptic without a call to the runtime.
constexpr float kMinHapticAmplitude = 0.001f;
constexpr float kQuarterTurn_rad = 1.5707963f;  // a field-of-view angle at or past this has no frustum

// handle and raw convert between OpenXR's handle types, which are pointers on 64-bit builds, and
// the uint64_t the host stores. 0 becomes the null handle and back, so comparing a stored value
// with 0 tells whether the object exists.
template <typename H>
H handle(uint64_t v) {
    return reinterpret_cast<H>(v);
}
template <typename H>
uint64_t raw(H h) {
    return reinterpret_cast<uint64_t>(h);
}
// Positive codes such as XR_EVENT_UNAVAILABLE or XR_TIMEOUT_EXPIRED pass too. Where such a code
// has to stop the work, compare with XR_SUCCESS itself, as poll_events does.
bool ok(XrResult r) { return r >= 0; }

// A zeroed OpenXR record of its structure type.
template <typename T>
T record(XrStructureType type, const void* next = nullptr) {
    // Value initialisation zeroes every field not set below, so flags read as "nothing valid" and
    // chained pointers as null until someone fills them.
    T v{};
    v.type = type;
    // OpenXR declares next as const void* in input records and as void* in output records; the
    // const_cast and decltype let one helper build both kinds.
    v.next = static_cast<decltype(v.next)>(const_cast<void*>(next));
    return v;
}

// Resolves one function; it counts only when the call succeeds with a pointer.
template <typename F>
void resolve(const xr::OpenXrApi& api, uint64_t instance, const char* name, F& out) {
    // Cleared first, so a failed lookup leaves null and not a pointer from an earlier runtime.
    out = nullptr;
    PFN_xrVoidFunction fn = nullptr;
    if (api.xrGetInstanceProcAddr != nullptr &&
        ok(api.xrGetInstanceProcAddr(handle<XrInstance>(instance), name, &fn)) && fn != nullptr)
        out = reinterpret_cast<F>(fn);
}

// The error text is optional for callers. It is written on failure and not cleared on success, so
// the returned bool decides, not whether the string is empty.
void set_error(std::string* error, const std::string& why) {
    if (error != nullptr) *error = why;
}

Quat quat_of(const XrQuaternionf& q) { return Quat{q.x, q.y, q.z, q.w}.normalized(); }

// A runtime's control or velocity value, made finite (0) and kept in range.
float finite_in(float v, float lo, float hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : 0.0f; }
constexpr float kMaxHandSpeed = 100.0f;  // m/s; a tracked hand never moves this fast
constexpr float kMaxHandSpin = 100.0f;   // rad/s

// Inside this namespace plain XrPosef is OpenXR's own type, while xr::XrPosef is the host's
// separate type used in StereoFrameDesc. They are distinct to the compiler, so the fields are
// copied one by one.
xr::XrPosef own_pose(const XrPosef& p) {
    return {{p.orientation.x, p.orientation.y, p.orientation.z, p.orientation.w},
            {p.position.x, p.position.y, p.position.z}};
}

// Every value of a located pose finite (a runtime's reply is not trusted);
// a degenerate orientation is no reason to refuse it.
bool pose_finite(const xr::XrPosef& p) {
    // All seven numbers are tested, because a single NaN would spread through every matrix and
    // position computed from the pose.
    const float values[] = {p.orientation.x, p.orientation.y, p.orientation.z, p.orientation.w,
                            p.position.x,    p.position.y,    p.position.z};
    return std::all_of(std::begin(values), std::end(values), [](float v) { return std::isfinite(v); });
}

Quat quat_of(const xr::XrQuaternionf& q) { return Quat{q.x, q.y, q.z, q.w}.normalized(); }

// One input or output of the controllers, with one binding path for each hand. A single action
// serves both hands; the hand is chosen by subaction path when its state is read.
struct ActionRow {
    const char* name;
    const char* localized;
    XrActionType type;
    const char* bindings[2];  // left, right
};
// The row order is a contract with the slots array in init_actions: row i's handle goes into
// slots[i]. Moving or adding a row means changing that array in the same way, or a button would be
// read through another control's action.
constexpr ActionRow kActions[] = {
    {"aim_pose", "Hand Aim Pose", XR_ACTION_TYPE_POSE_INPUT,
     {"/user/hand/left/input/aim/pose", "/user/hand/right/input/aim/pose"}},
    {"trigger", "Index Trigger", XR_ACTION_TYPE_FLOAT_INPUT,
     {"/user/hand/left/input/trigger/value", "/user/hand/right/input/trigger/value"}},
    {"grip", "Hand Grip Squeeze", XR_ACTION_TYPE_FLOAT_INPUT,
     {"/user/hand/left/input/squeeze/value", "/user/hand/right/input/squeeze/value"}},
    {"thumbstick", "Thumbstick XY", XR_ACTION_TYPE_VECTOR2F_INPUT,
     {"/user/hand/left/input/thumbstick", "/user/hand/right/input/thumbstick"}},
    {"btn_primary", "Primary A / X", XR_ACTION_TYPE_BOOLEAN_INPUT,
     {"/user/hand/left/input/x/click", "/user/hand/right/input/a/click"}},
    {"btn_secondary", "Secondary B / Y", XR_ACTION_TYPE_BOOLEAN_INPUT,
     {"/user/hand/left/input/y/click", "/user/hand/right/input/b/click"}},
    {"thumb_click", "Thumbstick Click", XR_ACTION_TYPE_BOOLEAN_INPUT,
     {"/user/hand/left/input/thumbstick/click", "/user/hand/right/input/thumbstick/click"}},
    {"haptic", "Combat Haptics", XR_ACTION_TYPE_VIBRATION_OUTPUT,
     {"/user/hand/left/output/haptic", "/user/hand/right/output/haptic"}},
};
constexpr size_t kActionCount = std::size(kActions);

}  // namespace

// Decides whether a located view can be drawn at all. Angles are in radians and may be negative,
// hence the fabs: -0.9 and 0.8 pass, while 1.6 on any side fails, since the tangent that gives a
// frustum edge has no finite value at a quarter turn.
bool openxr_view_usable(const xr::XrPosef& pose, const xr::XrFovf& fov) {
    if (!pose_finite(pose)) return false;
    for (float a : {fov.angle_left, fov.angle_right, fov.angle_up, fov.angle_down})
        if (!std::isfinite(a) || std::fabs(a) >= kQuarterTurn_rad) return false;
    return true;
}

// On refusal out is left untouched. begin_stereo_frame has just reset it, so the head then keeps
// the default values of a fresh StereoFrameDesc. The orientation flag alone admits the pose; the
// position is copied along with it.
void take_located_head(bool orientation_valid, const xr::XrPosef& pose, StereoFrameDesc& out) {
    if (!orientation_valid || !pose_finite(pose)) return;
    out.head_valid = 1;
    out.head_position = {pose.position.x, pose.position.y, pose.position.z};
    out.head_orientation = quat_of(pose.orientation);
}

// Either flag is enough to accept the hand, and both halves of the pose are then copied. This
// differs from the head, which needs its orientation. A refused pose leaves the sample as it was.
void take_located_hand(bool orientation_valid, bool position_valid, const xr::XrPosef& pose,
                       VrControllerSample& out) {
    if (!(orientation_valid || position_valid) || !pose_finite(pose)) return;
    out.valid = 1;
    out.position[0] = pose.position.x, out.position[1] = pose.position.y, out.position[2] = pose.position.z;
    const Quat q = quat_of(pose.orientation);
    out.orientation[0] = q.x, out.orientation[1] = q.y, out.orientation[2] = q.z, out.orientation[3] = q.w;
}

OpenXrHost::OpenXrHost() : api_(std::make_unique<xr::OpenXrApi>()) {}

// Handles still open are released here, so the GL context the session was made on should outlive
// the host.
OpenXrHost::~OpenXrHost() { shutdown(); }

// Opens the first library in kOpenXrLoaderNames that loads and takes its xrGetInstanceProcAddr. On
// failure nothing stays open and *error says why; init_instance may then still go on with the
// mock.
bool OpenXrHost::load_dynamic_openxr_loader(std::string* error) {
    unload_dynamic_openxr_loader();
    for (const char* name : kOpenXrLoaderNames) {
        // RTLD_NOW makes a library with unresolved symbols fail here, where the next name can be
        // tried, and not at a later call. RTLD_LOCAL keeps its symbols from serving other
        // libraries' lookups.
        loader_handle_ = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (loader_handle_ != nullptr) break;
    }
    if (loader_handle_ == nullptr) {
        set_error(error, "libopenxr_loader not installed on host");
        return false;
    }
    void* entry = ::dlsym(loader_handle_, "xrGetInstanceProcAddr");
    if (entry == nullptr) {
        // Closed before returning, so a library that lacks the entry point does not stay loaded
        // while the mock is in use.
        unload_dynamic_openxr_loader();
        set_error(error, "xrGetInstanceProcAddr missing in libopenxr_loader");
        return false;
    }
    api_->xrGetInstanceProcAddr = reinterpret_cast<PFN_xrGetInstanceProcAddr>(entry);
    return true;
}

// Returns dlclose's result, or 0 when nothing was open, as on the mock. Pointers resolved from the
// library may dangle afterwards, so shutdown calls this only after its last runtime call and then
// clears the table.
int OpenXrHost::unload_dynamic_openxr_loader() {
    if (loader_handle_ == nullptr) return 0;
    const int r = ::dlclose(loader_handle_);
    loader_handle_ = nullptr;
    return r;
}

// Steps 1 to 11: the loader, the instance with its extensions and the core functions.
bool OpenXrHost::init_instance(const OpenXrHostConfig& config, std::string* error) {
    // Checked before any library is opened: the session binding built later is a GLX one, so
    // another graphics backend can't be served by a real runtime or by the mock.
    if (config.graphics_api != VrGraphicsApi::OpenGl) {
        set_error(error, "Active graphics backend has no native OpenXR binding (requires OpenGL on this build)");
        return false;
    }
    // Step 3: the in-process mock when asked for, or when the loader cannot
    // be opened and falling back is allowed (its reason stays in *error).
    xr::OpenXrApi& a = *api_;
    // The order of the conditions matters. Asking for the mock skips the loader entirely;
    // otherwise the loader is tried first and the mock steps in only when it fails and falling
    // back is allowed. If it fails with no fallback allowed, the entry point stays null and the
    // next test ends init with the loader's reason already in *error.
    if (config.use_mock_runtime != 0 || (!load_dynamic_openxr_loader(error) && config.allow_mock_fallback != 0)) {
        using_mock_ = true;
        a.xrGetInstanceProcAddr = reinterpret_cast<PFN_xrGetInstanceProcAddr>(mock_openxr_entry_point());
    }
    if (a.xrGetInstanceProcAddr == nullptr) return false;
    // A real runtime that fails at these points hands over to the mock when allowed.
    const bool may_fall_back = !using_mock_ && config.allow_mock_fallback != 0;
    // These two are looked up with instance 0, the null handle, because they have to work before
    // an instance exists. Everything else waits until xrCreateInstance has succeeded.
    resolve(a, 0, "xrEnumerateInstanceExtensionProperties", a.xrEnumerateInstanceExtensionProperties);
    resolve(a, 0, "xrCreateInstance", a.xrCreateInstance);
    if (a.xrEnumerateInstanceExtensionProperties == nullptr || a.xrCreateInstance == nullptr) {
        set_error(error, "Failed to resolve pre-instance OpenXR entry points");
        return false;
    }
    // OpenXR's two-call pattern: the first call asks for the count, the second fills an array of
    // that size. The second call may change n, so the list is cut to the smaller of the two sizes.
    // A failure leaves it empty, which then counts as no GL support.
    uint32_t n = 0;
    std::vector<XrExtensionProperties> exts;
    if (ok(a.xrEnumerateInstanceExtensionProperties(nullptr, 0, &n, nullptr)) && n > 0 && n <= kMaxExtensions) {
        // Each element needs its type set before the call, as the runtime may check it.
        exts.assign(n, XrExtensionProperties{XR_TYPE_EXTENSION_PROPERTIES, nullptr, {}, 0});
        if (!ok(a.xrEnumerateInstanceExtensionProperties(nullptr, n, &n, exts.data()))) exts.clear();
        exts.resize(std::min<size_t>(exts.size(), n));
    }
    const auto listed = [&exts](const char* name) {
        return std::any_of(exts.begin(), exts.end(), [name](const XrExtensionProperties& e) {
            // Bounded by the size of the field, so a name without a terminating zero is not read
            // past its end.
            return std::strncmp(e.extensionName, name, sizeof e.extensionName) == 0;
        });
    };
    if (!listed(kGlExtension)) {
        // Only a mark: init acts on it once this function has returned. It stays false on the
        // mock, which is what keeps a failing mock from being retried for ever.
        fall_back_due_ = may_fall_back;
        set_error(error, std::string("Required OpenXR graphics extension not supported: ") + kGlExtension);
        return false;
    }
    std::vector<const char*> enabled{kGlExtension};
    // Both optional features are recorded here and enabled only if listed, since asking for an
    // unlisted extension makes xrCreateInstance fail.
    has_refresh_rate_ext_ = listed(kRefreshRateExtension);
    if (has_refresh_rate_ext_) enabled.push_back(kRefreshRateExtension);
    has_foveation_ext_ = std::all_of(std::begin(kFoveationExtensions), std::end(kFoveationExtensions), listed);
    if (has_foveation_ext_) enabled.insert(enabled.end(), std::begin(kFoveationExtensions), std::end(kFoveationExtensions));
    XrInstanceCreateInfo ci = record<XrInstanceCreateInfo>(XR_TYPE_INSTANCE_CREATE_INFO);
    std::snprintf(ci.applicationInfo.applicationName, sizeof ci.applicationInfo.applicationName, "TarnWick VR");
    ci.applicationInfo.applicationVersion = kApplicationVersion;
    std::snprintf(ci.applicationInfo.engineName, sizeof ci.applicationInfo.engineName, "TarnWick-Sokol-Box3D");
    ci.applicationInfo.engineVersion = kApplicationVersion;
    ci.applicationInfo.apiVersion = XR_MAKE_VERSION(1, 0, 0);
    ci.enabledExtensionCount = static_cast<uint32_t>(enabled.size());
    // Points into the vector, so enabled must not grow or go away before xrCreateInstance has run.
    ci.enabledExtensionNames = enabled.data();
    XrInstance inst = XR_NULL_HANDLE;
    if (!ok(a.xrCreateInstance(&ci, &inst)) || inst == XR_NULL_HANDLE) {
        fall_back_due_ = may_fall_back;
        set_error(error, "xrCreateInstance failed");
        return false;
    }
    // Stored at once: from here on shutdown knows there is an instance to destroy, even if a later
    // step fails.
    instance_ = raw(inst);
// Runs resolve over the whole list with the new instance, including the two functions already
// found above. A name that can't be resolved only leaves a null member; the test below decides
// which of them matter.
#define TW_XR_RESOLVE(name) resolve(a, instance_, #name, a.name);
    TW_XR_FUNCTIONS(TW_XR_RESOLVE)
#undef TW_XR_RESOLVE
    const bool core = a.xrDestroyInstance && a.xrGetSystem && a.xrEnumerateViewConfigurationViews &&
                      a.xrCreateSession && a.xrDestroySession && a.xrBeginSession && a.xrEndSession &&
                      a.xrCreateReferenceSpace && a.xrDestroySpace && a.xrEnumerateSwapchainFormats &&
                      a.xrCreateSwapchain && a.xrDestroySwapchain && a.xrEnumerateSwapchainImages &&
                      a.xrAcquireSwapchainImage && a.xrWaitSwapchainImage && a.xrReleaseSwapchainImage &&
                      a.xrPollEvent && a.xrWaitFrame && a.xrBeginFrame && a.xrLocateViews && a.xrEndFrame &&
                      a.xrStringToPath && a.xrCreateActionSet && a.xrDestroyActionSet && a.xrCreateAction &&
                      a.xrDestroyAction && a.xrSuggestInteractionProfileBindings && a.xrAttachSessionActionSets &&
                      a.xrCreateActionSpace && a.xrSyncActions && a.xrLocateSpace && a.xrGetActionStateBoolean &&
                      a.xrGetActionStateFloat && a.xrGetActionStateVector2f && a.xrApplyHapticFeedback &&
                      a.xrStopHapticFeedback;
    // Left out of the core set are the GL requirements query, which init_session tests itself, and
    // the refresh-rate and foveation functions, which are tested where they are used. A runtime
    // without those can still run the host.
    if (!core) {
        set_error(error, "Failed to resolve OpenXR 1.0 core dispatch functions");
        return false;
    }
    return true;
}

// The fixed stand-ins for missing GLX handles on the mock (never dereferenced).
namespace {
constexpr uintptr_t kGlxDisplayStandIn = 0x11D001, kGlxContextStandIn = 0x1161C01;
constexpr unsigned long kGlxDrawableStandIn = 0x11DFB01;
void* placeholder(uintptr_t value) { return reinterpret_cast<void*>(value); }
}  // namespace

// Steps 12 to 16: the system, the graphics requirements, the eye sizes, the
// session over the client's GLX context and the reference spaces.
bool OpenXrHost::init_session(const OpenXrHostConfig& config, std::string* error) {
    xr::OpenXrApi& a = *api_;
    XrSystemGetInfo sgi{XR_TYPE_SYSTEM_GET_INFO, nullptr, XR_FORM_FACTOR_HEAD_MOUNTED_DISPLAY};
    XrSystemId sys = XR_NULL_SYSTEM_ID;
    // A runtime may be installed with no headset connected, and that shows first here. It is
    // therefore the last point at which a real runtime can hand over to the mock; later failures
    // end init.
    if (!ok(a.xrGetSystem(handle<XrInstance>(instance_), &sgi, &sys)) || sys == XR_NULL_SYSTEM_ID) {
        fall_back_due_ = !using_mock_ && config.allow_mock_fallback != 0;
        set_error(error, "No OpenXR HMD system available");
        return false;
    }
    system_id_ = sys;
    // OpenXR requires this query before xrCreateSession, which otherwise fails. The version range
    // filled in beforehand is just a starting value; what counts here is that the call was made
    // and succeeded.
    XrGraphicsRequirementsOpenGLKHR req{XR_TYPE_GRAPHICS_REQUIREMENTS_OPENGL_KHR, nullptr, XR_MAKE_VERSION(3, 3, 0),
                                        XR_MAKE_VERSION(4, 6, 0)};
    if (a.xrGetOpenGLGraphicsRequirementsKHR == nullptr ||
        !ok(a.xrGetOpenGLGraphicsRequirementsKHR(handle<XrInstance>(instance_), sys, &req))) {
        set_error(error, "OpenXR graphics requirements query failed");
        return false;
    }
    uint32_t n = 0;
    XrViewConfigurationView views[2] = {record<XrViewConfigurationView>(XR_TYPE_VIEW_CONFIGURATION_VIEW),
                                         record<XrViewConfigurationView>(XR_TYPE_VIEW_CONFIGURATION_VIEW)};
    const XrViewConfigurationType stereo = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
    // The short-circuit order protects the array: the count must be exactly 2 before the second
    // call may write into views.
    if (!ok(a.xrEnumerateViewConfigurationViews(handle<XrInstance>(instance_), sys, stereo, 0, &n, nullptr)) ||
        n != 2 || !ok(a.xrEnumerateViewConfigurationViews(handle<XrInstance>(instance_), sys, stereo, 2, &n, views))) {
        set_error(error, "OpenXR stereo view configuration unavailable");
        return false;
    }
    // Brings the sample count into 1 to the limit of the first view. With a limit of 4, a request
    // for 8 gives 4 and a request for 0 gives 1; a limit of 0 or 1 always gives 1.
    const int max_samples = views[0].maxSwapchainSampleCount < 2 ? 1 : static_cast<int>(views[0].maxSwapchainSampleCount);
    sample_count_ = config.sample_count < 1 ? 1 : std::min(config.sample_count, max_samples);
    for (int e = 0; e < 2; ++e) {
        // The smaller of recommended and maximum size is taken while still unsigned. A reported
        // size too large for int32_t turns negative in the cast and is refused by the "< 1" test
        // below.
        eye_width_[e] = static_cast<int32_t>(std::min<uint32_t>(views[e].recommendedImageRectWidth, views[e].maxImageRectWidth));
        eye_height_[e] = static_cast<int32_t>(std::min<uint32_t>(views[e].recommendedImageRectHeight, views[e].maxImageRectHeight));
        if (eye_width_[e] < 1 || eye_height_[e] < 1 || eye_width_[e] > gfx::kMaxImageSide ||
            eye_height_[e] > gfx::kMaxImageSide) {
            set_error(error, "OpenXR stereo view configuration unavailable");
            return false;
        }
    }
    // On the mock with falling back allowed, a missing handle is replaced by
    // a fixed stand-in (the mock then judges the binding itself).
    const bool stand_ins = using_mock_ && config.allow_mock_fallback != 0;
    void* display = config.x11_display != nullptr || !stand_ins ? config.x11_display : placeholder(kGlxDisplayStandIn);
    void* context = config.glx_context != nullptr || !stand_ins ? config.glx_context : placeholder(kGlxContextStandIn);
    const unsigned long drawable = config.glx_drawable != 0 || !stand_ins ? config.glx_drawable : kGlxDrawableStandIn;
    if (display == nullptr || context == nullptr || drawable == 0) {
        set_error(error, "Missing native X11 Display / GLXContext / GLXDrawable for OpenXR OpenGL session");
        return false;
    }
    // Chained into the session info through its next pointer, so it has to stay alive until
    // xrCreateSession returns.
    XrGraphicsBindingOpenGLXlibKHR glx = record<XrGraphicsBindingOpenGLXlibKHR>(XR_TYPE_GRAPHICS_BINDING_OPENGL_XLIB_KHR);
    glx.xDisplay = static_cast<Display*>(display);
    glx.visualid = config.glx_visual_id;
    glx.glxFBConfig = static_cast<GLXFBConfig>(config.glx_fb_config);
    glx.glxDrawable = drawable;
    glx.glxContext = static_cast<GLXContext>(context);
    XrSessionCreateInfo sci{XR_TYPE_SESSION_CREATE_INFO, &glx, 0, sys};
    XrSession s = XR_NULL_HANDLE;
    if (!ok(a.xrCreateSession(handle<XrInstance>(instance_), &sci, &s)) || s == XR_NULL_HANDLE) {
        set_error(error, "xrCreateSession failed");
        return false;
    }
    session_ = raw(s);
    // The origin of every pose the host reports. STAGE has its origin at floor level; when the
    // runtime offers none, LOCAL takes its place and the code goes on unchanged, so stage_space_
    // may hold either. The pose {0,0,0,1} with zero offset is the identity.
    XrReferenceSpaceCreateInfo rs{XR_TYPE_REFERENCE_SPACE_CREATE_INFO, nullptr, XR_REFERENCE_SPACE_TYPE_STAGE,
                                  {{0, 0, 0, 1}, {0, 0, 0}}};
    XrSpace sp = XR_NULL_HANDLE;
    if (!ok(a.xrCreateReferenceSpace(s, &rs, &sp))) {
        rs.referenceSpaceType = XR_REFERENCE_SPACE_TYPE_LOCAL;
        a.xrCreateReferenceSpace(s, &rs, &sp);
    }
    stage_space_ = raw(sp);
    rs.referenceSpaceType = XR_REFERENCE_SPACE_TYPE_VIEW;
    // Reset so that a failed view space is stored as 0. Otherwise view_space_ would repeat the
    // stage handle, and shutdown would destroy the same space twice.
    sp = XR_NULL_HANDLE;
    a.xrCreateReferenceSpace(s, &rs, &sp);
    view_space_ = raw(sp);
    return true;
}

// Step 17: the combat action set, its touch-controller bindings and the aim
// spaces; none of these results is tested.
void OpenXrHost::init_actions() {
    // The order is set by OpenXR: actions are created in their set, bindings suggested next, and
    // the set attached to the session last, because after attaching it accepts neither new actions
    // nor new suggestions.
    xr::OpenXrApi& a = *api_;
    const XrInstance inst = handle<XrInstance>(instance_);
    XrActionSetCreateInfo asi = record<XrActionSetCreateInfo>(XR_TYPE_ACTION_SET_CREATE_INFO);
    std::snprintf(asi.actionSetName, sizeof asi.actionSetName, "tarnwick_combat");
    std::snprintf(asi.localizedActionSetName, sizeof asi.localizedActionSetName, "TarnWick Possessed Skeleton Combat");
    XrActionSet set = XR_NULL_HANDLE;
    a.xrCreateActionSet(inst, &asi, &set);
    action_set_ = raw(set);
    // The two subaction paths let one action answer for each hand separately. They are kept in
    // hand_paths_, where index 0 is left and 1 is right, the same order as in the bindings,
    // aim_spaces_ and the frame's controllers.
    XrPath hands[2] = {XR_NULL_PATH, XR_NULL_PATH};
    a.xrStringToPath(inst, "/user/hand/left", &hands[0]);
    a.xrStringToPath(inst, "/user/hand/right", &hands[1]);
    hand_paths_[0] = hands[0];
    hand_paths_[1] = hands[1];
    // Must stay in the same order as the rows of kActions; the array size ties the two lengths
    // together but cannot catch swapped entries.
    uint64_t* slots[kActionCount] = {&aim_pose_action_,  &trigger_action_,   &grip_action_,        &thumbstick_action_,
                                     &primary_action_,   &secondary_action_, &thumb_click_action_, &haptic_action_};
    std::vector<XrActionSuggestedBinding> bindings;
    for (size_t i = 0; i < kActionCount; ++i) {
        XrActionCreateInfo ci = record<XrActionCreateInfo>(XR_TYPE_ACTION_CREATE_INFO);
        std::snprintf(ci.actionName, sizeof ci.actionName, "%s", kActions[i].name);
        std::snprintf(ci.localizedActionName, sizeof ci.localizedActionName, "%s", kActions[i].localized);
        ci.actionType = kActions[i].type;
        ci.countSubactionPaths = 2;
        ci.subactionPaths = hands;
        XrAction act = XR_NULL_HANDLE;
        a.xrCreateAction(set, &ci, &act);
        *slots[i] = raw(act);
        for (const char* b : kActions[i].bindings) {
            XrPath p = XR_NULL_PATH;
            // A path the runtime rejects is skipped so that it doesn't spoil the whole suggestion.
            // With none rejected, eight actions with two hands each give 16 bindings.
            if (ok(a.xrStringToPath(inst, b, &p))) bindings.push_back({act, p});
        }
    }
    XrPath profile = XR_NULL_PATH;
    a.xrStringToPath(inst, "/interaction_profiles/oculus/touch_controller", &profile);
    // The bindings go in as one call, because a second suggestion for the same profile would
    // replace the first, not add to it.
    XrInteractionProfileSuggestedBinding sb{XR_TYPE_INTERACTION_PROFILE_SUGGESTED_BINDING, nullptr, profile,
                                            static_cast<uint32_t>(bindings.size()), bindings.data()};
    a.xrSuggestInteractionProfileBindings(inst, &sb);
    XrSessionActionSetsAttachInfo att{XR_TYPE_SESSION_ACTION_SETS_ATTACH_INFO, nullptr, 1, &set};
    a.xrAttachSessionActionSets(handle<XrSession>(session_), &att);
    for (int h = 0; h < 2; ++h) {
        // A pose action has no value to read directly; it is located through a space. Making one
        // per hand with that hand's subaction path gives read_hands something to pass to
        // xrLocateSpace.
        XrActionSpaceCreateInfo ai{XR_TYPE_ACTION_SPACE_CREATE_INFO, nullptr, handle<XrAction>(aim_pose_action_),
                                   hands[h], {{0, 0, 0, 1}, {0, 0, 0}}};
        XrSpace sp = XR_NULL_HANDLE;
        a.xrCreateActionSpace(handle<XrSession>(session_), &ai, &sp);
        aim_spaces_[h] = raw(sp);
    }
}

// Steps 18 and 19: the format and one swapchain per eye with its GL images.
bool OpenXrHost::init_swapchains(std::string* error) {
    xr::OpenXrApi& a = *api_;
    const XrSession s = handle<XrSession>(session_);
    // Preferred format first: it is kept when the runtime lists it anywhere, and also when the
    // list can't be read or is longer than 64. Only a readable list without it changes the choice,
    // to the first entry, which is the one the runtime prefers by OpenXR's ordering.
    int64_t format = kPreferredGlFormat;
    uint32_t n = 0;
    if (ok(a.xrEnumerateSwapchainFormats(s, 0, &n, nullptr)) && n > 0 && n <= kMaxListedFormats) {
        std::vector<int64_t> formats(n);
        if (ok(a.xrEnumerateSwapchainFormats(s, n, &n, formats.data())) && n > 0 && n <= formats.size() &&
            std::find(formats.begin(), formats.begin() + n, kPreferredGlFormat) == formats.begin() + n)
            format = formats[0];
    }
    for (int e = 0; e < 2; ++e) {
        XrSwapchainCreateInfo ci = record<XrSwapchainCreateInfo>(XR_TYPE_SWAPCHAIN_CREATE_INFO);
        ci.usageFlags = XR_SWAPCHAIN_USAGE_COLOR_ATTACHMENT_BIT | XR_SWAPCHAIN_USAGE_SAMPLED_BIT;
        ci.format = format;
        ci.sampleCount = static_cast<uint32_t>(sample_count_);
        ci.width = static_cast<uint32_t>(eye_width_[e]);
        ci.height = static_cast<uint32_t>(eye_height_[e]);
        ci.faceCount = 1;
        ci.arraySize = 1;
        ci.mipCount = 1;
        // Declares that foveation may later be set on this swapchain, which set_foveation_preset
        // relies on. It is chained only when the extension was enabled, and lives in the loop body
        // so that it is still there during xrCreateSwapchain.
        XrSwapchainCreateInfoFoveationFB fov = record<XrSwapchainCreateInfoFoveationFB>(XR_TYPE_SWAPCHAIN_CREATE_INFO_FOVEATION_FB);
        if (has_foveation_ext_) ci.next = &fov;
        XrSwapchain sc = XR_NULL_HANDLE;
        if (!ok(a.xrCreateSwapchain(s, &ci, &sc)) || sc == XR_NULL_HANDLE) {
            set_error(error, "xrCreateSwapchain failed");
            return false;
        }
        // Recorded before the images are listed, so that a failure below still lets shutdown
        // destroy this swapchain.
        swapchains_[e] = raw(sc);
        uint32_t count = 0;
        if (!ok(a.xrEnumerateSwapchainImages(sc, 0, &count, nullptr)) || count > kMaxSwapchainImages) {
            set_error(error, "xrEnumerateSwapchainImages (OpenGL) failed");
            return false;
        }
        // The runtime writes a GL texture name into each record, recognising the record by the
        // type set here; that is why the array can be passed as base headers. A count of 0 is
        // accepted and leaves this eye's image list empty.
        std::vector<XrSwapchainImageOpenGLKHR> images(count, record<XrSwapchainImageOpenGLKHR>(XR_TYPE_SWAPCHAIN_IMAGE_OPENGL_KHR));
        if (count > 0 &&
            !ok(a.xrEnumerateSwapchainImages(sc, count, &count,
                                             reinterpret_cast<XrSwapchainImageBaseHeader*>(images.data())))) {
            set_error(error, "xrEnumerateSwapchainImages (OpenGL) failed");
            return false;
        }
        images.resize(std::min<size_t>(images.size(), count));
        gl_images_[e].clear();
        for (const XrSwapchainImageOpenGLKHR& im : images) gl_images_[e].push_back(im.image);
    }
    return true;
}

// May be called again on a live host, as it shuts down first. On any failure the host is fully
// closed again before false is returned. With fallback allowed, *error can hold the real runtime's
// reason even though init returns true on the mock.
bool OpenXrHost::init(const OpenXrHostConfig& config, std::string* error) {
    shutdown();
    *api_ = xr::OpenXrApi{};
    fall_back_due_ = false;
    if (!init_instance(config, error) || !init_session(config, error)) {
        // Closing the real runtime comes before the mock is started, as both use the same table
        // and handle fields. The nested init runs with the mock requested, so fall_back_due_
        // cannot be set again and the recursion goes one level deep.
        const bool fall_back = fall_back_due_;
        shutdown();
        if (!fall_back) return false;
        // The real runtime gave up at a fallback point: start again on a fresh mock.
        mock_openxr_reset();
        OpenXrHostConfig on_mock = config;
        on_mock.use_mock_runtime = 1;
        return init(on_mock, error);
    }
    init_actions();
    if (!init_swapchains(error)) {
        shutdown();
        return false;
    }
    // Must come before the calls below: poll_events, request_display_refresh_rate and
    // set_foveation_preset each return at once while ready_ is false.
    ready_ = true;
    poll_events();
    // Neither of these two settings can fail init. A refused refresh rate is followed by one try
    // at kFallbackRefresh_hz, and a value of 0 or less leaves the runtime's own rate alone; a
    // foveation preset of 0 likewise makes no call.
    if (config.refresh_hz > 0.0f && !request_display_refresh_rate(config.refresh_hz))
        request_display_refresh_rate(kFallbackRefresh_hz);
    if (config.foveation_preset != 0) set_foveation_preset(config.foveation_preset, kFoveationVerticalOffset);
    return true;
}

// Drains the queue and follows the session's state. This is the only place where the session
// begins, so begin_stereo_frame calls it before testing session_running_: READY may arrive well
// after init, and until then every frame call returns false.
void OpenXrHost::poll_events() {
    if (!ready_ || api_->xrPollEvent == nullptr) return;
    for (;;) {
        // A fresh buffer for each round, since the previous event has overwritten its type and
        // OpenXR expects that to be set again before the next poll.
        XrEventDataBuffer ev = record<XrEventDataBuffer>(XR_TYPE_EVENT_DATA_BUFFER);
        // An empty queue answers XR_EVENT_UNAVAILABLE, which is positive. With ok() in place of
        // this comparison the loop would never end.
        if (api_->xrPollEvent(handle<XrInstance>(instance_), &ev) != XR_SUCCESS) return;
        if (ev.type != XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED) continue;
        // The buffer is large enough for any event and begins with the same type and next fields,
        // so once the type is known it can be read as that event.
        const auto& sc = reinterpret_cast<const XrEventDataSessionStateChanged&>(ev);
        session_state_ = sc.state;
        // The two state changes that need an answer. READY asks for xrBeginSession and STOPPING
        // for xrEndSession; session_running_ guards against doing either twice, and stays false if
        // beginning fails. Other states are just recorded, and FOCUSED is later passed on in the
        // frame.
        if (sc.state == XR_SESSION_STATE_READY && !session_running_) {
            XrSessionBeginInfo bi{XR_TYPE_SESSION_BEGIN_INFO, nullptr, XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO};
            if (ok(api_->xrBeginSession(handle<XrSession>(session_), &bi))) session_running_ = true;
        } else if (sc.state == XR_SESSION_STATE_STOPPING && session_running_) {
            api_->xrEndSession(handle<XrSession>(session_));
            session_running_ = false;
        }
    }
}

// Asks for a display rate in Hz and returns whether the runtime accepted it; refresh_hz_ stays as
// it was on refusal.
bool OpenXrHost::request_display_refresh_rate(float hz) {
    xr::OpenXrApi& a = *api_;
    if (!ready_ || !has_refresh_rate_ext_ || a.xrRequestDisplayRefreshRateFB == nullptr || !std::isfinite(hz))
        return false;
    const XrSession s = handle<XrSession>(session_);
    uint32_t n = 0;
    // A rate missing from the runtime's list is refused here without a request. When no usable
    // list can be had, the request is still made and the runtime decides.
    if (a.xrEnumerateDisplayRefreshRatesFB != nullptr && ok(a.xrEnumerateDisplayRefreshRatesFB(s, 0, &n, nullptr)) &&
        n > 0 && n <= kMaxListedFormats) {
        std::vector<float> rates(n);
        if (ok(a.xrEnumerateDisplayRefreshRatesFB(s, n, &n, rates.data())) && n > 0 && n <= rates.size() &&
            std::none_of(rates.begin(), rates.begin() + n,
                         [hz](float r) { return std::fabs(r - hz) <= kRefreshMatch_hz; }))
            return false;
    }
    if (!ok(a.xrRequestDisplayRefreshRateFB(s, hz))) return false;
    // The wanted rate is only a provisional value: what the runtime reports as current replaces it
    // if it can be asked, and may still differ from the request.
    refresh_hz_ = hz;
    float now = 0.0f;
    if (a.xrGetDisplayRefreshRateFB != nullptr && ok(a.xrGetDisplayRefreshRateFB(s, &now))) refresh_hz_ = now;
    return true;
}

// Applies one foveation level to both eyes by making a profile, setting it on each swapchain and
// dropping the profile again. Needs the swapchains from init_swapchains, created with the
// foveation record chained in.
bool OpenXrHost::set_foveation_preset(uint8_t preset, float vertical_offset) {
    xr::OpenXrApi& a = *api_;
    if (!ready_ || !has_foveation_ext_ || a.xrCreateFoveationProfileFB == nullptr ||
        a.xrDestroyFoveationProfileFB == nullptr || a.xrUpdateSwapchainFB == nullptr || !std::isfinite(vertical_offset))
        return false;
    XrFoveationLevelProfileCreateInfoFB level =
        record<XrFoveationLevelProfileCreateInfoFB>(XR_TYPE_FOVEATION_LEVEL_PROFILE_CREATE_INFO_FB);
    // A preset outside 1 to kMaxFoveationPreset selects level 0, which means no foveation, so
    // passing 0 switches it off.
    level.level = static_cast<XrFoveationLevelFB>(preset >= 1 && preset <= kMaxFoveationPreset ? preset : 0);
    level.verticalOffset = vertical_offset;
    level.dynamic = XR_FOVEATION_DYNAMIC_DISABLED_FB;
    XrFoveationProfileCreateInfoFB ci = record<XrFoveationProfileCreateInfoFB>(XR_TYPE_FOVEATION_PROFILE_CREATE_INFO_FB, &level);
    XrFoveationProfileFB profile = XR_NULL_HANDLE;
    if (!ok(a.xrCreateFoveationProfileFB(handle<XrSession>(session_), &ci, &profile))) return false;
    bool all = true;
    for (uint64_t sc : swapchains_) {
        XrSwapchainStateFoveationFB st = record<XrSwapchainStateFoveationFB>(XR_TYPE_SWAPCHAIN_STATE_FOVEATION_FB);
        st.profile = profile;
        // The call stands before "&& all" so that it still runs for the second eye when the first
        // one failed; the other way round the short-circuit would skip it.
        all = ok(a.xrUpdateSwapchainFB(handle<XrSwapchain>(sc), reinterpret_cast<const XrSwapchainStateBaseHeaderFB*>(&st))) &&
              all;
    }
    // The profile is only needed while the swapchains are being updated, so it is destroyed on the
    // failing path as well, before the result is looked at.
    a.xrDestroyFoveationProfileFB(profile);
    if (!all) return false;
    foveation_preset_ = preset;
    return true;
}

// Tears down from the inside out: session, spaces and swapchains, action set, then instance, and
// the library last. It works from any half-built state because each handle and function pointer is
// tested first, and a second call finds only zeros and does nothing. Returns dlclose's result, or
// 0 if no library was open.
int OpenXrHost::shutdown() {
    xr::OpenXrApi& a = *api_;
    if (ready_ || instance_ != 0) {
        if (session_running_ && a.xrEndSession) a.xrEndSession(handle<XrSession>(session_));
        for (uint64_t& sp : aim_spaces_)
            if (sp != 0 && a.xrDestroySpace) a.xrDestroySpace(handle<XrSpace>(sp)), sp = 0;
        for (int e = 0; e < 2; ++e) {
            if (swapchains_[e] != 0 && a.xrDestroySwapchain) a.xrDestroySwapchain(handle<XrSwapchain>(swapchains_[e]));
            swapchains_[e] = 0;
            gl_images_[e].clear();
        }
        for (uint64_t* sp : {&stage_space_, &view_space_})
            if (*sp != 0 && a.xrDestroySpace) a.xrDestroySpace(handle<XrSpace>(*sp)), *sp = 0;
        // Destroying the set takes its actions with it, so they are not destroyed one by one.
        if (action_set_ != 0 && a.xrDestroyActionSet) a.xrDestroyActionSet(handle<XrActionSet>(action_set_));
        if (session_ != 0 && a.xrDestroySession) a.xrDestroySession(handle<XrSession>(session_));
        if (instance_ != 0 && a.xrDestroyInstance) a.xrDestroyInstance(handle<XrInstance>(instance_));
    }
    action_set_ = session_ = instance_ = system_id_ = 0;
    const int r = unload_dynamic_openxr_loader();
    // After the library is closed the pointers may lead into unmapped code, so the whole table is
    // emptied.
    a = xr::OpenXrApi{};
    ready_ = session_running_ = has_refresh_rate_ext_ = has_foveation_ext_ = using_mock_ = false;
    foveation_preset_ = 0;
    session_state_ = 0;
    return r;
}

// Step 9: each hand's aim pose and controls.
void OpenXrHost::read_hands(StereoFrameDesc& out) {
    // Relies on begin_stereo_frame having reset out, set the predicted display time and synced the
    // actions. A hand that can't be located keeps valid at its default, but its buttons, trigger
    // and stick are still read.
    xr::OpenXrApi& a = *api_;
    const XrSession s = handle<XrSession>(session_);
    for (int h = 0; h < 2; ++h) {
        VrControllerSample& c = out.controllers[h];
        XrSpaceVelocity vel = record<XrSpaceVelocity>(XR_TYPE_SPACE_VELOCITY);
        // The velocity record hangs on the location record's next pointer, so one xrLocateSpace
        // call fills both. Its flags start at 0, so a runtime that leaves it alone yields no
        // velocity.
        XrSpaceLocation loc = record<XrSpaceLocation>(XR_TYPE_SPACE_LOCATION, &vel);
        if (ok(a.xrLocateSpace(handle<XrSpace>(aim_spaces_[h]), handle<XrSpace>(stage_space_),
                               out.predicted_display_time_ns, &loc))) {
            take_located_hand((loc.locationFlags & XR_SPACE_LOCATION_ORIENTATION_VALID_BIT) != 0,
                              (loc.locationFlags & XR_SPACE_LOCATION_POSITION_VALID_BIT) != 0, own_pose(loc.pose), c);
        }
        if (c.valid != 0) {
            if (vel.velocityFlags & XR_SPACE_VELOCITY_LINEAR_VALID_BIT)
                c.linear_velocity[0] = finite_in(vel.linearVelocity.x, -kMaxHandSpeed, kMaxHandSpeed),
                c.linear_velocity[1] = finite_in(vel.linearVelocity.y, -kMaxHandSpeed, kMaxHandSpeed),
                c.linear_velocity[2] = finite_in(vel.linearVelocity.z, -kMaxHandSpeed, kMaxHandSpeed);
            if (vel.velocityFlags & XR_SPACE_VELOCITY_ANGULAR_VALID_BIT)
                c.angular_velocity[0] = finite_in(vel.angularVelocity.x, -kMaxHandSpin, kMaxHandSpin),
                c.angular_velocity[1] = finite_in(vel.angularVelocity.y, -kMaxHandSpin, kMaxHandSpin),
                c.angular_velocity[2] = finite_in(vel.angularVelocity.z, -kMaxHandSpin, kMaxHandSpin);
        }
        // The subaction path is what separates the hands: the same action asked with the other
        // path reports the other controller.
        const auto info = [&](uint64_t action) {
            return XrActionStateGetInfo{XR_TYPE_ACTION_STATE_GET_INFO, nullptr, handle<XrAction>(action), hand_paths_[h]};
        };
        XrActionStateFloat f = record<XrActionStateFloat>(XR_TYPE_ACTION_STATE_FLOAT);
        XrActionStateGetInfo gi = info(trigger_action_);
        c.trigger = ok(a.xrGetActionStateFloat(s, &gi, &f)) ? finite_in(f.currentState, 0.0f, 1.0f) : 0.0f;
        gi = info(grip_action_);
        // Cleared between the reads, so the grip does not start from the trigger's answer.
        f = record<XrActionStateFloat>(XR_TYPE_ACTION_STATE_FLOAT);
        c.grip = ok(a.xrGetActionStateFloat(s, &gi, &f)) ? finite_in(f.currentState, 0.0f, 1.0f) : 0.0f;
        uint8_t* buttons[3] = {&c.primary, &c.secondary, &c.thumb_click};
        const uint64_t button_actions[3] = {primary_action_, secondary_action_, thumb_click_action_};
        for (int b = 0; b < 3; ++b) {
            XrActionStateBoolean st = record<XrActionStateBoolean>(XR_TYPE_ACTION_STATE_BOOLEAN);
            gi = info(button_actions[b]);
            *buttons[b] = ok(a.xrGetActionStateBoolean(s, &gi, &st)) && st.currentState ? 1 : 0;
        }
        XrActionStateVector2f v = record<XrActionStateVector2f>(XR_TYPE_ACTION_STATE_VECTOR2F);
        gi = info(thumbstick_action_);
        // On failure the stick keeps the reset value from the start of the frame. Each axis is
        // limited separately, so (1.2, 0.5) becomes (1, 0.5) and the direction shifts slightly.
        if (ok(a.xrGetActionStateVector2f(s, &gi, &v)))
            c.thumbstick[0] = finite_in(v.currentState.x, -1.0f, 1.0f), c.thumbstick[1] = finite_in(v.currentState.y, -1.0f, 1.0f);
    }
}

// Steps 11 to 13: the two views located, their images acquired and the eyes filled.
bool OpenXrHost::fill_eyes(const Vec3& origin, float yaw, float near_m, float far_m, bool zero_to_one_depth,
                           StereoFrameDesc& out) {
    // Views that can't be located or drawn do not count as an error: should_render goes to 0 and
    // the result is true, so the caller still ends the frame, with no layer. False is returned for
    // a failed image acquire or wait.
    xr::OpenXrApi& a = *api_;
    XrViewLocateInfo li{XR_TYPE_VIEW_LOCATE_INFO, nullptr, XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO,
                        out.predicted_display_time_ns, handle<XrSpace>(stage_space_)};
    XrViewState vs = record<XrViewState>(XR_TYPE_VIEW_STATE);
    XrView views[2] = {record<XrView>(XR_TYPE_VIEW), record<XrView>(XR_TYPE_VIEW)};
    uint32_t n = 0;
    if (!ok(a.xrLocateViews(handle<XrSession>(session_), &li, &vs, 2, &n, views)) || n < 2) {
        out.should_render = 0;
        return true;
    }
    // Both views are judged before the first image is acquired. Testing inside the loop below
    // could leave one eye's image acquired while should_render is 0, and end_stereo_frame would
    // then not release it.
    for (const XrView& v : views) {
        if (!openxr_view_usable(own_pose(v.pose), {v.fov.angleLeft, v.fov.angleRight, v.fov.angleUp, v.fov.angleDown})) {
            out.should_render = 0;
            return true;
        }
    }
    const Quat qy = Quat::from_axis_angle({0.0f, 1.0f, 0.0f}, yaw);
    // Keeps the depth range from collapsing or turning round. With n_m at 0.1 m and far_m at 0.05
    // m, f_m becomes 0.1 + kMinDepthRange_m.
    const float n_m = std::max(near_m, kMinNear_m);
    const float f_m = far_m > n_m + kMinDepthRange_m ? far_m : n_m + kMinDepthRange_m;
    for (int e = 0; e < 2; ++e) {
        const XrSwapchain sc = handle<XrSwapchain>(swapchains_[e]);
        uint32_t index = 0;
        XrSwapchainImageAcquireInfo ai = record<XrSwapchainImageAcquireInfo>(XR_TYPE_SWAPCHAIN_IMAGE_ACQUIRE_INFO);
        XrSwapchainImageWaitInfo wi{XR_TYPE_SWAPCHAIN_IMAGE_WAIT_INFO, nullptr, XR_INFINITE_DURATION};
        // The acquire names the image and the wait makes sure the compositor is done reading it;
        // drawing before the wait returns could touch an image still in use.
        if (!ok(a.xrAcquireSwapchainImage(sc, &ai, &index)) || !ok(a.xrWaitSwapchainImage(sc, &wi))) {
            out.should_render = 0;
            return false;
        }
        StereoEyeView& ev = out.eyes[e];
        const XrView& v = views[e];
        ev.eye_index = e;
        // Kept in stage space, without origin or yaw, because end_stereo_frame hands it back in a
        // layer that is expressed in stage space. Only the view matrix, world position and forward
        // below are moved into the world.
        ev.pose = own_pose(v.pose);
        ev.fov = xr::XrFovf{v.fov.angleLeft, v.fov.angleRight, v.fov.angleUp, v.fov.angleDown};
        ev.projection = compute_openxr_asymmetric_projection(ev.fov, n_m, f_m, zero_to_one_depth);
        ev.view = compute_openxr_eye_view_matrix(origin, yaw, ev.pose);
        // Yaw turns the stage about its own origin first and origin then shifts it. With origin
        // (10, 0, 5), a yaw of half a turn and an eye at (0, 1.6, -1), the rotation gives (0, 1.6,
        // 1) and the world position is (10, 1.6, 6).
        ev.world_position = origin + qy.rotate(Vec3{v.pose.position.x, v.pose.position.y, v.pose.position.z});
        // The product applies the headset's orientation first and the yaw after it; the eye looks
        // along -Z in OpenXR.
        ev.forward = (qy * quat_of(v.pose.orientation)).normalized().rotate(Vec3{0.0f, 0.0f, -1.0f});
        ev.image_index = index;
        // An index beyond the known images gives texture 0, not a read past the end of the list.
        ev.gl_image = index < gl_images_[e].size() ? gl_images_[e][index] : 0;
        ev.d3d11_texture = nullptr;
        ev.width = eye_width_[e];
        ev.height = eye_height_[e];
        ev.sample_count = sample_count_;
    }
    return true;
}

// Opens a frame and fills out with everything needed to draw it. False means there is nothing to
// draw now, for instance while the session isn't running. After true, end_stereo_frame must be
// called with the same description even if should_render is 0, since the runtime expects each
// begun frame to be ended.
bool OpenXrHost::begin_stereo_frame(const Vec3& origin, float yaw, float near_m, float far_m, bool zero_to_one_depth,
                                    StereoFrameDesc& out) {
    // Reset before the first return, so a caller never sees last frame's poses or images.
    out = StereoFrameDesc{};
    if (!ready_) return false;
    poll_events();
    if (!session_running_) return false;
    xr::OpenXrApi& a = *api_;
    const XrSession s = handle<XrSession>(session_);
    XrFrameWaitInfo fwi = record<XrFrameWaitInfo>(XR_TYPE_FRAME_WAIT_INFO);
    XrFrameState fs{XR_TYPE_FRAME_STATE, nullptr, 0, kDefaultDisplayPeriod_ns, XR_TRUE};
    // Blocks until the runtime wants the next frame, which sets the pace of the calling loop, and
    // gives the display time used below for head, hands and eyes alike, so that they all describe
    // the same moment.
    if (!ok(a.xrWaitFrame(s, &fwi, &fs))) return false;
    XrFrameBeginInfo fbi = record<XrFrameBeginInfo>(XR_TYPE_FRAME_BEGIN_INFO);
    if (!ok(a.xrBeginFrame(s, &fbi))) return false;
    out.should_render = fs.shouldRender ? 1 : 0;
    out.focused = session_state_ == XR_SESSION_STATE_FOCUSED ? 1 : 0;
    out.predicted_display_time_ns = fs.predictedDisplayTime;
    out.predicted_display_period_ns = fs.predictedDisplayPeriod;
    out.refresh_hz = refresh_hz_;
    // The null path activates the set for both hands at once. The sync has to come before
    // read_hands, because action states change only when synced.
    XrActiveActionSet active{handle<XrActionSet>(action_set_), XR_NULL_PATH};
    XrActionsSyncInfo si{XR_TYPE_ACTIONS_SYNC_INFO, nullptr, 1, &active};
    a.xrSyncActions(s, &si);
    XrSpaceLocation head = record<XrSpaceLocation>(XR_TYPE_SPACE_LOCATION);
    if (ok(a.xrLocateSpace(handle<XrSpace>(view_space_), handle<XrSpace>(stage_space_), fs.predictedDisplayTime,
                           &head)))
        take_located_head((head.locationFlags & XR_SPACE_LOCATION_ORIENTATION_VALID_BIT) != 0, own_pose(head.pose), out);
    read_hands(out);
    // Reached after the head and hands have been read, so input keeps flowing while the runtime
    // wants no picture. No image is acquired on this path.
    if (!out.should_render) return true;
    return fill_eyes(origin, yaw, near_m, far_m, zero_to_one_depth, out);
}

// Expects the description that begin_stereo_frame filled, with should_render unchanged: that flag
// decides both whether images are released and whether a layer is sent.
bool OpenXrHost::end_stereo_frame(const StereoFrameDesc& frame) {
    if (!ready_ || !session_running_) return false;
    xr::OpenXrApi& a = *api_;
    XrCompositionLayerProjectionView views[2] = {
        record<XrCompositionLayerProjectionView>(XR_TYPE_COMPOSITION_LAYER_PROJECTION_VIEW),
        record<XrCompositionLayerProjectionView>(XR_TYPE_COMPOSITION_LAYER_PROJECTION_VIEW)};
    XrCompositionLayerProjection layer = record<XrCompositionLayerProjection>(XR_TYPE_COMPOSITION_LAYER_PROJECTION);
    // The chain layers, layer, views consists of pointers to locals, so they are declared at
    // function level to outlive the block that fills them and reach xrEndFrame.
    const XrCompositionLayerBaseHeader* layers[1] = {reinterpret_cast<const XrCompositionLayerBaseHeader*>(&layer)};
    if (frame.should_render) {
        for (int e = 0; e < 2; ++e) {
            XrSwapchainImageReleaseInfo ri = record<XrSwapchainImageReleaseInfo>(XR_TYPE_SWAPCHAIN_IMAGE_RELEASE_INFO);
            // Release comes before xrEndFrame, because the compositor uses the most recently
            // released image of each swapchain. All drawing into the eye must have been issued by
            // then.
            if (!ok(a.xrReleaseSwapchainImage(handle<XrSwapchain>(swapchains_[e]), &ri))) return false;
            const StereoEyeView& ev = frame.eyes[e];
            // The pose and field of view go back exactly as they were used for drawing; the
            // compositor relies on them to correct for head movement since then.
            views[e].pose = XrPosef{{ev.pose.orientation.x, ev.pose.orientation.y, ev.pose.orientation.z,
                                     ev.pose.orientation.w},
                                    {ev.pose.position.x, ev.pose.position.y, ev.pose.position.z}};
            views[e].fov = XrFovf{ev.fov.angle_left, ev.fov.angle_right, ev.fov.angle_up, ev.fov.angle_down};
            views[e].subImage.swapchain = handle<XrSwapchain>(swapchains_[e]);
            views[e].subImage.imageRect = {{0, 0}, {ev.width, ev.height}};
            views[e].subImage.imageArrayIndex = 0;
        }
        layer.space = handle<XrSpace>(stage_space_);
        layer.viewCount = 2;
        layer.views = views;
    }
    // The display time must be the one xrWaitFrame predicted for this frame. With nothing rendered
    // the frame is still ended, with zero layers, and it counts in frames_submitted_ too.
    XrFrameEndInfo fe{XR_TYPE_FRAME_END_INFO, nullptr, frame.predicted_display_time_ns,
                      XR_ENVIRONMENT_BLEND_MODE_OPAQUE, frame.should_render ? 1u : 0u,
                      frame.should_render ? layers : nullptr};
    if (!ok(a.xrEndFrame(handle<XrSession>(session_), &fe))) return false;
    ++frames_submitted_;
    return true;
}

// hand is an index, 0 for left and 1 for right, and isn't checked here; the session and the
// function pointer are tested by trigger_haptic beforehand.
bool OpenXrHost::apply_haptic(int hand, const VrHapticPulse& pulse) {
    XrHapticVibration v{XR_TYPE_HAPTIC_VIBRATION, nullptr, pulse.duration_ns, pulse.frequency_hz, pulse.amplitude};
    XrHapticActionInfo hi{XR_TYPE_HAPTIC_ACTION_INFO, nullptr, handle<XrAction>(haptic_action_), hand_paths_[hand]};
    return ok(api_->xrApplyHapticFeedback(handle<XrSession>(session_), &hi,
                                          reinterpret_cast<const XrHapticBaseHeader*>(&v)));
}

// Turns a game event and its strength into a pulse and plays it. False also covers a pulse too
// weak or too short to be sent, so it does not always mean that the runtime refused.
bool OpenXrHost::trigger_haptic(VrHand hand, VrHapticEvent event, float strength) {
    if (!ready_ || !session_running_ || api_->xrApplyHapticFeedback == nullptr) return false;
    const VrHapticPulse p = evaluate_vr_haptic_profile(event, strength);
    if (p.amplitude <= kMinHapticAmplitude || p.duration_ns <= 0) return false;
    if (hand != VrHand::Both) return apply_haptic(hand == VrHand::Left ? 0 : 1, p);
    // Both calls are made before their results are joined; written as one && expression, a failure
    // on the left would leave the right hand without its pulse.
    const bool left = apply_haptic(0, p);
    const bool right = apply_haptic(1, p);
    return left && right;
}

// Stops the pulses on the chosen hand or on both. Both stays out of the skip test below, so the
// two hands are visited, and one failure makes the result false without keeping the other from
// being stopped.
bool OpenXrHost::stop_haptic(VrHand hand) {
    if (!ready_ || !session_running_ || api_->xrStopHapticFeedback == nullptr) return false;
    bool all = true;
    for (int h = 0; h < 2; ++h) {
        if ((hand == VrHand::Left && h == 1) || (hand == VrHand::Right && h == 0)) continue;
        XrHapticActionInfo hi{XR_TYPE_HAPTIC_ACTION_INFO, nullptr, handle<XrAction>(haptic_action_), hand_paths_[h]};
        all = ok(api_->xrStopHapticFeedback(handle<XrSession>(session_), &hi)) && all;
    }
    return all;
}

}  // namespace tw::vr
