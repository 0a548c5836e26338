// Fitting out a quest instance: the bots that were there go, the Brood
// Spiderlings stand at the level's spawn points (or in a row before the
// anchor), the guardian is leashed to the exit, the captive waits; and the
// region's quest interaction records are handed over once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/sim/quests/quest_instance.h"
#include "server/sim/region_test_support.h"
#include "shared/character/pose_state_fields.h"

namespace tw {
namespace {

using region_test::make_region;

// A slot's name holds at most kCombatantNameCapacity - 1 characters, so the wanted name is cut to
// that length before comparing; a longer name would otherwise never match. Results come in slot
// order, which the position checks by index rely on, and they point into sim.slots, so the sim
// must outlive them.
std::vector<const ArenaSim::CombatantSlot*> qi_bots_named(const ArenaSim& sim, const char* name) {
    std::vector<const ArenaSim::CombatantSlot*> out;
    for (const ArenaSim::CombatantSlot& s : sim.slots)
        if (s.active == 1 && std::string(s.state.name) == std::string(name).substr(0, kCombatantNameCapacity - 1))
            out.push_back(&s);
    return out;
}

int qi_active_slots(const ArenaSim& sim) {
    int n = 0;
    for (const ArenaSim::CombatantSlot& s : sim.slots) n += s.active == 1;
    return n;
}

// The captive's name and thanks stay unset here, so a test that does not fill them in gets the
// defaults.
QuestInstanceSpec qi_spec(uint8_t mobs) {
    QuestInstanceSpec q{};
    q.captive = 1;
    q.mob_count = mobs;
    q.guardian_scale = 2.15f;
    q.guardian_health = 340.0f;
    q.guardian_name = "Skitter-Maw, Broodmother";
    return q;
}

TEST(QuestInstance, WithoutALevelTheSpiderlingsStandInARowBeforeTheAnchor) {
    auto sim = make_region();
    // Confirms that no level is laid out, which is what selects the fixed positions checked below.
    ASSERT_EQ(sim->layout_active, 0);
    sim->spawn_bot(0);  // a bot the instance does not keep
    sim->configure_quest_instance(qi_spec(2));
    EXPECT_EQ(sim->quest_instance, 1);
    EXPECT_EQ(sim->respawn_ai, 0);
    // The bot spawned before the call is gone: 2 Spiderlings + 1 guardian = 3 active slots.
    EXPECT_EQ(qi_active_slots(*sim), 3) << "two Spiderlings and the guardian only";
    const auto brood = qi_bots_named(*sim, kBroodSpiderlingName);
    ASSERT_EQ(brood.size(), 2u);
    for (size_t i = 0; i < brood.size(); ++i) {
        // The row runs from -2.6 in steps of 2.6, so two Spiderlings stand at x = -2.6 and 0, not
        // evenly about the centre.
        EXPECT_FLOAT_EQ(brood[i]->state.pos.x, 2.6f * (static_cast<float>(i) - 1.0f));
        // The anchor is at z = -14, where the guardian stands; the row is 5.5 in front of it, at
        // -8.5.
        EXPECT_FLOAT_EQ(brood[i]->state.pos.z, -14.0f + 5.5f);
    }
    const auto guardian = qi_bots_named(*sim, "Skitter-Maw, Broodmother");
    ASSERT_EQ(guardian.size(), 1u);
    const ArenaSim::CombatantSlot& g = *guardian[0];
    EXPECT_FLOAT_EQ(g.state.pos.z, -14.0f);
    EXPECT_FLOAT_EQ(pose_fields::body_scale(g.state), 2.15f);
    EXPECT_FLOAT_EQ(g.state.hp, 340.0f);
    // Current and maximum health are both checked, since the guardian should start at full health
    // with the spec's value as its ceiling.
    EXPECT_FLOAT_EQ(g.max_hp, 340.0f);
    EXPECT_EQ(g.fixed_respawn, 1);
    EXPECT_FLOAT_EQ(g.leash_radius, 9.5f);
    EXPECT_FLOAT_EQ(g.fixed_respawn_pos.z, -14.0f) << "leashed to the anchor without a level";
    EXPECT_EQ(sim->quest_cocoon.present, 1);
    EXPECT_EQ(sim->quest_cocoon.cut, 0);
    EXPECT_FLOAT_EQ(sim->quest_cocoon.position.x, -2.2f);
    EXPECT_FLOAT_EQ(sim->quest_cocoon.position.z, -2.5f);
    EXPECT_EQ(sim->quest_cocoon.captive_name, "Scout Pelleas") << "a missing name takes the default";
    EXPECT_EQ(sim->quest_cocoon.freeing_message, "Thank the bones!");
}

// An empty captive name or line is as missing as a null one: the cocoon
// still names "Scout Pelleas" and thanks with "Thank the bones!".
TEST(QuestInstance, AnEmptyCaptiveNameOrLineTakesTheDefault) {
    auto sim = make_region();
    // No Spiderlings are asked for, and the cocoon is still set up: it does not depend on the mob
    // count.
    QuestInstanceSpec q = qi_spec(0);
    q.captive_name = "";
    q.thanks_text = "";
    sim->configure_quest_instance(q);
    EXPECT_EQ(sim->quest_cocoon.captive_name, "Scout Pelleas");
    EXPECT_EQ(sim->quest_cocoon.freeing_message, "Thank the bones!");
}

TEST(QuestInstance, ALevelsSpawnPointsCapTheSpiderlings) {
    auto sim = make_region();
    ProcgenDesc d{};
    d.kind = static_cast<uint8_t>(ProcgenKind::CryptDungeon);
    d.depth = 1;
    d.seed = 0x00511CB00D055A41ull;
    sim->set_arena_procgen(ArenaId::DungeonEarth, d);
    ASSERT_EQ(sim->layout_active, 1);
    // Copied before the instance is fitted out, so the checks compare with the points as the level
    // laid them down.
    const std::vector<Vec3> points = sim->layout.mob_spawn_points;
    ASSERT_FALSE(points.empty());
    // Keeps the cast below exact: at most 39 points plus 2 gives 41, which fits in a uint8_t.
    ASSERT_LT(points.size(), 40u);
    // Two more than the level has room for, so the cap decides the number and not the request.
    const uint8_t asked = static_cast<uint8_t>(points.size() + 2);
    QuestInstanceSpec q = qi_spec(asked);
    q.captive_name = "Scout Ione";
    sim->configure_quest_instance(q);
    const auto brood = qi_bots_named(*sim, kBroodSpiderlingName);
    ASSERT_EQ(brood.size(), points.size()) << "no more Spiderlings than spawn points";
    // Spiderling i takes spawn point i, so the points are filled in order.
    for (size_t i = 0; i < brood.size(); ++i) EXPECT_FLOAT_EQ(brood[i]->state.pos.x, points[i].x);
    const auto guardian = qi_bots_named(*sim, "Skitter-Maw, Broodmother");
    ASSERT_EQ(guardian.size(), 1u);
    EXPECT_FLOAT_EQ(guardian[0]->state.pos.x, sim->layout.boss_spawn_pos.x);
    // The guardian appears at the boss spawn, yet its leash centre is the exit portal; the two
    // positions are set separately.
    EXPECT_FLOAT_EQ(guardian[0]->fixed_respawn_pos.z, sim->layout.exit_portal_pos.z) << "leashed to the exit";
    // With a level the captive waits beside the first spawn point, 1.4 along x and 1.2 along z, in
    // place of the fixed spot used without one.
    EXPECT_FLOAT_EQ(sim->quest_cocoon.position.x, points[0].x + 1.4f);
    EXPECT_FLOAT_EQ(sim->quest_cocoon.position.z, points[0].z + 1.2f);
    EXPECT_EQ(sim->quest_cocoon.captive_name, "Scout Ione");
}

TEST(QuestInstance, InteractionRecordsAreHandedOverOnce) {
    auto sim = make_region();
    sim->quest_interactions.push_back(ArenaSim::QuestInteractionEvent{7, 9, 5, 1006});
    // The first drain returns the record and empties the queue, so the second finds nothing and a
    // record cannot be handled twice.
    const auto first = sim->drain_quest_interactions();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].value, 1006u);
    EXPECT_TRUE(sim->quest_interactions.empty());
    EXPECT_TRUE(sim->drain_quest_interactions().empty());
}

}  // namespace
}  // namespace tw
