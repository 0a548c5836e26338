// The wild ecology of islands and fortresses and the castaway start.
#include <gtest/gtest.h>

#include <initializer_list>

#include "server/physics/physics.h"
#include "server/sim/fauna/wildlife.h"
#include "server/sim/islands/island_rules.h"
#include "server/sim/region_test_support.h"
#include "server/sim/world/destructible_buildings.h"
#include "shared/world/island_content.h"

namespace tw {
namespace {

using region_test::make_region;

// Seeds islands and fortresses and checks the trees, nodes, bat roosts, flora and castaway start
// that result. Tests build a region for one arena, set the island record where it matters, call a
// seeding method and read the region's lists. The ecology seeding may run again on the same
// region, and repeat runs must replace what they placed rather than add to it. The castaway
// seeding also places the ecology, but only when an island record is active.
constexpr uint64_t kCastawayOwner = 4242;

// The arena is set before the region is handed out because seeding depends on it: ForestVoid gets
// nothing, while the two home arenas get different vein positions.
std::unique_ptr<ArenaSim> region_in(ArenaId arena) {
    auto sim = make_region();
    sim->set_arena(arena);
    return sim;
}

// Counts matches instead of stopping at the first, so a roost added twice shows up as 2. Positions
// are compared with ==, so callers must pass the exact point, not a near one.
size_t roosts_at(const ArenaSim& sim, const Vec3& p) {
    size_t n = 0;
    for (const CaveBatRoostNet& r : sim.cave_bat_roosts) n += r.pos == p ? 1 : 0;
    return n;
}

TEST(WildIslandEcology, TreesOutcropsVeinRoostAndFloraOnIslandsAndFortresses) {
    struct Case { ArenaId arena; Vec3 vein; Vec3 mine; };
    for (const Case& c : std::initializer_list<Case>{
             {ArenaId::PersonalIsland, {-11.0f, 4.5f, -6.55f}, kIslandStarterMinePoint},
             {ArenaId::GuildFortress, {11.5f, 5.2f, -10.05f}, kFortressStarterMinePoint},
         }) {
        SCOPED_TRACE(static_cast<int>(c.arena));
        auto sim = region_in(c.arena);
        // Thirty blank obstacles stand in for old content. Exactly 12 must remain afterwards, so a
        // seeding that appended would give 42 or more.
        sim->island_obstacles.assign(30, IslandObstacle{});
        sim->seed_wild_island_ecology();
        sim->seed_wild_island_ecology();  // again: the list is rebuilt, not grown

        ASSERT_EQ(sim->island_obstacles.size(), 12u);
        const IslandObstacle& t0 = sim->island_obstacles[0];
        EXPECT_EQ(t0.pos, (Vec3{8.5f, 1.0f, 14.5f})) << "no level: a metre up";
        EXPECT_EQ(sim->island_obstacles[7].pos, (Vec3{-9.5f, 7.0f, -12.5f}));
        EXPECT_EQ(t0.radius, 0.65f);
        EXPECT_EQ(t0.height, 5.4f);
        EXPECT_EQ(t0.is_rock, 0);

        ASSERT_EQ(sim->island_nodes.size(), 5u);
        // Ids run from 1 in list order: the four cut stone nodes take 1 to 4 and the vein, last in
        // the list, takes 5.
        for (uint16_t i = 0; i < 4; ++i) {
            EXPECT_EQ(sim->island_nodes[i].id, i + 1);
            EXPECT_EQ(sim->island_nodes[i].kind, kNodeKindCutStone);
        }
        EXPECT_EQ(sim->island_nodes[2].pos, (Vec3{12.5f, 7.0f, -8.5f}));
        const ResourceNodeNet& vein = sim->island_nodes[4];
        EXPECT_EQ(vein.id, 5);
        EXPECT_EQ(vein.kind, kNodeKindIronVein);
        EXPECT_EQ(vein.pos, c.vein);
        EXPECT_EQ(vein.remaining, 0.0f);

        EXPECT_EQ(roosts_at(*sim, c.mine + Vec3{0.0f, 2.75f, -0.75f}), 1u) << "one mine roost, even seeded twice";
        EXPECT_EQ(sim->cave_bat_roosts.back().count, 9);
        EXPECT_EQ(sim->flora.arena, c.arena);
        EXPECT_EQ(sim->flora.fast_growth, 0);
        EXPECT_FALSE(sim->flora.plants.empty());
    }
}

// On a living island whose starter mine is spent the iron vein waits a day
// before it yields; one unit left in the mine keeps it ready.
TEST(WildIslandEcology, ASpentStarterMinesVeinWaitsADay) {
    struct Case { uint16_t iron; float wait_s; };
    // The wait depends on whether any iron is left, not on how much: 0 gives 86400 s, which is 24
    // x 3600, while 1 and 25 both give no wait.
    for (const Case& c : std::initializer_list<Case>{{0, 86400.0f}, {1, 0.0f}, {25, 0.0f}}) {
        SCOPED_TRACE(c.iron);
        auto sim = region_in(ArenaId::PersonalIsland);
        sim->personal_island.active = 1;
        sim->personal_island.starter_mine_iron = c.iron;
        sim->seed_wild_island_ecology();
        ASSERT_EQ(sim->island_nodes.size(), 5u);
        EXPECT_EQ(sim->island_nodes[4].kind, kNodeKindIronVein);
        EXPECT_EQ(sim->island_nodes[4].remaining, c.wait_s);
    }
}

TEST(WildIslandEcology, OtherArenasAreLeftAlone) {
    auto sim = region_in(ArenaId::ForestVoid);
    // The counts are taken before seeding and compared afterwards, so the test holds whatever the
    // arena already contains.
    const size_t obstacles = sim->island_obstacles.size();
    const size_t roosts = sim->cave_bat_roosts.size();
    sim->seed_wild_island_ecology();
    EXPECT_EQ(sim->island_obstacles.size(), obstacles);
    EXPECT_EQ(sim->cave_bat_roosts.size(), roosts);
}

TEST(WildIslandEcology, AnExhaustedMineLeavesTheVeinWaitingAndTheAditOpen) {
    auto sim = region_in(ArenaId::PersonalIsland);
    sim->configure_personal_island(kCastawayOwner, "Cay", 0, 0);
    sim->seed_wild_island_ecology();
    EXPECT_TRUE(phys::body_is_valid(sim->starter_mine_seal_body)) << "iron left: the mine is sealed";
    EXPECT_EQ(sim->island_nodes.back().remaining, 0.0f);

    sim->personal_island.starter_mine_iron = 0;
    // Seeding the same region again must undo the earlier seal: with the iron at 0 the body from
    // the first pass has to be gone and the vein's wait set.
    sim->seed_wild_island_ecology();
    EXPECT_EQ(sim->island_nodes.back().remaining, 86400.0f);
    EXPECT_FALSE(phys::body_is_valid(sim->starter_mine_seal_body));
}

TEST(WildCastawayIsland, OnlyAnActiveIslandGetsItsShackRoadAndPeon) {
    auto idle = region_in(ArenaId::PersonalIsland);
    idle->seed_wild_castaway_island();
    EXPECT_TRUE(idle->island_obstacles.empty()) << "no record: not even the ecology";
    EXPECT_TRUE(idle->personal_island.buildings.empty());

    auto sim = region_in(ArenaId::PersonalIsland);
    sim->configure_personal_island(kCastawayOwner, "Cay", 0, 0);
    // Stage 3 and 500 timber differ from the starting values, so the later checks for stage 1 and
    // 45 timber prove that seeding overwrites the record.
    sim->personal_island.tech_stage = 3;
    sim->personal_island.timber = 500;
    sim->seed_wild_castaway_island();
    const PersonalIslandNet& p = sim->personal_island;
    EXPECT_EQ(sim->island_obstacles.size(), 12u);
    ASSERT_EQ(p.buildings.size(), 1u);
    const IslandBuildingNet& shack = p.buildings[0];
    EXPECT_EQ(shack.id, 1);
    EXPECT_EQ(shack.kind, static_cast<uint8_t>(IslandBuildingKind::DriftwoodShack));
    EXPECT_EQ(shack.construction_stage, kIslandStageConstructed);
    EXPECT_EQ(shack.position, (Vec3{-7.5f, 0.0f, 10.5f}));
    EXPECT_EQ(shack.half_extents, (Vec3{2.8f, 2.0f, 2.6f}));
    EXPECT_EQ(shack.building_byte_7, 3);
    EXPECT_EQ(shack.building_level, 3);
    EXPECT_EQ(sim->fire.structures.size(), 1u) << "the shack burns like any building";
    ASSERT_EQ(p.terraform_pads.size(), 1u);
    // The pad reaches 0.8 past the shack on both axes: 2.8 + 0.8 = 3.6 and 2.6 + 0.8 = 3.4.
    EXPECT_EQ(p.terraform_pads[0], (IslandTerraformPadNet{{-7.5f, 0.0f, 10.5f}, 3.6f, 3.4f, 0.0f, 2.0f}));
    ASSERT_EQ(p.slate_roads.size(), 1u);
    // The road begins 2.2 along x from the shack's centre, -7.5 + 2.2 = -5.3, which is still
    // within its 2.8 half extent.
    EXPECT_EQ(p.slate_roads[0], (IslandSlateRoadNet{{-5.3f, 0.0f, 10.5f}, {0.0f, 0.0f, 8.5f}, 2.2f}));
    ASSERT_EQ(p.workers.size(), 1u);
    EXPECT_EQ(p.workers[0].role, static_cast<uint8_t>(IslandWorkerRole::SkeletonPeon));
    // The worker entry refers to its peon by entity id, so that id must resolve to a combatant in
    // the region.
    EXPECT_NE(sim->find_combatant(p.workers[0].entity_id), nullptr);
    EXPECT_EQ(p.worker_count, 1);
    EXPECT_EQ(p.worker_supply_cap, 1);
    EXPECT_EQ(p.tech_stage, 1);
    EXPECT_EQ(p.dueling_ring_law, 1);
    EXPECT_EQ(p.starter_mine_iron, 25);
    EXPECT_EQ(p.timber, 45);
    EXPECT_EQ(p.cut_stone, 20);
    EXPECT_EQ(p.iron, 0);
}

}  // namespace
}  // namespace tw
