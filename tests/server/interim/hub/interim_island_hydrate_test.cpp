// The backend's island record rebuilds the owner's island region once.
#include <gtest/gtest.h>

#include <initializer_list>

#include "server/interim/hub/interim_island_hydrate.h"
#include "server/hub/region_manager.h"

namespace tw {
namespace {

// Position follows the id, so forge(1) stands at x = 4 and forge(2) at x = 8, and a test can tell
// the records apart by id alone.
IslandBuildingNet forge(uint16_t id) {
    IslandBuildingNet b;
    b.id = id;
    b.kind = 1;
    b.construction_stage = 1;
    b.destructible_value = 0xFFFFFFFFu;
    b.destructible_byte = 255;
    b.position = Vec3{4.0f * id, 0.0f, 0.0f};
    b.half_extents = Vec3{2.2f, 1.8f, 2.2f};
    return b;
}

TEST(IslandHydrate, AnAnswerRebuildsTheOwnersIslandWithItsBuildings) {
    RegionManager hub(0);
    ASSERT_TRUE(interim::rebuild_hydrated_personal_island(hub, 772, "w-772", "isl-9", "Gullrock", true, true, 640, 3,
                                                          {forge(1), forge(2)}));
    // The rebuild returns only a bool, so the region is found through its owner; the same id then
    // keys both the simulation and interim_extras.
    const uint64_t id = hub.personal_island_region_id(772);
    ArenaSim* sim = hub.region_sim(id);
    ASSERT_NE(sim, nullptr);
    EXPECT_EQ(sim->personal_island.owner_id, 772u);
    EXPECT_EQ(sim->personal_island.name, "Gullrock");
    EXPECT_EQ(sim->personal_island.vault_gold, 640u);
    EXPECT_EQ(sim->personal_island.dock_skull_trophies, 3);
    // The buildings must arrive in the island's own list and in building_nets; asserting both
    // sizes also guards the index below.
    ASSERT_EQ(sim->personal_island.buildings.size(), 2u);
    ASSERT_EQ(sim->building_nets.size(), 2u);
    // Index 1 holds id 2, so the order of the answer is kept.
    EXPECT_EQ(sim->building_nets[1].id, 2);
    EXPECT_EQ(hub.interim_extras[id].island_id, "isl-9");
    EXPECT_EQ(hub.interim_extras[id].owner_warrior_key, "w-772");
    // A second answer finds the island hydrated and leaves it as it is.
    EXPECT_FALSE(interim::rebuild_hydrated_personal_island(hub, 772, "w-772", "isl-9", "Other", true, true, 0, 0,
                                                           {forge(1)}));
    // The second answer carried one building and the name "Other", so a size of 1 or a changed
    // name would reveal an overwrite.
    EXPECT_EQ(sim->personal_island.buildings.size(), 2u);
    EXPECT_EQ(sim->personal_island.name, "Gullrock");
}

// Each row spoils a single condition and leaves the others good, which proves that any one of the
// four is enough to refuse.
TEST(IslandHydrate, RefusedOrEmptyAnswersBuildNothing) {
    struct Case { const char* name; uint64_t owner; const char* key; bool ok; bool found; };
    for (const Case& c : std::initializer_list<Case>{
             {"refused", 772, "w", false, true}, {"not found", 772, "w", true, false},
             {"no warrior key", 772, "", true, true}, {"no owner", 0, "w", true, true},
         }) {
        // A fresh hub for each row ensures that false can't merely mean an earlier row had already
        // built the island.
        RegionManager hub(0);
        EXPECT_FALSE(interim::rebuild_hydrated_personal_island(hub, c.owner, c.key, "isl", "Cay", c.ok, c.found, 0, 0,
                                                               {forge(1)}))
            << c.name;
        // The return value alone would not show a region left behind by a refused call, so the
        // lookup must also come back null.
        EXPECT_EQ(hub.region_sim(hub.personal_island_region_id(772)), nullptr) << c.name;
    }
    {   // No name: the island is the owner's "Homestead".
        RegionManager hub(0);
        // An empty building list is no reason to refuse: the island is still built.
        ASSERT_TRUE(interim::rebuild_hydrated_personal_island(hub, 772, "w", "isl", "", true, true, 0, 0, {}));
        EXPECT_EQ(hub.region_sim(hub.personal_island_region_id(772))->personal_island.name, "Homestead");
    }
}

}  // namespace
}  // namespace tw
