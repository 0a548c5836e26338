/*
 * Pins the planner's choices and the filters that bound the short texts. A context goes into
 * evaluate_deterministic_utility, goals compete by score, and the plan carries the winner along
 * with a bark, caution and element. The sanitizers strip unwanted characters, turn to the caller's
 * fallback when the remaining text breaks their limits, and end at a fixed line when the fallback
 * fails as well.
 */
#include "shared/agents/utility_planner.h"

#include <string>

#include <gtest/gtest.h>

namespace tw::agent {
namespace {

TEST(UtilityPlanner, DefaultContextDelves) {
    NpcAiContext ctx;  // "Citizen": seven bytes
    const NpcAiPlanOutput p = evaluate_deterministic_utility(ctx);
    EXPECT_EQ(p.goal, AgentGoal::DelveDungeon);
    EXPECT_FALSE(p.ration_dust);
    EXPECT_FLOAT_EQ(p.caution, 0.22f);
    EXPECT_EQ(p.element, 2);
    EXPECT_EQ(p.bark, "Mind the chasm edge ahead");  // kDelveBarks[7 mod 4]
    EXPECT_FALSE(p.from_model);
    EXPECT_EQ(p.tokens, 0u);
}

TEST(UtilityPlanner, GoalsByScore) {
    struct Case {
        const char* what;
        // A plain function pointer, so the setup lambdas below must stay without captures to
        // convert to it.
        void (*set)(NpcAiContext&);
        AgentGoal goal;
        const char* bark;  // nullptr: not checked
    };
    const Case cases[] = {
        {"position escorts", [](NpcAiContext& c) { c.has_position = true; }, AgentGoal::EscortParty, nullptr},
        {"mender shops (68 beats 35)",
         [](NpcAiContext& c) {
             c.role = AgentRole::BoneMender;
             c.dust = 2;
             c.memory.purse = 10;
         },
         AgentGoal::BuyGraveyardMats, "Lockbox shut, watch the horizon"},
        {"mender with a position escorts (78 beats 68)",
         [](NpcAiContext& c) {
             c.role = AgentRole::BoneMender;
             c.dust = 2;
             c.memory.purse = 10;
             // The setup is that of the shopping case plus a position, which alone moves the
             // winner from shopping to escorting.
             c.has_position = true;
         },
         AgentGoal::EscortParty, nullptr},
        {"mender with a crippled ally mends",
         [](NpcAiContext& c) {
             c.role = AgentRole::BoneMender;
             c.crippled = 1;
         },
         AgentGoal::MendAndGraft, "Found your leg, stand up"},
        {"grudge of 18 beats nothing but the hold score",
         [](NpcAiContext& c) { c.memory.grudges.push_back({"k", "Vex", 1, 0, 0}); }, AgentGoal::DelveDungeon,
         nullptr},
        {"grudge of 60 with the offender near",
         [](NpcAiContext& c) {
             c.memory.grudges.push_back({"k", "Vex", 1, 0, 0});
             // The grudge is the same as in the case before; the offender's name among those
             // nearby lifts it from 18 to 60, enough to win.
             c.nearby_names = {"Vex"};
         },
         AgentGoal::HuntNemesis, "Remember my skull Vex"},
        {"outlaws spotted", [](NpcAiContext& c) { c.outlaw_sightings = 9; }, AgentGoal::HuntOutlaw, nullptr},
        {"a spread of 12 sails",
         [](NpcAiContext& c) { c.memory.market_notes.push_back({"i", "a", "b", 0, 12}); }, AgentGoal::SailCargoLane,
         nullptr},
        {"no sailing with enemies about",
         [](NpcAiContext& c) {
             // A spread of 40 is wider than the 12 that sails above, so it is the enemy that rules
             // sailing out.
             c.memory.market_notes.push_back({"i", "a", "b", 0, 40});
             c.enemies = 1;
         },
         AgentGoal::DelveDungeon, nullptr},
        {"no outlaw hunt in a dungeon",
         [](NpcAiContext& c) {
             c.outlaw_sightings = 3;
             c.arena = ArenaId::DungeonFire;
         },
         AgentGoal::DelveDungeon, nullptr},
    };
    for (const Case& k : cases) {
        // A fresh context for each case keeps one setup from leaking into the next.
        NpcAiContext ctx;
        k.set(ctx);
        const NpcAiPlanOutput p = evaluate_deterministic_utility(ctx);
        EXPECT_EQ(p.goal, k.goal) << k.what;
        if (k.bark != nullptr) {
            EXPECT_EQ(p.bark, k.bark) << k.what;
        }
    }
}

TEST(UtilityPlanner, OtherFields) {
    NpcAiContext ctx;
    ctx.hp = 30.0f;
    ctx.memory.wipes = 1;
    ctx.elite_enemy_present = true;
    ctx.variety_seed = 900;  // 900 / 300 = 3, 3 xor 2 = 1
    ctx.position = Vec3{1.0f, 2.0f, 3.0f};
    const NpcAiPlanOutput p = evaluate_deterministic_utility(ctx);
    EXPECT_TRUE(p.ration_dust);
    // 0.22 is the caution of the default context; the conditions set here add 0.14 and 0.25,
    // giving 0.61.
    EXPECT_FLOAT_EQ(p.caution, 0.22f + 0.14f + 0.25f);
    EXPECT_EQ(p.element, 1);
    // The position is carried into the plan even though has_position was not set.
    EXPECT_EQ(p.position, ctx.position);
    // 907 mod 3 = 1 picks the second line; the 7 is again the length of the default name.
    EXPECT_EQ(p.bark, "Back off when Archon winds");  // kWipeBarks[(900 + 7) mod 3]
}

TEST(BarkFilters, UndeadBark) {
    const std::string fb = kDefaultUndeadBark;
    EXPECT_EQ(sanitize_undead_bark("Rattle bones hold the line", "x y z"), "Rattle bones hold the line");
    EXPECT_EQ(sanitize_undead_bark("One", fb), fb);
    EXPECT_EQ(sanitize_undead_bark("a b c d e f g", fb), "a b c d e f");
    // The tab and the control byte vanish without leaving a space, so "spaced" and "out" join.
    // Both bytes of the accented letter go too, and runs of spaces shrink to one.
    EXPECT_EQ(sanitize_undead_bark("  spaced\t\x01out  \xC3\xA9words here ", fb), "spacedout words here");
    // Three words of 16 characters make 50 characters: rejected.
    const std::string w16(16, 'w');
    EXPECT_EQ(sanitize_undead_bark(w16 + " " + w16 + " " + w16, fb), fb);
    // Words are cut to 16 characters.
    EXPECT_EQ(sanitize_undead_bark(std::string(20, 'a') + " b c", fb), std::string(16, 'a') + " b c");
    // A bad fallback falls back once more; the fallback itself rejected gives the last resort.
    EXPECT_EQ(sanitize_undead_bark("no", "no either"), "Rattle bones hold line");
    const std::string bad = "bad";
    EXPECT_EQ(sanitize_undead_bark(bad, bad), "Rattle bones hold line");
}

TEST(BarkFilters, ScavengerGloss) {
    const std::string fb = kDefaultScavengerGloss;
    // Two words pass here, while the bark filter turns two away.
    EXPECT_EQ(sanitize_scavenger_gloss("Salt cask", fb), "Salt cask");
    // Only quotes, asterisks and spaces: nothing is left after stripping, so the fallback is
    // returned.
    EXPECT_EQ(sanitize_scavenger_gloss("\"** ** \"\"", fb), fb);
    EXPECT_EQ(sanitize_scavenger_gloss("*Rich* \"vein\" below", fb), "Rich vein below");
    EXPECT_EQ(sanitize_scavenger_gloss("one", "two"), "Hidden chest nearby");
}

}  // namespace
}  // namespace tw::agent
