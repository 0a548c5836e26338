/*
 * Draws the inspector window, the glitch pins and the watchdog pill with immediate-mode ImGui,
 * rebuilding everything each frame from the diagnostics passed in. Data flows one way, from the
 * const profiler, watchdog, scan and network views to text, bars and draw-list shapes. The render
 * debug settings and the open and live-overlay flags are edited in place through references.
 * Button presses that need work elsewhere are collected in a QaInspectorActions value and handed
 * back to the caller. The small pure functions below the drawing helpers hold the arithmetic for
 * placement, clamping, labels and projection, so the drawing code shares one set of rules.
 */
#include "client/qa/qa_inspector.h"

#include "client/platform/imgui_compat.h"
#include "client/qa/diagnostics_json.h"
#include "client/qa/server_telemetry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace tw::qa_inspector {


using render_diag::GlitchPin;
using render_diag::MeshAnomalyReport;
using render_diag::MeshGlitchKind;
using render_diag::RenderBufferWatchdog;

namespace {

// Colours as 0xAABBGGRR.
constexpr ImU32 kGraphFill = 0xeb161010, kGuide60 = 0x6e78d240, kGuide30 = 0x6e38a8f5;
// One colour per graph segment, chosen in draw_frame_graph from the frame time at the segment's
// right end.
constexpr ImU32 kGraphSlow = 0xf5404cff, kGraphMid = 0xeb40c4ff, kGraphFast = 0xe1a0e060;
constexpr ImU32 kBarAlert = 0xeb3434e1;
constexpr ImU32 kPinFill = 0xd70e0a0a, kPinLabelFill = 0xe10e0a0a;
constexpr ImU32 kPillFill = 0xf20e0a20, kPillOutline = 0xf54056ff, kPillText = 0xffbae0ff;
const ImVec4 kHitchText{1.0f, 0.72f, 0.36f, 1.0f}, kNoObserveText{0.96f, 0.68f, 0.32f, 1.0f};
const ImVec4 kHealthyText{0.32f, 0.92f, 0.56f, 1.0f}, kDiagnosisText{1.0f, 0.42f, 0.32f, 1.0f};
const ImVec4 kLiveText{0.48f, 0.90f, 1.0f, 1.0f};

// The guides are 1000 / 60 and 1000 / 30 ms. Frames of 20 ms and more leave the fast colour, so
// small jitter around 16.67 ms does not change it. kMinMeanFrame_ms keeps the FPS division away
// from a mean of zero.
constexpr float kGuide60_ms = 16.67f, kGuide30_ms = 33.33f, kMidFrame_ms = 20.0f, kGraphLine = 1.5f;
// kGraphGap is the height reserved for the graph in the layout. It must stay at least kGraphHeight
// (58), or the next item would overlap the graph; 60 leaves 2 px of air.
constexpr float kGraphRounding = 4.0f, kGraphGap = 60.0f, kBarHeight = 16.0f, kPhaseBarScale_ms = 8.0f;
constexpr float kComboWidth = 310.0f, kLayerColumnStep = 205.0f, kMinMeanFrame_ms = 0.05f;
constexpr float kLiveOverlayAlpha = 0.78f, kWindowAlpha = 0.95f, kUnlockAlpha = 0.92f;
// The label starts 10 px right of the pin's centre and the diamond reaches 7 px, so 3 px stay free
// between them.
constexpr float kPinHalfDiagonal = 7.0f, kPinOutline = 2.0f, kPinLabelGap = 10.0f, kPinLabelPad = 5.0f;
constexpr float kPinLabelMarginY = 2.0f, kPinLabelRounding = 4.0f, kPinLabelOutline = 1.1f;
// kPillPadX and kPillPadY are totals for both sides. The text inset of 10 is half of kPillPadX,
// which centres the text; change the two together.
constexpr float kPillLeft = 16.0f, kPillPadX = 20.0f, kPillPadY = 10.0f, kPillRounding = 5.0f, kPillLine = 1.5f;
constexpr float kPillTextInset = 10.0f, kPillGapBelow = 6.0f;
// kLastDiagnosis is the highest incident kind whose name is looked up. A kind added above it shows
// as "Unknown" until this limit is raised.
constexpr int kLayersPerRow = 3, kOtherPhaseIndexLimit = 8, kLastDiagnosis = 6;

// The position in this list is the value stored in debug_view, so the order must match the
// numbering the settings use. The combo is told there are kDebugViewCount entries, so each slot
// needs a string.
constexpr const char* kViews[kDebugViewCount] = {
    "0: Off (Lit)", "1: Wireframe & Facet Edges", "2: World Normals + Flip Alert (Magenta)",
    "3: Winding (Green=Front, Red=Back)", "4: Material ID & Cavity AO", "5: Depth Rings & 16x9 Light-Tile Heat"};
// As with the views, the index is what gets stored in cull_override; reordering the strings would
// mislabel the modes.
constexpr const char* kCulls[kCullOverrideCount] = {"None (SG_CULLMODE_NONE)", "Cull Backfaces (Expose Flipped Winding)",
                                                    "Cull Frontfaces (Inspect Backfaces)"};
// Ties a checkbox to its bit in layer_mask. The order of the table below affects the layout alone,
// since the bit travels with its label.
struct LayerLabel {
    uint32_t bit;
    const char* label;
};
// Fifteen entries at three per row fill five rows. A new layer needs an entry here to get its own
// checkbox; the two preset buttons use their own masks and do not read this table.
constexpr LayerLabel kLayers[] = {
    {render_diag::kLayerStaticWorld, "Static World VBO"}, {render_diag::kLayerDynamic, "Dynamic MeshBatch"},
    {render_diag::kLayerKits, "Kit Instances"},           {render_diag::kLayerBones, "Skeleton Bones"},
    {render_diag::kLayerGrass, "3D Clump Grass"},         {render_diag::kLayerPavers, "Road Pavers"},
    {render_diag::kLayerCaves, "Marching Caves"},         {render_diag::kLayerUnderwater, "Kelp & Fish"},
    {render_diag::kLayerWater, "Water Surface"},          {render_diag::kLayerFx, "FX & Rain"},
    {render_diag::kLayerSunCsm, "Sun CSM Shadows"},       {render_diag::kLayerPointShadows, "Point Shadows"},
    {render_diag::kLayerSkyOcclusion, "Sky Occlusion"},   {render_diag::kLayerGtao, "GTAO"},
    {render_diag::kLayerBloom, "HDR Bloom"},
};

// uint64_t is unsigned long on some platforms and unsigned long long on others, while %llu demands
// the latter. Each 64-bit value given to a printf-style call here goes through this cast.
unsigned long long ull(uint64_t v) { return static_cast<unsigned long long>(v); }

// Takes the raw number so that an out-of-range kind can be caught before the name lookup: 6 is
// looked up, 7 gives "Unknown".
const char* diagnosis_name(uint8_t kind) {
    return kind > kLastDiagnosis ? "Unknown" : telemetry::incident_kind_name(kind);
}

// Counts the findings that raise the watchdog pill. Z-fighting, flipped normals, degenerate
// triangles and long spans are left out, so they show in the scanner's figures without an alarm.
// Widening the first operand makes the whole left-to-right sum 64-bit, so it cannot wrap at 32
// bits.
uint64_t hard_glitches(const MeshAnomalyReport& m) {
    return uint64_t{m.nan_or_inf_tris} + m.runaway_stretched_tris + m.invalid_normal_tris + m.nan_or_inf_instances +
           m.runaway_stretched_instances;
}

// --- Tab 1: frame and passes -------------------------------------------------------------

void draw_frame_graph(const render_diag::FrameRenderProfiler& p) {
    // Until the ring has filled, valid limits the count, so slots not yet written are not plotted.
    const int count = static_cast<int>(std::min<uint64_t>(p.valid, render_diag::kFrameRing));
    // A line needs two points, and with one sample the step below would divide by zero.
    if (count < 2) return;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 o = ImGui::GetCursorScreenPos();
    // The minimum width keeps the graph readable in a narrow window, where it may run past the
    // content region.
    const float w = std::max(ImGui::GetContentRegionAvail().x, kGraphMinWidth);
    dl->AddRectFilled(o, ImVec2{o.x + w, o.y + kGraphHeight}, kGraphFill, kGraphRounding);
    dl->AddLine(ImVec2{o.x, graph_sample_y(o.y, kGuide60_ms)}, ImVec2{o.x + w, graph_sample_y(o.y, kGuide60_ms)}, kGuide60);
    dl->AddLine(ImVec2{o.x, graph_sample_y(o.y, kGuide30_ms)}, ImVec2{o.x + w, graph_sample_y(o.y, kGuide30_ms)}, kGuide30);
    // Index of the oldest sample shown. Adding the ring size before subtracting keeps the unsigned
    // value from going below zero: with write_index 3 and 3 valid samples, first equals
    // kFrameRing, which the modulo in sample() turns into slot 0. With a full ring, first reduces
    // to write_index, the slot due to be overwritten next.
    const uint64_t first = p.write_index + render_diag::kFrameRing - static_cast<uint64_t>(count);
    const auto sample = [&](int i) { return p.frame_ms[(first + static_cast<uint64_t>(i)) % render_diag::kFrameRing]; };
    // There is one gap fewer than there are samples, so the last point lands on the right edge: 5
    // samples over 400 px are 100 px apart.
    const float step = w / static_cast<float>(count - 1);
    for (int i = 1; i < count; ++i) {
        const float ms = sample(i);
        // The slowest limit is tested first. A 40 ms frame is slow, 25 ms is mid and 16 ms is
        // fast.
        const ImU32 c = ms >= kGuide30_ms ? kGraphSlow : ms >= kMidFrame_ms ? kGraphMid : kGraphFast;
        dl->AddLine(ImVec2{o.x + step * static_cast<float>(i - 1), graph_sample_y(o.y, sample(i - 1))},
                    ImVec2{o.x + step * static_cast<float>(i), graph_sample_y(o.y, ms)}, c, kGraphLine);
    }
    // Draw-list calls do not move the layout cursor. This empty item claims the space, so the next
    // widget starts below the graph.
    ImGui::Dummy(ImVec2{w, kGraphGap});
}

void draw_frame_tab(const render_diag::FrameRenderProfiler& p) {
    const render_diag::FrameTimeQuantiles q = p.quantiles();
    // FPS is derived from the mean time: 16.67 ms gives about 60. With no usable mean, as before
    // the first frames, it prints 0 instead of dividing.
    ImGui::Text("Mean %.1f FPS (%.2f ms) | p50 %.2f ms | p95 %.2f ms | p99 %.2f ms (1%% Low: %.1f FPS) | Max %.1f ms",
                q.mean > kMinMeanFrame_ms ? 1000.0f / q.mean : 0.0f, q.mean, q.p50, q.p95, q.p99, q.fps_1pct_low,
                q.all_time_max);
    ImGui::Text("Hitches: >25ms=%llu  >33ms=%llu  >50ms=%llu  |  Draws: %u  |  Submitted Tris: %u  |  Static Rebuilds: %llu",
                ull(q.hitches_25), ull(q.hitches_33), ull(q.hitches_50), p.last_draws, p.last_triangles,
                ull(p.static_rebuilds));
    draw_frame_graph(p);
    ImGui::SeparatorText("CPU Subsystem Breakdown (EMA / Peak ms)");
    char b[160];
    // Both arrays are indexed by the phase number, so the loop relies on the phases being numbered
    // from 0 without gaps.
    for (int i = 0; i < render_diag::kCpuPhaseCount; ++i) {
        const float avg = p.phase_smoothed_ms[static_cast<size_t>(i)];
        std::snprintf(b, sizeof b, "%s: %.2f ms (peak %.2f ms)", render_diag::cpu_phase_name(static_cast<render_diag::CpuPhase>(i)),
                      avg, p.phase_peak_ms[static_cast<size_t>(i)]);
        // The bar is scaled to 8 ms: a 2 ms average fills a quarter, and 8 ms or more fills it.
        // The text carries the unclamped average, so a 12 ms phase still reads 12.00.
        ImGui::ProgressBar(std::clamp(avg / kPhaseBarScale_ms, 0.0f, 1.0f), ImVec2{-1.0f, kBarHeight}, b);
    }
    ImGui::SeparatorText("Per-Pass GPU Submission (Draws / Triangles / Instances)");
    // EndTable belongs inside the if: ImGui expects it only when BeginTable returned true, as it
    // may return false while the table is clipped.
    if (ImGui::BeginTable("##qa_pass_tbl", 4, ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH)) {
        ImGui::TableSetupColumn("Render Pass", ImGuiTableColumnFlags_WidthStretch, 1.6f);
        ImGui::TableSetupColumn("Draws", ImGuiTableColumnFlags_WidthStretch, 0.7f);
        ImGui::TableSetupColumn("Triangles", ImGuiTableColumnFlags_WidthStretch, 1.0f);
        ImGui::TableSetupColumn("Instances", ImGuiTableColumnFlags_WidthStretch, 0.9f);
        ImGui::TableHeadersRow();
        for (int i = 0; i < render_diag::kRenderPassCount; ++i) {
            const render_diag::PassCounters& c = p.last_pass[static_cast<size_t>(i)];
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(render_diag::render_pass_name(static_cast<render_diag::RenderPassId>(i)));
            ImGui::TableNextColumn();
            ImGui::Text("%u", c.draws);
            ImGui::TableNextColumn();
            ImGui::Text("%u", c.triangles);
            ImGui::TableNextColumn();
            ImGui::Text("%u", c.instances);
        }
        ImGui::EndTable();
    }
    ImGui::SeparatorText("Recent Frame Hitches (>= 25 ms)");
    const std::vector<render_diag::HitchRecord> hitches = p.recent_hitches();
    if (hitches.empty()) ImGui::TextDisabled("No frame hitches >= 25 ms recorded.");
    // Walks the list from its back, so the last entry recent_hitches() returned appears at the
    // top.
    for (auto it = hitches.rbegin(); it != hitches.rend(); ++it) {
        // The recorded phase is a plain number and may lie beyond the named ones. Values above the
        // limit become "Other" before the cast to CpuPhase.
        const char* phase = it->top_phase > kOtherPhaseIndexLimit
                                ? "Other"
                                : render_diag::cpu_phase_name(static_cast<render_diag::CpuPhase>(it->top_phase));
        ImGui::TextColored(kHitchText, "t=%.1fs (frame #%llu): %.1f ms \xE2\x80\x94 top CPU phase: %s (%.2f ms)%s | %u draws, %u tris",
                           it->time_s, ull(it->frame), it->frame_ms, phase, it->top_phase_ms,
                           it->static_rebuild ? " [STATIC VBO REBUILD]" : "", it->draws, it->triangles);
    }
}

// --- Tab 2: polys, shaders and buffers ---------------------------------------------------

void draw_render_controls(bool can_observe, render_diag::RenderDebugConfig& c) {
    if (!can_observe)
        ImGui::TextColored(kNoObserveText, "Shader views, cull overrides & layer muting require --solo or gm:observe capability.");
    // Greys out and blocks everything up to EndDisabled, while the values stay readable. The
    // window has already put these settings back to their defaults for a user without the right,
    // so the controls show those defaults.
    ImGui::BeginDisabled(!can_observe);
    ImGui::SeparatorText("Live Shader Debug View & Winding Cull");
    // The stored value is limited for display so that the combo's index stays inside kViews. The
    // setting itself changes only when Combo reports a choice, and then through stored_debug_view.
    int view = std::min<int>(c.debug_view, kDebugViewCount - 1);
    ImGui::SetNextItemWidth(kComboWidth);
    if (ImGui::Combo("Shader View", &view, kViews, kDebugViewCount)) c.debug_view = stored_debug_view(view);
    int cull = std::min<int>(c.cull_override, kCullOverrideCount - 1);
    ImGui::SetNextItemWidth(kComboWidth);
    if (ImGui::Combo("Hardware Cull", &cull, kCulls, kCullOverrideCount)) c.cull_override = stored_cull_override(cull);
    ImGui::SeparatorText("Pass & Geometry Layer Isolation (Bisect Glitches / FPS)");
    if (ImGui::SmallButton("Enable All Layers")) c.layer_mask = render_diag::kAllRenderLayers;
    ImGui::SameLine();
    if (ImGui::SmallButton("Opaque Geometry Only (No Shadows/Post/FX)")) c.layer_mask = render_diag::kOpaqueGeometryOnlyLayers;
    int n = 0;
    for (const LayerLabel& l : kLayers) {
        // The first item of a row starts a new line by itself; the others are moved up beside it
        // at 205 and 410 px. The test matters because SameLine with an offset of 0 means "right
        // after the previous item", not "column 0".
        if (n % kLayersPerRow != 0) ImGui::SameLine(kLayerColumnStep * static_cast<float>(n % kLayersPerRow));
        bool on = (c.layer_mask & l.bit) != 0;
        // Sets or clears this layer's bit and leaves the others as they are, so checkboxes and
        // preset buttons can be mixed freely.
        if (ImGui::Checkbox(l.label, &on)) c.layer_mask = on ? (c.layer_mask | l.bit) : (c.layer_mask & ~l.bit);
        ++n;
    }
    ImGui::EndDisabled();
}

void draw_buffer_watchdogs(const RenderBufferWatchdog& w) {
    ImGui::SeparatorText("Buffer Capacity & Silent-Truncation Watchdogs");
    char b[200];
    for (const BufferBar& bar : buffer_bars(w)) {
        // The fill stops at 1, so an overfull buffer reads 100.0%. The excess shows in the used
        // and capacity figures beside it.
        std::snprintf(b, sizeof b, "%s: %llu / %llu (%.1f%%) | clamps=%llu", bar.label, ull(bar.used), ull(bar.capacity),
                      static_cast<double>(bar.fill) * 100.0, ull(bar.clamps));
        // ProgressBar takes its bar colour from the plot histogram style. The push and the pop
        // test the same flag, which keeps ImGui's style stack balanced.
        if (bar.alert) ImGui::PushStyleColor(ImGuiCol_PlotHistogram, kBarAlert);
        ImGui::ProgressBar(bar.fill, ImVec2{-1.0f, kBarHeight}, b);
        if (bar.alert) ImGui::PopStyleColor();
    }
    // Vertices beyond the buffer. Both conditions guard the unsigned subtraction and an unset
    // capacity: 70000 used of 65536 gives 4464, while 60000 gives 0 rather than a huge wrapped
    // number.
    const uint64_t chopped = w.world_vertices_capacity > 0 && w.world_vertices_used > w.world_vertices_capacity
                                 ? w.world_vertices_used - w.world_vertices_capacity
                                 : 0;
    ImGui::Text("World Verts Chopped: %llu (frames=%llu) | Combatant Checkpoint Rollbacks: %u (total=%llu) | Light Tile "
                "Overflows: %d (frames=%llu)",
                ull(chopped), ull(w.world_vertex_overflow_events), static_cast<unsigned>(w.combatant_rollbacks_frame),
                ull(w.combatant_rollbacks_total), static_cast<int>(w.light_tile_overflow), ull(w.light_tile_overflow_frames));
}

// The scan button and auto-scan work without the right to observe; only the pins' checkbox is
// locked. Nothing is scanned here: the figures come from the report passed in, and a press sets a
// flag for the caller.
void draw_mesh_scanner(bool can_observe, bool can_teleport, render_diag::RenderDebugConfig& c,
                       const MeshAnomalyReport& m, QaInspectorActions& act) {
    ImGui::SeparatorText("Live Mesh Sanity & Coplanar Z-Fight Scanner");
    if (ImGui::Button("Scan Rendered Meshes Now")) act.scan_meshes = true;
    ImGui::SameLine();
    ImGui::Checkbox("Auto-Scan (1 Hz)", &c.auto_scan);
    ImGui::SameLine();
    ImGui::BeginDisabled(!can_observe);
    ImGui::Checkbox("3D Glitch Pins", &c.glitch_pins_visible);
    ImGui::EndDisabled();
    ImGui::Text("Scanned Tris: %llu | Inst: %llu | Max Edge: %.2fm | NaN/Inf: %u+%u | Runaway: %u+%u | Long(>32m): %u | "
                "Z-Fight: %u | BadN: %u | FlipN: %u | Degen: %u+%u",
                ull(m.scanned_tris), ull(m.scanned_instances), m.max_edge_m, m.nan_or_inf_tris, m.nan_or_inf_instances,
                m.runaway_stretched_tris, m.runaway_stretched_instances, m.long_span_tris, m.coplanar_zfight_pairs,
                m.invalid_normal_tris, m.inverted_normal_tris, m.degenerate_tris, m.degenerate_instances);
    int id = 0;
    for (const GlitchPin& pin : m.pins) {
        // The teleport buttons all carry the same label, and ImGui derives a widget's identity
        // from its label. The running number keeps them apart, so a click reaches the right pin.
        ImGui::PushID(id++);
        // The source is a fixed-size array that may be filled to its last byte with no terminator.
        // strnlen stops at the array's end, and the copy gives %s a terminated string.
        const std::string source(pin.source, strnlen(pin.source, sizeof pin.source));
        ImGui::PushStyleColor(ImGuiCol_Text, glitch_kind_colour(pin.kind));
        ImGui::Text("[%s] %s @ (%+.1f, %.1f, %+.1f) metric=%.2f", render_diag::mesh_glitch_name(pin.kind), source.c_str(),
                    pin.position.x, pin.position.y, pin.position.z, pin.metric);
        ImGui::PopStyleColor();
        if (can_teleport) {
            ImGui::SameLine();
            if (ImGui::SmallButton("Teleport")) {
                // A request for the caller to carry out. The target is computed now and copied, so
                // it does not depend on the pin list staying unchanged.
                act.teleport = true;
                act.teleport_target = pin_teleport_target(pin.position);
            }
        }
        ImGui::PopID();
    }
}

// --- Tab 3: the two sides of the network --------------------------------------------------

const char* transport_name(telemetry::ClientTransportKind k) {
    // The order must follow the values of ClientTransportKind, since the enum is used directly as
    // the index. A value past the end yields "Unknown" instead of reading outside the array.
    static constexpr const char* kNames[] = {"LocalSim", "ENetUDP", "WebRTC60Hz", "WSFallback30Hz"};
    const auto i = static_cast<size_t>(k);
    return i < std::size(kNames) ? kNames[i] : "Unknown";
}

void draw_client_column(const telemetry::ClientNetTelemetrySnapshot& n) {
    ImGui::Text("Transport: %s", transport_name(n.transport));
    ImGui::Text("RTT: %.1f +/- %.1f ms | Loss: %.2f%%", n.rtt_ms, n.rtt_variance_ms, n.packet_loss_pct);
    ImGui::Text("Snapshots RX: %llu | Drops: %llu (%.2f%%)", ull(n.snapshots_received), ull(n.snap_seq_drops), n.snap_drop_pct);
    ImGui::Text("Arrival Jitter p95: %.2f ms (max %.1f ms)", n.snap_jitter_p95_ms, n.snap_jitter.window_max);
    ImGui::Text("Jitter Buffer: %.1f ms | Underruns: %llu", n.jitter_buffer_ms, ull(n.jitter_buffer_underruns));
    ImGui::Text("Pred Err: p50=%.1fmm p95=%.1fmm max=%.1fmm", n.pred_err_p50_mm, n.pred_err_p95_mm, n.pred_err_max_mm);
    ImGui::Text("Hard Snaps: %llu | Phase Mispredicts: %llu", ull(n.hard_snap_count), ull(n.phase_mispredict_count));
    ImGui::Text("Cmd Lead: %u ticks | RX %.1f kbps / TX %.1f kbps", n.cmd_lead_ticks, n.rx_kbps, n.tx_kbps);
}

// Combines two sources. The upper lines come from the client's own snapshot, where the wire stamps
// are gathered, and are there without any poll. The lower lines come from the polled view and
// appear only while it is reachable.
void draw_server_column(const telemetry::ClientNetTelemetrySnapshot& n, const telemetry::RemoteServerTelemetryView& s,
                        double now_s) {
    // Wire tick times arrive in microseconds, so 4200 prints as 4.20 ms. Traffic uses 1024 bytes
    // per KB, so 51200 B/s prints as 50.0 KB/s.
    constexpr float kUsPerMs = 1000.0f, kBytesPerKb = 1024.0f;
    ImGui::Text("60Hz Wire SrvTick: %.2f ms (p95 %.2f / max %.2f ms)", n.server_tick_us / kUsPerMs, n.server_tick_p95_ms,
                n.server_tick_max_ms);
    ImGui::Text("Snap Wire Size: p95 %.0f B / max %.0f B", n.snap_wire_bytes_p95, n.snap_wire_bytes_max);
    ImGui::Text("Wire Flags (0x%02X): Overrun=%llu Starve=%llu LateSeq=%llu", n.server_health_flags, ull(n.srv_overrun_snaps),
                ull(n.srv_input_starved_snaps), ull(n.srv_late_input_snaps));
    ImGui::Text("Spiral=%llu VeskBP=%llu Rtc16kCull=%llu", ull(n.srv_spiral_clamp_snaps), ull(n.srv_vesk_bp_snaps),
                ull(n.srv_rtc_cull_snaps));
    ImGui::Separator();
    // Leaving early is fine for the layout, because no ImGui scope has been opened in this
    // function; the table belongs to the caller.
    if (!s.reachable) {
        ImGui::TextDisabled("/api/telemetry HTTP poll inactive (using 60Hz wire stamps).");
        return;
    }
    // now_s must come from the same clock as polled_at_s. The age is held at 0 or more, so a poll
    // stamped slightly later than now_s does not print a negative age.
    ImGui::TextColored(kLiveText, "/api/telemetry LIVE (age %.1fs | regions=%u)", std::max(now_s - s.polled_at_s, 0.0),
                       s.active_regions);
    ImGui::Text("Box3D Step: p50=%.2f p95=%.2f max=%.2f ms", s.box3d_p50_ms, s.box3d_p95_ms, s.box3d_max_ms);
    ImGui::Text("Snap Serialize p95=%.2fms | Overruns=%llu", s.serialize_p95_ms, ull(s.tick_overruns));
    ImGui::Text("Srv Traffic: TX %.1f KB/s (%.0f pkt/s) | RX %.1f KB/s", s.tx_bytes_per_s / kBytesPerKb, s.tx_pkts_per_s,
                s.rx_bytes_per_s / kBytesPerKb);
    ImGui::Text("Inputs: ok=%llu starve=%llu late/dup=%llu", ull(s.inputs_processed), ull(s.input_starvation_ticks),
                ull(s.late_or_dup_inputs));
    ImGui::Text("Peers(UDP=%u RTC=%u WS=%u) | VESK q=%llu bp=%d", s.clients_enet_udp, s.clients_webrtc, s.clients_ws,
                ull(s.vesk_queue_depth), s.vesk_backpressured ? 1 : 0);
}

void draw_network_tab(const telemetry::ClientNetTelemetrySnapshot& n, const telemetry::RemoteServerTelemetryView& s,
                      const telemetry::DualNetCorrelator& c, double now_s) {
    uint64_t total = 0;
    // Starts at 1 because kind 0 is the healthy state and not an incident.
    for (int k = 1; k < telemetry::kIncidentKindCount; ++k) total += c.counts[static_cast<size_t>(k)];
    const uint8_t active = static_cast<uint8_t>(c.active);
    ImGui::Text("Live Root-Cause Diagnosis:");
    ImGui::SameLine();
    if (active == 0) ImGui::TextColored(kHealthyText, "Healthy");
    else ImGui::TextColored(kDiagnosisText, "%s", diagnosis_name(active));
    ImGui::SameLine();
    ImGui::Text(" (Total Session Incidents: %llu)", ull(total));
    if (ImGui::BeginTable("##dual_net_cols", 2, ImGuiTableFlags_BordersInnerV)) {
        ImGui::TableSetupColumn("Client Side (Prediction, Jitter & Link)", ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableSetupColumn("Server Side (60Hz Wire Stamp + /api/telemetry)", ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableHeadersRow();
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        draw_client_column(n);
        ImGui::TableNextColumn();
        draw_server_column(n, s, now_s);
        ImGui::EndTable();
    }
    ImGui::SeparatorText("Correlated Client <-> Server Incident Timeline");
    const std::vector<telemetry::Incident> events = c.recent_events();
    if (events.empty()) ImGui::TextDisabled("Zero network/tick/reconciliation anomalies detected this session.");
    // Goes through the events from the back of the list, as the hitch list does. The meaning of
    // the two values depends on the incident kind, so they are printed without units.
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
        ImGui::Text("t=%.1fs (tick #%u): [%s] client=%.2f  server=%.2f", it->time_s, it->tick,
                    diagnosis_name(static_cast<uint8_t>(it->kind)), it->primary, it->secondary);
    }
}

}  // namespace

// On a 1280 x 720 display the width is held at 650 and the height at 620, and x becomes 1280 - 650
// - 14 = 616. On a 640 px wide display the width is 612 and x is 14, an equal gap on both sides.
InspectorRect inspector_window_rect(float display_w, float display_h) {
    InspectorRect r;
    r.w = std::clamp(display_w - kInspectorSideMargin, kInspectorMinW, kInspectorMaxW);
    r.h = std::clamp(display_h - kInspectorHeightMargin, kInspectorMinH, kInspectorMaxH);
    r.x = display_w - r.w - kInspectorRightGap;
    r.y = kInspectorTop;
    return r;
}

// The range check comes before the narrowing cast, so a negative choice cannot turn into a large
// unsigned value: 5 stays 5, while 6 and -1 both store 0.
uint16_t stored_debug_view(int choice) {
    return choice >= 1 && choice < kDebugViewCount ? static_cast<uint16_t>(choice) : 0;
}

uint8_t stored_cull_override(int choice) {
    return choice >= 1 && choice < kCullOverrideCount ? static_cast<uint8_t>(choice) : 0;
}

// Covers the settings whose controls are disabled without the right. auto_scan is left alone,
// since its checkbox stays usable for everyone.
void reset_debug_without_observe(render_diag::RenderDebugConfig& c) {
    c.debug_view = 0;
    c.cull_override = 0;
    c.layer_mask = render_diag::kAllRenderLayers;
    c.glitch_pins_visible = false;
}

// The ratio is taken in double and limited to 1 before it is narrowed. With a capacity of 1000,
// 950 used gives 0.95 and an alert, while 900 gives 0.9 and none, as the limit itself does not
// count. A capacity of 0 gives an empty bar, and then clamps alone can raise the alert.
BufferBar buffer_bar(const char* label, uint64_t used, uint64_t capacity, uint64_t clamps) {
    BufferBar b;
    b.label = label;
    b.used = used;
    b.capacity = capacity;
    b.clamps = clamps;
    b.fill = capacity == 0 ? 0.0f
                           : static_cast<float>(std::min(static_cast<double>(used) / static_cast<double>(capacity), 1.0));
    b.alert = clamps != 0 || b.fill > kBufferAlertFill;
    return b;
}

// The order here is the order on screen. Two capacities are compile-time constants of the
// renderer; the other three are read from the watchdog.
std::array<BufferBar, kBufferBarCount> buffer_bars(const RenderBufferWatchdog& w) {
    // The dynamic vertices count the frames that cut their list to the
    // buffer; the frame on screen is among them already once it truncated.
    return {buffer_bar("Dynamic Verts", w.world_vertices_used, w.world_vertices_capacity, w.world_vertex_overflow_events),
            buffer_bar("World Kit Inst", w.kit_instances_used, w.kit_instances_capacity, w.kit_drop_frames),
            buffer_bar("Rigid Bone Inst", w.bone_instances_used, render_diag::kBoneInstanceCapacity, w.bone_drop_frames),
            buffer_bar("Pt-Shadow Proxy", w.pt_proxy_vertices, render_diag::kPointShadowProxyCapacity,
                       w.pt_proxy_clamped_frames),
            buffer_bar("Billboard FX", w.fx_vertices, w.fx_capacity, w.fx_clamped_frames)};
}

float graph_sample_y(float top, float ms) {
    return top + kGraphHeight - std::clamp(ms / kGraphScale_ms, 0.0f, 1.0f) * kGraphSpan - kGraphInset;
}

// "Back" is the world's +z axis, whatever the camera's direction. A pin at (10, 2, 5) gives (10,
// 3.2, 7.2).
Vec3 pin_teleport_target(const Vec3& pin) {
    return Vec3{pin.x, pin.y + kPinTeleportUp_m, pin.z + kPinTeleportBack_m};
}

// In StretchPoly's 0xf53a48ff, f5 is alpha, 3a blue, 48 green and ff red, so it shows red. The
// switch has no default; a value outside the listed kinds reaches the near-white return at the
// end.
uint32_t glitch_kind_colour(MeshGlitchKind kind) {
    switch (kind) {
        case MeshGlitchKind::NanInf: return 0xf5d240ff;
        case MeshGlitchKind::DegenTri: return 0xf5ffd67e;
        case MeshGlitchKind::StretchPoly: return 0xf53a48ff;
        case MeshGlitchKind::BadNormal: return 0xf53480ff;
        case MeshGlitchKind::FlipNormal: return 0xf5ff76be;
        case MeshGlitchKind::ZFight: return 0xf52ec6ff;
    }
    return 0xf5f5f2f2;
}

// The metric is printed only for the two kinds where it has a unit here: metres of edge length and
// millimetres. The source goes last, so when snprintf cuts the text at 95 characters, a long
// source name is what gets shortened first.
std::string glitch_pin_label(const GlitchPin& pin, float distance_m) {
    const std::string source(pin.source, strnlen(pin.source, sizeof pin.source));
    const char* name = render_diag::mesh_glitch_name(pin.kind);
    char b[kPinLabelMax + 1];
    if (pin.kind == MeshGlitchKind::StretchPoly)
        std::snprintf(b, sizeof b, "[%s %.1fm edge | %.1fm] %s", name, pin.metric, distance_m, source.c_str());
    else if (pin.kind == MeshGlitchKind::ZFight)
        std::snprintf(b, sizeof b, "[%s %.2fmm | %.1fm] %s", name, pin.metric, distance_m, source.c_str());
    else
        std::snprintf(b, sizeof b, "[%s | %.1fm] %s", name, distance_m, source.c_str());
    return b;
}

// Several causes can appear together, in a fixed order. The overflow test looks at the present
// state, whereas the glitch part reflects the report passed in and stays until that report
// changes.
std::string watchdog_pill_text(const RenderBufferWatchdog& w, const MeshAnomalyReport& m,
                               const telemetry::DualNetCorrelator& c) {
    const bool overflow = render_diag::any_overflow_now(w), glitch = hard_glitches(m) != 0;
    const uint8_t net = static_cast<uint8_t>(c.active);
    // The empty string is the signal to draw nothing; draw_qa_watchdog_alert_pill relies on it to
    // leave y unchanged.
    if (!overflow && !glitch && net == 0) return {};
    std::string text = "QA WATCHDOG:";
    if (overflow) text += " [BUFFER TRUNCATION/OVERFLOW]";
    if (glitch) text += " [MESH GLITCH DETECTED]";
    if (net != 0) text += std::string(" [NET: ") + diagnosis_name(net) + "]";
    text += "  [F7 Inspector]";
    if (text.size() > kPillTextMax) text.resize(kPillTextMax);
    return text;
}

bool project_overlay_point(const Mat4& view_proj, const Vec3& p, float width, float height, float& sx, float& sy) {
    const std::array<float, 4> clip = transform_point(view_proj, p);
    // Points behind or almost at the eye are dropped before the division by w. The comparison is
    // negated so that NaN fails as well, which matters because a pin may mark a vertex with a
    // broken position.
    if (!(clip[3] > kOverlayMinClipW)) return false;
    const float x = clip[0] / clip[3], y = clip[1] / clip[3];
    // The margin past 1 keeps pins just off the edge, whose label may still reach into view. On a
    // 1280 px wide display, x = 1.35 maps to 1504. On failure sx and sy are not written.
    if (!(std::fabs(x) <= kOverlayNdcLimit) || !(std::fabs(y) <= kOverlayNdcLimit)) return false;
    sx = (x * 0.5f + 0.5f) * width;
    // Clip space points up and the screen points down, hence the minus: y = 1 gives 0, the top,
    // and y = -1 gives the full height.
    sy = (0.5f - y * 0.5f) * height;
    return true;
}

QaInspectorActions draw_qa_inspector_window(bool& open, bool& live_overlay, bool can_observe, bool can_teleport,
                                             float display_w, float display_h, double now_s,
                                             render_diag::RenderDebugConfig& config,
                                             const render_diag::FrameRenderProfiler& profiler,
                                             const RenderBufferWatchdog& watchdog, const MeshAnomalyReport& anomalies,
                                             const telemetry::ClientNetTelemetrySnapshot& net,
                                             const telemetry::RemoteServerTelemetryView& server,
                                             const telemetry::DualNetCorrelator& correlator) {
    QaInspectorActions act;
    // 1-3. Closed: nothing; without the right to observe, the defaults; the placement.
    if (!open) return act;
    // Runs before any control is drawn, so settings left from a time with the right are cleared
    // before the widgets read them.
    if (!can_observe) reset_debug_without_observe(config);
    const InspectorRect r = inspector_window_rect(display_w, display_h);
    // 4. Live overlay mode: the unlock button, and a window that takes no input.
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoSavedSettings;
    if (live_overlay) {
        // Set every frame, so the button follows the right edge when the display changes size.
        // SetNextWindow calls apply to the next Begin, so this window must be finished before the
        // main window's placement is set.
        ImGui::SetNextWindowPos(ImVec2{r.x, kUnlockButtonTop}, ImGuiCond_Always);
        ImGui::SetNextWindowBgAlpha(kUnlockAlpha);
        if (ImGui::Begin("##qa_inspector_passthrough_unlock", nullptr,
                         ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse |
                             ImGuiWindowFlags_NoSavedSettings)) {
            // The main window ignores the mouse in this mode, so its own checkbox cannot end it;
            // this separate window can. The no-input flags are still added below for the current
            // frame, and the main window accepts clicks from the next one.
            if (ImGui::SmallButton("Unlock QA Inspector UI [F7]")) live_overlay = false;
        }
        // End is required whatever Begin returned, unlike the tables and tabs, whose End call
        // belongs to a true result.
        ImGui::End();
        flags |= ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoFocusOnAppearing |
                 ImGuiWindowFlags_NoBringToFrontOnFocus;
    }
    // 5. The window, placed on first use only.
    ImGui::SetNextWindowPos(ImVec2{r.x, r.y}, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2{r.w, r.h}, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowBgAlpha(live_overlay ? kLiveOverlayAlpha : kWindowAlpha);
    // Begin returns false when the window is collapsed, for example, and then the contents are
    // skipped. The title bar's close button clears open through the pointer.
    if (!ImGui::Begin("QA Render, Glitch-Poly & Dual-Net Inspector [F7]", &open, flags)) {
        ImGui::End();
        return QaInspectorActions{};
    }
    // 6. The top row.
    ImGui::Checkbox("Play With Mouse Locked (Live Overlay Mode)", &live_overlay);
    ImGui::SameLine();
    // A flag and not a reset on the spot: the profiler and watchdog are const here, and the tabs
    // below still draw this frame from the old counts.
    if (ImGui::SmallButton("Reset Counters")) act.reset_counters = true;
    ImGui::SameLine();
    if (ImGui::SmallButton("Scan Polys")) act.scan_meshes = true;
    ImGui::SameLine();
    if (ImGui::SmallButton("Poll Server")) act.poll_server = true;
    // 7. The three tabs.
    if (ImGui::BeginTabBar("##qa_inspector_tabs")) {
        // Only the selected tab's body runs, so the quantiles, tables and lists of the other tabs
        // cost nothing that frame.
        if (ImGui::BeginTabItem("1. Frame & Passes")) {
            draw_frame_tab(profiler);
            ImGui::EndTabItem();
        }
        if (ImGui::BeginTabItem("2. Polys, Shaders & Buffers")) {
            draw_render_controls(can_observe, config);
            draw_buffer_watchdogs(watchdog);
            // Shares scan_meshes with the top row's button, so either press asks for the same
            // scan.
            draw_mesh_scanner(can_observe, can_teleport, config, anomalies, act);
            ImGui::EndTabItem();
        }
        if (ImGui::BeginTabItem("3. Dual-Sided Network")) {
            draw_network_tab(net, server, correlator, now_s);
            ImGui::EndTabItem();
        }
        ImGui::EndTabBar();
    }
    ImGui::End();
    // Closing takes effect inside Begin, while the body may still have run this frame. Dropping
    // the actions means a closed window asks for nothing.
    if (!open) return QaInspectorActions{};
    return act;
}

// Draws straight onto the given list in screen pixels, with no window of its own. Pins are painted
// in report order, so later ones cover earlier ones where they overlap.
void draw_mesh_glitch_pins_overlay(ImDrawList* list, const Mat4& view_proj, float width, float height,
                                   const Vec3& camera_eye, const MeshAnomalyReport& anomalies) {
    if (list == nullptr || anomalies.pins.empty()) return;
    for (const GlitchPin& pin : anomalies.pins) {
        float x = 0, y = 0;
        if (!project_overlay_point(view_proj, pin.position, width, height, x, y)) continue;
        const ImU32 c = glitch_kind_colour(pin.kind);
        const float d = kPinHalfDiagonal;
        const ImVec2 top{x, y - d}, right{x + d, y}, bottom{x, y + d}, left{x - d, y};
        list->AddQuadFilled(top, right, bottom, left, kPinFill);
        list->AddQuad(top, right, bottom, left, c, kPinOutline);
        // Distance is measured from the camera's eye, not from the warrior.
        const std::string label = glitch_pin_label(pin, length(pin.position - camera_eye));
        const ImVec2 ts = ImGui::CalcTextSize(label.c_str());
        // The box is centred on the pin's height. For a pin at (400, 300) and text of 80 x 13, it
        // runs from (410, 291.5) to (500, 308.5), and the text starts at (415, 293.5).
        const ImVec2 lo{x + kPinLabelGap, y - ts.y * 0.5f - kPinLabelMarginY};
        const ImVec2 hi{lo.x + ts.x + 2.0f * kPinLabelPad, y + ts.y * 0.5f + kPinLabelMarginY};
        list->AddRectFilled(lo, hi, kPinLabelFill, kPinLabelRounding);
        list->AddRect(lo, hi, c, kPinLabelRounding, 0, kPinLabelOutline);
        list->AddText(ImVec2{lo.x + kPinLabelPad, lo.y + kPinLabelMarginY}, c, label.c_str());
    }
}

// The returned y lets the caller stack further elements. With y = 100 and text of 200 x 13, the
// pill spans (16, 100) to (236, 123), the text starts at (26, 105), and the result is 129.
float draw_qa_watchdog_alert_pill(ImDrawList* list, float y, const RenderBufferWatchdog& w, const MeshAnomalyReport& m,
                                  const telemetry::DualNetCorrelator& c) {
    const std::string text = watchdog_pill_text(w, m, c);
    if (list == nullptr || text.empty()) return y;
    const ImVec2 ts = ImGui::CalcTextSize(text.c_str());
    const ImVec2 lo{kPillLeft, y}, hi{kPillLeft + ts.x + kPillPadX, y + ts.y + kPillPadY};
    list->AddRectFilled(lo, hi, kPillFill, kPillRounding);
    list->AddRect(lo, hi, kPillOutline, kPillRounding, 0, kPillLine);
    list->AddText(ImVec2{kPillLeft + kPillTextInset, y + kPillPadY * 0.5f}, kPillText, text.c_str());
    return hi.y + kPillGapBelow;
}

}  // namespace tw::qa_inspector
