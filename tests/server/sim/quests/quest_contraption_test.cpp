/*
 * Checks the quest machinery of a region: delayed triggers, talk spots, the basecamp and cocoon,
 * burning webs, the contraption that unseals a site, and the first-rise lessons. The tests write
 * quest state straight into the region, call one step function and read the result. Presses and
 * the unsealing land in quest_interactions, what players see lands in events. The contraption
 * turns cut ropes and fallen boulders into circuit triggers, and the circuit's output unseals the
 * site. No full region tick runs, so timers advance only by the time passed in.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "server/sim/quests/quest_site.h"
#include "server/sim/region_test_support.h"
#include "shared/world/great_isle.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::place_player;

// One tick in seconds. The tick counts below follow from it: 1.5 s is 90 ticks, 12 s is 720.
constexpr float kQuestTestDt = 1.0f / 60.0f;

// Null when no active slot has the id, which is also how a test sees that a bot has been removed.
ArenaSim::CombatantSlot* slot_of_entity(ArenaSim& sim, uint64_t id) {
    for (ArenaSim::CombatantSlot& s : sim.slots) {
        if (s.active == 1 && s.state.entity_id == id) return &s;
    }
    return nullptr;
}

// Keeps overwriting the match, so the newest event of the kind wins. Null if there is none, so the
// callers check the count first.
const CombatEventMsg* quest_last_event(const ArenaSim& sim, uint8_t kind) {
    const CombatEventMsg* found = nullptr;
    for (const CombatEventMsg& e : sim.events) {
        if (static_cast<uint8_t>(e.kind) == kind) found = &e;
    }
    return found;
}

// A trigger with a delay waits for the region's timer pass; the timer that
// runs out turns it on and the circuit is evaluated at once.
TEST(QuestCircuit, ADelayedTriggerWaitsForTheTimerPass) {
    auto sim = make_region();
    goals::TriggerCircuit& t = sim->trigger_circuit;
    // Starts from an empty circuit, so that only the two nodes set below take part: a delayed
    // trigger feeding a gate, which is the output.
    t = goals::TriggerCircuit{};
    t.node_count = 2;
    t.output_node = 1;
    t.nodes[0].kind = goals::kNodeTriggerFirst;
    t.nodes[0].delay_s = 2.0f;
    t.nodes[1].kind = goals::kNodeGate;
    t.nodes[1].input_count = 1;
    t.nodes[1].inputs[0] = 0;
    t.nodes[1].require_all = 1;
    sim->trigger_circuit_node(0, goals::kNodeTriggerFirst);
    EXPECT_EQ(t.node_on[0], 0);
    EXPECT_EQ(t.timer_running[0], 1);
    EXPECT_EQ(t.timers_pending, 1);
    // 119 ticks are about 1.983 s, just short of the 2 s delay.
    for (int i = 0; i < 119; ++i) sim->step_quest_circuit_timers(kQuestTestDt);
    EXPECT_FALSE(t.output_on());
    // The 120th tick is a little longer, because a sum of 120 rounded sixtieths may fall slightly
    // short of 2.
    sim->step_quest_circuit_timers(kQuestTestDt + 1e-4f);
    EXPECT_TRUE(t.output_on());
    EXPECT_EQ(t.timer_running[0], 0);
    EXPECT_EQ(t.timers_pending, 0);
    // Only nodes 0 and 1 are in use, as node_count is 2.
    sim->trigger_circuit_node(2, goals::kNodeTriggerFirst);  // out of use: nothing changes
    EXPECT_EQ(t.node_on[2], 0);
    sim->trigger_circuit_node(1, goals::kNodeTriggerFirst);  // the wrong kind for node 1
    EXPECT_EQ(t.timer_running[1], 0);
}

TEST(QuestTalk, TheNearestNamedNpcOrTheWarriorItself) {
    // The two offsets lie along different axes: the warrior's along x from the spot, the NPC's
    // along z from the warrior. In the first row the NPC is about 6.1 m from the spot and still
    // counts, since its reach is measured from the warrior.
    struct Row {
        float warrior_off, npc_off;  // metres east of the spot / of the warrior
        bool queued, npc_subject;
    };
    const Row rows[] = {
        {3.5f, 5.0f, true, true},
        {3.5f, 5.2f, true, false},  // Briggs too far: the warrior's own id
        {3.7f, 0.5f, false, false}, // out of the spot's reach
    };
    for (const Row& r : rows) {
        auto sim = make_region();
        const Vec3 at = kQuestNpcBriggsPos + Vec3{r.warrior_off, 0.0f, 0.0f};
        ArenaSim::CombatantSlot& w = place_player(*sim, 0, at);
        const uint64_t npc = sim->spawn_tethered_bot(0, at + Vec3{0.0f, 0.0f, r.npc_off}, 0.0f, "Dockmaster Briggs", 0.0f);
        ASSERT_NE(npc, 0u);
        // Written again after the spawn, so that the distance is exactly the one in the row,
        // whatever place the spawn settled on.
        slot_of_entity(*sim, npc)->state.pos = at + Vec3{0.0f, 0.0f, r.npc_off};
        w.interact_pressed = 1;
        sim->press_quest_interactions();
        ASSERT_EQ(sim->quest_interactions.size(), r.queued ? 1u : 0u) << r.warrior_off;
        if (!r.queued) {
            // A press that finds no spot stays set, while one that is answered is used up.
            EXPECT_EQ(w.interact_pressed, 1);
            continue;
        }
        const auto& e = sim->quest_interactions[0];
        EXPECT_EQ(w.interact_pressed, 0);
        EXPECT_EQ(e.player_id, w.state.player_id);
        EXPECT_EQ(e.kind, kQuestTalk);
        EXPECT_EQ(e.value, 1002u);
        EXPECT_EQ(e.entity_id, r.npc_subject ? npc : w.state.entity_id);
    }
}

TEST(QuestTalk, SpotsAreOnlyInTheHub) {
    auto sim = make_region();
    sim->arena = ArenaId::IslandRuins;  // only the rule reads it
    // The warrior stands right on a talk spot, so only the arena can be the reason that no talk is
    // queued.
    ArenaSim::CombatantSlot& w = place_player(*sim, 0, kQuestNpcMorrowPos);
    w.interact_pressed = 1;
    sim->press_quest_interactions();
    EXPECT_TRUE(sim->quest_interactions.empty());
}

TEST(QuestBasecamp, LitOnceThenThePressGoesToTheCocoon) {
    auto sim = make_region();
    const Vec3 camp = region_test::kQuietHubSpot;
    sim->quest_site.basecamp = 1;
    sim->quest_site.basecamp_point = camp;
    sim->quest_cocoon.present = 1;
    sim->quest_cocoon.position = camp + Vec3{1.0f, 0.0f, 0.0f};
    // 2 m from the camp and 1 m from the cocoon, so both are within reach and their order decides
    // who gets the press.
    ArenaSim::CombatantSlot& w = place_player(*sim, 0, camp + Vec3{2.0f, 0.0f, 0.0f});
    w.interact_pressed = 1;
    sim->press_quest_interactions();
    EXPECT_EQ(sim->quest_site.basecamp_lit, 1);
    ASSERT_EQ(sim->quest_interactions.size(), 1u);
    EXPECT_EQ(sim->quest_interactions[0].kind, kQuestBasecamp);
    EXPECT_EQ(sim->quest_interactions[0].value, 1004u);
    EXPECT_EQ(region_test::count_events(*sim, 114), 1);
    // One press does one thing: lighting the camp leaves the nearer cocoon whole.
    EXPECT_EQ(sim->quest_cocoon.cut, 0);
    // The first press was used up and has to be set again. The camp is already lit, so it no
    // longer takes the press and the cocoon gets it.
    w.interact_pressed = 1;
    sim->press_quest_interactions();
    EXPECT_EQ(region_test::count_events(*sim, 114), 1);
    EXPECT_EQ(sim->quest_cocoon.cut, 1);
    ASSERT_EQ(sim->quest_interactions.size(), 2u);
    EXPECT_EQ(sim->quest_interactions[1].kind, kQuestCocoonCut);
    // The freed captive is marked so, and is never taken for a guide.
    bool marked = false;
    // Cutting the cocoon spawns the captive as a bot, and the mark is how it can be told apart.
    for (const ArenaSim::CombatantSlot& s : sim->slots) marked = marked || (s.active == 1 && s.reclaim_any == 1);
    EXPECT_TRUE(marked);
}

TEST(QuestWebs, ABlazingSkullBurnsAWebWithinReach) {
    // One distance on either side of the 2.4 m reach.
    for (const float off : {2.41f, 2.39f}) {
        auto sim = make_region();
        const Vec3 web = region_test::kQuietHubSpot;
        ArenaSim::TempBarrierSlot b;
        b.net.kind = 3;
        b.net.pos = web;
        sim->barriers.push_back(b);
        // A barrier of another kind on the same spot, which the fire must spare. It is added last,
        // so it is at the back of the list whether or not the web burns.
        ArenaSim::TempBarrierSlot other;
        other.net.kind = 1;
        other.net.pos = web;
        sim->barriers.push_back(other);
        ArenaSim::CombatantSlot& w = place_player(*sim, 0, web + Vec3{off, 0.0f, 0.0f});
        w.state.blazing_skull_s = 1;
        sim->burn_brood_silk_webs();
        const bool burnt = off < 2.4f;
        EXPECT_EQ(sim->barriers.size(), burnt ? 1u : 2u) << off;
        EXPECT_EQ(sim->barriers.back().net.kind, 1);
        EXPECT_EQ(region_test::count_events(*sim, 37), burnt ? 1 : 0);
    }
}

// A circuit of one delayed rope trigger that is also the output.
void rope_circuit(ArenaSim& sim, uint16_t rope_id, float delay_s) {
    sim.quest_site.contraption = 1;
    sim.quest_site.slick_rope_id = rope_id;
    goals::TriggerCircuit& c = sim.trigger_circuit;
    c.node_count = 1;
    c.output_node = 0;
    c.nodes[0].kind = 1;
    c.nodes[0].delay_s = delay_s;
    // The rope's id ties three places together: the quest site, the rope list and
    // action_rope_runtime, where the tests mark it as cut.
    ActionRopeNet r;
    r.id = rope_id;
    sim.action_ropes.push_back(r);
}

TEST(QuestContraption, ADelayedRopeNodeTurnsOnAfterItsDelayAndUnseals) {
    auto sim = make_region();
    rope_circuit(*sim, 7, 1.5f);
    ArenaSim::CombatantSlot& a = place_player(*sim, 0, region_test::kQuietHubSpot);
    place_player(*sim, 1, region_test::kQuietHubSpot);
    ASSERT_NE(sim->spawn_tethered_bot(0, region_test::kQuietHubSpot, 0.0f, "Bystander", 0.0f), 0u);
    // Nothing happens while the rope holds.
    for (int t = 0; t < 10; ++t) sim->step_quest_contraption_and_interactions(kQuestTestDt);
    // An uncut rope starts no timer, however often the step runs.
    EXPECT_EQ(sim->trigger_circuit.timers_pending, 0);
    sim->action_rope_runtime[7].cut = 1;
    int ticks = 0;
    // The tick limit only keeps the loop from running for ever if the site does not unseal.
    while (sim->quest_site.unsealed == 0 && ticks < 200) {
        sim->step_quest_contraption_and_interactions(kQuestTestDt);
        ++ticks;
    }
    // 1.5 s at 60 ticks a second are 90. One tick of slack allows for rounding in the summed time.
    EXPECT_NEAR(ticks, 90, 1);
    EXPECT_EQ(region_test::count_events(*sim, 113), 1);
    ASSERT_EQ(sim->quest_interactions.size(), 2u);  // the two players, not the bot
    EXPECT_EQ(sim->quest_interactions[0].player_id, a.state.player_id);
    EXPECT_EQ(sim->quest_interactions[0].kind, kQuestUnsealed);
    EXPECT_EQ(sim->quest_interactions[0].value, 1005u);
    // Unsealed: the contraption does nothing more.
    sim->step_quest_contraption_and_interactions(kQuestTestDt);
    EXPECT_EQ(region_test::count_events(*sim, 113), 1);
}

TEST(QuestContraption, AnUndelayedNodeTurnsOnAtOnce) {
    auto sim = make_region();
    rope_circuit(*sim, 9, 0.0f);
    // With no delay there is no timer to wait for: a single step notices the cut, turns the node
    // on, evaluates the circuit and unseals.
    sim->action_rope_runtime[9].cut = 1;
    sim->step_quest_contraption_and_interactions(kQuestTestDt);
    EXPECT_EQ(sim->quest_site.unsealed, 1);
}

TEST(QuestContraption, TheBoulderStopsOnTheMarkAndTriggersNodeFour) {
    // One distance on either side of the 2.25 m radius of the mark.
    for (const float off : {2.2f, 2.3f}) {
        auto sim = make_region();
        sim->clear_traps();  // the hub's own tunnel boulder
        QuestSiteState& q = sim->quest_site;
        q.contraption = 1;
        q.trap_id = 5;
        q.ground_mark = Vec3{10.0f, 0.0f, 10.0f};
        goals::TriggerCircuit& c = sim->trigger_circuit;
        // Five nodes, so that index 4 is in use. Nodes 0 to 3 keep their defaults, and node 4 is
        // the output itself.
        c.node_count = 5;
        c.output_node = 4;
        c.nodes[4].kind = 4;
        c.nodes[4].threshold = 450.0f;
        ArenaSim::TrapSlot t;
        t.net.id = 5;
        t.net.state = 2;
        trapf::part_state(t.net) = 1;
        // The boulder starts at a height of 50 m, so the height check below shows that the step
        // sets it down on the ground, 0.92 m above the surface, on the mark or off it.
        trapf::part_pos(t.net) = Vec3{10.0f + off, 50.0f, 10.0f};
        sim->traps.push_back(t);
        // The trap has a second record in trap_nets, found by the same id. Its state is left at
        // its default here.
        TrapNet n;
        n.id = 5;
        sim->trap_nets.push_back(n);
        sim->step_quest_contraption_and_interactions(kQuestTestDt);
        const ArenaSim::TrapSlot& after = sim->traps[0];
        EXPECT_FLOAT_EQ(trapf::part_pos(after.net).y, sim->quest_ground_height(10.0f + off, 10.0f) + 0.92f);
        const bool on_mark = off < 2.25f;
        EXPECT_EQ(trapf::part_state(after.net), on_mark ? 0 : 1) << off;
        EXPECT_EQ(after.net.state, on_mark ? 3 : 2);
        // The second record changes only when the boulder triggers: off the mark it still reads 0,
        // although the trap itself is in state 2.
        EXPECT_EQ(sim->trap_nets[0].state, on_mark ? 3 : 0);
        EXPECT_EQ(q.unsealed, on_mark ? 1 : 0);
    }
}

TEST(QuestContraption, TheGroundHeightFollowsTheCellTriangle) {
    auto sim = make_region();
    // On a cell corner it is the sample itself.
    EXPECT_FLOAT_EQ(sim->quest_ground_height(4.0f, 6.0f),
                    sample_island_height(sim->procgen_desc.seed, IslandBiome::HomeFjord, 4.0f, 6.0f));
}

// ---- the first-rise onboarding ----

struct Onboarding {
    std::unique_ptr<ArenaSim> sim = make_region();
    ArenaSim::CombatantSlot* player = nullptr;
    ArenaSim::CombatantSlot* ferryman = nullptr;
    // Sets up a player at the given lesson with a ferryman guide_off metres away. The guide's
    // place is written after the spawn so that the distance is exact, and escort_id is what links
    // the player to this guide.
    Onboarding(uint8_t stage, float guide_off) {
        sim->first_rise_onboarding = 1;
        const Vec3 p = region_test::kQuietHubSpot;
        player = &place_player(*sim, 0, p);
        const uint64_t id = sim->spawn_tethered_bot(0, p, 0.0f, "Risen Ferryman", 120.0f);
        ferryman = slot_of_entity(*sim, id);
        ferryman->state.pos = p + Vec3{guide_off, 0.0f, 0.0f};
        player->escort_id = id;
        sf::first_rise_stage(player->state) = stage;
    }
};

TEST(FirstRise, LosingTheGuideEndsTheLessons) {
    struct Row {
        float guide_off;
        bool ends;
    };
    for (const Row r : {Row{9.4f, false}, Row{9.6f, true}}) {
        Onboarding o(2, r.guide_off);
        o.sim->step_first_rise_onboarding(kQuestTestDt);
        EXPECT_EQ(sf::first_rise_stage(o.player->state), r.ends ? 5 : 2) << r.guide_off;
        EXPECT_EQ(region_test::count_events(*o.sim, 61), r.ends ? 1 : 0);
        if (r.ends) {
            // Both ways of ending the lessons send event 61. The value tells them apart: 0 for a
            // lost guide, 1 when the last lesson has run out.
            EXPECT_EQ(quest_last_event(*o.sim, 61)->value, 0.0f);
        }
    }
    // Outside the hub, or with the flag off, nothing runs.
    Onboarding off(2, 20.0f);
    // With the guide 20 m away the lessons would end in this step, so an unchanged stage shows
    // that the flag alone stops it.
    off.sim->first_rise_onboarding = 0;
    off.sim->step_first_rise_onboarding(kQuestTestDt);
    EXPECT_EQ(sf::first_rise_stage(off.player->state), 2);
}

TEST(FirstRise, TheKickLessonEndsAfterTwelveSeconds) {
    Onboarding o(4, 2.0f);
    // The timer is set by hand because the test starts straight in stage 4. The guide stays 2 m
    // away, so that losing him cannot end the lesson first.
    o.player->trial_timer_s = 12.0f;
    int ticks = 0;
    while (sf::first_rise_stage(o.player->state) == 4 && ticks < 1000) {
        o.sim->step_first_rise_onboarding(kQuestTestDt);
        ++ticks;
    }
    EXPECT_NEAR(ticks, 720, 1);
    ASSERT_EQ(region_test::count_events(*o.sim, 61), 1);
    EXPECT_EQ(quest_last_event(*o.sim, 61)->value, 1.0f);
    EXPECT_EQ(quest_last_event(*o.sim, 61)->detail, 5);
}

TEST(FirstRise, AnUnattendedFerrymanBidsFarewellAndCrumbles) {
    Onboarding o(5, 2.0f);  // its warrior has finished
    // The id is kept because the slot may be given up when the ferryman crumbles.
    const uint64_t id = o.ferryman->state.entity_id;
    o.sim->step_first_rise_onboarding(kQuestTestDt);
    ASSERT_EQ(region_test::count_events(*o.sim, 10), 1);
    EXPECT_EQ(quest_last_event(*o.sim, 10)->text, "Fair wind, warrior - the Ring awaits!");
    // The full 0.65 s are still there after the step that sets them, so the countdown starts with
    // the next one.
    EXPECT_FLOAT_EQ(o.ferryman->escort_busy_s, 0.65f);
    int ticks = 0;
    // Either end counts: the slot no longer holds this entity, or it does but in the dead phase.
    auto gone = [&] {
        const ArenaSim::CombatantSlot* f = slot_of_entity(*o.sim, id);
        return f == nullptr || sf::phase(f->state) == sf::kPhaseDead;
    };
    while (!gone() && ticks < 100) {
        o.sim->step_first_rise_onboarding(kQuestTestDt);
        ++ticks;
    }
    // 0.65 s at 60 ticks a second are 39.
    EXPECT_NEAR(ticks, 39, 1);
    // The farewell is said once, not at each tick of the countdown.
    EXPECT_EQ(region_test::count_events(*o.sim, 10), 1);
}

TEST(FirstRise, AnAttendedFerrymanLastsUntilItsSixtyFifthSecond) {
    Onboarding o(2, 2.0f);
    o.sim->step_first_rise_onboarding(kQuestTestDt);
    EXPECT_EQ(region_test::count_events(*o.sim, 10), 0);
    // One tick takes the age to about 65.007 s, just past the limit, and so the ferryman says
    // farewell although his warrior is still in stage 2.
    o.ferryman->escort_age_s = 64.99f;
    o.sim->step_first_rise_onboarding(kQuestTestDt);
    EXPECT_EQ(region_test::count_events(*o.sim, 10), 1);
    EXPECT_GT(o.ferryman->escort_busy_s, 0.0f);
}

}  // namespace
}  // namespace tw
