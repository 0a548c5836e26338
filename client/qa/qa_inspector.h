// The QA inspector (F7): a window over the game for hunting rendering and
// network problems while playing — frame times and their graph, the CPU
// phases, per-pass submissions, hitches, the shader debug views, cull and
// layer overrides, the buffer watchdogs, the live mesh scan with its glitch
// pins, and the client's and server's views of the network side by side.
// The window only reads the diagnostics and edits the render debug settings;
// what it asks for (a scan, a poll, a reset, a teleport) it returns.
#pragma once

#include "client/render/mesh_scan.h"
#include "client/render/render_diag.h"
#include "client/render/render_math.h"
#include "client/session/net_telemetry.h"
#include "client/world/render_watchdog.h"
#include "shared/base/math.h"

#include <array>
#include <cstdint>
#include <string>

struct ImDrawList;

namespace tw::telemetry {
struct RemoteServerTelemetryView;
}

namespace tw {

struct ClientApp;
struct AdminTuningMsg;

// Open -> (live overlay off, or closed); closed -> open and clickable. Then
// the held controls are dropped and the mouse lock follows the open panels.
void toggle_qa_inspector_overlay(ClientApp& a);

// The HUD overlay pass's two parts of the inspector: the glitch pins in the
// view (drawn before the QA read-out, so the read-out stays legible over
// them), and the watchdog pill at `y` under the read-out (returns the y below it).
void draw_qa_glitch_pins(ClientApp& a, ImDrawList* list);
float draw_qa_watchdog_pill(ClientApp& a, ImDrawList* list, float y);
// The inspector's own row of the HUD, later in the frame: while open with
// the tome closed, the window; then carries out what the window asked for.
void draw_qa_inspector_window_for_app(ClientApp& a);
// A pin's "Teleport" to `target` (above and behind the pin): the admin
// request with the app's tuning, body and bots flag; the own warrior lands
// there at once and the look turns towards the pin from the new eye point.
AdminTuningMsg inspector_teleport_request(ClientApp& a, const Vec3& target);
// After the window: once it closed, or went in or out of live overlay mode
// (`was_live` is the mode before), no control stays held and the capture is
// decided anew.
void settle_inspector_input(ClientApp& a, bool was_live);
// The render diagnostics back to their start-up state: the frame and pass
// profiler, the buffer watchdog, the last mesh scan.
void reset_qa_diagnostics(ClientApp& a);
// Once a second while auto-scan is on and the inspector is open or an agent
// port is set: the live mesh scan.
void qa_frame_auto_mesh_scan(ClientApp& a);

}  // namespace tw

namespace tw::qa_inspector {

struct QaInspectorActions {
    bool scan_meshes = false;
    bool poll_server = false;
    bool reset_counters = false;
    bool teleport = false;
    Vec3 teleport_target{};
};

// The window's first placement: its size follows the display within limits,
// 14 px from the right edge, 54 px from the top.
struct InspectorRect {
    float x = 0, y = 0, w = 0, h = 0;
};
inline constexpr float kInspectorMinW = 360.0f, kInspectorMaxW = 650.0f;
inline constexpr float kInspectorMinH = 340.0f, kInspectorMaxH = 620.0f;
inline constexpr float kInspectorSideMargin = 28.0f, kInspectorHeightMargin = 88.0f;
inline constexpr float kInspectorRightGap = 14.0f, kInspectorTop = 54.0f, kUnlockButtonTop = 20.0f;
InspectorRect inspector_window_rect(float display_w, float display_h);

// The shader views and cull overrides a combo choice stores (anything out
// of range stores 0).
inline constexpr int kDebugViewCount = 6;
using render_diag::kCullOverrideCount;
uint16_t stored_debug_view(int choice);
uint8_t stored_cull_override(int choice);
// Without the right to observe, the render debug settings go back to their
// defaults every frame the window is drawn.
void reset_debug_without_observe(render_diag::RenderDebugConfig& c);

// One buffer watchdog bar: used of capacity, its clamp count, fill 0..1 and
// whether it is drawn in the alert colour (clamps, or over 90 % full).
inline constexpr float kBufferAlertFill = 0.9f;
struct BufferBar {
    const char* label = "";
    uint64_t used = 0, capacity = 0, clamps = 0;
    float fill = 0.0f;
    bool alert = false;
};
inline constexpr int kBufferBarCount = 5;
std::array<BufferBar, kBufferBarCount> buffer_bars(const render_diag::RenderBufferWatchdog& w);
BufferBar buffer_bar(const char* label, uint64_t used, uint64_t capacity, uint64_t clamps);

// A frame-time graph point: x spread over the width, y from the sample (ms).
inline constexpr float kGraphHeight = 58.0f, kGraphSpan = 54.0f, kGraphInset = 2.0f, kGraphScale_ms = 50.0f;
inline constexpr float kGraphMinWidth = 200.0f;
float graph_sample_y(float top, float ms);

// Where a pin's "Teleport" puts the warrior: above and behind the pin.
inline constexpr float kPinTeleportUp_m = 1.2f, kPinTeleportBack_m = 2.2f;
Vec3 pin_teleport_target(const Vec3& pin);

// Glitch pins: the kind's colour (0xAABBGGRR) and the label beside the pin.
uint32_t glitch_kind_colour(render_diag::MeshGlitchKind kind);
inline constexpr size_t kPinLabelMax = 95;
std::string glitch_pin_label(const render_diag::GlitchPin& pin, float distance_m);

// The watchdog pill's text; empty when nothing is wrong.
inline constexpr size_t kPillTextMax = 255;
std::string watchdog_pill_text(const render_diag::RenderBufferWatchdog& w, const render_diag::MeshAnomalyReport& m,
                               const telemetry::DualNetCorrelator& c);

// An overlay point on screen: visible when clip w > 0.08 and both
// normalised coordinates are within 1.35.
inline constexpr float kOverlayMinClipW = 0.08f, kOverlayNdcLimit = 1.35f;
bool project_overlay_point(const Mat4& view_proj, const Vec3& p, float width, float height, float& sx, float& sy);

QaInspectorActions draw_qa_inspector_window(bool& open, bool& live_overlay, bool can_observe, bool can_teleport,
                                             float display_w, float display_h, double now_s,
                                             render_diag::RenderDebugConfig& config,
                                             const render_diag::FrameRenderProfiler& profiler,
                                             const render_diag::RenderBufferWatchdog& watchdog,
                                             const render_diag::MeshAnomalyReport& anomalies,
                                             const telemetry::ClientNetTelemetrySnapshot& net,
                                             const telemetry::RemoteServerTelemetryView& server,
                                             const telemetry::DualNetCorrelator& correlator);

void draw_mesh_glitch_pins_overlay(ImDrawList* list, const Mat4& view_proj, float width, float height,
                                   const Vec3& camera_eye, const render_diag::MeshAnomalyReport& anomalies);

// Returns the y at which the next element may start (`y` when nothing is drawn).
float draw_qa_watchdog_alert_pill(ImDrawList* list, float y, const render_diag::RenderBufferWatchdog& w,
                                  const render_diag::MeshAnomalyReport& m, const telemetry::DualNetCorrelator& c);

}  // namespace tw::qa_inspector
