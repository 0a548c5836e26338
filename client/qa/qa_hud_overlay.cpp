/*
 * Draws the client's QA layer for a frame: physics wireframe, glitch pins, telemetry ribbon,
 * marker banner and watchdog pill, in that order, so later ones cover earlier ones. The app-level
 * entry point gathers figures from the session and formats them, while the ribbon and banner
 * routine works only from the overlay state and the lines it is given. A running y coordinate
 * passes from the ribbon through the banner to the pill, so that each starts below what was drawn
 * before it.
 */
#include "client/qa/qa_hud_overlay.h"

#include "client/main/client_app.h"
#include "client/platform/imgui_compat.h"
#include "client/qa/agent_state.h"
#include "client/qa/playtest_markers.h"
#include "client/qa/qa_inspector.h"
#include "client/qa/qa_physics_wireframe.h"
#include "shared/character/weapons.h"

#include <algorithm>
#include <cstdio>

namespace tw::qa_hud {

namespace {

// Colours as 0xAABBGGRR.
constexpr ImU32 kPanelFill = 0xf00e0a0a, kPanelOutline = 0xd7392de1;
constexpr ImU32 kLine1Colour = 0xfff5f2f2, kLine2Colour = 0xfacabeba;
// These carry no alpha byte because with_alpha adds it by OR; bits already set there would survive
// the fade.
constexpr ImU32 kBannerFillRgb = 0x0e0a0a, kBannerOutlineRgb = 0x392de1, kBannerTextRgb = 0xf5f2f2;
constexpr float kPanelLeft = 16.0f, kPanelTop = 12.0f, kPanelPadX = 22.0f, kPanelPadY = 16.0f;
constexpr float kPanelMinWidth = 320.0f, kPanelRightMargin = 166.0f, kPanelRounding = 5.0f, kPanelLine = 1.3f;
constexpr float kTextLeft = 26.0f, kLine1Top = 17.0f, kLine2Gap = 20.0f, kGapBelow = 8.0f;
constexpr float kBannerPadX = 30.0f, kBannerHeight = 30.0f, kBannerRounding = 6.0f, kBannerLine = 2.0f;
constexpr float kBannerLeftLimit = 420.0f, kBannerGapBelow = 6.0f;
constexpr float kBannerFillAlpha = 246.0f, kFullAlpha = 255.0f;

// The clamp comes before the cast so the shifted value fits one byte: alpha 123 on 0x0e0a0a gives
// 0x7b0e0a0a.
ImU32 with_alpha(ImU32 rgb, float alpha) {
    return rgb | (static_cast<ImU32>(std::clamp(alpha, 0.0f, kFullAlpha)) << 24);
}

// The search resumes after the inserted text, so a replacement that contains the searched word is
// not replaced again. `from` must not be empty, as an empty match would never run out.
void replace_all(std::string& s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
}

}  // namespace

// Matching is case-sensitive, so other spellings pass unchanged. It edits its own copy: the stored
// banner text keeps its wording.
std::string scrub_qa_ui_label(std::string text) {
    replace_all(text, "ARGONAUT", "ANCIENT");
    replace_all(text, "Argonaut", "Ancient");
    replace_all(text, "DYNAMATION", "ULTRA");
    replace_all(text, "Dynamation", "Ultra");
    return text;
}

// With a null list nothing is drawn and the starting height comes back.
float draw_qa_hud_and_marker_banner(ImDrawList* list, float display_w, const QaOverlayState& state,
                                    const QaTelemetryLines* lines) {
    float y = kQaHudTop;
    if (list == nullptr) return y;
    if (lines != nullptr && state.qa_hud) {
        const std::string l1 = scrub_qa_ui_label(lines->line1), l2 = scrub_qa_ui_label(lines->line2);
        const ImVec2 s1 = ImGui::CalcTextSize(l1.c_str()), s2 = ImGui::CalcTextSize(l2.c_str());
        // The cap follows the display but never drops below 320. On a 1280 display, text 1200 wide
        // asks for 1222 and gets 1114; on a 400 display the cap is 320 rather than 234.
        const float w = std::min(std::max(s1.x, s2.x) + kPanelPadX, std::max(display_w - kPanelRightMargin, kPanelMinWidth));
        const ImVec2 lo{kPanelLeft, kPanelTop}, hi{kPanelLeft + w, kPanelTop + s1.y + s2.y + kPanelPadY};
        list->AddRectFilled(lo, hi, kPanelFill, kPanelRounding);
        list->AddRect(lo, hi, kPanelOutline, kPanelRounding, 0, kPanelLine);
        // Cuts off text wider than the capped panel. Passing true intersects with the clip already
        // in force, and the pop below must match this push.
        list->PushClipRect(ImVec2{lo.x + 4.0f, lo.y + 2.0f}, ImVec2{hi.x - 4.0f, hi.y - 2.0f}, true);
        list->AddText(ImVec2{kTextLeft, kLine1Top}, kLine1Colour, l1.c_str());
        list->AddText(ImVec2{kTextLeft, kLine2Gap + s1.y}, kLine2Colour, l2.c_str());
        list->PopClipRect();
        y = hi.y + kGapBelow;
    }
    if (state.banner_seconds > 0.0f && !state.banner_text.empty()) {
        const std::string text = scrub_qa_ui_label(state.banner_text);
        const ImVec2 ts = ImGui::CalcTextSize(text.c_str());
        // Full strength until the last 0.35 seconds, then a linear fade: with 0.175 left it is
        // 0.5, which gives the fill an alpha of 123.
        const float a = std::clamp(state.banner_seconds / kBannerFade_s, 0.0f, 1.0f);
        // With the QA HUD on, the banner starts at y, below the ribbon if one was drawn; otherwise
        // it takes the top position.
        const float bw = ts.x + kBannerPadX, left = (display_w - bw) * 0.5f, top = state.qa_hud ? y : kQaHudTop;
        const ImVec2 lo{left, top}, hi{left + bw, top + kBannerHeight};
        list->AddRectFilled(lo, hi, with_alpha(kBannerFillRgb, a * kBannerFillAlpha), kBannerRounding);
        list->AddRect(lo, hi, with_alpha(kBannerOutlineRgb, a * kFullAlpha), kBannerRounding, 0, kBannerLine);
        list->AddText(ImVec2{left + kBannerPadX * 0.5f, top + (kBannerHeight - ts.y) * 0.5f},
                      with_alpha(kBannerTextRgb, a * kFullAlpha), text.c_str());
        // A banner reaching over the left column pushes what follows below it.
        if (state.qa_hud && left < kBannerLeftLimit && y < hi.y + kBannerGapBelow) y = hi.y + kBannerGapBelow;
    }
    // Example with y at 62: a 500 wide banner on a 1280 display has its left edge at 390, under
    // the 420 limit, so y moves to 98. On a 1920 display the edge is at 710 and y stays 62.
    return y;
}

}  // namespace tw::qa_hud

