// Tab and pill styling: the palette columns, the stack depth, the selected
// rim's two outlines and the tome tab icons.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>

#include "client/hud/hud_font.h"
#include "client/hud/pill_style.h"
#include "client/hud/support/hud_harness.h"

namespace tw::ui {
namespace {

using hud::test::DrawRecord;
using hud::test::HudHarness;
using hud::test::Rgba;

void begin_window() {
    ImGui::SetNextWindowPos(ImVec2(100, 100));
    ImGui::SetNextWindowSize(ImVec2(300, 200));
    ImGui::Begin("##pills", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
}

bool same_colour(const ImVec4& a, const ImVec4& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

TEST(PillStyle, PaletteColumnsAndStackDepth) {
    HudHarness h;
    h.new_frame();
    struct Case {
        bool selected, accent;
        ImVec4 button, hovered, active, text;
    };
    const ImVec4 crimson{0.882f, 0.176f, 0.224f, 1.0f}, bright{0.949f, 0.267f, 0.314f, 1.0f};
    const ImVec4 idle_text{0.612f, 0.627f, 0.671f, 1.0f}, light{0.949f, 0.949f, 0.961f, 1.0f};
    const ImVec4 idle{0.086f, 0.086f, 0.114f, 0.98f}, idle_hover{0.165f, 0.169f, 0.220f, 1.0f};
    const ImVec4 before = ImGui::GetStyle().Colors[ImGuiCol_Button];
    for (const Case& c : std::initializer_list<Case>{
             {false, false, idle, idle_hover, crimson, idle_text},
             {true, false, crimson, bright, bright, light},
             {false, true, crimson, bright, bright, light},
             {true, true, crimson, bright, bright, light},
         }) {
        push_tab_or_pill_style(c.selected, c.accent);
        const ImGuiStyle& st = ImGui::GetStyle();
        EXPECT_TRUE(same_colour(st.Colors[ImGuiCol_Button], c.button)) << c.selected << c.accent;
        EXPECT_TRUE(same_colour(st.Colors[ImGuiCol_ButtonHovered], c.hovered));
        EXPECT_TRUE(same_colour(st.Colors[ImGuiCol_ButtonActive], c.active)) << "an idle pill flashes crimson while held";
        EXPECT_TRUE(same_colour(st.Colors[ImGuiCol_Text], c.text));
    }
    for (int i = 0; i < 4; ++i) pop_tab_or_pill_style();
    EXPECT_TRUE(same_colour(ImGui::GetStyle().Colors[ImGuiCol_Button], before)) << "every push matched by one pop";
    h.end_frame();  // the UI checks the colour stack's depth at the frame's end
}

size_t vertices_of(const DrawRecord& r, Rgba c) {
    size_t n = 0;
    for (const ImDrawVert& v : r.solid)
        if (hud::test::unpack(v.col) == c) ++n;
    return n;
}

TEST(PillStyle, SelectedRim) {
    HudHarness h;
    const Rgba outer{242, 242, 245, 225}, inner{255, 122, 130, 140};
    struct Case {
        bool selected;
        float rounding;
    };
    size_t square_inner = 0;
    for (const Case& c : std::initializer_list<Case>{{false, 4.0f}, {true, 0.0f}, {true, 0.5f}, {true, 4.0f}}) {
        h.new_frame();
        begin_window();
        ImGui::Button("SOCIAL", ImVec2(80, 24));
        const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
        draw_last_item_selected_rim(c.selected, c.rounding);
        const DrawRecord r = hud::test::record_list(ImGui::GetWindowDrawList());
        ImGui::End();
        if (!c.selected) {
            EXPECT_EQ(vertices_of(r, outer) + vertices_of(r, inner), 0u);
            continue;
        }
        const hud::test::DrawnShape* o = r.shape(outer);
        const hud::test::DrawnShape* i = r.shape(inner);
        ASSERT_TRUE(o && i);
        // The UI strokes an outline 0.5 px inside its rectangle (pixel centres),
        // and a thick line reaches half its width past the path.
        EXPECT_NEAR(o->min.x, (a.x - 0.5f) + 0.5f - 0.75f, 0.02f);
        EXPECT_NEAR(o->max.y, (b.y + 0.5f) - 0.5f + 0.75f, 0.02f);
        EXPECT_NEAR(i->min.x, (a.x + 1.0f) + 0.5f - 0.5f, 0.02f);
        EXPECT_NEAR(i->max.x, (b.x - 1.0f) - 0.5f + 0.5f, 0.02f);
        if (c.rounding == 0.0f) square_inner = i->vertices;
        if (c.rounding == 0.5f) {
            EXPECT_EQ(i->vertices, square_inner) << "rounding 0.5 - 1 draws square, not negative";
        }
        if (c.rounding == 4.0f) {
            EXPECT_GT(i->vertices, square_inner);
        }
    }
}

TEST(PillStyle, TomeTabIcons) {
    HudHarness h;
    const auto draw = [&](int tab, float size) {
        h.new_frame();
        draw_tome_tab_icon(ImGui::GetBackgroundDrawList(), ImVec2(200, 200), size, tab, kTabIconSelected);
        return h.background();
    };
    EXPECT_TRUE(draw(0, 2.9f).solid.empty());
    EXPECT_FALSE(draw(0, 3.0f).solid.empty());
    draw_tome_tab_icon(nullptr, ImVec2(0, 0), 10, 0, kTabIconIdle);  // no list: nothing, no crash
    const size_t cog = draw(kTomeSettings, 10).solid.size();
    EXPECT_EQ(draw(7, 10).solid.size(), cog);
    EXPECT_EQ(draw(-1, 10).solid.size(), cog);
    EXPECT_NE(draw(kTomeSocial, 10).solid.size(), cog);
    // The crossed swords span 0.78 s either way (plus the half stroke at the blade ends).
    const DrawRecord swords = draw(kTomeControls, 10);
    const hud::test::DrawnShape* s = swords.shape({242, 242, 245, 255});
    ASSERT_NE(s, nullptr);
    EXPECT_NEAR(s->min.x, 200 - 7.8f, 1.2f);
    EXPECT_NEAR(s->max.y, 200 + 7.8f, 1.2f);
    // The cog's teeth reach 0.88 s at 0 degrees (+x).
    const DrawRecord c = draw(kTomeSettings, 10);
    EXPECT_NEAR(c.shape({242, 242, 245, 255})->max.x, 200 + 8.8f, 1.01f);
}

// The interface font's letters sit centred in its line (the harness
// centres its font as the client does): the mean of the capitals' and the
// x-height's middles lies within half a pixel of the line's middle, and a
// second centring moves nothing.
TEST(PillStyle, FontLettersSitCentredInTheLine) {
    HudHarness h;
    if (!h.font_loaded()) GTEST_SKIP() << "the interface font is not installed";
    h.new_frame();
    ImFont* f = ImGui::GetFont();
    const ImFontGlyph* cap = f->FindGlyphNoFallback('H');
    const ImFontGlyph* low = f->FindGlyphNoFallback('x');
    ASSERT_NE(cap, nullptr);
    ASSERT_NE(low, nullptr);
    EXPECT_NEAR(0.25f * (cap->Y0 + cap->Y1 + low->Y0 + low->Y1), 0.5f * f->FontSize, 0.5f);
    EXPECT_EQ(hud::centre_glyphs_in_line(f), 0.0f);
    EXPECT_EQ(hud::centre_glyphs_in_line(nullptr), 0.0f);
    h.end_frame();
}

// A label too wide for its button is drawn whole at a smaller size, centred
// in the box; one that fits is the UI's own button.
TEST(PillStyle, FittedButtonKeepsTheWholeLabelInsideItsBox) {
    HudHarness h;
    h.new_frame();
    begin_window();
    ImGui::SetCursorScreenPos(ImVec2(110, 110));
    fitted_button("Wardrobe##w", ImVec2(54, 28));
    ImGui::SetCursorScreenPos(ImVec2(110, 150));
    fitted_button("All", ImVec2(54, 28));
    ImGui::End();
    h.end_frame();
    const DrawRecord d = h.rendered();
    std::string small;
    float lo = 1e9f, hi = -1e9f;
    for (const hud::test::DrawnText& t : d.texts)
        if (t.pos.y < 140) {
            small += t.text;
            lo = std::min(lo, t.pos.x);
            hi = std::max(hi, t.pos.x);
        }
    EXPECT_EQ(small, "Wardrobe") << d.all_texts();
    EXPECT_GE(lo, 110.0f + kFitTightPad - 0.5f);
    EXPECT_LT(hi, 164.0f - kFitTightPad);
    EXPECT_NEAR((lo - 110.0f) - 0.0f, 164.0f - hi - 0.0f, 8.0f) << "about centred";
    EXPECT_NE(d.text("All"), nullptr);
}

}  // namespace
}  // namespace tw::ui
