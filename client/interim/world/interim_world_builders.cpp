// Interim world builders of the frame batch (see interim_world_builders.h).
#include "client/interim/world/interim_world_builders.h"

#include "client/world/client_camera.h"
#include "client/world/world_buildings.h"
#include "shared/collision/arena_static_boxes.h"
#include "shared/scene/arena_floor.h"
#include "shared/world/great_isle.h"
#include "shared/world/terrain_noise.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

constexpr Vec3 kGrass{0.23f, 0.36f, 0.15f};
constexpr Vec3 kRock{0.42f, 0.40f, 0.37f};
constexpr Vec3 kSand{0.62f, 0.56f, 0.42f};
constexpr Vec3 kSeabed{0.10f, 0.20f, 0.30f};
constexpr float kSteepNormalY = 0.78f;
constexpr float kShoreHeight_m = 0.6f;

Vec3 terrain_colour(float h, float normal_y) {
    if (h < 0.0f) return kSeabed;
    if (h < kShoreHeight_m) return kSand;
    return normal_y < kSteepNormalY ? kRock : kGrass;
}

// A biome island's ground: cells of this size inside the island's radius
// plus a margin, cut into this many chunks per side, each corner's normal
// from heights this far to either side.
constexpr float kIslandCell_m = 4.0f;
constexpr float kIslandMargin_m = 31.0f;
constexpr int kIslandChunksPerSide = 6;
constexpr float kIslandNormalStep_m = 0.85f;

struct IslandGroundPalette {
    Vec3 low, high, trail;
};
constexpr IslandGroundPalette kIslandGroundPalette[5] = {
    {{0.18f, 0.23f, 0.16f}, {0.34f, 0.33f, 0.31f}, {0.26f, 0.22f, 0.17f}},
    {{0.18f, 0.23f, 0.16f}, {0.34f, 0.33f, 0.31f}, {0.26f, 0.22f, 0.17f}},
    {{0.20f, 0.27f, 0.25f}, {0.38f, 0.42f, 0.44f}, {0.30f, 0.31f, 0.30f}},
    {{0.20f, 0.16f, 0.15f}, {0.30f, 0.22f, 0.18f}, {0.16f, 0.14f, 0.14f}},
    {{0.18f, 0.16f, 0.24f}, {0.28f, 0.24f, 0.38f}, {0.22f, 0.20f, 0.28f}},
};
constexpr Vec3 kIslandSand{0.34f, 0.30f, 0.24f};
constexpr float kIslandBeachTop_m = 0.75f;
constexpr float kIslandMinPeak_m = 4.0f;

bool same_box(const ArenaBox& a, const ArenaBox& b) {
    return a.center == b.center && a.half_extents == b.half_extents && a.rotation == b.rotation;
}

}  // namespace

Vec3 biome_island_ground_colour(IslandBiome biome, float x, float y, float z) {
    const int row = static_cast<int>(biome) % 5;
    const IslandGroundPalette& pal = kIslandGroundPalette[row];
    const IslandBiomeConfig& cfg = island_biome_config(biome);
    // Low to high ground by height, then the beach.
    const float s = clampf(y / std::max(cfg.relief, kIslandMinPeak_m), 0.0f, 1.0f);
    Vec3 c = pal.low + (pal.high - pal.low) * s;
    if (y < kIslandBeachTop_m) c = kIslandSand + (c - kIslandSand) * clampf(y / kIslandBeachTop_m, 0.0f, 1.0f);
    // The trail's centre line at this z, and its blend (full within 1.5 m,
    // gone at 4.8 m).
    float trail_x = 0.0f;
    if (row == 0) {
        const float th = kPi * clampf((-18.2f - z) / 153.8f, 0.0f, 1.0f);
        trail_x = 11.5f * std::sin(th) * std::sin(1.5f * th);
    } else {
        const float span = cfg.trail_end_z - cfg.trail_start_z;
        const float th = std::fabs(span) > 1e-3f ? kPi * clampf((cfg.trail_end_z - z) / span, 0.0f, 1.0f) : 0.0f;
        trail_x = 12.0f * std::sin(th) * std::sin(1.85f * th);
    }
    const float k = clampf((std::fabs(x - trail_x) - 4.8f) / -3.3f, 0.0f, 1.0f);
    const float w = 0.78f * k * k * (3.0f - 2.0f * k);
    return c + (pal.trail - c) * w;
}

