/*
 * Turns diagnostic structs that the caller already holds into compact JSON text; no function here
 * samples the game or keeps anything between calls. Nested objects are built first, closed with
 * done() and then inserted into their parent with raw(), so the order of the calls is the order of
 * the keys. One entry point joins the client's network snapshot, the polled server view and the
 * incident counters; the other joins the view settings, frame profile, buffer watchdog and mesh
 * report. The geometry audit borrows the number and vector helpers and the overflow test.
 */
#include "client/qa/diagnostics_json.h"

#include <cmath>
#include <cstdio>

namespace tw::qa {

std::string fixed(double v, int decimals) { return telemetry::fixed_json_number(v, decimals); }

std::string fmt_v3(const Vec3& v) { return "[" + fixed(v.x, 3) + "," + fixed(v.y, 3) + "," + fixed(v.z, 3) + "]"; }

}  // namespace tw::qa

namespace {

using JsonObject = tw::telemetry::FixedJsonObject;

}  // namespace

namespace tw::telemetry {

std::string format_dual_net_telemetry_json(const ClientNetTelemetrySnapshot& s, const RemoteServerTelemetryView& v,
                                           const DualNetCorrelator& c, double now_s) {
    // Key k belongs to counter k + 1, so the order of this table must follow the numbering of the
    // incident kinds: "downstream_jitter_burst" at index 2 reads counts[3]. counts[0] enters
    // neither the list nor the total.
    static constexpr const char* kKindKeys[] = {"server_tick_stall",         "upstream_input_starvation",
                                                "downstream_jitter_burst",   "reconciliation_divergence",
                                                "client_render_hitch",       "snapshot_bloat_or_cull"};
    uint64_t total = 0;
    JsonObject kinds;
    for (size_t k = 0; k < std::size(kKindKeys); ++k) {
        const uint64_t n = c.counts[k + 1];
        total += n;
        kinds.u(kKindKeys[k], n);
    }
    JsonObject srv;
    srv.b("reachable", v.reachable);
    // The age is -1.00 when the server is unreachable or the poll time lies ahead of the clock, so
    // a real age can't be mistaken for it: polled at 10.0 and asked at 12.5 gives 2.50.
    srv.num("poll_age_s", v.reachable && now_s >= v.polled_at_s ? now_s - v.polled_at_s : -1.0, 2);
    srv.u("hub_tick", v.hub_tick);
    srv.u("active_regions", v.active_regions);
    srv.num("tick_p50_ms", v.tick_p50_ms, 3);
    srv.num("tick_p95_ms", v.tick_p95_ms, 3);
    srv.num("tick_max_ms", v.tick_max_ms, 3);
    srv.num("box3d_p95_ms", v.box3d_p95_ms, 3);
    srv.num("box3d_max_ms", v.box3d_max_ms, 3);
    srv.num("serialize_p95_ms", v.serialize_p95_ms, 3);
    srv.u("tick_overruns", v.tick_overruns);
    srv.u("spiral_clamps", v.spiral_clamps);
    srv.num("rx_bytes_per_s", v.rx_bytes_per_s, 1);
    srv.num("tx_bytes_per_s", v.tx_bytes_per_s, 1);
    srv.num("snap_bytes_p95", v.snapshot_bytes_p95, 0);
    srv.u("inputs_processed", v.inputs_processed);
    srv.u("input_starvation_ticks", v.input_starvation_ticks);
    srv.u("late_or_dup_inputs", v.late_or_dup_inputs);
    srv.u("vesk_queue_depth", v.vesk_queue_depth);
    srv.b("vesk_backpressured", v.vesk_backpressured);
    JsonObject o;
    o.name("active_diagnosis", incident_kind_name(static_cast<uint8_t>(c.active)));
    // The sum of the six counters listed below it, not a counter of its own, so the two can't
    // disagree.
    o.u("total_incidents", total);
    o.raw("incidents_by_kind", kinds.done());
    o.raw("client", format_client_net_telemetry_json(s));
    o.raw("server_polled", srv.done());
    return o.done();
}

}  // namespace tw::telemetry

