#pragma once
// The home island (biome 0): one fixed heightfield of smooth noise with
// hand-placed set pieces stamped over it in a fixed order, its cobblestone
// road network, road-or-plaza weight, road sprint bonus and paving sites.
#include <array>
#include <cstdint>

#include "shared/base/ids.h"
#include "shared/base/math.h"
#include "shared/world/spline.h"

namespace tw {

// Fixed noise seeds of the home heightfield.
inline constexpr uint64_t kStarterOutlineSeed = 0x7E14201ull;
inline constexpr uint64_t kStarterBroadSeed = 0x7E14202ull;
inline constexpr uint64_t kStarterFineSeed = 0x7E14203ull;
inline constexpr uint64_t kStarterBarrowSeed = 0x86B4AA00D00D0001ull;

// Main road control points (step 0.85) and the forest cave spur (step 0.7),
// which leaves the main road at its eighth point and ends at the upper mouth
// of the forest spiral tunnel.
inline constexpr std::array<Vec3, 10> kStarterRoadCtrl{{
    {-54.0f, 34.0f, -25.0f}, {-34.0f, 26.8f, -31.0f}, {-24.0f, 20.4f, -18.0f},
    {-11.5f, 14.6f, -9.5f},  {4.0f, 9.5f, 1.5f},      {16.0f, 9.5f, 17.5f},
    {32.5f, 6.4f, 24.0f},    {16.5f, 7.6f, 38.5f},    {5.0f, 0.8f, 52.5f},
    {4.4f, 0.8f, 64.5f}}};
inline constexpr std::array<Vec3, 4> kStarterRoadSpur{{
    {16.5f, 7.6f, 38.5f}, {6.5f, 10.6f, 39.4f}, {-1.2f, 13.35f, 38.4f}, {-4.2f, 13.6f, 38.0f}}};

// One record of the barrow spur lane.
struct BarrowSpurPoint {
    float x = 0.0f;
    float z = 0.0f;
    float wear = 0.0f;          // paving wear handed to the renderer, 0..1
    float half_width_m = 0.0f;  // lane half width
};
inline constexpr std::array<BarrowSpurPoint, 6> kBarrowSpur{{
    {6.8f, -4.5f, 0.1f, 2.45f},  {5.2f, -13.5f, 0.45f, 2.35f}, {2.8f, -24.5f, 0.78f, 2.25f},
    {0.5f, -36.5f, 0.92f, 2.15f}, {4.2f, -54.0f, 0.94f, 2.1f},  {10.5f, -78.0f, 0.95f, 2.05f}}};

// Answer of the paving-stone site query.
struct RoadPaverSite {
    uint8_t on_paving = 0;      // 1 on a paved surface
    uint8_t is_plaza = 0;       // 1 for a plaza rather than a road
    float wear = 0.08f;         // surface wear for the paving renderer
    float lateral = 0.0f;       // signed offset across a road, or distance from the mid-hill plaza centre
    float half_width = 2.6f;    // road half width or plaza radius, metres
    float heading = 0.0f;       // road direction atan2(dx, dz), radians
};

// Main road and forest cave spur, each built once on first use.
const procgen::CatmullRomSpline3D& starter_newbie_road_spline();
const procgen::CatmullRomSpline3D& starter_forest_cave_spur_spline();

// Terrain height of the home island at any point (meshes call it at vertices).
float sample_starter_vertex_height(float x, float z);
// Height of the home island's 2 m triangle mesh at (x, z).
float sample_starter_island_height(float x, float z);
// Unit normal by central differences of the vertex height (step 1 m).
Vec3 sample_starter_island_normal(float x, float z);
// Plan distance to the nearest road of the two splines; road_y gets its height.
float evaluate_starter_cobblestone_road(float x, float z, float& road_y);
// How much (x, z) is road or plaza, 0..1.
float starter_island_road_or_plaza_weight(float x, float z);
// Sprint bonus weight of a road under a body at p, 0..1.
float overland_road_sprint_weight(ArenaId arena, IslandBiome biome, const Vec3& p);
// Paving-stone site at (x, z).
RoadPaverSite evaluate_starter_road_paver_site(float x, float z);

// The road blends skip the road query where (x, z) is certainly farther than
// dist from both road splines; false only then.
bool starter_road_may_be_within(float x, float z, float dist);

}  // namespace tw