void interim_box(MeshBatch& b, const Vec3& centre, const Vec3& half, const Quat& rot, const Vec3& colour) {
    b.add_box(Transform{centre, rot}, half, colour, false, kInterimFlatMaterial);
}

void interim_close_range(MeshBatch& b, uint8_t late_surface, uint8_t sun_shadow_only) {
    b.open_late_surface = late_surface;
    b.open_sun_shadow_only = sun_shadow_only;
    b.flush_shadow_range(false, false);
}

void interim_corner_quad(MeshBatch& b, const Vec3 (&p)[4], const Vec3 (&n)[4], const Vec3 (&c)[4], float material) {
    b.push_tri_n(p[0], n[0], c[0], p[1], n[1], c[1], p[2], n[2], c[2], material);
    b.push_tri_n(p[0], n[0], c[0], p[2], n[2], c[2], p[3], n[3], c[3], material);
}

namespace {

void interim_add_terrain(MeshBatch& b, ArenaId arena) {
    const int cells = static_cast<int>(2.0f * kInterimTerrainHalf_m / kInterimTerrainCell_m);
    const int chunks = cells / kInterimTerrainChunkCells;
    const auto height = [arena](int i, int j) {
        const float x = -kInterimTerrainHalf_m + static_cast<float>(i) * kInterimTerrainCell_m;
        const float z = -kInterimTerrainHalf_m + static_cast<float>(j) * kInterimTerrainCell_m;
        const float h = arena_floor_height(arena, x, z);
        return std::isfinite(h) ? h : 0.0f;
    };
    std::vector<float> hs(static_cast<size_t>((cells + 1) * (cells + 1)));
    for (int j = 0; j <= cells; ++j)
        for (int i = 0; i <= cells; ++i) hs[static_cast<size_t>(j * (cells + 1) + i)] = height(i, j);
    const auto at = [&](int i, int j) {
        i = std::clamp(i, 0, cells), j = std::clamp(j, 0, cells);
        return hs[static_cast<size_t>(j * (cells + 1) + i)];
    };
    const auto point = [&](int i, int j) {
        return Vec3{-kInterimTerrainHalf_m + static_cast<float>(i) * kInterimTerrainCell_m, at(i, j),
                    -kInterimTerrainHalf_m + static_cast<float>(j) * kInterimTerrainCell_m};
    };
    const auto normal = [&](int i, int j) {
        const Vec3 n{at(i - 1, j) - at(i + 1, j), 2.0f * kInterimTerrainCell_m, at(i, j - 1) - at(i, j + 1)};
        return n / length(n);
    };
    for (int cj = 0; cj < chunks; ++cj)
        for (int ci = 0; ci < chunks; ++ci) {
            for (int j = cj * kInterimTerrainChunkCells; j < (cj + 1) * kInterimTerrainChunkCells; ++j)
                for (int i = ci * kInterimTerrainChunkCells; i < (ci + 1) * kInterimTerrainChunkCells; ++i) {
                    const int ci4[4][2] = {{i, j}, {i, j + 1}, {i + 1, j + 1}, {i + 1, j}};
                    Vec3 p[4], n[4], c[4];
                    for (int k = 0; k < 4; ++k) {
                        p[k] = point(ci4[k][0], ci4[k][1]);
                        n[k] = normal(ci4[k][0], ci4[k][1]);
                        c[k] = terrain_colour(p[k].y, n[k].y);
                    }
                    interim_corner_quad(b, p, n, c, kInterimFlatMaterial);
                }
            interim_close_range(b, 0, 1);
        }
}

void interim_add_biome_island_terrain(MeshBatch& b) {
    const IslandBiome biome = b.island_biome;
    const uint64_t seed = island_effective_seed(b.island_seed, biome);
    const float radius = island_biome_config(biome).radius;
    const float extent = 2.0f * std::ceil((radius + 16.0f) / 2.0f);
    const int cells = static_cast<int>(std::ceil(2.0f * extent / kIslandCell_m));
    const int n = cells + 1;
    const auto h = [&](float x, float z) {
        const float y = sample_island_height(seed, biome, x, z);
        return std::isfinite(y) ? y : 0.0f;
    };
    const auto coord = [&](int i) { return -extent + static_cast<float>(i) * kIslandCell_m; };
    // Each corner once: its height, normal and colour.
    std::vector<Vec3> pos(static_cast<size_t>(n * n)), nrm(pos.size()), col(pos.size());
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const float x = coord(i), z = coord(j);
            const size_t k = static_cast<size_t>(j * n + i);
            pos[k] = {x, h(x, z), z};
            const float d = kIslandNormalStep_m;
            nrm[k] = normalize_or_zero(Vec3{h(x - d, z) - h(x + d, z), 2.0f * d, h(x, z - d) - h(x, z + d)});
            col[k] = biome_island_ground_colour(biome, x, pos[k].y, z);
        }
    const int per_chunk = (cells + kIslandChunksPerSide - 1) / kIslandChunksPerSide;
    const float keep = radius + kIslandMargin_m;
    for (int cj = 0; cj < kIslandChunksPerSide; ++cj)
        for (int ci = 0; ci < kIslandChunksPerSide; ++ci) {
            for (int j = cj * per_chunk; j < std::min((cj + 1) * per_chunk, cells); ++j)
                for (int i = ci * per_chunk; i < std::min((ci + 1) * per_chunk, cells); ++i) {
                    const float xc = coord(i) + 0.5f * kIslandCell_m, zc = coord(j) + 0.5f * kIslandCell_m;
                    if (std::hypot(xc, zc) > keep) continue;
                    // Corners A (x0, z0), B (x1, z0), C (x1, z1), D (x0, z1);
                    // triangles (A, D, C) and (A, C, B), counter-clockwise from above.
                    const size_t ka = static_cast<size_t>(j * n + i), kb = ka + 1, kc = ka + static_cast<size_t>(n) + 1,
                                 kd = ka + static_cast<size_t>(n);
                    const Vec3 p[4] = {pos[ka], pos[kd], pos[kc], pos[kb]};
                    const Vec3 nr[4] = {nrm[ka], nrm[kd], nrm[kc], nrm[kb]};
                    const Vec3 cl[4] = {col[ka], col[kd], col[kc], col[kb]};
                    interim_corner_quad(b, p, nr, cl, kIslandGroundMaterial);
                }
            interim_close_range(b, 0, 0);
        }
}

}  // namespace

