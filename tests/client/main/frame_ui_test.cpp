// The frame's UI pass: the command view's overlay belongs to the guild
// fortress and the deed island, and to the hub only with a server of the
// client's own (started by it or a sandbox); the window rows are drawn
// through the last; closing the quest card hands the input back to play.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include "client/hud/hud_frame.h"
#include "client/hud/support/hud_harness.h"
#include "client/main/client_app.h"
#include "client/main/frame_ui.h"
#include "shared/quests/quest_catalog.h"

namespace tw {
namespace {

TEST(FrameUiGates, TheCommandOverlaysArenas) {
    struct Case { ArenaId arena; bool auto_server, sandbox, want; };
    for (const Case& c : std::initializer_list<Case>{{ArenaId::GuildFortress, false, false, true},
                                                    {ArenaId::PersonalIsland, false, false, true},
                                                    {ArenaId::GraveyardHub, true, false, true},
                                                    {ArenaId::GraveyardHub, false, true, true},
                                                    {ArenaId::GraveyardHub, false, false, false},
                                                    {ArenaId::OpenOcean, true, true, false},
                                                    {ArenaId::TempleCourtyard, true, true, false}}) {
        auto a = std::make_unique<ClientApp>();
        a->auto_server = c.auto_server;
        a->session.sandbox = c.sandbox;
        hud::HudFrame f;
        f.arena = c.arena;
        EXPECT_EQ(hud_gates_of(*a, f).rts_overlay_arena, c.want)
            << int(c.arena) << " auto " << c.auto_server << " sandbox " << c.sandbox;
    }
}

// The QA overlays (read-out, marker banner, wireframe, pins, watchdog pill)
// go to the background list like every other item the play view draws
// straight into a list: beneath the windows, so an open window is never
// covered by the QA lines.
ImDrawList* g_qa_overlay_list = nullptr;
float fui_record_qa_list(ImDrawList* list, float) {
    g_qa_overlay_list = list;
    return 16.0f;
}

TEST(FrameUiPass, TheQaOverlaysDrawBeneathTheWindows) {
    hud::test::HudHarness h;
    auto a = std::make_unique<ClientApp>();
    a->tome_open = false;
    a->qa_hooks.draw_overlays = fui_record_qa_list;
    g_qa_overlay_list = nullptr;
    h.new_frame();
    run_frame_ui_pass(*a);
    ASSERT_NE(g_qa_overlay_list, nullptr) << "row 6 ran";
    EXPECT_EQ(g_qa_overlay_list, ImGui::GetBackgroundDrawList());
    h.end_frame();
}

// The prompt flags are written every frame, also when the prompt row does
// not run: a prompt seen before the connection dropped leaves the touch
// controls' Use and Hook unlit once no warrior stands in the world.
TEST(FrameUiPass, ThePromptFlagsAreWrittenEveryFrame) {
    hud::test::HudHarness h;
    auto a = std::make_unique<ClientApp>();
    a->tome_open = false;
    a->session.welcomed = false;  // no local warrior: row 11 does not run
    a->interact_prompt_visible = true;
    a->pickup_prompt_visible = true;
    h.new_frame();
    run_frame_ui_pass(*a);
    h.end_frame();
    EXPECT_FALSE(a->interact_prompt_visible);
    EXPECT_FALSE(a->pickup_prompt_visible);
}

// The pass draws the window rows through the last of them: an open trade's
// window.
TEST(FrameUiPass, TheLastWindowRowIsDrawn) {
    hud::test::HudHarness h;
    auto a = std::make_unique<ClientApp>();
    a->tome_open = false;
    a->session.welcomed = true;
    a->session.panels.trade_received = true;
    a->session.panels.trade.trade_open = true;
    a->session.panels.trade.partner_name = "Bob";
    hud::test::DrawRecord d;
    for (int n = 0; n < 2; ++n) {
        h.new_frame();
        run_frame_ui_pass(*a);
        h.end_frame();
        d = h.rendered();
    }
    EXPECT_NE(d.text_containing("Trade with Bob"), nullptr) << d.all_texts();
}

// The card's "Close" returns the input to play: a key held while the card
// was up is let go (the warrior does not walk off on it), and the pointer
// is captured again.
TEST(FrameUiPass, ClosingTheQuestCardResetsTheHeldInput) {
    hud::test::HudHarness h;
    auto a = std::make_unique<ClientApp>();
    a->tome_open = false;
    a->qa_act_drive = true;  // no window: the pointer calls stay off
    a->session.welcomed = true;
    ServerPanelState& p = a->session.panels;
    p.quest_sync_received = true;
    p.quests.npc_id = 42;
    p.quests.npc_name = "Cartographer Morrow";
    p.quests.offers = {builtin_quest_catalog_defs().at(5).goal.id};
    p.quest_card_open = true;
    const input::InputChord forward = a->keymap.of(input::GameActionId::MoveForward).primary;
    ASSERT_TRUE(forward.bound());
    a->held_input.set_chord(forward, true);
    const auto pass = [&] { run_frame_ui_pass(*a); };
    h.frame(pass);
    const hud::test::DrawRecord d = h.frame(pass);
    ASSERT_TRUE(h.click_text(d, "Close", pass)) << d.all_texts();
    EXPECT_FALSE(p.quest_card_open);
    EXPECT_FALSE(a->quest_dialog_open);
    EXPECT_FALSE(a->held_input.held(forward)) << "the held key outlives the card";
    EXPECT_TRUE(a->mouse_locked) << "the pointer goes back to play";
}

// The prompt flags the pass publishes for the touch buttons and the input
// code are this frame's: with no warrior in the world no prompt is chosen,
// so flags left over from an earlier frame go out, and the touch "Use" and
// "Hook" buttons stand idle.
TEST(FrameUiPass, PromptFlagsFromAnEarlierFrameDoNotOutliveIt) {
    hud::test::HudHarness h;
    auto a = std::make_unique<ClientApp>();
    a->tome_open = false;
    a->touch_preview[0] = true;
    a->interact_prompt_visible = true;  // as a frame in the world left them
    a->pickup_prompt_visible = true;
    const auto pass = [&] { run_frame_ui_pass(*a); };
    h.frame(pass);
    const hud::test::DrawRecord d = h.frame(pass);
    EXPECT_FALSE(a->interact_prompt_visible);
    EXPECT_FALSE(a->pickup_prompt_visible);
    const hud::test::DrawnText* use = d.last_text("[G] USE");
    ASSERT_NE(use, nullptr) << d.all_texts();
    EXPECT_EQ(use->colour, (hud::test::Rgba{188, 198, 214, 205})) << "the idle Use button";
    const hud::test::DrawnText* hook = d.last_text("[G] HOOK");
    ASSERT_NE(hook, nullptr);
    EXPECT_EQ(hook->colour, (hud::test::Rgba{188, 198, 214, 205})) << "the idle Hook button";
}

}  // namespace
}  // namespace tw