namespace tw::render_diag {

const char* debug_view_json_name(uint16_t view) {
    static constexpr const char* kNames[] = {"Off (Lit)",
                                             "Wireframe & Edges",
                                             "Normals & Flip Alert",
                                             "Winding (Front vs Back)",
                                             "Material ID & Cavity AO",
                                             "Depth Bands & Light Tiles"};
    // The view is unsigned, so one upper bound is enough: 5 gives the last name, 6 falls back to
    // the first. The JSON also carries the raw number, which tells an unknown view from view 0.
    return view < std::size(kNames) ? kNames[view] : kNames[0];
}

// Looks at this frame's figures and leaves the running totals out, so it turns false again once a
// clean frame follows. It also decides render_buffers_ok in the geometry audit.
bool any_overflow_now(const RenderBufferWatchdog& w) {
    // A capacity of 0 means there is no limit to test against. An exactly full buffer still
    // passes: 1000 used of 1000 is fine, 1001 is an overflow.
    const auto over = [](uint64_t used, uint64_t cap) { return cap > 0 && used > cap; };
    return over(w.world_vertices_used, w.world_vertices_capacity) || w.combatant_rollbacks_frame > 0 ||
           w.kit_instances_dropped_frame > 0 || w.bone_instances_dropped_frame > 0 ||
           over(w.pt_proxy_vertices, static_cast<uint64_t>(kPointShadowProxyCapacity)) ||
           over(w.fx_vertices, w.fx_capacity);
}

namespace {

// A pin's source: only a quote and a backslash escaped, up to its NUL.
std::string pin_source(const char (&src)[kPinSourceBytes]) {
    std::string s = "\"";
    // The size is tested before the byte is read, so a source that fills the whole array without a
    // NUL ends at its last byte.
    for (size_t i = 0; i < kPinSourceBytes && src[i] != '\0'; ++i) {
        if (src[i] == '"' || src[i] == '\\') s += '\\';
        s += src[i];
    }
    return s + "\"";
}

std::string frame_ms_json(const FrameRenderProfiler& p) {
    // Taken once, so the quantiles, the maxima and the hitch counts below describe the same
    // window.
    const FrameTimeQuantiles q = p.quantiles();
    JsonObject o;
    o.num("last", p.last_ms, 2);
    o.num("mean", q.mean, 2);
    o.num("p50", q.p50, 2);
    o.num("p95", q.p95, 2);
    o.num("p99", q.p99, 2);
    o.num("window_max", q.window_max, 2);
    o.num("all_time_max", q.all_time_max, 2);
    o.num("fps_1pct_low", q.fps_1pct_low, 1);
    o.u("hitches_25ms", q.hitches_25);
    o.u("hitches_33ms", q.hitches_33);
    o.u("hitches_50ms", q.hitches_50);
    return o.done();
}

std::string draws_json(const FrameRenderProfiler& p) {
    JsonObject by_pass;
    // Each pass gets an entry even when it drew nothing, which keeps the set of keys constant for
    // readers.
    for (int i = 0; i < kRenderPassCount; ++i) {
        const PassCounters& c = p.last_pass[static_cast<size_t>(i)];
        by_pass.raw(render_pass_name(static_cast<RenderPassId>(i)),
                    "{\"calls\":" + std::to_string(c.draws) + ",\"tris\":" + std::to_string(c.triangles) + "}");
    }
    JsonObject o;
    o.u("total_calls", p.last_draws);
    o.u("total_tris", p.last_triangles);
    o.u("static_vbo_rebuilds", p.static_rebuilds);
    o.raw("by_pass", by_pass.done());
    return o.done();
}

std::string buffers_json(const RenderBufferWatchdog& w) {
    // The comparison guards the unsigned subtraction: 1200 used of 1000 reports 200, while 900 of
    // 1000 reports 0 instead of wrapping to a huge number.
    const uint64_t truncated_now = w.world_vertices_capacity > 0 && w.world_vertices_used > w.world_vertices_capacity
                                       ? w.world_vertices_used - w.world_vertices_capacity
                                       : 0;
    JsonObject o;
    o.b("any_overflow_now", any_overflow_now(w));
    // Adds running totals of different units, some counting events and some counting frames, so
    // one bad frame can add more than 1. Light tile overflows have their own key below and stay
    // out of this sum.
    o.u("total_overflow_events", w.world_vertex_overflow_events + w.combatant_rollbacks_total + w.kit_drop_frames +
                                     w.bone_drop_frames + w.pt_proxy_clamped_frames + w.fx_clamped_frames);
    o.u("world_verts_truncated_frame", truncated_now);
    o.u("world_verts_truncated_frames", w.world_vertex_overflow_events);
    o.u("combatant_rollbacks_frame", w.combatant_rollbacks_frame);
    o.u("combatant_rollbacks_total", w.combatant_rollbacks_total);
    o.u("kit_instances_dropped_frame", w.kit_instances_dropped_frame);
    o.u("bone_instances_dropped_frame", w.bone_instances_dropped_frame);
    o.u("pt_proxy_clamped_frames", w.pt_proxy_clamped_frames);
    o.u("fx_clamped_frames", w.fx_clamped_frames);
    o.u("light_tile_overflow_frames", w.light_tile_overflow_frames);
    return o.done();
}

std::string anomalies_json(const MeshAnomalyReport& m) {
    JsonObject o;
    o.u("scanned_tris", m.scanned_tris);
    o.u("scanned_instances", m.scanned_instances);
    // Widening the first operand makes the whole addition run in 64 bits. These are the same five
    // counters the geometry audit sums, and a nonzero result fails its verdict; keep both sums in
    // step.
    o.u("hard_glitches", uint64_t{m.nan_or_inf_tris} + m.runaway_stretched_tris + m.invalid_normal_tris +
                             m.nan_or_inf_instances + m.runaway_stretched_instances);
    // Findings that are worth a look but have no say in the audit's verdict.
    o.u("advisory_lint", uint64_t{m.long_span_tris} + m.coplanar_zfight_pairs + m.inverted_normal_tris +
                             m.degenerate_tris + m.degenerate_instances);
    o.u("nan_or_inf_tris", m.nan_or_inf_tris);
    o.u("degenerate_tris", m.degenerate_tris);
    o.u("runaway_stretched_tris", m.runaway_stretched_tris);
    o.u("long_span_tris", m.long_span_tris);
    o.u("invalid_normal_tris", m.invalid_normal_tris);
    o.u("inverted_normal_tris", m.inverted_normal_tris);
    o.u("coplanar_zfight_pairs", m.coplanar_zfight_pairs);
    o.u("nan_or_inf_instances", m.nan_or_inf_instances);
    o.u("degenerate_instances", m.degenerate_instances);
    o.u("runaway_stretched_instances", m.runaway_stretched_instances);
    o.num("max_edge_m", m.max_edge_m, 2);
    o.num("max_inst_scale", m.max_inst_scale, 2);
    // The number of pins held, which may exceed the number written: 50 pins give a count of 50 and
    // a list of 36.
    o.u("pin_count", m.pins.size());
    std::string pins = "[";
    for (size_t i = 0; i < m.pins.size() && i < telemetry::kMaxPinsWritten; ++i) {
        const GlitchPin& g = m.pins[i];
        if (i > 0) pins += ',';
        pins += "{\"kind\":\"" + std::string(mesh_glitch_name(g.kind)) + "\",\"pos\":" + qa::fmt_v3(g.position) +
                ",\"metric\":" + qa::fixed(g.metric, 3) + ",\"source\":" + pin_source(g.source) + "}";
    }
    o.raw("pins", pins + "]");
    return o.done();
}

}  // namespace

// Runs no scan itself: the mesh figures are as old as the report passed in, while the profiler and
// the watchdog are read as they stand at the call.
std::string format_render_diagnostics_json(const RenderDebugConfig& cfg, const FrameRenderProfiler& p,
                                           const RenderBufferWatchdog& w, const MeshAnomalyReport& m) {
    JsonObject cpu;
    for (int i = 0; i < kCpuPhaseCount; ++i) {
        cpu.num(cpu_phase_name(static_cast<CpuPhase>(i)), p.phase_smoothed_ms[static_cast<size_t>(i)], 3);
    }
    JsonObject o;
    o.u("debug_view", cfg.debug_view);
    o.name("debug_view_name", debug_view_json_name(cfg.debug_view));
    o.u("cull_override", cfg.cull_override);
    o.u("layer_mask", cfg.layer_mask);
    o.raw("frame_ms", frame_ms_json(p));
    o.raw("draws", draws_json(p));
    o.raw("cpu_phases_ms", cpu.done());
    o.raw("buffers", buffers_json(w));
    o.raw("mesh_anomalies", anomalies_json(m));
    return o.done();
}

}  // namespace tw::render_diag
