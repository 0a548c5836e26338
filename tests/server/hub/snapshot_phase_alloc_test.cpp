// The hub's snapshot phase (every player's snapshot built and encoded at
// once on the worker pool) allocates nothing once warm, also while quest
// NPCs stand in view of players whose quests set their markers. Counts every
// operator new of this test program.
#include <gtest/gtest.h>

#include <cstring>
#include <string_view>
#include <memory>
#include <vector>

#include "server/hub/travel/region_manager.h"
#include "server/sim/core/slot_fields.h"
#include "shared/protocol/world_snapshot.h"
#include "shared/quests/quest_catalog.h"
#include "support/counting_new.h"

namespace tw {
namespace {

constexpr uint32_t kActiveQuest = 2;    // its first step sends the player to talk to Dockmaster Briggs
constexpr uint8_t kOfferMarker = 4;      // the marker byte over an NPC offering the player a quest
constexpr uint8_t kMarkerOwnBits = 0x1F; // the byte's quest-marker part

TEST(SnapshotPhaseAllocations, WarmBatchWithQuestNpcsInViewAllocatesNothing) {
    auto hub = std::make_unique<RegionManager>(2);
    ArenaSim* region = hub->region_sim(kHubRegionId);
    region->island_pool.set_worker_count(2);
    std::vector<uint64_t> players;
    std::vector<WelcomeMsg> welcomes;
    for (uint64_t id = 1; id <= 12; ++id) {
        const WelcomeMsg w = hub->add_player(id, 1, nullptr, true);
        ASSERT_NE(w.skeleton_id, 0u);
        players.push_back(id);
        welcomes.push_back(w);
    }
    // Every player has a quest active (its step sends them to talk to
    // Dockmaster Briggs); the hub's quest NPCs stand among them (the cap
    // takes every combatant in), among them Cartographer Morrow, who offers
    // each player quests they have not taken.
    const QuestDef* quest = QuestCatalog::find(kActiveQuest);
    ASSERT_NE(quest, nullptr);
    for (uint64_t p : players) {
        goals::ActiveGoalState g;
        g.id = kActiveQuest;
        g.player_id = p;
        g.status = goals::kStatusActive;
        g.step_count = quest->goal.step_count;
        hub->find_session(p)->goal_tracker.goals.push_back(g);
    }
    auto is_offering = [](const CombatantState& c) {
        return sf::is_ai(c) && std::string_view(c.name, strnlen(c.name, sizeof c.name)) == "Cartographer Morrow";
    };
    size_t quest_npcs = 0;
    for (const ArenaSim::CombatantSlot& s : region->slots) quest_npcs += s.active == 1 && is_offering(s.state) ? 1 : 0;
    ASSERT_GT(quest_npcs, 0u);

    std::vector<std::vector<uint8_t>> buffers(players.size());
    std::vector<RegionManager::SnapshotRequest> requests;
    uint64_t allocations = 0;
    auto tick = [&](uint32_t t, bool counted) {
        for (size_t i = 0; i < players.size(); ++i) {
            ClientInputMsg in{};
            in.region_id = welcomes[i].region_id;
            in.arrival_count = welcomes[i].arrival_count;
            in.seq = t + 1;
            in.yaw = static_cast<float>(i % 8) * 0.785f;
            in.move_forward = (i + t / 20) % 3 == 0 ? 0.0f : 1.0f;
            hub->apply_player_input(players[i], in);
        }
        hub->step(0);
        requests.clear();
        for (size_t i = 0; i < players.size(); ++i)
            requests.push_back({players[i], kMaxSnapshotCombatants, &buffers[i], 0, {}});
        const uint64_t before = testing::heap_news();
        if (counted) testing::trap_allocations(true);
        hub->build_and_encode_snapshots(requests);
        testing::trap_allocations(false);
        if (counted) allocations += testing::heap_news() - before;
    };
    uint32_t t = 0;
    for (; t < 360; ++t) tick(t, false);   // warm: every list at its working size
    for (; t < 480; ++t) tick(t, true);
    EXPECT_EQ(allocations, 0u) << allocations << " allocations in 120 warm snapshot phases";

    // The markers were there to set: the NPC offers each player its quests.
    size_t marked = 0;
    for (size_t i = 0; i < players.size(); ++i) {
        WorldSnapshotMsg got;
        ASSERT_TRUE(deserialize_snapshot(buffers[i].data(), requests[i].size, got));
        bool seen = false;
        for (const CombatantState& c : got.combatants)
            seen = seen || (is_offering(c) && (sf::timed_marker(c) & kMarkerOwnBits) == kOfferMarker);
        marked += seen ? 1 : 0;
    }
    EXPECT_EQ(marked, players.size());
}

}  // namespace
}  // namespace tw
