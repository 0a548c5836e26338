#pragma once
// What an AI skeleton is (its combat role) and what it is trying to do (its
// goal), with the text forms the QA autopilot and the language-model reply use.
#include <cstdint>
#include <string_view>

namespace tw::agent {

enum class AgentRole : uint8_t {
    Vanguard = 0,
    Skirmisher = 1,
    Executioner = 2,
    Battlemage = 3,
    BoneMender = 4,
};

enum class AgentGoal : uint8_t {
    DelveDungeon = 0,
    BuyGraveyardMats = 1,
    SailCargoLane = 2,
    EscortParty = 3,
    HuntNemesis = 4,
    SalvageOrListLoot = 5,
    HoldChoke = 6,
    MendAndGraft = 7,
    HuntOutlaw = 8,
};

// Case-blind exact match of a full name or short form; on no match returns
// false and leaves `role` as it was.
bool parse_agent_role(std::string_view text, AgentRole& role);
// Case-blind exact match of one of the nine goal names; same contract.
bool parse_agent_goal(std::string_view text, AgentGoal& goal);
// The goal's text form; "delve_dungeon" for 0 and any unknown value.
const char* agent_goal_name(AgentGoal goal);

}  // namespace tw::agent
