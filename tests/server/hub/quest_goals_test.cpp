// The goal tracker's rules and the quest actions at the hub's quest NPCs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "server/hub/economy_fixture.h"
#include "server/hub/economy/goal_tracker.h"

namespace tw {
namespace {

using namespace goals;

// Keys the goal by its own id, so the tracker looks it up by the number given to steps(): goal 4
// sits under key 4.
GoalCatalog one_goal(const GoalDef& d) { return GoalCatalog{{d.id, d}}; }

// Writes each step at step_count and then raises it, so a list of three ends with step_count 3 and
// its steps in list order. The rest of GoalDef keeps its defaults; a test that needs a turn-in, a
// time limit or prerequisites sets them on the result.
GoalDef steps(uint32_t id, uint8_t mode, std::initializer_list<GoalStep> s) {
    GoalDef d;
    d.id = id;
    d.mode = mode;
    for (const GoalStep& st : s) d.steps[d.step_count++] = st;
    return d;
}

// A plain ev(kind, target) counts one unit for actor 7, a nonzero id that can be recorded as a
// contributor. It sets no position, so the radius test fills that in itself.
GoalEvent ev(uint8_t kind, uint32_t a, uint16_t count = 1, uint64_t actor = 7) {
    GoalEvent e;
    e.kind = kind;
    e.target_a = a;
    e.count = count;
    e.actor = actor;
    return e;
}

// The three steps differ in one trait each: talk has ink bit 3, thrice needs a count of 3, and
// marked has marker 42. Sequential mode takes them in list order, so each event below is aimed at
// the step open at that moment.
TEST(GoalTracker, EmptyEventsCountsAndSequentialMarkers) {
    GoalStep talk{1, 5, 0, 1, 3, 0, {}, 0};
    GoalStep thrice{1, 6, 0, 3, 255, 0, {}, 0};
    GoalStep marked{1, 7, 0, 1, 255, 42, {}, 0};
    const GoalCatalog c = one_goal(steps(1, kGoalModeSequential, {talk, thrice, marked}));
    GoalTracker t;
    ASSERT_TRUE(t.activate_or_stage_goal(c, 1, 10, nullptr));
    Transitions out;
    // Both events name the open step's target 5, yet neither counts: the first has kind 0, the
    // second a count of 0.
    t.ingest_event(c, ev(0, 5), 11, out);
    t.ingest_event(c, ev(1, 5, 0), 11, out);
    EXPECT_TRUE(out.empty());
    t.ingest_event(c, ev(1, 5), 11, out);
    ASSERT_EQ(out.size(), 2u) << "step done and its ink bit; the next step has no marker";
    EXPECT_EQ(out[0].kind, kTransitionStepDone);
    EXPECT_EQ(out[1].kind, kTransitionInk);
    out.clear();
    // Five units against a required three leave progress at 3. Finishing this step opens the
    // marked one, and that step's marker is reported last, after the transitions of the step just
    // done.
    t.ingest_event(c, ev(1, 6, 5), 12, out);
    EXPECT_EQ(t.find(1)->progress[1], 3) << "capped at the required count";
    ASSERT_EQ(out.back().kind, kTransitionMarker);
    EXPECT_EQ(out.back().value, 42u);
    out.clear();
    t.ingest_event(c, ev(1, 7), 13, out);
    // The goal has no turn-in, so its last step completes it directly, with no ready state in
    // between.
    EXPECT_EQ(t.find(1)->status, kStatusCompleted);
    EXPECT_EQ(out.back().kind, kTransitionCompleted);
}

TEST(GoalTracker, AnyOrderAnyStepRadiusAndExpiry) {
    const GoalStep a{2, 1, 0, 1, 255, 0, {0, 0, 0}, 5.0f};
    const GoalStep b{2, 2, 0, 1, 255, 0, {}, 0};
    const GoalStep d{2, 3, 0, 1, 255, 0, {}, 0};
    GoalCatalog c = one_goal(steps(1, kGoalModeAllSteps, {a, b, d}));
    GoalTracker t;
    t.activate_or_stage_goal(c, 1, 0, nullptr);
    Transitions out;
    GoalEvent far = ev(2, 1);
    far.has_position = 1;
    // Step a is a ball of radius 5 round the origin. This point is sqrt(25.01) away, just outside;
    // (3, 4, 0) below is exactly 5 away and counts, so the edge belongs to the radius.
    far.position = Vec3{3, 4, 0.1f};
    t.ingest_event(c, far, 1, out);
    EXPECT_EQ(t.find(1)->step, 0) << "outside the radius";
    far.position = Vec3{3, 4, 0};
    // The third step is done before the first to show that list order does not matter. Target 1
    // has to reuse the event with a position, because step a checks the distance.
    for (uint32_t target : {3u, 1u}) {
        GoalEvent e = target == 1 ? far : ev(2, target);
        t.ingest_event(c, e, 1, out);
    }
    // In all-steps mode this is the number of steps done, not the index of the next one: a and d
    // are finished while b, at index 1, is still open.
    EXPECT_EQ(t.find(1)->step, 2);
    t.ingest_event(c, ev(2, 2), 1, out);
    EXPECT_EQ(t.find(1)->status, kStatusCompleted);

    c = one_goal(steps(2, kGoalModeAnyStep, {a, b}));
    // The limit runs from the activation time: started at 100 with 60 seconds, the goal can still
    // be finished at 160 and has lapsed at 161.
    c[2].time_limit_s = 60;
    GoalTracker any;
    any.activate_or_stage_goal(c, 2, 100, nullptr);
    // Target 9 fits neither step, so this event tests the clock alone.
    any.ingest_event(c, ev(2, 9), 160, out);
    EXPECT_EQ(any.find(2)->status, kStatusActive);
    // The copy lets one and the same state be taken past the limit here and finished exactly on it
    // further down.
    GoalTracker late = any;
    late.ingest_event(c, ev(2, 2), 161, out);
    EXPECT_EQ(late.find(2)->status, kStatusExpired) << "161 > 100 + 60";
    any.ingest_event(c, ev(2, 2), 160, out);
    EXPECT_EQ(any.find(2)->status, kStatusCompleted);
    EXPECT_EQ(any.find(2)->step, 2);
}

TEST(GoalTracker, OneEventOnAnAnyStepGoalStopsOnlyAtItsCompletion) {
    // Two steps that the same talk matches. Without a turn-in the first step
    // completes the goal and the second is not looked at; with one, the goal
    // only becomes ready, and the event goes on to the second step.
    struct Case {
        const char* name;
        uint8_t has_turn_in;
        uint8_t status;
        uint16_t second_progress;
        // A goal with a turn-in reports ready once for each step the event finishes, so two
        // matching steps give 2; a goal that completes at once reports none.
        size_t ready_transitions;
    };
    const Case cases[] = {
        {"completes at once", 0, kStatusCompleted, 0, 0},
        {"ready to turn in", 1, kStatusReadyToTurnIn, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second step's target is 0, which does not narrow the match, so an event for target 5
        // fits both steps.
        GoalDef d = steps(4, kGoalModeAnyStep, {GoalStep{1, 5, 0, 1, 255, 0, {}, 0}, GoalStep{1, 0, 0, 1, 255, 0, {}, 0}});
        d.has_turn_in = c.has_turn_in;
        const GoalCatalog cat = one_goal(d);
        GoalTracker t;
        ASSERT_TRUE(t.activate_or_stage_goal(cat, 4, 10, nullptr));
        Transitions out;
        t.ingest_event(cat, ev(1, 5), 11, out);
        EXPECT_EQ(t.find(4)->status, c.status);
        EXPECT_EQ(t.find(4)->progress[0], 1);
        EXPECT_EQ(t.find(4)->progress[1], c.second_progress);
        EXPECT_EQ(t.find(4)->step, 2) << "an any-step goal ends at its step count";
        EXPECT_EQ(std::count_if(out.begin(), out.end(), [](const GoalTransition& x) { return x.kind == kTransitionReady; }),
                  static_cast<long>(c.ready_transitions));
    }
}

// A tracker's two owner values (a 32-bit tag and the player id) go whole into
// every goal it starts, staged or active.
TEST(GoalTracker, NewGoalsCarryTheTrackersOwnerValues) {
    GoalDef open = steps(1, 0, {GoalStep{1, 1, 0, 1, 255, 0, {}, 0}});
    GoalDef behind = steps(2, 0, {GoalStep{1, 2, 0, 1, 255, 0, {}, 0}});
    // Goal 1 is started but not completed, so this prerequisite is unmet and goal 2 is staged. The
    // loop below thus checks one active and one staged goal.
    behind.prerequisite_count = 1;
    behind.prerequisites = {1, 0, 0, 0, 0, 0};
    const GoalCatalog c{{1, open}, {2, behind}};
    GoalTracker t;
    // The tag needs more than 16 bits and the player id more than 32, so a narrower copy would
    // show: cut to 32 bits, the id would be just 0x42.
    const uint32_t tag = 0x0001'2345u;
    t.owner_tag = tag;
    t.player_id = 0xABCD'0000'0000'0042ull;
    ASSERT_TRUE(t.activate_or_stage_goal(c, 1, 0, nullptr));
    ASSERT_TRUE(t.activate_or_stage_goal(c, 2, 0, nullptr));
    for (uint32_t id : {1u, 2u}) {
        EXPECT_EQ(t.find(id)->owner_tag, tag) << id;
        EXPECT_EQ(t.find(id)->player_id, t.player_id) << id;
    }
    EXPECT_EQ(t.find(2)->status, kStatusStaged);
}

// Actor 77 makes goal 1 ready, the turn-in at time 9 completes it, and that same call activates
// goal 2, with 9 as its start and goal 1's contributors carried over.
TEST(GoalTracker, TurnInUnlocksStagedGoalsWithContributors) {
    GoalDef first = steps(1, 0, {GoalStep{1, 1, 0, 1, 255, 0, {}, 0}});
    first.has_turn_in = 1;
    GoalDef second = steps(2, 0, {GoalStep{1, 2, 0, 1, 255, 0, {}, 0}});
    second.prerequisite_count = 2;
    // With a count of 2 only the entries 1 and 0 apply, and the 0 names no goal, so it holds
    // nothing back.
    second.prerequisites = {1, 0, 99, 0, 0, 0};
    GoalCatalog c{{1, first}, {2, second}};
    GoalTracker t;
    t.activate_or_stage_goal(c, 1, 0, nullptr);
    t.activate_or_stage_goal(c, 2, 0, nullptr);
    // Pinned so that the turn-in can be seen to take the pin away.
    t.pin_goal(1);
    EXPECT_EQ(t.find(2)->status, kStatusStaged);
    Transitions out;
    t.ingest_event(c, ev(1, 1, 1, 77), 5, out);
    EXPECT_EQ(t.find(1)->status, kStatusReadyToTurnIn);
    EXPECT_EQ(out.back().kind, kTransitionReady);
    t.ingest_event(c, ev(1, 1, 1, 78), 5, out);
    EXPECT_EQ(t.find(1)->contributor_count, 1) << "a ready goal takes no more events";
    out.clear();
    ASSERT_TRUE(t.complete_turn_in(1, &c, 0, 9, &out));
    EXPECT_TRUE(t.pinned.empty());
    EXPECT_EQ(t.find(1)->step, 1);
    EXPECT_EQ(t.find(2)->status, kStatusActive) << "prerequisite 99 sits past the count";
    EXPECT_EQ(t.find(2)->started_at, 9u);
    EXPECT_EQ(t.find(2)->contributors[0], 77u);
    EXPECT_EQ(t.find(2)->contributor_count, 1) << "actor 0 never contributes";
    // A state claiming nine steps is refused, and the caller learns of it only from the false
    // result.
    ActiveGoalState bad{};
    bad.id = 3;
    bad.step_count = 9;
    EXPECT_FALSE(t.restore_goal_state(bad));
}

// A player beside one of the hub's quest NPCs.
struct QuestFixture : ::testing::Test {
    test::EconomyHub e;
    uint64_t npc = 0;
    Vec3 npc_pos{};
    // Finds the NPC by name, since its entity id and place are known only once the hub is built.
    // Without it the fatal assertion ends the set-up and the test body does not run.
    void SetUp() override {
        for (const auto& slot : e.home().slots) {
            if (slot.active && std::strcmp(slot.state.name, "Risen Ferryman") == 0) {
                npc = slot.state.entity_id;
                npc_pos = e.home().combatant_world_pos(slot.state);
            }
        }
        ASSERT_NE(npc, 0u) << "the hub has its Ferryman";
        // 6.5 along x is the farthest distance at which the NPC still answers, so tests start
        // right on the limit.
        e.join(1, Vec3{npc_pos.x + 6.5f, npc_pos.y, npc_pos.z}, "Ann");
        e.hub.quest_syncs.clear();
    }
    // Sends the action as player 1 unless told otherwise, and always names the Ferryman as the
    // NPC, even for actions where another one gives the quest.
    bool act(QuestAction a, uint32_t quest, uint8_t choice = 0, uint64_t who = 1) {
        QuestActionMsg m{};
        m.action = static_cast<uint8_t>(a);
        m.quest_id = quest;
        m.npc_id = npc;
        m.reward_choice = choice;
        return e.hub.handle_quest_action(who, m, 50);
    }
};

TEST_F(QuestFixture, AcceptNeedsTheGiverWithinReach) {
    e.place(1, Vec3{npc_pos.x + 6.51f, npc_pos.y, npc_pos.z});
    EXPECT_FALSE(act(QuestAction::Accept, 4));
    e.place(1, Vec3{npc_pos.x + 6.5f, npc_pos.y, npc_pos.z});
    EXPECT_FALSE(act(QuestAction::Accept, 2)) << "Vance gives quest 2, not the Ferryman";
    ASSERT_TRUE(act(QuestAction::Accept, 4));
    // Accepting a quest also pins it.
    EXPECT_EQ(e.session(1).goal_tracker.pinned.back(), 4u);
    EXPECT_FALSE(act(QuestAction::Accept, 4)) << "already tracked";
    ASSERT_TRUE(act(QuestAction::TalkToNpc, 0));
    const QuestSyncMsg& m = e.hub.quest_syncs.back().msg;
    EXPECT_EQ(m.npc_name, "Risen Ferryman");
    // Quest 4 is tracked by now and so is left out of the offers.
    EXPECT_EQ(m.offers, (std::vector<uint32_t>{7}));
    EXPECT_TRUE(act(QuestAction::Abandon, 4));
    EXPECT_TRUE(act(QuestAction::Accept, 4)) << "an abandoned quest may be taken again";
}

TEST_F(QuestFixture, TurnInChecksChoiceAndRoomThenRewards) {
    goals::GoalTracker& t = e.session(1).goal_tracker;
    t.activate_or_stage_goal(builtin_quest_goal_catalog(), 4, 1, nullptr);
    // Set by hand, so the turn-in can be tested without playing the quest's steps.
    t.find(4)->status = kStatusReadyToTurnIn;
    EXPECT_FALSE(act(QuestAction::TurnIn, 4, 2)) << "choice equal to the option count";
    // Bag and vault are both filled, because a reward that finds no room in the bag can still go
    // to the vault.
    for (auto& it : e.intake(1)) it = InventoryItem{4, 1, 0, 1, 0, 0};
    e.session(1).vault.assign(64, InventoryItem{4, 1, 0, 1, 0, 0});
    EXPECT_FALSE(act(QuestAction::TurnIn, 4, 0));
    EXPECT_EQ(e.lines(1).back(), "Bag and Vault full \xE2\x80\x94 free a slot before turning in");
    EXPECT_EQ(t.find(4)->status, kStatusReadyToTurnIn);
    // Frees one vault slot while the bag stays full, so the chosen reward must become the vault's
    // last entry.
    e.session(1).vault.resize(63);
    const uint32_t gold = e.session(1).wallet_gold;
    ASSERT_TRUE(act(QuestAction::TurnIn, 4, 1));
    EXPECT_EQ(t.find(4)->status, kStatusCompleted);
    EXPECT_EQ(e.session(1).vault.back().itemDefId, 61537);
    EXPECT_EQ(e.session(1).wallet_gold, gold + 55);
    ASSERT_FALSE(e.hub.loot_notices.empty());
    EXPECT_EQ(e.hub.loot_notices.back().notice.relic_name, "Charon's Iron Helm");
}

TEST_F(QuestFixture, ShareGoesToCrewMatesHereWhoLackIt) {
    e.join(2, npc_pos, "Bob");
    e.join(3, npc_pos, "Cid");
    // Cid stays in the crew but is now in another region, so the share must pass him by.
    e.session(3).region_id = 3;
    e.hub.crews[1] = RegionManager::CrewGroup{1, "", 1, {1, 2, 3}};
    for (uint64_t p : {1, 2, 3}) e.hub.player_crews[p] = 1;
    ASSERT_TRUE(act(QuestAction::Accept, 7));
    ASSERT_TRUE(act(QuestAction::ShareWithCrew, 7));
    EXPECT_EQ(e.session(2).shared_quest_offer, 7u);
    EXPECT_EQ(e.session(3).shared_quest_offer, 0u);
    EXPECT_FALSE(act(QuestAction::AcceptShare, 4, 0, 2)) << "another id: refused, the offer stays";
    EXPECT_EQ(e.session(2).shared_quest_offer, 7u);
    // Quest id 0 accepts whatever offer stands, here 7, whereas a nonzero id has to match it.
    EXPECT_TRUE(act(QuestAction::AcceptShare, 0, 0, 2));
    EXPECT_TRUE(e.session(2).goal_tracker.tracks(7));
    // Bob tracks quest 7 by now and Cid is elsewhere, so the share reaches no one and reports
    // failure.
    EXPECT_FALSE(act(QuestAction::ShareWithCrew, 7)) << "nobody left who lacks it";
}

}  // namespace
}  // namespace tw
