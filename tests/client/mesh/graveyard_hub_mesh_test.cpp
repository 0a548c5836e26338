// The graveyard hub: the ground grid and its colours, the fresh water, the
// colosseum over the shared template with its machinery and flood against
// the record, the passes' filters, the caches and the goldens.
#include "client/mesh/buildings/graveyard_hub_mesh.h"
#include "client/mesh/buildings/hub_altar_props.h"
#include "client/mesh/support/mesh_build_counts.h"
#include "client/mesh/land/coastal_water.h"
#include "client/mesh/land/spring_river_water.h"
#include "shared/world/arena_props.h"
#include "mesh_test_support.h"
#include "shared/collision/colosseum.h"
#include "shared/protocol/resource_node_net.h"
#include "shared/world/arena_props.h"
#include "shared/world/home_island.h"
#include "shared/world/island_content.h"
#include "shared/world/terrain_noise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tw {
namespace hub_mesh_test {

using mesh_test::colour_of;
using mesh_test::local_of;
using mesh_test::pos_of;
using mesh_test::vertex_digest;

const std::vector<ResourceNodeNet> kNoNodes;
const std::vector<ArenaBox> kNoBoxes;

bool near3(const Vec3& a, const Vec3& b, float tol = 1e-5f) {
    return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol;
}

std::vector<GpuVertex> with_colour(const std::vector<GpuVertex>& v, const Vec3& c) {
    std::vector<GpuVertex> out;
    for (const GpuVertex& x : v)
        if (near3(colour_of(x), c)) out.push_back(x);
    return out;
}

// The centres of the 36-vertex boxes among the vertices of one colour.
std::vector<Vec3> box_centres(const std::vector<GpuVertex>& v, const Vec3& colour) {
    const std::vector<GpuVertex> own = with_colour(v, colour);
    std::vector<Vec3> out;
    for (size_t b = 0; b + mesh_test::kBoxVerts <= own.size(); b += mesh_test::kBoxVerts) {
        Vec3 lo = pos_of(own[b]), hi = lo;
        for (size_t i = b; i < b + mesh_test::kBoxVerts; ++i) {
            const Vec3 p = pos_of(own[i]);
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
        out.push_back((lo + hi) * 0.5f);
    }
    return out;
}

// Cells the ground keeps, counted straight from the rule.
int ground_cells_by_rule() {
    int n = 0;
    for (int i = 0; i < 220; ++i)
        for (int j = 0; j < 190; ++j) {
            const float x0 = -190.0f + 2.0f * static_cast<float>(j), z0 = -220.0f + 2.0f * static_cast<float>(i);
            const float h[4] = {sample_starter_vertex_height(x0, z0), sample_starter_vertex_height(x0 + 2, z0),
                                sample_starter_vertex_height(x0 + 2, z0 + 2), sample_starter_vertex_height(x0, z0 + 2)};
            if (h[0] < -25 && h[1] < -25 && h[2] < -25 && h[3] < -25) continue;
            const float xc = x0 + 1, zc = z0 + 1;
            if ((30 < zc && zc < 46 && -14 < xc && xc < 2) || (16 < zc && zc < 52 && -126 < xc && xc < -110)) continue;
            ++n;
        }
    return n;
}

TEST(GraveyardHubGround, CellsChunksAndBuiltOnce) {
    const std::vector<MeshBatch::SpatialMeshChunk> chunks = build_hub_ground_chunks();
    EXPECT_LE(chunks.size(), 64u);
    EXPECT_GE(chunks.size(), 40u);
    size_t verts = 0;
    for (const auto& c : chunks) verts += c.vertices.size();
    EXPECT_EQ(verts, static_cast<size_t>(ground_cells_by_rule()) * 6);
    // The hole cells stay empty whatever their height; the triangles face up.
    for (const auto& c : chunks)
        for (size_t t = 0; t < c.vertices.size(); t += 3) {
            const Vec3 p0 = pos_of(c.vertices[t]);
            EXPECT_FALSE(p0.x >= -14 && p0.x < 2 && p0.z >= 30 && p0.z < 46 && p0.x + 2 > -14);
            EXPECT_GT(cross(pos_of(c.vertices[t + 1]) - p0, pos_of(c.vertices[t + 2]) - p0).y, 0.0f);
            EXPECT_EQ(c.vertices[t].col[3], kHubGroundMaterial);
        }
    // Two full hub calls build the ground, monument and sea at most once and
    // emit the same vertices.
    MeshBatch a, b;
    a.add_graveyard_hub(kNoBoxes, kNoNodes, 0.5f);
    const HubBuildCounts once = graveyard_hub_build_counts_for_test();
    b.add_graveyard_hub(kNoBoxes, kNoNodes, 0.5f);
    const HubBuildCounts twice = graveyard_hub_build_counts_for_test();
    EXPECT_EQ(once.ground, 1);
    EXPECT_EQ(once.monument, 1);
    EXPECT_EQ(once.sea, 1);
    EXPECT_EQ(twice.ground, 1);
    EXPECT_EQ(twice.sea, 1);
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    EXPECT_EQ(vertex_digest(a.vertices), vertex_digest(b.vertices));
}

TEST(GraveyardHubGround, ColourAndSurfaceRules) {
    const Vec3 up{0, 1, 0};
    const HubGroundNeighbours flat9{9.0f, 9.0f, 9.0f, 9.0f};
    const auto colour = [&](float x, float z, float h, const Vec3& n) { return hub_ground_look(x, z, h, n, {h, h, h, h}).colour; };
    struct Case {
        const char* name;
        float x, z, h;
        Vec3 normal, want;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"deep shore", 150, -150, -0.8f, up, {0.2f, 0.18f, 0.15f}},
             {"shore top", 150, -150, 0.6f, up, {0.38f, 0.33f, 0.24f}},
             {"tarn bed", -78, 16, 34.0f, {0.6f, 0.8f, 0}, {0.18f, 0.22f, 0.24f}},
             {"plaza band", 16 + 8.5f, 4, 9.0f, up, {0.0f, 0.0f, 0.0f}},
         }) {
        const Vec3 got = colour(c.x, c.z, c.h, c.normal);
        if (c.want.x > 0.0f) {
            EXPECT_TRUE(near3(got, c.want)) << c.name;
        }
    }
    // Above the bed's top the tarn takes the rock and slope blends instead.
    EXPECT_FALSE(near3(colour(-78, 16, 35.2f, up), kHubTarnBedColour));
    // The plaza band brightens the ring at 8.5 m against 7 m in.
    EXPECT_GT(colour(24.5f, 4, 9.0f, up).x, colour(23.0f, 4, 9.0f, up).x);
    // The plaza weight is 1 at the centre, 0 from 15.5 m; the hollow is 0 on
    // a crest and near 1 deep below its neighbours.
    EXPECT_FLOAT_EQ(hub_ground_look(16, 4, 9.0f, up, flat9).surface.y, 1.0f);
    EXPECT_FLOAT_EQ(hub_ground_look(16 + 15.6f, 4, 9.0f, up, flat9).surface.y, 0.0f);
    EXPECT_FLOAT_EQ(hub_ground_look(16, 4, 500.0f, up, flat9).surface.z, 0.0f);
    EXPECT_GT(hub_ground_look(16, 4, -500.0f, up, flat9).surface.z, 0.99f);
}

