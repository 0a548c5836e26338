// The signed distance fields of an island's underground spaces and the terms
// they are built from (negative in the open, positive in rock): the terrain
// term over the terrain mesh's own triangles, the smooth union, the arched
// tunnel profile, the rounded floor, the region blend that hands the terrain
// over to a cave inside a rectangle, and the ridged rock displacement.
#pragma once

#include "client/shapes/rock_noise.h"
#include "shared/base/ids.h"
#include "shared/base/math.h"
#include "shared/world/spline.h"

#include <cstdint>

namespace tw {

namespace procgen {

// Where a biome island's underground spaces lie (see island_subterranean.h).
struct BiomeIslandSubterraneanSpec {
    IslandBiome biome = IslandBiome::HomeFjord;
    uint64_t seed = 0;  // the effective seed
    Vec3 mouth{};       // the hillside tunnel mouth on the terrain
    float region_min_x = 0, region_max_x = 0, region_min_z = 0, region_max_z = 0;
    CatmullRomSpline3D mouth_tunnel;
    CatmullRomSpline3D sea_tunnel;  // empty on the home island
    Vec3 cavern_centre{};
    float cavern_radius = 0, low_half_width = 0, tall_half_width = 0, tunnel_y = 0, tall_roof_y = 0, low_roof_y = 0;
    float ledge_y = 0;  // for the cavern's set pieces; the fields do not read it
};

}  // namespace procgen

// The values a waterfall sea cavern is built from.
struct WaterfallCavernParams {
    uint8_t enabled = 0;
    float centre_z = 0, tunnel_start_x = 0, shore_x = 0, centre_x = 0;
    float low_half_width = 0, tall_half_width = 0, cavern_radius = 0;
    float tunnel_y = 0, tall_roof_y = 0, low_roof_y = 0, ledge_y = 0;
};

WaterfallCavernParams home_waterfall_params();
WaterfallCavernParams biome_waterfall_params(IslandBiome biome);

namespace subterranean {

// The terrain whose height the terrain term reads: the home island's vertex
// heights, or a biome island's from its effective seed.
struct TerrainSource {
    bool home = true;
    uint64_t seed = 0;
    IslandBiome biome = IslandBiome::HomeFjord;
};

// The terrain mesh's height at (x, z) from its 2 m triangles.
float terrain_height(const TerrainSource& src, float x, float z);
inline float terrain_term(const TerrainSource& src, const Vec3& p) { return terrain_height(src, p.x, p.z) - p.y; }

float smoothstep_clamped(float t);  // s(clamp(t, 0, 1))
float smooth_union(float a, float b, float k);
float arched_profile(float a, float u, float w, float hs, float r);
float floored(float t, float u, float w, float a);
struct Rect {
    float min_x = 0, max_x = 0, min_z = 0, max_z = 0;
};
float region_blend(const Vec3& p, const Rect& rect, float edge, float ramp, float kmax, float terrain, float cave);
float rock_displacement(const procgen::ProcRockNoise3D& noise, const Vec3& p, float fm, float amp);

// What every field of one generation shares.
struct FieldContext {
    uint64_t seed = 0;  // effective
    IslandBiome biome = IslandBiome::HomeFjord;
    TerrainSource terrain;
    const procgen::ProcRockNoise3D* noise = nullptr;
    const procgen::BiomeIslandSubterraneanSpec* spec = nullptr;  // biome islands
    WaterfallCavernParams cavern;
};

float hillside_tunnel_field(const FieldContext& c, const Vec3& p);
float waterfall_cavern_field(const FieldContext& c, const Vec3& p);
float home_hillside_field(const FieldContext& c, const Vec3& p);
float spiral_tunnel_field(const FieldContext& c, const Vec3& p);
float home_cove_field(const FieldContext& c, const Vec3& p);
float cove_cavern_field(const FieldContext& c, const Vec3& p);

Vec3 home_hillside_color(const FieldContext& c, const Vec3& p, const Vec3& n);
Vec3 home_cove_color(const FieldContext& c, const Vec3& p, const Vec3& n);
Vec3 hillside_color(const FieldContext& c, const Vec3& p, const Vec3& n);
Vec3 waterfall_cavern_color(const FieldContext& c, const Vec3& p, const Vec3& n);

}  // namespace subterranean

}  // namespace tw
