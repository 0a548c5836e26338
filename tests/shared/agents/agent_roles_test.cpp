/*
 * Checks that role and goal text parses by whole word regardless of letter case, and that a failed
 * parse returns false and leaves the caller's variable as it was.
 */
#include "shared/agents/agent_roles.h"

#include <gtest/gtest.h>

namespace tw::agent {
namespace {

TEST(AgentRoles, RoleFormsMatchWholeAndCaseBlind) {
    struct Case {
        const char* text;
        bool ok;
        // Value expected after the call; for rejected text this is the Skirmisher that the loop
        // stored beforehand, and no accepted row expects Skirmisher, so the two outcomes stay
        // distinct.
        AgentRole role;
    };
    const Case cases[] = {
        {"Mage", true, AgentRole::Battlemage},        {"MAGE", true, AgentRole::Battlemage},
        {"battlemage", true, AgentRole::Battlemage},  {"battle-mage", false, AgentRole::Skirmisher},
        {" mage", false, AgentRole::Skirmisher},      {"Bone-Mender", true, AgentRole::BoneMender},
        {"BONE_MENDER", true, AgentRole::BoneMender}, {"bone mender", false, AgentRole::Skirmisher},
        {"van", true, AgentRole::Vanguard},           {"vanguards", false, AgentRole::Skirmisher},
        {"EXEC", true, AgentRole::Executioner},       {"", false, AgentRole::Skirmisher},
    };
    for (const Case& c : cases) {
        AgentRole r = AgentRole::Skirmisher;
        EXPECT_EQ(parse_agent_role(c.text, r), c.ok) << c.text;
        EXPECT_EQ(r, c.role) << c.text;
    }
}

TEST(AgentRoles, GoalNamesRoundTripAndFallBack) {
    for (int g = 0; g <= 8; ++g) {
        AgentGoal out = AgentGoal::HuntOutlaw;
        ASSERT_TRUE(parse_agent_goal(agent_goal_name(static_cast<AgentGoal>(g)), out));
        EXPECT_EQ(static_cast<int>(out), g);
    }
    EXPECT_STREQ(agent_goal_name(AgentGoal::DelveDungeon), "delve_dungeon");
    // A value outside the tested 0 to 8 gets the same text as DelveDungeon, so the name alone
    // cannot reveal a bad value.
    EXPECT_STREQ(agent_goal_name(static_cast<AgentGoal>(200)), "delve_dungeon");
    EXPECT_STREQ(agent_goal_name(AgentGoal::HuntOutlaw), "hunt_outlaw");
    AgentGoal g = AgentGoal::EscortParty;
    EXPECT_TRUE(parse_agent_goal("Hunt_Nemesis", g));
    EXPECT_EQ(g, AgentGoal::HuntNemesis);
    EXPECT_FALSE(parse_agent_goal("hunt_nemesis ", g));
    EXPECT_FALSE(parse_agent_goal("", g));
    EXPECT_FALSE(parse_agent_goal("hunt", g));
    // Still the goal from the one successful parse: the trailing space, empty text and bare prefix
    // wrote nothing.
    EXPECT_EQ(g, AgentGoal::HuntNemesis);
}

}  // namespace
}  // namespace tw::agent
