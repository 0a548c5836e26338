// Hiring, placing, capping, dismissing and exporting mercenaries, and the
// employer's tactical callouts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "server/sim/core/slot_fields.h"
#include "server/sim/region_test_support.h"

namespace tw {
namespace {

using region_test::make_region;

// This is a player id. The employer's combatant has an entity id of its own, which the callout
// tests look up.
constexpr uint64_t kBoss = 7;

std::unique_ptr<ArenaSim> region_with_employer() {
    auto sim = make_region();
    // An EXPECT is used because the ASSERT macros return without a value and do not compile in a
    // function that returns one.
    EXPECT_NE(sim->add_player(kBoss, 1, "Boss", false), nullptr);
    return sim;
}

// A result of -1 is also used as proof that a mercenary is gone. Elsewhere it must not reach the
// size_t cast, so hires should have succeeded first.
int slot_of_mercenaries(const ArenaSim& sim, uint64_t id) {
    for (int i = 0; i < kRegionSlotCount; ++i)
        if (sim.slots[static_cast<size_t>(i)].active == 1 && sim.slots[static_cast<size_t>(i)].state.entity_id == id)
            return i;
    return -1;
}

TEST(Mercenaries, HiresStandOnARingAroundTheEmployer) {
    auto sim = region_with_employer();
    // A limit of 0 means no limit, which lets four hires through.
    sim->max_mercs_per_human = 0;
    // A copy, so the expected ring is measured from the employer's pose before the hires.
    const CombatantState boss = *sim->find_player_combatant(kBoss);
    for (int n = 1; n <= 4; ++n) {
        const uint64_t id = sim->hire_mercenary(kBoss, 1, 0, nullptr, 0, 0, "", nullptr);
        ASSERT_NE(id, 0u) << n;
        const CombatantState& m = sim->slots[static_cast<size_t>(slot_of_mercenaries(*sim, id))].state;
        // The n-th hire stands at 1.4 n radians and 1.6 m out. For n = 1 that is about 0.27 m
        // along x and 1.58 m along z from the employer.
        const float ang = 1.4f * static_cast<float>(n);
        EXPECT_NEAR(m.pos.x, boss.pos.x + std::cos(ang) * 1.6f, 1e-4f) << n;
        EXPECT_NEAR(m.pos.z, boss.pos.z + std::sin(ang) * 1.6f, 1e-4f) << n;
        EXPECT_EQ(m.yaw, boss.yaw);
        EXPECT_EQ(sf::owner_player_id(m), kBoss);
        // The link to the employer is in the owner field alone. The player id stays 0, since a
        // mercenary is a bot.
        EXPECT_EQ(m.player_id, 0u);
        EXPECT_EQ(cf::status_flags(m), 0x81);
        EXPECT_EQ(sf::merc_callout(m), 1);
        EXPECT_STREQ(m.name, "Conscript-Skm");
    }
    EXPECT_EQ(sim->count_player_mercenaries(kBoss), 4);
}

TEST(Mercenaries, HireRefusals) {
    auto sim = region_with_employer();
    sim->max_mercs_per_human = 2;
    EXPECT_NE(sim->hire_mercenary(kBoss, 1, 1, nullptr, 0, 0, "", nullptr), 0u);
    EXPECT_NE(sim->hire_mercenary(kBoss, 2, 1, nullptr, 0, 0, "c-2", nullptr), 0u);
    // Remembered to show that a refusal for the limit comes before an entity id is drawn, so it
    // leaves no gap in the ids.
    const uint64_t next = sim->next_id;
    EXPECT_EQ(sim->hire_mercenary(kBoss, 1, 1, nullptr, 0, 0, "", nullptr), 0u);   // third, cap 2
    EXPECT_EQ(sim->next_id, next);
    EXPECT_EQ(sim->count_player_mercenaries(kBoss), 2);
    // Lifts the limit, so the refusals that follow cannot be explained by it. The final hire
    // confirms that there was room all along.
    sim->max_mercs_per_human = 0;
    EXPECT_EQ(sim->hire_mercenary(kBoss, 0, 1, nullptr, 0, 0, "", nullptr), 0u);   // class none
    EXPECT_EQ(sim->hire_mercenary(0, 1, 1, nullptr, 0, 0, "", nullptr), 0u);       // no owner
    EXPECT_EQ(sim->hire_mercenary(99, 1, 1, nullptr, 0, 0, "", nullptr), 0u);      // owner absent
    EXPECT_NE(sim->hire_mercenary(kBoss, 1, 1, nullptr, 0, 0, "", nullptr), 0u);   // no limit
}

TEST(Mercenaries, VeteranOfTierZeroIsStoredAtTierOne) {
    auto sim = region_with_employer();
    // The fifth argument is the number of wipes and the sixth the tier. A tier of 0 is raised to 1
    // and the -5 wipes are brought up to 0.
    const uint64_t id = sim->hire_mercenary(kBoss, 2, 4, nullptr, -5, 0, "contract-9", nullptr);
    const ArenaSim::CombatantSlot& s = sim->slots[static_cast<size_t>(slot_of_mercenaries(*sim, id))];
    EXPECT_EQ(s.relic_tier, 1);
    EXPECT_EQ(s.veteran_value, 0);
    // The bonus of 8 is added to the region's own anatomy value, so the expectation follows that
    // setting instead of a fixed total.
    EXPECT_EQ(s.max_hp, sim->anatomy.anatomy_scalar_a + 8.0f);
    EXPECT_GE(cf::mend_charges(s.state), 6);
    EXPECT_STREQ(s.state.name, "Draven-Mender");
    ASSERT_TRUE(s.reflex_brain);
    EXPECT_EQ(s.reflex_brain->config().role, agent::AgentRole::BoneMender);
    // The product wraps at 32 bits. Its factor is odd, so different low 32 bits of the id give
    // different seeds, and the same id gives the same seed.
    EXPECT_EQ(s.reflex_brain->config().seed, static_cast<uint32_t>(id) * 0x9E3779B1u);
}

TEST(Mercenaries, DismissOneTakesTheLatestHireAndExportSkipsTheFallen) {
    auto sim = region_with_employer();
    sim->max_mercs_per_human = 0;
    const uint64_t a = sim->hire_mercenary(kBoss, 2, 0, "A", 0, 1, "ca", nullptr);
    const uint64_t b = sim->hire_mercenary(kBoss, 2, 0, "B", 0, 1, "cb", nullptr);
    // The earlier hire is marked dead but stays in its slot, so it can still be exported as fallen
    // and dismissed later.
    cf::set_phase(sim->slots[static_cast<size_t>(slot_of_mercenaries(*sim, a))].state, sf::kPhaseDead);
    EXPECT_EQ(sim->export_player_mercenaries(kBoss, false).size(), 1u);
    const auto all = sim->export_player_mercenaries(kBoss, true);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].fallen, 1);
    EXPECT_EQ(all[0].name, "A");
    std::vector<std::string> contracts;
    // With false, one mercenary goes: the latest hire, B, and its contract is handed back to the
    // caller.
    EXPECT_TRUE(sim->dismiss_mercenaries(kBoss, false, &contracts));
    ASSERT_EQ(contracts.size(), 1u);
    EXPECT_EQ(contracts[0], "cb");
    EXPECT_EQ(slot_of_mercenaries(*sim, b), -1);
    // Dismissing all also removes the fallen A. That leaves nobody, so the repeated call returns
    // false.
    EXPECT_TRUE(sim->dismiss_mercenaries(kBoss, true, &contracts));
    EXPECT_FALSE(sim->dismiss_mercenaries(kBoss, true, &contracts));
    EXPECT_EQ(sim->count_player_mercenaries(kBoss), 0);
}