TEST(GraveyardHubWater, CurvesEndsAndWidths) {
    const Vec3 r0 = hub_river_point(0.0f), r1 = hub_river_point(1.0f);
    EXPECT_FLOAT_EQ(r0.x, -68.0f);
    EXPECT_FLOAT_EQ(r0.z, 15.0f);
    EXPECT_FLOAT_EQ(r0.y, std::max(35.0f, hub_mesh_ground_height(-68, 15) + 0.36f));
    EXPECT_FLOAT_EQ(r1.x, 24.5f);
    EXPECT_FLOAT_EQ(r1.y, std::max(-0.35f, hub_mesh_ground_height(24.5f, 69.5f) + 0.36f));
    // Inside the colosseum the river keeps its own low y.
    EXPECT_FLOAT_EQ(hub_river_point(5.0f / 8.0f).y, 1.45f);
    EXPECT_TRUE(near3(hub_stream_point(1.0f), {-118.0f, 34.2f, 34.0f}));
    EXPECT_TRUE(near3(hub_stream_point(0.5f), {-98.0f, 34.55f, 26.5f}));
    // The mesh-triangle height is the terrain's own two-triangle split.
    EXPECT_FLOAT_EQ(hub_mesh_ground_height(10, 20), sample_starter_vertex_height(10, 20));
    EXPECT_FLOAT_EQ(hub_mesh_ground_height(10.5f, 21.5f), sample_starter_island_height(10.5f, 21.5f));

    MeshBatch b;
    b.record_shadow_ranges = 1;
    add_hub_fresh_water(b);
    const auto tarn = with_colour(b.vertices, kHubTarnColour);
    const auto stream = with_colour(b.vertices, kHubStreamColour);
    const auto river = with_colour(b.vertices, kHubRiverColour);
    EXPECT_EQ(tarn.size(), 3u * (28 + 3 * 28 * 2));
    EXPECT_EQ(stream.size(), 3u * 24 * 6);
    size_t spring = 0;
    for (const GpuVertex& v : b.vertices) spring += std::fabs(v.col[3] - kBoilDomeMaterial) < 1e-4f ? 1 : 0;
    EXPECT_EQ(tarn.size() + spring + stream.size() + river.size(), b.vertices.size());
    int kept = 0;
    for (int l = 0; l < 64; ++l) {
        const Vec3 a = hub_river_point(l / 64.0f), c = hub_river_point((l + 1) / 64.0f);
        const float ex = (0.5f * (a.x + c.x) - 68) / 35.55f, ez = (0.5f * (a.z + c.z) - 24) / 23.75f;
        kept += ex * ex + ez * ez <= 1 ? 0 : 1;
    }
    EXPECT_LT(kept, 64);
    EXPECT_EQ(river.size(), 18u * static_cast<size_t>(kept));
    for (const GpuVertex& v : tarn) {
        const Vec3 p = pos_of(v), w = local_of(v);  // (seabed, depth, third)
        EXPECT_FLOAT_EQ(p.y, 35.0f);
        EXPECT_GE(w.y, 0.05f);
        EXPECT_FLOAT_EQ(w.x, 35.0f - w.y);
    }
    // The stream is 6 m wide at the tarn and 16.4 m at its far end: the
    // first triangle starts on the first section's -w side, the last ends
    // on the last section's +w side.
    EXPECT_NEAR(length(pos_of(stream.front()) - hub_stream_point(0.0f)), 3.0f, 1e-4f);
    EXPECT_NEAR(length(pos_of(stream[stream.size() - 2]) - hub_stream_point(1.0f)), 8.2f, 1e-4f);
    // A shadow range of its own that casts no shadow.
    ASSERT_FALSE(b.shadow_ranges.empty());
    EXPECT_EQ(b.shadow_ranges.front().late_surface, 1);
}

// The spring wells up at the tarn's edge: a calm dome of 16 segments and 3
// rings, 2.15 m across each way, rising 0.16 m above its 35.02 m foot,
// drawn after the tarn and before the stream, inside the water's range.
TEST(GraveyardHubWater, TheSpringWellsAtTheTarnEdge) {
    MeshBatch b;
    add_hub_fresh_water(b);
    const Vec3 foot{-81.5f, 35.02f, 11.5f};
    size_t first = b.vertices.size(), count = 0;
    float top = -1e9f, reach = 0.0f;
    for (size_t i = 0; i < b.vertices.size(); ++i) {
        const GpuVertex& v = b.vertices[i];
        if (std::fabs(v.col[3] - kBoilDomeMaterial) >= 1e-4f) continue;
        first = std::min(first, i);
        ++count;
        const Vec3 p = pos_of(v);
        top = std::max(top, p.y);
        reach = std::max(reach, std::hypot(p.x - foot.x, p.z - foot.z));
        EXPECT_GE(p.y, foot.y - 1e-4f);
    }
    EXPECT_EQ(count, 3u * (16 + 2 * 2 * 16));
    EXPECT_NEAR(top, foot.y + 0.16f, 1e-4f);
    EXPECT_NEAR(reach, 2.15f, 1e-3f);
    EXPECT_EQ(first, with_colour(b.vertices, kHubTarnColour).size());  // right after the tarn
}

// The water is rebuilt with every frame: a second build samples no ground
// and emits the same bytes; a point not seen before is sampled once.
TEST(GraveyardHubWater, ASecondBuildSamplesNoGround) {
    MeshBatch first, second;
    add_hub_fresh_water(first);
    const uint64_t sampled = hub_ground_heights_sampled_for_test();
    add_hub_fresh_water(second);
    EXPECT_EQ(hub_ground_heights_sampled_for_test(), sampled);
    EXPECT_EQ(vertex_digest(second.vertices), vertex_digest(first.vertices));
    const float h = hub_mesh_ground_height(-77.125f, 31.0625f);
    EXPECT_EQ(hub_ground_heights_sampled_for_test(), sampled + 1);
    EXPECT_EQ(hub_mesh_ground_height(-77.125f, 31.0625f), h);
    EXPECT_EQ(hub_ground_heights_sampled_for_test(), sampled + 1);
}

// The dynamic-only pass of the colosseum: machinery and water alone.
MeshBatch colosseum_dynamic(uint8_t flood, uint8_t mode, uint8_t sluice, uint8_t gate, float t) {
    MeshBatch b;
    b.filter_mode = static_cast<uint8_t>(MeshFilterMode::DynamicOnly);
    b.colosseum_flood_level = flood;
    b.colosseum_wave_mode = mode;
    b.colosseum_sluice_open = sluice;
    b.colosseum_gate_flag = gate;
    add_hub_colosseum(b, t);
    return b;
}

constexpr Vec3 kPaddle{0.58f * 0.95f, 0.45f * 0.95f, 0.25f * 0.95f};
constexpr Vec3 kPlank{0.36f, 0.24f, 0.14f};
constexpr Vec3 kDeck{0.84f, 0.74f, 0.54f};

