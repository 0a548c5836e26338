/*
 * Checks how an island's scattered props and resource nodes are meshed, by counting or digesting
 * the vertices a MeshBatch receives. Scatter runs from felling records and a snapshot tick through
 * a regrowth share to grown trees or stumps, while the filter mode decides which props a pass
 * emits. The scatter cache outlives a batch, so its build counter is compared with a reading taken
 * beforehand. Resource nodes are judged by whole digests, against a hand-built rubble pile or
 * stored goldens.
 */
#include "client/mesh/land/island_scatter_nodes.h"
#include "client/mesh/support/mesh_build_counts.h"

#include "client/mesh/batch/mesh_pieces.h"
#include "mesh_test_support.h"
#include "shared/ecology/flora_plant_state.h"
#include "shared/world/island_content.h"

#include <gtest/gtest.h>

#include <limits>

namespace tw {
namespace {

using mesh_test::tube_verts;
using mesh_test::vertex_digest;

constexpr uint64_t kSeed = 0x15A7D5EEDull;

// Felled trees over time: the first record of the tree counts; a tick of 0
// or no record is a grown tree; the override beats the records.
TEST(IslandScatter, RegrowthOfFelledTreesOverTime) {
    // Tree 3 is listed twice, at 1000 and then at 500. Counting from the second record would give
    // 500 / 36000 at tick 1000 instead of the 0 wanted below.
    const std::vector<FelledGroveNet> felled = {{3, 1000}, {3, 500}, {4, 0}};
    struct Case { const char* name; uint32_t tick; float override_share; size_t tree; float want; };
    // Between 0 and 1 the share is the ticks since the felling over 36000: tick 19000 gives 18000
    // / 36000 = 0.5. At tick 999 the unsigned difference 999 - 1000 would wrap to a huge age and
    // show a grown tree, so an earlier tick has to yield 0. An override of -1 leaves the records
    // in charge.
    for (const Case& c : std::initializer_list<Case>{{"no record", 9000, -1.0f, 7, 1.0f},
                                                     {"tick 0 is no felling", 9000, -1.0f, 4, 1.0f},
                                                     {"felled this tick", 1000, -1.0f, 3, 0.0f},
                                                     {"tick before the felling", 999, -1.0f, 3, 0.0f},
                                                     {"stump until 5400 ticks", 6399, -1.0f, 3, 5399.0f / 36000.0f},
                                                     {"growing at 5400", 6400, -1.0f, 3, 0.15f},
                                                     {"half way", 19000, -1.0f, 3, 0.5f},
                                                     {"grown at 36000", 37000, -1.0f, 3, 1.0f},
                                                     {"stays grown", 90000, -1.0f, 3, 1.0f},
                                                     {"override", 1000, 0.5f, 3, 0.5f},
                                                     {"override capped", 1000, 2.0f, 7, 1.0f}}) {
        MeshBatch b;
        b.felled_groves = &felled;
        b.snapshot_tick = c.tick;
        b.regrowth_override = c.override_share;
        EXPECT_FLOAT_EQ(island_tree_regrowth(b, c.tree), c.want) << c.name;
    }
    // The limit 5400 / 36000 = 0.15 belongs to the later stage: one tick less is still stage 0,
    // the stump.
    EXPECT_EQ(evaluate_regrowth_visuals(5399.0f / 36000.0f).stage, 0);
    EXPECT_NE(evaluate_regrowth_visuals(0.15f).stage, 0);
}

struct ScatterCounts {
    size_t trees = 0, fixed = 0;  // felled-capable trees; permanent and decorative props
};
// Works out the expected split without meshing. Prop i is judged by obstacles[i], so the scatter
// has to place the obstacles first and in the same order; props past their end are decoration and
// count as fixed.
ScatterCounts count_scatter(IslandBiome biome) {
    ScatterCounts n;
    const std::vector<IslandObstacle> obstacles = generate_island_obstacles(kSeed, biome);
    std::vector<PlacedWorldProp> props;
    scatter_island_props(kSeed, biome, -1, props);
    for (size_t i = 0; i < props.size(); ++i) (i < obstacles.size() && obstacles[i].is_rock == 0 ? n.trees : n.fixed)++;
    return n;
}

// Each call uses a fresh batch, so the result is one pass's count and only the scatter cache
// carries over. The depth check catches a dynamic scope left open.
size_t scatter_verts(MeshFilterMode mode, const std::vector<FelledGroveNet>* felled, uint32_t tick) {
    MeshBatch b;
    b.filter_mode = static_cast<uint8_t>(mode);
    b.felled_groves = felled;
    b.snapshot_tick = tick;
    b.scatter_island_instances(IslandBiome::Earth, kSeed);
    EXPECT_EQ(b.dynamic_scope_depth, 0);
    return b.vertices.size();
}

// The static rebuild gets the permanent and decorative props, the dynamic
// pass only the trees (stumps while felled), the building pass nothing; the
// cache is filled once for all passes.
TEST(IslandScatter, EachFilterModeReceivesExactlyItsSets) {
    const ScatterCounts n = count_scatter(IslandBiome::Earth);
    ASSERT_GT(n.trees, 0u);
    ASSERT_GT(n.fixed, 0u);
    std::vector<FelledGroveNet> felled;
    // Ids 0 to 63 have to cover every tree of this seed; one without a record would stay grown and
    // break the stump count below.
    for (uint16_t i = 0; i < 64; ++i) felled.push_back({i, 100});
    const int builds = island_scatter_builds_for_test();
    const size_t all = scatter_verts(MeshFilterMode::All, nullptr, 0);
    const size_t fixed = scatter_verts(MeshFilterMode::StaticOnly, nullptr, 0);
    const size_t trees = scatter_verts(MeshFilterMode::DynamicOnly, nullptr, 0);
    EXPECT_EQ(fixed + trees, all);
    EXPECT_EQ(scatter_verts(MeshFilterMode::DestructibleOnly, nullptr, 0), 0u);
    EXPECT_EQ(scatter_verts(MeshFilterMode::NoDestructible, nullptr, 0), all);
    // Every tree felled at tick 100: just after, each is a stump of 7 sides;
    // the static part does not change.
    EXPECT_EQ(scatter_verts(MeshFilterMode::DynamicOnly, &felled, 200), n.trees * tube_verts(7));
    EXPECT_EQ(scatter_verts(MeshFilterMode::StaticOnly, &felled, 200), fixed);
    // Grown again after 36000 ticks.
    EXPECT_EQ(scatter_verts(MeshFilterMode::DynamicOnly, &felled, 36100), trees);
    // At most one build, not exactly one, as the cache may already hold this seed and biome.
    // Filter mode, tick and felling list must not force a rebuild.
    EXPECT_LE(island_scatter_builds_for_test(), builds + 1);
    const int after = island_scatter_builds_for_test();
    scatter_verts(MeshFilterMode::All, nullptr, 0);
    EXPECT_EQ(island_scatter_builds_for_test(), after);
}

// The cache key holds the detail level: with kits and an instance batch the
// scatter is redone for another tier.
TEST(IslandScatter, CacheKeyIncludesTheDetailLevel) {
    InstanceBatch instances;
    MeshBatch b;
    mesh_test::allow_all_kits(b);
    b.instance_batch = &instances;
    b.detail_tier = 1;
    b.scatter_island_instances(IslandBiome::Wind, kSeed);
    const int builds = island_scatter_builds_for_test();
    b.scatter_island_instances(IslandBiome::Wind, kSeed);
    EXPECT_EQ(island_scatter_builds_for_test(), builds);
    b.detail_tier = 2;
    b.scatter_island_instances(IslandBiome::Wind, kSeed);
    // The counter was read once tier 1 was cached, so the change of tier alone has to account for
    // this one build.
    EXPECT_EQ(island_scatter_builds_for_test(), builds + 1);
}

// Depleted nodes over time: whole up to 0.01 inclusive, then three rubble stones.
TEST(ResourceNode, WholeOrRubble) {
    ResourceNodeNet node;
    node.id = 5;
    node.kind = kNodeOreBoulder;
    node.pos = {2.0f, 1.0f, -3.0f};
    MeshBatch rubble;
    // The pile is turned by the node's id, 1.37 * 5 = 6.85 radians about y, so this frame fits
    // only id 5.
    const Transform f{node.pos, Quat::from_axis_angle({0, 1, 0}, 1.37f * 5.0f)};
    // Three points 120 degrees apart on a circle of radius 0.2: (-0.1, 0.1732) also lies sqrt(0.01
    // + 0.03) = 0.2 from the middle.
    const Vec3 at[3] = {{0.2f, 0.07f, 0.0f}, {-0.1f, 0.07f, 0.1732f}, {-0.1f, 0.07f, -0.1732f}};
    for (uint32_t i = 0; i < 3; ++i)
        rubble.add_masonry_stone(procgen::MasonryStoneKind::Crag, f * Transform{at[i], {}}, {0.24f, 0.09f, 0.2f},
                                 {0.20f, 0.19f, 0.18f}, 85 + 1020 + i, 0.42f, 28.0f);
    MeshBatch whole;
    node.remaining = 0.0f;
    whole.add_resource_node(node, 1.0f);
    struct Case { float remaining; bool spent; };
    // 0 is whole and 45 is rubble, so the field does not measure what is left to gather. NaN has
    // to count as spent too, which a plain remaining > 0.01 would miss, since that comparison is
    // false for NaN.
    for (const Case& c : std::initializer_list<Case>{{0.0f, false},
                                                     {0.01f, false},
                                                     {0.0101f, true},
                                                     {45.0f, true},
                                                     {std::numeric_limits<float>::quiet_NaN(), true}}) {
        node.remaining = c.remaining;
        MeshBatch b;
        b.add_resource_node(node, 1.0f);
        EXPECT_EQ(vertex_digest(b.vertices), vertex_digest(c.spent ? rubble.vertices : whole.vertices)) << c.remaining;
        EXPECT_EQ(b.dynamic_scope_depth, 0);
    }
}

TEST(ResourceNode, NeverInTheStaticOrBuildingMesh) {
    ResourceNodeNet node;
    node.kind = 4;
    struct Case { MeshFilterMode mode; bool drawn; };
    for (const Case& c : std::initializer_list<Case>{{MeshFilterMode::All, true},
                                                     {MeshFilterMode::StaticOnly, false},
                                                     {MeshFilterMode::DynamicOnly, true},
                                                     {MeshFilterMode::DestructibleOnly, false},
                                                     {MeshFilterMode::NoDestructible, true}}) {
        MeshBatch b;
        b.filter_mode = static_cast<uint8_t>(c.mode);
        b.add_resource_node(node, 0.0f);
        EXPECT_EQ(!b.vertices.empty(), c.drawn) << static_cast<int>(c.mode);
    }
}

TEST(ResourceNode, Goldens) {
    const uint8_t kinds[] = {0, 1, 2, 3, 7, 12, 200};
    uint64_t got[std::size(kinds)] = {};
    for (size_t i = 0; i < std::size(kinds); ++i) {
        ResourceNodeNet node;
        // The id follows the place in the list, so a kind inserted in the middle gives the later
        // ones new ids and perhaps new digests; add new kinds at the end.
        node.id = static_cast<uint16_t>(11 + i);
        node.kind = kinds[i];
        node.pos = {1.0f, 0.5f, -2.0f};
        MeshBatch b;
        b.add_resource_node(node, 0.8f);
        got[i] = vertex_digest(b.vertices);
    }
    const uint64_t want[std::size(kinds)] = {0xbb0f4ebdd20d1bb5, 0xd19c583e44b4c31e, 0x8e4de8d2f1ca0fae,
                                             0xea7c04f765eb6faa, 0x4abf9e56f3763588, 0x34346a15ebd7a54a,
                                             0xd1bbdd34aea265a3};
    for (size_t i = 0; i < std::size(kinds); ++i)
        EXPECT_EQ(got[i], want[i]) << "kind " << int(kinds[i]) << std::hex << " 0x" << got[i];
    MeshBatch scatter;
    scatter.scatter_island_instances(IslandBiome::Fire, kSeed);
    EXPECT_EQ(vertex_digest(scatter.vertices), 0x1a64e4beae033499u) << std::hex << vertex_digest(scatter.vertices);
}

}  // namespace
}  // namespace tw
