// The biome island's ground and coast: sizes per biome, the ground colours,
// the terrain grid with its cuts, the caches, the passes' filters, the
// ranges and the goldens.
#include "client/mesh/land/biome_island_mesh.h"
#include "client/mesh/support/mesh_build_counts.h"
#include "client/mesh/land/island_scatter_nodes.h"
#include "client/mesh/land/coastal_water.h"
#include "client/mesh/land/horizon_vista.h"
#include "mesh_test_support.h"
#include "shared/collision/hub_landmarks.h"
#include "shared/protocol/records.h"
#include "shared/protocol/resource_node_net.h"
#include "shared/collision/hub_landmarks.h"
#include "shared/protocol/structure_records.h"
#include "shared/world/building_settlement.h"
#include "shared/world/great_isle.h"
#include "shared/world/terrain_noise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace tw {
namespace {

using mesh_test::pos_of;
using mesh_test::vertex_digest;

const std::vector<ResourceNodeNet> kNoNodes;

ProcgenDesc island_desc(uint8_t palette, uint64_t seed = 0) {
    ProcgenDesc d;
    d.palette = palette;
    d.seed = seed;
    return d;
}

// The batch's vertices split by material: terrain, water, the cave's rock
// band (28 plus its shade) and the rest.
struct IslandParts {
    std::vector<GpuVertex> ground, water, cave, other;
};
IslandParts split(const MeshBatch& b) {
    IslandParts p;
    for (const GpuVertex& v : b.vertices) {
        if (v.col[3] == kIslandGroundMaterial) p.ground.push_back(v);
        else if (v.col[3] == kWaterMaterial) p.water.push_back(v);
        else if (v.col[3] >= 28.05f && v.col[3] <= 28.98f) p.cave.push_back(v);
        else p.other.push_back(v);
    }
    return p;
}

// The kept terrain cells counted straight from the rule: 2 m cells over
// [-E, E], within R + 31 of the centre, less the shaft's 8 x 10 cells.
int cells_by_rule(IslandBiome biome) {
    const IslandBiomeConfig& cfg = island_biome_config(biome);
    const int e = biome_island_sizes(biome).terrain_half_extent_m;
    const float base = 2.0f * std::floor(cfg.trail_start_z / 2.0f);
    int n = 0;
    for (int a = 0; a < e; ++a)
        for (int i = 0; i < e; ++i) {
            const float xc = 2.0f * static_cast<float>(i) - static_cast<float>(e) + 1.0f;
            const float zc = 2.0f * static_cast<float>(a) - static_cast<float>(e) + 1.0f;
            if (std::hypot(xc, zc) > cfg.radius + 31.0f) continue;
            if (biome != IslandBiome::HomeFjord && std::fabs(xc) < 8.0f && zc > base - 16.0f && zc < base + 4.0f) continue;
            ++n;
        }
    return n;
}

TEST(BiomeIsland, SizesPerBiome) {
    struct Case {
        uint8_t biome;
        float r;
        int e;
        float w;
    };
    const Case cases[] = {{0, 98, 114, 173}, {1, 120, 136, 195}, {2, 115, 132, 190},
                          {3, 130, 146, 205}, {4, 140, 156, 215}, {7, 115, 132, 190}};
    for (const Case& c : cases) {
        const BiomeIslandSizes s = biome_island_sizes(static_cast<IslandBiome>(c.biome));
        EXPECT_EQ(s.radius_m, c.r) << int(c.biome);
        EXPECT_EQ(s.terrain_half_extent_m, c.e) << int(c.biome);  // also the cells per side
        EXPECT_EQ(s.water_half_extent_m, c.w) << int(c.biome);
    }
}

TEST(BiomeIsland, CellAndTriangleCountsPerBiome) {
    // Terrain triangles, coastal-water-plus-skirt triangles, and terrain
    // cells cut for the shaft, per biome at its default seed.
    struct Case {
        uint8_t biome;
        size_t terrain_tris, water_tris;
    };
    const Case cases[] = {{0, 23696, 4016}, {1, 33000, 6260}, {2, 30976, 6300}, {3, 37800, 6120}, {4, 42912, 6032}};
    for (const Case& c : cases) {
        const IslandBiome biome = static_cast<IslandBiome>(c.biome);
        MeshBatch b;
        b.filter_mode = static_cast<uint8_t>(MeshFilterMode::StaticOnly);
        b.add_biome_island_ground(island_desc(c.biome), 0.0f);
        const IslandParts p = split(b);
        EXPECT_EQ(p.ground.size() / 3, static_cast<size_t>(2 * cells_by_rule(biome))) << int(c.biome);
        EXPECT_EQ(p.ground.size() / 3, c.terrain_tris) << int(c.biome);
        EXPECT_EQ(p.water.size() / 3, c.water_tris) << int(c.biome);
        EXPECT_TRUE(p.other.empty());
        EXPECT_EQ(p.cave.empty(), biome == IslandBiome::HomeFjord) << int(c.biome);  // the cave under the shaft
    }
}

TEST(BiomeIsland, TheShaftIsCutEverywhereButTheHomeFjord) {
    for (uint8_t biome : {0, 1, 4}) {
        MeshBatch b;
        b.add_biome_island_ground(island_desc(biome), 0.0f);
        const IslandShaftCut cut = island_shaft_cut(static_cast<IslandBiome>(biome));
        int inside = 0;
        const std::vector<GpuVertex> g = split(b).ground;
        for (size_t t = 0; t < g.size(); t += 3) {
            const float xc = (pos_of(g[t]).x + pos_of(g[t + 1]).x + pos_of(g[t + 2]).x) / 3.0f;
            const float zc = (pos_of(g[t]).z + pos_of(g[t + 1]).z + pos_of(g[t + 2]).z) / 3.0f;
            if (std::fabs(xc) < cut.half_width_m && zc > cut.z_lo && zc < cut.z_hi) ++inside;
        }
        // 8 x 10 cells, two triangles each, all present or all gone.
        EXPECT_EQ(inside, biome == 0 ? 160 : 0) << int(biome);
    }
}

TEST(BiomeIsland, GroundIsTheIslandsOwnHeightsWithUpwardNormalsAndTheDefaultSeed) {
    // Seed 0 with biome 2 (palette 7) is seed 2 x 977 + 0x7E860001.
    MeshBatch b;
    b.add_biome_island_ground(island_desc(7), 0.0f);
    const std::vector<GpuVertex> g = split(b).ground;
    ASSERT_GT(g.size(), 60000u);
    const uint64_t seed = 2 * 977 + 0x7E860001ull;
    int off = 0, down = 0;
    for (size_t i = 0; i < g.size(); i += 7) {
        const Vec3 p = pos_of(g[i]);
        if (sample_island_height(seed, IslandBiome::Wind, p.x, p.z) != p.y) ++off;
        if (!(g[i].normal[1] > 0.0f)) ++down;
    }
    EXPECT_EQ(off, 0);
    EXPECT_EQ(down, 0);
    // Counter-clockwise seen from above.
    for (size_t t = 0; t < g.size() / 3; t += 11) EXPECT_GT(mesh_test::winding_normal(g, t).y, 0.0f) << t;
}

TEST(BiomeIsland, ASecondBuildSamplesNoHeightAndAnotherKeyRebuilds) {
    const uint64_t before = biome_island_height_samples_for_test();
    MeshBatch first;
    first.add_biome_island_ground(island_desc(1, 0xABCDEF), 0.0f);
    const uint64_t after_first = biome_island_height_samples_for_test();
    // Five heights a terrain corner (its own and four for the normal) and
    // one a water corner.
    EXPECT_EQ(after_first - before, 87919u);
    MeshBatch second;
    second.add_biome_island_ground(island_desc(1, 0xABCDEF), 2.5f);
    EXPECT_EQ(biome_island_height_samples_for_test(), after_first);
    EXPECT_EQ(second.vertices.size(), first.vertices.size());
    EXPECT_EQ(vertex_digest(second.vertices), vertex_digest(first.vertices));
    // Another seed rebuilds both caches.
    MeshBatch other;
    other.add_biome_island_ground(island_desc(1, 0xABCDF0), 0.0f);
    EXPECT_EQ(biome_island_height_samples_for_test() - after_first, after_first - before);
}

TEST(BiomeIsland, EachPassKeepsItsOwnPieces) {
    // The fire island: terrain and water are static, the lava strip dynamic.
    struct Case {
        MeshFilterMode mode;
        bool ground, water, lava;
    };
    const Case cases[] = {{MeshFilterMode::All, true, true, true},
                          {MeshFilterMode::StaticOnly, true, true, false},
                          {MeshFilterMode::DestructibleOnly, false, false, false},
                          {MeshFilterMode::DynamicOnly, false, false, true},
                          {MeshFilterMode::NoDestructible, true, true, true}};
    MeshBatch warm;
    warm.add_biome_island_ground(island_desc(3), 0.0f);
    for (const Case& c : cases) {
        MeshBatch b;
        b.filter_mode = static_cast<uint8_t>(c.mode);
        const uint64_t before = biome_island_height_samples_for_test();
        b.add_biome_island_ground(island_desc(3), 0.0f);
        const IslandParts p = split(b);
        EXPECT_EQ(!p.ground.empty(), c.ground) << int(c.mode);
        EXPECT_EQ(!p.water.empty(), c.water) << int(c.mode);
        EXPECT_EQ(!p.cave.empty(), c.ground) << int(c.mode);
        EXPECT_EQ(p.other.size(), c.lava ? mesh_test::kBoxVerts : 0u) << int(c.mode);
        EXPECT_EQ(b.dynamic_scope_depth, 0);
        // Only the strip's one height is read once the caches are warm.
        EXPECT_EQ(biome_island_height_samples_for_test() - before, 1u) << int(c.mode);
    }
}

TEST(BiomeIsland, TheLavaStripPulsesUnlitAtTheCentre) {
    MeshBatch b;
    b.filter_mode = static_cast<uint8_t>(MeshFilterMode::DynamicOnly);
    const float t = 0.4f;
    b.add_biome_island_ground(island_desc(3, 77), t);
    const std::vector<GpuVertex> lava = split(b).other;
    ASSERT_EQ(lava.size(), mesh_test::kBoxVerts);
    const float v = 0.8f + 0.2f * std::sin(3.8f * t);
    const float y = sample_island_height(77, IslandBiome::Fire, 0.0f, 0.0f) + 0.15f;
    float lo_y = 1e9f, hi_x = -1e9f, hi_z = -1e9f;
    for (const GpuVertex& g : lava) {
        EXPECT_NEAR(g.col[0], v, 1e-6f);
        EXPECT_NEAR(g.col[1], 0.34f * v, 1e-6f);
        EXPECT_NEAR(g.col[2], 0.08f * v, 1e-6f);
        EXPECT_EQ(g.col[3], 1.0f);
        EXPECT_EQ(mesh_test::normal_of(g), (Vec3{}));
        lo_y = std::fmin(lo_y, g.pos[1]), hi_x = std::fmax(hi_x, g.pos[0]), hi_z = std::fmax(hi_z, g.pos[2]);
    }
    EXPECT_NEAR(lo_y, y - 0.18f, 1e-5f);
    EXPECT_NEAR(hi_x, 6.5f, 1e-5f);
    EXPECT_NEAR(hi_z, 2.2f, 1e-5f);
}

TEST(BiomeIsland, TerrainChunksAndWaterEnterAsRangesOfTheirOwn) {
    MeshBatch b;
    b.record_shadow_ranges = 1;
    b.add_biome_island_ground(island_desc(1), 0.0f);
    b.flush_shadow_range(false, false);
    int chunks = 0, water = 0;
    float widest = 0.0f;
    for (const ShadowDrawRange& r : b.shadow_ranges) {
        const float m = b.vertices[static_cast<size_t>(r.first_vertex)].col[3];
        if (m == kIslandGroundMaterial) {
            ++chunks;
            EXPECT_EQ(r.late_surface, 0);
            EXPECT_EQ(r.sun_shadow_only, 0);
            EXPECT_GT(r.radius, 0.5f);
            widest = std::fmax(widest, r.radius);
        } else if (m == kWaterMaterial) {
            ++water;
            EXPECT_EQ(r.late_surface, 1);
            EXPECT_EQ(r.sun_shadow_only, 0);
            EXPECT_EQ(r.radius, 680.0f);
            EXPECT_EQ(r.center[1], -0.35f);
        }
    }
    // 2E / 6 = 45.3 m chunks of hills: a full one's sphere passes 32 m.
    EXPECT_GT(widest, 32.0f);
    EXPECT_GE(chunks, 30);
    EXPECT_LE(chunks, 36);
    EXPECT_EQ(water, 1);
}

TEST(BiomeIsland, TheSeabedFadesToTheOpenSeaFloorAtTheWatersEdge) {
    const uint64_t seed = 0x5EED;
    const float w = 195.0f;
    // Inside 0.72 W the seabed is the island's; from 0.96 W it is -28 m.
    EXPECT_EQ(biome_island_seabed(seed, IslandBiome::Earth, w, 20.0f, 30.0f),
              sample_island_height(seed, IslandBiome::Earth, 20.0f, 30.0f));
    EXPECT_EQ(biome_island_seabed(seed, IslandBiome::Earth, w, 0.96f * w, 10.0f), -28.0f);
    EXPECT_EQ(biome_island_seabed(seed, IslandBiome::Earth, w, -5.0f, -w), -28.0f);
    const float y = sample_island_height(seed, IslandBiome::Earth, 0.84f * w, 0.0f);
    EXPECT_NEAR(biome_island_seabed(seed, IslandBiome::Earth, w, 0.84f * w, 0.0f), 0.5f * (y - 28.0f), 1e-3f);
    // The skirt: eight triangles on the water plane from W out to 480 m.
    MeshBatch b;
    b.add_biome_island_ground(island_desc(1, seed), 0.0f);
    const std::vector<GpuVertex> water = split(b).water;
    ASSERT_GE(water.size(), 24u);
    const std::vector<GpuVertex> skirt(water.end() - 24, water.end());
    float reach = 0.0f;
    for (const GpuVertex& g : skirt) {
        EXPECT_EQ(g.pos[1], -0.35f);
        EXPECT_EQ(mesh_test::local_of(g), (Vec3{-28.0f, 27.65f, 27.65f}));
        reach = std::fmax(reach, std::fmax(std::fabs(g.pos[0]), std::fabs(g.pos[2])));
    }
    EXPECT_EQ(reach, 480.0f);
}

TEST(BiomeIsland, TheVistaComesBetweenTheGroundAndTheWaterWhenTheTierAllowsIt) {
    MeshBatch b;
    b.detail_tier = 1;
    b.vertex_budget = procgen::kVistaMinVertexBudget;
    b.add_biome_island_ground(island_desc(2), 0.0f);
    size_t first_vista = b.vertices.size(), last_ground = 0, first_water = b.vertices.size();
    for (size_t i = 0; i < b.vertices.size(); ++i) {
        const float m = b.vertices[i].col[3];
        if (m == procgen::kVistaMaterial) first_vista = std::min(first_vista, i);
        if (m == kIslandGroundMaterial) last_ground = i;
        if (m == kWaterMaterial) first_water = std::min(first_water, i);
    }
    EXPECT_LT(last_ground, first_vista);
    EXPECT_LT(first_vista, first_water);
}

TEST(BiomeIsland, Goldens) {
    struct Case {
        uint8_t palette;
        uint64_t seed;
        float time;
        uint64_t digest;
    };
    const Case cases[] = {{1, 0, 0.0f, 0xc7f78e8d45652077ull},
                          {3, 0x1234, 1.25f, 0xa39bc1ca02a284feull},
                          {0, 0, 0.0f, 0xc4b0955ba2102835ull}};
    for (const Case& c : cases) {
        MeshBatch b;
        b.add_biome_island_ground(island_desc(c.palette, c.seed), c.time);
        EXPECT_EQ(vertex_digest(b.vertices), c.digest) << int(c.palette);
    }
}

TEST(BiomeIsland, GroundColoursRampFromTheBeachToTheHighGroundAndTheTrail) {
    // Earth (trail from z -54 to 116, relief 18 m): sand at the water line,
    // the high colour at the peak, the trail's colour at 0.78 on its line.
    const Vec3 sand = biome_island_ground_colour(IslandBiome::Earth, 40.0f, 0.0f, -80.0f);
    EXPECT_NEAR(sand.x, 0.34f, 1e-5f);
    EXPECT_NEAR(sand.z, 0.24f, 1e-5f);
    const Vec3 peak = biome_island_ground_colour(IslandBiome::Earth, 40.0f, 18.0f, -80.0f);
    EXPECT_NEAR(peak.x, 0.34f, 1e-5f);
    EXPECT_NEAR(peak.y, 0.33f, 1e-5f);
    const Vec3 low = biome_island_ground_colour(IslandBiome::Earth, 40.0f, 0.75f, -80.0f);
    EXPECT_NEAR(low.y, 0.23f + (0.33f - 0.23f) * (0.75f / 18.0f), 1e-4f);
    // On the trail's line at z 31 (half way: 12 sin(pi/2) sin(1.85 pi/2) = 12 sin(2.906)).
    const float tx = 12.0f * std::sin(1.85f * 1.5707964f);
    const Vec3 on = biome_island_ground_colour(IslandBiome::Earth, tx, 18.0f, 31.0f);
    EXPECT_NEAR(on.x, 0.34f + (0.26f - 0.34f) * 0.78f, 1e-4f);
    const Vec3 beside = biome_island_ground_colour(IslandBiome::Earth, tx + 5.0f, 18.0f, 31.0f);
    EXPECT_NEAR(beside.x, 0.34f, 1e-5f);
    // Fire keeps its own palette.
    EXPECT_NEAR(biome_island_ground_colour(IslandBiome::Fire, 40.0f, 40.0f, -80.0f).x, 0.30f, 1e-5f);
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// The cave mouth: the home fjord's fixed point; elsewhere on the ground at
// the trail's landing end, sampled once per island.
TEST(BiomeIslandDressing, TheCaveMouthStandsAtTheTrailsLandingEnd) {
    EXPECT_EQ(island_cave_mouth(77, IslandBiome::HomeFjord), (Vec3{-6.0f, 13.6f, 38.0f}));
    for (const IslandBiome b : {IslandBiome::Earth, IslandBiome::Aether}) {
        const float z = island_biome_config(b).trail_start_z;
        const Vec3 m = island_cave_mouth(0x5EED, b);
        EXPECT_EQ(m, (Vec3{0.0f, sample_island_height(0x5EED, b, 0.0f, z), z})) << static_cast<int>(b);
        const uint64_t samples = biome_island_height_samples_for_test();
        EXPECT_EQ(island_cave_mouth(0x5EED, b), m);
        EXPECT_EQ(biome_island_height_samples_for_test(), samples) << "a second ask samples again";
    }
}

// The home island's scatter on its fixed seed.
TEST(BiomeIslandDressing, TheHomeIslandsScatterGolden) {
    MeshBatch home;
    home.scatter_island_instances(IslandBiome::HomeFjord, 0x86B4AA00D00D0001ull);
    EXPECT_EQ(vertex_digest(home.vertices), 0x8429165cbb56b231ull) << std::hex << vertex_digest(home.vertices);
}

// The dressing's pieces built one by one in a batch of the given filter, in
// the builder's order: dock, ladder, sea cavern, buildings, scatter, cave
// mouth, nodes.
struct DressingParts {
    std::vector<std::vector<GpuVertex>> parts;
    std::vector<GpuVertex> joined() const {
        std::vector<GpuVertex> all;
        for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    }
};
DressingParts dressing_parts(MeshFilterMode mode, IslandBiome biome, uint64_t seed,
                             const std::vector<DestructibleBuildingNet>* records,
                             const std::vector<ResourceNodeNet>& nodes, float t) {
    const IslandBiomeConfig& cfg = island_biome_config(biome);
    DressingParts d;
    const auto part = [&](auto&& build) {
        MeshBatch b;
        b.filter_mode = static_cast<uint8_t>(mode);
        b.destructible_buildings = records;
        build(b);
        EXPECT_EQ(b.dynamic_scope_depth, 0);
        EXPECT_EQ(b.destructible_scope_depth, 0);
        d.parts.push_back(std::move(b.vertices));
    };
    part([&](MeshBatch& b) { b.add_landmark_mesh_asset(procgen::biome_island_dock_landmarks(biome), {}); });
    part([&](MeshBatch& b) {
        b.add_climbable_ladder({-2.48f, -1.25f, cfg.trail_end_z + 6.5f}, {-2.48f, 0.65f, cfg.trail_end_z + 6.5f},
                               {-1, 0, 0}, 0.52f, false);
    });
    part([&](MeshBatch& b) { b.add_waterfall_sea_cavern(biome, {}, t); });
    part([&](MeshBatch& b) {
        SettlementCache cache;
        const std::vector<procgen::BuildingSpec>& specs = cached_biome_island_buildings(cache, seed, biome);
        for (size_t i = 0; i < specs.size(); ++i) {
            procgen::BuildingSpec s = specs[i];
            s.anim_time = t;
            const DestructibleBuildingNet* rec = nullptr;
            if (records != nullptr)
                for (const DestructibleBuildingNet& r : *records)
                    if (r.id == i + 1 && rec == nullptr) rec = &r;
            b.emit_destructible_building_with_vfx(s, rec, ArenaId::BiomeIsland, biome, seed, t);
        }
    });
    part([&](MeshBatch& b) { b.scatter_island_instances(biome, seed); });
    part([&](MeshBatch& b) {
        const Vec3 mouth = biome == IslandBiome::HomeFjord
                               ? Vec3{-6.0f, 13.6f, 38.0f}
                               : Vec3{0.0f, sample_island_height(seed, biome, 0.0f, cfg.trail_start_z), cfg.trail_start_z};
        b.add_hillside_cave_mouth(mouth, biome, t);
    });
    part([&](MeshBatch& b) {
        for (const ResourceNodeNet& n : nodes) b.add_resource_node(n, t);
    });
    return d;
}

enum DressingPart { kDock, kLadder, kCavern, kBuildings, kScatter, kMouth, kNodes, kPartCount };

// Each filter mode receives exactly its sets, in the builder's order: the
// static rebuild the dock, ladder, cavern water, scatter and mouth; the
// building rebuild the bodies alone; the frame the nodes, the burning
// building's fire and the dynamic pieces.
TEST(BiomeIslandDressing, EachFilterModeReceivesExactlyItsSets) {
    const IslandBiome biome = IslandBiome::Wind;
    const uint64_t seed = island_effective_seed(0, biome);
    std::vector<DestructibleBuildingNet> records(1);
    records[0].id = 2;                      // the second building, burning
    records[0].destructible_value = 0x55555555u;
    std::vector<ResourceNodeNet> nodes(2);
    nodes[0].kind = 1, nodes[0].pos = {4, 2, 9};
    nodes[1].kind = 3, nodes[1].pos = {-6, 2, 12}, nodes[1].remaining = 20.0f;
    struct Row {
        MeshFilterMode mode;
        bool has[kPartCount];
    };
    const Row rows[] = {
        {MeshFilterMode::StaticOnly, {true, true, true, false, true, true, false}},
        {MeshFilterMode::DestructibleOnly, {false, false, false, true, false, false, false}},
        {MeshFilterMode::DynamicOnly, {false, false, true, true, true, true, true}},
    };
    for (const Row& r : rows) {
        const DressingParts want = dressing_parts(r.mode, biome, seed, &records, nodes, 1.25f);
        for (int p = 0; p < kPartCount; ++p) EXPECT_EQ(!want.parts[p].empty(), r.has[p]) << int(r.mode) << " part " << p;
        MeshBatch b;
        b.filter_mode = static_cast<uint8_t>(r.mode);
        b.destructible_buildings = &records;
        add_biome_island_dressing(b, seed, biome, nodes, 1.25f);
        EXPECT_EQ(vertex_digest(b.vertices), vertex_digest(want.joined())) << int(r.mode);
    }
}

// The home fjord: no sea cavern, the cave mouth at its fixed point.
TEST(BiomeIslandDressing, TheHomeFjordHasNoSeaCavernAndItsOwnCaveMouth) {
    const uint64_t seed = island_effective_seed(0, IslandBiome::HomeFjord);
    const DressingParts want = dressing_parts(MeshFilterMode::All, IslandBiome::HomeFjord, seed, nullptr, kNoNodes, 0.5f);
    EXPECT_TRUE(want.parts[kCavern].empty());
    MeshBatch b;
    add_biome_island_dressing(b, seed, IslandBiome::HomeFjord, kNoNodes, 0.5f);
    EXPECT_EQ(vertex_digest(b.vertices), vertex_digest(want.joined()));
}

// A building whose id has no live record is drawn intact; ids count from 1.
TEST(BiomeIslandDressing, BuildingRecordsByIdOrNone) {
    std::vector<DestructibleBuildingNet> records(3);
    records[0].id = 3, records[1].id = 1, records[2].id = 1;
    EXPECT_EQ(island_building_record(nullptr, 0), nullptr);
    EXPECT_EQ(island_building_record(&records, 0), &records[1]);  // the first with id 1
    EXPECT_EQ(island_building_record(&records, 1), nullptr);
    EXPECT_EQ(island_building_record(&records, 2), &records[0]);
}

TEST(BiomeIslandDressing, Golden) {
    MeshBatch b;
    const IslandBiome biome = IslandBiome::Fire;
    add_biome_island_dressing(b, island_effective_seed(0, biome), biome, kNoNodes, 0.75f);
    EXPECT_EQ(vertex_digest(b.vertices), 0xc9c7c837ebd1ba38ull) << std::hex << "0x" << vertex_digest(b.vertices);
}

}  // namespace
}  // namespace tw