TEST(GraveyardHubColosseum, TemplateCountsAgainstCollision) {
    size_t all = 0, colliding = 0;
    procgen::emit_colosseum_monument_geometry(
        [&](const Vec3&, const Vec3&, const Vec3&, const Vec3&, const Vec3&, float, bool collide) {
            ++all;
            colliding += collide ? 1 : 0;
        });
    EXPECT_EQ(colliding, procgen::colosseum_tri_collider().tris.size());
    const auto& chunks = colosseum_monument_chunks();
    EXPECT_LE(chunks.size(), 9u);
    EXPECT_GE(chunks.size(), 6u);
    size_t verts = 0;
    for (const auto& c : chunks) verts += c.vertices.size();
    EXPECT_EQ(verts, 3 * all);
    EXPECT_GT(all, colliding);
}

TEST(GraveyardHubColosseum, FloodMachineryFollowsTheRecord) {
    struct Case {
        uint8_t flood;
        float level;
        size_t water_verts;
        float first_depth;
        bool ramps;
    };
    for (const Case& c : std::initializer_list<Case>{
             {0, -1.6f, 0, 0, false},
             {2, -1.5388235f, 0, 0, false},
             {3, -1.5082353f, 12, 0.0917647f, false},
             {100, 1.4588236f, 12, 3.0588236f, false},
             {195, 4.3647060f, 12 * 16 * 6, 0, true},
             {255, 6.2f, 12 * 16 * 6, 0, true},
         }) {
        EXPECT_NEAR(colosseum_water_level_m(c.flood), c.level, 1e-5f);
        const MeshBatch b = colosseum_dynamic(c.flood, 2, 0, 0, 0.4f);
        const auto water = with_colour(b.vertices, kColosseumWaterColour);
        EXPECT_EQ(water.size(), c.water_verts) << int(c.flood);
        if (c.first_depth > 0) {
            EXPECT_NEAR(local_of(water[0]).y, c.first_depth, 1e-5f);
        }
        EXPECT_EQ(box_centres(b.vertices, kPlank).size(), c.ramps ? 2u : 0u) << int(c.flood);
        // Paddles rest at 4.9 up to byte 24.
        const auto paddles = box_centres(b.vertices, kPaddle);
        ASSERT_EQ(paddles.size(), 6u);
        if (c.flood <= 24) {
            EXPECT_NEAR(paddles[1].y, 4.9f, 1e-5f);
        } else {
            EXPECT_NEAR(paddles[1].y, 4.9f + 0.55f * std::sin(2.4f * 0.4f + kPi), 1e-4f);
        }
    }
    // Full water: the first ramp's rise is -0.2 over 5.3 m.
    const MeshBatch full = colosseum_dynamic(255, 5, 0, 0, 1.0f);
    const auto plank = with_colour(full.vertices, kPlank);
    float zmin = 1e9f, zmax = -1e9f;
    for (size_t i = 0; i < 36; ++i) zmin = std::min(zmin, pos_of(plank[i]).z), zmax = std::max(zmax, pos_of(plank[i]).z);
    const float half_len = 2.7319f, tilt = std::atan2(0.2f, 5.3f);
    EXPECT_NEAR(zmax - zmin, 2 * (half_len * std::cos(tilt) + 0.07f * std::sin(tilt)), 2e-3f);
    // Mode 5 is mode 2.
    EXPECT_EQ(vertex_digest(full.vertices), vertex_digest(colosseum_dynamic(255, 2, 0, 0, 1.0f).vertices));
    // Paddles move with the mode's frequency and amplitude once flooded.
    const auto p1 = box_centres(colosseum_dynamic(100, 1, 0, 0, 0.7f).vertices, kPaddle);
    EXPECT_NEAR(p1[2].y, 4.9f + 0.32f * std::sin(1.8f * 0.7f + 0.9f), 1e-4f);
}

TEST(GraveyardHubColosseum, DecksGateAndWaveGrid) {
    struct Case {
        uint8_t sluice;
        float z1, z2, band_y;
    };
    for (const Case& c : std::initializer_list<Case>{{0, 17.2f, 30.8f, 2.595f}, {255, 10.1f, 37.9f, 2.375f}}) {
        const MeshBatch b = colosseum_dynamic(0, 0, c.sluice, 0, 0.0f);
        const auto decks = box_centres(b.vertices, kDeck);
        ASSERT_EQ(decks.size(), 2u);
        EXPECT_NEAR(decks[0].z, c.z1, 1e-4f);
        EXPECT_NEAR(decks[1].z, c.z2, 1e-4f);
        const auto bands = box_centres(b.vertices, {0.58f, 0.45f, 0.25f});
        ASSERT_EQ(bands.size(), 6u);
        EXPECT_NEAR(bands[0].y, c.band_y, 1e-5f);
    }
    const Vec3 gate{0.18f * 0.92f, 0.18f * 0.92f, 0.2f * 0.92f};
    EXPECT_NEAR(box_centres(colosseum_dynamic(0, 0, 0, 1, 0).vertices, gate)[0].y, 3.15f, 1e-5f);
    EXPECT_NEAR(box_centres(colosseum_dynamic(0, 0, 0, 0, 0).vertices, gate)[0].y, 5.0f, 1e-5f);
    // The wave grid: lane cells sit on the pit floor, the rest on the sand;
    // the third value is the distance to the basin's edge.
    const MeshBatch w = colosseum_dynamic(255, 0, 0, 0, 0.3f);
    const auto water = with_colour(w.vertices, kColosseumWaterColour);
    ASSERT_EQ(water.size(), 12u * 16 * 6);
    for (size_t t = 0; t < water.size(); t += 6) {
        const Vec3 a = pos_of(water[t]), c = pos_of(water[t + 2]);
        const float cx = 0.5f * (a.x + c.x), cz = 0.5f * (a.z + c.z);
        const bool lane = cx > 56.5f && cx < 79.5f && ((cz > 13.8f && cz < 20.6f) || (cz > 27.4f && cz < 34.2f));
        EXPECT_FLOAT_EQ(local_of(water[t]).x, lane ? -1.6f : 2.6f);
        EXPECT_FLOAT_EQ(local_of(water[t]).z, std::min({a.x - 44, 92 - a.x, a.z - 10, 38 - a.z}));
        EXPECT_NEAR(a.y, 6.2f, 0.033f);  // mode 0 above 2.7 m: amplitude 0.032
    }
    // Up to 2.62 m the water is the two flat lanes.
    EXPECT_EQ(with_colour(colosseum_dynamic(135, 0, 0, 0, 0).vertices, kColosseumWaterColour).size(), 12u);
    // Just above, up to 2.7 m, the grid is drawn but stays calm (0.03) even
    // in the roughest mode.
    for (const uint8_t flood : {uint8_t{138}, uint8_t{140}}) {
        const float level = colosseum_water_level_m(flood);
        const auto calm = with_colour(colosseum_dynamic(flood, 2, 0, 0, 0.3f).vertices, kColosseumWaterColour);
        ASSERT_EQ(calm.size(), 12u * 16 * 6) << int(flood);
        float swell = 0.0f;
        for (const GpuVertex& v : calm) swell = std::max(swell, std::fabs(pos_of(v).y - level));
        EXPECT_LE(swell, 0.0301f) << int(flood);
        EXPECT_GT(swell, 0.015f) << int(flood);
    }
}

