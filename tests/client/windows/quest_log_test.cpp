// The quest log: list lines, step texts and their done marks as tables, and
// through the harness the completed section, the pin limit, the requests
// and the detail pane's fallback when the selected quest is gone.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "client/hud/support/hud_harness.h"
#include "client/input/hud_glyphs.h"
#include "client/windows/quest_log.h"

namespace tw::quests {
namespace {

using hud::test::DrawRecord;
using hud::test::HudHarness;

const QuestDef& first_quest() { return builtin_quest_catalog_defs().front(); }
// A quest whose first two steps have texts, for the step marks.
const QuestDef& two_step_quest() {
    for (const QuestDef& d : builtin_quest_catalog_defs())
        if (d.goal.step_count >= 2 && d.step_texts[0] != nullptr && d.step_texts[1] != nullptr) return d;
    return first_quest();
}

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
    struct Line { uint8_t status; bool pinned; std::string want; };
    for (const Line& c : std::initializer_list<Line>{
             {kGoalStatusActive, false, "  [!] " + title},
             {kGoalStatusActive, true, "* [!] " + title},
             {kGoalStatusReadyToTurnIn, false, "  [?] " + title},
             {kGoalStatusStaged, true, "* [!] " + title},
         })
        EXPECT_EQ(quest_list_line(goal(d, c.status, 0, c.pinned), d), c.want);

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
    EXPECT_EQ(quest_step_line(at1, two, 0, keys), "[x] " + input::apply_dynamic_hud_glyphs(two.step_texts[0], keys));
    EXPECT_EQ(quest_step_line(at1, two, 1, keys), "[ ] " + input::apply_dynamic_hud_glyphs(two.step_texts[1], keys));

    // A step without a text reads as an empty line.
    for (const QuestDef& q : builtin_quest_catalog_defs())
        for (uint8_t i = 0; i < q.goal.step_count; ++i)
            if (q.step_texts[i] == nullptr) EXPECT_EQ(quest_step_line(goal(q, kGoalStatusActive, 0, false), q, i, keys), "[ ] ");

    EXPECT_EQ(quest_log_title(keys),
              "Quest Log  " + keys.bracketed_glyph(input::GameActionId::OpenQuestLog) + "  [ESC]###quest_log_win");
}

struct LogRun {
    HudHarness h;
    QuestSyncMsg sync;
    input::Keymap keys;
    bool open = true;
    uint32_t selected = 0;
    std::vector<QuestActionMsg> out;

    DrawRecord frame(ImVec2 mouse = ImVec2(-1, -1), bool down = false) {
        ImGui::GetIO().MouseDown[0] = down;
        h.new_frame(1.0f / 60.0f, mouse);
        const hud::HudFrame f = hud::begin_hud_frame(ImVec2(h.width(), h.height()), false, ArenaId::GraveyardHub, 0.0);
        out.clear();
        draw_quest_log(f, QuestLogView{&sync, &keys, false}, open, selected, out);
        h.end_frame();
        ImGui::GetIO().MouseDown[0] = false;
        return h.rendered();
    }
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

    std::vector<QuestActionMsg> sent = r.click(d, "Abandon");
    ASSERT_EQ(sent.size(), 1u) << "at the first click, no confirmation";
    EXPECT_EQ(sent[0].action, static_cast<uint8_t>(QuestAction::Abandon));
    EXPECT_EQ(sent[0].quest_id, d0.goal.id);
    EXPECT_EQ(sent[0].npc_id, 0u);

    sent = r.click(d, "Pin to HUD");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].action, static_cast<uint8_t>(QuestAction::Pin));

    // Five pins: "Pin to HUD" refuses, "Unpin" on a pinned entry still works.
    r.sync.pinned = {1, 2, 3, 4, 5};
    d = r.frame();
    EXPECT_NE(d.text("Pinned on HUD: 5 / 5"), nullptr);
    EXPECT_TRUE(r.click(d, "Pin to HUD").empty());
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
    d = r.frame();
    EXPECT_NE(d.text("Select a quest to view objectives and rewards."), nullptr) << d.all_texts();
}

TEST(QuestLogDraw, ReadyToTurnInMarksEveryStep) {
    LogRun r;
    const QuestDef& d0 = two_step_quest();
    r.sync.goals = {goal(d0, kGoalStatusReadyToTurnIn, 0, false)};
    r.selected = d0.goal.id;
    const DrawRecord d = r.frame();
    int done = 0, open = 0;
    for (const hud::test::DrawnText& t : d.texts) {
        done += t.text.rfind("[x]", 0) == 0;
        open += t.text.rfind("[ ]", 0) == 0;
    }
    EXPECT_EQ(done, d0.goal.step_count) << d.all_texts();
    EXPECT_EQ(open, 0);
    EXPECT_NE(d.text_containing(std::string("[?] ") + d0.title), nullptr) << d.all_texts();
}

}  // namespace
}  // namespace tw::quests
