/*
 * Draws the tome as one immediate-mode frame: the caller keeps the tab index and the rebind flag,
 * and this code changes them in place. Button presses that the caller must act on come back as
 * flags in TomeRequests. The strip runs before the body, so a press already decides which body is
 * drawn in that frame. The geometry helpers work only from their arguments.
 */
#include "client/tome/command_tome.h"

#include <algorithm>

#include "client/hud/pill_style.h"
#include "shared/protocol/wire.h"

namespace tw::tome {

namespace {

constexpr float kMinWindowWidth = 340.0f, kMinWindowHeight = 300.0f;
constexpr float kVrMargin = 28.0f, kVrMaxWidth = 960.0f, kVrHeightShare = 0.86f, kVrMaxHeight = 708.0f;
constexpr float kVrRounding = 6.0f, kVrBgAlpha = 0.96f;
// Five tabs have four gaps, and the ItemSpacing of 8 pushed in draw_command_tome makes that 4 * 8
// = 32.
constexpr float kStripSlack = 32.0f;  // the spacing between five tabs
// Indexed by tab value, so the order must match the cases of the switch in draw_command_tome. The
// leading spaces keep the text clear of the icon drawn over the button's left end.
constexpr const char* kTabLabels[kTomeTabCount] = {"   CONTROLS", "   CHARACTER", "   SOCIAL", "   MANUAL",
                                                   "   SETTINGS"};

void draw_tab_strip(const TomeView& v, int& tab, bool& rebind_capture_active, TomeRequests& out) {
    const float w = tome_tab_width(ImGui::GetContentRegionAvail().x, v.welcomed);
    for (int i = 0; i < kTomeTabCount; ++i) {
        if (i > 0) ImGui::SameLine();
        const bool selected = tab == i;  // read before the button: a click shows from the next frame
        ui::push_tab_or_pill_style(selected, false);
        if (ImGui::Button(kTabLabels[i], ImVec2(w, kTomeTabHeight))) {
            tab = i;
            // Pressing the tab that is already selected ends a running capture too.
            rebind_capture_active = false;
        }
        // ImGui reports the rectangle of the last item submitted, so this must follow the tab's
        // button before another item is added.
        const ImVec2 mn = ImGui::GetItemRectMin(), mx = ImGui::GetItemRectMax();
        ui::draw_tome_tab_icon(ImGui::GetWindowDrawList(), ImVec2(mn.x + kTomeTabIconInset, (mn.y + mx.y) * 0.5f),
                               kTomeTabIconSize, i, selected ? ui::kTabIconSelected : ui::kTabIconIdle);
        ui::draw_last_item_selected_rim(selected, ui::kPillRimRounding);
        ui::pop_tab_or_pill_style();
    }
    if (v.welcomed) {
        ImGui::SameLine();
        ui::push_tab_or_pill_style(false, false);
        if (ImGui::Button("X##close_tome", ImVec2(kTomeCloseSize, kTomeCloseSize))) out.close = true;
        ui::pop_tab_or_pill_style();
    }
}

void draw_controls_head(const TomeView& v, TomeRequests& out) {
    if (v.version_mismatch) {
        ImGui::TextColored(ImVec4(kMismatchColour[0], kMismatchColour[1], kMismatchColour[2], kMismatchColour[3]), "PROTOCOL VERSION MISMATCH (Client v%u != Server v%u) - Reload %s",
                           static_cast<unsigned>(kProtocolVersion), static_cast<unsigned>(v.server_protocol_version),
                           kProductSite);
        ImGui::Separator();
    }
    if (!v.welcomed) {
        ui::push_tab_or_pill_style(false, true);
        if (ImGui::Button("[ ENTER SOLO ARENA ]", ImVec2(ImGui::GetContentRegionAvail().x, kTomeTabHeight)))
            out.enter_solo = true;
        ui::draw_last_item_selected_rim(true, ui::kPillRimRounding);
        ui::pop_tab_or_pill_style();
        ImGui::Spacing();
    }
}

// Calling an empty std::function throws, so a tab without a body is skipped here.
void draw_body(const std::function<void()>& f) {
    if (f) f();
}

}  // namespace

TomeWindowLayout tome_window_layout(ImVec2 display, const TomeInsets& in, bool vr) {
    const float H = in.left + in.right, V = in.top + in.bottom;
    TomeWindowLayout l;
    if (vr) {
        // The floor is applied before the cap: a 1200 wide display without insets gives 1172, cut
        // to 960, while a 300 wide one gives 272, raised to 340.
        l.size.x = std::min(std::max(display.x - kVrMargin - H, kMinWindowWidth), kVrMaxWidth);
        l.size.y = std::clamp(kVrHeightShare * (display.y - V), kMinWindowHeight, kVrMaxHeight);
        l.rounding = kVrRounding;
        l.bg_alpha = kVrBgAlpha;
    } else {
        // The flat window fills the display less its insets and has no upper limit. Below 340 by
        // 300 it keeps that minimum and is larger than the room left.
        l.size.x = std::max(display.x - H, kMinWindowWidth);
        l.size.y = display.y - V > kMinWindowHeight ? display.y - V : kMinWindowHeight;
    }
    return l;
}

float tome_tab_width(float avail, bool welcomed) {
    const float reserve = welcomed ? kTomeCloseReserve : 0.0f;
    // With 800 pixels and the close button, (800 - 52 - 32) / 5 = 143.2 per tab. The 56 floor
    // takes over below 364 pixels, or below 312 without the button.
    return std::max((avail - reserve - kStripSlack) / kTomeTabCount, kTomeTabMinWidth);
}

int clamp_tome_tab(int tab) { return std::clamp(tab, 0, kTomeTabCount - 1); }

TomeRequests draw_command_tome(const TomeView& v, int& tab, bool& rebind_capture_active, const TomeBodies& bodies) {
    TomeRequests out;
    // Written back to the caller's variable, so the strip and the switch below both see a value
    // from 0 to 4.
    tab = clamp_tome_tab(tab);
    const ImGuiIO& io = ImGui::GetIO();
    // 1. Backdrop.
    ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), io.DisplaySize, kTomeBackdrop);
    // 2. Window geometry and style.
    const TomeWindowLayout l = tome_window_layout(io.DisplaySize, v.insets, v.vr_stereo);
    // Set on every frame, so the window follows a display resize; the 0.5 pivot puts its centre,
    // not its corner, at this point.
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(l.size, ImGuiCond_Always);
    ImGui::SetNextWindowBgAlpha(l.bg_alpha);
    // Pushed ahead of Begin, which reads the window's rounding and padding. The five pushes must
    // match the count given to PopStyleVar at the end.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, l.rounding);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(18, 14));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(10, 10));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 4.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 8));
    constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                        ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                        ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoCollapse |
                                        ImGuiWindowFlags_NoSavedSettings;
    if (ImGui::Begin(kTomeWindowId, nullptr, kFlags)) {
        // 3. Tabs, close button, separator.
        draw_tab_strip(v, tab, rebind_capture_active, out);
        ImGui::Separator();
        // 4. The selected tab's body in the scrolling region; the child is
        // ended whether or not it is visible.
        ImGui::BeginChild(kTomeBodyId, ImVec2(0, 0), false);
        switch (tab) {
            case ui::kTomeControls:
                draw_controls_head(v, out);
                draw_body(bodies.controls);
                break;
            case ui::kTomeCharacter: draw_body(bodies.character); break;
            case ui::kTomeSocial: draw_body(bodies.social); break;
            case ui::kTomeManual: draw_body(bodies.manual); break;
            default: draw_body(bodies.settings); break;
        }
        ImGui::EndChild();
    }
    // ImGui requires End even when Begin returned false, so it stands outside the if.
    ImGui::End();
    ImGui::PopStyleVar(5);
    return out;
}

}  // namespace tw::tome
