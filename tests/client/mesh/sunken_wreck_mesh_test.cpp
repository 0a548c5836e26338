// Sunken wrecks: broken ribs, missing planks, the rib heights, the 210 m
// reach, the braced end, the batch state restored, and golden digests.
#include "client/mesh/sea/sunken_wreck_mesh.h"
#include "client/mesh/sea/coral_mesh.h"

#include "mesh_test_support.h"
#include "shared/scene/sea_islands.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

procgen::SunkenWreckSite wreck_site(uint8_t braced) {
    procgen::SunkenWreckSite s;
    s.id = 7;
    s.position = {20.0f, -9.0f, 30.0f};
    s.rotation = Quat::from_yaw_pitch_roll(0.5f, -0.1f, 0.3f);
    s.scale = 1.12f;
    s.salvage_position = {23.0f, -9.5f, 29.0f};
    s.salvage_yaw = -0.4f;
    s.variant = braced;
    return s;
}

TEST(SunkenWreck, RibsAndPlanksByTheirGaps) {
    // Short ribs: left 3 and 7, right 0, 4 and 8.
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(wreck_rib_short(i, 0), i == 3 || i == 7) << i;
        EXPECT_EQ(wreck_rib_short(i, 1), i == 0 || i == 4 || i == 8) << i;
    }
    int planks = 0;
    for (int v = 0; v < 8; ++v)
        for (int k = 0; k < 2; ++k)
            for (int r = 0; r < 3; ++r) planks += wreck_plank_present(v, k, r) ? 1 : 0;
    EXPECT_EQ(planks, 41);
    // Strake 4's left side keeps only row 0.
    EXPECT_TRUE(wreck_plank_present(4, 0, 0));
    EXPECT_FALSE(wreck_plank_present(4, 0, 1));
    EXPECT_FALSE(wreck_plank_present(4, 0, 2));
    EXPECT_NEAR(wreck_rib_top_y(0, 1, 1.0f), 1.621f, 1e-3f);
    EXPECT_NEAR(wreck_rib_top_y(0, 0, 1.0f), 2.158f, 1e-3f);
}

TEST(SunkenWreck, BracedEndAndBatchStateRestored) {
    MeshBatch braced, bare;
    braced.record_shadow_ranges = 1;
    const Transform before{{1.0f, 2.0f, 3.0f}, Quat{}};
    braced.object_frame = before;
    add_sunken_wreck(braced, wreck_site(1));
    add_sunken_wreck(bare, wreck_site(0));
    // The braced end adds a post and four braces of two tubes.
    MeshBatch post, brace;
    post.add_local_tube(Transform{}, {0, 0, 0}, {0, 1, 0}, 0.2f, 0.14f, {1, 1, 1}, 6, 4.84f, 0.0f, true);
    brace.add_local_tube(Transform{}, {0, 0, 0}, {0, 1, 0}, 0.1f, 0.09f, {1, 1, 1}, 5, 4.74f, 0.0f, true);
    EXPECT_EQ(braced.vertices.size(), bare.vertices.size() + post.vertices.size() + 8 * brace.vertices.size());
    EXPECT_EQ(braced.object_frame_active, 0);
    EXPECT_EQ(braced.object_frame, before);
    ASSERT_EQ(braced.shadow_ranges.size(), 1u);  // the site closed as one range
    EXPECT_EQ(braced.shadow_ranges[0].vertex_count, static_cast<int32_t>(braced.vertices.size()));
}

TEST(SunkenWreck, DrawnWithin210Metres) {
    std::vector<procgen::SunkenWreckSite> sites;
    procgen::generate_sunken_wrecks(ArenaId::GraveyardHub, IslandBiome::HomeFjord, kDefaultOceanSeed, sites);
    ASSERT_EQ(sites.size(), 2u);
    // Between the two fixed sites, far from both.
    const Vec3 far = sites[0].position + Vec3{0.0f, 0.0f, 400.0f};
    struct Case {
        Vec3 view;
        int drawn;
    } const cases[] = {
        {sites[0].position + Vec3{0.0f, 0.0f, 210.0f}, 1},
        {sites[0].position + Vec3{0.0f, 0.0f, 210.02f}, 0},
        {far, 0},
    };
    for (const Case& c : cases) {
        MeshBatch b;
        EXPECT_EQ(append_sunken_wrecks_to_mesh(b, ArenaId::GraveyardHub, IslandBiome::HomeFjord, kDefaultOceanSeed, c.view),
                  c.drawn);
    }
    MeshBatch none;
    EXPECT_EQ(append_sunken_wrecks_to_mesh(none, ArenaId::TempleCourtyard, IslandBiome::HomeFjord, 0, sites[0].position), 0);
    EXPECT_TRUE(none.vertices.empty());
}

