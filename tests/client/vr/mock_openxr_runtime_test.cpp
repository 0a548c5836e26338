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

}  // namespace
}  // namespace tw::vr