// The dynamic-only pass of the altar section: the lift (and the flames of
// the sconces and braziers, which open scopes of their own).
MeshBatch lift_dynamic(uint8_t pos) {
    MeshBatch b;
    b.filter_mode = static_cast<uint8_t>(MeshFilterMode::DynamicOnly);
    b.mausoleum_lift_pos = pos;
    add_hub_altar_and_lift(b, 0.0f);
    return b;
}

float y_span(const std::vector<GpuVertex>& v) {
    float lo = 1e9f, hi = -1e9f;
    for (const GpuVertex& x : v) lo = std::min(lo, x.pos[1]), hi = std::max(hi, x.pos[1]);
    return hi - lo;
}

TEST(GraveyardHubLift, PositionsFollowTheRecord) {
    constexpr Vec3 kRope{0.18f * 1.15f, 0.18f * 1.15f, 0.2f * 1.15f};
    struct Case {
        uint8_t pos;
        float floor_centre_y, rope_m;
        Vec3 lamp;
    };
    for (const Case& c : std::initializer_list<Case>{{0, 33.89f, 2.34f, {0.94f, 0.72f, 0.24f}},
                                                     {128, 34.0f - 3.2f * 128 / 255 - 0.11f, 2.34f + 3.2f * 128 / 255, {0.96f, 0.22f, 0.22f}},
                                                     {255, 30.69f, 5.54f, {0.96f, 0.22f, 0.22f}}}) {
        const MeshBatch b = lift_dynamic(c.pos);
        // The floor blocks' undersides: the lowest stone in the shaft.
        float lo = 1e9f;
        for (const GpuVertex& v : b.vertices)
            if (v.col[3] >= 44.0f && v.col[3] < 45.0f && v.pos[0] > -73.7f && v.pos[0] < -70.3f) lo = std::min(lo, v.pos[1]);
        EXPECT_NEAR(lo + 0.11f, c.floor_centre_y, 1e-4f) << int(c.pos);
        // Four ropes, one per pulley, each from the knob to 37.48 m.
        const auto rope = with_colour(b.vertices, kRope);
        ASSERT_FALSE(rope.empty());
        EXPECT_EQ(rope.size() % 4, 0u);
        EXPECT_NEAR(y_span(rope), c.rope_m, 1e-3f) << int(c.pos);
        EXPECT_EQ(with_colour(b.vertices, c.lamp).size(), mesh_test::kBoxVerts) << int(c.pos);
    }
    EXPECT_FLOAT_EQ(mausoleum_lift_offset_m(255), -3.2f);
    // The static pass keeps the shaft and walls but none of the lift: nothing
    // stands in the shaft below the top stop's floor.
    MeshBatch s;
    s.filter_mode = static_cast<uint8_t>(MeshFilterMode::StaticOnly);
    add_hub_altar_and_lift(s, 0.0f);
    int in_shaft = 0;
    for (const GpuVertex& v : s.vertices)
        in_shaft += v.pos[0] > -73.6f && v.pos[0] < -70.4f && v.pos[2] > -11.1f && v.pos[2] < -7.9f && v.pos[1] > 33.0f &&
                    v.pos[1] < 33.99f;
    EXPECT_EQ(in_shaft, 0);
    EXPECT_FALSE(with_colour(s.vertices, {0.36f, 0.35f, 0.37f}).empty());
}

// Whether a ray from `o` along +x or -x (dir_x) meets a triangle of `v`
// before it has gone `reach` metres: Moller-Trumbore over the whole list.
bool ray_meets_x(const std::vector<GpuVertex>& v, const Vec3& o, float dir_x, float reach) {
    const Vec3 d{dir_x, 0.0f, 0.0f};
    for (size_t i = 0; i + 3 <= v.size(); i += 3) {
        const Vec3 a = pos_of(v[i]), b = pos_of(v[i + 1]), c = pos_of(v[i + 2]);
        const Vec3 e1 = b - a, e2 = c - a;
        const Vec3 p = cross(d, e2);
        const float det = dot(e1, p);
        if (std::fabs(det) < 1e-9f) continue;
        const Vec3 t0 = o - a;
        const float u = dot(t0, p) / det;
        if (u < 0.0f || u > 1.0f) continue;
        const Vec3 q = cross(t0, e1);
        const float w = dot(d, q) / det;
        if (w < 0.0f || u + w > 1.0f) continue;
        const float t = dot(e2, q) / det;
        if (t >= 0.0f && t <= reach) return true;
    }
    return false;
}

TEST(GraveyardHubMausoleum, TheSideWallsAreClosedAtEveryJoint) {
    MeshBatch b;
    add_hub_altar_and_lift(b, 0.0f);
    // Rays across each side wall (0.7 m deep about x = -74.35 and -69.65),
    // 1 cm apart along the wall and up it: every one meets the wall, at the
    // stones' joints as well as on the stones.
    struct Wall {
        float outside_x, dir_x;
    };
    for (const Wall& w : {Wall{-75.0f, 1.0f}, Wall{-69.0f, -1.0f}}) {
        const float mid_x = w.outside_x + 0.65f * w.dir_x;
        std::vector<GpuVertex> near_wall;  // the triangles about this wall
        for (size_t i = 0; i + 3 <= b.vertices.size(); i += 3) {
            bool in = false;
            for (size_t k = i; k < i + 3; ++k)
                in |= std::fabs(b.vertices[k].pos[0] - mid_x) < 0.6f && b.vertices[k].pos[2] > -12.0f &&
                      b.vertices[k].pos[2] < -6.8f && b.vertices[k].pos[1] > 33.8f && b.vertices[k].pos[1] < 38.0f;
            if (in) near_wall.insert(near_wall.end(), b.vertices.begin() + i, b.vertices.begin() + i + 3);
        }
        int open = 0, rays = 0;
        for (float y = 34.05f; y < 37.65f; y += 0.01f)
            for (float z = -11.6f; z < -7.45f; z += 0.01f) {
                ++rays;
                open += ray_meets_x(near_wall, {w.outside_x, y, z}, w.dir_x, 0.95f) ? 0 : 1;
            }
        EXPECT_EQ(open, 0) << "of " << rays << " rays through the wall at x " << w.outside_x;
    }
}

TEST(GraveyardHubLanterns, LampsStandOnTheGround) {
    MeshBatch b;
    add_hub_lanterns_and_walls(b);
    const auto lamps = box_centres(b.vertices, {1.0f, 0.68f, 0.22f});
    ASSERT_EQ(lamps.size(), 12u);
    for (size_t i = 0; i < lamps.size(); ++i) {
        const float x = kNewbieRoadLanternPos[i].x, z = kNewbieRoadLanternPos[i].z;
        EXPECT_TRUE(near3(lamps[i], {x + 0.34f, hub_mesh_ground_height(x, z) + 2.22f, z}, 1e-4f)) << i;
    }
}

// The quintain arms alone: the dynamic pass of the yard.
MeshBatch yard_dynamic(float yaw0, float yaw1) {
    MeshBatch b;
    b.filter_mode = static_cast<uint8_t>(MeshFilterMode::DynamicOnly);
    b.quintain_yaw = {yaw0, yaw1};
    add_hub_training_yard_and_graves(b);
    return b;
}

