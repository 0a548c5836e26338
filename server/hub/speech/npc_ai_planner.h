#pragma once
// The language-model planner: asks a chat-completions service on this
// machine (loopback only) for an NPC's plan and falls back to the
// deterministic utility planner whenever the service is not configured, not
// reachable, over budget, slow or answers badly. Synchronous, or on its own
// worker thread fed by submit and read by poll_result, so the caller's tick
// never waits for it. Every request is paid from an hourly token budget.
// Also the pet familiar's speech planner and its bounded prompt. No program
// creates or starts one yet: mercenaries plan with the deterministic planner
// and pets answer with their fixed lines, and the tests drive this planner
// against the model stand-in (tools/llm_stand_in).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "server/hub/speech/familiar_replies.h"
#include "server/sim/pets/pet_menagerie.h"  // PetSpecies, ConsolidatedPetDream
#include "shared/agents/token_budget.h"
#include "shared/agents/utility_planner.h"

namespace tw::agent {

struct NpcAiPlannerConfig {
    std::string llm_url;
    std::string llm_key;
    std::string model = "gpt-4o-mini";
    uint64_t hourly_token_cap = 0;
    int32_t timeout_ms = 2500;
};

// TW_NPC_AI_LLM_URL, TW_NPC_AI_LLM_KEY, TW_NPC_AI_MODEL and TW_NPC_AI_HOURLY_TOKEN_CAP over the defaults.
NpcAiPlannerConfig load_npc_ai_config_from_env();

struct PetFamiliarNpcAiContext {
    PetSpecies species = 0;
    std::string pet_name;
    std::string master_name;
    bool present = true;
    uint8_t away_count = 0;
    uint8_t cue_kind = 0;
    std::string cue;
    ConsolidatedPetDream dream;
    uint32_t variety_seed = 0;
};

struct PetFamiliarPlanOutput {
    uint8_t verdict = 0;  // 0-1 spoke, 2-3 window full, 4-5 hour full, 6 away
    uint8_t route = 0;
    std::string text;
    std::string prompt;
    uint64_t prompt_tokens = 0;
    bool from_model = false;
    uint32_t tokens = 0;
};

class NpcAiPlanner {
public:
    NpcAiPlanner(const NpcAiPlannerConfig& config, std::shared_ptr<HourlyTokenBudget> budget);
    ~NpcAiPlanner();
    NpcAiPlanner(const NpcAiPlanner&) = delete;
    NpcAiPlanner& operator=(const NpcAiPlanner&) = delete;

    void start();
    void stop();
    void submit(const NpcAiContext& ctx);
    bool poll_result(NpcAiPlanOutput& out);
    uint64_t tokens_used_this_hour(int64_t now_s);
    NpcAiPlanOutput evaluate_sync(const NpcAiContext& ctx, int64_t now_s);
    PetFamiliarPlanOutput evaluate_pet_familiar_sync(const PetFamiliarNpcAiContext& ctx, PetMoodGovernor& governor,
                                                     int64_t now_s);

private:
    bool try_llm_request(const NpcAiContext& ctx, int64_t now_s, NpcAiPlanOutput& plan);
    bool try_pet_request(const PetFamiliarNpcAiContext& ctx, const std::string& prompt, int64_t now_s,
                         PetFamiliarPlanOutput& out);
    void worker_loop();

    std::string llm_url_;
    std::string llm_key_;
    std::string model_;
    uint64_t hourly_token_cap_ = 0;
    int32_t timeout_ms_ = 2500;
    std::shared_ptr<HourlyTokenBudget> budget_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stop_requested_{false};
    std::mutex mutex_;
    std::condition_variable cv_;
    NpcAiContext pending_;
    bool has_pending_ = false;
    NpcAiPlanOutput result_;
    bool has_result_ = false;
    std::thread worker_;
};

// Token estimate of a text: max((4 words + 2) / 3, (bytes + 3) / 4).
uint64_t estimate_text_tokens(const std::string& text);

}  // namespace tw::agent

namespace tw {

// The pet's prompt: who it is, how it talks, what it remembers (trimmed to
// about 550 tokens) and what just happened. Player texts go in as quoted data.
std::string build_bounded_pet_rag_prompt(PetSpecies species, const std::string& pet_name,
                                         const std::string& master_name, const ConsolidatedPetDream& dream,
                                         const std::string& cue, uint64_t k);

}  // namespace tw
