// The island's tick: intruders and the alarm, the run for the bunker and the
// seal (both kept until the island is configured anew), and the workers' jobs.
#include <gtest/gtest.h>

#include <memory>

#include "server/sim/islands/personal_island.h"
#include "server/sim/region_test_support.h"
#include "server/sim/world/destructible_buildings.h"
#include "support/test_values.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::place_player;
using tw::testing::kDt;

constexpr uint64_t kStepOwner = 4242;

std::unique_ptr<ArenaSim> stepped_island() {
    auto sim = make_region();
    sim->arena = ArenaId::PersonalIsland;
    sim->configure_personal_island(kStepOwner, "Tick", 0, 0);
    return sim;
}

uint16_t build(ArenaSim& sim, IslandBuildingKind kind, Vec3 pos, uint8_t stage = kIslandStageConstructed) {
    IslandBuildingNet b;
    b.kind = static_cast<uint8_t>(kind);
    b.construction_stage = stage;
    b.building_level = island_rts_building_rule(b.kind).required_units;
    b.position = pos;
    b.half_extents = island_rts_building_rule(b.kind).half_extents;
    b.destructible_value = 0xFFFFFFFFu;
    b.destructible_byte = 255;
    EXPECT_TRUE(sim.add_island_building(b));
    return sim.personal_island.buildings.back().id;
}

void run_island(ArenaSim& sim, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60.0f + 0.5f); ++i) sim.step_personal_island(kDt);
}

ArenaSim::CombatantSlot& worker_slot(ArenaSim& sim, size_t index) {
    for (ArenaSim::CombatantSlot& s : sim.slots)
        if (s.active == 1 && s.state.entity_id == sim.personal_island.workers[index].entity_id) return s;
    ADD_FAILURE() << "no combatant";
    return sim.slots[0];
}

TEST(IslandStep, IntrudersRingTheBellLandwardOfTheDock) {
    auto sim = stepped_island();
    build(*sim, IslandBuildingKind::WarningBell, Vec3{12, 0, 0});
    ArenaSim::CombatantSlot& raider = place_player(*sim, 3, Vec3{0, 0, 29});
    ArenaSim::CombatantSlot& guest = place_player(*sim, 4, Vec3{0, 0, 0});
    sim->fortress.guild_id = 9;
    guest.state.guild_id = 9;  // of the island's guild: never an intruder
    run_island(*sim, kDt);
    EXPECT_EQ(sim->personal_island.intruder_count, 1);
    EXPECT_EQ(sim->personal_island.alarm_raised, 0) << "z 29 is still the dock";
    raider.state.pos.z = 28.0f;
    run_island(*sim, kDt);
    EXPECT_EQ(sim->personal_island.alarm_raised, 1);
    EXPECT_EQ(sim->personal_island.bunker_sealed, 1) << "nobody to wait for: sealed in the same tick";
    EXPECT_EQ(region_test::count_events(*sim, static_cast<uint8_t>(CombatEventKind::WarningBell)), 1);
    run_island(*sim, 1.0f);
    EXPECT_EQ(region_test::count_events(*sim, static_cast<uint8_t>(CombatEventKind::WarningBell)), 1) << "rung once";

    // No all-clear: long after the raider is gone the alarm and the seal
    // stand; configuring the island anew lowers them.
    raider.active = 0;
    run_island(*sim, 30.0f);
    EXPECT_EQ(sim->personal_island.intruder_count, 0);
    EXPECT_EQ(sim->personal_island.alarm_raised, 1);
    EXPECT_EQ(sim->personal_island.bunker_sealed, 1);
    sim->configure_personal_island(kStepOwner, "Tick", 0, 0);
    EXPECT_EQ(sim->personal_island.alarm_raised, 0);
    EXPECT_EQ(sim->personal_island.bunker_sealed, 0);

    // An island without a guild counts every stranger; without a bell nothing rings.
    auto bare = stepped_island();
    place_player(*bare, 3, Vec3{0, 0, 10}).state.guild_id = 9;
    run_island(*bare, kDt);
    EXPECT_EQ(bare->personal_island.intruder_count, 1);
    EXPECT_EQ(bare->personal_island.alarm_raised, 0);
}

