/*
 * Applies the HUD theme on top of ImGui's dark style and checks sample sizes and colours, that a
 * second application changes nothing, and that colours outside the theme keep their dark values.
 */
#include "client/hud/theme.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tw {
namespace {

// Exact comparison, since the theme should store the very same float literals.
bool same(const ImVec4& a, const ImVec4& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

TEST(Theme, WritesItsValuesAndIsIdempotent) {
    ImGuiStyle s;
    ImGui::StyleColorsDark(&s);
    ui::apply_tarnwick_imgui_theme(s);
    EXPECT_FLOAT_EQ(s.WindowRounding, 6.0f);
    EXPECT_FLOAT_EQ(s.FramePadding.x, 8.0f);
    EXPECT_FLOAT_EQ(s.ItemSpacing.y, 6.0f);
    EXPECT_TRUE(same(s.Colors[ImGuiCol_WindowBg], ImVec4(0.039f, 0.039f, 0.055f, 0.95f)));
    EXPECT_TRUE(same(s.Colors[ImGuiCol_TabSelected], ImVec4(0.882f, 0.176f, 0.224f, 1.0f)));
    EXPECT_TRUE(same(s.Colors[ImGuiCol_TabDimmedSelected], ImVec4(0.58f, 0.11f, 0.149f, 0.95f)));
    EXPECT_TRUE(same(s.Colors[ImGuiCol_NavCursor], ImVec4(0.949f, 0.949f, 0.961f, 0.96f)));
    ImGuiStyle twice = s;
    ui::apply_tarnwick_imgui_theme(twice);
    // Compares whole styles byte by byte, so a field that drifts on the second application fails
    // even if no line above names it.
    EXPECT_EQ(std::memcmp(&s, &twice, sizeof s), 0);
}

TEST(Theme, UnlistedColoursKeepTheDarkDefaults) {
    ImGuiStyle dark;
    ImGui::StyleColorsDark(&dark);
    ImGuiStyle s = dark;
    ui::apply_tarnwick_imgui_theme(s);
    // Extend the theme to one of these colours and it must leave this list.
    for (ImGuiCol c : {ImGuiCol_PlotLines, ImGuiCol_PlotHistogram, ImGuiCol_DragDropTarget, ImGuiCol_NavWindowingHighlight,
                       ImGuiCol_ModalWindowDimBg, ImGuiCol_NavWindowingDimBg}) {
        EXPECT_TRUE(same(s.Colors[c], dark.Colors[c])) << c;
    }
    EXPECT_FLOAT_EQ(s.IndentSpacing, dark.IndentSpacing);
}

}  // namespace
}  // namespace tw
