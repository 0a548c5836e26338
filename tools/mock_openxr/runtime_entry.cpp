// The mock OpenXR runtime (client/vr/mock_openxr_runtime.*) as a
// runtime library: the loader's one entry into it, negotiating the loader
// interface version 1.
#include "client/vr/mock_openxr_runtime.h"

#include <openxr/openxr.h>

#include <cstddef>
#include <cstdint>

namespace {

// The loader's runtime negotiation records (the loader interface, version 1).
enum XrLoaderInterfaceStructs : int32_t {
    kLoaderStructLoaderInfo = 1,
    kLoaderStructRuntimeRequest = 3,
};
// Filled in by the loader and only read here. Field order and types are a binary contract with it,
// so a changed member would break the exact size check or shift the fields.
struct XrNegotiateLoaderInfo {
    XrLoaderInterfaceStructs structType;
    uint32_t structVersion;
    size_t structSize;
    uint32_t minInterfaceVersion;
    uint32_t maxInterfaceVersion;
    XrVersion minApiVersion;
    XrVersion maxApiVersion;
};
// The caller sets the first three fields; the last three are the answer, written only on success.
struct XrNegotiateRuntimeRequest {
    XrLoaderInterfaceStructs structType;
    uint32_t structVersion;
    size_t structSize;
    uint32_t runtimeInterfaceVersion;
    XrVersion runtimeApiVersion;
    PFN_xrGetInstanceProcAddr getInstanceProcAddr;
};
constexpr uint32_t kLoaderInterfaceVersion = 1;
constexpr uint32_t kNegotiationStructVersion = 1;

}  // namespace

// The loader finds this function by its unmangled name, so it needs C linkage and must stay
// exported even in a build that hides symbols by default.
extern "C" __attribute__((visibility("default"))) XRAPI_ATTR XrResult XRAPI_CALL
xrNegotiateLoaderRuntimeInterface(const XrNegotiateLoaderInfo* info, XrNegotiateRuntimeRequest* request) {
    // The null tests come first because the rest dereference both pointers. Sizes must match
    // exactly, so a larger record is refused too.
    if (info == nullptr || request == nullptr || info->structType != kLoaderStructLoaderInfo ||
        info->structVersion != kNegotiationStructVersion || info->structSize != sizeof(XrNegotiateLoaderInfo) ||
        request->structType != kLoaderStructRuntimeRequest ||
        request->structVersion != kNegotiationStructVersion || request->structSize != sizeof(XrNegotiateRuntimeRequest))
        return XR_ERROR_INITIALIZATION_FAILED;
    // Both ranges are inclusive and need only overlap: interface versions 1 to 1 pass, 2 to 3
    // fail.
    if (info->minInterfaceVersion > kLoaderInterfaceVersion || info->maxInterfaceVersion < kLoaderInterfaceVersion ||
        info->minApiVersion > XR_CURRENT_API_VERSION || info->maxApiVersion < XR_MAKE_VERSION(1, 0, 0))
        return XR_ERROR_INITIALIZATION_FAILED;
    request->runtimeInterfaceVersion = kLoaderInterfaceVersion;
    request->runtimeApiVersion = XR_CURRENT_API_VERSION;
    request->getInstanceProcAddr = reinterpret_cast<PFN_xrGetInstanceProcAddr>(tw::vr::mock_openxr_entry_point());
    return XR_SUCCESS;
}
