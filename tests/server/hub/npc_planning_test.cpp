// The hub's planning round of veteran mercenaries against a stand-in model:
// one plan asked at a time, a second apart, round the mercenaries in entity
// order; a returned plan sets the mercenary's ration and caution and its
// bark is spoken.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "server/hub/economy_fixture.h"
#include "server/hub/speech/npc_ai_planner.h"
#include "tools/llm_stand_in/llm_stand_in.h"

namespace tw {
namespace {

using test::EconomyHub;

constexpr long long kNpcRoundNow = 1'800'000'000;
constexpr int kNpcRoundTicksPerSecond = 60;

const ArenaSim::CombatantSlot* npc_round_slot(ArenaSim& sim, uint64_t id) {
    for (const ArenaSim::CombatantSlot& s : sim.slots)
        if (s.active == 1 && s.state.entity_id == id) return &s;
    return nullptr;
}

// Waits (without stepping) until the stand-in has read n requests.
bool npc_round_requests(const tools::LlmStandIn& model, size_t n) {
    for (int i = 0; i < 200 && model.requests().size() < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return model.requests().size() == n;
}

TEST(NpcPlanningRound, OneMercenaryASecondInEntityOrderAndThePlanLands) {
    tools::LlmStandInOptions o;
    o.body = tools::llm_stand_in_reply(
        "{\"goal\":\"hunt_nemesis\",\"ration_dust\":true,\"caution\":0.8,\"bark\":\"bones remember every grudge\"}", 40);
    tools::LlmStandIn model(o);
    ASSERT_TRUE(model.start());
    agent::NpcAiPlannerConfig config;
    config.llm_url = "http://127.0.0.1:" + std::to_string(model.port()) + "/v1/chat/completions";
    config.llm_key = "sk-test";
    config.hourly_token_cap = 100000;
    agent::NpcAiPlanner planner(config, nullptr);
    planner.start();

    EconomyHub e;
    e.hub.npc_ai_planner = &planner;
    e.join(1, Vec3{10.0f, 0.0f, 10.0f}, "Ann");
    const uint64_t grim = e.home().hire_mercenary(1, 2, 1, "Grim", 0, 0, "", nullptr);
    const uint64_t bone = e.home().hire_mercenary(1, 2, 0, "Bone", 0, 0, "", nullptr);
    const uint64_t recruit = e.home().hire_mercenary(1, 1, 0, "Recruit", 0, 0, "", nullptr);
    ASSERT_TRUE(grim != 0 && bone != 0 && recruit != 0);
    ASSERT_LT(grim, bone);

    // The first step asks for Grim; its plan comes back; nothing more is
    // asked within the second.
    int ticks = 0;
    auto step = [&] {
        e.hub.step(kNpcRoundNow);
        ++ticks;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    step();
    ASSERT_TRUE(npc_round_requests(model, 1));
    EXPECT_NE(model.requests()[0].find("Skeleton=Grim role="), std::string::npos);
    while (e.hub.npc_plans_returned == 0 && ticks < kNpcRoundTicksPerSecond - 1) step();
    ASSERT_EQ(e.hub.npc_plans_returned, 1u);
    EXPECT_EQ(e.hub.npc_model_plans, 1u);
    const ArenaSim::CombatantSlot* g = npc_round_slot(e.home(), grim);
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->merc_intent.ration_dust);
    EXPECT_FLOAT_EQ(g->merc_intent.caution, 0.8f);
    bool spoke = false;
    for (const RegionEvent& ev : e.hub.drain_events()) {
        spoke = spoke || (ev.event.kind == CombatEventKind::SpokenLine && ev.event.actor_id == grim &&
                          ev.event.text == "bones remember every grudge");
    }
    EXPECT_TRUE(spoke) << "the model's bark, from Grim";
    while (ticks < kNpcRoundTicksPerSecond - 1) step();
    EXPECT_TRUE(npc_round_requests(model, 1)) << "at most one plan a second";

    // Then Bone (the conscript is never asked), then round to Grim again.
    int round = 0;
    for (const char* next : {"Skeleton=Bone role=", "Skeleton=Grim role="}) {
        const size_t asked = model.requests().size();
        while (model.requests().size() == asked && ticks < 6 * kNpcRoundTicksPerSecond) step();
        ASSERT_TRUE(npc_round_requests(model, asked + 1)) << next;
        EXPECT_NE(model.requests()[asked].find(next), std::string::npos);
        EXPECT_GE(ticks, 1 + ++round * kNpcRoundTicksPerSecond) << next << ": a second after the one before";
    }
    planner.stop();
}

}  // namespace
}  // namespace tw
