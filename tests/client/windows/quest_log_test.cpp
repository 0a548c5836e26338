// The quest log: list lines, step texts and their done marks as tables, and
// through the harness the completed section, the pin limit, the requests
// and the detail pane's fallback when the selected quest is gone; a long
// objective wrapped inside its pane, and the rewards' pictures with their
// names as tooltips.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>

#include "client/hud/support/hud_harness.h"
#include "client/hud/tile_painter.h"
#include "client/input/hud_glyphs.h"
#include "client/windows/quest_card.h"
#include "client/windows/quest_log.h"

namespace tw::quests {
namespace {

using hud::test::DrawRecord;
using hud::test::HudHarness;

// front() needs a catalogue with at least one quest, and the reference must stay valid for the
// whole test.
const QuestDef& first_quest() { return builtin_quest_catalog_defs().front(); }
// A quest whose first two steps have texts, for the step marks.
const QuestDef& two_step_quest() {
    // The first match wins. The null checks matter because a step may have no text, and the step
    // tests compare against these two strings.
    for (const QuestDef& d : builtin_quest_catalog_defs())
        if (d.goal.step_count >= 2 && d.step_texts[0] != nullptr && d.step_texts[1] != nullptr) return d;
    // Reached when no quest qualifies; the quest returned then need not have two steps.
    return first_quest();
}

// The id and step count come from the definition, so the goal always agrees with the quest it is
// drawn from. The step is the zero-based index of the current one: at step 1, step 0 lies behind.
QuestGoalNet goal(const QuestDef& d, uint8_t status, uint8_t step, bool pinned) {
    QuestGoalNet g;
    g.id = d.goal.id;
    g.status = status;
    g.step = step;
    g.stepCount = d.goal.step_count;
    g.pinned = pinned;
    return g;
}

TEST(QuestLogRules, ListLinesStepMarksAndTitle) {
    const QuestDef& d = first_quest();
    const std::string title = d.title;
    // A pinned line starts with "* " and an unpinned one with two spaces, so the marks after them
    // start at the same character. Ready to turn in gives [?]; active and staged both give [!].
    struct Line { uint8_t status; bool pinned; std::string want; };
    for (const Line& c : std::initializer_list<Line>{
             {kGoalStatusActive, false, "  [!] " + title},
             {kGoalStatusActive, true, "* [!] " + title},
             {kGoalStatusReadyToTurnIn, false, "  [?] " + title},
             {kGoalStatusStaged, true, "* [!] " + title},
         })
        EXPECT_EQ(quest_list_line(goal(d, c.status, 0, c.pinned), d), c.want);

    // An active goal has done the steps below its current one: at 1, step 0 is done and step 1 is
    // not. A goal ready to turn in has them done whatever its current step says, so at 0 even step
    // 7 counts.
    struct Step { uint8_t status, at, step; bool done; };
    for (const Step& c : std::initializer_list<Step>{
             {kGoalStatusActive, 1, 0, true},
             {kGoalStatusActive, 1, 1, false},
             {kGoalStatusActive, 0, 0, false},
             {kGoalStatusReadyToTurnIn, 0, 1, true},
             {kGoalStatusReadyToTurnIn, 0, 7, true},
         })
        EXPECT_EQ(quest_step_done(goal(d, c.status, c.at, false), c.step), c.done)
            << int(c.status) << " at " << int(c.at) << " step " << int(c.step);

    const input::Keymap keys;
    const QuestDef& two = two_step_quest();
    ASSERT_GE(two.goal.step_count, 2);
    const QuestGoalNet at1 = goal(two, kGoalStatusActive, 1, false);
    // The expected text goes through the same glyph replacement as the line under test, so the
    // check does not depend on which keys the default keymap binds.
    EXPECT_EQ(quest_step_line(at1, two, 0, keys), "[x] " + input::apply_dynamic_hud_glyphs(two.step_texts[0], keys));
    EXPECT_EQ(quest_step_line(at1, two, 1, keys), "[ ] " + input::apply_dynamic_hud_glyphs(two.step_texts[1], keys));

    // A step without a text reads as an empty line.
    for (const QuestDef& q : builtin_quest_catalog_defs())
        for (uint8_t i = 0; i < q.goal.step_count; ++i)
            if (q.step_texts[i] == nullptr) EXPECT_EQ(quest_step_line(goal(q, kGoalStatusActive, 0, false), q, i, keys), "[ ] ");

    // ImGui takes a window's identity from the part after "###", so the key shown in the title can
    // change without the log becoming another window.
    EXPECT_EQ(quest_log_title(keys),
              "Quest Log  " + keys.bracketed_glyph(input::GameActionId::OpenQuestLog) + "  [ESC]###quest_log_win");
}

// Keeps what must outlive a frame: the open flag and selection that the log may change, and the
// sync that a test edits between frames in place of a server update. Drawing fills out with
// requests; nothing here applies them to the sync.
struct LogRun {
    HudHarness h;
    QuestSyncMsg sync;
    input::Keymap keys;
    bool open = true;
    uint32_t selected = 0;
    ImTextureID atlas = nullptr;
    std::vector<QuestActionMsg> out;

