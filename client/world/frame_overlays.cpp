// The frame's warnings (see frame_overlays.h).
#include "client/world/frame_overlays.h"

#include "client/platform/imgui_compat.h"
#include "shared/protocol/combatant_fields.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

// Turns a countdown timer and the clock into two screen overlays. draw_frame_overlays passes the
// caller's alarm timer through step_damage_alarm, which returns a plain look that draw_alarm
// paints; the pressure text follows on its own path and is skipped while the tome is open. The
// timer is the only state carried between frames, so the step has to run each frame, even with
// nothing to draw, or the alarm would not run out.
constexpr float kPulseRate = 14.0f;
constexpr float kPulseDepth = 0.38f;
constexpr float kPulseFloor = 0.62f;
constexpr float kEdgeAlphaMax = 215.0f;
constexpr float kBandShare = 0.075f;
constexpr float kBandMin = 36.0f;
constexpr float kBandMax = 76.0f;
constexpr int kOutlineBase = 35, kOutlineCap = 220;
constexpr int kBoxBase = 45, kBoxCap = 200;
constexpr float kPressurePulse = 6.5f;
constexpr float kPressureTop = 0.14f;

ImU32 rgba(int r, int g, int b, int a) {
    return IM_COL32(r, g, b, std::clamp(a, 0, 255));
}

void draw_alarm(ImDrawList* dl, const DamageAlarmLook& look, float w, float h) {
    const ImU32 edge = rgba(225, 45, 57, look.edge_alpha), clear = rgba(225, 45, 57, 0);
    const float b = look.band;
    // Corner colours go upper left, upper right, lower right, lower left, so each strip is red
    // along its screen edge and clear inward.
    dl->AddRectFilledMultiColor({0, 0}, {w, b}, edge, edge, clear, clear);
    dl->AddRectFilledMultiColor({0, h - b}, {w, h}, clear, clear, edge, edge);
    dl->AddRectFilledMultiColor({0, 0}, {b, h}, edge, clear, clear, edge);
    dl->AddRectFilledMultiColor({w - b, 0}, {w, h}, clear, edge, edge, clear);
    dl->AddRect({1, 1}, {w - 1, h - 1}, rgba(238, 52, 64, look.outline_alpha), 0.0f, 0, 3.5f);
    const ImVec2 ts = ImGui::CalcTextSize(kUnderAttackText);
    const ImVec2 a{(w - ts.x) * 0.5f - 12.0f, 14.0f}, c{(w + ts.x) * 0.5f + 12.0f, ts.y + 22.0f};
    dl->AddRectFilled(a, c, rgba(32, 8, 12, look.box_alpha), 4.0f);
    dl->AddRect(a, c, rgba(238, 52, 64, 245), 4.0f, 0, 1.6f);
    dl->AddText({(w - ts.x) * 0.5f, 18.0f}, rgba(255, 232, 232, 255), kUnderAttackText);
}

}  // namespace

DamageAlarmLook step_damage_alarm(float& timer, float dt, bool tome_open, float width, float height, double time_s) {
    DamageAlarmLook look;
    // The negated comparison also sends a NaN timer out here as not running.
    if (!(timer > 0.0f)) return look;
    const float next = timer - (std::isfinite(dt) ? dt : 0.0f);
    timer = std::isnan(next) ? 0.0f : std::max(next, 0.0f);
    // The timer has already been stepped, so a closed tome hides the alarm without pausing it.
    if (!tome_open) return look;
    look.draw = true;
    const float pulse = std::fabs(static_cast<float>(std::sin(kPulseRate * time_s))) * kPulseDepth + kPulseFloor;
    // The pulse swings between 0.62 and 1. At its peak with half the time left the edge gets 0.5 x
    // 215 = 107, the outline 142 and the box 152.
    look.edge_alpha = static_cast<int>(pulse * std::clamp(timer / kDamageAlarm_s, 0.0f, 1.0f) * kEdgeAlphaMax);
    look.outline_alpha = kOutlineBase + std::min(look.edge_alpha, kOutlineCap);
    look.box_alpha = kBoxBase + std::min(look.edge_alpha, kBoxCap);
    // A short side of 720 gives a band of 54; 1080 would give 81 and is held at 76.
    look.band = std::clamp(std::min(width, height) * kBandShare, kBandMin, kBandMax);
    return look;
}

int deep_pressure_green(double time_s) {
    return static_cast<int>((0.65 + 0.35 * std::sin(kPressurePulse * time_s)) * 125.0);
}

bool deep_pressure_warning_due(bool prediction_valid, uint16_t stance_flags) {
    return prediction_valid && (stance_flags & cf::kStanceMarrowCrush) != 0;
}

void draw_frame_overlays(float& alarm_timer, float dt, bool tome_open, bool too_deep, double time_s) {
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    const DamageAlarmLook look = step_damage_alarm(alarm_timer, dt, tome_open, size.x, size.y, time_s);
    if (look.draw) draw_alarm(dl, look, size.x, size.y);
    if (tome_open || !too_deep) return;
    const ImVec2 ts = ImGui::CalcTextSize(kDeepPressureText);
    const float x = (size.x - ts.x) * 0.5f, y = kPressureTop * size.y;
    // The dark copy goes first, as later calls paint over earlier ones.
    dl->AddText({x + 1.5f, y + 1.5f}, rgba(0, 0, 0, 210), kDeepPressureText);
    dl->AddText({x, y}, rgba(255, deep_pressure_green(time_s), 85, 240), kDeepPressureText);
}

}  // namespace tw
