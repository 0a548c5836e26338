// The interface theme (see theme.h).
#include "client/hud/theme.h"

namespace tw::ui {
namespace {

// One colour slot with its red, green, blue and alpha as fractions of one: 0.882, 0.176, 0.224 is
// 225, 45, 57 in bytes. The row names its slot, so the table's order is free and need not follow
// ImGui's enum. If a slot had two rows, the later would win; a slot with no row keeps the colour
// the style already holds. An alpha of zero, as for the border shadow, makes that element
// invisible.
struct ColourRow {
    ImGuiCol index;
    float r, g, b, a;
};

// Panel blacks, button and border greys, the reds, and the two text greys.
constexpr ColourRow kThemeColours[] = {
    {ImGuiCol_Text, 0.949f, 0.949f, 0.961f, 1.0f},
    {ImGuiCol_TextDisabled, 0.612f, 0.627f, 0.671f, 1.0f},
    {ImGuiCol_WindowBg, 0.039f, 0.039f, 0.055f, 0.95f},
    {ImGuiCol_ChildBg, 0.086f, 0.086f, 0.114f, 0.98f},
    {ImGuiCol_PopupBg, 0.039f, 0.039f, 0.055f, 0.97f},
    {ImGuiCol_Border, 0.165f, 0.169f, 0.212f, 1.0f},
    {ImGuiCol_BorderShadow, 0.0f, 0.0f, 0.0f, 0.0f},
    {ImGuiCol_FrameBg, 0.086f, 0.086f, 0.114f, 0.98f},
    {ImGuiCol_FrameBgHovered, 0.165f, 0.169f, 0.22f, 1.0f},
    {ImGuiCol_FrameBgActive, 0.58f, 0.11f, 0.149f, 0.95f},
    {ImGuiCol_TitleBg, 0.039f, 0.039f, 0.055f, 0.98f},
    {ImGuiCol_TitleBgActive, 0.145f, 0.055f, 0.071f, 0.99f},
    {ImGuiCol_TitleBgCollapsed, 0.039f, 0.039f, 0.055f, 0.85f},
    {ImGuiCol_MenuBarBg, 0.086f, 0.086f, 0.114f, 0.98f},
    {ImGuiCol_ScrollbarBg, 0.039f, 0.039f, 0.055f, 0.75f},
    {ImGuiCol_ScrollbarGrab, 0.165f, 0.169f, 0.212f, 1.0f},
    {ImGuiCol_ScrollbarGrabHovered, 0.612f, 0.627f, 0.671f, 0.7f},
    {ImGuiCol_ScrollbarGrabActive, 0.882f, 0.176f, 0.224f, 1.0f},
    {ImGuiCol_CheckMark, 0.949f, 0.949f, 0.961f, 0.96f},
    {ImGuiCol_SliderGrab, 0.882f, 0.176f, 0.224f, 1.0f},
    {ImGuiCol_SliderGrabActive, 0.949f, 0.267f, 0.314f, 1.0f},
    {ImGuiCol_Button, 0.118f, 0.122f, 0.161f, 0.98f},
    {ImGuiCol_ButtonHovered, 0.165f, 0.169f, 0.22f, 1.0f},
    {ImGuiCol_ButtonActive, 0.882f, 0.176f, 0.224f, 1.0f},
    {ImGuiCol_Header, 0.58f, 0.11f, 0.149f, 0.65f},
    {ImGuiCol_HeaderHovered, 0.882f, 0.176f, 0.224f, 0.8f},
    {ImGuiCol_HeaderActive, 0.882f, 0.176f, 0.224f, 1.0f},
    {ImGuiCol_Separator, 0.165f, 0.169f, 0.212f, 1.0f},
    {ImGuiCol_SeparatorHovered, 0.882f, 0.176f, 0.224f, 1.0f},
    {ImGuiCol_SeparatorActive, 0.949f, 0.267f, 0.314f, 1.0f},
    {ImGuiCol_ResizeGrip, 0.165f, 0.169f, 0.212f, 0.45f},
    {ImGuiCol_ResizeGripHovered, 0.882f, 0.176f, 0.224f, 1.0f},
    {ImGuiCol_ResizeGripActive, 0.949f, 0.267f, 0.314f, 1.0f},
    {ImGuiCol_TabHovered, 0.949f, 0.267f, 0.314f, 1.0f},
    {ImGuiCol_Tab, 0.086f, 0.086f, 0.114f, 0.98f},
    {ImGuiCol_TabSelected, 0.882f, 0.176f, 0.224f, 1.0f},
    {ImGuiCol_TabDimmed, 0.086f, 0.086f, 0.114f, 0.98f},
    {ImGuiCol_TabDimmedSelected, 0.58f, 0.11f, 0.149f, 0.95f},
    {ImGuiCol_TableHeaderBg, 0.118f, 0.122f, 0.161f, 0.98f},
    {ImGuiCol_TableBorderStrong, 0.165f, 0.169f, 0.212f, 1.0f},
    {ImGuiCol_TableBorderLight, 0.165f, 0.169f, 0.212f, 0.65f},
    {ImGuiCol_TableRowBg, 0.0f, 0.0f, 0.0f, 0.0f},
    {ImGuiCol_TableRowBgAlt, 1.0f, 1.0f, 1.0f, 0.022f},
    {ImGuiCol_TextSelectedBg, 0.882f, 0.176f, 0.224f, 0.42f},
    {ImGuiCol_NavCursor, 0.949f, 0.949f, 0.961f, 0.96f},
};

}  // namespace

// Sizes are assigned in pixels, not multiplied, so roundings, padding and spacing set here lose
// any earlier ScaleAllSizes while untouched fields keep it; scaling has to come afterwards. With a
// frame padding of 5 above and below, a normal framed widget is the font size plus 10 high, 23 for
// a 13-pixel font. Call this outside any PushStyleColor pair on the same style, because the
// matching pop would put the old colour back over the theme's.
void apply_tarnwick_imgui_theme(ImGuiStyle& style) {
    style.WindowRounding = 6.0f;
    style.WindowBorderSize = 1.0f;
    style.ChildRounding = 5.0f;
    style.ChildBorderSize = 1.0f;
    style.PopupRounding = 5.0f;
    style.PopupBorderSize = 1.0f;
    style.FramePadding = ImVec2(8.0f, 5.0f);
    style.FrameRounding = 4.0f;
    style.FrameBorderSize = 1.0f;
    style.ItemSpacing = ImVec2(8.0f, 6.0f);
    style.ScrollbarRounding = 4.0f;
    style.GrabRounding = 3.0f;
    style.TabRounding = 4.0f;
    for (const ColourRow& c : kThemeColours) style.Colors[c.index] = ImVec4(c.r, c.g, c.b, c.a);
}

}  // namespace tw::ui
