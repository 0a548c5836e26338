// The HUD's CPU time per frame in a headless UI context (no GPU, no window),
// two ways, each with the UI's own render of the draw lists and the ratio to
// the 16.67 ms of a 60 Hz frame:
// - the whole composer over the application object with a snapshot of 96
//   warriors in view (labels and tags, reticle, feed, status column,
//   banners, prompts, doll, vitals, action bar);
// - the sections of the HUD folder alone: 96 heads through the
//   world-to-screen rule, the raid boss walk over their records, the feed,
//   the status line, the corner tabs, five pinned quest cards, the header
//   banners, the weapon tip and the carried-materials line.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <vector>

#include "client/hud/corner_readouts.h"
#include "client/hud/hud_frame.h"
#include "client/hud/top_banners.h"
#include "client/main/client_app.h"
#include "client/main/frame_ui.h"
#include "client/world/camera_matrices.h"

namespace {

// Times two loops, one over hand-picked HUD sections and one over the whole composer, each
// iteration bracketed by ImGui::NewFrame and ImGui::Render. The input is built once before the
// clock starts: a constant scene for the sections, the global application object for the composer.
// Each benchmark function creates its own ImGui context, sets the display size, time step and font
// atlas before the first frame, and destroys the context after reading its counters. The counters
// come from a steady clock around the loop, so they are mean wall time per iteration.
constexpr double kFrameBudget_ms = 1000.0 / 60.0;
constexpr int kWarriors = 96;

// The section loop only reads this. The corner tabs and header inputs take the keymap by pointer,
// so the scene has to outlive the loop.
struct Scene {
    tw::Mat4 view_proj = tw::Mat4::identity();
    std::vector<tw::Vec3> heads;
    std::vector<tw::hud::BossRecord> records;
    std::deque<tw::FeedEntry> feed;
    tw::QuestSyncMsg quests;
    tw::input::Keymap keymap;
};

Scene make_scene() {
    Scene s;
    s.view_proj[15] = 0.0f;
    // Every head has z of at least 1, so w stays positive, and dividing by it keeps x and y within
    // -1 to 1. Head 0 has x = -0.96 and z = 1, giving -0.96; head 95 has x = 0.94 and z = 5.75,
    // giving about 0.16.
    s.view_proj[11] = 1.0f;  // w = z
    for (int i = 0; i < kWarriors; ++i) {
        const float f = static_cast<float>(i);
        s.heads.push_back({(f - 48.0f) * 0.02f, 0.1f * static_cast<float>(i % 7) - 0.3f, 1.0f + 0.05f * f});
        // Only the last record differs in its first field, so a front-to-back search matching on
        // the 7 has to pass the other 95 records.
        s.records.push_back({static_cast<uint8_t>(i == kWarriors - 1 ? 7 : 0), 0, 300.0f, 0, 0});
    }
    for (const char* line : {"Connected to 127.0.0.1:7777", "Quick-drew belt sidearm!", "BLADE CLASH! Clash-Combo window ready!"})
        tw::hud::push_feed_entry(s.feed, line, ImVec4(0.5f, 0.9f, 0.6f, 1.0f));
    for (uint32_t id = 1; id <= 5; ++id) {
        tw::QuestGoalNet g;
        g.id = id;
        // Quest 2 alone is ready to turn in, so the tracker gets both statuses. Each id goes into
        // both lists, so every pinned id has its goal.
        g.status = id == 2 ? tw::kGoalStatusReadyToTurnIn : tw::kGoalStatusActive;
        s.quests.goals.push_back(g);
        s.quests.pinned.push_back(id);
    }
    return s;
}

void BM_HudFrame96Warriors(benchmark::State& state) {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Without a file name ImGui neither loads nor saves window settings, which keeps disk access
    // and earlier layouts out of the run.
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1360, 820);
    io.DeltaTime = 1.0f / 60.0f;
    io.Fonts->AddFontDefault();
    unsigned char* px = nullptr;
    int w = 0, h = 0;
    // Called for its side effect: it builds the font atlas, which a renderer backend would
    // otherwise do and which has to exist before NewFrame. The returned pixels and size are not
    // used.
    io.Fonts->GetTexDataAsAlpha8(&px, &w, &h);
    const Scene s = make_scene();
    tw::hud::HudGates gates;
    gates.has_snapshot = gates.has_local_combatant = true;
    gates.width = 1360;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        ImGui::NewFrame();
        const tw::hud::HudFrame f = tw::hud::begin_hud_frame(io.DisplaySize, true, tw::ArenaId::GraveyardHub, 12.5);
        const tw::hud::HudRows rows = tw::hud::hud_rows(gates);
        int shown = 0;
        for (const tw::Vec3& p : s.heads) {
            tw::hud::ScreenPoint sp;
            if (tw::hud::project_world_to_screen(s.view_proj, p, f.width, f.height, sp)) ++shown;
        }
        // Keeps the count observable, so the compiler cannot drop the projection loop.
        benchmark::DoNotOptimize(shown);
        benchmark::DoNotOptimize(tw::hud::first_living_boss(s.records));
        if (rows.has(tw::hud::HudRow::EventFeed)) tw::hud::draw_event_feed(f, s.feed, tw::hud::kFeedTopWithoutQa);
        // The returned value positions the next section: status line into corner tabs, corner tabs
        // into quest tracker. These three calls cannot be reordered.
        const float status = tw::hud::draw_status_line(f, {tw::ArenaId::GraveyardHub, 16.7f, 35, 3}, 10.0f);
        const float tabs = tw::hud::draw_corner_tabs(f, {&s.keymap, false, false, 0, false}, status);
        tw::hud::draw_quest_tracker(f, true, s.quests, s.keymap, tabs);
        tw::hud::HeaderInputs in;
        in.welcomed = in.has_snapshot = true;
        in.keymap = &s.keymap;
        in.outlaw = 1;
        in.bounty_gold = 250;
        in.match_phase = 1;
        in.result_seconds = 3.0f;
        in.result_title = "EXTRACTED WITH SPOILS";
        tw::hud::draw_top_banners(f, in);
        tw::hud::draw_weapon_tip(f, {false, 0.4f, "Zweihander (2H)  -  [R] Toggle Half-Sword", false});
        tw::hud::draw_carried_materials(f, 12, 3, 1, s.keymap);
        // Closes the frame and assembles the draw data on the CPU. It lies inside the timed loop,
        // so that cost is part of the result.
        ImGui::Render();
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    state.counters["ms_per_frame"] = ms / static_cast<double>(state.iterations());
    // A mean of 1.67 ms per iteration gives about 0.1 here, a tenth of the frame.
    state.counters["ratio_to_60hz"] = ms / static_cast<double>(state.iterations()) / kFrameBudget_ms;
    ImGui::DestroyContext();
}
BENCHMARK(BM_HudFrame96Warriors)->Unit(benchmark::kMicrosecond);

