// The manual's pictograms through the headless harness (anti-aliasing off,
// so a line is one quad of four vertices whose mean is its midpoint): the
// arrowhead's barbs, nothing drawn into a null list, a zero box skipping its
// arrowheads, out-of-range strokes as the steed, the lance's couched guard
// and the half-sword crossguard, and the off-hand badges.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "client/hud/support/hud_harness.h"
#include "client/tome/manual_diagrams.h"

namespace tw::ui {
namespace {

using hud::test::HudHarness;

// The vertices one drawing adds to a fresh list.
template <class F>
std::vector<ImDrawVert> drawn(F draw) {
    HudHarness h;
    h.new_frame();
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    const int before = dl->VtxBuffer.Size;
    draw(dl);
    std::vector<ImDrawVert> out(dl->VtxBuffer.Data + before, dl->VtxBuffer.Data + dl->VtxBuffer.Size);
    h.end_frame();
    return out;
}

// Whether four consecutive vertices of one colour centre on `at` (a line's
// quad; the UI draws a line through pixel centres, half a pixel on).
bool has_quad(const std::vector<ImDrawVert>& v, ImVec2 at, ImU32 colour) {
    for (size_t i = 0; i + 4 <= v.size(); ++i) {
        float x = 0, y = 0;
        bool same = true;
        for (size_t k = 0; k < 4; ++k) {
            same = same && v[i + k].col == colour;
            x += v[i + k].pos.x * 0.25f;
            y += v[i + k].pos.y * 0.25f;
        }
        if (same && std::fabs(x - at.x - 0.5f) < 0.01f && std::fabs(y - at.y - 0.5f) < 0.01f) return true;
    }
    return false;
}

bool same_vertices(const std::vector<ImDrawVert>& a, const std::vector<ImDrawVert>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].pos.x != b[i].pos.x || a[i].pos.y != b[i].pos.y || a[i].col != b[i].col) return false;
    return true;
}

TEST(ManualDiagrams, ArrowHeadBarbsAndSkippedHeads) {
    // From (0, 0) to the tip (10, 0), size 5: base (5, 0), half-width 2.9.
    std::vector<ImDrawVert> v = drawn([](ImDrawList* dl) {
        draw_arrow_head(dl, ImVec2(0, 0), ImVec2(10, 0), 5.0f, kDiagramRose, 2.0f);
    });
    ASSERT_EQ(v.size(), 8u);
    EXPECT_TRUE(has_quad(v, ImVec2(7.5f, 1.45f), kDiagramRose));
    EXPECT_TRUE(has_quad(v, ImVec2(7.5f, -1.45f), kDiagramRose));
    // Pointing up from (3, 20) to (3, 0), size 10: base (3, 10), barbs at x = 3 -+ 5.8.
    v = drawn([](ImDrawList* dl) { draw_arrow_head(dl, ImVec2(3, 20), ImVec2(3, 0), 10.0f, kDiagramBone, 1.0f); });
    EXPECT_TRUE(has_quad(v, ImVec2(3.0f + 2.9f, 5.0f), kDiagramBone));
    EXPECT_TRUE(has_quad(v, ImVec2(3.0f - 2.9f, 5.0f), kDiagramBone));
    // Points within 0.001 of each other draw no head.
    EXPECT_TRUE(drawn([](ImDrawList* dl) {
                    draw_arrow_head(dl, ImVec2(4, 4), ImVec2(4.0005f, 4), 5.0f, kDiagramRose, 2.0f);
                }).empty());
}

TEST(ManualDiagrams, NullListZeroBoxAndOutOfRangeStroke) {
    draw_stroke_diagram(nullptr, ImVec2(0, 0), ImVec2(50, 50), kStrokeSlash, kDiagramBone, kDiagramCrimson);
    draw_equipped_weapon_diagram(nullptr, ImVec2(0, 0), ImVec2(90, 90), 0, 1, 0);
    draw_device_badge_icon(nullptr, ImVec2(10, 10), 8.5f, 0, kDiagramBone, kDiagramCrimson);
    // A zero box: R is 0, the overhead's two lines collapse onto the centre
    // and its arrowhead is skipped.
    const ImVec2 c(40, 40);
    const std::vector<ImDrawVert> zero = drawn([&](ImDrawList* dl) {
        draw_stroke_diagram(dl, c, c, kStrokeOverhead, kDiagramBone, kDiagramCrimson);
    });
    EXPECT_EQ(zero.size(), 8u);
    for (const ImDrawVert& p : zero) EXPECT_LE(std::fabs(p.pos.x - c.x) + std::fabs(p.pos.y - c.y), 2.5f);
    EXPECT_EQ(drawn([&](ImDrawList* dl) {
                  draw_stroke_diagram(dl, ImVec2(0, 0), ImVec2(50, 50), kStrokeOverhead, kDiagramBone, kDiagramCrimson);
              }).size(),
              16u);
    // Overhead in a 100 box: C (50, 50), R 38; the shaft ends at (0, 0.88).
    const std::vector<ImDrawVert> big = drawn([](ImDrawList* dl) {
        draw_stroke_diagram(dl, ImVec2(0, 0), ImVec2(100, 100), kStrokeOverhead, kDiagramBone, kDiagramCrimson);
    });
    EXPECT_TRUE(has_quad(big, ImVec2(50.0f, 50.0f + 38.0f * (-0.95f + 0.88f) * 0.5f), kDiagramCrimson));
    EXPECT_TRUE(has_quad(big, ImVec2(50.0f, 50.0f - 0.55f * 38.0f), kDiagramBone));
    // Every kind above 8 draws the steed.
    const auto stroke = [](int kind) {
        return drawn([kind](ImDrawList* dl) {
            draw_stroke_diagram(dl, ImVec2(0, 0), ImVec2(60, 80), static_cast<StrokeDiagramKind>(kind), kDiagramBone,
                                kDiagramCrimson);
        });
    };
    EXPECT_TRUE(same_vertices(stroke(12), stroke(kStrokeSteed)));
    EXPECT_FALSE(same_vertices(stroke(kStrokeCross), stroke(kStrokeSteed)));
}