namespace tw {

float draw_qa_overlays(ClientApp& a, ImDrawList* list, float display_w) {
    using namespace qa_hud;
    const ClientSession& s = a.session;
    QaTelemetryLines lines;
    const bool want_lines = a.qa_overlay.qa_hud;
    if (want_lines) {
        // Until a prediction is valid the ribbon shows a default-constructed record.
        const CombatantState self = s.pred.valid ? s.pred.state : CombatantState{};
        Vec3 foot{}, normal{};
        float support_y = 0.0f, delta_mm = 0.0f;
        sample_self_ground_support_for_qa(a, foot, support_y, normal, delta_mm);
        constexpr float kMinFrame_ms = 0.1f, kDefaultFps = 60.0f;
        // Same guard as in the marker record, so ribbon and marker derive the rate alike.
        const float fps = a.frame_ms > kMinFrame_ms ? 1000.0f / a.frame_ms : kDefaultFps;
        float rtt = 0, rtt_var = 0, loss = 0;
        peer_figures(s, rtt, rtt_var, loss);
        const telemetry::ClientNetTelemetrySnapshot net = s.telemetry.snapshot(
            s.has_peer ? telemetry::ClientTransportKind::ENetUDP : telemetry::ClientTransportKind::LocalSim, rtt,
            rtt_var, loss);
        lines = format_qa_telemetry_lines(a.client_clock, s.current.held ? s.current.snapshot.tick : 0, s.region_id,
                                          qa_arena(a), self, foot, s.pred.aim_yaw, s.pred.aim_pitch, delta_mm, fps,
                                          a.frame_ms, net);
    }
    if (a.qa_overlay.qa_physics_debug && s.pred.valid) {
        // Sampled separately from the ribbon's block, because either switch can be on without the
        // other.
        Vec3 foot{}, normal{};
        float support_y = 0.0f, delta_mm = 0.0f;
        sample_self_ground_support_for_qa(a, foot, support_y, normal, delta_mm);
        // The records stand in their ships' deck frames; the wireframe draws in the world.
        static const std::vector<ShipState> kNoShips;
        // The empty list is static so that the reference has something lasting to bind to when no
        // snapshot is held.
        const std::vector<ShipState>& ships = s.current.held ? s.current.snapshot.ships : kNoShips;
        std::vector<CombatantState> others;
        if (s.current.held) {
            others.reserve(s.current.snapshot.combatants.size());
            // Converts into new records and leaves the snapshot's own in their deck frames. No
            // entry is filtered out here.
            for (const CombatantState& c : s.current.snapshot.combatants) others.push_back(wireframe_world_record(c, ships));
        }
        const ImVec2 display = ImGui::GetIO().DisplaySize;
        // The contact point takes x and z from the foot but its height from the sampled support.
        draw_qa_physics_wireframe_overlay(list, a.world.matrices.view_proj, display.x, display.y, a.qa_overlay,
                                          s.tuning, wireframe_world_record(s.pred.state, ships), others,
                                          Vec3{foot.x, support_y, foot.z}, normal);
    }
    // The pins, then the read-out and banner over them, then the watchdog pill under the read-out.
    draw_qa_glitch_pins(a, list);
    // A null pointer drops only the ribbon; a banner still running is drawn with the QA HUD off.
    const float y = draw_qa_hud_and_marker_banner(list, display_w, a.qa_overlay, want_lines ? &lines : nullptr);
    return draw_qa_watchdog_pill(a, list, y);
}

}  // namespace tw
