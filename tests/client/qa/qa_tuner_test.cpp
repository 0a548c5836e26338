// The developer tuner read back from its draw lists, with clicks and a drag:
// which arena entry shows, the cadence text, and the admin messages sent.
#include "client/qa/qa_tuner.h"

#include "client/hud/support/hud_harness.h"
#include "client/main/client_app.h"
#include "client/main/frame.h"
#include "client/render/uniform_blocks.h"
#include "client/world/frame_uniforms.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <string>

namespace tw::qa {
namespace {

using hud::test::DrawRecord;
using hud::test::HudHarness;

// The reader joins a control's value and its label into one line: the line
// holding `label`, or null.
const hud::test::DrawnText* line_with(const DrawRecord& d, const std::string& label) {
    const hud::test::DrawnText* found = nullptr;
    for (const auto& x : d.texts)
        if (x.text.find(label) != std::string::npos) found = &x;
    return found;
}
bool line_starts(const DrawRecord& d, const std::string& label, const std::string& start) {
    const hud::test::DrawnText* t = line_with(d, label);
    return t != nullptr && t->text.rfind(start, 0) == 0;
}

struct TunerRun {
    HudHarness h;
    ReraTuning tuning;
    AnatomyProfile anatomy;
    bool bots = true;
    int32_t selected_arena = 2, lineage = 0;
    bool footwork = true;
    float banner = 0.0f;
    StudioPreviewLevels preview;
    ClientApp* app = nullptr;  // set: the app's host draws the tuner over its own fields
    bool open = true;
    TunerFields f;
    TunerRequests out;
    TunerRun() {
        f.tuning = &tuning;
        f.anatomy = &anatomy;
        f.bots_aggressive = &bots;
        f.selected_arena = &selected_arena;
        f.player_lineage = &lineage;
        f.biomech_footwork = &footwork;
        f.footwork_banner_time = &banner;
        f.preview = &preview;
    }
    DrawRecord frame(ImVec2 mouse = ImVec2(-1, -1), bool down = false) {
        ImGui::GetIO().MouseDown[0] = down;
        h.new_frame(1.0f / 60.0f, mouse);
        out = TunerRequests{};
        if (app != nullptr) draw_tuner_for_app(*app, h.width(), h.height());
        else draw_tuner(f, h.width(), h.height(), open, out);
        h.end_frame();
        return h.rendered();
    }
    // Clicks the text `label`; the requests of the release frame.
    TunerRequests click(const std::string& label) {
        const DrawRecord d = frame();
        const hud::test::DrawnText* t = line_with(d, label);
        EXPECT_NE(t, nullptr) << label << "\n" << d.all_texts();
        if (t == nullptr) return {};
        const ImVec2 at(t->pos.x + 3, t->pos.y + 4);
        frame(at);
        frame(at, true);
        TunerRequests got = out;
        frame(at);
        got.admin.insert(got.admin.end(), out.admin.begin(), out.admin.end());
        got.lineage |= out.lineage;
        if (out.lineage) got.lineage_value = out.lineage_value;
        ImGui::GetIO().MouseDown[0] = false;
        return got;
    }
};

TEST(DeveloperTuner, ArenaEntryAndCadenceText) {
    struct Case {
        uint8_t arena;
        const char* entry;  // null: the combo is hidden
    };
    for (const Case& c : {Case{0, "Argonaut Temple Courtyard"}, Case{2, "Graveyard Hub Isle"}, Case{3, nullptr},
                          Case{5, nullptr}, Case{8, nullptr}, Case{9, "Graveyard Hub Isle"}}) {
        TunerRun r;
        r.tuning.arena = static_cast<ArenaId>(c.arena);
        const DrawRecord d = r.frame();
        SCOPED_TRACE(int(c.arena));
        EXPECT_EQ(line_with(d, " Arena Map") != nullptr, c.entry != nullptr) << d.all_texts();
        if (c.entry != nullptr) {
            EXPECT_TRUE(line_starts(d, " Arena Map", c.entry)) << d.all_texts();
        }
    }
    struct Cadence {
        float fps;
        const char* shown;
    };
    for (const Cadence& c : {Cadence{0.0f, "Smooth (Off)"}, Cadence{0.4f, "Smooth (Off)"}, Cadence{0.5f, "0 fps"},
                             Cadence{12.0f, "12 fps"}}) {
        TunerRun r;
        r.tuning.cadence_fps = c.fps;
        const DrawRecord d = r.frame();
        EXPECT_TRUE(line_starts(d, "Articulated Cadence FPS", c.shown)) << c.fps << "\n" << d.all_texts();
    }
}

TEST(DeveloperTuner, ButtonsSendTheirCommandsAtOnce) {
    struct Case {
        const char* label;
        AdminCommand command;
        uint8_t trailing;
    };
    for (const Case& c : {Case{"+ Spawn Bot", AdminCommand::SpawnBot, 1}, Case{"Clear Bots", AdminCommand::ClearBots, 1},
                          Case{"Reset Arena", AdminCommand::ResetArena, 1},
                          Case{"Grant Starter Familiar", AdminCommand::GrantStarterPet, 0}}) {
        SCOPED_TRACE(c.label);
        TunerRun r;
        r.tuning.turn_cap_deg_s = 222.0f;
        r.bots = false;
        const TunerRequests got = r.click(c.label);
        ASSERT_EQ(got.admin.size(), 1u);
        EXPECT_EQ(got.admin[0].command, static_cast<uint8_t>(c.command));
        EXPECT_EQ(got.admin[0].param, c.trailing);
        EXPECT_FLOAT_EQ(got.admin[0].tuning.turn_cap_deg_s, 222.0f) << "the client's tuning travels";
        EXPECT_FALSE(got.admin[0].bots_aggressive);
    }
    // The bots switch changes the tuning: one apply message.
    TunerRun r;
    const TunerRequests got = r.click("Bots Aggressive");
    ASSERT_EQ(got.admin.size(), 1u);
    EXPECT_EQ(got.admin[0].command, static_cast<uint8_t>(AdminCommand::ApplyTuning));
    EXPECT_FALSE(got.admin[0].bots_aggressive);
    // The footwork switch starts its banner and sends nothing.
    const TunerRequests fw = r.click("Biomechanical & CMU Mocap Footwork [F5]");
    EXPECT_TRUE(fw.admin.empty());
    EXPECT_FALSE(r.footwork);
    EXPECT_FLOAT_EQ(r.banner, kTunerFootworkBanner_s);
}

// A drag sends one apply-tuning message in each frame the value moved, and
// none while the pointer rests.
TEST(DeveloperTuner, ADragSendsOneApplyPerChangedFrame) {
    TunerRun r;
    DrawRecord d = r.frame();
    const hud::test::DrawnText* t = line_with(d, "185 deg/s");
    ASSERT_NE(t, nullptr) << d.all_texts();
    const ImVec2 at(t->pos.x + 10, t->pos.y + 4);
    r.frame(at);
    r.frame(at, true);
    int applies = 0, changed_frames = 0;
    float last = r.tuning.turn_cap_deg_s;
    for (float dx : {0.0f, 30.0f, 30.0f, 60.0f, 60.0f}) {
        r.frame(ImVec2(at.x + dx, at.y), true);
        ASSERT_LE(r.out.admin.size(), 1u);
        applies += static_cast<int>(r.out.admin.size());
        if (r.tuning.turn_cap_deg_s != last) ++changed_frames;
        if (!r.out.admin.empty()) {
            EXPECT_FLOAT_EQ(r.out.admin[0].tuning.turn_cap_deg_s, r.tuning.turn_cap_deg_s);
        }
        last = r.tuning.turn_cap_deg_s;
    }
    EXPECT_EQ(applies, changed_frames);
    EXPECT_GE(changed_frames, 2);
    EXPECT_LT(changed_frames, 5) << "frames where the pointer rested send nothing";
}

TEST(DeveloperTuner, LineageEntryAndChoiceWithoutAWarrior) {
    EXPECT_EQ(tuner_lineage_entry(true, 1, 0), 1);
    EXPECT_EQ(tuner_lineage_entry(true, 0, 1), 0);
    EXPECT_EQ(tuner_lineage_entry(false, 0, 2), 1);
    EXPECT_EQ(tuner_lineage_entry(false, 1, 0), 0);
    TunerRun r;
    r.click("Risen Skeleton");  // opens the combo
    const TunerRequests got = r.click("Mortal Human");
    EXPECT_TRUE(got.lineage);
    EXPECT_EQ(got.lineage_value, 1);
    EXPECT_EQ(r.lineage, 1);
    EXPECT_TRUE(got.admin.empty()) << "the lineage goes as an equip action, not a tuning";
}

// The preview section edits the app's own levels, and the frame hands what
// the app holds to its world build: the override switch and the burn and
// growth levels reach the frame's inputs and the shading block.
TEST(DeveloperTuner, ThePreviewSectionSetsTheFramesPreviewLevels) {
    ClientApp& a = g_app;
    a.tuner_open = true;
    a.tome_open = false;
    a.studio_levels = StudioPreviewLevels{};
    TunerRun r;
    r.app = &a;
    EXPECT_FALSE(world_frame_inputs(a, 1.0 / 60.0).studio_levels.studio_preview_override);
    r.click("Studio Burn & Growth Preview Override");
    r.click("Burn Preview");   // a click on the slider sets the level under the pointer
    EXPECT_TRUE(a.studio_levels.studio_preview_override);
    EXPECT_GT(a.studio_levels.burn_preview, 0.05f);
    EXPECT_LT(a.studio_levels.burn_preview, 0.95f);
    EXPECT_EQ(a.studio_levels.growth_preview, 0.0f) << "only the slider clicked moves";
    const WorldFrameInputs w = world_frame_inputs(a, 1.0 / 60.0);
    EXPECT_TRUE(w.studio_levels.studio_preview_override);
    EXPECT_EQ(w.studio_levels.burn_preview, a.studio_levels.burn_preview);
    FrameUniformInputs u;
    u.studio_levels = w.studio_levels;
    FsParams fs{};
    fill_frame_uniforms(fs, u);
    EXPECT_EQ(fs.u_studio_preview[0], a.studio_levels.burn_preview);
    EXPECT_EQ(fs.u_studio_preview[2], 1.0f);
    // The switch again turns the override off; the levels stay as set.
    r.click("Studio Burn & Growth Preview Override");
    EXPECT_FALSE(world_frame_inputs(a, 1.0 / 60.0).studio_levels.studio_preview_override);
    a.tuner_open = false;
    a.studio_levels = StudioPreviewLevels{};
}


// The close box gives the game its input back as the tuner's key does: the
// held controls let go and, for a welcomed player without the touch HUD and
// with no other window up, the pointer captured again.
TEST(DeveloperTuner, TheCloseBoxGivesTheGameItsInputBack) {
    ClientApp& a = g_app;
    const bool tome = a.tome_open, welcomed = a.session.welcomed, touch = a.touch_preview[0];
    const bool drive = a.qa_act_drive;
    a.qa_act_drive = true;  // no real window to capture
    a.tome_open = false;
    a.session.welcomed = true;
    for (const bool touch_hud : {false, true}) {
        a.touch_preview[0] = touch_hud;
        a.tuner_open = true;
        a.mouse_locked = false;
        a.held.attack_held = true;
        TunerRun r;
        r.app = &a;
        r.frame();
        const ImGuiWindow* w = ImGui::FindWindowByName(kTunerTitle);
        ASSERT_NE(w, nullptr);
        // The title bar's close box: one font size square, a frame padding
        // in from the right edge.
        const ImGuiStyle& st = ImGui::GetStyle();
        const float font = ImGui::GetFontSize();
        const ImVec2 box(w->Pos.x + w->Size.x - st.FramePadding.x - font * 0.5f, w->Pos.y + st.FramePadding.y + font * 0.5f);
        r.frame(box);
        r.frame(box, true);
        r.frame(box);
        ImGui::GetIO().MouseDown[0] = false;
        EXPECT_FALSE(a.tuner_open) << touch_hud;
        EXPECT_FALSE(a.held.attack_held) << touch_hud;
        EXPECT_EQ(a.mouse_locked, !touch_hud) << touch_hud;
    }
    a.tuner_open = a.mouse_locked = false;
    a.tome_open = tome;
    a.session.welcomed = welcomed;
    a.touch_preview[0] = touch;
    a.qa_act_drive = drive;
}

}  // namespace
}  // namespace tw::qa
