#pragma once
// The deterministic utility planner: what an NPC skeleton knows about itself
// and its surroundings, turned into a plan (goal, target name, dust
// rationing, caution, spell element and a short spoken line) by fixed
// scores, thresholds and phrase tables. The same context always gives the
// same plan; the language-model planner falls back to it. Also the two bark
// filters that keep spoken lines short and plain.
#include <cstdint>
#include <string>
#include <vector>

#include "shared/agents/agent_roles.h"
#include "shared/base/ids.h"
#include "shared/base/math.h"

namespace tw::agent {

struct CitizenGrudge {
    std::string key;            // identifies the offender
    std::string offender_name;
    int32_t major_count = 0;    // weighs 18
    int32_t minor_count = 0;    // weighs 12
    uint32_t stamp = 0;
};

struct MarketSpreadNote {
    std::string item;
    std::string from_market;
    std::string to_market;
    uint64_t quoted_at = 0;
    int32_t spread = 0;
};

struct CitizenMemorySnapshot {
    std::vector<CitizenGrudge> grudges;
    std::vector<MarketSpreadNote> market_notes;
    int32_t wipes = 0;          // times its party was wiped out
    std::string note;
    int32_t purse = 0;          // above 9 a bone mender may shop for materials
};

struct NpcAiContext {
    std::string name = "Citizen";
    AgentRole role = AgentRole::Vanguard;
    ArenaId arena = ArenaId::GraveyardHub;
    float hp = 100.0f;
    uint8_t dust = 4;
    uint32_t enemies = 0;
    uint32_t allies = 0;        // itself included
    int32_t crippled = 0;       // allies missing bones
    int32_t wounded = 0;        // allies below 70 hp
    bool elite_enemy_present = false;
    std::string tag;
    Vec3 position{};
    bool has_position = false;
    std::vector<std::string> nearby_names;
    uint32_t outlaw_sightings = 0;
    CitizenMemorySnapshot memory;
    uint32_t variety_seed = 0;
};

struct NpcAiPlanOutput {
    AgentGoal goal = AgentGoal::DelveDungeon;
    uint64_t target_id = 0;
    std::string target_name;
    Vec3 position{};
    bool has_position = false;
    bool ration_dust = false;
    float caution = 0.25f;
    uint8_t element = 2;
    std::string bark;
    bool from_model = false;    // the language model gave it
    uint32_t tokens = 0;        // tokens charged for it
};

inline constexpr const char* kDefaultUndeadBark = "Rattle bones hold the line";
inline constexpr const char* kDefaultScavengerGloss = "Hidden chest behind salt casks";

NpcAiPlanOutput evaluate_deterministic_utility(const NpcAiContext& ctx);
// 3 to 6 plain words, at most 48 characters; else the fallback, filtered too.
std::string sanitize_undead_bark(const std::string& text, const std::string& fallback);
// 2 to 6 words without quotes or asterisks, at most 54 characters; else the fallback.
std::string sanitize_scavenger_gloss(const std::string& text, const std::string& fallback);

}  // namespace tw::agent
