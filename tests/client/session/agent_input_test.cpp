#include "client/session/agent_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "client/session/input_ticks.h"
#include "client/session/reconcile.h"
#include "session_fixture.h"
#include "shared/scene/support_floor.h"

namespace tw {
namespace {

using test::own_at;
using test::snapshot_with;

CombatantState named(uint64_t id, const char* name, const Vec3& pos, CombatPhase phase = CombatPhase::Ready) {
    CombatantState c;
    c.entity_id = id;
    c.pos = pos;
    c.phase = phase;
    std::strncpy(c.name, name, sizeof c.name - 1);
    return c;
}

// A welcomed solo sandbox on loopback, predicting at the origin, with an
// agent allowed to act.
struct AgentSession {
    ClientSession s;
    explicit AgentSession(ArenaId arena = ArenaId::TempleCourtyard, const Vec3& at = Vec3{}) {
        test::welcome_offline(s, arena);
        s.solo = true;
        s.sandbox = true;
        s.server_host = "127.0.0.1";
        WorldSnapshotMsg snap = snapshot_with(own_at(at), 100, 0);
        reconcile_prediction(s, snap);
        s.current.snapshot = snap;
        s.current.held = true;
    }
    const ClientInputMsg& tick(HeldControls& held) {
        run_one_input_tick(s, held);
        return s.history[(s.next_input_seq - 1) % kInputHistorySize].input;
    }
};

TEST(AgentInput, TheAutopilotStartsIdleWithItsDefaults) {
    const AgentAutopilotState ap;
    EXPECT_FALSE(ap.enabled);
    EXPECT_EQ(ap.mode, "idle");
    EXPECT_TRUE(ap.follow_name.empty());
    EXPECT_FALSE(ap.has_target_pos);
    EXPECT_EQ(ap.arrive_radius, 1.6f);
    EXPECT_FALSE(ap.arrived);
    EXPECT_EQ(ap.caution_weight, 0.3f);
}

TEST(AgentInput, ActingNeedsTheCapabilityOrALoopbackSoloSandbox) {
    struct Case {
        const char* name;
        uint8_t caps;
        bool solo, sandbox;
        const char* host;
        bool allowed;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"capability", kCapAgentAct, false, false, "play.example.org", true},
             {"solo sandbox on 127.0.0.1", 0, true, true, "127.0.0.1", true},
             {"solo sandbox on localhost", 0, true, true, "localhost", true},
             {"solo without the sandbox", 0, true, false, "127.0.0.1", false},
             {"sandbox elsewhere", 0, true, true, "127.0.0.2", false},
             {"other capabilities", kCapGmObserve, false, true, "127.0.0.1", false},
         }) {
        AgentSession a;
        a.s.session_caps = c.caps;
        a.s.solo = c.solo;
        a.s.sandbox = c.sandbox;
        a.s.server_host = c.host;
        EXPECT_EQ(agent_acting_allowed(a.s), c.allowed) << c.name;
        a.s.agent.autopilot.enabled = true;
        a.s.agent.autopilot.mode = "move_to";
        a.s.agent.autopilot.target_pos = Vec3{0.0f, 0.0f, -20.0f};
        a.s.agent.autopilot.has_target_pos = true;
        a.s.agent.synthetic.jump_s = 0.12f;
        a.s.agent.synthetic.move_right = 1.0f;
        a.s.agent.synthetic.move_s = 1.0f;
        HeldControls held;
        const ClientInputMsg& m = a.tick(held);
        EXPECT_EQ(m.move_forward != 0.0f, c.allowed) << c.name;
        EXPECT_EQ((m.buttons & kButtonJump) != 0, c.allowed) << c.name;
        EXPECT_EQ(a.s.agent.autopilot.enabled, c.allowed) << c.name;  // refused: switched off
        EXPECT_EQ(a.s.agent.act_drive, c.allowed) << c.name;
        if (!c.allowed) {
            EXPECT_EQ(a.s.agent.synthetic.move_s, 0.0f) << c.name;
        }
    }
}

