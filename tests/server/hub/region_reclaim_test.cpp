#include <gtest/gtest.h>

#include "server/hub/travel/region_manager.h"

namespace tw {
namespace {

constexpr uint64_t kReclaimPlayer = 41;

struct ReclaimFixture {
    RegionManager hub{0};
    ReclaimFixture() { hub.add_player(kReclaimPlayer, 1, "Keeper", false); }
    RegionManager::PlayerSession& session() { return *hub.find_session(kReclaimPlayer); }
};

// The hub and the ocean always stay; a region with a player stays; an empty
// dungeon goes with every map entry that names it.
TEST(RegionReclaim, EmptyDungeonGoesWithItsEntriesAndTheHubAndOceanStay) {
    ReclaimFixture f;
    f.hub.ensure_ocean_region();
    const uint64_t dungeon = f.hub.allocate_dungeon_region(ArenaId::DungeonEarth, ProcgenKind::CryptDungeon);
    const uint64_t other = f.hub.allocate_dungeon_region(ArenaId::DungeonWind, ProcgenKind::CryptDungeon);
    ASSERT_NE(dungeon, 0u);
    f.hub.depth_regions[4] = dungeon;
    f.hub.descent_regions[dungeon] = 999;
    f.hub.descent_regions[777] = dungeon;
    f.hub.island_dungeons[(uint64_t{300001} << 8) | 1] = dungeon;
    f.hub.island_dungeons[(dungeon << 8) | 1] = 12345;
    f.hub.return_lifts[dungeon] = 0.5f;
    f.hub.coastal_ocean_centers[dungeon] = Vec3{1.0f, 0.0f, 2.0f};
    f.hub.siege_window_marks[dungeon] = 7;
    ASSERT_TRUE(f.hub.transfer_player(kReclaimPlayer, other, ArenaId::DungeonWind, "", false, Vec3{}, 0.0f, false));

    f.hub.reclaim_empty_crypts();
    EXPECT_NE(f.hub.region_sim(kHubRegionId), nullptr);
    EXPECT_NE(f.hub.region_sim(kOceanRegionId), nullptr);
    EXPECT_NE(f.hub.region_sim(other), nullptr) << "a player stands in it";
    EXPECT_EQ(f.hub.region_sim(dungeon), nullptr);
    EXPECT_EQ(f.hub.regions.size(), 3u);
    EXPECT_TRUE(f.hub.depth_regions.empty());
    EXPECT_TRUE(f.hub.descent_regions.empty());
    EXPECT_TRUE(f.hub.island_dungeons.empty());
    EXPECT_TRUE(f.hub.return_lifts.empty());
    EXPECT_TRUE(f.hub.coastal_ocean_centers.empty());
    // A plundered siege window is remembered past the region: a fortress made
    // again within the same window is already plundered.
    EXPECT_EQ(f.hub.siege_window_marks.count(dungeon), 1u);

    // Once the player leaves, its region goes at the next call.
    ASSERT_TRUE(f.hub.transfer_player(kReclaimPlayer, 1, ArenaId::GraveyardHub, "", false, Vec3{}, 0.0f, false));
    f.hub.reclaim_empty_crypts();
    EXPECT_EQ(f.hub.region_sim(other), nullptr);
    EXPECT_EQ(f.hub.regions.size(), 2u);
}

// The return region of a run, of an unfinished extraction and the active
// sky-beacon raid stay while they are needed, and go once they are not.
TEST(RegionReclaim, ReferencedEmptyRegionsStayUntilReleased) {
    struct Case {
        const char* name;
        void (*hold)(ReclaimFixture&, uint64_t);
        void (*release)(ReclaimFixture&);
    };
    const Case cases[] = {
        {"run return region",
         [](ReclaimFixture& f, uint64_t id) {
             f.session().satchel.active = 1;
             f.session().satchel.return_region = id;
         },
         [](ReclaimFixture& f) { f.session().satchel = {}; }},
        {"unfinished extraction",
         [](ReclaimFixture& f, uint64_t id) {
             RegionManager::PendingExtraction p;
             p.player_id = kReclaimPlayer;
             p.return_region_id = id;
             f.hub.pending_extractions.push_back(p);
         },
         [](ReclaimFixture& f) { f.hub.pending_extractions.clear(); }},
        {"active sky beacon raid",
         [](ReclaimFixture& f, uint64_t id) {
             f.hub.sky_beacon.active = 1;
             f.hub.sky_beacon.region_id = id;
         },
         [](ReclaimFixture& f) { f.hub.sky_beacon.active = 0; }},
    };
    for (const Case& c : cases) {
        ReclaimFixture f;
        const uint64_t island = 300002;
        f.hub.ensure_biome_island_region(static_cast<IslandBiome>(2));
        f.hub.tomb_lookups[island].seed_text = "x";
        c.hold(f, island);
        f.hub.reclaim_empty_crypts();
        EXPECT_NE(f.hub.region_sim(island), nullptr) << c.name;
        c.release(f);
        f.hub.reclaim_empty_crypts();
        EXPECT_EQ(f.hub.region_sim(island), nullptr) << c.name;
        EXPECT_EQ(f.hub.tomb_lookups.count(island), 0u) << c.name << ": the lookup state is forgotten";
    }
}

}  // namespace
}  // namespace tw
