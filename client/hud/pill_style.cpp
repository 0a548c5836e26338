// Tab and pill styling (see pill_style.h).
#include "client/hud/pill_style.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "shared/base/float_math.h"
#include "shared/base/math.h"

namespace tw::ui {
namespace {

// The two tables below fill these fields by position and push_tab_or_pill_style pushes each of
// them once, so a field added or moved here needs both tables, the pushes and kPillStyleColours
// changed with it.
struct PillColours {
    ImVec4 button, hovered, active, text;
};
// The third colour equals the selected button's resting crimson, so an idle pill already looks
// chosen while it is held down.
const PillColours kIdle{{0.086f, 0.086f, 0.114f, 0.98f}, {0.165f, 0.169f, 0.220f, 1.0f},
                        {0.882f, 0.176f, 0.224f, 1.0f}, {0.612f, 0.627f, 0.671f, 1.0f}};
const PillColours kSelected{{0.882f, 0.176f, 0.224f, 1.0f}, {0.949f, 0.267f, 0.314f, 1.0f},
                            {0.949f, 0.267f, 0.314f, 1.0f}, {0.949f, 0.949f, 0.961f, 1.0f}};

constexpr ImU32 kRimOuter = IM_COL32(242, 242, 245, 225);
constexpr ImU32 kRimInner = IM_COL32(255, 122, 130, 140);
constexpr float kRimOuterLine = 1.5f, kRimInnerLine = 1.0f;

// Widths in pixels. Icon shapes grow with the size they are given but these do not, so a large
// icon looks finer than a small one.
constexpr float kStroke = 1.65f, kThinStroke = 1.3f, kPageStroke = 1.5f, kTextStroke = 1.2f, kJawStroke = 1.4f;
constexpr float kToothStroke = 2.0f, kHubStroke = 1.2f;
constexpr int kToothCount = 6;

// Ends are given in units of the icon's half-size `s` from its centre, with y growing downwards.
// With the centre at x = 100 and s = 10, ax = -0.78 lands at x = 92.2.
void line(ImDrawList* d, float x, float y, float s, float ax, float ay, float bx, float by, ImU32 c, float t) {
    d->AddLine(ImVec2(x + ax * s, y + ay * s), ImVec2(x + bx * s, y + by * s), c, t);
}

// Corners use the same units as line(), while the rounding `r` and the thickness `t` stay in
// pixels.
void rect(ImDrawList* d, float x, float y, float s, float ax, float ay, float bx, float by, ImU32 c, float r, float t) {
    d->AddRect(ImVec2(x + ax * s, y + ay * s), ImVec2(x + bx * s, y + by * s), c, r, 0, t);
}

}  // namespace

void push_tab_or_pill_style(bool selected, bool accent) {
    const PillColours& p = selected || accent ? kSelected : kIdle;
    ImGui::PushStyleColor(ImGuiCol_Button, p.button);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, p.hovered);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, p.active);
    ImGui::PushStyleColor(ImGuiCol_Text, p.text);
}

// The count must match the pushes above: one too few leaves a pill colour on the stack for the
// widgets that follow.
void pop_tab_or_pill_style() { ImGui::PopStyleColor(kPillStyleColours); }

void draw_last_item_selected_rim(bool selected, float rounding) {
    if (!selected) return;
    // GetWindowDrawList reads the current context, so the context is tested first.
    ImDrawList* d = ImGui::GetCurrentContext() != nullptr ? ImGui::GetWindowDrawList() : nullptr;
    if (d == nullptr) return;
    // This is the rectangle of the last item submitted, so the rim has to be drawn before any
    // other widget follows the button.
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    d->AddRect(ImVec2(a.x - 0.5f, a.y - 0.5f), ImVec2(b.x + 0.5f, b.y + 0.5f), kRimOuter, rounding, 0, kRimOuterLine);
    d->AddRect(ImVec2(a.x + 1.0f, a.y + 1.0f), ImVec2(b.x - 1.0f, b.y - 1.0f), kRimInner,
               std::max(rounding - 1.0f, 0.0f), 0, kRimInnerLine);
}

LabelFit fit_label(float text_width, float box_width, float frame_pad_x) {
    LabelFit f;
    // Written as a negated comparison so that a width that is no number also counts as fitting and
    // keeps the default scale of 1.
    if (!(text_width > box_width - 2.0f * frame_pad_x)) return f;  // fits as the UI draws it
    const float room = box_width - 2.0f * kFitTightPad;
    // A text of 100 in a box of 90 has 84 of room and gets scale 0.84; a text of 200 would need
    // 0.42 and is held at 0.6, where its 120 px are marked clipped. The upper bound keeps a short
    // text from being enlarged, and a box of 6 px or less takes the floor without dividing.
    f.scale = room > 0.0f ? std::clamp(room / text_width, kFitMinScale, 1.0f) : kFitMinScale;
    f.clipped = !(text_width * f.scale <= room);
    return f;
}