TEST(GraveyardHubYard, QuintainArmsTurnInTheirScope) {
    constexpr Vec3 kRed{0.76f, 0.16f, 0.18f}, kBag{0.42f, 0.28f, 0.16f};
    struct Case {
        const char* name;
        float yaw0, yaw1;
        float board_dz[2];  // target board centre z minus the quintain's z
    };
    for (const Case& c : std::initializer_list<Case>{
             {"rest: the second turned half a turn", 0.0f, 0.0f, {0.72f, -0.72f}},
             {"both a half turn", kPi, 0.0f, {-0.72f, -0.72f}},
         }) {
        const MeshBatch b = yard_dynamic(c.yaw0, c.yaw1);
        const auto boards = box_centres(b.vertices, kRed);
        ASSERT_EQ(boards.size(), 2u) << c.name;
        for (int i = 0; i < 2; ++i) {
            EXPECT_NEAR(boards[i].z - kQuintainPos[i].z, c.board_dz[i], 1e-4f) << c.name << i;
            EXPECT_NEAR(boards[i].x, kQuintainPos[i].x, 1e-4f) << c.name << i;
            EXPECT_NEAR(boards[i].y, 8.4f, 1e-4f) << c.name << i;
        }
        // The sandbag hangs at the arm's other end.
        const auto bag = with_colour(b.vertices, kBag);
        ASSERT_FALSE(bag.empty());
        float z = 0.0f;
        for (size_t k = 0; k < bag.size() / 2; ++k) z += pos_of(bag[k]).z;
        EXPECT_LT((z / static_cast<float>(bag.size() / 2) - kQuintainPos[0].z) * c.board_dz[0], 0.0f) << c.name;
    }
    // A quarter turn swings the board to +x.
    EXPECT_NEAR(box_centres(yard_dynamic(kPi / 2, 0).vertices, kRed)[0].x, 48.5f + 0.72f, 1e-4f);
    // The static pass has the posts and plots but no arm.
    MeshBatch s;
    s.filter_mode = static_cast<uint8_t>(MeshFilterMode::StaticOnly);
    add_hub_training_yard_and_graves(s);
    int near_board = 0;
    for (const GpuVertex& v : s.vertices) near_board += length(pos_of(v) - Vec3{48.5f, 8.4f, 58.42f}) < 0.5f;
    EXPECT_EQ(near_board, 0);
    EXPECT_TRUE(with_colour(s.vertices, kBag).empty());
    EXPECT_FALSE(s.vertices.empty());
}

TEST(GraveyardHubYard, GravePlotsFaceTheAltarHill) {
    EXPECT_FLOAT_EQ(grave_plot_yaw(kGraveyardHumanSpawns[0]), std::atan2(-0.6f, -0.8f));
    EXPECT_FLOAT_EQ(grave_plot_yaw({-72.0f, 34.0f, -24.0f}), std::atan2(-0.0f, -0.0f));
    MeshBatch b;
    add_hub_training_yard_and_graves(b);
    const auto slabs = box_centres(b.vertices, {0.132f, 0.1144f, 0.0968f});
    const auto borders = box_centres(b.vertices, {0.28f, 0.27f, 0.29f});
    ASSERT_EQ(slabs.size(), 8u);
    ASSERT_EQ(borders.size(), 24u);
    for (size_t i = 0; i < 8; ++i) {
        const Vec3 s = kGraveyardHumanSpawns[i];
        EXPECT_NEAR(slabs[i].x, s.x, 1e-4f) << i;
        EXPECT_NEAR(slabs[i].y, 34.0f - 0.019f, 1e-5f) << i;
        // The foot border (local -z) lies 0.92 m from the spawn toward (-72, -24).
        const Vec3 foot = borders[3 * i + 2];
        const Vec3 toward = Vec3{-72.0f - s.x, 0.0f, -24.0f - s.z} * (1.0f / std::hypot(-72.0f - s.x, -24.0f - s.z));
        EXPECT_NEAR(foot.x, s.x + 0.92f * toward.x, 1e-3f) << i;
        EXPECT_NEAR(foot.z, s.z + 0.92f * toward.z, 1e-3f) << i;
    }
}

TEST(GraveyardHubYard, BraziersWithoutTheKitDrawDrumAndBowl) {
    MeshBatch b;
    b.record_shadow_ranges = 1;
    ASSERT_FALSE(hub_brazier_kit_present(b));
    add_hub_braziers(b, 0.5f);
    // Four drums, centred 9.95 m up, and four iron bowls, each brazier in a
    // range that casts sun shadows only; the embers glow in every one.
    const auto drums = with_colour(b.vertices, {0.34f, 0.33f, 0.36f});
    const auto bowls = with_colour(b.vertices, {0.18f, 0.18f, 0.2f});
    EXPECT_EQ(drums.size(), 4 * mesh_test::tube_verts(12));
    EXPECT_EQ(bowls.size(), 4 * mesh_test::tube_verts(10));
    float lo = 1e9f, hi = -1e9f;
    for (const GpuVertex& v : drums) lo = std::min(lo, v.pos[1]), hi = std::max(hi, v.pos[1]);
    EXPECT_NEAR(lo, 9.5f, 1e-5f);
    EXPECT_NEAR(hi, 10.4f, 1e-5f);
    size_t sun_only = 0;
    for (const ShadowDrawRange& r : b.shadow_ranges) sun_only += r.sun_shadow_only;
    EXPECT_EQ(sun_only, 4u);
    // The flames come in the frame's dynamic pass.
    MeshBatch d;
    d.filter_mode = static_cast<uint8_t>(MeshFilterMode::DynamicOnly);
    add_hub_braziers(d, 0.5f);
    EXPECT_FALSE(d.vertices.empty());
    EXPECT_TRUE(with_colour(d.vertices, {0.34f, 0.33f, 0.36f}).empty());
}

