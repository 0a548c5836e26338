// The steward bar read back from its draw lists, with clicks, and the rule
// that ends the overhead view.
#include "client/hud/steward_bar.h"

#include "client/hud/support/hud_harness.h"

#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <string>

namespace tw::steward {
namespace {

using hud::test::DrawRecord;
using hud::test::HudHarness;

// Pins the order of the checks as well as their results: the unauthorised row is also besieged and
// away from the table, yet it wants Leave and not Eject, so authorisation has to be decided before
// the siege.
TEST(StewardView, WhenTheViewMayStay) {
    struct Case {
        const char* name;
        StayFacts f;
        Stay want;
    };
    // The facts are positional: pocket mode, arena number (14 island, 13 fortress), snapshot
    // present, authorised, besieged, at the war table. Reordering StayFacts would change what the
    // rows mean while they still compile.
    const Case cases[] = {
        {"island, authorised", {false, 14, true, true, false, false}, Stay::Keep},
        {"island: never ejected whatever the siege says", {false, 14, true, true, true, false}, Stay::Keep},
        {"fortress at peace", {false, 13, true, true, false, false}, Stay::Keep},
        {"besieged fortress at the table", {false, 13, true, true, true, true}, Stay::Keep},
        {"besieged fortress away from the table", {false, 13, true, true, true, false}, Stay::Eject},
        {"unauthorised: dropped silently", {false, 13, true, false, true, false}, Stay::Leave},
        {"no snapshot", {false, 14, false, true, false, false}, Stay::Leave},
        {"pocket mode", {true, 14, true, true, false, false}, Stay::Leave},
        {"another arena", {false, 2, true, true, false, false}, Stay::Leave},
    };
    for (const Case& c : cases) EXPECT_EQ(steward_view_verdict(c.f), c.want) << c.name;
}

// Small buttons clip descenders: a label reads back cut at its first g, p,
// y, j or q. The first text that starts with the cut label, or null.
const hud::test::DrawnText* small_label(const DrawRecord& d, const std::string& label) {
    // "Advance Stage 2" is cut to "Advance Sta"; "Gatehouse" has none of these letters, so
    // find_first_of gives npos and substr keeps it whole. A label that begins with one of them
    // would be cut to nothing and match the first text drawn.
    const std::string cut = label.substr(0, label.find_first_of("gpyjq"));
    for (const auto& x : d.texts)
        if (x.text.rfind(cut, 0) == 0) return &x;
    // The result points into the record's own texts, so the caller must keep the DrawRecord in a
    // named variable for as long as it uses the pointer.
    return nullptr;
}

struct BarRun {
    HudHarness h;
    BarView v;
    BarOutput out;
    DrawRecord frame(ImVec2 mouse = ImVec2(-1, -1), bool down = false) {
        // Set before new_frame, because ImGui turns the button state into presses and releases
        // when a frame begins. It is cleared again below so that the next frame starts with the
        // button up.
        ImGui::GetIO().MouseDown[0] = down;
        h.new_frame(1.0f / 60.0f, mouse);
        BarOutput o;
        draw_steward_bar(v, h.width(), h.height(), o);
        // Only a frame in which something happened replaces `out`, so idle frames around a click
        // do not wipe its result. A later acting frame overwrites an earlier one; the sends do not
        // add up.
        if (!o.sends.empty() || o.exit || o.road_toggled || o.palette_pressed) out = o;
        h.end_frame();
        ImGui::GetIO().MouseDown[0] = false;
        return h.rendered();
    }
    // Small buttons clip their descenders: `label` is matched as the start of a text.
    BarOutput click(const std::string& label) {
        // The first frame lets the auto-sized bar lay itself out; the label's position is read
        // from the second.
        frame();
        const DrawRecord d = frame();
        const hud::test::DrawnText* t = small_label(d, label);
        EXPECT_NE(t, nullptr) << label << "\n" << d.all_texts();
        out = BarOutput{};
        // EXPECT does not stop the function, and ASSERT cannot be used in one that returns a
        // value, so a label that was not found leaves here with an empty output.
        if (t == nullptr) return out;
        const ImVec2 at(t->pos.x + 3, t->pos.y + 3);
        // Hover, press, release: an ImGui button reports its click on the release, and only if the
        // press began on it, so all three frames are needed.
        frame(at);
        frame(at, true);
        frame(at);
        return out;
    }
};

TEST(StewardBar, LinesAndStageOffers) {
    BarRun r;
    // The initialiser follows the field order, not the order on screen: the vein's 7 stands before
    // timber, stone and iron here but is printed after them.
    r.v = BarView{false, 2, 0, 7, 120, 45, 3, 900, 4, 6, 2, "[O]", kNoPlaceKind, false, false};
    DrawRecord d = r.frame();
    d = r.frame();
    EXPECT_NE(d.text("ISLAND STEWARD [STAGE 2]"), nullptr) << d.all_texts();
    EXPECT_NE(d.text("| Timber: 120  Stone: 45  Iron: 3 (Vein: 7)  Vault: 900g  Supply: 4/6  Selected: 2"), nullptr)
        << d.all_texts();
    // The harness breaks a text at a clipped descender, so what is left after the "g" of "Advance
    // Stage 3" reads back as a text of its own, "e 3". In the same way ": O" is the piece of
    // "Ring: OpenRelic" between its "g" and its "p".
    EXPECT_NE(d.text("e 3"), nullptr) << "Advance Stage 3";
    EXPECT_NE(d.text(": O"), nullptr) << "Ring: OpenRelic";
    EXPECT_NE(d.text("Pave Slate Road"), nullptr);
    EXPECT_NE(d.text(kHelpLine), nullptr);
    struct Case {
        bool fortress;
        uint8_t stage, want;
    };
    // The offer is the next stage, or 0 at the cap: an island at 2 is offered 3 and at 3 nothing,
    // while a fortress at 3 is still offered 4.
    for (const Case& c : {Case{false, 2, 3}, Case{false, 3, 0}, Case{true, 3, 4}, Case{true, 4, 0}, Case{false, 1, 2}}) {
        BarView v;
        v.fortress = c.fortress;
        v.stage = c.stage;
        EXPECT_EQ(next_stage_offer(v), c.want) << c.fortress << " " << int(c.stage);
    }
    r.v.stage = 3;
    r.v.ring_mode = 1;
    r.v.road_mode = true;
    r.v.selected = 0;
    d = r.frame();
    EXPECT_EQ(small_label(d, "Advance Stage"), nullptr) << "an island stops at stage 3";
    EXPECT_NE(d.text(": Tourne"), nullptr) << "Ring: Tourney";
    EXPECT_NE(d.text_containing("[Road Mode ON]"), nullptr);
    EXPECT_NE(d.text_containing("Selected: 0"), nullptr);
}

TEST(StewardBar, ButtonsSendTheirActions) {
    struct Case {
        const char* label;
        uint8_t action, role;
        uint16_t index;
    };
    const Case cases[] = {
        {"+ Peon", 11, 5, 0},
        {"+ Guard", 11, 4, 0},
        {"Toggle Gatehouse", 16, 5, 0},
        {"Advance Stage 2", 12, 5, 2},
        {"Ring: OpenRelic", 13, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        BarRun r;
        // Stage 1 makes the bar offer "Advance Stage 2"; the stage offered, not the current one,
        // travels in the message's index.
        r.v.stage = 1;
        r.v.exit_glyph = "[O]";
        const BarOutput o = r.click(c.label);
        ASSERT_EQ(o.sends.size(), 1u);
        EXPECT_EQ(o.sends[0].action, c.action);
        EXPECT_EQ(o.sends[0].worker_role, c.role);
        EXPECT_EQ(o.sends[0].index, c.index);
        EXPECT_EQ(o.sends[0].building_kind, PersonalIslandActionMsg{}.building_kind) << "other fields stay default";
    }
    // Exit: the release only at the war-room table.
    for (bool table : {false, true}) {
        BarRun r;
        r.v.exit_glyph = "[O]";
        r.v.at_war_table = table;
        // Exit is reported with or without the table; only the extra send, action 15, depends on
        // it.
        const BarOutput o = r.click("Exit [O]");
        EXPECT_TRUE(o.exit);
        ASSERT_EQ(o.sends.size(), table ? 1u : 0u);
        if (table) {
            EXPECT_EQ(o.sends[0].action, 15);
        }
    }
}

TEST(StewardBar, PaletteChoiceAndRoadMode) {
    EXPECT_STREQ(island_building_name(5), "Gatehouse");
    EXPECT_STREQ(island_building_name(25), "War Standard Sanctum");
    EXPECT_STREQ(island_building_name(26), "Workshop");
    BarRun r;
    r.v.exit_glyph = "[O]";
    // Labels match from the start of a text, so this finds the palette's button and not "Toggle
    // Gatehouse".
    BarOutput o = r.click("Gatehouse");
    EXPECT_TRUE(o.palette_pressed);
    EXPECT_EQ(o.place_kind, 5);
    // The test writes the choice back into the view itself. With 5 already chosen there, the same
    // button answers kNoPlaceKind instead of 5.
    r.v.place_kind = 5;
    o = r.click("Gatehouse");
    EXPECT_EQ(o.place_kind, kNoPlaceKind) << "the chosen kind again clears the choice";
    o = r.click("Pave Slate Road");
    EXPECT_TRUE(o.road_toggled);
    // The palette sits nine to a row: the tenth kind starts the second row.
    const DrawRecord d = r.frame();
    const hud::test::DrawnText* first = small_label(d, "Ossuary Pit");
    const hud::test::DrawnText* ninth = small_label(d, "Tavern & Inn");
    const hud::test::DrawnText* tenth = small_label(d, "Dueling Ring");
    ASSERT_TRUE(first && ninth && tenth) << d.all_texts();
    // Equal heights put the first and ninth kinds in one row; the tenth must be lower and back at
    // the first one's left edge.
    EXPECT_NEAR(first->pos.y, ninth->pos.y, 0.5f);
    EXPECT_GT(tenth->pos.y, ninth->pos.y + 4.0f);
    EXPECT_NEAR(tenth->pos.x, first->pos.x, 0.5f);
}

// The bar fits its content between 680 x 108 and 980 x 150: the content here
// is wider than the widest bar and shorter than the lowest, so the bar is
// held at 980 x 108, centred, its bottom 18 px above the display's.
TEST(StewardBar, SizeHeldBetweenItsBounds) {
    BarRun r;
    r.v.exit_glyph = "[O]";
    for (int i = 0; i < 3; ++i) r.frame();  // auto-resize settles over frames
    const ImGuiWindow* w = ImGui::FindWindowByName("##StewardRtsBar");
    ASSERT_NE(w, nullptr);
    // These two asserts guard the checks below: content that lay between the bounds would set the
    // size itself, and the limits would go untested.
    ASSERT_GT(w->ContentSize.x, 980.0f) << "the content no longer reaches past the widest bar";
    ASSERT_LT(w->ContentSize.y, 108.0f) << "the content no longer fits under the lowest bar";
    EXPECT_EQ(w->Size.x, 980.0f);
    EXPECT_EQ(w->Size.y, 108.0f);
    EXPECT_EQ(w->Pos.x, (r.h.width() - 980.0f) * 0.5f);
    EXPECT_EQ(w->Pos.y + w->Size.y, r.h.height() - 18.0f);
}

}  // namespace
}  // namespace tw::steward