// The application as a welcomed session sees 96 warriors in a ring ahead.
void stage_app(tw::ClientApp& a) {
    a.tome_open = false;
    a.session.welcomed = true;
    // Matches the first combatant below, whose entity id is 0 + 1; the predicted state is copied
    // from that same entry, so the local player is one of the 96.
    a.session.entity_id = 1;
    a.session.pred.valid = true;
    a.session.current.held = true;
    auto& combatants = a.session.current.snapshot.combatants;
    // The application object is global and the benchmark function may be entered more than once,
    // so the list is emptied to stay at 96 entries.
    combatants.clear();
    for (int i = 0; i < kWarriors; ++i) {
        tw::CombatantState c;
        c.entity_id = static_cast<uint64_t>(i + 1);
        c.player_id = static_cast<uint64_t>(i + 100);
        const float f = static_cast<float>(i);
        // x runs from -12 to 11.75 while z cycles through 24 depths from -6 to -10.6. Warrior 25
        // stands at x = -5.75, z = -6.2.
        c.pos = {-12.0f + 0.25f * f, 0.0f, -6.0f - 0.2f * static_cast<float>(i % 24)};
        std::snprintf(c.name, sizeof c.name, "Warrior %d", i);
        c.hp = 40.0f + static_cast<float>(i % 60);
        combatants.push_back(c);
    }
    a.session.pred.state = combatants.front();
    // The 1360 and 820 repeat the display size the benchmark sets; change them together, or the
    // projection and the UI disagree on the screen.
    a.world.matrices = tw::build_camera_matrices({0.0f, 2.0f, 6.0f}, {0.0f, 1.0f, -6.0f}, 70.0f, 1360, 820, 400.0f,
                                                 false, false);
    for (const char* line : {"Connected to 127.0.0.1:7777", "Quick-drew belt sidearm!"})
        tw::hud::push_feed_entry(a.feed, line, ImVec4(0.5f, 0.9f, 0.6f, 1.0f));
}

void BM_HudComposer96Warriors(benchmark::State& state) {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1360, 820);
    io.DeltaTime = 1.0f / 60.0f;
    io.Fonts->AddFontDefault();
    unsigned char* px = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsAlpha8(&px, &w, &h);
    tw::ClientApp& a = tw::g_app;
    stage_app(a);
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        ImGui::NewFrame();
        tw::run_frame_ui_pass(tw::g_app);
        ImGui::Render();
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    state.counters["ms_per_frame"] = ms / static_cast<double>(state.iterations());
    state.counters["ratio_to_60hz"] = ms / static_cast<double>(state.iterations()) / kFrameBudget_ms;
    // Read after the last Render and before the context goes away. The list is restarted each
    // frame, so this is the last frame's vertex count, not a sum.
    state.counters["bg_vertices"] = static_cast<double>(ImGui::GetBackgroundDrawList()->VtxBuffer.Size);
    ImGui::DestroyContext();
}
BENCHMARK(BM_HudComposer96Warriors)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
