// A small OpenXR runtime for headset-free runs: a perfectly tracked,
// always-focused headset that renders nowhere (its swapchain images are GL
// textures it makes in the caller's current context). The OpenXR host runs
// on it in process (the stereo preview, or when a real runtime fails and
// falling back is allowed); the same runtime is also built as a library the
// system's OpenXR loader finds through a runtime manifest
// (tools/mock_openxr), so that the loader path runs without a headset too.
// One runtime per process, used from the main thread only.
#pragma once

#include "client/render/stereo_frame.h"

namespace tw::vr {

// The runtime's xrGetInstanceProcAddr (as a plain pointer: the host
// resolves every other function through it).
void* mock_openxr_entry_point();
// Back to a fresh runtime: no instance, the head standing at 1.62 m, the
// hands resting in front of the body, no pulses logged.
void mock_openxr_reset();
// Where the head is and faces (a degenerate orientation counts as none).
void mock_openxr_set_head_pose(const Vec3& position, const Quat& orientation);

}  // namespace tw::vr
