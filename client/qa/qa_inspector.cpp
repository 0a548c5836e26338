#include "client/qa/qa_inspector.h"

#include "client/main/client_app.h"
#include "client/main/feed.h"
#include "client/main/input_routing.h"
#include "client/qa/geometry_audit.h"
#include "client/qa/qa_state.h"
#include "client/qa/server_telemetry.h"
#include "client/qa/agent_gm_actions.h"
#include "client/main/frame.h"
#include "client/platform/imgui_compat.h"
#include "shared/base/float_math.h"
#include "shared/protocol/combat_admin_messages.h"

#include <algorithm>
#include <cmath>
#include <variant>

namespace tw {

namespace {

// The pointer after the inspector opened, closed or changed mode: free while
// any window (the clickable inspector among them) wants it, before a welcome
// and under the touch HUD; otherwise captured again as a closing window
// captures it.
void apply_inspector_pointer_rule(ClientApp& a) {
    if (any_gameplay_modal_open(a) || !a.session.welcomed || a.touch_preview[0]) set_mouse_lock(false);
    else relock_after_modal(a);
}

}  // namespace

void toggle_qa_inspector_overlay(ClientApp& a) {
    // 1. Open or close; an inspector in live overlay mode first becomes clickable.
    if (a.qa_inspector_open) {
        if (a.qa_inspector_passthrough) a.qa_inspector_passthrough = false;
        else a.qa_inspector_open = false;
    } else {
        a.qa_inspector_open = true;
        a.qa_inspector_passthrough = false;
    }
    // 2. What an open inspector shows first.
    if (a.qa_inspector_open) {
        if (qa::qa_state().mesh_anomalies.scanned_tris == 0) qa_run_live_mesh_scan(a);
        qa_poll_remote_server_telemetry(true);
    }
    // 3. No control stays held across the switch; the mouse follows the panels.
    a.held = HeldControls{};
    a.held_input = input::HeldInputState{};
    apply_inspector_pointer_rule(a);
}

}  // namespace tw

