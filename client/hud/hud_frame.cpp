// The HUD frame (see hud_frame.h).
#include "client/hud/hud_frame.h"

#include <algorithm>
#include <cmath>

namespace tw::hud {
namespace {

constexpr int32_t kLastOfflineArena = 2;  // the arenas one may pick before a welcome: 0-2

// Row 4's numbers.
constexpr float kStereoDecapBoost = 0.22f;
constexpr float kStereoMaxStrength = 0.72f;
constexpr float kStereoBandBase = 1.02f, kStereoBandPerStrength = 0.42f;
constexpr float kStereoBandShare = 0.85f, kStereoMinBand_px = 28.0f;
constexpr float kStereoMinStrength = 0.01f;
constexpr float kStereoLensShare = 0.485f;
constexpr int kStereoLensSegments = 48;
constexpr float kStereoLensThickness = 1.5f, kStereoDividerThickness = 2.5f;
constexpr float kStereoDarkAlpha = 215.0f;

constexpr float kBannerPadding_px = 26.0f, kBannerRounding = 5.0f, kBannerLine_px = 1.3f;

// Row k of the column-major matrix dotted with (x, y, z, 1).
float row_dot(const Mat4& m, int r, const Vec3& p) {
    // The step of 4 walks along a row of column-major storage; the last term is the translation,
    // taken whole because the point's fourth component is 1.
    return m[r] * p.x + m[4 + r] * p.y + m[8 + r] * p.z + m[12 + r];
}

}  // namespace

ImVec2 hud_display_size(ImVec2 ui_display, float window_w, float window_h, float dpi_scale) {
    const float scale = std::isfinite(dpi_scale) ? std::max(dpi_scale, 1.0f) : 1.0f;
    // Each side falls back on its own. A window 2560 px wide at scale 2 gives 1280.
    return ImVec2(ui_display.x > 1.0f ? ui_display.x : window_w / scale,
                  ui_display.y > 1.0f ? ui_display.y : window_h / scale);
}

ArenaId hud_arena(bool welcomed, ArenaId current, int32_t selected) {
    if (welcomed) return current;
    return static_cast<ArenaId>(std::clamp(selected, int32_t{0}, kLastOfflineArena));
}

bool boxes_cross(const HudBox& a, const HudBox& b) {
    // The strict comparisons keep boxes that merely touch from counting, so a label may sit flush
    // against a panel.
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

void HudPanelBoxes::begin_frame() {
    // Swapping keeps the storage of both lists for reuse. This must run once a frame before the
    // first panel notes its box: a second call would swap the empty list in and lose last frame's
    // panels.
    previous.swap(drawn);
    drawn.clear();
}

bool HudPanelBoxes::under_panel(const HudBox& b) const {
    for (const HudBox& p : previous)
        if (boxes_cross(b, p)) return true;
    return false;
}

// The panels pointer stays null here, so note_panel does nothing until the caller sets it.
HudFrame begin_hud_frame(ImVec2 display, bool mouse_captured, ArenaId arena, double clock_s) {
    HudFrame f;
    f.width = display.x;
    f.height = display.y;
    f.captured_at_start = mouse_captured;
    f.bg = ImGui::GetBackgroundDrawList();
    f.fg = ImGui::GetForegroundDrawList();
    f.arena = arena;
    f.clock_s = clock_s;
    return f;
}

bool project_world_to_screen(const Mat4& vp, const Vec3& p, float width, float height, ScreenPoint& out) {
    const float w = row_dot(vp, 3, p);
    // Written as a negated test so that a NaN w is turned away too; past it, the divisions below
    // cannot meet a zero or negative w.
    if (!(w > kHudBehindW)) return false;
    const float nx = row_dot(vp, 0, p) / w;
    const float ny = row_dot(vp, 1, p) / w;
    // The limit lies beyond the screen edge at 1, so marks slide off instead of vanishing at the
    // border: on a 1000 px wide display x may run from -100 to 1100.
    if (!(std::fabs(nx) <= kHudEdgeNdc) || !(std::fabs(ny) <= kHudEdgeNdc)) return false;
    out.x = (nx * 0.5f + 0.5f) * width;
    // Normalised y grows upward and pixels grow downward, hence the flip: ny = 1 lands on 0, ny =
    // -1 on the full height.
    out.y = (0.5f - ny * 0.5f) * height;
    return true;
}

HudRows hud_rows(const HudGates& g) {
    HudRows rows;
    if (g.pocket_mode) {
        rows.set(HudRow::PocketScreen);
        return rows;
    }
    if (g.rts_overlay_arena && g.has_snapshot && !g.tome_open) rows.set(HudRow::RtsOverlay);
    // Gates A to C, then rows 4-11; every path lands on row 12.
    const bool world_rows = !g.tome_open;
    // The stereo frame takes the place of the whole world group, rows 3 and 5 to 11; with the tome
    // open neither is set.
    if (world_rows && g.vr_stereo) rows.set(HudRow::StereoPreview);
    if (world_rows && !g.vr_stereo) {
        if (g.has_snapshot) rows.set(HudRow::WorldLabels);
        for (HudRow r : {HudRow::Reticle, HudRow::QaOverlays, HudRow::EventFeed}) rows.set(r);
        if (g.width >= kHudRightColumnMinWidth && !g.rts_command_view_active) {
            rows.set(HudRow::Minimap);
            rows.set(HudRow::StatusAndTabs);
        }
        if (g.has_local_combatant) {
            rows.set(HudRow::TopBanners);
            rows.set(HudRow::PromptsAndReadouts);
        }
    }
    // Tested outside the world group, so the touch controls also run in stereo and without a local
    // combatant.
    if (g.touch_preview && !g.tome_open && !g.touch_blocked) rows.set(HudRow::TouchHud);
    // Rows 13 to 33 are set whatever the gates say, short of pocket mode; the command tome is
    // among them, so it can draw while it hides the world rows.
    for (int r = static_cast<int>(HudRow::Chat); r <= kHudRowCount; ++r) rows.set(static_cast<HudRow>(r));
    return rows;
}

void run_hud_rows(const HudRows& rows, const std::function<void(HudRow)>& draw) {
    for (int n = static_cast<int>(HudRow::PocketScreen); n <= kHudRowCount; ++n) {
        const HudRow row = static_cast<HudRow>(n);
        if (!rows.has(row)) continue;
        draw(row);
        if (row == HudRow::PocketScreen) return;
    }
}

uint8_t hud_alpha(float scale_255, float fraction) {
    const float v = scale_255 * fraction;
    // The negated test sends NaN to 0 as well. Both bounds come before the cast, since converting
    // a float outside the byte's range is undefined: 215 * 0.5 = 107.5 gives 107.
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<uint8_t>(v);  // toward zero
}

void draw_centered_banner(const HudFrame& f, float y, const char* text, ImU32 fill, ImU32 border, ImU32 text_colour,
                          float height) {
    if (f.bg == nullptr || text == nullptr) return;
    const ImVec2 ts = ImGui::CalcTextSize(text);
    const float cx = f.width / 2.0f;
    const float half = (ts.x + kBannerPadding_px) / 2.0f;
    f.bg->AddRectFilled(ImVec2(cx - half, y), ImVec2(cx + half, y + height), fill, kBannerRounding);
    f.bg->AddRect(ImVec2(cx - half, y), ImVec2(cx + half, y + height), border, kBannerRounding, 0, kBannerLine_px);
    f.bg->AddText(ImVec2(cx - ts.x / 2.0f, y + (height - ts.y) / 2.0f), text_colour, text);
    // Noted like the fixed panels, so the labels of the next frame can keep clear of the banner.
    f.note_panel(HudBox{cx - half, y, cx + half, y + height});
}

void draw_stereo_preview_frame(ImDrawList* bg, float W, float H, float comfort, bool decap_stabilized) {
    if (bg == nullptr) return;
    // std::clamp would let a NaN through and spoil every size below, so a non-finite comfort
    // counts as 0 first.
    const float c = std::isfinite(comfort) ? comfort : 0.0f;
    const float s = std::clamp(c + (decap_stabilized ? kStereoDecapBoost : 0.0f), 0.0f, kStereoMaxStrength);
    const float k = kStereoBandBase - kStereoBandPerStrength * s;
    const ImU32 dark = IM_COL32(6, 8, 12, hud_alpha(kStereoDarkAlpha, s));
    const ImU32 clear = IM_COL32(6, 8, 12, 0);
    const float half = W / 2.0f;
    for (float x0 : {0.0f, half}) {
        const ImVec2 centre(x0 + W / 4.0f, H / 2.0f);
        if (s > kStereoMinStrength) {
            const float qx = W / 4.0f, qy = H / 2.0f;
            const float d = std::sqrt(qx * qx + qy * qy);
            // On 1280 x 720 with s = 0.5, d is about 481.7 and k is 0.81, giving a band of about
            // 78 px. Below s of about 0.05 k exceeds 1 and the product turns negative, so the
            // minimum of 28 px holds.
            const float b = std::max(kStereoBandShare * (d - d * k), kStereoMinBand_px);
            // Corner colours go clockwise from the top left, so each band is dark at the outer
            // edge and fades inward. The bands overlap in the corners, which come out darker.
            bg->AddRectFilledMultiColor(ImVec2(x0, 0), ImVec2(x0 + half, b), dark, dark, clear, clear);
            bg->AddRectFilledMultiColor(ImVec2(x0, H - b), ImVec2(x0 + half, H), clear, clear, dark, dark);
            bg->AddRectFilledMultiColor(ImVec2(x0, 0), ImVec2(x0 + b, H), dark, clear, clear, dark);
            bg->AddRectFilledMultiColor(ImVec2(x0 + half - b, 0), ImVec2(x0 + half, H), clear, dark, dark, clear);
        }
        bg->AddCircle(centre, kStereoLensShare * std::min(half, H), IM_COL32(48, 56, 70, 58), kStereoLensSegments,
                      kStereoLensThickness);
    }
    bg->AddLine(ImVec2(half, 0), ImVec2(half, H), IM_COL32(18, 22, 30, 245), kStereoDividerThickness);
}

}  // namespace tw::hud
