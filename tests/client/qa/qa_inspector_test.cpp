/*
 * Checks the F7 inspector from its input handling to what it paints. The first tests drive the
 * toggle, the teleport and the settling of held controls and pointer capture through the shared
 * g_app. The window tests pass their own records to the drawing and helper functions and read the
 * result from ImGui or the harness. The last test joins both and checks the paint order of the
 * whole overlay pass. g_app and qa::qa_state() outlive each test, so a test that uses them has to
 * set its own starting values and put borrowed ones back.
 */
#include "client/qa/qa_inspector.h"

#include "client/main/client_app.h"
#include "client/qa/qa_state.h"
#include "client/render/gpu_types.h"
#include "shared/protocol/combat_admin_messages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tw {
namespace {

TEST(QaInspector, TheToggleOpensUnlocksLiveOverlayThenClosesAndScansOnce) {
    ClientApp& a = g_app;
    const std::string host = a.server_host;
    a.server_host = "play.tarnwick.net";  // no telemetry request leaves the test
    a.qa_inspector_open = false;
    a.qa_inspector_passthrough = true;
    // A fresh state has no scanned triangles, which is what lets the first open start a scan.
    qa::qa_state() = qa::QaState{};
    GpuVertex v{};
    v.normal[1] = 1.0f;
    // Three copies of an upward-facing vertex, two of them then moved along x and z, make one
    // triangle with a real area: (0,0,0), (1,0,0), (0,0,1). The scan should therefore count
    // exactly 1.
    a.world.batch.vertices.assign(3, v);
    a.world.batch.vertices[1].pos[0] = 1.0f;
    a.world.batch.vertices[2].pos[2] = 1.0f;
    a.held.forward = true;
    toggle_qa_inspector_overlay(a);
    EXPECT_TRUE(a.qa_inspector_open);
    EXPECT_FALSE(a.qa_inspector_passthrough) << "opened clickable";
    EXPECT_FALSE(a.held.forward) << "no control stays held";
    EXPECT_EQ(qa::qa_state().mesh_anomalies.scanned_tris, 1u) << "the first open scans";
    // From live overlay mode it takes two presses to close: the first only makes the window
    // clickable, the second shuts it.
    a.qa_inspector_passthrough = true;
    toggle_qa_inspector_overlay(a);
    EXPECT_TRUE(a.qa_inspector_open) << "live overlay mode first becomes clickable";
    EXPECT_FALSE(a.qa_inspector_passthrough);
    toggle_qa_inspector_overlay(a);
    EXPECT_FALSE(a.qa_inspector_open);
    // With no vertices left a new scan would have nothing to count, so a count that is still 1
    // shows the old report was kept.
    a.world.batch.vertices.clear();
    toggle_qa_inspector_overlay(a);
    EXPECT_EQ(qa::qa_state().mesh_anomalies.scanned_tris, 1u) << "a scan already made is kept";
    a.qa_inspector_open = false;
    a.server_host = host;
}

// A pin's "Teleport": the request carries the app's own bots flag, the
// warrior lands there at once, and the look turns down at the pin from the
// new eye point 1.5 m above the feet.
TEST(QaInspector, TheTeleportLooksDownAtThePinAndKeepsTheBotsFlag) {
    ClientApp& a = g_app;
    const bool bots = a.bots_aggressive;
    // The whole prediction is copied first, because building the request also moves the local
    // warrior.
    const PredictionState pred = a.session.pred;
    const float yaw = a.aim_yaw, pitch = a.aim_pitch;
    a.bots_aggressive = false;
    a.session.pred.valid = true;
    // The velocity and the ship start non-zero, so the zeros checked below can only come from the
    // teleport. Keeping either would carry the warrior away from the landing point.
    a.session.pred.state.vel = Vec3{1.0f, 2.0f, 3.0f};
    a.session.pred.state.parent_ship_id = 9;
    a.aim_pitch = 0.0f;
    const Vec3 pin{10.0f, 2.0f, -5.0f};
    // The target lies 1.2 m above the pin and 2.2 m along +z: (10, 3.2, -2.8). Adding the 1.5 m
    // eye height gives the 4.7 used below.
    const Vec3 target = qa_inspector::pin_teleport_target(pin);
    const AdminTuningMsg m = inspector_teleport_request(a, target);
    EXPECT_EQ(m.command, static_cast<uint8_t>(AdminCommand::Teleport));
    EXPECT_FALSE(m.bots_aggressive) << "the app's own flag, not a fixed one";
    EXPECT_EQ(m.param, 1);
    EXPECT_FLOAT_EQ(m.teleport_pos.y, target.y);
    EXPECT_FLOAT_EQ(a.session.pred.state.pos.z, target.z);
    EXPECT_FLOAT_EQ(a.session.pred.state.vel.x, 0.0f);
    EXPECT_EQ(a.session.pred.state.parent_ship_id, 0u);
    // From (10, 4.7, -2.8) to (10, 2, -5): down 2.7 over a length of 3.48.
    EXPECT_NEAR(a.aim_yaw, 0.0f, 1e-5f) << "facing -z, towards the pin";
    // asin(2.7 / 3.48) is about 0.89 rad, and a negative pitch looks down.
    EXPECT_NEAR(a.aim_pitch, -std::asin(2.7f / std::sqrt(2.7f * 2.7f + 2.2f * 2.2f)), 1e-4f);
    a.bots_aggressive = bots;
    a.session.pred = pred;
    a.aim_yaw = yaw;
    a.aim_pitch = pitch;
}

// Closing the inspector, or switching it in or out of live overlay mode,
// leaves no control held.
TEST(QaInspector, ClosingOrSwitchingLiveModeReleasesHeldControls) {
    ClientApp& a = g_app;
    struct Case { bool open_after, live_before, live_after, released; };
    // The rows are: closed, switched into live mode, switched out of it, and left open with no
    // change of mode. Only the last keeps the control held, so an ordinary frame with the
    // inspector up does not cut off an attack.
    for (const Case& c : {Case{false, false, false, true}, Case{true, false, true, true}, Case{true, true, false, true},
                          Case{true, false, false, false}}) {
        a.qa_inspector_open = c.open_after;
        a.qa_inspector_passthrough = c.live_after;
        a.held.attack_held = true;
        // This runs after the open and live flags have changed. The app holds only the new mode,
        // so the caller has to pass the earlier one for a switch to be noticed.
        settle_inspector_input(a, c.live_before);
        EXPECT_EQ(!a.held.attack_held, c.released) << c.open_after << c.live_before << c.live_after;
    }
    a.qa_inspector_open = a.qa_inspector_passthrough = a.held.attack_held = false;
}

// After the inspector closes or changes mode the pointer is captured again
// only as a closing window captures it: for a welcomed player without the
// touch HUD, and never while the clickable inspector is still up.
TEST(QaInspector, TheCaptureAfterwardsNeedsAWelcomeAndNoTouchHud) {
    ClientApp& a = g_app;
    const bool tome = a.tome_open, welcomed = a.session.welcomed, touch = a.touch_preview[0];
    const bool drive = a.qa_act_drive;
    a.qa_act_drive = true;  // no real window to capture
    a.tome_open = false;
    struct Case { bool welcomed, touch, open_after, live_before, live_after, captured; };
    // Closing and going into live mode both capture, given a welcome and no touch HUD. The last
    // row leaves live mode for the clickable window, which needs a free pointer, so even a
    // welcomed player is not captured.
    for (const Case& c : {Case{true, false, false, false, false, true}, Case{false, false, false, false, false, false},
                          Case{true, true, false, false, false, false}, Case{true, false, true, false, true, true},
                          Case{true, true, true, false, true, false}, Case{true, false, true, true, false, false}}) {
        a.session.welcomed = c.welcomed;
        a.touch_preview[0] = c.touch;
        a.qa_inspector_open = c.open_after;
        a.qa_inspector_passthrough = c.live_after;
        // The lock starts at the opposite of the wanted value, so a call that did nothing would
        // fail in every row.
        a.mouse_locked = !c.captured;
        settle_inspector_input(a, c.live_before);
        EXPECT_EQ(a.mouse_locked, c.captured) << c.welcomed << c.touch << c.open_after << c.live_before << c.live_after;
    }
    a.qa_inspector_open = a.qa_inspector_passthrough = a.mouse_locked = false;
    a.tome_open = tome;
    a.session.welcomed = welcomed;
    a.touch_preview[0] = touch;
    a.qa_act_drive = drive;
}

// F7 follows the same rule: closing the inspector captures the pointer only
// for a welcomed player without the touch HUD; opening it, or making a live
// overlay clickable, frees the pointer.
TEST(QaInspector, TheToggleCapturesOnlyAWelcomedPlayerWithoutTheTouchHud) {
    ClientApp& a = g_app;
    const std::string host = a.server_host;
    const bool tome = a.tome_open, welcomed = a.session.welcomed, touch = a.touch_preview[0];
    const bool drive = a.qa_act_drive;
    a.server_host = "play.tarnwick.net";  // no telemetry request leaves the test
    a.qa_act_drive = true;                // no real window to capture
    a.tome_open = false;
    qa::qa_state() = qa::QaState{};
    // Any non-zero count stands for a scan already made.
    qa::qa_state().mesh_anomalies.scanned_tris = 1;  // no scan on opening
    struct Case { bool welcomed, touch, open_before, live_before, captured; };
    // The first three rows start with the clickable window, so the toggle closes it and the
    // capture rule decides. The last two open the window or unlock it, which frees the pointer
    // although the player is welcomed and has no touch HUD.
    for (const Case& c : {Case{true, false, true, false, true}, Case{false, false, true, false, false},
                          Case{true, true, true, false, false}, Case{true, false, false, false, false},
                          Case{true, false, true, true, false}}) {
        a.session.welcomed = c.welcomed;
        a.touch_preview[0] = c.touch;
        a.qa_inspector_open = c.open_before;
        a.qa_inspector_passthrough = c.live_before;
        a.mouse_locked = !c.captured;
        toggle_qa_inspector_overlay(a);
        EXPECT_EQ(a.mouse_locked, c.captured) << c.welcomed << c.touch << c.open_before << c.live_before;
    }
    a.qa_inspector_open = a.qa_inspector_passthrough = a.mouse_locked = false;
    qa::qa_state() = qa::QaState{};
    a.server_host = host;
    a.tome_open = tome;
    a.session.welcomed = welcomed;
    a.touch_preview[0] = touch;
    a.qa_act_drive = drive;
}

}  // namespace
}  // namespace tw