// The sea floor is the coral pass at the middle tier, then the wrecks: the
// wreck drawer's batch begins with exactly what the coral pass appends.
TEST(SunkenWreck, TheSeaFloorBeginsWithTheCoralPass) {
    std::vector<procgen::SunkenWreckSite> sites;
    procgen::generate_sunken_wrecks(ArenaId::GraveyardHub, IslandBiome::HomeFjord, kDefaultOceanSeed, sites);
    ASSERT_FALSE(sites.empty());
    const Vec3 view = sites[0].position;
    MeshBatch coral, floor;
    ASSERT_GT(append_coral_reefs_to_mesh(coral, ArenaId::GraveyardHub, IslandBiome::HomeFjord, kDefaultOceanSeed, view,
                                         GraphicsTier::High, false),
              0);
    append_sunken_wrecks_to_mesh(floor, ArenaId::GraveyardHub, IslandBiome::HomeFjord, kDefaultOceanSeed, view);
    ASSERT_GT(floor.vertices.size(), coral.vertices.size()) << "a wreck after the coral";
    const std::vector<GpuVertex> head(floor.vertices.begin(),
                                      floor.vertices.begin() + static_cast<std::ptrdiff_t>(coral.vertices.size()));
    EXPECT_EQ(mesh_test::vertex_digest(head), mesh_test::vertex_digest(coral.vertices));
}

// Two batches as a frame leaves them before its sea floor: ranges recorded
// or not, and a triangle of their own still open in its range.
void open_frame_batches(MeshBatch& fresh, MeshBatch& kept, uint8_t ranges) {
    for (MeshBatch* b : {&fresh, &kept}) {
        b->record_shadow_ranges = ranges;
        b->open_late_surface = 1;
        b->push_tri({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 1, 1}, 2.0f);
    }
}

// Frames one after another through one keep, each after a triangle of its
// own still open in its range: each batch is byte for byte the batch a call
// without the keep gives, and a wreck is built only when the last frame did
// not build it from the same record under the same range recording.
TEST(SunkenWreck, KeptWrecksGiveTheSameBatchAndBuildOnlyWhatChanged) {
    std::vector<procgen::SunkenWreckSite> hub;
    procgen::generate_sunken_wrecks(ArenaId::GraveyardHub, IslandBiome::HomeFjord, kDefaultOceanSeed, hub);
    ASSERT_EQ(hub.size(), 2u);
    const Vec3 between = (hub[0].position + hub[1].position) * 0.5f;
    const Vec3 past_first = hub[0].position + (hub[0].position - hub[1].position).normalized() * 200.0f;
    // A biome island's sites are other records at the same places in the list.
    std::vector<procgen::SunkenWreckSite> island;
    procgen::generate_sunken_wrecks(ArenaId::BiomeIsland, IslandBiome::Earth, kDefaultOceanSeed, island);
    ASSERT_FALSE(island.empty());
    ASSERT_NE(island[0].id, hub[0].id);
    struct Frame { const char* name; ArenaId arena; IslandBiome biome; Vec3 view; uint8_t ranges; int drawn, built; };
    const Frame frames[] = {
        {"first frame", ArenaId::GraveyardHub, IslandBiome::HomeFjord, between, 1, 2, 2},
        {"view still", ArenaId::GraveyardHub, IslandBiome::HomeFjord, between, 1, 2, 0},
        {"one site left", ArenaId::GraveyardHub, IslandBiome::HomeFjord, past_first, 1, 1, 0},
        {"no ranges recorded", ArenaId::GraveyardHub, IslandBiome::HomeFjord, between, 0, 2, 2},
        {"ranges again", ArenaId::GraveyardHub, IslandBiome::HomeFjord, between, 1, 2, 2},
        {"an island's sites", ArenaId::BiomeIsland, IslandBiome::Earth, island[0].position, 1, -1, -1},
    };
    SeaFloorKeep keep;
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.name);
        MeshBatch fresh, kept;
        open_frame_batches(fresh, kept, f.ranges);
        const int drawn = append_sunken_wrecks_to_mesh(fresh, f.arena, f.biome, kDefaultOceanSeed, f.view);
        const uint64_t builds = keep.wreck_builds, reuses = keep.wreck_reuses;
        EXPECT_EQ(append_sunken_wrecks_to_mesh(kept, f.arena, f.biome, kDefaultOceanSeed, f.view, &keep), drawn);
        EXPECT_TRUE(mesh_test::same_batch(fresh, kept));
        const uint64_t built = keep.wreck_builds - builds;
        EXPECT_EQ(built + (keep.wreck_reuses - reuses), static_cast<uint64_t>(drawn));
        if (f.drawn >= 0) {
            EXPECT_EQ(drawn, f.drawn);
        }
        if (f.built >= 0) {
            EXPECT_EQ(built, static_cast<uint64_t>(f.built));
        }
        // The island draws at least its first site, and builds all it draws.
        if (f.built < 0) {
            EXPECT_GE(drawn, 1);
            EXPECT_EQ(built, static_cast<uint64_t>(drawn));
        }
    }
}

