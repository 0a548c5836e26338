/*
 * Answers ground questions for each arena by testing hand-placed rectangles, strips and ellipses
 * first and falling back to a lattice height, a support floor or a constant. The first matching
 * test returns, so the order of the tests decides the result where areas overlap or where only
 * some heights count. The hub rules are shared: the open ocean uses the hub's mount ground inside
 * a fixed distance from the origin. The functions here hold no state of their own.
 */
#include "shared/scene/ground_queries.h"

#include <cmath>

#include "shared/collision/procgen_layout.h"
#include "shared/scene/arena_floor.h"
#include "shared/world/great_isle.h"
#include "shared/world/lattice_vertex_cache.h"
#include "shared/scene/ocean_floor.h"
#include "shared/world/terrain_noise.h"

namespace tw {
namespace {

inline bool in_box(float x, float z, float x0, float x1, float z0, float z1) {
    return x >= x0 && x <= x1 && z >= z0 && z <= z1;
}

// Below -1.8 the ramps and the step are ignored, so a mount under them gets the support floor. The
// first ramp and the step overlap between x 6.8 and 6.85, where the ramp wins because it is tested
// first.
float hub_mount_ground(float x, float y, float z) {
    if (y < -1.8f) return support_floor_y(x, z, y, nullptr, false);
    if (in_box(x, z, 2.0f, 6.85f, 65.0f, 85.15f)) return ocean_detail::harbour_ramp_floor(z);
    if (in_box(x, z, 6.8f, 9.65f, 73.8f, 78.85f)) return 0.02f;
    if (in_box(x, z, 17.2f, 20.15f, 65.0f, 84.5f)) return ocean_detail::harbour_ramp_floor(z);
    return support_floor_y(x, z, y, nullptr, false);
}

// The six caverns under the hub's terrain: x0, x1, z0, z1.
constexpr float kHubCaverns[6][4] = {
    {-108.0f, -76.0f, 48.0f, 65.5f}, {-72.2f, -67.3f, 23.3f, 34.7f}, {-84.8f, -73.2f, 49.2f, 62.0f},
    {-50.0f, -45.6f, 28.5f, 39.5f},  {-85.5f, -50.0f, 61.5f, 66.0f}, {-72.5f, -63.5f, 59.5f, 65.0f},
};

bool hub_continuous(float x, float y, float z) {
    if (std::fabs(x + 72.0f) <= 1.65f && std::fabs(z + 9.5f) <= 1.65f) return false;
    const float h = starter_lattice_height(x, z);
    // More than 1.85 under the terrain only the caverns break continuity, and structures above no
    // longer matter. With h = 5 and y = 3 the limit is 3.15, so the pier and colosseum tests are
    // never reached.
    if (y < h - 1.85f) {
        for (const auto& c : kHubCaverns) {
            if (in_box(x, z, c[0], c[1], c[2], c[3])) return false;
        }
        return true;
    }
    if (in_box(x, z, 7.8f, 24.2f, -8.6f, -5.2f)) return false;        // the ring's stair block
    if (in_box(x, z, 1.35f, 10.25f, 64.8f, 90.8f)) return false;      // pier A
    if (in_box(x, z, 17.1f, 20.25f, 64.8f, 84.7f)) return false;      // pier B
    const float ex = (x - 68.0f) / 38.5f;
    const float ez = (z - 24.0f) / 26.7f;
    if (ex * ex + ez * ez <= 1.0f) return false;                      // the colosseum
    if (x <= -91.8f && z >= -54.0f && z <= 12.0f) return false;
    if (x <= -116.2f && std::fabs(z - 34.0f) <= 15.5f) return false;
    return true;
}

}  // namespace

float StudioIslandPreviewState::sample_height(float x, float z) const {
    const int64_t n = resolution;
    // The product is taken in 64 bits so that a large resolution cannot overflow, and n of at
    // least 2 guarantees that each sample used below has a neighbour.
    if (!active || n <= 1 || static_cast<uint64_t>(heights.size()) < static_cast<uint64_t>(n) * static_cast<uint64_t>(n)) {
        return -2.5f;
    }
    // The lower bound of 10 also keeps the division below from meeting a zero extent.
    const float e = half_extent > 10.0f ? half_extent : 10.0f;
    const float span = static_cast<float>(n - 1);
    // Maps -e..e onto sample positions 0..n-1, holding points outside at the edge. With e = 100, n
    // = 5 and x = 50 this gives 0.75 * 4 = 3.
    const float u = clamp01(x / e * 0.5f + 0.5f) * span;
    const float v = clamp01(z / e * 0.5f + 0.5f) * span;
    int64_t i = static_cast<int64_t>(u);
    int64_t j = static_cast<int64_t>(v);
    // On the far edge u equals n - 1, and i + 1 would leave the row. Stepping back one cell makes
    // fx 1, which still yields the last sample.
    if (i > n - 2) i = n - 2;
    if (j > n - 2) j = n - 2;
    const float fx = u - static_cast<float>(i);
    const float fz = v - static_cast<float>(j);
    const size_t row0 = static_cast<size_t>(j * n);
    const size_t row1 = static_cast<size_t>((j + 1) * n);
    const float h00 = heights[row0 + static_cast<size_t>(i)];
    const float h10 = heights[row0 + static_cast<size_t>(i) + 1];
    const float h01 = heights[row1 + static_cast<size_t>(i)];
    const float h11 = heights[row1 + static_cast<size_t>(i) + 1];
    const float a = h00 + (h10 - h00) * fx;
    const float b = h01 + (h11 - h01) * fx;
    return a + (b - a) * fz;
}

float sample_mount_ground_y(ArenaId arena, IslandBiome biome, uint64_t seed, float x, float z, float y) {
    switch (arena) {
        case ArenaId::BiomeIsland: {
            const float b = island_biome_config(biome).trail_end_z;
            if (std::fabs(x) <= 2.75f && y >= -1.4f && z >= b - 12.0f && z <= b + 10.5f) return 0.65f;
            // A fixed nonzero seed (not the biome default) when none is given.
            const uint64_t s = seed != 0 ? seed : 0x86B4AA00D00D0001ull;
            return sample_lattice_2m([&](float vx, float vz) { return island_vertex_height_cached(s, biome, vx, vz); }, x,
                                     z);
        }
        case ArenaId::OpenOcean:
            if (hypot_f(x, z) > 355.0f) return -18.0f;
            return hub_mount_ground(x, y, z);
        case ArenaId::GraveyardHub:
            return hub_mount_ground(x, y, z);
        default:
            return 0.0f;
    }
}

bool is_continuous_heightmap_terrain(ArenaId arena, IslandBiome biome, float x, float z, float y) {
    if (arena == ArenaId::GraveyardHub) return hub_continuous(x, y, z);
    if (arena != ArenaId::BiomeIsland) return false;
    const IslandBiomeConfig& row = island_biome_config(biome);
    const float b = row.trail_end_z;
    // This rectangle encloses the flat 0.65 strip of sample_mount_ground_y with a margin: for b =
    // 100 it spans z 87.8 to 111.85 against 88 to 110.5.
    if (std::fabs(x) <= 3.0f && z >= b - 12.2f && z <= b + 11.85f) return false;  // the dock
    if (biome == IslandBiome::HomeFjord) return true;
    // The waterfall cavern mouth.
    if (std::fabs(x - (13.0f - 0.6f * row.radius)) <= 3.0f && std::fabs(z - 18.0f) <= 6.2f) return false;
    return true;
}

float sample_island_rts_terrain_height(const ProcgenLayout* layout, ArenaId arena, float x, float z) {
    if (arena == ArenaId::GraveyardHub) return starter_lattice_height(x, z);
    if (arena != ArenaId::GuildFortress && arena != ArenaId::PersonalIsland) return -2.0f;
    float h = 0.0f;
    // Fails only for a layout without volumes. When volumes exist but none covers the point, it
    // succeeds with -2, so the disc below serves only a null or empty layout.
    if (layout != nullptr && ground_detail::layout_rts_height(*layout, x, z, h)) return h;
    return hypot_f(x, z - 2.0f) <= 32.0f ? 0.0f : -2.0f;
}

Vec3 hillside_cave_mouth_pos(uint64_t seed, IslandBiome biome) {
    if (biome == IslandBiome::HomeFjord) return Vec3{-6.0f, 13.6f, 38.0f};  // the spiral tunnel's top
    const float z = island_biome_config(biome).trail_start_z;
    return Vec3{0.0f, sample_island_height(seed, biome, 0.0f, z), z};
}

}  // namespace tw
