#include "client/mesh/underground/pirates_cove.h"
#include "client/mesh/support/mesh_caches.h"

#include "client/mesh/buildings/building_furniture.h"
#include "client/shapes/masonry_stones.h"
#include "mesh_test_support.h"
#include "shared/protocol/structure_records.h"
#include "shared/protocol/ship_fields.h"
#include "shared/world/arena_anchors.h"
#include "shared/world/graveyard_cavern.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace tw {
namespace pirates_cove_test {

using mesh_test::vertex_digest;

std::vector<GpuVertex> cove(bool interior, float time = 2.5f,
                            const std::vector<DestructibleBuildingNet>* buildings = nullptr) {
    MeshBatch b;
    b.detail_tier = 2;
    b.destructible_buildings = buildings;
    b.add_pirates_cove_cavern(time, interior);
    return b.vertices;
}

std::vector<GpuVertex> under(const std::vector<DestructibleBuildingNet>* buildings, uint8_t lever = 0) {
    MeshBatch b;
    b.detail_tier = 2;
    b.destructible_buildings = buildings;
    b.blood_lever_thrown = lever;
    b.add_sub_graveyard_cavern(2.5f);
    return b.vertices;
}

size_t stone_band_vertices(const std::vector<GpuVertex>& v, float x_below) {
    size_t n = 0;
    for (const GpuVertex& g : v) n += g.col[3] >= 28.0f && g.col[3] <= 29.0f && g.pos[0] < x_below ? 1 : 0;
    return n;
}

size_t stone_vertices(procgen::MasonryStoneKind kind, uint32_t seed, const Vec3& size) {
    MeshBatch s;
    s.add_masonry_stone(kind, Transform{}, size, {1, 1, 1}, seed, 0.0f, 28.0f);
    return s.vertices.size();
}

DestructibleBuildingNet record(uint16_t id) {
    DestructibleBuildingNet r{};
    r.id = id;
    r.kind = static_cast<uint8_t>(239 + id);
    r.hit_points = 1000;
    r.destructible_word = 1000;
    return r;
}

// From the sea the gate is one prebuilt range: its nine stones, every vertex
// inside the range's sphere, the same bytes frame after frame, and an open
// range before it keeps its own flags.
TEST(PiratesCove, TheSeaGateIsOneCachedRangeHoldingItsStones) {
    size_t gate = 0;
    for (uint32_t seed : {880u, 881u}) gate += stone_vertices(procgen::MasonryStoneKind::Crag, seed, {4.2f, 13.5f, 3.2f});
    for (uint32_t seed = 885; seed <= 891; ++seed)
        gate += stone_vertices(procgen::MasonryStoneKind::DressedBlock, seed, {4.8f, 2.8f, 3.2f});
    std::vector<GpuVertex> first;
    for (int frame = 0; frame < 2; ++frame) {
        MeshBatch b;
        b.record_shadow_ranges = 1;
        b.flush_shadow_range(true, false);
        b.add_box(Transform{}, {1.0f, 1.0f, 1.0f}, {1, 1, 1}, false, 0.0f);
        const int32_t lead = static_cast<int32_t>(b.vertices.size());
        b.add_pirates_cove_cavern(1.5f * static_cast<float>(frame), false);
        ASSERT_GE(b.shadow_ranges.size(), 2u);
        EXPECT_EQ(b.shadow_ranges[0].late_surface, 1);
        const ShadowDrawRange& r = b.shadow_ranges[1];
        EXPECT_EQ(r.first_vertex, lead);
        ASSERT_EQ(static_cast<size_t>(r.vertex_count), gate);
        const Vec3 c{r.center[0], r.center[1], r.center[2]};
        for (int32_t i = r.first_vertex; i < r.first_vertex + r.vertex_count; ++i) {
            const GpuVertex& g = b.vertices[static_cast<size_t>(i)];
            ASSERT_LE(length(Vec3{g.pos[0], g.pos[1], g.pos[2]} - c), r.radius) << i;
            EXPECT_LT(g.pos[0], -110.0f);  // out by the gate
        }
        const std::vector<GpuVertex> mine(b.vertices.begin() + lead, b.vertices.begin() + lead + r.vertex_count);
        if (frame == 0) first = mine;
        else EXPECT_EQ(std::memcmp(first.data(), mine.data(), gate * sizeof(GpuVertex)), 0);
    }
}

TEST(PiratesCove, ExteriorGateAgainstInteriorShell) {
    const std::vector<GpuVertex> out = cove(false), in = cove(true);
    // From the sea: the gate's nine stones and the three wreck stones are the
    // only stones; inside the hub nothing of the gate (x < -110) is drawn.
    size_t gate = 0, wreck = 0;
    for (uint32_t seed : {880u, 881u}) gate += stone_vertices(procgen::MasonryStoneKind::Crag, seed, {4.2f, 13.5f, 3.2f});
    for (uint32_t seed = 885; seed <= 891; ++seed)
        gate += stone_vertices(procgen::MasonryStoneKind::DressedBlock, seed, {4.8f, 2.8f, 3.2f});
    wreck += stone_vertices(procgen::MasonryStoneKind::Crag, 895, {3.8f, 2.4f, 4.5f});
    wreck += stone_vertices(procgen::MasonryStoneKind::Crag, 896, {4.2f, 2.8f, 5.2f});
    wreck += stone_vertices(procgen::MasonryStoneKind::Crag, 897, {3.6f, 2.2f, 3.8f});
    EXPECT_EQ(stone_band_vertices(out, 1e9f), gate + wreck);
    // Inside, no stone stands out by the gate: the cavern's shell there is
    // the hub's cave, drawn apart from this batch.
    EXPECT_EQ(stone_band_vertices(in, -110.0f), 0u);
    // Grotto, docks, hoist and the cavern below only inside: nothing of the
    // exterior stands at the hoist or in the spring pool.
    const auto near = [](const std::vector<GpuVertex>& v, const Vec3& c, float r, float y0, float y1) {
        size_t n = 0;
        for (const GpuVertex& g : v) {
            const float dx = g.pos[0] - c.x, dz = g.pos[2] - c.z;
            n += dx * dx + dz * dz < r * r && g.pos[1] > y0 && g.pos[1] < y1 ? 1 : 0;
        }
        return n;
    };
    const Vec3 hoist = kVivudorReefWreck.far_marker;
    EXPECT_EQ(near(out, hoist, 1.4f, 0.5f, 11.0f), 0u);
    EXPECT_GT(near(in, hoist, 1.4f, 0.5f, 11.0f), 0u);
    EXPECT_EQ(near(out, kPiratesCoveSpringGrottoPos, 4.8f, 0.9f, 1.0f), 0u);
}

TEST(PiratesCove, PoolRingsRillWidthsAndWreckRecord) {
    const std::vector<GpuVertex> in = cove(true);
    // The pool: a fan of 22 then two rings of 44 at the surface height 0.95.
    size_t pool = 0;
    for (const GpuVertex& g : in) {
        const float dx = g.pos[0] - kPiratesCoveSpringGrottoPos.x, dz = g.pos[2] - kPiratesCoveSpringGrottoPos.z;
        if (g.pos[1] == 0.95f && dx * dx + dz * dz <= 4.76f * 4.76f && g.normal[1] == 1.0f && g.col[0] == 0.06f &&
            g.col[2] == 0.38f)
            ++pool;
    }
    EXPECT_EQ(pool, 3u * (22 + 44 + 44));
    // The rill steps wider segment by segment.
    EXPECT_FLOAT_EQ(cove_rill_half_width(1), 1.45f);
    EXPECT_FLOAT_EQ(cove_rill_half_width(2), 1.45f + 0.6f / 14.0f);
    EXPECT_FLOAT_EQ(cove_rill_half_width(14), 1.45f + 0.6f * 13.0f / 14.0f);
    // The wreck drawn as the galley's record.
    const ShipState s = cove_wreck_record();
    EXPECT_EQ(s.ship_id, 9901u);
    EXPECT_EQ(s.hull_class, 2u);
    EXPECT_EQ(s.hull_hp, 300.0f);
    EXPECT_EQ(s.hull_max_hp, 520.0f);
    EXPECT_EQ(s.sail_state, 2u);
    EXPECT_EQ(shipf::fire_level(s), 28u);
    EXPECT_EQ(s.yaw, -2.65f);
    EXPECT_STREQ(s.name, "Argo");
    const Vec3 w = cove_wind_dir(100.0f);
    const float phi = 0.24f * std::sin(1.1f) - 0.68f;
    EXPECT_NEAR(w.x, std::cos(phi), 1e-6f);
    EXPECT_NEAR(w.z, std::sin(phi), 1e-6f);
    EXPECT_EQ(w.y, 0.0f);
}

TEST(SubGraveyardCavern, RefugeBuildingsFollowTheirRecords) {
    const std::vector<DestructibleBuildingNet> none, both{record(4), record(5)}, inn_only{record(4)},
        shanty_only{record(5)}, other{record(9)};
    const std::vector<GpuVertex> intact = under(nullptr);
    EXPECT_EQ(vertex_digest(under(&none)), vertex_digest(intact));  // an empty list draws both intact
    // A list without a building's record leaves that building out.
    const size_t with_both = under(&both).size(), inn = under(&inn_only).size(), shanty = under(&shanty_only).size();
    const size_t neither = under(&other).size();
    EXPECT_GT(inn, neither);
    EXPECT_GT(shanty, neither);
    EXPECT_EQ(with_both - neither, (inn - neither) + (shanty - neither));
    EXPECT_GT(intact.size(), neither);
}

TEST(SubGraveyardCavern, FloorColoursCacheUnderTheFilterAndTheLever) {
    struct Row {
        const char* name;
        float x, z, y, ny;
        Vec3 colour;
    };
    const Vec3 pale{0.3348f, 0.324f, 0.3456f};
    for (const Row& r : {Row{"wet, lowest", -60, 20, -1.2f, 1, {0.14f, 0.16f, 0.17f}},
                         Row{"wet, just under the line", -60, 20, 1.0f, 1,
                             {0.14f + 0.22f * (2.2f / 2.2f), 0.16f + 0.15f, 0.17f + 0.06f}},
                         Row{"dry at exactly 1.15", -60, 20, 1.15f, 0.5f, {0.275f, 0.265f, 0.285f}},
                         Row{"pale patch corner", -46.2f, 29.4f, 1.15f, 1, pale},
                         Row{"pale patch far corner", -38.0f, 38.6f, 3.0f, 1, pale},
                         Row{"just outside the patch", -46.21f, 30.0f, 3.0f, 1, {0.31f, 0.3f, 0.32f}},
                         Row{"wet inside the patch", -40.0f, 30.0f, 1.14f, 1,
                             {0.14f + 0.22f * (2.34f / 2.2f > 1 ? 1 : 2.34f / 2.2f), 0.31f, 0.23f}},
                         Row{"dry, steep", -60, 20, 4.0f, -0.3f, {0.24f, 0.23f, 0.25f}}}) {
        const Vec3 c = cavern_floor_colour(r.x, r.z, r.y, r.ny);
        EXPECT_NEAR(c.x, r.colour.x, 1e-5f) << r.name;
        EXPECT_NEAR(c.y, r.colour.y, 1e-5f) << r.name;
        EXPECT_NEAR(c.z, r.colour.z, 1e-5f) << r.name;
    }
    // A call the filter skips leaves the cache empty; the next one builds it
    // (41 x 30 cells, two triangles each).
    clear_cavern_floor_for_test();
    MeshBatch skipped;
    skipped.filter_mode = static_cast<uint8_t>(MeshFilterMode::DynamicOnly);
    skipped.add_sub_graveyard_cavern(0.0f);
    EXPECT_TRUE(cavern_floor_chunks_for_test().empty());
    MeshBatch built;
    built.add_sub_graveyard_cavern(0.0f);
    size_t floor = 0;
    for (const MeshBatch::SpatialMeshChunk& c : cavern_floor_chunks_for_test()) floor += c.vertices.size();
    EXPECT_EQ(floor, 41u * 30u * 2u * 3u);
    // Every floor corner lies on the cavern's height field.
    for (const MeshBatch::SpatialMeshChunk& c : cavern_floor_chunks_for_test())
        for (const GpuVertex& g : c.vertices)
            ASSERT_EQ(g.pos[1], sample_sub_graveyard_cavern_vertex_y(g.pos[0], g.pos[2]));

    // The lever: the thrown one adds its flame; the scope counter comes back.
    for (const int32_t depth : {0, 2}) {
        MeshBatch b;
        b.dynamic_scope_depth = depth;
        b.add_sub_graveyard_cavern(1.0f);
        EXPECT_EQ(b.dynamic_scope_depth, depth);
    }
    const size_t rest = under(nullptr, 0).size(), thrown = under(nullptr, 1).size();
    MeshBatch flame, lit, unlit;
    flame.add_flame_cluster({}, 0.85f, 2.5f, 249);
    lit.add_pedestal_skull(Transform{}, {1, 1, 1}, true, {1, 0, 0}, true);
    unlit.add_pedestal_skull(Transform{}, {1, 1, 1}, false, {1, 0, 0}, true);
    EXPECT_EQ(thrown, rest + flame.vertices.size() + lit.vertices.size() - unlit.vertices.size());
    // Only the lever's arm and knob live in the dynamic scope: a static-only
    // pass keeps the stone and loses them.
    const auto static_only = [](uint8_t lever) {
        MeshBatch b;
        b.filter_mode = static_cast<uint8_t>(MeshFilterMode::StaticOnly);
        b.blood_lever_thrown = lever;
        b.add_sub_graveyard_cavern(2.5f);
        return b.vertices;
    };
    EXPECT_EQ(vertex_digest(static_only(0)), vertex_digest(static_only(1)));
}

// The hillside mouth by the megadungeon lift walls its throat with rock, as
// the hub's colliders do: the walls go only when the frame says an
// isosurface cave stands in for them.
TEST(SubGraveyardCavern, TheCaveMouthWallsItsThroatWithRock) {
    MeshBatch walled, open;
    walled.add_dogleg_cave_throat(kPiratesCoveCaveMouthPos, {1, 1, 1}, 2.5f, true);
    open.add_dogleg_cave_throat(kPiratesCoveCaveMouthPos, {1, 1, 1}, 2.5f, false);
    ASSERT_GT(walled.vertices.size(), open.vertices.size());
    const size_t walls = walled.vertices.size() - open.vertices.size();
    const auto cavern = [](bool cave_surface) {
        MeshBatch b;
        b.detail_tier = 2;
        b.cave_surface_active = cave_surface;
        b.add_sub_graveyard_cavern(2.5f);
        EXPECT_EQ(b.cave_surface_active, cave_surface);
        return b.vertices.size();
    };
    EXPECT_EQ(cavern(false), cavern(true) + walls);
}

TEST(HubCoveProps, SummonPlateChairAndStall) {
    // 20 segments of ring (2), glow ring (2) and disc (1), and a 7-point star.
    MeshBatch plate;
    plate.add_argonaut_summon_plate({1, 2, 3}, false, 0.0f);
    ASSERT_EQ(plate.vertices.size(), 3u * (20 * 5 + 7));
    size_t glow = 0;
    for (const GpuVertex& g : plate.vertices) {
        if (g.col[3] != 1.0f) continue;
        ++glow;
        EXPECT_NEAR(g.col[1], 0.8f * 0.96f, 1e-6f);  // pulse 0.8 at time 0, cold
        EXPECT_EQ(g.normal[1], 0.0f);
    }
    EXPECT_EQ(glow, 3u * 40u);
    MeshBatch still;
    still.filter_mode = static_cast<uint8_t>(MeshFilterMode::StaticOnly);
    still.add_argonaut_summon_plate({1, 2, 3}, true, 0.0f);
    EXPECT_EQ(still.vertices.size(), 3u * (20 * 3 + 7));
    // The star's tip at 0.62 m along +x, 3.8 mm above the centre.
    const GpuVertex& tip = plate.vertices[plate.vertices.size() - 3 * 7];
    EXPECT_NEAR(tip.pos[0], 1.62f, 1e-6f);
    EXPECT_NEAR(tip.pos[1], 2.0038f, 1e-6f);

    MeshBatch chair;
    procgen::emit_tavern_chair(chair, {-56.2f, 0.8f, 47.3f}, 0.0f, {0.35f, 0.23f, 0.14f}, procgen::BuildingMatCodes{});
    MeshBatch stall;
    stall.add_merchant_armory_stall({-47.25f, 1.35f, 34.5f}, {0.6f, 0.55f, 1.65f}, true, {0.42f, 0.14f, 0.16f}, 1.0f,
                                    188);
    MeshBatch straight;
    straight.add_merchant_armory_stall({-47.25f, 1.35f, 34.5f}, {0.6f, 0.55f, 1.65f}, false, {0.42f, 0.14f, 0.16f},
                                       1.0f, 188);
    EXPECT_NE(vertex_digest(stall.vertices), vertex_digest(straight.vertices));
    EXPECT_EQ(vertex_digest(chair.vertices), 14351272947731972237ull);
    EXPECT_EQ(vertex_digest(stall.vertices), 6597444030018862766ull);
    EXPECT_EQ(vertex_digest(plate.vertices), 15412911259002454672ull);
}

TEST(PiratesCove, Goldens) {
    const std::vector<GpuVertex> out = cove(false, 3.25f), in = cove(true, 3.25f);
    EXPECT_EQ(vertex_digest(out), vertex_digest(cove(false, 3.25f)));
    EXPECT_EQ(out.size(), 48828u);
    EXPECT_EQ(in.size(), 260259u);
    EXPECT_EQ(vertex_digest(out), 7914898412529583665ull);
    EXPECT_EQ(vertex_digest(in), 651429478438154004ull);
}

}  // namespace pirates_cove_test
}  // namespace tw