TEST(AgentInput, MoveToStopsWithinTheRadiusAndThenLeavesThePlayersKeys) {
    AgentSession a;
    AgentAutopilotState& ap = a.s.agent.autopilot;
    ap.enabled = true;
    ap.mode = "move_to";
    ap.has_target_pos = true;
    ap.arrive_radius = 0.1f;  // below the floor of 0.35 m
    HeldControls held;
    held.right = true;
    ap.target_pos = Vec3{0.3f, 0.0f, 0.0f};  // within 0.35 m: arrived
    const ClientInputMsg& here = a.tick(held);
    EXPECT_TRUE(ap.arrived);
    EXPECT_EQ(here.move_right, 1.0f);  // the player's own key
    ap.target_pos = Vec3{0.0f, 0.0f, -10.0f};
    const ClientInputMsg& away = a.tick(held);
    EXPECT_FALSE(ap.arrived);
    EXPECT_EQ(away.move_forward, 1.0f);  // the brain's axes replace the keys
    EXPECT_EQ(away.move_right, 0.0f);
    EXPECT_NEAR(a.s.pred.aim_yaw, 0.0f, 1e-5f);  // facing the point (-z)
}

// "move_to" from Cartographer Morrow's hilltop straight toward Dockmaster
// Briggs's pier would walk the warrior off the hill into the harbour: the
// autopilot keeps to walkable ground, or stops on it and says why. The
// server's echo of the predicted warrior is played by copying it into the
// snapshot each tick.
TEST(AgentInput, MoveToKeepsToWalkableGroundOrStopsWithAReason) {
    const Vec3 morrow{-56.2f, 34.0f, -23.2f};
    const Vec3 briggs{2.8f, 0.8f, 66.5f};
    const float start_floor = arena_support_floor_y_raw_ext(ArenaId::GraveyardHub, IslandBiome{}, 0, morrow.x,
                                                              morrow.z, morrow.y + 1.0f, nullptr, 0, nullptr, 0, 0);
    AgentSession a(ArenaId::GraveyardHub, Vec3{morrow.x, start_floor, morrow.z});
    AgentAutopilotState& ap = a.s.agent.autopilot;
    ap.enabled = true;
    ap.mode = "move_to";
    ap.has_target_pos = true;
    ap.target_pos = briggs;
    std::vector<std::string> feed;
    a.s.hooks.push_feed = [&feed](const std::string& text, const FeedColour&) { feed.push_back(text); };
    HeldControls held;
    float lowest_floor = start_floor, deepest_fall = 0.0f;
    int ticks = 0;
    for (; ticks < 60 * 180 && ap.enabled && !ap.arrived; ++ticks) {
        a.tick(held);
        CombatantState& echo = a.s.current.snapshot.combatants[0];
        echo.pos = a.s.pred.state.pos;
        echo.yaw = a.s.pred.state.yaw;
        ++a.s.current.snapshot.tick;
        const Vec3 p = a.s.pred.state.pos;
        lowest_floor = std::min(lowest_floor, arena_support_floor_y_raw_ext(ArenaId::GraveyardHub, IslandBiome{}, 0, p.x,
                                                                            p.z, p.y + 0.5f, nullptr, 0, nullptr, 0, 0));
        deepest_fall = std::max(deepest_fall, a.s.pred.memory.fall_peak_y - p.y);
    }
    const Vec3 end = a.s.pred.state.pos;
    const std::string where = std::to_string(end.x) + ", " + std::to_string(end.y) + ", " + std::to_string(end.z) +
                              " after " + std::to_string(ticks) + " ticks";
    EXPECT_GE(lowest_floor, kAutopilotWaterFloorY) << "into the water at " << where;
    EXPECT_LE(deepest_fall, kAutopilotMaxDropM) << "a fall at " << where;
    ASSERT_TRUE(ap.arrived || !ap.enabled) << "still walking at " << where;
    if (!ap.arrived) {
        EXPECT_EQ(ap.stop_reason.rfind("move_to stopped short of (2.8, 66.5): ", 0), 0u) << ap.stop_reason;
        ASSERT_FALSE(feed.empty());
        EXPECT_EQ(feed.back().rfind("Autopilot stopped: ", 0), 0u) << feed.back();
        // Stopped, the warrior stays where it is and the player's keys drive again.
        held.right = true;
        const ClientInputMsg& after = a.tick(held);
        EXPECT_EQ(after.move_right, 1.0f);
        // A new point clears the reason (the tool's part) and the walk goes on.
    }
}

