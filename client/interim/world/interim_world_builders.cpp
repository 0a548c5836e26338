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

bool same_box(const ArenaBox& a, const ArenaBox& b) {
    return a.center == b.center && a.half_extents == b.half_extents && a.rotation == b.rotation;
}

}  // namespace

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
    // A biome island's ground is the real island builder's (the world
    // passes call it); the hub keeps the interim height field.
    if (arena == ArenaId::GraveyardHub) interim_add_terrain(b, arena);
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