TEST(IslandStep, WorkersRunForTheBunkerAndStayThere) {
    auto sim = stepped_island();
    ASSERT_NE(sim->hire_island_worker(5, nullptr), 0u);
    ArenaSim::CombatantSlot& peon = worker_slot(*sim, 0);
    peon.state.pos = Vec3{0, 0, 8.5f};
    ASSERT_TRUE(sim->ring_warning_bell(kStepOwner));
    EXPECT_EQ(sim->personal_island.workers[0].state, kWorkerFleeing);
    run_island(*sim, 1.0f);
    EXPECT_EQ(sim->personal_island.bunker_sealed, 0) << "waits for the runner";
    EXPECT_LT(peon.state.pos.z, 8.5f - 5.0f) << "runs at 5.4 m/s";
    run_island(*sim, 5.6f);
    EXPECT_EQ(sim->personal_island.bunker_sealed, 1) << "the 6.5 s have passed";
    EXPECT_EQ(sim->personal_island.workers[0].state, kWorkerSheltered);
    EXPECT_FLOAT_EQ(peon.state.pos.y, -4.45f);
    EXPECT_TRUE(sim->is_worker_sheltered(peon.state.entity_id));
    run_island(*sim, 30.0f);
    EXPECT_EQ(sim->personal_island.workers[0].state, kWorkerSheltered) << "nothing leads a worker out again";
    EXPECT_FLOAT_EQ(peon.state.pos.y, -4.45f);
    EXPECT_EQ(sim->personal_island.bunker_sealed, 1);

    // A worker whose combatant is gone is lost and no longer counted.
    peon.active = 0;
    run_island(*sim, kDt);
    EXPECT_EQ(sim->personal_island.workers[0].state, kWorkerLost);
    EXPECT_EQ(sim->personal_island.worker_count, 0);
}

TEST(IslandStep, WorkersQuarryMineAndBuild) {
    auto sim = stepped_island();
    sim->island_nodes.clear();
    sim->island_nodes.push_back(ResourceNodeNet{1, 12, Vec3{10, 0, 0}, 0});
    sim->island_nodes.push_back(ResourceNodeNet{2, 1, Vec3{-10, 0, 0}, 0});
    ASSERT_NE(sim->hire_island_worker(5, nullptr), 0u);
    ArenaSim::CombatantSlot& peon = worker_slot(*sim, 0);
    IslandWorkerNet& w = sim->personal_island.workers[0];

    // Quarry: 3 Cut Stone every 2 s at the node.
    w.state = kWorkerQuarrying;
    w.order_target = Vec3{};
    peon.state.pos = Vec3{9, 0, 0};
    run_island(*sim, 4.05f);
    EXPECT_EQ(sim->personal_island.cut_stone, 6);

    // Mine: the last unit breaches the mine once; then the worker idles.
    w.state = kWorkerMining;
    sim->personal_island.starter_mine_iron = 2;
    peon.state.pos = Vec3{-9, 0, 0};
    run_island(*sim, 4.5f);
    EXPECT_EQ(sim->personal_island.iron, 4);
    EXPECT_EQ(sim->personal_island.starter_mine_iron, 0);
    EXPECT_EQ(w.state, kWorkerIdle);
    EXPECT_EQ(sim->starter_mine_breaches.size(), 1u);
    w.state = kWorkerMining;
    run_island(*sim, 3.0f);
    EXPECT_EQ(w.state, kWorkerIdle);
    EXPECT_EQ(sim->starter_mine_breaches.size(), 1u);

    // Build: a foundation of 3 units walked to and finished.
    const uint16_t bell = build(*sim, IslandBuildingKind::WarningBell, Vec3{0, 0, 20}, kIslandStageFoundation);
    ASSERT_TRUE(sim->issue_rts_unit_order(kStepOwner, 4, Vec3{0, 0, 20}, bell, {}, 0, false));
    EXPECT_EQ(w.state, kWorkerConstructing);
    // Round the middle of the island by its crossing: 46 m at 4.5 m/s, then 3 s of work.
    run_island(*sim, 10.0f);
    EXPECT_EQ(sim->personal_island.buildings.back().construction_stage, kIslandStageFoundation);
    run_island(*sim, 6.0f);
    const IslandBuildingNet& b = sim->personal_island.buildings.back();
    EXPECT_EQ(b.construction_stage, kIslandStageConstructed);
    EXPECT_EQ(b.building_byte_7, 3);
    EXPECT_EQ(w.state, kWorkerIdle) << "no foundation left";
}

}  // namespace
}  // namespace tw