TEST(AgentInput, FollowMatchesAFragmentInAnyCaseSkippingTheShattered) {
    struct Case {
        const char* wanted;
        float want_yaw;  // toward the followed combatant; NAN: nobody matches
    };
    // One tick of the brain's walking turn (4.101524 rad/s) toward +x.
    const float turn = -4.101524f / 60.0f;
    for (const Case& c : std::initializer_list<Case>{{"WREN", turn}, {"ren", turn}, {"nobody", NAN}}) {
        AgentSession a;
        a.s.current.snapshot.combatants.push_back(named(7, "Old Wren", Vec3{-30.0f, 0.0f, 0.0f},
                                                        CombatPhase::Shattered));
        a.s.current.snapshot.combatants.push_back(named(8, "Young Wren", Vec3{30.0f, 0.0f, 0.0f}));
        a.s.current.snapshot.combatants.push_back(named(9, "wren too", Vec3{0.0f, 0.0f, 30.0f}));
        AgentAutopilotState& ap = a.s.agent.autopilot;
        ap.enabled = true;
        ap.mode = "follow";
        ap.follow_name = c.wanted;
        HeldControls held;
        held.forward = true;
        const ClientInputMsg& m = a.tick(held);
        EXPECT_TRUE(a.s.agent.act_drive) << c.wanted;
        if (std::isnan(c.want_yaw)) {
            // Stepped on the delve goal: it closes on the nearest foe (the
            // earlier of two at 30 m), turning at the engage rate.
            EXPECT_EQ(m.move_forward, 1.0f) << c.wanted;
            EXPECT_NEAR(a.s.pred.aim_yaw, -3.9269907f / 60.0f, 1e-4f) << c.wanted;
        } else {
            EXPECT_GT(m.move_right, 0.99f) << c.wanted;  // heading for the first live match, +x
            EXPECT_NE(m.buttons & kButtonSprint, 0) << c.wanted;
            EXPECT_NEAR(a.s.pred.aim_yaw, c.want_yaw, 1e-4f) << c.wanted;
        }
    }
}

// The brain's one-shot requests reach the sent input: a bone mender at a
// maimed friend with the friend's bone at hand grafts it (interact), which
// the player's own press would also have sent.
TEST(AgentInput, TheBrainsGraftRequestIsSent) {
    AgentSession a;
    WorldSnapshotMsg& snap = a.s.current.snapshot;
    snap.combatants[0].team = 3;
    CombatantState maimed = named(8, "Limping Wren", Vec3{1.0f, 0.0f, 0.0f});
    maimed.team = 3;
    maimed.missing_bones = 0x0010;
    snap.combatants.push_back(maimed);
    LoosePropNet bone;
    bone.kind = 0;
    bone.pos = Vec3{0.5f, 0.0f, 0.5f};
    snap.loose_props.push_back(bone);
    AgentAutopilotState& ap = a.s.agent.autopilot;
    ap.enabled = true;
    ap.mode = "delve";
    ap.brain.set_role(agent::AgentRole::BoneMender);
    HeldControls held;
    EXPECT_EQ(a.tick(held).interact, 1);
    // Without the bone there is nothing to graft.
    snap.loose_props.clear();
    EXPECT_EQ(a.tick(held).interact, 0);
}

TEST(AgentInput, SyntheticHoldsLastTheirTimersAndRunesComeEveryFourthTick) {
    AgentSession a;
    AgentSyntheticInput& in = a.s.agent.synthetic;
    in.jump_s = 0.12f;
    in.parry_held = true;
    in.parry_s = 0.05f;
    queue_agent_rune_strokes(in, "udLr-cx");
    HeldControls held;
    int jumps = 0, parries = 0;
    std::vector<std::pair<int, uint8_t>> strokes;
    for (int t = 1; t <= 30; ++t) {
        const ClientInputMsg& m = a.tick(held);
        jumps += (m.buttons & kButtonJump) != 0;
        parries += (m.buttons & kButtonGuard) != 0;
        if (m.rune_stroke != 0) strokes.emplace_back(t, m.rune_stroke);
    }
    EXPECT_EQ(jumps, 8);    // the eighth tick sees 0.0033 s left
    EXPECT_EQ(parries, 3);  // 0.05 s
    EXPECT_FALSE(in.parry_held);
    const std::vector<std::pair<int, uint8_t>> want{{1, 1}, {5, 2}, {9, 3}, {13, 4}, {17, 5}};
    EXPECT_EQ(strokes, want);
    // The queue holds at most 64 strokes.
    queue_agent_rune_strokes(in, std::string(100, 'u'));
    EXPECT_EQ(in.rune_count, kAgentRuneQueue);
}

}  // namespace
}  // namespace tw