TEST(GraveyardHubPasses, FiltersKeepWhatThePassWants) {
    // The dynamic-only pass builds no cache and appends none: only the
    // machinery, the flood and the home island's trees come through.
    const HubBuildCounts before = graveyard_hub_build_counts_for_test();
    MeshBatch d;
    d.filter_mode = static_cast<uint8_t>(MeshFilterMode::DynamicOnly);
    d.colosseum_flood_level = 255;
    d.add_graveyard_hub(kNoBoxes, kNoNodes, 1.0f);
    const HubBuildCounts after = graveyard_hub_build_counts_for_test();
    EXPECT_EQ(after.ground, before.ground);
    EXPECT_EQ(after.sea, before.sea);
    MeshBatch want;
    want.filter_mode = d.filter_mode;
    want.colosseum_flood_level = 255;
    add_hub_altar_and_lift(want, 1.0f);
    add_hub_colosseum(want, 1.0f);
    add_hub_training_yard_and_graves(want);
    add_hub_braziers(want, 1.0f);
    add_hub_midhill(want, 1.0f);
    add_hub_port_town(want, 1.0f);
    want.add_pirates_cove_cavern(1.0f, true);
    want.scatter_island_instances(IslandBiome::HomeFjord, kHomeFjordSeed);
    EXPECT_EQ(vertex_digest(d.vertices), vertex_digest(want.vertices));
    // The static pass has no flood water and no machinery, whatever the record.
    MeshBatch s;
    s.filter_mode = static_cast<uint8_t>(MeshFilterMode::StaticOnly);
    s.colosseum_flood_level = 255;
    s.add_graveyard_hub(kNoBoxes, kNoNodes, 0.0f);
    EXPECT_TRUE(with_colour(s.vertices, kColosseumWaterColour).empty());
    EXPECT_TRUE(box_centres(s.vertices, kPaddle).empty());
    EXPECT_FALSE(with_colour(s.vertices, kHubTarnColour).empty());
    // The building pass keeps only destructible bodies: the port town's, then
    // the pirates' refuge inn and shanty under the graveyard.
    MeshBatch k, bodies;
    k.filter_mode = bodies.filter_mode = static_cast<uint8_t>(MeshFilterMode::DestructibleOnly);
    k.colosseum_flood_level = 255;
    k.add_graveyard_hub(kNoBoxes, kNoNodes, 0.0f);
    add_hub_port_town(bodies, 0.0f);
    const size_t town = bodies.vertices.size();
    bodies.add_sub_graveyard_cavern(0.0f);
    ASSERT_GT(town, 0u);
    ASSERT_GT(bodies.vertices.size(), town);
    EXPECT_EQ(vertex_digest(k.vertices), vertex_digest(bodies.vertices));
    // The closing section: the deep floor at -24 and the sea's outer ring.
    MeshBatch a;
    a.add_graveyard_hub(kNoBoxes, kNoNodes, 0.0f);
    const auto floor = with_colour(a.vertices, kHubDeepFloorColour);
    ASSERT_EQ(floor.size(), 6u);
    EXPECT_FLOAT_EQ(pos_of(floor[0]).y, -24.0f);
    const GpuVertex& last = a.vertices.back();
    EXPECT_FLOAT_EQ(pos_of(last).x, 6200.0f);
    EXPECT_FLOAT_EQ(local_of(last).y, 27.65f);
    EXPECT_FLOAT_EQ(local_of(last).x, -28.0f);
}

