// The islands seen from the open ocean: the home island and the six charted
// islands of the default sea, built once per process (they depend only on
// fixed seeds) and drawn in every open-ocean frame as seven prebuilt
// ranges: from a GPU buffer of their own, or copied into the frame's batch
// where there is none. The home island is its terrain, its dock, four
// buildings and its trees; a charted island its terrain with beach, trail
// and biome colours, two docks, three standing stones, its settlement, trees
// and props, and the still pieces of its sea cavern (stone frame, dock and
// ladder: the frame draws the cavern's moving pieces).
#pragma once

#include "client/mesh/batch/mesh_batch.h"
#include "shared/base/math.h"
#include "shared/scene/sea_islands.h"
#include "shared/world/island_props.h"

#include <cstdint>
#include <vector>

namespace tw {

// One island of the cache, culled and shadowed as one range.
struct OceanIslandCacheEntry {
    Vec3 centre{};
    float radius = 0.0f;  // bounding sphere, metres
    std::vector<GpuVertex> vertices;
    // The terrain comes first in `vertices`: its vertex count. The rest
    // (docks, stones, buildings, trees and props) is the island's detail.
    size_t ground_vertices = 0;
};

constexpr int kOceanIslandCount = 7;  // the home island, then the six charted islands
// The home island's terrain: 63 x 73 cells of 6 m from (-190, -220).
constexpr int kHomeIslandCellsX = 63;
constexpr int kHomeIslandCellsZ = 73;
constexpr float kHomeIslandCell_m = 6.0f;
constexpr float kHomeIslandX0_m = -190.0f;
constexpr float kHomeIslandZ0_m = -220.0f;
// A terrain cell whose four corners all lie below this is left out.
constexpr float kOceanIslandDrownedCorner_m = -3.6f;
// A charted island's terrain: cells of 8 m over radius + 16 each way, kept
// within radius + 14 of the centre.
constexpr float kChartedIslandCell_m = 8.0f;
constexpr float kChartedIslandTerrainMargin_m = 16.0f;
constexpr float kChartedIslandKeepMargin_m = 14.0f;
// The material value of both terrains.
constexpr float kOceanIslandTerrainMaterial = 14.94f;
// The island batches' settings: tier and vertex budget.
constexpr int32_t kOceanIslandDetailTier = 2;
constexpr uint64_t kOceanIslandVertexBudget = 1572864;
// The entries' bounds.
constexpr Vec3 kHomeIslandCentre{0.0f, 10.0f, 0.0f};
constexpr float kHomeIslandRadius_m = 295.0f;
constexpr float kChartedIslandCentreLift_m = 12.0f;
constexpr float kChartedIslandRadiusMargin_m = 28.0f;

// The home island's terrain colour from a vertex's own position and height:
// shore, market square, grass to rock. A charted island's is the biome
// island's ground colour, x and z local to the island.
Vec3 home_island_terrain_colour(float x, float z, float h);
// The home island's corner height: the 2 m lattice, triangulated.
float home_island_corner_height(float x, float z);

// The scattered prop standing for the n-th obstacle (not a tree) of a
// charted island, at the obstacle's world position; `high` is the biome's
// high-ground colour.
PlacedWorldProp charted_island_prop(uint64_t island_seed, uint32_t n, const Vec3& at, const Vec3& high);

// A charted island's entry, built fresh in a batch of its own (using `kits`
// when it is loaded): its terrain, then its docks, stones, settlement, trees
// and props, then its sea cavern's still pieces.
OceanIslandCacheEntry build_charted_island_entry(const SeaIsland& isle, const WorldKitAssetLibrary& kits);

// The seven entries, built fresh: in a batch of their own each, which uses
// `kits` when it is loaded, else its own library.
std::vector<OceanIslandCacheEntry> build_ocean_island_cache(const WorldKitAssetLibrary& kits);
// The seven entries packed one after another into one vertex list, as a
// GPU buffer of their own holds them: each entry's run of it and its bounds.
struct OceanIslandSpan {
    Vec3 centre{};
    float radius = 0.0f;
    uint32_t first = 0;   // the entry's first vertex in the packed list
    uint32_t ground = 0;  // its terrain's vertex count
    uint32_t count = 0;   // all its vertices
};
struct OceanIslandMesh {
    std::vector<GpuVertex> vertices;
    std::vector<OceanIslandSpan> spans;
};
OceanIslandMesh pack_ocean_islands(std::vector<OceanIslandCacheEntry> entries);
// The process-wide packed cache, built on first use from `kits` (the first
// caller's library stays; never rebuilt or cleared).
const OceanIslandMesh& ocean_island_mesh(const WorldKitAssetLibrary& kits);
// The packed list's ranges, into `out` (cleared first): one culled range per
// island, whole from wherever it is seen (the islands have no nearer or
// farther form), with the bounds and flags append_ocean_islands gives its copies.
void ocean_island_draw_ranges(const OceanIslandMesh& mesh, std::vector<ShadowDrawRange>& out);
// The process-wide cache, built on first use from the target's kits, then
// appended to the target as seven culled ranges, each whole: the copy for a
// frame that cannot draw the islands from a buffer of their own.
void append_ocean_islands(MeshBatch& b);

}  // namespace tw
