// The shared toolkit of the procedural stone meshes: the seeded random
// stream, the working (welded) mesh with its per-vertex facet weights, the
// icosphere, vertex neighbour lists, smooth normals, and the crease split
// that turns a working mesh with per-vertex edge and cavity values into a
// finished, indexed stone mesh. Everything is deterministic: the same seeds
// give bit-identical meshes on every client.
#pragma once

#include "shared/base/math.h"

#include <cstdint>
#include <vector>

namespace tw::procgen {

// splitmix64 over a state that steps by the golden-ratio increment: draw k
// after construction is always the output for state + k·G.
struct ProcRockRng {
    static constexpr uint64_t kGolden = 0x9e3779b97f4a7c15ull;
    uint64_t state;

    explicit ProcRockRng(uint64_t seed) : state(seed == 0 ? kGolden : seed) {}
    uint64_t next_u64();
    uint32_t next_u32() { return static_cast<uint32_t>(next_u64() >> 32); }
    float next_unit();                   // [0, 1), 24 bits
    float uniform(float lo, float hi);   // lo + (hi − lo)·u, the span rounded to a float first
    float signed_unit();                 // [−1, 1)
    float next_sign();                   // +1 when bit 0 of next_u32 is set, else −1
};

// The kind of rock a finished mesh was made as (copied to the output only).
enum class ProcRockSpecies : uint8_t {};

struct ProcRockVertex {
    Vec3 position;
    Vec3 normal;
    float edge = 0.0f;  // 0..1: how exposed and worn the spot is
    float ao = 1.0f;    // 0.16..1: cavity occlusion
};

struct ProcRockMesh {
    std::vector<ProcRockVertex> vertices;
    std::vector<uint32_t> indices;  // three per triangle, counter-clockwise seen from outside
    Vec3 bounds_min{1e30f, 1e30f, 1e30f};
    Vec3 bounds_max{-1e30f, -1e30f, -1e30f};
    ProcRockSpecies species{};
    uint64_t seed = 0;
};

namespace proc_rock_detail {

// The working mesh: one normal and one facet weight (0..1, how strongly the
// vertex belongs to a flat cut facet) per position.
struct WeldedRock {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<float> facet_weight;
    std::vector<uint32_t> indices;
};

using NeighborLists = std::vector<std::vector<uint32_t>>;

// A unit icosahedron scaled to the radius, subdivided levels times (0..5).
WeldedRock build_icosphere(float radius, int levels);
// Rings 1..R−1 of S vertices (R and S at least 4) from the top down, then
// the two poles; bands of two triangles per segment, then the two caps.
WeldedRock build_uv_sphere(float radius, int rings, int segments);
// Each vertex's distinct neighbours in order of first appearance.
NeighborLists build_vertex_neighbors(size_t vertex_count, const std::vector<uint32_t>& indices);
// Area-weighted face normals summed per vertex and normalised (the
// position's direction, or +Y, where they cancel).
void recompute_smooth_normals(WeldedRock& rock);
// Splits the working mesh along creases sharper than the angle (radians)
// and appends the result to `out`: a corner keeps the normal of the faces
// within the angle of its own, and its edge value rises where a crease runs.
void append_crease_split(const WeldedRock& rock, const std::vector<float>& edge, const std::vector<float>& ao,
                         float crease_angle, ProcRockMesh& out);

}  // namespace proc_rock_detail

// Edge wear: convex, exposed vertices move towards the centroid.
void proc_rock_edge_wear(std::vector<Vec3>& positions, const proc_rock_detail::NeighborLists& neighbors, float strength);
// Pebble abrasion: the surface evens towards a tumbled pebble.
void proc_rock_pebble_abrade(std::vector<Vec3>& positions, const proc_rock_detail::NeighborLists& neighbors,
                             int iterations, float strength, float roundness);

}  // namespace tw::procgen
