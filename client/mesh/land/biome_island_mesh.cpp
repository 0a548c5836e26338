// The biome island's ground and coast (see biome_island_mesh.h).
#include "client/mesh/land/biome_island_mesh.h"

#include "client/mesh/land/coastal_water.h"
#include "client/mesh/underground/island_subterranean.h"
#include "shared/collision/hub_landmarks.h"
#include "shared/base/float_math.h"
#include "shared/collision/hub_landmarks.h"
#include "shared/protocol/records.h"
#include "shared/protocol/structure_records.h"
#include "shared/world/building_settlement.h"
#include "shared/protocol/resource_node_net.h"
#include "shared/world/great_isle.h"
#include "shared/world/terrain_noise.h"

#include <atomic>
#include <cmath>
#include <utility>
#include <vector>

namespace tw {
namespace biome_island_detail {
std::atomic<uint64_t> g_height_samples{0};
}  // namespace biome_island_detail

namespace {

constexpr int kBiomeRows = 5;

struct IslandGroundPalette {
    Vec3 low, high, trail;
};
constexpr IslandGroundPalette kIslandGroundPalette[kBiomeRows] = {
    {{0.18f, 0.23f, 0.16f}, {0.34f, 0.33f, 0.31f}, {0.26f, 0.22f, 0.17f}},  // home fjord
    {{0.18f, 0.23f, 0.16f}, {0.34f, 0.33f, 0.31f}, {0.26f, 0.22f, 0.17f}},  // Earth
    {{0.20f, 0.27f, 0.25f}, {0.38f, 0.42f, 0.44f}, {0.30f, 0.31f, 0.30f}},  // Wind
    {{0.20f, 0.16f, 0.15f}, {0.30f, 0.22f, 0.18f}, {0.16f, 0.14f, 0.14f}},  // Fire
    {{0.18f, 0.16f, 0.24f}, {0.28f, 0.24f, 0.38f}, {0.22f, 0.20f, 0.28f}},  // Aether
};

// The trail: the home fjord's runs from z = -18.2 over 153.8 m and swings
// 11.5 m; the others' run between the config's two ends and swing 12 m.
// The blend is full within 1.5 m of the centre line and gone at 4.8 m.
constexpr float kHomeTrailStartZ = -18.2f;
constexpr float kHomeTrailLength_m = 153.8f;
constexpr float kHomeTrailSwing_m = 11.5f, kHomeTrailWaves = 1.5f;
constexpr float kTrailSwing_m = 12.0f, kTrailWaves = 1.85f;
constexpr float kTrailFadeOuter_m = 4.8f;
constexpr float kTrailFadeSpan_m = -3.3f;
constexpr float kTrailWeight = 0.78f;

// The open sea's water depth over its floor.
constexpr float kOpenSeaDepth_m = kIslandWaterLevel_m - kOpenSeaFloor_m;
// The lava strip pulses 0.8 +- 0.2 at 3.8 rad/s.
constexpr float kLavaPulseBase = 0.8f, kLavaPulseSwing = 0.2f, kLavaPulseRate = 3.8f;
constexpr Vec3 kLavaTint{1.0f, 0.34f, 0.08f};

IslandBiome biome_row(IslandBiome biome) { return static_cast<IslandBiome>(static_cast<uint8_t>(biome) % kBiomeRows); }

// Every island height the builder reads comes through here.
float island_height(uint64_t seed, IslandBiome biome, float x, float z) {
    biome_island_detail::g_height_samples.fetch_add(1, std::memory_order_relaxed);
    return sample_island_height(seed, biome, x, z);
}

struct BiomeTerrainCache {
    bool valid = false;
    uint64_t seed = 0;
    IslandBiome biome{};
    int extent = 0;
    std::vector<MeshBatch::SpatialMeshChunk> chunks;
};

struct BiomeCoastalWaterCache {
    bool valid = false;
    uint64_t seed = 0;
    IslandBiome biome{};
    float extent = 0.0f;
    std::vector<GpuVertex> vertices;
};

// One terrain corner: its height, normal and colour.
struct TerrainCorner {
    bool known = false;
    Vec3 pos{}, normal{}, colour{};
};

// Step 4: the terrain grid, two triangles per kept cell, into `local`. A
// corner is shared by up to four cells; each is worked out once.
void build_terrain_grid(MeshBatch& local, uint64_t seed, IslandBiome biome, const BiomeIslandSizes& sz) {
    const int e = sz.terrain_half_extent_m;
    const float ef = static_cast<float>(e);
    const size_t side = static_cast<size_t>(e) + 1;
    std::vector<TerrainCorner> corners(side * side);
    const auto corner = [&](int i, int a) -> const TerrainCorner& {
        TerrainCorner& c = corners[static_cast<size_t>(a) * side + static_cast<size_t>(i)];
        if (c.known) return c;
        const float x = kIslandCell_m * static_cast<float>(i) - ef;
        const float z = kIslandCell_m * static_cast<float>(a) - ef;
        const float y = island_height(seed, biome, x, z);
        const float d = kIslandNormalStep_m;
        const float hxm = island_height(seed, biome, x - d, z), hxp = island_height(seed, biome, x + d, z);
        const float hzm = island_height(seed, biome, x, z - d), hzp = island_height(seed, biome, x, z + d);
        c.pos = {x, y, z};
        c.normal = normalize_or_zero(Vec3{hxm - hxp, 2.0f * d, hzm - hzp});
        c.colour = biome_island_ground_colour(biome, x, y, z);
        c.known = true;
        return c;
    };
    const float keep = sz.radius_m + kIslandKeepMargin_m;
    const bool cut_shaft = biome != IslandBiome::HomeFjord;
    const IslandShaftCut shaft = island_shaft_cut(biome);
    for (int a = 0; a < e; ++a) {
        const float zc = kIslandCell_m * static_cast<float>(a) - ef + 0.5f * kIslandCell_m;
        for (int i = 0; i < e; ++i) {
            const float xc = kIslandCell_m * static_cast<float>(i) - ef + 0.5f * kIslandCell_m;
            if (hypot_f(xc, zc) > keep) continue;
            if (cut_shaft && -shaft.half_width_m < xc && xc < shaft.half_width_m && shaft.z_lo < zc && zc < shaft.z_hi)
                continue;
            // A (x0, z0), B (x1, z0), C (x1, z1), D (x0, z1); (A, D, C) and
            // (A, C, B) are counter-clockwise seen from above.
            const TerrainCorner& ca = corner(i, a);
            const TerrainCorner& cb = corner(i + 1, a);
            const TerrainCorner& cc = corner(i + 1, a + 1);
            const TerrainCorner& cd = corner(i, a + 1);
            local.push_tri_n(ca.pos, ca.normal, ca.colour, cd.pos, cd.normal, cd.colour, cc.pos, cc.normal, cc.colour,
                             kIslandGroundMaterial);
            local.push_tri_n(ca.pos, ca.normal, ca.colour, cc.pos, cc.normal, cc.colour, cb.pos, cb.normal, cb.colour,
                             kIslandGroundMaterial);
        }
    }
}

// Step 8.2: the open-sea skirt, eight flat triangles filling the ring
// between the water square [-W, W]^2 and the square [-480, 480]^2.
void add_open_sea_skirt(MeshBatch& local, float w) {
    constexpr float s = kOpenSeaSkirt_m;
    const float y = kIslandWaterLevel_m;
    const Vec3 up{0.0f, 1.0f, 0.0f};
    const Vec3& c = kCoastalWaterColour;
    const float tris[8][3][2] = {
        {{-s, -s}, {-s, -w}, {s, -w}}, {{-s, -s}, {s, -w}, {s, -s}},  // south
        {{-s, w}, {-s, s}, {s, s}},    {{-s, w}, {s, s}, {s, w}},     // north
        {{-s, -w}, {-s, w}, {-w, w}},  {{-s, -w}, {-w, w}, {-w, -w}}, // west
        {{w, -w}, {w, w}, {s, w}},     {{w, -w}, {s, w}, {s, -w}},    // east
    };
    for (const auto& t : tris) {
        const Vec3 p0{t[0][0], y, t[0][1]}, p1{t[1][0], y, t[1][1]}, p2{t[2][0], y, t[2][1]};
        local.push_ocean_tri(p0, up, c, kOpenSeaDepth_m, kOpenSeaFloor_m, kOpenSeaDepth_m, p1, up, c, kOpenSeaDepth_m,
                             kOpenSeaFloor_m, kOpenSeaDepth_m, p2, up, c, kOpenSeaDepth_m, kOpenSeaFloor_m,
                             kOpenSeaDepth_m);
    }
}

}  // namespace

BiomeIslandSizes biome_island_sizes(IslandBiome biome) {
    const float r = island_biome_config(biome).radius;
    BiomeIslandSizes s;
    s.radius_m = r;
    s.terrain_half_extent_m = 2 * static_cast<int>(std::ceil((r + kIslandTerrainMargin_m) / 2.0f));
    s.water_half_extent_m = r + kIslandWaterMargin_m;
    return s;
}

IslandShaftCut island_shaft_cut(IslandBiome biome) {
    // 8 columns by 10 rows around the trail's landing end.
    const float base = 2.0f * std::floor(island_biome_config(biome).trail_start_z / 2.0f);
    IslandShaftCut c;
    c.z_lo = base - 16.0f;
    c.z_hi = base + 4.0f;
    return c;
}

Vec3 biome_island_ground_colour(IslandBiome biome, float x, float y, float z) {
    const IslandBiome row = biome_row(biome);
    const IslandGroundPalette& pal = kIslandGroundPalette[static_cast<int>(row)];
    const IslandBiomeConfig& cfg = island_biome_config(row);
    // 1. Low to high ground by height; 2. the beach.
    const float s = clampf(y / std::max(cfg.relief, kIslandMinPeak_m), 0.0f, 1.0f);
    Vec3 c = pal.low + (pal.high - pal.low) * s;
    if (y < kIslandBeachTop_m) {
        const float u = clampf(y / kIslandBeachTop_m, 0.0f, 1.0f);
        c = kIslandSand + (c - kIslandSand) * u;
    }
    // 3. The trail's centre line at this z; 4. its blend.
    float trail_x = 0.0f;
    if (row == IslandBiome::HomeFjord) {
        const float th = kPi * clampf((kHomeTrailStartZ - z) / kHomeTrailLength_m, 0.0f, 1.0f);
        trail_x = kHomeTrailSwing_m * sin_f(th) * sin_f(kHomeTrailWaves * th);
    } else {
        const float th = kPi * clampf((cfg.trail_end_z - z) / (cfg.trail_end_z - cfg.trail_start_z), 0.0f, 1.0f);
        trail_x = kTrailSwing_m * sin_f(th) * sin_f(kTrailWaves * th);
    }
    const float k = clampf((std::fabs(x - trail_x) - kTrailFadeOuter_m) / kTrailFadeSpan_m, 0.0f, 1.0f);
    const float w = kTrailWeight * k * k * (3.0f - 2.0f * k);
    return c + (pal.trail - c) * w;
}

float biome_island_seabed(uint64_t seed, IslandBiome biome, float half_extent, float x, float z) {
    const float y = island_height(seed, biome, x, z);
    const float edge = std::max(std::fabs(x), std::fabs(z)) / std::max(half_extent, 1.0f);
    const float e = clampf((edge - kIslandSeabedFadeStart) / kIslandSeabedFadeSpan, 0.0f, 1.0f);
    return y + (kOpenSeaFloor_m - y) * (e * e * (3.0f - 2.0f * e));
}

Vec3 island_cave_mouth(uint64_t seed, IslandBiome biome) {
    const IslandBiome b = biome_row(biome);
    if (b == IslandBiome::HomeFjord) return kHomeCaveMouth;
    // One height per island, kept per thread: a second build samples none.
    static thread_local struct {
        bool valid = false;
        uint64_t seed = 0;
        IslandBiome biome{};
        Vec3 mouth;
    } s_mouth;
    if (!s_mouth.valid || s_mouth.seed != seed || s_mouth.biome != b) {
        const float z = island_biome_config(b).trail_start_z;
        s_mouth.mouth = {0.0f, island_height(seed, b, 0.0f, z), z};
        s_mouth.seed = seed, s_mouth.biome = b, s_mouth.valid = true;
    }
    return s_mouth.mouth;
}

Vec3 biome_island_high_ground(IslandBiome biome) {
    return kIslandGroundPalette[static_cast<int>(biome_row(biome))].high;
}

// Steps 10-13: the dock and its ladder, the sea cavern, the settlement's
// buildings (each with its live record when the batch has one of its id),
// the scatter, the hillside cave mouth and the resource nodes. Each builder
// keeps or drops its pieces by the batch's filter.
void add_biome_island_dressing(MeshBatch& b, uint64_t seed, IslandBiome biome, const std::vector<ResourceNodeNet>& nodes,
                               float time) {
    const IslandBiomeConfig& cfg = island_biome_config(biome);
    b.add_landmark_mesh_asset(procgen::biome_island_dock_landmarks(biome), Vec3{});
    const float ladder_z = cfg.trail_end_z + kDockLadderBeyondTrail_m;
    b.add_climbable_ladder({kDockLadderX_m, kDockLadderFootY_m, ladder_z}, {kDockLadderX_m, kDockLadderTopY_m, ladder_z},
                           {-1.0f, 0.0f, 0.0f}, kDockLadderWidth_m, false);
    b.add_waterfall_sea_cavern(biome, Vec3{}, time);
    static thread_local SettlementCache s_settlements;
    const std::vector<procgen::BuildingSpec>& specs = cached_biome_island_buildings(s_settlements, seed, biome);
    for (size_t i = 0; i < specs.size(); ++i) {
        procgen::BuildingSpec spec = specs[i];
        spec.anim_time = time;
        const DestructibleBuildingNet* record = island_building_record(b.destructible_buildings, i);
        b.emit_destructible_building_with_vfx(spec, record, ArenaId::BiomeIsland, biome, seed, time);
    }
    b.scatter_island_instances(biome, seed);
    b.add_hillside_cave_mouth(island_cave_mouth(seed, biome), biome, time);
    for (const ResourceNodeNet& n : nodes) b.add_resource_node(n, time);
}

const DestructibleBuildingNet* island_building_record(const std::vector<DestructibleBuildingNet>* records, size_t index) {
    if (records == nullptr) return nullptr;
    for (const DestructibleBuildingNet& r : *records)
        if (static_cast<size_t>(r.id) == index + 1) return &r;
    return nullptr;
}

void MeshBatch::add_biome_island(const ProcgenDesc& desc, const std::vector<ResourceNodeNet>& nodes, float time) {
    add_biome_island_ground(desc, time);
    // 10-13. The island's dressing.
    const IslandBiome biome = static_cast<IslandBiome>(desc.palette % kBiomeRows);
    add_biome_island_dressing(*this, island_effective_seed(desc.seed, biome), biome, nodes, time);
}

void MeshBatch::add_biome_island_ground(const ProcgenDesc& desc, float time) {
    // 1. Set-up.
    const IslandBiome biome = static_cast<IslandBiome>(desc.palette % kBiomeRows);
    const uint64_t seed = island_effective_seed(desc.seed, biome);
    const BiomeIslandSizes sz = biome_island_sizes(biome);

    // 2-6. The terrain, when the filter keeps a static piece now.
    static BiomeTerrainCache s_terrain_cache;
    if (filter_accepts()) {
        BiomeTerrainCache& tc = s_terrain_cache;
        if (!tc.valid || tc.seed != seed || tc.biome != biome || tc.extent != sz.terrain_half_extent_m) {
            MeshBatch local;
            build_terrain_grid(local, seed, biome, sz);
            // 5: the cave under the shaft, away from the home fjord.
            if (biome != IslandBiome::HomeFjord)
                convert_subterranean_cave_verts(cached_island_subterranean_mesh(seed, biome), local.vertices, Vec3{});
            const float ef = static_cast<float>(sz.terrain_half_extent_m);
            tc.chunks = partition_mesh_into_spatial_chunks(local.vertices, -ef, ef, -ef, ef, kIslandChunksPerSide);
            tc.seed = seed, tc.biome = biome, tc.extent = sz.terrain_half_extent_m;
            tc.valid = true;
        }
        for (const SpatialMeshChunk& c : tc.chunks) append_cached_range(c.vertices, c.center, c.radius, false, false);
    }

    // 7. The continent closing the horizon.
    add_horizon_vista_ring();

    // 8. The coastal water and the open-sea skirt.
    static BiomeCoastalWaterCache s_water_cache;
    BiomeCoastalWaterCache& wc = s_water_cache;
    const float w = sz.water_half_extent_m;
    if (filter_accepts() && (!wc.valid || wc.seed != seed || wc.biome != biome || wc.extent != w)) {
        MeshBatch local;
        local.add_coastal_water_grid(kIslandWaterLevel_m, w, kIslandWaterCells, [&](float x, float z) {
            return biome_island_seabed(seed, biome, w, x, z);
        }, kCoastalWaterColour);
        add_open_sea_skirt(local, w);
        wc.vertices = std::move(local.vertices);
        wc.seed = seed, wc.biome = biome, wc.extent = w;
        wc.valid = true;
    }
    if (wc.valid && wc.seed == seed && wc.biome == biome && wc.extent == w)
        append_cached_range(wc.vertices, {0.0f, kIslandWaterLevel_m, 0.0f}, kIslandWaterRadius_m, true, false);

    // 9. The fire biome's lava strip, a dynamic piece.
    if (biome == IslandBiome::Fire) {
        ++dynamic_scope_depth;
        const float v = kLavaPulseBase + kLavaPulseSwing * sin_f(kLavaPulseRate * time);
        const float y = island_height(seed, IslandBiome::Fire, 0.0f, 0.0f) + kLavaStripLift_m;
        add_box(Transform{{0.0f, y, 0.0f}, Quat{}}, kLavaStripHalf_m, kLavaTint * v, true, kGlowMaterial);
        --dynamic_scope_depth;
    }

}

}  // namespace tw