TEST(Mercenaries, ImportedSeveredLegCrawlsAndKeepsItsHold) {
    auto sim = region_with_employer();
    ArenaSim::MercenarySpec spec;
    spec.hp = 40.0f;
    // A single missing bone, number 9, is enough to put the mercenary in the crawling state.
    spec.missing_bones = 1u << 9;
    spec.callout = 2;
    spec.hold = 1;
    spec.hold_pos = Vec3{3.0f, 0.0f, 4.0f};
    // The spec overrides what a new hire would get: 40 health, callout 2 in place of the usual 1,
    // and a held position that sets its goal.
    const uint64_t id = sim->hire_mercenary(kBoss, 1, 1, nullptr, 0, 0, "", &spec);
    const ArenaSim::CombatantSlot& s = sim->slots[static_cast<size_t>(slot_of_mercenaries(*sim, id))];
    EXPECT_NE(cf::status_flags(s.state) & cf::kStatusCrawling, 0);
    EXPECT_EQ(s.state.hp, 40.0f);
    EXPECT_EQ(s.merc_intent.goal, agent::AgentGoal::HoldChoke);
    EXPECT_EQ(s.merc_hold, 1);
    EXPECT_EQ(sf::merc_callout(s.state), 2);
}

TEST(TacticalCallouts, CooldownCodesAndOrders) {
    auto sim = region_with_employer();
    // Failing here does not start the cooldown, and neither do the bad codes below. The first
    // valid callout follows with no time in between and succeeds.
    EXPECT_FALSE(sim->issue_tactical_callout(kBoss, 1, 0));   // no mercenary yet
    const uint64_t id = sim->hire_mercenary(kBoss, 1, 1, nullptr, 0, 0, "", nullptr);
    const ArenaSim::CombatantSlot& m = sim->slots[static_cast<size_t>(slot_of_mercenaries(*sim, id))];
    // Clears whatever the hire queued, so the later checks see the events of the callouts alone.
    sim->drain_events();
    for (uint8_t bad : {uint8_t{0}, uint8_t{5}, uint8_t{200}}) EXPECT_FALSE(sim->issue_tactical_callout(kBoss, bad, 0));
    EXPECT_TRUE(sim->drain_events().empty());

    EXPECT_TRUE(sim->issue_tactical_callout(kBoss, 2, 0));
    EXPECT_EQ(m.merc_hold, 1);
    EXPECT_EQ(m.merc_intent.goal, agent::AgentGoal::HoldChoke);
    EXPECT_EQ(sf::merc_callout(m.state), 2);
    const auto ev = sim->drain_events();
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].kind, CombatEventKind::SquadCallout);
    EXPECT_EQ(ev[0].text, "Hold the Choke!");

    EXPECT_FALSE(sim->issue_tactical_callout(kBoss, 1, 0));   // within 0.45 s
    // A callout refused by the cooldown leaves the earlier order in force.
    EXPECT_EQ(m.merc_hold, 1);
    // 27 steps at 60 a second come to 0.45 s exactly, so 28 are run to be clearly past it.
    for (int t = 0; t < 28; ++t) sim->step();
    EXPECT_TRUE(sim->issue_tactical_callout(kBoss, 4, 0));
    EXPECT_EQ(m.merc_intent.goal, agent::AgentGoal::MendAndGraft);
    // A new order replaces the old one fully: the mend order also releases the hold.
    EXPECT_EQ(m.merc_hold, 0);
    // The target is stored as the employer's entity id, not the player id used to give the order.
    EXPECT_EQ(m.mend_target_id, sim->find_player_combatant(kBoss)->entity_id);
}