// Measures only the visible part of the label, then either leaves the whole job to ImGui::Button
// or draws an empty button and lays the shrunken text over it.
bool fitted_button(const char* label, ImVec2 size) {
    const char* end = label;
    while (*end != '\0' && !(end[0] == '#' && end[1] == '#')) ++end;
    const ImVec2 text = ImGui::CalcTextSize(label, end);
    const LabelFit fit = fit_label(text.x, size.x, ImGui::GetStyle().FramePadding.x);
    if (fit.scale >= 1.0f) return ImGui::Button(label, size);
    // The box without its label, then the label at the fitted size on top.
    ImGui::PushID(label);
    // This name shows no text and is the same for every shrunken button; the pushed label, with
    // its "##" suffix, keeps their IDs apart.
    const bool pressed = ImGui::Button("##fitted", size);
    ImGui::PopID();
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    ImFont* font = ImGui::GetFont();
    const float font_size = ImGui::GetFontSize() * fit.scale;
    const ImVec2 ts = font->CalcTextSizeA(font_size, FLT_MAX, 0.0f, label, end);
    // Flooring keeps the offset in whole pixels. A text wider than the box gets a negative offset,
    // so it overhangs both sides equally: 120 px in a box of 90 starts 15 px left of it and the
    // clip cuts both ends.
    const ImVec2 at(a.x + std::floor(0.5f * (b.x - a.x - ts.x)), a.y + std::floor(0.5f * (b.y - a.y - ts.y)));
    const ImVec4 clip(a.x, a.y, b.x, b.y);
    // The colour comes from the style stack, so a pushed pill style must still be in place here.
    ImGui::GetWindowDrawList()->AddText(font, font_size, at, ImGui::GetColorU32(ImGuiCol_Text), label, end, 0.0f,
                                        &clip);
    return pressed;
}

void draw_tome_tab_icon(ImDrawList* d, ImVec2 centre, float s, int tab, ImU32 c) {
    // The negated test also turns away a size that is no number.
    if (d == nullptr || !(s >= kTabIconMinSize)) return;
    const float x = centre.x, y = centre.y;
    switch (tab) {
        case kTomeControls:  // crossed swords
            line(d, x, y, s, -0.78f, 0.78f, 0.78f, -0.78f, c, kStroke);
            line(d, x, y, s, 0.78f, 0.78f, -0.78f, -0.78f, c, kStroke);
            line(d, x, y, s, -0.62f, 0.22f, -0.22f, 0.62f, c, kStroke);
            line(d, x, y, s, 0.62f, 0.22f, 0.22f, 0.62f, c, kStroke);
            return;
        case kTomeCharacter:  // satchel
            rect(d, x, y, s, -0.72f, -0.48f, 0.72f, 0.76f, c, 2.0f, kStroke);
            line(d, x, y, s, -0.36f, -0.48f, -0.36f, -0.78f, c, kStroke);
            line(d, x, y, s, 0.36f, -0.48f, 0.36f, -0.78f, c, kStroke);
            line(d, x, y, s, -0.36f, -0.78f, 0.36f, -0.78f, c, kStroke);
            line(d, x, y, s, -0.70f, 0.05f, 0.70f, 0.05f, c, kThinStroke);
            d->AddRectFilled(ImVec2(x - 0.16f * s, y - 0.12f * s), ImVec2(x + 0.16f * s, y + 0.24f * s), c, 1.0f);
            return;
        case kTomeSocial:  // skull
            d->AddCircle(ImVec2(x, y - 0.14f * s), 0.64f * s, c, 14, kStroke);
            rect(d, x, y, s, -0.36f, 0.34f, 0.36f, 0.78f, c, 1.0f, kJawStroke);
            d->AddCircleFilled(ImVec2(x - 0.23f * s, y - 0.16f * s), 0.14f * s, c, 8);
            d->AddCircleFilled(ImVec2(x + 0.23f * s, y - 0.16f * s), 0.14f * s, c, 8);
            return;
        case kTomeManual:  // open book
            rect(d, x, y, s, -0.84f, -0.62f, 0.0f, 0.66f, c, 1.5f, kPageStroke);
            rect(d, x, y, s, 0.0f, -0.62f, 0.84f, 0.66f, c, 1.5f, kPageStroke);
            line(d, x, y, s, -0.62f, -0.24f, -0.20f, -0.24f, c, kTextStroke);
            line(d, x, y, s, -0.62f, 0.12f, -0.20f, 0.12f, c, kTextStroke);
            line(d, x, y, s, 0.20f, -0.24f, 0.62f, -0.24f, c, kTextStroke);
            line(d, x, y, s, 0.20f, 0.12f, 0.62f, 0.12f, c, kTextStroke);
            return;
        default:  // the settings cog
            d->AddCircle(ImVec2(x, y), 0.52f * s, c, 14, kStroke);
            d->AddCircle(ImVec2(x, y), 0.20f * s, c, 10, kHubStroke);
            for (int i = 0; i < kToothCount; ++i) {
                // Six teeth stand 60 degrees apart, the first pointing right; each starts at 0.54,
                // just outside the rim's radius of 0.52, and ends at 0.88.
                const float ang = static_cast<float>(i) * (2.0f * kPi / kToothCount);
                const float cx = cos_f(ang), sy = sin_f(ang);
                d->AddLine(ImVec2(x + cx * 0.54f * s, y + sy * 0.54f * s), ImVec2(x + cx * 0.88f * s, y + sy * 0.88f * s),
                           c, kToothStroke);
            }
            return;
    }
}

}  // namespace tw::ui