// Whether `run` appears in `v` as one unbroken stretch, byte for byte.
bool holds_run(const std::vector<GpuVertex>& v, const std::vector<GpuVertex>& run) {
    const auto same = [](const GpuVertex& a, const GpuVertex& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    return !run.empty() && std::search(v.begin(), v.end(), run.begin(), run.end(), same) != v.end();
}

// The closing section draws each resource node inside a dynamic scope: the
// frame with both caches has the nodes and the static pass none.
TEST(GraveyardHubPasses, TheNodesComeInTheFrame) {
    MeshBatch s;
    s.filter_mode = static_cast<uint8_t>(MeshFilterMode::StaticOnly);
    s.add_graveyard_hub(kNoBoxes, kNoNodes, 0.0f);
    std::vector<ResourceNodeNet> nodes(2);
    nodes[0].id = 3;
    nodes[0].pos = {-20.0f, 12.0f, -60.0f};
    nodes[1].id = 4;
    nodes[1].pos = {30.0f, 11.0f, -40.0f};
    nodes[1].remaining = 30.0f;
    MeshBatch one_node;
    one_node.add_resource_node(nodes[0], 2.0f);
    const auto frame = [&](MeshFilterMode mode, const std::vector<ResourceNodeNet>& list) {
        MeshBatch b;
        b.filter_mode = static_cast<uint8_t>(mode);
        b.add_graveyard_hub(kNoBoxes, list, 2.0f);
        return std::move(b.vertices);
    };
    const std::vector<GpuVertex> dynamic_none = frame(MeshFilterMode::DynamicOnly, kNoNodes);
    const std::vector<GpuVertex> dynamic_two = frame(MeshFilterMode::DynamicOnly, nodes);
    EXPECT_GT(dynamic_two.size(), dynamic_none.size());
    EXPECT_TRUE(holds_run(dynamic_two, one_node.vertices));
    EXPECT_FALSE(holds_run(dynamic_none, one_node.vertices));
    EXPECT_EQ(frame(MeshFilterMode::StaticOnly, nodes).size(), s.vertices.size());
}

// The closing section scatters the home island's trees and rocks from its
// own seed: the rocks in the static pass; the trees in the frame, where with
// the kits loaded and an instance batch bound each tree is one instance of
// its kind's mesh and adds no vertex.
TEST(GraveyardHubPasses, TheHomeIslandsScatterAndItsTreesAsKitInstances) {
    const auto pass = [](MeshFilterMode mode, bool kits, InstanceBatch* instances, bool scatter_only) {
        MeshBatch b;
        if (kits) mesh_test::allow_all_kits(b);
        b.instance_batch = instances;
        b.filter_mode = static_cast<uint8_t>(mode);
        if (scatter_only) {
            b.scatter_island_instances(IslandBiome::HomeFjord, kHomeFjordSeed);
        } else {
            b.add_graveyard_hub(kNoBoxes, kNoNodes, 1.0f);
        }
        return std::move(b.vertices);
    };
    const std::vector<GpuVertex> rocks = pass(MeshFilterMode::StaticOnly, false, nullptr, true);
    ASSERT_FALSE(rocks.empty());
    EXPECT_TRUE(holds_run(pass(MeshFilterMode::StaticOnly, false, nullptr, false), rocks));
    const std::vector<GpuVertex> trees = pass(MeshFilterMode::DynamicOnly, false, nullptr, true);
    ASSERT_FALSE(trees.empty());
    EXPECT_TRUE(holds_run(pass(MeshFilterMode::DynamicOnly, false, nullptr, false), trees));
    // Kit route: the frame's vertices are the hub's without its scatter.
    InstanceBatch instances;
    const std::vector<GpuVertex> frame = pass(MeshFilterMode::DynamicOnly, true, &instances, false);
    MeshBatch want;
    InstanceBatch hub_own;
    mesh_test::allow_all_kits(want);
    want.instance_batch = &hub_own;
    want.filter_mode = static_cast<uint8_t>(MeshFilterMode::DynamicOnly);
    add_hub_altar_and_lift(want, 1.0f);
    add_hub_colosseum(want, 1.0f);
    add_hub_training_yard_and_graves(want);
    add_hub_braziers(want, 1.0f);
    add_hub_midhill(want, 1.0f);
    add_hub_port_town(want, 1.0f);
    want.add_pirates_cove_cavern(1.0f, true);
    EXPECT_EQ(vertex_digest(frame), vertex_digest(want.vertices));
    const std::vector<IslandObstacle> obstacles = generate_island_obstacles(kHomeFjordSeed, IslandBiome::HomeFjord);
    std::vector<PlacedWorldProp> props;
    scatter_island_props(kHomeFjordSeed, IslandBiome::HomeFjord, 2, props);
    size_t tree_count = 0;
    for (size_t i = 0; i < obstacles.size() && i < props.size(); ++i) tree_count += obstacles[i].is_rock == 0 ? 1 : 0;
    ASSERT_GT(tree_count, 0u);
    size_t placed = 0;
    for (size_t k = 0; k < instances.per_kit.size(); ++k) placed += instances.per_kit[k].size() - hub_own.per_kit[k].size();
    EXPECT_EQ(placed, tree_count);
}

// The yard drawn as a frame draws it: a batch reset, one triangle already
// in the open range (`prior` places it), the pass's filter and bounds
// recording, then the yard with the given kept arms (none: built directly).
struct YardFrame {
    std::vector<GpuVertex> vertices;
    Vec3 open_min, open_max;
    size_t ranges = 0;
};
YardFrame draw_yard(MeshBatch& b, QuintainArmCache* cache, MeshFilterMode mode, uint8_t record, float prior,
                    float yaw0, float yaw1) {
    b.reset();
    b.record_shadow_ranges = record;
    b.push_tri({prior, 0.0f, 0.0f}, {prior + 1.0f, 0.0f, 0.0f}, {prior, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f},
               {0.5f, 0.5f, 0.5f}, kPlainMaterial);
    b.filter_mode = static_cast<uint8_t>(mode);
    b.quintain_yaw = {yaw0, yaw1};
    b.quintain_arm_cache = cache;
    add_hub_training_yard_and_graves(b);
    b.quintain_arm_cache = nullptr;
    return {b.vertices, b.open_min, b.open_max, b.shadow_ranges.size()};
}

bool same_frame(const YardFrame& a, const YardFrame& b) {
    return a.vertices.size() == b.vertices.size() && vertex_digest(a.vertices) == vertex_digest(b.vertices) &&
           std::memcmp(&a.open_min, &b.open_min, sizeof(Vec3)) == 0 &&
           std::memcmp(&a.open_max, &b.open_max, sizeof(Vec3)) == 0 && a.ranges == b.ranges;
}

// Kept arms draw the bytes and bounds the direct build draws, on the frame
// that keeps them and on the next that copies them, whatever lies in the
// open range before; the frame's pass (arms only), the whole yard and a
// static pass (no arm drawn, none kept).
TEST(GraveyardHubYard, KeptQuintainArmsDrawWhatABuildDraws) {
    using M = MeshFilterMode;
    struct Case {
        const char* name;
        M mode;
        uint8_t record;
        float yaw0, yaw1;
        uint64_t builds;  // arms built and kept by the first frame
    };
    for (const Case& c : std::initializer_list<Case>{
             {"frame pass at rest", M::DynamicOnly, 1, 0.0f, 0.0f, 2},
             {"frame pass turned", M::DynamicOnly, 1, 0.4f, -1.1f, 2},
             {"frame pass, negative zero", M::DynamicOnly, 1, -0.0f, kPi, 2},
             {"no bounds recorded", M::DynamicOnly, 0, 2.5f, 0.3f, 2},
             {"whole yard", M::All, 1, 0.4f, -1.1f, 2},
             {"static pass draws no arm", M::StaticOnly, 1, 0.4f, -1.1f, 0},
         }) {
        MeshBatch direct, cached;
        QuintainArmCache cache;
        // The two frames start from other bounds, so a copy must grow the
        // bounds it finds, not those its build found: the second's prior
        // triangle lies between the two quintains, inside neither bound of
        // the arms.
        for (const float prior : {-500.0f, 60.0f}) {
            const YardFrame want = draw_yard(direct, nullptr, c.mode, c.record, prior, c.yaw0, c.yaw1);
            const YardFrame got = draw_yard(cached, &cache, c.mode, c.record, prior, c.yaw0, c.yaw1);
            EXPECT_TRUE(same_frame(want, got)) << c.name << " prior " << prior;
        }
        EXPECT_EQ(cache.builds, c.builds) << c.name;
        EXPECT_EQ(cache.reuses, c.builds) << c.name << ": the second frame copies every kept arm";
    }
}

// A turned arm is built again (the other is still copied), and the kept
// storage is reused: a warm frame allocates no arm.
TEST(GraveyardHubYard, ATurnedQuintainRebuildsOnlyItsArm) {
    constexpr MeshFilterMode kPass = MeshFilterMode::DynamicOnly;
    MeshBatch direct, cached;
    QuintainArmCache cache;
    draw_yard(cached, &cache, kPass, 1, 0.0f, 0.0f, 0.0f);
    const GpuVertex* storage[2] = {cache.arms[0].vertices.data(), cache.arms[1].vertices.data()};
    ASSERT_FALSE(cache.arms[0].vertices.empty());
    const YardFrame got = draw_yard(cached, &cache, kPass, 1, 0.0f, 0.7f, 0.0f);
    EXPECT_TRUE(same_frame(draw_yard(direct, nullptr, kPass, 1, 0.0f, 0.7f, 0.0f), got));
    EXPECT_EQ(cache.builds, 3u);
    EXPECT_EQ(cache.reuses, 1u);
    draw_yard(cached, &cache, kPass, 1, 0.0f, 0.7f, 0.0f);
    EXPECT_EQ(cache.builds, 3u);
    EXPECT_EQ(cache.reuses, 3u);
    EXPECT_EQ(cache.arms[0].vertices.data(), storage[0]);
    EXPECT_EQ(cache.arms[1].vertices.data(), storage[1]);
}

// The hub's lift and the cavern's blood lever drawn as a frame draws them:
// a batch reset, one triangle already in the open range, the pass's filter
// and bounds recording, the lift's stop and the lever's throw, then the
// altar with its lift and the cavern under the graveyard with the given kept
// pieces (none: built directly).
struct HubPieceState {
    uint8_t lift;
    uint8_t lever;
    float time;
};
YardFrame draw_hub_pieces(MeshBatch& b, HubKeptPieces* kept, MeshFilterMode mode, uint8_t record, float prior,
                          const HubPieceState& s) {
    b.reset();
    b.record_shadow_ranges = record;
    b.push_tri({prior, 0.0f, 0.0f}, {prior + 1.0f, 0.0f, 0.0f}, {prior, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f},
               {0.5f, 0.5f, 0.5f}, kPlainMaterial);
    b.filter_mode = static_cast<uint8_t>(mode);
    b.mausoleum_lift_pos = s.lift;
    b.blood_lever_thrown = s.lever;
    b.hub_kept_pieces = kept;
    add_hub_altar_and_lift(b, s.time);
    b.add_sub_graveyard_cavern(s.time);
    b.hub_kept_pieces = nullptr;
    return {b.vertices, b.open_min, b.open_max, b.shadow_ranges.size()};
}

// The kept lift and lever draw what the direct build draws, frame after
// frame through one set of kept pieces while the lift travels, the lever is
// thrown and the flames burn on: a piece is copied only in the state it was
// kept in. The frame's pass and the whole scene; a static pass keeps none.
TEST(GraveyardHubKeptPieces, KeptLiftAndLeverDrawWhatABuildDraws) {
    using M = MeshFilterMode;
    // Lift stop, lever throw, time: each change of state rebuilds its piece only.
    const std::vector<HubPieceState> frames{{0, 0, 0.5f}, {0, 0, 1.25f}, {128, 1, 2.0f},
                                            {128, 1, 2.75f}, {255, 1, 3.5f}, {0, 0, 4.25f}};
    constexpr uint64_t kBuilds = 2 + 2 + 1 + 2, kReuses = 2 + 2 + 1;
    struct Case {
        const char* name;
        M mode;
        uint8_t record;
        uint64_t builds, reuses;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"frame pass", M::DynamicOnly, 1, kBuilds, kReuses},
             {"no bounds recorded", M::DynamicOnly, 0, kBuilds, kReuses},
             {"whole scene", M::All, 1, kBuilds, kReuses},
             {"static pass draws neither", M::StaticOnly, 1, 0, 0},
         }) {
        MeshBatch direct, cached;
        HubKeptPieces kept;
        for (size_t f = 0; f < frames.size(); ++f) {
            // Alternate frames start from other bounds: a copy grows the
            // bounds it finds, not those its build found.
            const float prior = f % 2 == 0 ? -500.0f : -60.0f;
            const YardFrame want = draw_hub_pieces(direct, nullptr, c.mode, c.record, prior, frames[f]);
            const YardFrame got = draw_hub_pieces(cached, &kept, c.mode, c.record, prior, frames[f]);
            EXPECT_TRUE(same_frame(want, got)) << c.name << " frame " << f;
        }
        EXPECT_EQ(kept.builds, c.builds) << c.name;
        EXPECT_EQ(kept.reuses, c.reuses) << c.name;
    }
}