namespace tw {

namespace {

// Zeroes what the inspector counts: the profiler, the watchdog's counters,
// the last mesh scan, the incident correlator and the network windows.
void reset_inspector_counters(ClientApp& a) {
    a.profiler = render_diag::FrameRenderProfiler{};
    render_diag::RenderBufferWatchdog& w = a.world.watchdog;
    w.world_vertices_peak = 0;
    w.world_vertex_overflow_events = 0;
    w.combatant_rollbacks_total = 0;
    w.kit_drop_frames = 0;
    w.bone_drop_frames = 0;
    w.pt_proxy_clamped_frames = 0;
    w.fx_clamped_frames = 0;
    w.light_tile_overflow_frames = 0;
    qa::qa_state().mesh_anomalies = render_diag::MeshAnomalyReport{};
    a.session.correlator = telemetry::DualNetCorrelator{};
    telemetry::ClientNetTelemetryTracker& t = a.session.telemetry;
    t.pred_err_mm = {};
    t.snap_jitter_ms = {};
    t.server_tick_ms = {};
    t.wire_bytes = {};
}

bool inspector_can_observe(const ClientApp& a) { return geometry_inspection_allowed(a) || agent_observe_allowed(a); }

}  // namespace

void reset_qa_diagnostics(ClientApp& a) {
    a.profiler = render_diag::FrameRenderProfiler{};
    a.world.watchdog = render_diag::RenderBufferWatchdog{};
    qa::qa_state().mesh_anomalies = render_diag::MeshAnomalyReport{};
}

void draw_qa_glitch_pins(ClientApp& a, ImDrawList* list) {
    using namespace qa_inspector;
    const qa::QaState& qs = qa::qa_state();
    if (!a.render_debug.glitch_pins_visible || qs.mesh_anomalies.pins.empty() || !inspector_can_observe(a)) return;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    draw_mesh_glitch_pins_overlay(list, a.world.matrices.view_proj, display.x, display.y, a.world.matrices.eye,
                                  qs.mesh_anomalies);
}

float draw_qa_watchdog_pill(ClientApp& a, ImDrawList* list, float y) {
    using namespace qa_inspector;
    if (!a.qa_overlay.qa_hud && !a.qa_inspector_open) return y;
    const qa::QaState& qs = qa::qa_state();
    return draw_qa_watchdog_alert_pill(list, y, a.world.watchdog, qs.mesh_anomalies, a.session.correlator);
}

void draw_qa_inspector_window_for_app(ClientApp& a) {
    using namespace qa_inspector;
    const qa::QaState& qs = qa::qa_state();
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // 1. The window, while the tome is closed.
    if (!a.qa_inspector_open || a.tome_open) return;
    const bool can_observe = inspector_can_observe(a), can_teleport = agent_teleport_allowed(a);
    float rtt = 0, rtt_var = 0, loss = 0;
    peer_figures(a.session, rtt, rtt_var, loss);
    const telemetry::ClientNetTelemetrySnapshot net = a.session.telemetry.snapshot(
        a.session.has_peer ? telemetry::ClientTransportKind::ENetUDP : telemetry::ClientTransportKind::LocalSim, rtt,
        rtt_var, loss);
    const bool was_live = a.qa_inspector_passthrough;
    const QaInspectorActions act = draw_qa_inspector_window(
        a.qa_inspector_open, a.qa_inspector_passthrough, can_observe, can_teleport, display.x, display.y, a.client_clock,
        a.render_debug, a.profiler, a.world.watchdog, qs.mesh_anomalies, net, qa::server_telemetry().view,
        a.session.correlator);
    settle_inspector_input(a, was_live);
    // 2. What it asked for, in order.
    if (act.reset_counters) reset_inspector_counters(a);
    if (act.scan_meshes) qa_run_live_mesh_scan(a);
    if (act.poll_server) qa_poll_remote_server_telemetry(true);
    if (act.teleport && can_teleport) send_agent_outbox(a, {inspector_teleport_request(a, act.teleport_target)});
}

AdminTuningMsg inspector_teleport_request(ClientApp& a, const Vec3& target) {
    using namespace qa_inspector;
    constexpr float kEyeAboveFeet_m = 1.5f, kMinLookLength_m = 0.01f, kLookRatioMax = 0.95f, kLookPitchMax = 1.1f;
    const Vec3 pin{target.x, target.y - kPinTeleportUp_m, target.z - kPinTeleportBack_m};
    const Vec3 d = pin - (target + Vec3{0.0f, kEyeAboveFeet_m, 0.0f});
    const float len = std::max(length(d), kMinLookLength_m);
    a.aim_yaw = atan2_f(-d.x, -d.z);
    a.aim_pitch = std::clamp(asin_f(std::clamp(d.y / len, -kLookRatioMax, kLookRatioMax)), -kLookPitchMax, kLookPitchMax);
    AdminTuningMsg m = std::get<AdminTuningMsg>(gm_teleport_request(a, target, a.aim_yaw));
    // The warrior's own sandbox setting goes with it, as with every admin
    // message the player sends.
    m.bots_aggressive = a.bots_aggressive;
    return m;
}

void settle_inspector_input(ClientApp& a, bool was_live) {
    if (a.qa_inspector_open && was_live == a.qa_inspector_passthrough) return;
    release_all_input(a);
    apply_inspector_pointer_rule(a);
}

// The frame's automatic mesh scan: once a second while it is switched on and
// the inspector is open or an agent may ask for diagnostics.
void qa_frame_auto_mesh_scan(ClientApp& a) {
    qa::QaState& qs = qa::qa_state();
    if (!a.render_debug.auto_scan || (!a.qa_inspector_open && a.mcp_port == 0)) return;
    if (a.client_clock < qs.next_mesh_scan_s) return;
    qs.next_mesh_scan_s = a.client_clock + kMeshScanInterval_s;
    qa_run_live_mesh_scan(a);
}

}  // namespace tw
