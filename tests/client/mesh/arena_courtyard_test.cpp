// The fixed arenas' dispatcher, the temple courtyard's gate and chains and
// the forest void's terraced ground, stones and goldens.
#include "client/mesh/buildings/arena_courtyard.h"
#include "mesh_test_support.h"
#include "shared/collision/arena_static_boxes.h"
#include "shared/protocol/resource_node_net.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tw {
namespace {

using mesh_test::colour_of;
using mesh_test::normal_of;
using mesh_test::pos_of;
using mesh_test::vertex_digest;

const std::vector<ResourceNodeNet> kCourtyardNoNodes;

size_t courtyard_with_material(const std::vector<GpuVertex>& v, float material) {
    size_t n = 0;
    for (const GpuVertex& x : v) n += x.col[3] == material;
    return n;
}

TEST(ArenaCourtyard, DispatchByArena) {
    // The crypt cells and dungeon rooms are their builders' over the arena's
    // own collision boxes; the flag reaches the dungeon rooms only.
    using Builder = void (*)(MeshBatch&, ArenaId, bool);
    const Builder cell = [](MeshBatch& m, ArenaId a, bool) { m.add_empty_crypt_cell(build_arena_static_boxes(a, true), 0.5f); };
    const Builder crypt = [](MeshBatch& m, ArenaId a, bool) { m.add_personal_crypt(build_arena_static_boxes(a, true), 0.5f); };
    const Builder room = [](MeshBatch& m, ArenaId a, bool f) {
        m.add_dungeon_room(a, build_arena_static_boxes(a, true), 0.5f, f);
    };
    const std::pair<ArenaId, Builder> rows[] = {{ArenaId::EmptyCryptCell, cell}, {ArenaId::PersonalCrypt, crypt},
                                                {ArenaId::DungeonEarth, room},   {ArenaId::DungeonWind, room},
                                                {ArenaId::DungeonFire, room},    {ArenaId::DungeonAether, room}};
    for (const auto& [a, build] : rows)
        for (const bool flag : {false, true}) {
            MeshBatch b, want;
            EXPECT_TRUE(b.add_arena_courtyard(a, 0.5f, flag, kCourtyardNoNodes)) << int(a);
            build(want, a, flag);
            ASSERT_FALSE(want.vertices.empty()) << int(a);
            EXPECT_EQ(vertex_digest(b.vertices), vertex_digest(want.vertices)) << int(a) << flag;
        }
    // The hub is the hub builder's, with no box list.
    MeshBatch hub, want;
    hub.filter_mode = want.filter_mode = static_cast<uint8_t>(MeshFilterMode::DynamicOnly);
    EXPECT_TRUE(hub.add_arena_courtyard(ArenaId::GraveyardHub, 0.5f, false, kCourtyardNoNodes));
    want.add_graveyard_hub({}, kCourtyardNoNodes, 0.5f);
    EXPECT_EQ(vertex_digest(hub.vertices), vertex_digest(want.vertices));
    // Every arena from 9 on is the hub builder's with its own box list.
    for (const ArenaId a : {ArenaId::IslandRuins, ArenaId::RaidSanctum, static_cast<ArenaId>(200)}) {
        MeshBatch other, hub_with_boxes;
        other.filter_mode = hub_with_boxes.filter_mode = hub.filter_mode;
        EXPECT_TRUE(other.add_arena_courtyard(a, 0.5f, false, kCourtyardNoNodes)) << int(a);
        hub_with_boxes.add_graveyard_hub(build_arena_static_boxes(a, true), kCourtyardNoNodes, 0.5f);
        EXPECT_EQ(vertex_digest(other.vertices), vertex_digest(hub_with_boxes.vertices)) << int(a);
    }
    // The box list the builders get is the physics' own, kept while the arena stays.
    const std::vector<ArenaBox>& kept = courtyard_boxes(ArenaId::EmptyCryptCell);
    EXPECT_EQ(&courtyard_boxes(ArenaId::EmptyCryptCell), &kept);
    EXPECT_EQ(kept.size(), build_arena_static_boxes(ArenaId::EmptyCryptCell, true).size());
    EXPECT_EQ(courtyard_boxes(ArenaId::DungeonWind).size(), build_arena_static_boxes(ArenaId::DungeonWind, true).size());
}

TEST(ArenaCourtyard, TempleGateBarsAndChains) {
    MeshBatch low, high;
    high.high_detail = true;
    low.add_arena_courtyard(ArenaId::TempleCourtyard, 0.0f, false, kCourtyardNoNodes);
    high.add_arena_courtyard(ArenaId::TempleCourtyard, 0.0f, false, kCourtyardNoNodes);
    // Five gate bars; the chains come only with high detail.
    EXPECT_EQ(courtyard_with_material(low.vertices, 2.9f), 5 * mesh_test::kBoxVerts);
    MeshBatch chains;
    chains.add_hanging_chain({-1.5f, 3.45f, -14.25f}, {-0.3f, 3.95f, -14.25f}, 5, {0.22f, 0.23f, 0.25f});
    chains.add_hanging_chain({0.3f, 3.95f, -14.25f}, {1.5f, 3.45f, -14.25f}, 5, {0.22f, 0.23f, 0.25f});
    EXPECT_EQ(high.vertices.size() - low.vertices.size(), chains.vertices.size());
    // The glow slab closes the list: unlit at (0, -2.4, 11.85).
    Vec3 c{};
    for (size_t i = low.vertices.size() - 36; i < low.vertices.size(); ++i) c = c + pos_of(low.vertices[i]);
    c = c * (1.0f / 36.0f);
    EXPECT_NEAR(c.y, -2.4f, 1e-5f);
    EXPECT_NEAR(c.z, 11.85f, 1e-5f);
    EXPECT_EQ(length(normal_of(low.vertices.back())), 0.0f);
}

TEST(ArenaCourtyard, ForestVoidRingsAndStones) {
    MeshBatch b;
    b.add_arena_courtyard(ArenaId::ForestVoid, 0.0f, false, kCourtyardNoNodes);
    constexpr size_t kGroundTris = 64 + 9 * 64 * 2;
    ASSERT_GE(b.vertices.size(), kGroundTris * 3);
    // Ring 0 is a fan of 64 triangles round the origin.
    for (size_t t = 0; t < 64; ++t) {
        EXPECT_EQ(length(pos_of(b.vertices[3 * t])), 0.0f) << t;
        EXPECT_NEAR(pos_of(b.vertices[3 * t + 1]).y, 0.0f, 1e-6f);
    }
    // Material of ring e: the mean of its two boundaries' occlusion; the
    // last ring's outer corners sit on the tilted, bumped rim.
    EXPECT_FLOAT_EQ(b.vertices[0].col[3], 1.0f);
    EXPECT_FLOAT_EQ(b.vertices[3 * kGroundTris - 1].col[3], 0.5f * (0.25f + 0.12f));
    EXPECT_LT(normal_of(b.vertices[3 * kGroundTris - 1]).y, 0.9f);
    EXPECT_FLOAT_EQ(colour_of(b.vertices[0]).x, 0.22f);
    // Stone i stands at -1.8 + 0.28 sin(1.3 i) at time 0.
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(forest_void_stone_y(i, 0.0f), -1.8f + 0.28f * std::sin(1.3f * i));
}

TEST(ArenaCourtyard, GoldenBytes) {
    MeshBatch temple, forest;
    temple.high_detail = true;
    temple.add_arena_courtyard(ArenaId::TempleCourtyard, 1.5f, false, kCourtyardNoNodes);
    forest.add_arena_courtyard(ArenaId::ForestVoid, 1.5f, false, kCourtyardNoNodes);
    EXPECT_EQ(vertex_digest(temple.vertices), 0x3241a685373ce9fdull) << std::hex << vertex_digest(temple.vertices);
    EXPECT_EQ(vertex_digest(forest.vertices), 0xfa95c1d740125e73ull) << std::hex << vertex_digest(forest.vertices);
}

}  // namespace
}  // namespace tw
