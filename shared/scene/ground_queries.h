#pragma once
// Ground queries that differ from the general support floor in a detail that
// matters to their caller: the ground under a skeletal mount, whether the
// ground is the arena's continuous height field, the strategy view's terrain
// height, the island studio preview's height and the hillside cave mouth.
// Pure functions, callable from any thread.
#include <cstdint>
#include <vector>

#include "shared/base/ids.h"
#include "shared/base/math.h"
#include "shared/collision/procgen_layout.h"

namespace tw {

struct ProcgenLayout;

// The client's island preview height field; the island studio fills it.
struct StudioIslandPreviewState {
    bool active = false;
    float half_extent = 0.0f;   // metres from the centre to an edge
    int32_t resolution = 0;     // N samples per row
    std::vector<float> heights; // row-major: z rows of N samples along x
    int32_t biome = 0;          // the island's biome, for the preview's palette

    // Bilinear height at (x, z); -2.5 when inactive, N <= 1 or fewer than N^2 heights.
    float sample_height(float x, float z) const;
};

// The ground under a mount at (x, z) near height y: the harbour's two ramps
// and the low step beside them count as solid. Arenas without a rule give 0.
float sample_mount_ground_y(ArenaId arena, IslandBiome biome, uint64_t seed, float x, float z, float y);

// Whether the ground under (x, z) at height y is the arena's continuous
// terrain height field, so a mover may follow the terrain directly.
bool is_continuous_heightmap_terrain(ArenaId arena, IslandBiome biome, float x, float z, float y);

// Terrain height of the client's strategy view; layout may be null.
float sample_island_rts_terrain_height(const ProcgenLayout* layout, ArenaId arena, float x, float z);

// An island's hillside cave mouth (the minimap's quest waypoint).
Vec3 hillside_cave_mouth_pos(uint64_t seed, IslandBiome biome);

namespace ground_detail {

// The strategy view's walkable-volume height over (x, z); false when the
// layout has no volumes. Templated over the layout so that tests may hand it
// a small record with the same members.
template <class Layout>
bool layout_rts_height(const Layout& layout, float x, float z, float& out) {
    if (layout.volumes.empty()) return false;
    float best = -30.0f;
    for (const auto& v : layout.volumes) {
        if (v.walkable != 1) continue;
        if (v.chamber_id < layout.chambers.size()) {
            const auto& ch = layout.chambers[v.chamber_id];
            if ((ch.has_skylight & kChamberOpenToSky) == 0 && ch.floor_y < -1.5f) continue;  // closed, below the sea
        }
        const float ox = x - v.center.x;
        const float oz = z - v.center.z;
        if (v.is_ramp == 1) {
            const float along = ox * v.ramp_dir.x + oz * v.ramp_dir.z;
            const float across = oz * v.ramp_dir.x - ox * v.ramp_dir.z;
            const float half_len = v.ramp_length / 2.0f;
            if (!(std::fabs(along) <= half_len + 0.2f && std::fabs(across) <= v.half_extents.x + 0.2f)) continue;
            const float len = v.ramp_length > 0.25f ? v.ramp_length : 0.25f;
            float t = (along + half_len) / len;
            t = t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
            const float h = v.ramp_low_y + t * (v.ramp_high_y - v.ramp_low_y);
            if (h > best) best = h;
        } else {
            const Vec3 local = v.rotation.conjugate().rotate(Vec3{ox, 0.0f, oz});
            if (!(std::fabs(local.x) <= v.half_extents.x + 0.25f && std::fabs(local.z) <= v.half_extents.z + 0.25f)) {
                continue;
            }
            const float h = v.center.y + v.half_extents.y;
            if (h > -1.5f && h > best) best = h;
        }
    }
    out = best > -10.0f ? best : -2.0f;
    return true;
}

}  // namespace ground_detail
}  // namespace tw
