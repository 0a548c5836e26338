/*
 * Turns role and goal text into enum values, and goals back into text, by comparing a lowered copy
 * of the input with constant tables, whose entries must therefore be lower case to match.
 */
#include "shared/agents/agent_roles.h"

#include <cctype>
#include <string>

namespace tw::agent {

namespace {

constexpr const char* kDelveGoalName = "delve_dungeon";
// Goals 1 to 8 in value order; goal 0 stands apart as the fallback.
constexpr const char* kGoalNames[8] = {"buy_graveyard_mats", "sail_cargo_lane", "escort_party", "hunt_nemesis",
                                       "salvage_or_list_loot", "hold_choke", "mend_and_graft", "hunt_outlaw"};

struct RoleForm {
    const char* text;
    AgentRole role;
};
// A role can be named in text only through a row here; several rows may share one role.
constexpr RoleForm kRoleForms[] = {
    {"vanguard", AgentRole::Vanguard},       {"van", AgentRole::Vanguard},
    {"skirmisher", AgentRole::Skirmisher},   {"skirm", AgentRole::Skirmisher},
    {"executioner", AgentRole::Executioner}, {"exec", AgentRole::Executioner},
    {"battlemage", AgentRole::Battlemage},   {"mage", AgentRole::Battlemage},
    {"bone_mender", AgentRole::BoneMender},  {"mender", AgentRole::BoneMender},
    {"bonemender", AgentRole::BoneMender},   {"bone-mender", AgentRole::BoneMender},
};

std::string roles_lower_copy(std::string_view text) {
    std::string s(text);
    // Without the unsigned char cast, a negative char passed to tolower would be undefined
    // behaviour.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

bool parse_agent_role(std::string_view text, AgentRole& role) {
    const std::string s = roles_lower_copy(text);
    for (const RoleForm& f : kRoleForms) {
        if (s == f.text) {
            role = f.role;
            return true;
        }
    }
    return false;
}

bool parse_agent_goal(std::string_view text, AgentGoal& goal) {
    const std::string s = roles_lower_copy(text);
    if (s == kDelveGoalName) {
        goal = AgentGoal::DelveDungeon;
        return true;
    }
    for (int i = 0; i < 8; ++i) {
        if (s == kGoalNames[i]) {
            // Index 3, "hunt_nemesis", becomes 4, HuntNemesis, so table order and enum values must
            // change together.
            goal = static_cast<AgentGoal>(i + 1);
            return true;
        }
    }
    return false;
}

const char* agent_goal_name(AgentGoal goal) {
    const auto v = static_cast<uint8_t>(goal);
    // The range check guards the index: 8 reads entry 7, "hunt_outlaw", while 0 or 9 takes the
    // fallback.
    return v >= 1 && v <= 8 ? kGoalNames[v - 1] : kDelveGoalName;
}

}  // namespace tw::agent