#include "client/hud/support/hud_harness.h"
#include "client/qa/server_telemetry.h"

#include <imgui_internal.h>

#include <cstring>

namespace tw::qa_inspector {
namespace {

// The records the window reads, empty.
struct InspectorInputs {
    render_diag::FrameRenderProfiler prof;
    render_diag::RenderBufferWatchdog wd;
    render_diag::MeshAnomalyReport m;
    telemetry::ClientNetTelemetrySnapshot net;
    telemetry::RemoteServerTelemetryView srv;
    telemetry::DualNetCorrelator corr;
};

TEST(QaInspectorWindow, PlacementFollowsTheDisplayWithinItsLimits) {
    struct Case {
        float w, h;
        InspectorRect want;
    };
    // The window keeps 14 px from the right edge: 1360 - 650 - 14 = 696. Between its limits it
    // follows the display: 600 - 28 = 572 wide and 500 - 88 = 412 high. At 300 px the least width
    // of 360 wins over fitting, so x becomes 300 - 360 - 14 = -74 and the left part lies off
    // screen.
    const Case cases[] = {{1360, 820, {696, 54, 650, 620}}, {300, 300, {-74, 54, 360, 340}}, {600, 500, {14, 54, 572, 412}}};
    for (const Case& c : cases) {
        const InspectorRect r = inspector_window_rect(c.w, c.h);
        EXPECT_EQ(r.x, c.want.x) << c.w;
        EXPECT_EQ(r.y, c.want.y) << c.w;
        EXPECT_EQ(r.w, c.want.w) << c.w;
        EXPECT_EQ(r.h, c.want.h) << c.w;
    }
    // The window itself is placed there on first use.
    hud::test::HudHarness h(1360.0f, 820.0f);
    h.new_frame();
    bool open = true, live = false;
    render_diag::RenderDebugConfig cfg;
    const InspectorInputs in;
    draw_qa_inspector_window(open, live, true, true, 1360, 820, 0.0, cfg, in.prof, in.wd, in.m, in.net, in.srv, in.corr);
    // ImGui finds a window by the same name it was begun with, so a change to the title has to be
    // made here as well.
    const ImGuiWindow* win = ImGui::FindWindowByName("QA Render, Glitch-Poly & Dual-Net Inspector [F7]");
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->Pos.x, 696.0f);
    EXPECT_EQ(win->Pos.y, 54.0f);
    EXPECT_EQ(win->Size.x, 650.0f);
    EXPECT_EQ(win->Size.y, 620.0f);
    EXPECT_EQ(ImGui::FindWindowByName("##qa_inspector_passthrough_unlock"), nullptr) << "only in live overlay mode";
    h.end_frame();
}

TEST(QaInspectorWindow, WithoutTheRightToObserveTheDebugViewsReturnToTheirDefaults) {
    hud::test::HudHarness h(1360.0f, 820.0f);
    bool open = true, live = true;
    render_diag::RenderDebugConfig cfg;
    // Each setting starts away from its default, so the second frame can show which ones are reset
    // and which one is kept.
    cfg.debug_view = 3;
    cfg.cull_override = 2;
    cfg.layer_mask = 0x4e;
    cfg.glitch_pins_visible = true;
    cfg.auto_scan = true;
    const InspectorInputs in;
    h.new_frame();
    draw_qa_inspector_window(open, live, true, false, 1360, 820, 0.0, cfg, in.prof, in.wd, in.m, in.net, in.srv, in.corr);
    EXPECT_EQ(cfg.debug_view, 3) << "kept while observing is allowed";
    EXPECT_NE(ImGui::FindWindowByName("##qa_inspector_passthrough_unlock"), nullptr) << "live overlay mode";
    h.new_frame();
    // The third argument is the right to observe. It is withdrawn here with the window still open,
    // as can happen in the middle of a session, and the reset comes with that very frame.
    const QaInspectorActions act =
        draw_qa_inspector_window(open, live, false, false, 1360, 820, 0.0, cfg, in.prof, in.wd, in.m, in.net, in.srv, in.corr);
    EXPECT_EQ(cfg.debug_view, 0);
    EXPECT_EQ(cfg.cull_override, 0);
    EXPECT_EQ(cfg.layer_mask, render_diag::kAllRenderLayers);
    EXPECT_FALSE(cfg.glitch_pins_visible);
    EXPECT_TRUE(cfg.auto_scan) << "auto-scan stays usable";
    EXPECT_FALSE(act.scan_meshes || act.poll_server || act.reset_counters || act.teleport);
    // Closed: nothing drawn, nothing asked, nothing reset.
    open = false;
    cfg.debug_view = 4;
    h.new_frame();
    draw_qa_inspector_window(open, live, false, false, 1360, 820, 0.0, cfg, in.prof, in.wd, in.m, in.net, in.srv, in.corr);
    EXPECT_EQ(cfg.debug_view, 4);
    h.end_frame();
}

TEST(QaInspectorWindow, ChoicesBarsAndGraph) {
    // Combo choices: 1-5 views and 1-2 culls are stored, anything else 0.
    const std::pair<int, int> views[] = {{0, 0}, {1, 1}, {5, 5}, {6, 0}, {-1, 0}};
    for (const auto& [choice, want] : views) EXPECT_EQ(stored_debug_view(choice), want) << choice;
    const std::pair<int, int> culls[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {-2, 0}};
    for (const auto& [choice, want] : culls) EXPECT_EQ(stored_cull_override(choice), want) << choice;
    // 0x4e is bits 1, 2, 3 and 6: the opaque layers once the static world is masked off.
    EXPECT_EQ(render_diag::kOpaqueGeometryOnlyLayers & ~render_diag::kLayerStaticWorld, 0x4eu);
    // Buffer bars: over 90 % or any clamp is an alert; a zero capacity shows 0.
    struct Bar {
        uint64_t used, cap, clamps;
        float fill;
        bool alert;
    };
    // The limit is strict: 91 of 100 alerts, 90 of 100 does not. A zero capacity gives a fill of 0
    // instead of a division by zero, yet a clamp still alerts there. 300 of 100 is drawn as a full
    // bar, not one three times as long.
    const Bar bars[] = {{91, 100, 0, 0.91f, true},  {90, 100, 0, 0.9f, false}, {10, 0, 0, 0.0f, false},
                        {10, 0, 2, 0.0f, true},     {5, 100, 1, 0.05f, true},  {300, 100, 0, 1.0f, true}};
    for (const Bar& b : bars) {
        const BufferBar r = buffer_bar("x", b.used, b.cap, b.clamps);
        EXPECT_FLOAT_EQ(r.fill, b.fill) << b.used << "/" << b.cap;
        EXPECT_EQ(r.alert, b.alert) << b.used << "/" << b.cap << " clamps " << b.clamps;
    }
    // Three frames in a row cut their dynamic vertices to the buffer: the
    // bar counts three, the one on screen among them, not a fourth for it.
    render_diag::RenderBufferWatchdog w;
    // Each call asks for 120 vertices where 100 fit. The watchdog keeps the amount asked for, not
    // the amount drawn, and adds one clamp per call.
    for (int frame = 0; frame < 3; ++frame) render_diag::watch_world_vertices(w, 120, 100);
    w.bone_instances_used = render_diag::kBoneInstanceCapacity / 2;
    // The order of the bars is part of the check: dynamic vertices at 0, bone instances at 2 and
    // billboards at 4.
    const auto all = buffer_bars(w);
    EXPECT_STREQ(all[0].label, "Dynamic Verts");
    EXPECT_EQ(all[0].used, 120u);
    EXPECT_EQ(all[0].clamps, 3u) << "the frames that truncated, each once";
    EXPECT_TRUE(all[0].alert);
    EXPECT_FLOAT_EQ(all[2].fill, 0.5f);
    EXPECT_STREQ(all[4].label, "Billboard FX");
    // The frame-time graph: 0 ms at the bottom inset, 50 ms and above at the top inset.
    EXPECT_FLOAT_EQ(graph_sample_y(100.0f, 0.0f), 156.0f);
    // With the graph's top at 100, the samples span y 102 to 156, which is 54 px for 50 ms. So 25
    // ms lies 27 px above the bottom, at 129, and 80 ms is held at the top.
    EXPECT_FLOAT_EQ(graph_sample_y(100.0f, 25.0f), 129.0f);
    EXPECT_FLOAT_EQ(graph_sample_y(100.0f, 80.0f), 102.0f);
}

// Takes the kind as a plain number so that a test can also ask for one outside the enum, such as
// 9. The overlay pass test further down builds its pin with it too.
render_diag::GlitchPin make_pin(uint32_t kind, Vec3 p, float metric, const char* source) {
    render_diag::GlitchPin pin;
    pin.kind = static_cast<render_diag::MeshGlitchKind>(kind);
    pin.position = p;
    pin.metric = metric;
    std::strncpy(pin.source, source, sizeof pin.source - 1);
    return pin;
}

TEST(QaInspectorWindow, GlitchPinsLabelsColoursAndTeleport) {
    using render_diag::MeshGlitchKind;
    // The kind decides how the metric is shown: metres with one decimal for 2, millimetres with
    // two for 5, and nothing for 0. An unknown kind still gets a label, under the general name
    // GLITCH.
    EXPECT_EQ(glitch_pin_label(make_pin(2, {}, 41.25f, "world"), 12.34f), "[STRETCH_POLY 41.2m edge | 12.3m] world");
    EXPECT_EQ(glitch_pin_label(make_pin(5, {}, 0.5f, "kit"), 3.0f), "[Z_FIGHT 0.50mm | 3.0m] kit");
    EXPECT_EQ(glitch_pin_label(make_pin(0, {}, 0.5f, "bones"), 3.0f), "[NAN_INF | 3.0m] bones");
    EXPECT_EQ(glitch_pin_label(make_pin(9, {}, 0.5f, "odd"), 1.0f), "[GLITCH | 1.0m] odd");
    EXPECT_EQ(glitch_kind_colour(static_cast<MeshGlitchKind>(9)), 0xf5f5f2f2u);
    // These are ImGui's packed colours, alpha in the top byte and red in the lowest by default:
    // 0xf5d240ff is red 0xff, green 0x40, blue 0xd2, alpha 0xf5.
    const std::pair<uint32_t, uint32_t> colours[] = {{0, 0xf5d240ff}, {1, 0xf5ffd67e}, {2, 0xf53a48ff},
                                                     {3, 0xf53480ff}, {4, 0xf5ff76be}, {5, 0xf52ec6ff}};
    for (const auto& [kind, c] : colours) EXPECT_EQ(glitch_kind_colour(static_cast<MeshGlitchKind>(kind)), c) << kind;
    // In fixed notation 1e30 takes 31 digits before the point, so two such numbers and a long
    // source name overrun the limit. The label is cut to exactly kPinLabelMax.
    const std::string longest = glitch_pin_label(make_pin(2, {}, 1e30f, "a-source-name-of-thirty-nine-characters"), 1e30f);
    EXPECT_EQ(longest.size(), kPinLabelMax);
    const Vec3 t = pin_teleport_target(Vec3{10.0f, 2.0f, -5.0f});
    EXPECT_FLOAT_EQ(t.x, 10.0f);
    EXPECT_FLOAT_EQ(t.y, 3.2f);
    EXPECT_FLOAT_EQ(t.z, -2.8f);

    // Drawn: a pin in front of the camera gets its diamond and label; one
    // behind it gets nothing.
    hud::test::HudHarness h(800.0f, 600.0f);
    h.new_frame();
    // The view stands on the right of the product, so it is applied first. The camera sits at the
    // origin and looks along -z, which puts z = -10 in front and z = 10 behind.
    const Mat4 vp = perspective(1.0f, 800.0f / 600.0f, 0.1f, 500.0f, false) *
                    Mat4::look_at(Vec3{0, 0, 0}, Vec3{0, 0, -1}, Vec3{0, 1, 0});
    render_diag::MeshAnomalyReport m;
    m.pins = {make_pin(5, {0, 0, -10}, 0.25f, "front"), make_pin(3, {0, 0, 10}, 0.0f, "behind")};
    draw_mesh_glitch_pins_overlay(ImGui::GetForegroundDrawList(), vp, 800.0f, 600.0f, Vec3{}, m);
    const hud::test::DrawRecord r = h.foreground();
    const hud::test::DrawnText* front = r.text("[Z_FIGHT 0.25mm | 10.0m] front");
    ASSERT_NE(front, nullptr) << r.all_texts();
    EXPECT_EQ(front->colour, hud::test::unpack(0xf52ec6ff));
    EXPECT_NEAR(front->pos.x, 400.0f + 10.0f + 5.0f, 1.0f) << "10 px right of the pin, 5 px inset";
    EXPECT_EQ(r.text_containing("behind"), nullptr);
    h.end_frame();
}

TEST(QaInspectorWindow, OverlayProjectionLimits) {
    const Mat4 vp = perspective(1.0f, 1.0f, 0.1f, 500.0f, false) *
                    Mat4::look_at(Vec3{0, 0, 0}, Vec3{0, 0, -1}, Vec3{0, 1, 0});
    float x = 0, y = 0;
    // A point on the camera's axis lands in the middle of the 200 by 100 display.
    ASSERT_TRUE(project_overlay_point(vp, Vec3{0, 0, -5}, 200, 100, x, y));
    EXPECT_NEAR(x, 100.0f, 1e-3f);
    EXPECT_NEAR(y, 50.0f, 1e-3f);
    EXPECT_FALSE(project_overlay_point(vp, Vec3{0, 0, 5}, 200, 100, x, y)) << "behind the camera";
    EXPECT_FALSE(project_overlay_point(vp, Vec3{0, 0, -0.05f}, 200, 100, x, y)) << "clip w at most 0.08";
    // tan(0.5) * 5 * 1.35 is the edge of what is drawn.
    const float edge = 0.5463025f * 5.0f;
    EXPECT_TRUE(project_overlay_point(vp, Vec3{edge * 1.34f, 0, -5}, 200, 100, x, y));
    EXPECT_FALSE(project_overlay_point(vp, Vec3{edge * 1.36f, 0, -5}, 200, 100, x, y));
    EXPECT_FALSE(project_overlay_point(vp, Vec3{0, edge * 1.36f, -5}, 200, 100, x, y));
}

TEST(QaInspectorWindow, TheWatchdogPillNamesWhatIsWrong) {
    render_diag::RenderBufferWatchdog w;
    render_diag::MeshAnomalyReport m;
    telemetry::DualNetCorrelator c;
    EXPECT_EQ(watchdog_pill_text(w, m, c), "");
    hud::test::HudHarness h(800.0f, 600.0f);
    h.new_frame();
    // The height that went in comes back, so the next element leaves no gap for a pill that is not
    // there.
    EXPECT_EQ(draw_qa_watchdog_alert_pill(ImGui::GetForegroundDrawList(), 80.0f, w, m, c), 80.0f) << "healthy: nothing";
    EXPECT_TRUE(h.foreground().texts.empty());
    w.fx_vertices = 11;
    // 11 vertices for 10 places count as an overflow by themselves, with no clamp recorded.
    w.fx_capacity = 10;
    EXPECT_EQ(watchdog_pill_text(w, m, c), "QA WATCHDOG: [BUFFER TRUNCATION/OVERFLOW]  [F7 Inspector]");
    m.invalid_normal_tris = 1;
    c.active = telemetry::IncidentKind::DownstreamJitterBurst;
    EXPECT_EQ(watchdog_pill_text(w, m, c),
              "QA WATCHDOG: [BUFFER TRUNCATION/OVERFLOW] [MESH GLITCH DETECTED] [NET: DownstreamJitterBurst]  [F7 Inspector]");
    // Buffers and mesh start clean again, so whatever the pill still says comes from the network
    // incident alone.
    w = {};
    m = {};
    m.inverted_normal_tris = 4;  // advisory only
    // An incident number without a name still raises the pill, as Unknown, instead of being passed
    // over.
    c.active = static_cast<telemetry::IncidentKind>(9);
    EXPECT_EQ(watchdog_pill_text(w, m, c), "QA WATCHDOG: [NET: Unknown]  [F7 Inspector]");
    h.new_frame();
    const float below = draw_qa_watchdog_alert_pill(ImGui::GetForegroundDrawList(), 80.0f, w, m, c);
    const hud::test::DrawRecord r = h.foreground();
    const hud::test::DrawnText* t = r.text("QA WATCHDOG: [NET: Unknown]  [F7 Inspector]");
    ASSERT_NE(t, nullptr) << r.all_texts();
    EXPECT_EQ(t->pos.x, 26.0f);
    EXPECT_EQ(t->pos.y, 85.0f);
    EXPECT_EQ(t->colour, hud::test::unpack(0xffbae0ff));
    // The pill starts at 80 with its text 5 px inside, hence the 85 above. It is the text height
    // plus 10 px tall, and 6 px of space follow before the next element.
    EXPECT_FLOAT_EQ(below, 80.0f + ImGui::CalcTextSize(t->text.c_str()).y + 10.0f + 6.0f);
    h.end_frame();
}

}  // namespace
}  // namespace tw::qa_inspector