    // Draws one frame and returns what was rendered. The button state is set before the frame
    // starts because ImGui works out presses and releases there, and out is emptied first, so it
    // holds the requests of this frame alone. The default mouse position lies off the screen, so
    // nothing is hovered.
    DrawRecord frame(ImVec2 mouse = ImVec2(-1, -1), bool down = false) {
        ImGui::GetIO().MouseDown[0] = down;
        h.new_frame(1.0f / 60.0f, mouse);
        const hud::HudFrame f = hud::begin_hud_frame(ImVec2(h.width(), h.height()), false, ArenaId::GraveyardHub, 0.0);
        out.clear();
        draw_quest_log(f, QuestLogView{&sync, &keys, false, atlas}, open, selected, out);
        h.end_frame();
        ImGui::GetIO().MouseDown[0] = false;
        return h.rendered();
    }
    // Takes three frames, hover, press and release, since an ImGui button reports its click on
    // release; the requests returned are those of the last frame. The position comes from the
    // given record, which must still match the current layout. A label that was not drawn sends
    // the click to (-100, -100), where it hits nothing.
    std::vector<QuestActionMsg> click(const DrawRecord& d, const char* label) {
        const hud::test::DrawnText* t = d.last_text(label);
        const ImVec2 at = t == nullptr ? ImVec2(-100, -100) : ImVec2(t->pos.x + 6, t->pos.y + 6);
        frame(at);
        frame(at, true);
        frame(at);
        return out;
    }
};

TEST(QuestLogDraw, ListsAndTheCompletedSection) {
    LogRun r;
    DrawRecord d = r.frame();
    EXPECT_NE(d.text_containing("No quests accepted yet."), nullptr) << d.all_texts();  // clipped by its pane
    EXPECT_NE(d.text("Pinned on HUD: 0 / 5"), nullptr);

    r.sync.completed = {first_quest().goal.id, 0xDEADBEEF};
    d = r.frame();
    EXPECT_EQ(d.text_containing("No quests accepted yet"), nullptr) << "completed quests are quests";
    EXPECT_NE(d.text("Completed"), nullptr) << d.all_texts();
    EXPECT_NE(d.text(std::string("[Done] ") + first_quest().title), nullptr) << d.all_texts();
    EXPECT_EQ(d.text_containing("[Done] Quest"), nullptr) << "an id outside the catalogue is skipped";
    EXPECT_NE(d.text("Select a quest to view objectives and rewards."), nullptr);
}

TEST(QuestLogDraw, DetailAndRequests) {
    LogRun r;
    const QuestDef& d0 = two_step_quest();
    // At step 1 the first step is marked done and the second open, so both marks appear in the
    // detail pane.
    r.sync.goals = {goal(d0, kGoalStatusActive, 1, false)};
    r.selected = d0.goal.id;
    DrawRecord d = r.frame();
    EXPECT_NE(d.text(d0.title), nullptr) << d.all_texts();
    char rewards[96];
    std::snprintf(rewards, sizeof rewards, "Rewards: +%u Gold   +%u Bone-Dust", unsigned(d0.reward_gold),
                  unsigned(d0.reward_bone_dust));
    EXPECT_NE(d.text(rewards), nullptr) << d.all_texts();
    EXPECT_NE(d.text_containing("[x] "), nullptr);
    EXPECT_NE(d.text_containing("[ ] "), nullptr);

    // Clicking leaves the sync as it was, so the quest is still listed after "Abandon" and the
    // same record can serve the next click.
    std::vector<QuestActionMsg> sent = r.click(d, "Abandon");
    ASSERT_EQ(sent.size(), 1u) << "at the first click, no confirmation";
    EXPECT_EQ(sent[0].action, static_cast<uint8_t>(QuestAction::Abandon));
    EXPECT_EQ(sent[0].quest_id, d0.goal.id);
    // A request from the log names no NPC.
    EXPECT_EQ(sent[0].npc_id, 0u);

    sent = r.click(d, "Pin to HUD");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].action, static_cast<uint8_t>(QuestAction::Pin));

