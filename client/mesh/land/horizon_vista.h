// The continent horizon vista: a ring of mountains beyond the playable sea,
// built as a quadtree of terrain patches around the origin, finer near it,
// within a triangle budget, and cached per graphics tier
// (MeshBatch::add_horizon_vista_ring).
#pragma once

#include "client/mesh/land/continent_macro_map.h"
#include "client/mesh/batch/mesh_batch.h"

#include <cstdint>
#include <vector>

namespace tw::procgen {

// The ring as the world builders ask for it.
constexpr uint64_t kVistaMapSeed = 0x7E5EA1420001ull;  // the ocean's default seed
constexpr float kVistaMaterial = 14.92f;
constexpr float kVistaPlayHalf_m = 12220.0f;
constexpr uint64_t kVistaMinVertexBudget = 900000;
constexpr int kVistaTierSlots = 4;
constexpr float kVistaRangeCentreY_m = 45.0f;
constexpr float kVistaRangeRadius_m = 22400.0f;
struct VistaTierSettings {
    int grid;
    uint32_t budget_tris;
};
// Tier 1, 2, and 3 and higher.
VistaTierSettings vista_tier_settings(int tier);

// The build's hard limits: triangles and reserved vertices.
constexpr uint32_t kVistaMaxTriangles = 40000;
constexpr size_t kVistaMaxReserve = 96000;
constexpr int kVistaMaxDepth = 5;

struct QuadtreeVistaNode {
    float x = 0.0f, z = 0.0f;  // corner
    float size = 0.0f;
    int32_t depth = 0;
};

// The ring's sizes from the play square's half-width a.
struct VistaSizes {
    float outer = 6000.0f;  // no ground farther than this from the origin
    float half = 6144.0f;   // F: the root spans [-F, F]
    float near_leaf = 512.0f, far_leaf = 1024.0f;
};
VistaSizes vista_sizes(float play_half);

struct VistaBuild {
    Vec3 origin{};
    std::vector<GpuVertex> vertices;
    int leaves = 0;
};

// The leaves of the quadtree about the origin, nearest first (ties broken
// by corner z, then corner x).
std::vector<QuadtreeVistaNode> vista_leaves(const Vec3& origin, const VistaSizes& sizes, float play_half);

// The vista's ground height at (x, z): the ring around the play square when
// play_half > 0, else the map's own continent with a ring of peaks round it.
float vista_height(const ContinentMacroMap& map, const VistaSizes& sizes, float play_half, float x, float z);

VistaBuild build_quadtree_horizon_vista(const ContinentMacroMap& map, const Vec3& eye, float material, int grid,
                                        uint32_t budget, float play_half);

// Rounds to the nearest multiple of 256, halves away from zero.
float vista_snap_256(float v);

}  // namespace tw::procgen
