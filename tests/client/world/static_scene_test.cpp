// The static caches: rebuilt only when their keys change, the cave retried
// after a refused upload, and the world part of the frame batch capped.
#include "client/world/static_scene.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

// A pipeline stand-in that counts uploads and can refuse them.
class CountingSink final : public StaticMeshSink {
public:
    bool upload_static(const std::vector<GpuVertex>& v) override {
        ++static_uploads;
        if (refuse) return false;
        static_n = static_cast<int>(v.size());
        return true;
    }
    bool upload_buildings(const std::vector<GpuVertex>& v) override {
        ++building_uploads;
        if (refuse) return false;
        building_n = static_cast<int>(v.size());
        return true;
    }
    bool upload_cave(const std::vector<GpuVertex>&) override {
        ++cave_uploads;
        return !refuse;
    }
    int static_count() const override { return static_n; }
    int building_count() const override { return building_n; }
    bool has_static_buffer() const override { return true; }
    bool has_building_buffer() const override { return true; }
    int static_uploads = 0, building_uploads = 0, cave_uploads = 0, static_n = 0, building_n = 0;
    bool refuse = false;
};

StaticSceneInputs hub() {
    StaticSceneInputs in;
    in.arena = ArenaId::GraveyardHub;
    in.tier = 2;
    in.detail = true;
    return in;
}

TEST(StaticScene, WalkingNeverRebuildsAndATierChangeRebuildsBothOnce) {
    StaticSceneCaches c;
    CountingSink sink;
    StaticSceneUse u = update_static_caches(c, hub(), sink);
    EXPECT_TRUE(u.rebuilt);
    EXPECT_TRUE(u.static_in_use);
    EXPECT_TRUE(u.buildings_in_use);
    EXPECT_GT(u.static_draw_count, 1000);  // terrain and masonry
    EXPECT_GT(u.building_draw_count, 0);
    EXPECT_EQ(u.world_pass_mode, CachePassMode::StaticAndBuildingsCached);
    // Frames of walking: the keys match, nothing is built again.
    for (int i = 0; i < 30; ++i) EXPECT_FALSE(update_static_caches(c, hub(), sink).rebuilt);
    EXPECT_EQ(sink.static_uploads, 1);
    EXPECT_EQ(sink.building_uploads, 1);
    StaticSceneInputs low = hub();
    low.tier = 1;
    low.detail = false;
    update_static_caches(c, low, sink);
    update_static_caches(c, low, sink);
    EXPECT_EQ(sink.static_uploads, 2);
    EXPECT_EQ(sink.building_uploads, 2);
    EXPECT_EQ(c.total_rebuilds, 4u);
}

TEST(StaticScene, ANewBuildingStampRebuildsOnlyTheBuildings) {
    StaticSceneCaches c;
    CountingSink sink;
    update_static_caches(c, hub(), sink);
    StaticSceneInputs damaged = hub();
    damaged.building_stamp = 7;
    update_static_caches(c, damaged, sink);
    EXPECT_EQ(sink.static_uploads, 1);
    EXPECT_EQ(sink.building_uploads, 2);
    EXPECT_EQ(c.scene_rebuilds, 1u);
    EXPECT_EQ(c.building_rebuilds, 2u);
}

TEST(StaticScene, TheOpenOceanAndCryptsUseNoCache) {
    for (ArenaId a : {ArenaId::OpenOcean, ArenaId::EmptyCryptCell, ArenaId::DungeonFire}) {
        StaticSceneCaches c;
        CountingSink sink;
        StaticSceneInputs in = hub();
        in.arena = a;
        const StaticSceneUse u = update_static_caches(c, in, sink);
        EXPECT_FALSE(u.static_in_use);
        EXPECT_FALSE(u.buildings_in_use);
        EXPECT_EQ(u.static_draw_count, 0);
        EXPECT_EQ(u.world_pass_mode, CachePassMode::EmitAll);
        EXPECT_EQ(sink.static_uploads + sink.building_uploads, 0);
    }
}

TEST(StaticScene, ARefusedUploadIsNotDrawnNorRetriedButARefusedCaveIs) {
    StaticSceneCaches c;
    CountingSink sink;
    sink.refuse = true;
    StaticSceneUse u = update_static_caches(c, hub(), sink);
    EXPECT_FALSE(u.static_in_use);
    EXPECT_EQ(u.world_pass_mode, CachePassMode::EmitAll);  // the frame batch emits the world itself
    EXPECT_TRUE(c.scene.valid);
    EXPECT_FALSE(c.scene.uploaded);
    update_static_caches(c, hub(), sink);
    EXPECT_EQ(sink.static_uploads, 1);
    // The cave key is kept only once its upload went through.
    EXPECT_EQ(sink.cave_uploads, 2);
    EXPECT_FALSE(c.cave_valid);
    sink.refuse = false;
    update_static_caches(c, hub(), sink);
    update_static_caches(c, hub(), sink);
    EXPECT_EQ(sink.cave_uploads, 3);
    EXPECT_TRUE(c.cave_valid);
}

TEST(StaticScene, TheWorldVertexCap) {
    EXPECT_EQ(world_vertex_cap(163840), -1);
    EXPECT_EQ(world_vertex_cap(163841), 32769 - 32769 % 3);
    EXPECT_EQ(world_vertex_cap(200000), 68928);
    MeshBatch b;
    for (int i = 0; i < 3000; ++i) {
        b.add_box({static_cast<float>(i), 0, 0}, {0.5f, 0.5f, 0.5f}, Quat{}, {1, 1, 1});
        if (i % 100 == 99) b.flush_shadow_range(0, 0);
    }
    b.flush_shadow_range(0, 0);
    ASSERT_EQ(b.vertices.size(), 108000u);
    EXPECT_EQ(apply_world_vertex_cap(b, 163840), 0);
    EXPECT_EQ(apply_world_vertex_cap(b, 200000), 108000 - 68928);
    EXPECT_EQ(b.vertices.size(), 68928u);
    for (const ShadowDrawRange& r : b.shadow_ranges) EXPECT_LE(r.first + r.count, 68928);
    EXPECT_EQ(b.shadow_ranges.back().first + b.shadow_ranges.back().count, 68928);
}

}  // namespace
}  // namespace tw