    // Five pins: "Pin to HUD" refuses, "Unpin" on a pinned entry still works.
    r.sync.pinned = {1, 2, 3, 4, 5};
    d = r.frame();
    EXPECT_NE(d.text("Pinned on HUD: 5 / 5"), nullptr);
    EXPECT_TRUE(r.click(d, "Pin to HUD").empty());
    // The count above comes from the sync's pinned list, but the button's label follows the goal's
    // own flag, so the test sets the two separately.
    r.sync.goals[0].pinned = true;
    d = r.frame();
    sent = r.click(d, "Unpin");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].action, static_cast<uint8_t>(QuestAction::Unpin));

    sent = r.click(d, "Share with Crew");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].action, static_cast<uint8_t>(QuestAction::ShareWithCrew));

    // The next sync drops the quest: the detail falls back.
    r.sync.goals.clear();
    // The selection is not cleared by the test, so the log meets an id that no goal carries any
    // more.
    d = r.frame();
    EXPECT_NE(d.text("Select a quest to view objectives and rewards."), nullptr) << d.all_texts();
}

TEST(QuestLogDraw, ReadyToTurnInMarksEveryStep) {
    LogRun r;
    const QuestDef& d0 = two_step_quest();
    // The current step is 0, so the done marks can come from the status alone.
    r.sync.goals = {goal(d0, kGoalStatusReadyToTurnIn, 0, false)};
    r.selected = d0.goal.id;
    const DrawRecord d = r.frame();
    int done = 0, open = 0;
    for (const hud::test::DrawnText& t : d.texts) {
        // rfind at position 0 is a prefix test, and its result adds 0 or 1. A wrapped step counts
        // once, because its further lines carry no mark.
        done += t.text.rfind("[x]", 0) == 0;
        open += t.text.rfind("[ ]", 0) == 0;
    }
    EXPECT_EQ(done, d0.goal.step_count) << d.all_texts();
    EXPECT_EQ(open, 0);
    EXPECT_NE(d.text_containing(std::string("[?] ") + d0.title), nullptr) << d.all_texts();
}

}  // namespace
}  // namespace tw::quests

