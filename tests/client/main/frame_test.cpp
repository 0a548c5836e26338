#include "client/audio/audio_mixer.h"
#include "client/audio/support/mixer_reset.h"
#include "client/main/frame.h"
#include "shared/protocol/snapshot_set_pieces.h"


#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <memory>
#include <vector>

namespace tw {
namespace {

TEST(FrameHead, StepIsClampedAndAStallAddsATenth) {
    EXPECT_DOUBLE_EQ(clamp_frame_step(2.0), 0.1);
    EXPECT_DOUBLE_EQ(clamp_frame_step(0.0), 0.0005);
    EXPECT_DOUBLE_EQ(clamp_frame_step(0.016), 0.016);
    EXPECT_DOUBLE_EQ(clamp_frame_step(std::numeric_limits<double>::quiet_NaN()), 0.1);
    ClientApp a;
    a.update_check_requested = true;  // no background work in this test
    a.next_asset_sync_time = 1e9;
    run_frame_head(a, 1'000'000'000, 2.0);
    EXPECT_DOUBLE_EQ(a.client_clock, 0.1);
    EXPECT_EQ(a.profiler.frames, 0u);  // no previous frame to close
    run_frame_head(a, 3'000'000'000, 2.0);
    EXPECT_DOUBLE_EQ(a.client_clock, 0.2);
    EXPECT_EQ(a.profiler.frames, 1u);
    EXPECT_EQ(a.profiler.hitches_25, 1u);
}

// The input phase's timer (the frame's simulation phase, and the first mark
// of the frame's breakdown) runs from the frame head's own clock reading:
// the head's work (the QA polls, a sync thread joined) and the device input
// count to it, not to the world build after it.
TEST(FrameHead, TheInputPhaseTimerRunsFromTheHeadsReading) {
    ClientApp a;
    a.update_check_requested = true;  // no background work in this test
    a.next_asset_sync_time = 1e9;
    constexpr int64_t kHead_ns = 7'000'000'000;
    run_frame_head(a, kHead_ns, 1.0 / 60.0);
    EXPECT_FLOAT_EQ(input_phase_ms(a, kHead_ns + 4'500'000), 4.5f);
    EXPECT_FLOAT_EQ(input_phase_ms(a, kHead_ns - 1'000), 0.0f) << "a reading before the head's is no time";
    run_frame_head(a, kHead_ns + 20'000'000, 1.0 / 60.0);
    EXPECT_FLOAT_EQ(input_phase_ms(a, kHead_ns + 21'000'000), 1.0f) << "each frame from its own head";
}

// A software renderer presents a frame every 1.55 s. The frame step stays
// clamped to a tenth (the clock and the governor see 0.1 s), but the frame
// time the status line and the agent state show is the presented one: 0.6
// frames a second, not 10. At 60 frames a second both agree.
TEST(FrameHead, TheShownFrameTimeIsThePresentedOneWhileTheStepStaysClamped) {
    ClientApp a;
    a.update_check_requested = true;
    a.next_asset_sync_time = 1e9;
    EXPECT_FLOAT_EQ(a.frame_ms, 16.67f);  // nothing presented yet
    constexpr int64_t kSlow_ns = 1'550'000'000;
    int64_t now = 1'000'000'000;
    constexpr int kSlowFrames = 40;
    for (int i = 0; i < kSlowFrames; ++i) {
        now += kSlow_ns;
        run_frame_head(a, now, 1.55);
    }
    EXPECT_NEAR(a.client_clock, 0.1 * kSlowFrames, 1e-9);
    EXPECT_LE(a.fps_governor.smoothed_ms, 100.0f + 1e-3f);  // the governor is fed the clamped step
    EXPECT_NEAR(a.frame_ms, 1550.0f, 1.0f);
    EXPECT_NEAR(1000.0f / a.frame_ms, 0.645f, 0.01f);
    constexpr int64_t kFast_ns = 16'666'667;
    for (int i = 0; i < 64; ++i) {
        now += kFast_ns;
        run_frame_head(a, now, 1.0 / 60.0);
    }
    EXPECT_NEAR(a.frame_ms, 16.667f, 0.01f);
}

// The heap's freed pages are looked at every five seconds of real time,
// whatever the frame rate: a software renderer presenting a frame every
// 1.55 s gets a look every fourth frame (on the clamped client clock, which
// reaches 4 s in that minute, it would get one look in all), and at 60 frames
// a second there is still no more than one look in five seconds.
TEST(FrameHead, TheFreeHeapIsLookedAtEveryFiveSecondsOfRealTime) {
    struct Row {
        int64_t frame_ns;
        int frames;
        unsigned long long min_checks, max_checks;
    };
    for (const Row& r : {Row{1'550'000'000, 40, 10, 13}, Row{16'666'667, 600, 2, 3}}) {
        ClientApp a;
        a.update_check_requested = true;
        a.next_asset_sync_time = 1e9;
        int64_t now = 1'000'000'000;
        for (int i = 0; i < r.frames; ++i) {
            now += r.frame_ns;
            run_frame_head(a, now, static_cast<double>(r.frame_ns) / 1e9);
        }
        EXPECT_GE(a.free_heap_release.checks, r.min_checks) << r.frame_ns;
        EXPECT_LE(a.free_heap_release.checks, r.max_checks) << r.frame_ns;
    }
}

// On a loaded machine every frame takes 0.5 s: the client clock advances a
// tenth a frame, but the server walks the warrior for the whole half second
// on its latest input. The walk script (a run without captures) and the
// captures (a run without a script) follow the real time since the welcome,
// so the script lets go of forward and strafes after 2.5 s of it, and the
// first capture comes at 5 s, not 25.
TEST(FrameHead, TheScriptAndTheCapturesFollowRealTimeSinceTheWelcome) {
    ClientApp walk, shots;
    walk.control_script = ControlScript::Walk;
    walk.script_seconds = 20;
    shots.capture_at_s = {5.0, 6.0};
    TimedSnapshot drawn;
    shots.playout.drawn = &drawn;
    constexpr int64_t kHalfSecond_ns = 500'000'000;
    int64_t now = 7 * kHalfSecond_ns;
    for (ClientApp* a : {&walk, &shots}) {
        a->update_check_requested = true;
        a->next_asset_sync_time = 1e9;
        run_frame_head(*a, now, 0.5);
        run_input_phase(*a, 0.5);  // not welcomed yet: nothing is timed
        EXPECT_LT(automation_seconds(*a), 0.0);
        EXPECT_FALSE(world_capture_due(*a));
        a->session.welcomed = true;
    }
    struct Row {
        int frame;  // half seconds after the welcome
        bool forward, right, capture;
    };
    for (const Row& r : {Row{0, true, false, false}, Row{4, true, false, false}, Row{6, false, true, false},
                         Row{9, true, false, false}, Row{10, true, false, true}}) {
        while (automation_seconds(walk) < 0.5 * r.frame) {
            now += kHalfSecond_ns;
            for (ClientApp* a : {&walk, &shots}) {
                run_frame_head(*a, now, 0.5);
                run_input_phase(*a, 0.5);
            }
        }
        EXPECT_DOUBLE_EQ(automation_seconds(walk), 0.5 * r.frame);
        EXPECT_NEAR(walk.client_clock - walk.welcomed_at_s, 0.1 * r.frame, 1e-9);
        EXPECT_EQ(walk.held.forward, r.forward) << r.frame;
        EXPECT_EQ(walk.held.right, r.right) << r.frame;
        EXPECT_EQ(world_capture_due(shots), r.capture) << r.frame;
    }
}

// Under the walk script, frames seconds apart: the first capture waits for
// two frames in a row with the own warrior out of its rising shot and
// another warrior drawn; the walk starts at it; the second waits until the
// drawn snapshot is a second of server time past the newest one known at the
// first, however much real time has passed.
TEST(FrameHead, UnderTheWalkTheCapturesWaitForASettledWorldAndASecondOfServerTime) {
    ClientApp a;
    a.update_check_requested = true;
    a.next_asset_sync_time = 1e9;
    a.control_script = ControlScript::Walk;
    a.script_seconds = 20;
    a.capture_at_s = {3.0, 6.0};
    a.session.welcomed = true;
    TimedSnapshot drawn;
    a.playout.drawn = &drawn;
    a.session.current.held = true;
    constexpr int64_t kSecond_ns = 1'000'000'000;
    int64_t now = 10 * kSecond_ns;
    const auto frame = [&](uint32_t drawn_tick, uint32_t newest_tick) {
        now += kSecond_ns;
        run_frame_head(a, now, 1.0);
        run_input_phase(a, 1.0);
        drawn.snapshot.tick = drawn_tick;
        a.session.current.snapshot.tick = newest_tick;
    };
    for (int i = 0; i < 4; ++i) frame(100, 110);  // the welcome, then 3 s
    struct Ready {
        const char* what;
        bool own_drawn;
        CombatPhase phase;
        int warriors;
        bool due;
    };
    for (const Ready& r : std::initializer_list<Ready>{
             {"rising", true, CombatPhase::RisingFromGrave, 9, false},
             {"settled once", true, CombatPhase::Ready, 9, false},
             {"alone", true, CombatPhase::Ready, 1, false},
             {"settled once more", true, CombatPhase::Ready, 9, false},
             {"settled twice", true, CombatPhase::Ready, 9, true},
         }) {
        frame(200, 210);
        EXPECT_FALSE(a.held.forward) << r.what;  // the walk waits for the first capture
        note_capture_readiness(a, r.own_drawn, r.phase, r.warriors);
        frame(200, 210);
        EXPECT_EQ(world_capture_due(a), r.due) << r.what;
    }
    note_world_capture(a);
    const double first_s = automation_seconds(a);
    EXPECT_EQ(a.last_capture_tick, 210u);
    frame(230, 240);
    EXPECT_DOUBLE_EQ(script_seconds_now(a), automation_seconds(a) - first_s);
    EXPECT_TRUE(a.held.forward);  // the walk's first second
    note_capture_readiness(a, true, CombatPhase::Ready, 9);
    frame(269, 300);
    EXPECT_GE(automation_seconds(a), 6.0);
    EXPECT_FALSE(world_capture_due(a)) << "59 ticks past the newest at the first capture";
    frame(270, 300);
    EXPECT_TRUE(world_capture_due(a));
}

// "--capture-at 0" is due at the welcome, but the welcome comes before the
// first snapshot: the capture waits until a snapshot is drawn.
TEST(FrameHead, ACaptureWaitsForTheFirstDrawnSnapshot) {
    ClientApp a;
    a.update_check_requested = true;
    a.next_asset_sync_time = 1e9;
    a.capture_at_s = {0.0};
    a.session.welcomed = true;
    constexpr int64_t kSecond_ns = 1'000'000'000;
    run_frame_head(a, 5 * kSecond_ns, 1.0);
    run_input_phase(a, 1.0);
    run_frame_head(a, 6 * kSecond_ns, 1.0);
    ASSERT_GE(automation_seconds(a), 0.0);
    EXPECT_FALSE(world_capture_due(a)) << "welcomed, nothing drawn yet";
    TimedSnapshot drawn;
    drawn.snapshot.tick = 1;
    a.playout.drawn = &drawn;
    EXPECT_TRUE(world_capture_due(a));
}

// The world frame draws third person from the start, first person once
// toggled, never third person in VR.
TEST(FrameWorld, TheWorldIsDrawnWithTheChosenCamera) {
    struct Case {
        const char* name;
        bool toggled_off, vr;
        bool third;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"start", false, false, true},
             {"toggled to first person", true, false, false},
             {"VR preview", false, true, false},
         }) {
        ClientApp a;
        if (c.toggled_off) a.third_person = !a.third_person;
        a.vr_stereo_preview = c.vr;
        const bool drawn = world_frame_inputs(a, 1.0 / 60.0).third_person;
        EXPECT_EQ(drawn, c.third) << c.name;
    }
}

// The world frame is told to draw the sea-chart scroll on the own shield
// forearm exactly while the chart is held; the combatant pass draws it
// only in VR.
TEST(FrameWorld, TheHeldSeaChartReachesTheWorldFrame) {
    for (const bool vr : {false, true})
        for (const bool held : {false, true}) {
            ClientApp a;
            a.vr_stereo_preview = vr;
            a.vr_hold_seachart = held;
            const WorldFrameInputs w = world_frame_inputs(a, 1.0 / 60.0);
            EXPECT_EQ(w.vr, vr);
            EXPECT_EQ(w.vr_seachart, held) << vr;
        }
}

// The wardrobe's PvP readability switch is the application's: the tome's
// wardrobe is handed it (so it offers the checkbox), and the world frame
// draws other warriors without their cosmetics while it is on.
TEST(FrameWorld, TheReadabilitySwitchReachesTheWardrobeAndTheWorldFrame) {
    for (const bool on : {false, true}) {
        ClientApp a;
        a.pvp_hide_enemy_vanity = on;
        EXPECT_EQ(world_frame_inputs(a, 1.0 / 60.0).hide_other_cosmetics, on);
        EXPECT_EQ(tome_host_refs(a).pvp_hide_enemy_vanity, &a.pvp_hide_enemy_vanity);
    }
}

// The world frame hears of the latest snapshot's pit covers (its floor-door
// byte, 0 before any snapshot) and of the playout pair's interval.
TEST(FrameWorld, ThePitCoversAndThePairIntervalReachTheWorldFrame) {
    ClientApp a;
    EXPECT_EQ(world_frame_inputs(a, 1.0 / 60.0).colosseum_pit, 0);
    EXPECT_FLOAT_EQ(world_frame_inputs(a, 1.0 / 60.0).pair_interval_s, 1.0f / 60.0f);
    ColosseumSnapshotView v;
    v.floor_doors = 200;
    v.water_level = 9;
    pack_colosseum_view(v, a.session.current.snapshot.structure_values);
    a.session.current.held = true;
    a.session.playout.pair_interval_s = 0.05;
    const WorldFrameInputs w = world_frame_inputs(a, 1.0 / 60.0);
    EXPECT_EQ(w.colosseum_pit, 200);
    EXPECT_FLOAT_EQ(w.pair_interval_s, 0.05f);
}

// The VR forearm gauge hears of the match's full health from the welcome's
// anatomy profile, as the flat HUD's vitals bar does (a value that is not a
// number reads as the default 100 for both).
TEST(FrameWorld, TheMatchsFullHealthReachesTheWorldFrame) {
    ClientApp a;
    EXPECT_FLOAT_EQ(world_frame_inputs(a, 1.0 / 60.0).max_health, 100.0f);
    a.session.anatomy.anatomy_scalar_a = 250.0f;
    EXPECT_FLOAT_EQ(world_frame_inputs(a, 1.0 / 60.0).max_health, 250.0f);
    a.session.anatomy.anatomy_scalar_a = std::nanf("");
    EXPECT_FLOAT_EQ(world_frame_inputs(a, 1.0 / 60.0).max_health, 100.0f);
}

// The player's colour grade ("gfx_technicolor") reaches the window's
// composite: the frame hands the setting to the world frame, and the world
// frame to the passes.
TEST(FrameWorld, TheTechnicolorSettingReachesTheComposite) {
    for (const bool on : {false, true}) {
        ClientApp a;
        a.graphics.technicolor = on;
        const WorldFrameInputs w = world_frame_inputs(a, 1.0 / 60.0);
        EXPECT_EQ(w.technicolor, on);
        EXPECT_EQ(world_pass_inputs(a.world, w, a.render).technicolor, on);
    }
}

TEST(FrameHead, TierProfileRows) {
    EXPECT_STREQ(tier_profile_for(0).name, "Low");
    EXPECT_FLOAT_EQ(tier_profile_for(0).render_scale, 0.7f);
    EXPECT_EQ(tier_profile_for(1).shadow_map_px, 1024);
    EXPECT_EQ(tier_profile_for(1).filter_taps, 4);
    EXPECT_EQ(tier_profile_for(2).msaa_samples, 4);
    EXPECT_TRUE(tier_profile_for(2).high_and_above);
    EXPECT_FALSE(tier_profile_for(2).ultra_features[0]);
    EXPECT_STREQ(tier_profile_for(3).name, "Ultra");
    EXPECT_EQ(tier_profile_for(3).filter_taps, 9);
    EXPECT_STREQ(tier_profile_for(7).name, "Ultra");
    EXPECT_STREQ(tier_profile_for(-1).name, "Ultra");
}

TEST(FrameHead, SafeAreaLimits) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case { float l, t, r, b, w, h; bool touch; SafeAreaInsets want; };
    for (const Case& c : std::initializer_list<Case>{
             {0, 0, 0, 0, 1000, 800, true, {32, 0, 32, 12}},
             {0, 0, 0, 0, 100, 800, true, {14, 0, 14, 12}},
             {0, 0, 0, 0, 1000, 800, false, {0, 0, 0, 0}},
             {-5, inf, std::nanf(""), 500, 1000, 800, false, {0, 0, 0, 96}},
             {50, 10, 50, 10, 0, 0, false, {0, 0, 0, 0}},
         }) {
        const SafeAreaInsets s = limit_safe_area(c.l, c.t, c.r, c.b, c.w, c.h, c.touch);
        EXPECT_FLOAT_EQ(s.left, c.want.left);
        EXPECT_FLOAT_EQ(s.top, c.want.top);
        EXPECT_FLOAT_EQ(s.right, c.want.right);
        EXPECT_FLOAT_EQ(s.bottom, c.want.bottom);
    }
}

TEST(InputPhase, NoMessageWithoutASessionAndTheBacklogIsDropped) {
    ClientApp a;
    EXPECT_EQ(run_input_phase(a, 0.3), 0);  // not welcomed: the ticks are dropped
    EXPECT_EQ(a.session.input_accumulator_s, 0.0);
    EXPECT_EQ(a.session.next_input_seq, 1u);
}

TEST(InputPhase, HeldControlsFollowTheRoutingAndTheMouseTurnsTheAim) {
    ClientApp a;
    a.tome_open = false;  // the lobby holds the input until a session starts
    a.held.forward = a.held.left = true;
    a.sprint_held = true;
    a.session.pred.aim_initialised = true;
    a.session.pred.aim_yaw = 1.0f;
    a.session.pred.aim_pitch = 0.0f;
    a.aim_yaw = 0.25f;  // the mouse turned by 0.25 and 2.0 since the start
    a.aim_pitch = 2.0f;
    sync_held_controls(a);
    EXPECT_TRUE(a.held.forward);
    EXPECT_TRUE(a.held.sprint);
    EXPECT_FLOAT_EQ(a.session.pred.aim_yaw, 1.25f);
    EXPECT_FLOAT_EQ(a.session.pred.aim_pitch, kPitchLimit_rad);
    sync_held_controls(a);  // no further mouse movement: no further turn
    EXPECT_FLOAT_EQ(a.session.pred.aim_yaw, 1.25f);
    a.chat_focused = true;  // the chat line takes the input: the movement keys are let go
    sync_held_controls(a);
    EXPECT_TRUE(a.held.input_blocked);
    EXPECT_TRUE(a.held.typing);
    EXPECT_FALSE(a.held.forward);
    EXPECT_FALSE(a.held.left);
}

// The command view and the steward's overhead view take the input as a
// window does: the warrior stands while either is up, and walks again once
// it is closed.
TEST(InputPhase, TheOverheadViewsHoldTheWarriorStill) {
    struct Case {
        const char* name;
        bool ClientApp::*view;
    };
    for (const Case& c : {Case{"command view", &ClientApp::rts_view}, Case{"steward view", &ClientApp::steward_view}}) {
        ClientApp a;
        a.tome_open = false;
        a.held.forward = true;
        a.*c.view = true;
        sync_held_controls(a);
        EXPECT_TRUE(a.held.input_blocked) << c.name;
        EXPECT_FALSE(a.held.forward) << c.name;
        a.*c.view = false;
        sync_held_controls(a);
        EXPECT_FALSE(a.held.input_blocked) << c.name;
    }
}

// The steward view pans when the pointer rests at the window's edge, but not
// while a marquee is dragged (its corner near the edge would slide the
// island out from under it).
TEST(InputPhase, TheStewardViewsEdgePanWaitsForTheMarquee) {
    for (const bool dragging : {false, true}) {
        ClientApp a;
        a.session.welcomed = true;
        a.session.tuning.arena = ArenaId::GuildFortress;
        ASSERT_EQ(session_current_arena(a.session), ArenaId::GuildFortress);
        a.session.current.held = true;
        a.session.current.snapshot.has_personal_island = 1;
        a.steward_view = true;
        a.steward_focus = {0.0f, 0.0f, 0.0f};
        a.mouse_x_pt = 5.0f;  // against the left edge
        a.mouse_y_pt = 300.0f;
        a.steward.marquee.active = dragging;
        step_steward_view(a, 0.5);
        EXPECT_EQ(a.steward_focus.x < -0.01f, !dragging) << (dragging ? "dragging" : "not dragging");
        EXPECT_TRUE(a.steward_view);
    }
}

// The steward view holds only over an island the snapshot carries: the guild
// fortress or a personal island, held, with its island block; anywhere else
// it is let go.
TEST(InputPhase, TheStewardViewHoldsOnlyOverAHeldIsland) {
    struct Case {
        ArenaId arena;
        bool held;
        uint8_t island;
        bool stays;
    };
    const Case cases[] = {{ArenaId::GuildFortress, true, 1, true},  {ArenaId::PersonalIsland, true, 1, true},
                          {ArenaId::GraveyardHub, true, 1, false},  {ArenaId::PersonalIsland, false, 1, false},
                          {ArenaId::PersonalIsland, true, 0, false}};
    for (const Case& c : cases) {
        ClientApp a;
        a.session.welcomed = true;
        a.session.tuning.arena = c.arena;
        ASSERT_EQ(session_current_arena(a.session), c.arena);
        a.session.current.held = c.held;
        a.session.current.snapshot.has_personal_island = c.island;
        a.steward_view = true;
        step_steward_view(a, 0.1);
        EXPECT_EQ(a.steward_view, c.stays) << static_cast<int>(c.arena) << " held " << c.held << " island "
                                           << static_cast<int>(c.island);
    }
}

// The move keys pan the steward view along the ground: forward is -z, right
// is +x, and opposite keys held together cancel.
TEST(InputPhase, TheStewardViewsMoveKeysPanIt) {
    struct Case {
        std::vector<input::GameActionId> held;
        int sx, sz;  // the expected sign of the focus's move
    };
    using G = input::GameActionId;
    const Case cases[] = {{{G::MoveForward}, 0, -1}, {{G::MoveBack}, 0, 1},  {{G::MoveRight}, 1, 0},
                          {{G::MoveLeft}, -1, 0},    {{G::MoveForward, G::MoveBack}, 0, 0}};
    for (const Case& c : cases) {
        ClientApp a;
        a.session.welcomed = true;
        a.session.tuning.arena = ArenaId::GuildFortress;
        a.session.current.held = true;
        a.session.current.snapshot.has_personal_island = 1;
        a.steward_view = true;
        a.steward_focus = {0.0f, 0.0f, 0.0f};
        a.steward.marquee.active = true;  // the window's edges leave the view alone
        for (const G id : c.held) a.held_input.set_chord(a.keymap.of(id).primary, true);
        step_steward_view(a, 0.5);
        const auto sign = [](float v) { return v > 0.01f ? 1 : (v < -0.01f ? -1 : 0); };
        EXPECT_EQ(sign(a.steward_focus.x), c.sx) << static_cast<int>(c.held.front());
        EXPECT_EQ(sign(a.steward_focus.z), c.sz) << static_cast<int>(c.held.front());
    }
}

// Alt held is the alternate-attack modifier: the next input carries bit
// 0x400, and lets it go once Alt is released.
TEST(InputPhase, AltHeldSendsTheAlternateAttackModifier) {
    ClientApp a;
    a.tome_open = false;
    a.alt_held = true;
    sync_held_controls(a);
    run_one_input_tick(a.session, a.held);
    EXPECT_NE(a.session.history[1].input.buttons & kButtonAltModifier, 0);
    a.alt_held = false;
    sync_held_controls(a);
    run_one_input_tick(a.session, a.held);
    EXPECT_EQ(a.session.history[2].input.buttons & kButtonAltModifier, 0);
}

// The controller's Back, held and bound to nothing, is the same modifier:
// either Alt sets bit 0x400 of the next input, neither clears it.
TEST(InputPhase, TheControllersBackHeldSendsTheAlternateAttackModifierToo) {
    struct Case {
        bool keyboard_alt, pad_back;
        bool sent;
    };
    for (const Case c : {Case{false, false, false}, Case{true, false, true}, Case{false, true, true},
                         Case{true, true, true}}) {
        ClientApp a;
        a.tome_open = false;
        a.alt_held = c.keyboard_alt;
        a.pad_back_held = c.pad_back;
        sync_held_controls(a);
        run_one_input_tick(a.session, a.held);
        EXPECT_EQ((a.session.history[1].input.buttons & kButtonAltModifier) != 0, c.sent)
            << "keyboard " << c.keyboard_alt << " pad " << c.pad_back;
    }
}

TEST(Governor, ChosenTierWithoutTheSwitchAndStepsWithIt) {
    AutoFpsGovernor g;
    GraphicsSettings s;
    s.gfx_tier = 3;
    EXPECT_EQ(g.update(0.05f, s).tier, 3);
    s.gfx_autofps = true;
    GovernorResult r;
    for (int i = 0; i < 200; ++i) r = g.update(0.05f, s);  // 10 s of 50 ms frames: scale, tier, scale, tier
    EXPECT_EQ(r.tier, 1);
    EXPECT_FLOAT_EQ(r.render_scale, 1.0f);
    for (int i = 0; i < 3000; ++i) r = g.update(0.010f, s);  // 30 s of fast frames: one step back per 10 s
    EXPECT_EQ(r.tier, 3);
    EXPECT_FLOAT_EQ(r.render_scale, 1.0f);
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

TEST(FrameHead, RenderDebugGuard) {
    struct Case { const char* name; bool pocket, solo, welcomed, sandbox, override_flag; const char* host; uint8_t caps; bool allowed; };
    for (const Case& c : std::initializer_list<Case>{
             {"lobby", false, false, false, false, false, "127.0.0.1", 0, false},
             {"pocket mode", true, false, false, false, false, "example.org", 0, true},
             {"solo on localhost before the welcome", false, true, false, false, false, "localhost", 0, true},
             {"solo on 127.0.0.2", false, true, false, false, false, "127.0.0.2", 0, false},
             {"solo welcomed by a sandbox", false, true, true, true, false, "127.0.0.1", 0, true},
             {"solo welcomed by a real server", false, true, true, false, false, "127.0.0.1", 0, false},
             {"override", false, false, true, false, true, "example.org", 0, true},
             {"observe capability", false, false, true, false, false, "example.org", 0x4, true},
             {"other capabilities", false, false, true, false, false, "example.org", 0x3, false},
         }) {
        ClientApp a;
        a.pocket_mode = c.pocket;
        a.session.solo = c.solo;
        a.session.welcomed = c.welcomed;
        a.session.sandbox = c.sandbox;
        a.geometry_inspection_override = c.override_flag;
        a.session.server_host = c.host;
        a.session.session_caps = c.caps;
        EXPECT_EQ(geometry_inspection_allowed(a), c.allowed) << c.name;
        // The frame head resets the views only when they are not allowed.
        a.render_debug.debug_view = 3;
        a.render_debug.layer_mask = 0x10;
        a.update_check_requested = true;
        a.next_asset_sync_time = 1e9;
        run_frame_head(a, 1, 0.016);
        EXPECT_EQ(a.render_debug.debug_view, c.allowed ? 3 : 0) << c.name;
        EXPECT_EQ(a.render_debug.layer_mask, c.allowed ? 0x10u : 0x7FFFu) << c.name;
    }
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

TEST(PocketTick, AWobbleSwingsBackAndComesToRestAtZero) {
    const std::vector<PlacedPocketToy> toys = starting_pocket_toys();
    std::vector<PocketToyJiggleState> w(toys.size());
    w[2].angle = 0.88f;  // the hanging skull
    w[2].attention_s = 0.05f;
    step_pocket_toy_jiggles(toys, w, 1.0 / 60.0);
    EXPECT_LT(w[2].angle, 0.88f);
    EXPECT_LT(w[2].angular_velocity, 0.0f);
    EXPECT_FLOAT_EQ(w[2].attention_s, 0.05f - 1.0f / 60.0f);
    for (int i = 0; i < 60 * 60 && (w[2].angle != 0.0f || w[2].angular_velocity != 0.0f); ++i)
        step_pocket_toy_jiggles(toys, w, 1.0 / 60.0);
    EXPECT_EQ(w[2].angle, 0.0f);
    EXPECT_EQ(w[2].angular_velocity, 0.0f);
    EXPECT_EQ(w[2].attention_s, 0.0f);
    EXPECT_EQ(w[0].angle, 0.0f);  // untouched toys stay at rest
}

TEST(PocketTick, StartingContentAndTheAnimation) {
    const auto toys = starting_pocket_toys();
    ASSERT_EQ(toys.size(), 8u);
    const auto jiggles = starting_pocket_jiggles(toys);
    ASSERT_EQ(jiggles.size(), 8u);
    EXPECT_EQ(jiggles[2].toy_id, 3u) << "each swing carries its toy's id";
    EXPECT_EQ(starting_pocket_companions()[0].name, "Marrow");
    EXPECT_EQ(starting_pocket_chat_lines().size(), 3u);
    EXPECT_FLOAT_EQ(pocket_toy_spec(PocketToyKind{2}).pendulum_length_m, 1.72f);
    EXPECT_FLOAT_EQ(pocket_toy_spec(PocketToyKind{9}).pendulum_length_m, 0.65f) << "above 7 reads row 0";
    ClientApp a;
    a.pocket_anim_progress = 0.0f;
    run_pocket_tick(a, 0.1);
    EXPECT_NEAR(a.pocket_anim_progress, 0.1f / 3.2f, 1e-6f);
    for (int i = 0; i < 40; ++i) run_pocket_tick(a, 0.1);
    EXPECT_FLOAT_EQ(a.pocket_anim_progress, -1.0f);
    // A pet's walk in through the grate: 3.2 s, then no walk.
    EXPECT_EQ(a.pocket_grate_reunion_progress, -1.0f);
    a.pocket_grate_reunion_progress = 0.0f;
    run_pocket_tick(a, 0.5);
    EXPECT_NEAR(a.pocket_grate_reunion_progress, 0.1f / 3.2f, 1e-6f) << "a frame counts at most 0.1 s";
    for (int i = 0; i < 31; ++i) run_pocket_tick(a, 0.1);
    EXPECT_EQ(a.pocket_grate_reunion_progress, -1.0f);
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// The timing breakdown the agent state shows for the last frame: the build
// runs from the frame's start to its uploads less the simulation inside
// it, and marks out of order give no negative time.
TEST(FrameTiming, TheBreakdownOfOneFrame) {
    struct Row {
        const char* name;
        float sim, uploads_at, hud_end_at, end_at;
        FrameTimingBreakdown want;
    };
    for (const Row& r : std::initializer_list<Row>{
             {"a world frame", 2.0f, 9.0f, 12.5f, 16.0f, {16.0f, 2.0f, 7.0f, 3.5f, 3.5f}},
             {"a lobby frame", 0.5f, 0.6f, 3.0f, 3.2f, {3.2f, 0.5f, 0.1f, 2.4f, 0.2f}},
             {"marks out of order", 4.0f, 3.0f, 2.0f, 1.0f, {1.0f, 4.0f, 0.0f, 0.0f, 0.0f}},
             {"a mark not a number", 1.0f, NAN, 2.0f, 3.0f, {3.0f, 1.0f, 0.0f, 0.0f, 1.0f}},
         }) {
        const FrameTimingBreakdown t = frame_timing_breakdown(r.sim, r.uploads_at, r.hud_end_at, r.end_at);
        EXPECT_FLOAT_EQ(t.total_ms, r.want.total_ms) << r.name;
        EXPECT_FLOAT_EQ(t.sim_ms, r.want.sim_ms) << r.name;
        EXPECT_FLOAT_EQ(t.build_ms, r.want.build_ms) << r.name;
        EXPECT_FLOAT_EQ(t.uploads_to_hud_ms, r.want.uploads_to_hud_ms) << r.name;
        EXPECT_FLOAT_EQ(t.submit_ms, r.want.submit_ms) << r.name;
    }
}

TEST(FrameCap, SleepsWhatIsLeftOfTheFrame) {
    struct Row {
        int fps;
        double elapsed, sleep;
    };
    const Row rows[] = {{60, 0.010, 1.0 / 60.0 - 0.010}, {60, 0.020, 0.0}, {0, 0.001, 0.0}, {30, 0.0, 1.0 / 30.0},
                        {60, -1.0, 1.0 / 60.0}};
    for (const Row& r : rows) EXPECT_NEAR(frame_cap_sleep_s(r.fps, r.elapsed), r.sleep, 1e-12) << r.fps << " " << r.elapsed;
    EXPECT_NEAR(frame_cap_sleep_s(60, 0.010) * 1000.0, 6.667, 0.001);  // about 6.7 ms after a 10 ms frame
}

// The cap sleeps only for a wait above 0.8 ms and below 250 ms: a frame that
// ends 0.7 ms early is not put to sleep, and no sleep of a quarter second or
// more is ever asked for.
// The pocket companion at 30 frames a second: a frame ending 10 ms after
// the last deadline sleeps the other 23.3 ms and moves the deadline to its
// end; a late frame starts afresh; a rate outside 1..59 paces nothing.
TEST(FrameCap, ThePocketCompanionKeepsItsOwnRate) {
    PocketPacing p;
    EXPECT_EQ(pocket_frame_sleep_s(p, 30, 100.0), 0.0);  // the first frame sets the deadline
    EXPECT_DOUBLE_EQ(p.deadline_s, 100.0);
    EXPECT_EQ(p.paced_frames, 1u);
    EXPECT_NEAR(pocket_frame_sleep_s(p, 30, 100.010), 1.0 / 30.0 - 0.010, 1e-9);
    EXPECT_NEAR(p.deadline_s, 100.0 + 1.0 / 30.0, 1e-9);
    EXPECT_EQ(p.paced_frames, 2u);
    EXPECT_EQ(pocket_frame_sleep_s(p, 30, 100.2), 0.0);  // late: afresh
    EXPECT_DOUBLE_EQ(p.deadline_s, 100.2);
    EXPECT_EQ(pocket_frame_sleep_s(p, 30, 100.2 + 1.0 / 30.0 - 0.0004), 0.0);  // 0.4 ms left: no sleep
    EXPECT_EQ(p.paced_frames, 4u);
    PocketPacing off;
    EXPECT_EQ(pocket_frame_sleep_s(off, 60, 5.0), 0.0);
    EXPECT_EQ(pocket_frame_sleep_s(off, 60, 5.001), 0.0);
    EXPECT_DOUBLE_EQ(off.deadline_s, 5.001);
    EXPECT_EQ(off.paced_frames, 0u);
}

TEST(FrameCap, SleepsOnlyBetweenNearlyOneMillisecondAndAQuarterSecond) {
    struct Row {
        int fps;
        double elapsed, sleep;
    };
    const Row rows[] = {{60, 1.0 / 60.0 - 0.0007, 0.0},
                        {60, 1.0 / 60.0 - 0.0009, 0.0009},
                        {5, 0.0, 0.2},
                        {4, 0.0, 0.0},  // a 250 ms wait: over the bound
                        {60, NAN, 0.0}};
    for (const Row& r : rows) EXPECT_NEAR(frame_cap_sleep_s(r.fps, r.elapsed), r.sleep, 1e-9) << r.fps << " " << r.elapsed;
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

TEST(OwnSounds, QueuedCuesReachTheSoundEngineOnceAndAFaintHissIsSilent) {
    ClientApp a;
    init_offline_for_test(a.sfx);
    audio::AudioState& st = audio::audio_state();
    audio::reset_mixer_for_test(st);
    const auto voices = [&st](VoiceType type) {
        int n = 0;
        for (const SfxVoice& v : st.voices) n += v.active && v.type == type ? 1 : 0;
        return n;
    };
    const auto cue = [](SoundCueKind kind, float strength) {
        SoundCue c;
        c.kind = kind;
        c.strength = strength;
        return c;
    };
    a.session.sound_cues.push(cue(SoundCueKind::SlingWhirl, 0.0f));
    a.session.sound_cues.push(cue(SoundCueKind::ReleaseWhoosh, 0.0f));
    a.session.sound_cues.push(cue(SoundCueKind::RopeFrictionHiss, 0.5f));
    a.session.sound_cues.push(cue(SoundCueKind::RopeFrictionHiss, 0.03f));
    play_own_sound_cues(a);
    EXPECT_EQ(voices(VoiceType::Whoosh), 2) << "event kind 1 is one whoosh voice";
    EXPECT_EQ(voices(VoiceType::RopeHiss), 1);
    EXPECT_EQ(a.session.sound_cues.count, 0u);
    play_own_sound_cues(a);
    EXPECT_EQ(voices(VoiceType::Whoosh), 2) << "each cue plays once";
    a.sfx.shutdown();
    audio::reset_mixer_for_test(st);
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// The world is hidden only behind a full-screen modal of a welcomed mono
// frame with no support picture waiting.
TEST(FrameUiOnly, TheModalHidesTheWorldOnlyWhenNothingElseNeedsIt) {
    struct Case {
        const char* name;
        UiOnlyInputs in;
        bool want;
    };
    const Case cases[] = {
        {"tome", {true, false, true, false, false, false}, true},
        {"map", {false, true, true, false, false, false}, true},
        {"neither", {false, false, true, false, false, false}, false},
        {"lobby: not welcomed", {true, false, false, false, false, false}, false},
        {"stereo preview", {true, false, true, true, false, false}, false},
        {"headset", {false, true, true, false, true, false}, false},
        {"support picture pending", {true, false, true, false, false, true}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(ui_only_frame(c.in), c.want) << c.name;
}

TEST(FrameNotices, RunOnTheAppClosesThePanelAwayFromTheHub) {
    ClientApp a;
    a.account_auth_open = true;
    a.pocket_mode = true;
    run_frame_notices(a, 0.1f);
    EXPECT_FALSE(a.account_auth_open);
    EXPECT_FLOAT_EQ(a.account_fade, 0.0f);
}

TEST(HudFeed, ResultBannerRunsDownToZero) {
    float s = 5.0f;
    step_result_banner(s, 0.5f);
    EXPECT_FLOAT_EQ(s, 4.5f);
    step_result_banner(s, 9.0f);
    EXPECT_FLOAT_EQ(s, 0.0f);
    s = 1.0f;
    step_result_banner(s, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(s, 1.0f);
    ClientApp a;
    a.session.panels.banner.seconds = 2.0f;
    run_frame_notices(a, 0.25f);
    EXPECT_FLOAT_EQ(a.session.panels.banner.seconds, 1.75f);
}

}  // namespace
}  // namespace tw

// The asset sync's first run in the frame head.
namespace tw {
namespace {

TEST(AssetSyncStart, TheFirstRunComesAtTwoAndAHalfSecondsThenEveryFortyFive) {
    ClientApp a;
    a.update_check_requested = true;
    a.asset_sync_stop = false;
    int64_t now = 0;
    double started_at = -1.0;
    for (int i = 0; i < 30 && started_at < 0.0; ++i) {
        now += 100'000'000;
        run_frame_head(a, now, 0.1);
        if (a.next_asset_sync_time != 2.5) started_at = a.client_clock;
    }
    EXPECT_NEAR(started_at, 2.5, 1e-9);
    EXPECT_NEAR(a.next_asset_sync_time, started_at + kAssetSyncInterval_s, 1e-9);
    a.asset_sync_stop = true;
    if (a.asset_sync_thread.joinable()) a.asset_sync_thread.join();
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// The pocket crypt has no server, but its frames still play out: the world's
// time (what the cosmetics, skulls and wind move by) follows the client clock.
TEST(PlayoutPhase, ThePocketCryptsWorldTimeFollowsTheClientClock) {
    for (const bool pocket : {false, true}) {
        SCOPED_TRACE(pocket);
        auto a = std::make_unique<ClientApp>();
        a->pocket_mode = pocket;
        a->client_clock = 12.5;
        run_playout_phase(*a, 1.0 / 60.0);
        EXPECT_DOUBLE_EQ(a->playout.world_time_s, 12.5);
        EXPECT_EQ(a->playout.drawn, nullptr);
        EXPECT_FLOAT_EQ(a->playout.alpha, 1.0f);
        const PlayoutFrame at_clock = a->playout;
        EXPECT_FLOAT_EQ(a->playout.wind.dir.x, playout_wind(at_clock).dir.x) << "the wind of the world time";
    }
}

}  // namespace
}  // namespace tw