#include "client/qa/qa_hud_overlay.h"

namespace tw {
namespace {

// The QA overlay pass draws the glitch pins before the QA read-out, so a pin
// that lands under the read-out's lines never covers them.
TEST(QaOverlayPass, TheGlitchPinsGoDownBeforeTheReadOut) {
    ClientApp& a = g_app;
    const bool hud_was = a.qa_overlay.qa_hud, pins_was = a.render_debug.glitch_pins_visible,
               override_was = a.geometry_inspection_override;
    const Mat4 vp_was = a.world.matrices.view_proj;
    // This is a reference into the shared state, so filling it is what the overlay pass sees.
    // report_was is the separate copy that is put back at the end.
    render_diag::MeshAnomalyReport& report = qa::qa_state().mesh_anomalies;
    const render_diag::MeshAnomalyReport report_was = report;
    a.qa_overlay.qa_hud = true;
    a.render_debug.glitch_pins_visible = true;
    a.geometry_inspection_override = true;  // may observe
    // With the identity matrix a point's clip w is 1, so the pin at (0, 0, 0.5) passes the
    // projection limits and lands in the middle of the display without a camera.
    a.world.matrices.view_proj = Mat4::identity();
    report = render_diag::MeshAnomalyReport{};
    // One bad triangle is enough to raise the watchdog pill, so the same frame holds pin, read-out
    // and pill.
    report.invalid_normal_tris = 1;
    report.pins = {qa_inspector::make_pin(4, {0.0f, 0.0f, 0.5f}, 0.0f, "pinned")};
    hud::test::HudHarness h(800.0f, 600.0f);
    h.new_frame();
    draw_qa_overlays(a, ImGui::GetBackgroundDrawList(), 800.0f);
    const hud::test::DrawRecord r = h.background();
    const hud::test::DrawnText* pin = r.text_containing("pinned");
    const hud::test::DrawnText* line = r.text_containing("Tick #");
    ASSERT_NE(pin, nullptr) << r.all_texts();
    ASSERT_NE(line, nullptr) << r.all_texts();
    // Both pointers lead into r.texts, so their offsets from its start give the order of drawing.
    // Within one ImGui draw list, what is added later covers what came before.
    EXPECT_LT(pin - r.texts.data(), line - r.texts.data()) << "the pin's label first, the read-out over it";
    EXPECT_NE(r.text_containing("QA WATCHDOG"), nullptr) << "the pill under the read-out";
    h.end_frame();
    a.qa_overlay.qa_hud = hud_was;
    a.render_debug.glitch_pins_visible = pins_was;
    a.geometry_inspection_override = override_was;
    a.world.matrices.view_proj = vp_was;
    report = report_was;
}

}  // namespace
}  // namespace tw