TEST(TacticalCallouts, FocusWithoutEnemyWithin28mIsZero) {
    auto sim = region_with_employer();
    const uint64_t id = sim->hire_mercenary(kBoss, 1, 1, nullptr, 0, 0, "", nullptr);
    const ArenaSim::CombatantSlot& m = sim->slots[static_cast<size_t>(slot_of_mercenaries(*sim, id))];
    // The mercenary shares no team with its employer here, so give both one.
    sim->slots[static_cast<size_t>(slot_of_mercenaries(*sim, sim->find_player_combatant(kBoss)->entity_id))].state.team = 4;
    sim->slots[static_cast<size_t>(slot_of_mercenaries(*sim, id))].state.team = 4;
    // The callout still succeeds and changes the goal. What fails is the choice of a target, and
    // the focus is then 0 instead of the unknown id passed in.
    EXPECT_TRUE(sim->issue_tactical_callout(kBoss, 3, 12345));   // no such combatant
    EXPECT_EQ(m.merc_focus_id, 0u);
    EXPECT_EQ(m.merc_intent.goal, agent::AgentGoal::HuntNemesis);
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// A hired veteran plays through its reflex brain: it runs after an employer
// who walked off, and its planner has set its caution and dust rationing.
TEST(Mercenaries, PlayThroughTheReflexBrain) {
    auto sim = region_with_employer();
    const uint64_t id = sim->hire_mercenary(kBoss, 2, 1, nullptr, 0, 0, "", nullptr);
    const int slot = slot_of_mercenaries(*sim, id);
    ASSERT_GE(slot, 0);
    CombatantState* boss = sim->find_player_combatant_mut(kBoss);
    ASSERT_NE(boss, nullptr);
    // A hire stands 1.6 m from its employer, so moving the employer 12 m away leaves a gap worth
    // running across.
    boss->pos.x += 12.0f;
    sim->step_ai_bot(slot);
    const ArenaSim::CombatantSlot& s = sim->slots[static_cast<size_t>(slot)];
    EXPECT_EQ(s.merc_intent.goal, agent::AgentGoal::EscortParty);
    EXPECT_TRUE(s.merc_intent.has_position);
    EXPECT_NE(s.last_input.buttons & kButtonSprint, 0);
    // The length of the move vector is tested and not one axis, because the brain may mix forward
    // and sideways movement to reach the employer.
    EXPECT_GT(std::hypot(s.last_input.move_forward, s.last_input.move_right), 0.99f);
    EXPECT_FLOAT_EQ(s.merc_intent.caution, 0.22f);
    EXPECT_FALSE(s.merc_intent.ration_dust);  // six bones of dust and more
    // One AI step must advance the brain exactly once. A second step would run its planner twice
    // in a tick.
    EXPECT_EQ(s.reflex_brain->step_count(), 1u);
}

// The wipes a veteran survived come with its hire and reach its planner:
// each one makes it more cautious, up to the planner's ceiling. Conscripts
// keep the fixed caution whatever they were hired with.
TEST(Mercenaries, AVeteransWipesMakeItMoreCautious) {
    struct Case {
        uint8_t merc_class;
        int32_t wipes;
        float caution;
    };
    // For veterans the caution is 0.22 plus 0.14 per wipe: three wipes give 0.64, and five would
    // give 0.92 but stop at 0.88. A negative count acts as 0, and class 1 stays at 0.22 with four
    // wipes.
    for (const Case& c : {Case{2, 0, 0.22f}, Case{2, 1, 0.36f}, Case{2, 3, 0.64f}, Case{2, 5, 0.88f},
                          Case{2, 40, 0.88f}, Case{2, -3, 0.22f}, Case{1, 4, 0.22f}}) {
        auto sim = region_with_employer();
        const uint64_t id = sim->hire_mercenary(kBoss, c.merc_class, 1, nullptr, c.wipes, 1, "", nullptr);
        const int slot = slot_of_mercenaries(*sim, id);
        ASSERT_GE(slot, 0);
        // The planner writes its caution during the AI step, so the hire alone is not enough to
        // check it.
        sim->step_ai_bot(slot);
        EXPECT_NEAR(sim->slots[static_cast<size_t>(slot)].merc_intent.caution, c.caution, 1e-5f)
            << "class " << int{c.merc_class} << ", wipes " << c.wipes;
    }
}

}  // namespace
}  // namespace tw