void interim_add_boxes(MeshBatch& b, const std::vector<ArenaBox>& boxes) {
    constexpr size_t kBoxesPerRange = 24;
    size_t in_range = 0;
    for (const ArenaBox& box : boxes) {
        interim_box(b, box.center, box.half_extents, box.rotation, box.color);
        if (++in_range == kBoxesPerRange) {
            interim_close_range(b, 0, 0);
            in_range = 0;
        }
    }
    interim_close_range(b, 0, 0);
}

void interim_add_arena_courtyard(MeshBatch& b, ArenaId arena) {
    const CachePassMode m = b.cache_pass_mode;
    if (m == CachePassMode::StaticAndBuildingsCached) return;
    std::vector<ArenaBox> fixed, buildings;
    split_arena_boxes(arena, fixed, buildings, b.island_biome, b.island_seed);
    const bool live = live_building_arena(arena);
    const auto add_buildings = [&] {
        if (live) add_live_buildings(b, arena);
        else interim_add_boxes(b, buildings);
    };
    if (m == CachePassMode::BuildBuildings) {
        add_buildings();
        return;
    }
    if (arena == ArenaId::BiomeIsland) interim_add_biome_island_terrain(b);
    else if (arena == ArenaId::GraveyardHub) interim_add_terrain(b, arena);
    interim_add_boxes(b, fixed);
    if (m == CachePassMode::EmitAll) add_buildings();
}

bool live_building_arena(ArenaId arena) {
    return arena == ArenaId::GraveyardHub || arena == ArenaId::BiomeIsland || arena == ArenaId::GuildFortress ||
           arena == ArenaId::PersonalIsland;
}

void split_arena_boxes(ArenaId arena, std::vector<ArenaBox>& fixed, std::vector<ArenaBox>& buildings,
                       IslandBiome biome, uint64_t seed) {
    const uint64_t own_seed = island_effective_seed(seed, biome);
    fixed = build_arena_static_boxes_ext(arena, biome, own_seed, false);
    buildings.clear();
    for (const ArenaBox& b : build_arena_static_boxes_ext(arena, biome, own_seed, true)) {
        const bool in_fixed = std::any_of(fixed.begin(), fixed.end(), [&](const ArenaBox& f) { return same_box(f, b); });
        if (!in_fixed) buildings.push_back(b);
    }
}

}  // namespace tw