// The weapon card in the box (0, 0)-(100, 100): C = (50, 52), R = 38.
std::vector<ImDrawVert> card(WeaponKind weapon, OffhandKind offhand, uint16_t mode) {
    return drawn([=](ImDrawList* dl) {
        draw_equipped_weapon_diagram(dl, ImVec2(0, 0), ImVec2(100, 100), weapon, offhand, mode);
    });
}
ImVec2 card_at(float a, float b) { return ImVec2(50.0f + a * 38.0f, 52.0f + b * 38.0f); }

TEST(ManualDiagrams, WeaponCardShowsTheGripAndTheCouchedLance) {
    // The sword's crossguard: bone low on the blade, crimson up the blade in the half-sword grip.
    EXPECT_TRUE(has_quad(card(kWeaponArmingSword, 0, 0), card_at(-0.42f, 0.44f), kDiagramBone));
    const std::vector<ImDrawVert> half = card(kWeaponArmingSword, 0, kModeHalfSwordGrip);
    EXPECT_TRUE(has_quad(half, card_at(0.42f, -0.44f), kDiagramCrimson));
    EXPECT_FALSE(has_quad(half, card_at(-0.42f, 0.44f), kDiagramBone));
    // The lance's hand guard is a filled triangle, crimson when couched.
    const auto guard_colour = [](uint16_t mode) {
        const std::vector<ImDrawVert> v = card(kWeaponJoustingLance, 0, mode);
        const ImVec2 first = card_at(-0.38f, 0.04f);
        for (const ImDrawVert& p : v)
            if (std::fabs(p.pos.x - first.x) < 0.01f && std::fabs(p.pos.y - first.y) < 0.01f) return p.col;
        return ImU32{0};
    };
    EXPECT_EQ(guard_colour(kModeCouchedLance), kDiagramCrimson);
    EXPECT_EQ(guard_colour(0), kDiagramBone);
    // Families draw their own pictures.
    EXPECT_FALSE(same_vertices(card(kWeaponBoardingAxe, 0, 0), card(kWeaponFlangedMace, 0, 0)));
    EXPECT_FALSE(same_vertices(card(kWeaponConduitRod, 0, 0), card(kWeaponNecromancerStaff, 0, 0)));
    EXPECT_TRUE(same_vertices(card(kWeaponDuelistWand, 0, 0), card(kWeaponConduitRod, 0, 0)));
    // The half-sword bit means nothing to a mace.
    EXPECT_TRUE(same_vertices(card(kWeaponFlangedMace, 0, 0), card(kWeaponFlangedMace, 0, kModeHalfSwordGrip)));
}

TEST(ManualDiagrams, OffhandBadgesAndDeviceBadges) {
    const std::vector<ImDrawVert> bare = card(kWeaponArmingSword, 0, 0);
    EXPECT_TRUE(same_vertices(card(kWeaponArmingSword, 5, 0), bare));  // no badge for an unknown off-hand
    for (OffhandKind o : {1, 2, 3, 4}) EXPECT_GT(card(kWeaponArmingSword, o, 0).size(), bare.size()) << int(o);
    // The shield's boss: a crimson disc at the corner less (24, 24).
    const std::vector<ImDrawVert> shield = card(kWeaponArmingSword, 1, 0);
    float x = 0, y = 0, n = 0;
    for (size_t i = bare.size(); i < shield.size(); ++i)
        if (shield[i].col == kDiagramCrimson) {
            x += shield[i].pos.x;
            y += shield[i].pos.y;
            n += 1;
        }
    ASSERT_GT(n, 0);
    EXPECT_NEAR(x / n, 76.0f, 0.05f);
    EXPECT_NEAR(y / n, 76.0f, 0.05f);
    // The mouse badge's button is the accent rectangle (-0.11, -0.62)-(0.11, -0.26) of size 10.
    const std::vector<ImDrawVert> mouse = drawn([](ImDrawList* dl) {
        draw_device_badge_icon(dl, ImVec2(100, 100), 10.0f, 0, kDiagramBone, kDiagramCrimson);
    });
    float lo_x = 1e9f, hi_x = -1e9f, lo_y = 1e9f, hi_y = -1e9f;
    for (const ImDrawVert& p : mouse)
        if (p.col == kDiagramCrimson) {
            lo_x = std::fmin(lo_x, p.pos.x), hi_x = std::fmax(hi_x, p.pos.x);
            lo_y = std::fmin(lo_y, p.pos.y), hi_y = std::fmax(hi_y, p.pos.y);
        }
    EXPECT_NEAR(lo_x, 98.9f, 0.01f);
    EXPECT_NEAR(hi_x, 101.1f, 0.01f);
    EXPECT_NEAR(lo_y, 93.8f, 0.01f);
    EXPECT_NEAR(hi_y, 97.4f, 0.01f);
    // Kinds 2 and above are all the motion controller.
    const auto badge = [](int kind) {
        return drawn([kind](ImDrawList* dl) { draw_device_badge_icon(dl, ImVec2(50, 50), 8.5f, kind, kDiagramBone, kDiagramCrimson); });
    };
    EXPECT_TRUE(same_vertices(badge(2), badge(7)));
    EXPECT_FALSE(same_vertices(badge(1), badge(2)));
}

}  // namespace
}  // namespace tw::ui