// A copied frame leaves the kept storage alone: a warm frame allocates no
// piece.
TEST(GraveyardHubKeptPieces, ASecondFrameCopiesTheKeptStorage) {
    constexpr MeshFilterMode kPass = MeshFilterMode::DynamicOnly;
    MeshBatch cached;
    HubKeptPieces kept;
    draw_hub_pieces(cached, &kept, kPass, 1, 0.0f, {40, 0, 1.0f});
    ASSERT_FALSE(kept.mausoleum_lift.vertices.empty());
    ASSERT_FALSE(kept.blood_lever.vertices.empty());
    const GpuVertex* storage[2] = {kept.mausoleum_lift.vertices.data(), kept.blood_lever.vertices.data()};
    draw_hub_pieces(cached, &kept, kPass, 1, 0.0f, {40, 0, 2.0f});
    EXPECT_EQ(kept.reuses, 2u);
    EXPECT_EQ(kept.mausoleum_lift.vertices.data(), storage[0]);
    EXPECT_EQ(kept.blood_lever.vertices.data(), storage[1]);
}

// The mid-hill draws the cold summon plate on its spot, the tourney station
// (its banner red while the snapshot's tourney flag is up, violet else)
// and the armoury stall turned along x beside the plaza, one after the
// other after the hanging post; in the static pass the plate's glow ring
// and the banner stay out.
TEST(GraveyardHubMidhill, SummonPlateTourneyStationAndStallWhereTheyStand) {
    const Vec3 red{0.68f, 0.14f, 0.12f}, violet{0.34f, 0.20f, 0.56f};
    for (const uint8_t flag : {0, 1, 7}) {
        MeshBatch b, want;
        b.tourney_station_flag = flag;
        add_hub_midhill(b, 0.6f);
        want.add_argonaut_summon_plate({8.4f, 9.5f, 1.5f}, false, 0.6f);
        vfx::add_midhill_tourney_station(want, flag != 0, 0.6f, 4.94f, 3.0f);
        want.add_merchant_armory_stall({29.35f, 10.05f, -2.5f}, {0.6f, 0.55f, 1.85f}, true, {0.18f, 0.34f, 0.52f}, 0.6f,
                                       160);
        EXPECT_TRUE(holds_run(b.vertices, want.vertices)) << int(flag);
        EXPECT_EQ(with_colour(b.vertices, red).empty(), flag == 0) << int(flag);
        EXPECT_EQ(with_colour(b.vertices, violet).empty(), flag != 0) << int(flag);
    }
    const Vec3 glow = Vec3{0.24f, 0.96f, 0.68f} * 0.8f;  // the cold plate's ring at time 0
    MeshBatch lit, still;
    still.filter_mode = static_cast<uint8_t>(MeshFilterMode::StaticOnly);
    lit.tourney_station_flag = still.tourney_station_flag = 1;
    add_hub_midhill(lit, 0.0f);
    add_hub_midhill(still, 0.0f);
    ASSERT_FALSE(with_colour(lit.vertices, red).empty());
    ASSERT_FALSE(with_colour(lit.vertices, glow).empty());
    EXPECT_TRUE(with_colour(still.vertices, red).empty());
    EXPECT_TRUE(with_colour(still.vertices, glow).empty());
}

TEST(GraveyardHubGoldens, BuildersEmitTheSameBytes) {
    std::vector<GpuVertex> ground, monument;
    for (const auto& c : build_hub_ground_chunks()) ground.insert(ground.end(), c.vertices.begin(), c.vertices.end());
    for (const auto& c : colosseum_monument_chunks()) monument.insert(monument.end(), c.vertices.begin(), c.vertices.end());
    MeshBatch water;
    add_hub_fresh_water(water);
    MeshBatch lanterns;
    add_hub_lanterns_and_walls(lanterns);
    MeshBatch altar;
    altar.mausoleum_lift_pos = 200;
    add_hub_altar_and_lift(altar, 0.75f);
    MeshBatch yard;
    yard.quintain_yaw = {0.4f, -1.1f};
    add_hub_training_yard_and_graves(yard);
    MeshBatch braziers;
    add_hub_braziers(braziers, 0.8f);
    MeshBatch midhill;
    add_hub_midhill(midhill, 0.8f);
    MeshBatch fittings;
    fittings.filter_mode = static_cast<uint8_t>(MeshFilterMode::StaticOnly);
    add_hub_colosseum(fittings, 0.0f);
    struct Golden {
        const char* name;
        uint64_t got, want;
    };
    for (const Golden& g : std::initializer_list<Golden>{
             {"ground", vertex_digest(ground), 0x8144169ee8b4bf23ull},
             {"monument", vertex_digest(monument), 0xd4537efa650cff38ull},
             {"fresh water", vertex_digest(water.vertices), 0x63e0b9e91bfe88eeull},  // with the spring dome
             {"colosseum static", vertex_digest(fittings.vertices), 0xa2d0910ae275475full},
             {"flood mode 2", vertex_digest(colosseum_dynamic(255, 2, 128, 1, 1.25f).vertices), 0xbd3752b424b012d7ull},
             {"low water", vertex_digest(colosseum_dynamic(60, 1, 40, 0, 0.5f).vertices), 0xacebac5019b35880ull},
             {"sea", vertex_digest(build_hub_sea_vertices()), 0xca08d31aa3ac0eb8ull},
             {"altar and lift", vertex_digest(altar.vertices), 0xbc28cbf41b62fae7ull},  // with the walls' mortar cores
             {"lanterns and walls", vertex_digest(lanterns.vertices), 0x1381d4f79aabc9d3ull},
             {"yard and graves", vertex_digest(yard.vertices), 0x62fc57447cc161f2ull},
             {"braziers", vertex_digest(braziers.vertices), 0x518244a814689d81ull},
             {"mid-hill", vertex_digest(midhill.vertices), 0x00ddd856945dabb8ull},
         })
        EXPECT_EQ(g.got, g.want) << g.name << std::hex << " 0x" << g.got;
}

}  // namespace hub_mesh_test
}  // namespace tw