namespace tw::quests {
namespace {

// The screen bounds of the quads of the last rendered frame drawn with `texture`.
std::vector<std::pair<ImVec2, ImVec2>> log_textured_quads(ImTextureID texture, std::vector<ImVec2>* uv_min = nullptr) {
    std::vector<std::pair<ImVec2, ImVec2>> quads;
    // ImGui keeps this data until the next frame begins, so the quads must be read before another
    // frame is drawn.
    const ImDrawData* dd = ImGui::GetDrawData();
    for (int i = 0; dd != nullptr && i < dd->CmdListsCount; ++i) {
        const ImDrawList* l = dd->CmdLists[i];
        for (const ImDrawCmd& cmd : l->CmdBuffer) {
            if (cmd.GetTexID() != texture) continue;
            // A quad is two triangles, hence six indices. This holds as long as the texture is
            // used for plain quads.
            for (unsigned q = 0; q + 6 <= cmd.ElemCount; q += 6) {
                // The bounds start inside out, so the first vertex replaces them.
                ImVec2 lo(1e9f, 1e9f), hi(-1e9f, -1e9f), uv(1e9f, 1e9f);
                for (unsigned k = 0; k < 6; ++k) {
                    // Indices count from the command's own vertex offset, so that offset has to be
                    // added back.
                    const ImDrawVert& v = l->VtxBuffer[cmd.VtxOffset + l->IdxBuffer[cmd.IdxOffset + q + k]];
                    lo = ImVec2(std::min(lo.x, v.pos.x), std::min(lo.y, v.pos.y));
                    hi = ImVec2(std::max(hi.x, v.pos.x), std::max(hi.y, v.pos.y));
                    uv = ImVec2(std::min(uv.x, v.uv.x), std::min(uv.y, v.uv.y));
                }
                quads.emplace_back(lo, hi);
                // Appended in step with the quads, so entry i of both lists belongs to the same
                // picture, provided the caller passes an empty list.
                if (uv_min != nullptr) uv_min->push_back(uv);
            }
        }
    }
    return quads;
}

// The guided quest's objective "... Slay Skitter-Maw, Broodmother" is
// longer than the detail pane is wide: it wraps and reads whole, no line
// reaching past the pane.
TEST(QuestLogDraw, ALongObjectiveWrapsInsideItsPane) {
    LogRun r;
    const QuestDef& q = first_quest();
    r.sync.goals = {goal(q, kGoalStatusActive, 1, true)};
    r.selected = q.goal.id;
    // The first frame lets the new window settle; the second is the one measured.
    r.frame();
    const DrawRecord d = r.frame();
    const hud::test::DrawnText* tail = d.text_containing("Broodmother");
    ASSERT_NE(tail, nullptr) << "the objective is cut: " << d.all_texts();
    const hud::test::DrawnText* head = d.text_containing("[ ] Enter the Silk-Bound");
    ASSERT_NE(head, nullptr) << d.all_texts();
    // Each wrapped line is recorded as a text of its own; uncut but unwrapped, the objective would
    // give both searches the same height.
    EXPECT_GT(tail->pos.y, head->pos.y) << "the rest on the next line";
    // The right edge of a log window centred on the screen: half the screen plus half the log's
    // width.
    const float log_right = r.h.width() * 0.5f + kLogWidth_px * 0.5f;
    for (const hud::test::DrawnText& t : d.texts)
        EXPECT_LT(t.pos.x + ImGui::CalcTextSize(t.text.c_str()).x, log_right) << t.text;
}

// With the icon atlas ready, each reward of the selected quest is a 44 px
// picture of its item's tile under the rewards line, its name the tooltip
// while hovered; without the atlas there are none.
TEST(QuestLogDraw, TheRewardsArePicturedWithTheirNames) {
    // Its address serves as a texture id that is compared but never sampled, and being unique it
    // keeps the font's quads out of the count.
    static int atlas_pixel = 0;
    const QuestDef& q = first_quest();
    ASSERT_EQ(q.reward_count, 2);
    for (const bool ready : {true, false}) {
        SCOPED_TRACE(ready);
        LogRun r;
        r.atlas = ready ? static_cast<ImTextureID>(&atlas_pixel) : ImTextureID{};
        r.sync.goals = {goal(q, kGoalStatusActive, 1, false)};
        r.selected = q.goal.id;
        r.frame();
        DrawRecord d = r.frame();
        std::vector<ImVec2> uvs;
        const auto quads = log_textured_quads(&atlas_pixel, &uvs);
        // Must stop the test on a mismatch, since the code below indexes two quads and two
        // rewards.
        ASSERT_EQ(quads.size(), ready ? 2u : 0u);
        if (!ready) continue;
        for (size_t i = 0; i < quads.size(); ++i) {
            EXPECT_NEAR(quads[i].second.x - quads[i].first.x, 44.0f, 0.5f);
            EXPECT_NEAR(quads[i].second.y - quads[i].first.y, 44.0f, 0.5f);
            IconTileId tile = 0;
            ASSERT_TRUE(quest_reward_tile(q.rewards[i], tile));
            ImVec2 uv0, uv1;
            inv::icon_tile_uv(tile, uv0, uv1);
            // The quad's upper left texture corner identifies the tile, and comparing by index
            // also pins the pictures to the order of the rewards.
            EXPECT_FLOAT_EQ(uvs[i].x, uv0.x);
            EXPECT_FLOAT_EQ(uvs[i].y, uv0.y);
        }
        EXPECT_NEAR(quads[1].first.y, quads[0].first.y, 0.5f) << "the second on the same line";
        // The second picture starts to the right of the first one's right edge, so they do not
        // overlap.
        EXPECT_GT(quads[1].first.x, quads[0].second.x);
        EXPECT_EQ(d.text(q.rewards[1].name), nullptr) << "names only as tooltips";
        const ImVec2 over((quads[1].first.x + quads[1].second.x) * 0.5f, (quads[1].first.y + quads[1].second.y) * 0.5f);
        // Hovering takes two frames because ImGui keeps a new tooltip hidden for its first frame
        // while it measures the contents.
        r.frame(over);
        d = r.frame(over);
        EXPECT_NE(d.text(q.rewards[1].name), nullptr) << d.all_texts();
    }
}

}  // namespace
}  // namespace tw::quests
