// The HUD frame: the projection rule, the display size fallback, the HUD
// arena, the rows the gates let through, the stereo preview frame, and the
// headless harness the HUD tests read draw lists with.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "client/hud/hud_font.h"
#include "client/hud/hud_frame.h"
#include "client/hud/support/hud_harness.h"

namespace tw::hud {
namespace {

using test::HudHarness;
using test::Rgba;

// A view-projection that is the identity but for w = z (a point at z = 1 maps to its x, y).
Mat4 depth_as_w() {
    Mat4 m = Mat4::identity();
    // Elements are column-major, so index 11 is column 2, row 3. Clearing index 15 removes the
    // constant part of w, which leaves w = z exactly.
    m[15] = 0.0f;
    m[11] = 1.0f;  // row 3 takes z
    return m;
}

TEST(HudProjection, MarginsNearLimitAndColumnMajorOrder) {
    const Mat4 m = depth_as_w();
    struct Case {
        const char* name;
        Vec3 p;
        bool shown;
        float x, y;
    };
    // Expected pixels are (ndc.x * 0.5 + 0.5) * 200 and (0.5 - ndc.y * 0.5) * 100. For {1, -1, 2},
    // w = 2 gives ndc (0.5, -0.5), hence (150, 75). The margin lets labels run past the edge: ndc
    // 1.15 is kept at x = 215 on a 200 px display, while 1.25 is refused.
    for (const Case& c : std::initializer_list<Case>{
             {"inside the margin", {1.15f, 0.0f, 1.0f}, true, (1.15f * 0.5f + 0.5f) * 200, 50},
             {"y up is screen up", {0.0f, 1.0f, 1.0f}, true, 100, 0},
             {"w divides", {1.0f, -1.0f, 2.0f}, true, 150, 75},
             {"beyond the margin in x", {1.25f, 0.0f, 1.0f}, false, 0, 0},
             {"beyond the margin in y", {0.0f, -1.25f, 1.0f}, false, 0, 0},
             {"0.05 in front", {0.0f, 0.0f, 0.05f}, false, 0, 0},
             {"just past the near limit", {0.0f, 0.0f, 0.11f}, true, 100, 50},
             {"behind", {0.0f, 0.0f, -1.0f}, false, 0, 0},
             {"not finite", {0.0f, 0.0f, NAN}, false, 0, 0},
         }) {
        SCOPED_TRACE(c.name);
        // None of the cases projects to x = -1, so a write to the output on a refused point would
        // show up in the check below.
        ScreenPoint s{-1, -1};
        EXPECT_EQ(project_world_to_screen(m, c.p, 200, 100, s), c.shown);
        if (c.shown) {
            EXPECT_NEAR(s.x, c.x, 1e-3f);
            EXPECT_NEAR(s.y, c.y, 1e-3f);
        } else {
            EXPECT_EQ(s.x, -1.0f) << "left untouched";
        }
    }
    // A translation sits in elements 12-14 (column 3): x moves by 0.5.
    Mat4 t = depth_as_w();
    // Read row by row instead, element 12 would be row 3, column 0, and would weigh x into w
    // rather than move the point.
    t[12] = 0.5f;
    ScreenPoint s;
    // Asserted, since the point is filled in only on success and x is read next.
    ASSERT_TRUE(project_world_to_screen(t, {0.0f, 0.0f, 1.0f}, 200, 100, s));
    EXPECT_NEAR(s.x, 150.0f, 1e-3f);
}

TEST(HudFrameSetup, DisplaySizeFallsBackToTheWindowOverDpi) {
    struct Case {
        ImVec2 ui;
        float ww, wh, dpi;
        float w, h;
    };
    // Each axis falls back by itself: {1, 720} takes 2000 / 2 = 1000 for the width but keeps 720
    // for the height. A scale of 0.5 or NaN counts as 1, so the window size is never enlarged or
    // turned into NaN in these cases.
    for (const Case& c : std::initializer_list<Case>{
             {{1280, 720}, 2000, 1000, 2.0f, 1280, 720},
             {{0, 0}, 2000, 1000, 2.0f, 1000, 500},
             {{1, 720}, 2000, 1000, 2.0f, 1000, 720},
             {{0, 0}, 2000, 1000, 0.5f, 2000, 1000},
             {{0, 0}, 2000, 1000, NAN, 2000, 1000},
         }) {
        const ImVec2 d = hud_display_size(c.ui, c.ww, c.wh, c.dpi);
        EXPECT_EQ(d.x, c.w);
        EXPECT_EQ(d.y, c.h);
    }
}

TEST(HudFrameSetup, ArenaIsCurrentWhenWelcomedElseSelectedClamped) {
    EXPECT_EQ(hud_arena(true, ArenaId::RaidSanctum, 1), ArenaId::RaidSanctum);
    EXPECT_EQ(hud_arena(false, ArenaId::RaidSanctum, 1), ArenaId::ForestVoid);
    // A selected index out of range lands on the nearest end of the arenas on offer. It does not
    // fall back to the current arena, which is RaidSanctum throughout.
    EXPECT_EQ(hud_arena(false, ArenaId::RaidSanctum, 9), ArenaId::GraveyardHub);
    EXPECT_EQ(hud_arena(false, ArenaId::RaidSanctum, -4), ArenaId::TempleCourtyard);
}

TEST(HudRowsGates, WhichRowsRun) {
    HudGates play;
    // The variants below are copies of this one, so its flags and width must be set before they
    // are taken. Each then differs only in the gates it names.
    play.has_snapshot = play.has_local_combatant = true;
    play.width = 1280;
    using R = HudRow;
    struct Case {
        const char* name;
        HudGates g;
        std::initializer_list<R> on;
        std::initializer_list<R> off;
    };
    HudGates pocket = play;
    // The tome is open too, which shows that pocket mode wins: CommandTome is expected off here
    // although it is on in the tome case.
    pocket.pocket_mode = pocket.tome_open = true;
    HudGates tome = play;
    tome.tome_open = true;
    // The arena would allow the command overlay, so RtsOverlay being off in this case is the work
    // of the open tome. The no-snapshot case sets the flag for the same reason.
    tome.rts_overlay_arena = true;
    HudGates no_snap = play;
    no_snap.has_snapshot = false;
    no_snap.rts_overlay_arena = true;
    HudGates vr = play;
    vr.vr_stereo = true;
    HudGates narrow = play;
    narrow.width = 519;
    HudGates alone = play;
    alone.has_local_combatant = false;
    HudGates touch = play;
    touch.touch_preview = true;
    HudGates touch_blocked = touch;
    touch_blocked.touch_blocked = true;
    HudGates rts = play;
    rts.rts_overlay_arena = true;
    rts.rts_command_view_active = true;
    for (const Case& c : std::initializer_list<Case>{
             {"playing", play, {R::WorldLabels, R::Reticle, R::EventFeed, R::Minimap, R::TopBanners, R::Chat, R::TradeWindow},
              {R::PocketScreen, R::StereoPreview, R::RtsOverlay, R::TouchHud}},
             {"pocket mode", pocket, {R::PocketScreen}, {R::Chat, R::CommandTome, R::TradeWindow, R::EventFeed}},
             {"tome open", tome, {R::Chat, R::CommandTome, R::MapModal},
              {R::RtsOverlay, R::WorldLabels, R::Reticle, R::EventFeed, R::Minimap, R::StatusAndTabs, R::TopBanners,
               R::PromptsAndReadouts}},
             {"no snapshot", no_snap, {R::Reticle, R::EventFeed, R::TopBanners}, {R::RtsOverlay, R::WorldLabels}},
             {"stereo view", vr, {R::StereoPreview, R::Chat}, {R::WorldLabels, R::Reticle, R::EventFeed, R::TopBanners}},
             {"narrow display", narrow, {R::EventFeed}, {R::Minimap, R::StatusAndTabs}},
             {"no local combatant", alone, {R::StatusAndTabs}, {R::TopBanners, R::PromptsAndReadouts}},
             {"touch preview", touch, {R::TouchHud}, {}},
             {"touch behind a modal", touch_blocked, {}, {R::TouchHud}},
             {"command view", rts, {R::RtsOverlay, R::EventFeed}, {R::Minimap, R::StatusAndTabs}},
         }) {
        SCOPED_TRACE(c.name);
        const HudRows rows = hud_rows(c.g);
        // The lists name only the rows that matter to a case; a row in neither list is not
        // checked. The number printed on failure is the row's place in the order table of the next
        // test.
        for (R r : c.on) EXPECT_TRUE(rows.has(r)) << "row " << static_cast<int>(r);
        for (R r : c.off) EXPECT_FALSE(rows.has(r)) << "row " << static_cast<int>(r);
    }
}

// The sections run in the frame's fixed order of rows: each row's number is
// its place, and the frame visits the rows its gates let through in that
// order, the pocket screen alone ending it.
TEST(HudRowsOrder, TheSectionsRunInTheirRowOrder) {
    using R = HudRow;
    const std::vector<R> table = {
        R::PocketScreen,     R::RtsOverlay,      R::WorldLabels,  R::StereoPreview, R::Reticle,
        R::QaOverlays,       R::EventFeed,       R::Minimap,      R::StatusAndTabs, R::TopBanners,
        R::PromptsAndReadouts, R::TouchHud,      R::Chat,         R::UpdateBanner,  R::ItemTooltip,
        R::PlayerPopup,      R::CommandTome,     R::MapModal,     R::CombatManual,  R::Tuner,
        R::QaInspector,      R::AccountAltar,    R::TestingArmory, R::LiftModal,    R::RegistrarAuction,
        R::StewardView,      R::QuestShareBanner, R::QuestCard,   R::QuestLog,      R::LootRoll,
        R::TradeInvite,      R::CorpseLoot,      R::TradeWindow};
    // The count is asserted first, so a row the table lacks is caught before the numbering is
    // compared. Numbers start at 1: PocketScreen is 1 and TradeWindow is 33.
    ASSERT_EQ(table.size(), static_cast<size_t>(kHudRowCount));
    for (size_t i = 0; i < table.size(); ++i) EXPECT_EQ(static_cast<int>(table[i]), static_cast<int>(i) + 1);

    // Records the rows as the frame visits them, which shows order and an early stop; asking the
    // row set with has() shows neither.
    const auto visited = [](const HudGates& g) {
        std::vector<R> seen;
        run_hud_rows(hud_rows(g), [&seen](R r) { seen.push_back(r); });
        return seen;
    };
    // Chat is row 13, so the copy starts at offset 12 and takes the last 21 rows. These run both
    // in normal play and in a stereo view.
    const std::vector<R> windows(table.begin() + (static_cast<int>(R::Chat) - 1), table.end());
    HudGates play;
    play.has_snapshot = play.has_local_combatant = play.rts_overlay_arena = play.touch_preview = true;
    play.width = 1280;
    std::vector<R> want = {R::RtsOverlay, R::WorldLabels, R::Reticle,    R::QaOverlays,        R::EventFeed,
                           R::Minimap,    R::StatusAndTabs, R::TopBanners, R::PromptsAndReadouts, R::TouchHud};
    want.insert(want.end(), windows.begin(), windows.end());
    EXPECT_EQ(visited(play), want) << "playing";
    HudGates vr = play;
    vr.vr_stereo = true;
    // The stereo view swaps the flat world rows for StereoPreview, while the touch row and the
    // windows still follow it.
    want = {R::RtsOverlay, R::StereoPreview, R::TouchHud};
    want.insert(want.end(), windows.begin(), windows.end());
    EXPECT_EQ(visited(vr), want) << "a stereo view";
    HudGates pocket = play;
    pocket.pocket_mode = true;
    EXPECT_EQ(visited(pocket), std::vector<R>{R::PocketScreen}) << "the pocket screen ends the frame";
    // Setting all rows by hand bypasses the gates, so this proves that the visiting loop itself
    // stops after the pocket screen, even with later rows set.
    HudRows every;
    for (R r : table) every.set(r);
    std::vector<R> all;
    run_hud_rows(every, [&all](R r) { all.push_back(r); });
    EXPECT_EQ(all, std::vector<R>{R::PocketScreen}) << "nothing runs after the pocket screen";
}

TEST(HudAlpha, TruncatesTowardZeroAndClamps) {
    EXPECT_EQ(hud_alpha(215.0f, 0.5f), 107);  // 107.5
    EXPECT_EQ(hud_alpha(255.0f, 0.999f), 254);
    EXPECT_EQ(hud_alpha(255.0f, 2.0f), 255);
    EXPECT_EQ(hud_alpha(255.0f, -1.0f), 0);
    // NaN needs its own handling, because converting it to an integer is undefined in C++ and
    // ordinary comparisons with it are false.
    EXPECT_EQ(hud_alpha(255.0f, NAN), 0);
}

// Where the gradient bands of the left half end: the largest x of a band
// vertex that is clear (alpha 0) on the left band.
float left_band(const test::DrawRecord& r) {
    // Stays 0 when no clear vertex matches. The 400 px limit is a quarter of the 1600 px display
    // used below, so this helper fits that width only.
    float b = 0.0f;
    for (const ImDrawVert& v : r.solid)
        if (test::unpack(v.col).a == 0 && v.pos.y > 0.0f && v.pos.x < 400.0f) b = std::fmax(b, v.pos.x);
    return b;
}

TEST(HudStereoPreview, LensRingsBandsAndDivider) {
    HudHarness h(1600, 900);
    float previous = 0.0f;
    // 3.0 is capped to 0.72 and repeats the band of the step before, which is why the growth check
    // accepts equal values.
    for (float strength : {0.2f, 0.5f, 0.72f, 3.0f}) {
        h.new_frame();
        draw_stereo_preview_frame(ImGui::GetBackgroundDrawList(), 1600, 900, strength, false);
        const test::DrawRecord r = h.background();
        const float d = std::sqrt(400.0f * 400.0f + 450.0f * 450.0f);
        const float s = std::fmin(strength, 0.72f);
        // At strength 0.2, d is about 602.08 and the band ends at 0.85 * 602.08 * (1 - 0.936),
        // about 32.75 px. The 28 px floor is not reached by these four strengths.
        EXPECT_NEAR(left_band(r), std::fmax(0.85f * (d - d * (1.02f - 0.42f * s)), 28.0f), 1e-3f) << strength;
        EXPECT_GE(left_band(r), previous);
        previous = left_band(r);
        // The cast drops the fraction, as hud_alpha does: strength 0.5 gives 107.5 and so alpha
        // 107.
        const Rgba dark{6, 8, 12, static_cast<uint8_t>(215.0f * s)};
        EXPECT_NE(r.shape(dark), nullptr) << "dark alpha truncated at strength " << strength;
        const test::DrawnShape* ring = r.shape({48, 56, 70, 58});
        ASSERT_NE(ring, nullptr);
        const test::DrawnShape* divider = r.shape({18, 22, 30, 245});
        ASSERT_NE(divider, nullptr);
        EXPECT_NEAR((divider->min.x + divider->max.x) / 2, 800.0f, 0.6f);  // lines sit on pixel centres
    }
    // The two rings centre on W/4 and 3W/4: both lie in one run of their colour.
    h.new_frame();
    draw_stereo_preview_frame(ImGui::GetBackgroundDrawList(), 1600, 900, 0.0f, false);
    const test::DrawRecord r = h.background();
    const float radius = 0.485f * 800.0f;
    // The starting values lie far from the expected edges, so both checks fail if no ring vertex
    // is found. With a radius of 388 the edges are 400 - 388 = 12 and 1200 + 388 = 1588.
    float left_min = 1e9f, right_max = 0.0f;
    for (const ImDrawVert& v : r.solid)
        if (test::unpack(v.col) == Rgba{48, 56, 70, 58}) {
            // One shape record would span both rings, so single vertices are sorted by the divider
            // at x = 800.
            if (v.pos.x < 800) left_min = std::fmin(left_min, v.pos.x);
            else right_max = std::fmax(right_max, v.pos.x);
        }
    EXPECT_NEAR(left_min, 400.0f - radius, 1.0f);
    EXPECT_NEAR(right_max, 1200.0f + radius, 1.0f);
    EXPECT_EQ(r.shape({6, 8, 12, 0}), nullptr) << "no bands at strength 0";
    // The decapitation boost alone lights the bands.
    h.new_frame();
    // Strength stays 0, so the flag must supply the darkness: 215 * 0.22 = 47.3, stored as alpha
    // 47.
    draw_stereo_preview_frame(ImGui::GetBackgroundDrawList(), 1600, 900, 0.0f, true);
    EXPECT_NE(h.background().shape({6, 8, 12, static_cast<uint8_t>(215.0f * 0.22f)}), nullptr);
}

TEST(HudHarnessReadBack, TextsWithSpacesShapesAndTheEmDash) {
    HudHarness h;
    ASSERT_TRUE(h.font_loaded()) << "the interface font file";
    EXPECT_TRUE(h.has_glyph(kEmDash)) << "titles use the em dash";
    h.new_frame();
    ImDrawList* bg = ImGui::GetBackgroundDrawList();
    bg->AddRectFilled(ImVec2(10, 20), ImVec2(110, 42), IM_COL32(12, 15, 20, 205), 5.0f);
    // Spaces leave no vertices in an ImGui draw list, so three in a row test that gaps are read
    // back as text. The x of 18.4 is expected back as 18, since text is placed on whole pixels.
    bg->AddText(ImVec2(18.4f, 30.0f), IM_COL32(180, 190, 204, 235), "Graveyard Isle   |   60 FPS");
    // The bytes are the em dash in UTF-8. A hex escape swallows every hex digit after it, so the
    // space must stay between \x94 and the B.
    bg->AddText(ImVec2(18, 60), IM_COL32(1, 2, 3, 4), "WOUNDED \xE2\x80\x94 BLEEDING OUT");
    const test::DrawRecord r = h.background();
    const test::DrawnText* t = r.text("Graveyard Isle   |   60 FPS");
    ASSERT_NE(t, nullptr) << r.all_texts();
    EXPECT_EQ(t->pos.x, 18.0f);
    EXPECT_EQ(t->pos.y, 30.0f);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(t->colour, (Rgba{180, 190, 204, 235}));
    EXPECT_NE(r.text("WOUNDED \xE2\x80\x94 BLEEDING OUT"), nullptr) << r.all_texts();
    const test::DrawnShape* box = r.shape({12, 15, 20, 205});
    ASSERT_NE(box, nullptr);
    // The 5 px corner rounding must not shrink the extents read back: they still match the
    // rectangle's own corners.
    EXPECT_EQ(box->min.x, 10.0f);
    EXPECT_EQ(box->max.y, 42.0f);
    h.end_frame();
}

}  // namespace
}  // namespace tw::hud
