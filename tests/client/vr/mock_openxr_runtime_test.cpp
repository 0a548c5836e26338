// The in-process mock runtime's answers to a call without the handle it
// requires: a null required handle is a validation failure, except on the
// calls whose answer to a null handle is "handle invalid".
#include "client/vr/mock_openxr_runtime.h"

#include <gtest/gtest.h>

#include <openxr/openxr.h>

namespace tw::vr {
namespace {

// One of the mock's entry points, looked up by name as the host does.
template <class F>
F mock_entry(const char* name) {
    const auto get = reinterpret_cast<PFN_xrGetInstanceProcAddr>(mock_openxr_entry_point());
    PFN_xrVoidFunction fn = nullptr;
    EXPECT_EQ(get(XR_NULL_HANDLE, name, &fn), XR_SUCCESS) << name;
    return reinterpret_cast<F>(fn);
}

TEST(MockOpenXrRuntime, ANullSessionIsAnsweredAsEachCallSays) {
    mock_openxr_reset();
    uint32_t count = 7;
    const XrSessionBeginInfo begin{XR_TYPE_SESSION_BEGIN_INFO, nullptr, XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO};
    const XrFrameBeginInfo frame{XR_TYPE_FRAME_BEGIN_INFO, nullptr};
    struct Case {
        const char* call;
        XrResult got, want;
    };
    const Case cases[] = {
        // The session is required: a null one fails validation.
        {"xrEnumerateSwapchainFormats",
         mock_entry<PFN_xrEnumerateSwapchainFormats>("xrEnumerateSwapchainFormats")(XR_NULL_HANDLE, 0, &count, nullptr),
         XR_ERROR_VALIDATION_FAILURE},
        {"xrEnumerateDisplayRefreshRatesFB",
         mock_entry<PFN_xrEnumerateDisplayRefreshRatesFB>("xrEnumerateDisplayRefreshRatesFB")(XR_NULL_HANDLE, 0, &count,
                                                                                              nullptr),
         XR_ERROR_VALIDATION_FAILURE},
        {"xrBeginSession", mock_entry<PFN_xrBeginSession>("xrBeginSession")(XR_NULL_HANDLE, &begin),
         XR_ERROR_VALIDATION_FAILURE},
        // These calls answer a null session with "handle invalid".
        {"xrEndSession", mock_entry<PFN_xrEndSession>("xrEndSession")(XR_NULL_HANDLE), XR_ERROR_HANDLE_INVALID},
        {"xrDestroySession", mock_entry<PFN_xrDestroySession>("xrDestroySession")(XR_NULL_HANDLE),
         XR_ERROR_HANDLE_INVALID},
        {"xrBeginFrame", mock_entry<PFN_xrBeginFrame>("xrBeginFrame")(XR_NULL_HANDLE, &frame), XR_ERROR_HANDLE_INVALID},
        {"xrRequestDisplayRefreshRateFB",
         mock_entry<PFN_xrRequestDisplayRefreshRateFB>("xrRequestDisplayRefreshRateFB")(XR_NULL_HANDLE, 90.0f),
         XR_ERROR_HANDLE_INVALID},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.call;
}


// An OpenXR record of the given type, every other field zero.
template <class T>
T record(XrStructureType type) {
    T r{};
    r.type = type;
    return r;
}

// The fixed session handle the mock hands out; the calls below check only
// that a session is given, so no graphics context is needed.
const XrSession kMockSession = reinterpret_cast<XrSession>(0x7E620100);
const XrInstance kMockInstance = reinterpret_cast<XrInstance>(0x7E620001);

// Drains the queued session states; the last one popped becomes current.
void poll_all_states() {
    const auto poll = mock_entry<PFN_xrPollEvent>("xrPollEvent");
    XrEventDataBuffer e{};
    e.type = XR_TYPE_EVENT_DATA_BUFFER;
    while (poll(kMockInstance, &e) == XR_SUCCESS) e.type = XR_TYPE_EVENT_DATA_BUFFER;
}

TEST(MockOpenXrRuntime, ADestroyedSessionIsNoLongerFocused) {
    mock_openxr_reset();
    const XrSessionBeginInfo begin{XR_TYPE_SESSION_BEGIN_INFO, nullptr, XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO};
    ASSERT_EQ(mock_entry<PFN_xrBeginSession>("xrBeginSession")(kMockSession, &begin), XR_SUCCESS);
    poll_all_states();
    const auto sync = mock_entry<PFN_xrSyncActions>("xrSyncActions");
    const XrActionsSyncInfo info = record<XrActionsSyncInfo>(XR_TYPE_ACTIONS_SYNC_INFO);
    ASSERT_EQ(sync(kMockSession, &info), XR_SUCCESS);
    ASSERT_EQ(mock_entry<PFN_xrDestroySession>("xrDestroySession")(kMockSession), XR_SUCCESS);
    EXPECT_EQ(sync(kMockSession, &info), XR_SESSION_NOT_FOCUSED);
}

TEST(MockOpenXrRuntime, AFrameEndedWithAMistypedViewIsStillOver) {
    mock_openxr_reset();
    const XrSessionBeginInfo begin{XR_TYPE_SESSION_BEGIN_INFO, nullptr, XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO};
    ASSERT_EQ(mock_entry<PFN_xrBeginSession>("xrBeginSession")(kMockSession, &begin), XR_SUCCESS);
    XrFrameState state = record<XrFrameState>(XR_TYPE_FRAME_STATE);
    ASSERT_EQ(mock_entry<PFN_xrWaitFrame>("xrWaitFrame")(kMockSession, nullptr, &state), XR_SUCCESS);
    ASSERT_EQ(mock_entry<PFN_xrBeginFrame>("xrBeginFrame")(kMockSession, nullptr), XR_SUCCESS);
    XrCompositionLayerProjectionView views[2] = {record<XrCompositionLayerProjectionView>(XR_TYPE_COMPOSITION_LAYER_PROJECTION_VIEW),
                                                 record<XrCompositionLayerProjectionView>(XR_TYPE_VIEW)};
    XrCompositionLayerProjection layer = record<XrCompositionLayerProjection>(XR_TYPE_COMPOSITION_LAYER_PROJECTION);
    layer.viewCount = 2;
    layer.views = views;
    const XrCompositionLayerBaseHeader* layers[] = {reinterpret_cast<const XrCompositionLayerBaseHeader*>(&layer)};
    XrFrameEndInfo end = record<XrFrameEndInfo>(XR_TYPE_FRAME_END_INFO);
    end.layerCount = 1;
    end.layers = layers;
    const auto end_frame = mock_entry<PFN_xrEndFrame>("xrEndFrame");
    EXPECT_EQ(end_frame(kMockSession, &end), XR_ERROR_VALIDATION_FAILURE);
    // The failed end still closed the frame: a second end has none to close.
    const XrFrameEndInfo bare = record<XrFrameEndInfo>(XR_TYPE_FRAME_END_INFO);
    EXPECT_EQ(end_frame(kMockSession, &bare), XR_ERROR_CALL_ORDER_INVALID);
}

TEST(MockOpenXrRuntime, MissingOrStrayRecordsAreRefused) {
    mock_openxr_reset();
    // A chained record on the instance must be the Android one; nothing else passes.
    const XrSystemGetInfo stray = record<XrSystemGetInfo>(XR_TYPE_SYSTEM_GET_INFO);
    XrInstanceCreateInfo create = record<XrInstanceCreateInfo>(XR_TYPE_INSTANCE_CREATE_INFO);
    create.next = &stray;
    XrInstance instance = XR_NULL_HANDLE;
    EXPECT_EQ(mock_entry<PFN_xrCreateInstance>("xrCreateInstance")(&create, &instance), XR_ERROR_VALIDATION_FAILURE);
    EXPECT_EQ(instance, XR_NULL_HANDLE);
    // The swapchain update needs its swapchain and its state: without them the
    // call fails validation; a state of another type is an invalid handle.
    const auto update = mock_entry<PFN_xrUpdateSwapchainFB>("xrUpdateSwapchainFB");
    const XrSwapchainStateFoveationFB foveation = record<XrSwapchainStateFoveationFB>(XR_TYPE_SWAPCHAIN_STATE_FOVEATION_FB);
    const auto* state = reinterpret_cast<const XrSwapchainStateBaseHeaderFB*>(&foveation);
    const XrSwapchain unknown = reinterpret_cast<XrSwapchain>(0x7E622001);
    EXPECT_EQ(update(XR_NULL_HANDLE, state), XR_ERROR_VALIDATION_FAILURE);
    EXPECT_EQ(update(unknown, nullptr), XR_ERROR_VALIDATION_FAILURE);
    EXPECT_EQ(update(unknown, state), XR_ERROR_HANDLE_INVALID);
}

}  // namespace
}  // namespace tw::vr
