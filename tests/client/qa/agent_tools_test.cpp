/*
 * Sends JSON arguments to the QA act and autopilot entry points and checks which client fields
 * they write. Act arguments end up in the synthetic input, the held controls or the app's own
 * fields; autopilot arguments end up in the autopilot state. Both entry points first depend on
 * permission to act, and a refusal also clears control that was already running. The tests work on
 * the one global g_app, so the fixture puts it into a permitted session before each test. Calls
 * within a test build on what earlier calls left behind, so their order matters.
 */
#include "client/qa/agent_tools.h"

#include "client/main/client_app.h"
#include "client/qa/qa_state.h"
#include "shared/protocol/combatant_fields.h"

#include <gtest/gtest.h>

#include "client/platform/platform_glue.h"

#include <cmath>

namespace tw {
namespace {

class AgentTools : public ::testing::Test {
protected:
    // The session is permitted through the solo sandbox alone: session_caps stays 0, so a test
    // that clears solo is refused at once.
    void SetUp() override {
        ClientApp& a = g_app;
        a.pocket_mode = false;
        a.session.solo = true;
        a.session.server_host = "127.0.0.1";
        a.session.welcomed = true;
        a.session.sandbox = true;
        a.session.session_caps = 0;
        a.session.agent = AgentControls{};
        a.held = HeldControls{};
        a.qa_act_drive = true;  // no window: the pointer calls stay off
        a.target_fps = 0;
    }
    // Fields missing from this list, such as merchant_open and chat_tab, carry over to the next
    // test, so the tests that change them put them back themselves.
    void TearDown() override {
        ClientApp& a = g_app;
        a.session.solo = a.session.welcomed = a.session.sandbox = false;
        a.session.server_host.clear();
        a.session.agent = AgentControls{};
        a.held = HeldControls{};
        a.qa_act_drive = false;
        a.target_fps = 0;
    }
    std::string act(const char* args, int* steps = nullptr) { return qa_apply_act_json(g_app, args, steps); }
    AgentSyntheticInput& in() { return g_app.session.agent.synthetic; }
    AgentAutopilotState& ap() { return g_app.session.agent.autopilot; }
};

TEST_F(AgentTools, TheActingRule) {
    ClientApp& a = g_app;
    struct Case {
        const char* name;
        bool pocket, solo, loopback, welcomed, sandbox;
        uint8_t caps;
        bool want;
    };
    // The denied solo row carries kCapAgentAct and still expects false: once welcomed, a solo
    // session goes by its sandbox flag, while a remote one needs both the welcome and the
    // capability.
    for (const Case& c : std::initializer_list<Case>{
             {"pocket", true, false, false, true, false, 0, true},
             {"solo before the welcome", false, true, true, false, false, 0, true},
             {"solo sandbox", false, true, true, true, true, 0, true},
             {"solo, sandbox denied", false, true, true, true, false, kCapAgentAct, false},
             {"remote with agent:act", false, false, false, true, false, kCapAgentAct, true},
             {"remote without", false, false, false, true, false, kCapGmWorld, false},
             {"remote not welcomed", false, false, false, false, false, kCapAgentAct, false}}) {
        a.pocket_mode = c.pocket;
        a.session.solo = c.solo;
        a.session.server_host = c.loopback ? "localhost" : "play.example";
        a.session.welcomed = c.welcomed;
        a.session.sandbox = c.sandbox;
        a.session.session_caps = c.caps;
        EXPECT_EQ(agent_can_act(a), c.want) << c.name;
    }
    a.pocket_mode = false;
}

TEST_F(AgentTools, MovementAimAndAttacks) {
    // Clamped from 2 to 1; the axis left out becomes 0, and the missing duration takes the
    // default.
    act(R"({"move_forward":2})");
    EXPECT_EQ(in().move_forward, 1.0f);
    EXPECT_EQ(in().move_right, 0.0f);
    EXPECT_EQ(in().move_s, kAgentMoveDefaultS);
    act(R"({"duration_s":3})");
    EXPECT_EQ(in().move_s, kAgentMoveDefaultS) << "a duration alone changes nothing";
    // A duration above the limit is cut to 15 seconds, not refused.
    act(R"({"move_right":-0.5,"duration_s":20})");
    EXPECT_EQ(in().move_right, -0.5f);
    EXPECT_EQ(in().move_s, 15.0f);
    // Yaw comes in degrees and is wrapped: 540 is one and a half turns, so it lands on plus or
    // minus pi, and fabs accepts either sign. Pitch is taken in radians and clamped, here from 2
    // to 1.35.
    act(R"({"set_yaw_pitch":{"yaw_deg":540,"pitch":2}})");
    EXPECT_NEAR(std::fabs(g_app.session.pred.aim_yaw), 3.14159f, 1e-4f);
    EXPECT_EQ(g_app.session.pred.aim_pitch, 1.35f);
    act(R"({"attack":"stab","primary_hold_s":1})");
    EXPECT_EQ(g_app.held.attack_request, 1);
    EXPECT_EQ(in().primary_s, 1.0f);
    // Cleared by hand so that the next act has to write the request itself.
    g_app.held.attack_request = 0;
    // A number is clamped to the highest request, 9 to 7, whereas an unknown name such as "spin"
    // below requests nothing.
    act(R"({"attack":9})");
    EXPECT_EQ(g_app.held.attack_request, 7);
    g_app.held.attack_request = 0;
    act(R"({"attack":"spin"})");
    EXPECT_EQ(g_app.held.attack_request, 0);
    act(R"({"jump":true})");
    EXPECT_EQ(in().jump_s, kAgentJumpS);
    // False is not ignored here: it ends a jump that is still running.
    act(R"({"jump":false})");
    EXPECT_EQ(in().jump_s, 0.0f);
    act(R"({"grapple":true})");
    EXPECT_EQ(in().grapple_s, kAgentGrappleS);
    // An explicit hold time wins over the false flag in the same call.
    act(R"({"grapple_hold_s":2,"grapple":false})");
    EXPECT_EQ(in().grapple_s, 2.0f);
}

TEST_F(AgentTools, ShipStrokesFrameCapAndSteps) {
    struct Sail {
        const char* args;
        uint8_t want;
    };
    // The step is cut to a whole number and clamped to -1..1 before it goes into an unsigned byte:
    // -3 becomes -1, stored as 255, 0.7 becomes 0 and 5 becomes 1.
    for (const Sail& s : {Sail{R"({"sail_step":-3})", 255}, Sail{R"({"sail_step":0.7})", 0}, Sail{R"({"sail_step":5})", 1}}) {
        // No row expects 9, so an act that left the field alone would fail, even in the row that
        // wants 0.
        g_app.held.sail_step = 9;
        act(s.args);
        EXPECT_EQ(g_app.held.sail_step, s.want) << s.args;
    }
    // Letters count in either case and other characters are dropped: of these seven, U, d, L, r
    // and c give runes 1 to 5, while the space and the x give none. Strokes also hold the parry
    // for at least kAgentRuneParryS.
    act(R"({"rune_strokes":"UdLrc x"})");
    ASSERT_EQ(in().rune_count, 5u);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(in().runes[i], i + 1);
    EXPECT_TRUE(in().parry_held);
    EXPECT_GE(in().parry_s, kAgentRuneParryS);
    act(R"({"target_fps":3})");
    EXPECT_EQ(g_app.target_fps, 5);
    EXPECT_EQ(glue::g_presentation_fps, 5) << "the presentation rate follows";
    g_app.frame_cap_has_end = true;
    act(R"({"target_fps":1000})");
    EXPECT_EQ(g_app.target_fps, 240);
    EXPECT_EQ(glue::g_presentation_fps, 240);
    EXPECT_FALSE(g_app.frame_cap_has_end) << "the next frame is not held back by the old cap";
    // Starts outside the 0..300 range that the request is clamped to, so the value seen must come
    // from the act.
    int steps = -1;
    act(R"({"step_frames":1000})", &steps);
    EXPECT_EQ(steps, 300);
    act(R"({"step_frames":-2})", &steps);
    EXPECT_EQ(steps, 0);
    act(R"({"hearth":true,"anchor":true})");
    EXPECT_EQ(g_app.held.hearth, 1);
    EXPECT_EQ(g_app.held.anchor_toggle, 1);
    // The fixture does not set this flag, so the check compares it with its earlier value, not
    // with a fixed one.
    const bool hud = g_app.qa_overlay.qa_hud;
    act(R"({"toggle_qa_hud":false})");
    EXPECT_EQ(g_app.qa_overlay.qa_hud, hud);
}

// "interact" is the interact key: its chain decides, as it does for the key,
// between the server's press, a panel it closes and nothing at all.
TEST_F(AgentTools, InteractRunsTheInteractKeysChain) {
    ClientApp& a = g_app;
    PredictionState& p = a.session.pred;
    // The fixture does not reset the prediction, so the whole struct is copied here and put back
    // at the end.
    const PredictionState kept = p;
    p.valid = true;
    p.state = CombatantState{};
    p.state.pos = {500.0f, 0.0f, 500.0f};  // nothing to use out here
    struct Case {
        const char* name;
        uint8_t phase;
        bool merchant_open;
        uint8_t want_press;
        bool want_merchant_open;
    };
    // An open panel is dealt with first, whatever the phase: both rows with one expect it closed
    // and no press sent.
    for (const Case& c : std::initializer_list<Case>{{"standing, nothing near: the server's press", 0, false, 1, false},
                                                     {"a station panel open: only closed", 0, true, 0, false},
                                                     {"dead: nothing", 11, false, 0, false},
                                                     {"dead, a panel open: still closed", 11, true, 0, false}}) {
        cf::set_phase(p.state, c.phase);
        a.merchant_open = c.merchant_open;
        a.held.interact_press = 0;
        act(R"({"interact":true})");
        EXPECT_EQ(a.held.interact_press, c.want_press) << c.name;
        EXPECT_EQ(a.merchant_open, c.want_merchant_open) << c.name;
    }
    a.merchant_open = false;
    a.held.interact_press = 0;
    act(R"({"interact":false})");
    EXPECT_EQ(a.held.interact_press, 0);
    p = kept;
}

TEST_F(AgentTools, ARefusedActStopsTheInjectedMovement) {
    act(R"({"move_forward":1,"duration_s":5,"parry":true})");
    ClientApp& a = g_app;
    a.session.solo = false;  // a remote server whose welcome lacks agent:act
    // Starts nonzero to show that a refusal writes 0 steps, even though the call asked for 3.
    int steps = 7;
    EXPECT_EQ(act(R"({"step_frames":3})", &steps), kActRefusal);
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(in().move_s, 0.0f);
    EXPECT_EQ(in().move_forward, 0.0f);
    EXPECT_FALSE(in().parry_held);
    EXPECT_FALSE(a.qa_act_drive);
}

TEST_F(AgentTools, Autopilot) {
    ClientApp& a = g_app;
    // The mode name is case-sensitive. The valid caution_weight in the same call must be dropped
    // too, so it keeps its starting value.
    EXPECT_EQ(qa_apply_autopilot_json(a, R"({"mode":"IDLE","caution_weight":0.5})"), kAutopilotBadMode);
    EXPECT_EQ(ap().caution_weight, kAgentCautionStart) << "nothing after a refused mode is read";
    // Setting the mode enables the autopilot even before it has a point to walk to.
    qa_apply_autopilot_json(a, R"({"mode":"move_to"})");
    EXPECT_TRUE(ap().enabled);
    EXPECT_FALSE(ap().has_target_pos);
    // A point needs x and z; a missing y is taken as 0.
    qa_apply_autopilot_json(a, R"({"target_pos":{"x":5,"z":-3}})");
    EXPECT_TRUE(ap().has_target_pos);
    EXPECT_EQ(ap().target_pos.x, 5.0f);
    EXPECT_EQ(ap().target_pos.y, 0.0f);
    EXPECT_EQ(ap().target_pos.z, -3.0f);
    EXPECT_EQ(ap().mode, "move_to");
    // A walk stopped short (off walkable ground) keeps its reason until a new
    // point or mode is set.
    ap().stop_reason = "move_to stopped short of (5.0, -3.0): open water ahead at (4.0, -2.0)";
    EXPECT_NE(qa_apply_autopilot_json(a, R"({"caution_weight":0.4})").find("\"autopilot_stop_reason\":\"move_to stopped"),
              std::string::npos);
    // The same point as before still counts as new and clears the reason; repeating the same mode
    // below does so too.
    qa_apply_autopilot_json(a, R"({"target_pos":{"x":5,"z":-3}})");
    EXPECT_EQ(ap().stop_reason, "");
    ap().stop_reason = "stopped";
    qa_apply_autopilot_json(a, R"({"mode":"move_to"})");
    EXPECT_EQ(ap().stop_reason, "");
    qa_apply_autopilot_json(a, R"({"target_pos":{"x":1}})");
    EXPECT_EQ(ap().target_pos.x, 5.0f) << "a target without z changes nothing";
    // The radius is clamped at both ends: 0 rises to kAgentArriveMinM, and 100 below drops to
    // kAgentArriveMaxM.
    qa_apply_autopilot_json(a, R"({"arrival_radius_m":0})");
    EXPECT_EQ(ap().arrive_radius, kAgentArriveMinM);
    qa_apply_autopilot_json(a, R"({"arrival_radius_m":100,"role":"Bone-Mender","follow_name":""})");
    EXPECT_EQ(ap().arrive_radius, kAgentArriveMaxM);
    EXPECT_EQ(ap().brain.config().role, agent::AgentRole::BoneMender);
    qa_apply_autopilot_json(a, R"({"role":"bard"})");
    EXPECT_EQ(ap().brain.config().role, agent::AgentRole::BoneMender) << "an unknown role changes nothing";
    // "stop" is a command, not a stored mode: it disables the autopilot and leaves the mode as
    // "idle".
    const std::string ok = qa_apply_autopilot_json(a, R"({"mode":"stop"})");
    EXPECT_EQ(ok.rfind("{\"ok\":true,\"state\":{", 0), 0u);
    EXPECT_FALSE(ap().enabled);
    EXPECT_EQ(ap().mode, "idle");
    // Switched on again so that the refusal below has a running autopilot to stop.
    qa_apply_autopilot_json(a, R"({"enabled":true})");
    EXPECT_TRUE(ap().enabled);
    a.session.solo = false;
    EXPECT_EQ(qa_apply_autopilot_json(a, R"({"mode":"delve"})"), kAutopilotRefusal);
    EXPECT_FALSE(ap().enabled);
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

class AgentToolsPanels : public AgentTools {};

// The chat tab is clamped to the window's four tabs and counts as activity;
// the QA diagnostics reset returns the profiler, watchdog and last scan to
// their start-up state.
TEST_F(AgentToolsPanels, ChatTabAndTheDiagnosticsReset) {
    ClientApp& a = g_app;
    a.client_clock = 12.5;
    a.last_chat_activity = 0.0;
    // Tabs run from 0 to 3, so 9 becomes 3 and -4 becomes 0.
    const std::pair<const char*, int> tabs[] = {
        {R"({"set_chat_tab":2})", 2}, {R"({"set_chat_tab":9})", 3}, {R"({"set_chat_tab":-4})", 0}};
    for (const auto& [args, want] : tabs) {
        act(args);
        EXPECT_EQ(a.chat_tab, want) << args;
    }
    // Selecting a tab stamps the activity time with client_clock, replacing the 0.0 set above.
    EXPECT_EQ(a.last_chat_activity, 12.5);
    // The item inspector opens on the definition's low 16 bits, variant 4919; below 1 closes it.
    act(R"({"inspect_item_def":65537})");
    EXPECT_TRUE(a.item_inspector_open);
    // 65537 is 65536 + 1, so its low 16 bits leave 1.
    EXPECT_EQ(a.item_inspector_def, 1);
    EXPECT_EQ(a.item_inspector_variant, 4919);
    act(R"({"inspect_item_def":0.5})");
    EXPECT_FALSE(a.item_inspector_open);
    // The three figures live in different places, the app, its world and the global QA state, and
    // one reset has to reach them all.
    a.profiler.frames = 40;
    a.world.watchdog.fx_clamped_frames = 3;
    qa::qa_state().mesh_anomalies.scanned_tris = 99;
    act(R"({"reset_qa_diagnostics":false})");
    EXPECT_EQ(a.profiler.frames, 40u) << "false asks for nothing";
    act(R"({"reset_qa_diagnostics":true})");
    EXPECT_EQ(a.profiler.frames, 0u);
    EXPECT_EQ(a.world.watchdog.fx_clamped_frames, 0u);
    EXPECT_EQ(qa::qa_state().mesh_anomalies.scanned_tris, 0u);
    a.chat_tab = 0;
}

}  // namespace
}  // namespace tw