// A keep told to skip the same sea floor (its caller holds the last one):
// a frame whose coral and wrecks all come back from the last frame's
// records appends nothing and says so; a frame with any change (other
// coral, a site left, ranges no longer recorded) gets the batch a call
// without the keep gives.
TEST(SunkenWreck, AKeepThatSkipsTheSameSeaFloorAppendsNothingUntilItChanges) {
    std::vector<procgen::SunkenWreckSite> hub;
    procgen::generate_sunken_wrecks(ArenaId::GraveyardHub, IslandBiome::HomeFjord, kDefaultOceanSeed, hub);
    ASSERT_EQ(hub.size(), 2u);
    const Vec3 between = (hub[0].position + hub[1].position) * 0.5f;
    const Vec3 nudged = between + (hub[1].position - between).normalized() * 30.0f;
    const Vec3 past_first = hub[0].position + (hub[0].position - hub[1].position).normalized() * 200.0f;
    struct Frame { const char* name; Vec3 view; uint8_t ranges; bool same; };
    const Frame frames[] = {
        {"first frame", between, 1, false},  {"view still", between, 1, true},
        {"still again", between, 1, true},   {"other coral", nudged, 1, false},
        {"one site left", past_first, 1, false}, {"no ranges recorded", past_first, 0, false},
    };
    SeaFloorKeep keep;
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.name);
        MeshBatch fresh, kept;
        open_frame_batches(fresh, kept, f.ranges);
        const int drawn = append_sunken_wrecks_to_mesh(fresh, ArenaId::GraveyardHub, IslandBiome::HomeFjord,
                                                       kDefaultOceanSeed, f.view);
        ASSERT_GT(fresh.vertices.size(), 3u);
        keep.skip_same = true;
        EXPECT_EQ(append_sunken_wrecks_to_mesh(kept, ArenaId::GraveyardHub, IslandBiome::HomeFjord, kDefaultOceanSeed,
                                               f.view, &keep),
                  drawn);
        EXPECT_EQ(keep.same, f.same);
        if (f.same) {
            EXPECT_EQ(kept.vertices.size(), 3u);
        } else {
            EXPECT_TRUE(mesh_test::same_batch(fresh, kept));
        }
    }
}

TEST(SunkenWreck, GoldenDigests) {
    MeshBatch braced, bare;
    add_sunken_wreck(braced, wreck_site(1));
    add_sunken_wreck(bare, wreck_site(0));
    EXPECT_EQ(mesh_test::vertex_digest(braced.vertices), 0x93933c1e203b42c2ull) << "braced 0x" << std::hex << mesh_test::vertex_digest(braced.vertices);
    EXPECT_EQ(mesh_test::vertex_digest(bare.vertices), 0x5aa8cdfe4f5c20f8ull) << "bare 0x" << std::hex << mesh_test::vertex_digest(bare.vertices);
}

}  // namespace
}  // namespace tw
