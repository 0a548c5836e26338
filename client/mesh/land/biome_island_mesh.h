// The biome island's ground and coast (MeshBatch::add_biome_island): the
// terrain with its beach and trail colours, cut into culled chunks, the
// coastal water with the open-sea skirt around it, and the fire biome's
// glowing lava strip. Terrain and water are built once per key into
// one-entry caches and enter every batch as prebuilt ranges.
#pragma once

#include "client/mesh/batch/mesh_batch.h"
#include "shared/base/ids.h"
#include "shared/base/math.h"

#include <atomic>
#include <cstdint>

namespace tw {

// Terrain cells are 2 m squares; the terrain reaches 16 m past the island
// radius (rounded up to whole cells) and keeps cells within 31 m of it.
constexpr float kIslandCell_m = 2.0f;
constexpr float kIslandTerrainMargin_m = 16.0f;
constexpr float kIslandKeepMargin_m = 31.0f;
// Each corner's normal from heights this far to either side.
constexpr float kIslandNormalStep_m = 0.85f;
// The terrain is cut into this many chunks per side.
constexpr int kIslandChunksPerSide = 6;
// The ground's material: the island terrain band with occlusion 0.94.
constexpr float kIslandGroundMaterial = 14.94f;
// The beach blends sand in below this height; the height ramp never
// divides by a peak lower than this.
constexpr float kIslandBeachTop_m = 0.75f;
constexpr float kIslandMinPeak_m = 4.0f;
constexpr Vec3 kIslandSand{0.34f, 0.30f, 0.24f};

// The coast: water 75 m past the radius, 62 cells a side at -0.35 m, and
// the open-sea skirt out to 480 m over a seabed of -28 m.
constexpr float kIslandWaterMargin_m = 75.0f;
constexpr int kIslandWaterCells = 62;
constexpr float kIslandWaterLevel_m = -0.35f;
constexpr float kOpenSeaSkirt_m = 480.0f;
constexpr float kOpenSeaFloor_m = -28.0f;
constexpr float kIslandWaterRadius_m = 680.0f;
// The seabed fade towards the water square's edge: from 0.72 of the
// half-extent over a further 0.24.
constexpr float kIslandSeabedFadeStart = 0.72f;
constexpr float kIslandSeabedFadeSpan = 0.24f;

// The fire biome's lava strip at the island's centre.
constexpr Vec3 kLavaStripHalf_m{6.5f, 0.18f, 2.2f};
constexpr float kLavaStripLift_m = 0.15f;

// The hillside cave mouth: on the home fjord at the fixed (-6, 13.6, 38),
// elsewhere on the ground at the trail's landing end (0, T0).
constexpr Vec3 kHomeCaveMouth{-6.0f, 13.6f, 38.0f};
Vec3 island_cave_mouth(uint64_t seed, IslandBiome biome);

// The sizes of a biome's island: its radius R, the terrain half-extent E
// (E cells of 2 m a side) and the water half-extent W.
struct BiomeIslandSizes {
    float radius_m = 0.0f;
    int terrain_half_extent_m = 0;
    float water_half_extent_m = 0.0f;
};
BiomeIslandSizes biome_island_sizes(IslandBiome biome);

// The cave shaft's opening cut out of the terrain (biomes other than the
// home fjord): cells with centre -8 < x < 8 and z_lo < z < z_hi.
struct IslandShaftCut {
    float half_width_m = 8.0f;
    float z_lo = 0.0f, z_hi = 0.0f;
};
IslandShaftCut island_shaft_cut(IslandBiome biome);

// The ground colour at a corner of height y and position (x, z): low to
// high ground by height, sand on the beach, the trail blended in along its
// centre line.
Vec3 biome_island_ground_colour(IslandBiome biome, float x, float y, float z);
// The biome's high-ground (rock) colour of that palette.
Vec3 biome_island_high_ground(IslandBiome biome);

// The island's seabed under the coastal water: the terrain height, faded to
// -28 m towards the edge of the water square of half-extent `half_extent`.
float biome_island_seabed(uint64_t seed, IslandBiome biome, float half_extent, float x, float z);

// The dock's ladder: x, foot and top heights, how far past the trail's far
// end it stands, and its width (metres).
constexpr float kDockLadderX_m = -2.48f, kDockLadderFootY_m = -1.25f, kDockLadderTopY_m = 0.65f;
constexpr float kDockLadderBeyondTrail_m = 6.5f, kDockLadderWidth_m = 0.52f;

// The island's dressing, the builder's last steps: dock and ladder, the sea
// cavern, the settlement's buildings, scatter, cave mouth and nodes.
void add_biome_island_dressing(MeshBatch& b, uint64_t seed, IslandBiome biome, const std::vector<ResourceNodeNet>& nodes,
                               float time);
// The live record of settlement building `index` (id index + 1), or none.
const DestructibleBuildingNet* island_building_record(const std::vector<DestructibleBuildingNet>* records, size_t index);

namespace biome_island_detail {
// Island heights the builder has sampled since the program started.
extern std::atomic<uint64_t> g_height_samples;
}  // namespace biome_island_detail

}  // namespace tw
