// The QA tools' diagnostic JSON: the client's network telemetry, the client
// against the server (the dual-net object), and the render diagnostics.
// Keys always appear, in a fixed order; floats have a fixed number of
// decimals and a non-finite value is written as 0; no whitespace.
#pragma once

#include "client/qa/server_telemetry.h"
#include "client/render/mesh_scan.h"
#include "client/render/render_diag.h"
#include "client/session/net_telemetry.h"
#include "client/session/net_telemetry_json.h"
#include "client/world/render_watchdog.h"

#include <string>

namespace tw::qa {

// "%.*f" of the value, or "0" when it is not finite.
std::string fixed(double v, int decimals);
// [x,y,z] with three decimals each.
std::string fmt_v3(const Vec3& v);

}  // namespace tw::qa

namespace tw::telemetry {

inline constexpr size_t kMaxPinsWritten = 36;

std::string format_dual_net_telemetry_json(const ClientNetTelemetrySnapshot& s, const RemoteServerTelemetryView& server,
                                           const DualNetCorrelator& c, double now_s);

}  // namespace tw::telemetry

namespace tw::render_diag {

const char* debug_view_json_name(uint16_t view);  // "Off (Lit)" for 0 and unknown views
// The buffer watchdog's overflow test of this frame.
bool any_overflow_now(const RenderBufferWatchdog& w);
std::string format_render_diagnostics_json(const RenderDebugConfig& cfg, const FrameRenderProfiler& p,
                                           const RenderBufferWatchdog& w, const MeshAnomalyReport& m);

}  // namespace tw::render_diag
