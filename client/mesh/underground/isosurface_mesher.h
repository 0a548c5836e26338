// The sparse-block isosurface mesher every cave surface goes through: the
// caller lists the cubic blocks near the surface of a signed distance field
// (negative in the open, positive in rock), and march_sparse_blocks samples
// each block on a lattice, runs marching cubes on its cells and appends
// unwelded triangles with gradient normals, the caller's colours and a
// two-probe openness shade to a CaveMesh. Beside it: the sparse block set the
// generators build their lists with, and the value noise and moss coverage
// their fields and colourings share.
#pragma once

#include "client/mesh/underground/cave_mesh.h"
#include "shared/base/math.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tw {

namespace cave_mesher {

// Cells along a block edge the mesher accepts; more is refused before the
// sample lattice is allocated.
constexpr int kMaxCellsPerBlock = 32;
// Blocks one sparse set may hold; a box that would pass it adds nothing.
constexpr size_t kMaxSparseBlocks = size_t{1} << 18;
// Block indices beyond this magnitude are refused (the key packs 20 bits per
// axis around an offset of 32768).
constexpr int32_t kMaxBlockIndex = 32767;

// Edges whose end values differ by no more than this take the midpoint.
constexpr float kFlatEdgeEps = 1e-6f;
// Triangles whose doubled squared area is below this are dropped.
constexpr float kMinFaceLenSq = 1e-10f;
// Gradients below this squared length give the up normal.
constexpr float kMinGradientLenSq = 1e-10f;
// Gradient probe step as a fraction of the cell edge.
constexpr float kGradientStepOfCell = 0.45f;
// The two openness probes along the normal, metres, and their weights.
constexpr float kNearProbe_m = 0.36f, kFarProbe_m = 0.85f;
constexpr float kNearProbeWeight = 0.55f, kFarProbeWeight = 0.45f;
constexpr float kMinShade = 0.18f, kMaxShade = 1.0f;
// Orientation sum below this length leaves the triangle as the table wound it.
constexpr float kMinNormalSumLen = 1e-6f;

// Marching-cubes tables for the y-up corner numbering: 0 (x, y, z),
// 1 (x+c, y, z), 2 (x+c, y, z+c), 3 (x, y, z+c), and 4-7 the same one cell
// up. Bit i of a case is set when corner i is below 0 (open).
extern const uint32_t kEdgeTable[256];    // cut edges of each case
extern const int8_t kTriTable[256][16];   // edge triples, closed by -1, at most 5
extern const uint8_t kEdgeCorners[12][2];
constexpr Vec3 kCornerOffsets[8] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1},
                                    {0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}};
constexpr int kCaseAllRock = 0, kCaseAllOpen = 255;

struct BlockIndex {
    int32_t bx = 0, by = 0, bz = 0;
    bool operator==(const BlockIndex&) const = default;
};

// The 64-bit key of a block: 20 bits per axis, offset by 32768.
uint64_t block_key(int32_t bx, int32_t by, int32_t bz);

// Blocks in first-insertion order with a key set that keeps each block once.
struct SparseBlockSet {
    std::unordered_set<uint64_t> keys;
    std::vector<BlockIndex> blocks;
};

// Adds every block of edge block_m meeting the box (lo, hi), z outermost and x
// innermost, bounds inclusive; blocks already present are skipped. Refuses
// (false, nothing added) a non-finite box or edge, indices out of range, or a
// box whose blocks would take the set past kMaxSparseBlocks. An inverted box
// adds nothing and is not a refusal.
bool cover_box(SparseBlockSet& set, const Vec3& lo, const Vec3& hi, float block_m);

// Seeded 3-D value noise in 0-1: the trilinear blend (faded weights, x then
// y then z) of hashed lattice corner values.
float vnoise3(const Vec3& p, uint64_t seed);

// The corner hash value of lattice point (ix, iy, iz), in 0-1.
float vnoise_corner(int32_t ix, int32_t iy, int32_t iz, uint64_t seed);

// The shade of a vertex with unit normal n and the two probe values.
inline float vertex_shade(const Vec3& n, float near_value, float far_value) {
    const float o1 = clampf(-near_value / kNearProbe_m, 0.0f, 1.0f);
    const float o2 = clampf(-far_value / kFarProbe_m, 0.0f, 1.0f);
    const float openness = kNearProbeWeight * o1 + kFarProbeWeight * o2;
    const float down = -n.y > 0.0f ? -n.y : 0.0f;
    const float sky = (0.5f * n.y + 0.5f) * 0.28f + 0.72f - 0.12f * down;
    return clampf(sky * (0.34f + 0.66f * openness), kMinShade, kMaxShade);
}

// The unit normal at p from the field's central-difference gradient with step
// h, probes in the order +x, -x, +y, -y, +z, -z; up where the gradient vanishes.
template <class Field>
Vec3 gradient_normal(Field& field, const Vec3& p, float h) {
    // One probe per statement: the operands of a subtraction have no fixed
    // order of evaluation, and a field with a probe counter must see this one.
    const float px = field(Vec3{p.x + h, p.y, p.z});
    const float mx = field(Vec3{p.x - h, p.y, p.z});
    const float py = field(Vec3{p.x, p.y + h, p.z});
    const float my = field(Vec3{p.x, p.y - h, p.z});
    const float pz = field(Vec3{p.x, p.y, p.z + h});
    const float mz = field(Vec3{p.x, p.y, p.z - h});
    const Vec3 g{px - mx, py - my, pz - mz};
    const float len_sq = dot(g, g);
    if (!(len_sq > kMinGradientLenSq)) return Vec3{0, 1, 0};
    const float len = std::sqrt(len_sq);
    return Vec3{-g.x / len, -g.y / len, -g.z / len};
}

template <class Field, class Colouring>
void emit_vertex(Field& field, Colouring& colouring, const Vec3& p, const Vec3& n, CaveMesh& mesh) {
    const Vec3 rgb = colouring(p, n);
    const float near_value = field(p + n * kNearProbe_m);
    const float far_value = field(p + n * kFarProbe_m);
    mesh.vertices.push_back(CaveVertex{p, n, rgb, vertex_shade(n, near_value, far_value)});
}

// One cell: corner positions and values, the case already formed.
template <class Field, class Colouring>
void march_cell(Field& field, Colouring& colouring, const Vec3 (&pos)[8], const float (&val)[8], int cube_case,
                float h, CaveMesh& mesh) {
    Vec3 edge_point[12];
    const uint32_t cut = kEdgeTable[cube_case];
    for (int e = 0; e < 12; ++e) {
        if (!(cut & (1u << e))) continue;
        const int a = kEdgeCorners[e][0], b = kEdgeCorners[e][1];
        const float dv = val[b] - val[a];
        const float t = std::fabs(dv) > kFlatEdgeEps ? clampf(-val[a] / dv, 0.0f, 1.0f) : 0.5f;
        edge_point[e] = pos[a] + (pos[b] - pos[a]) * t;
    }
    const int8_t* row = kTriTable[cube_case];
    for (int k = 0; row[k] >= 0; k += 3) {
        Vec3 p[3] = {edge_point[row[k]], edge_point[row[k + 1]], edge_point[row[k + 2]]};
        const Vec3 f = cross(p[1] - p[0], p[2] - p[0]);
        if (!(dot(f, f) >= kMinFaceLenSq)) continue;
        Vec3 n[3] = {gradient_normal(field, p[0], h), gradient_normal(field, p[1], h),
                     gradient_normal(field, p[2], h)};
        const Vec3 s = n[0] + n[1] + n[2];
        const float s_len = length(s);
        const Vec3 m = s_len > kMinNormalSumLen ? s / s_len : Vec3{};
        if (dot(f, m) < 0.0f) {
            std::swap(p[1], p[2]);
            std::swap(n[1], n[2]);
        }
        for (int c = 0; c < 3; ++c) emit_vertex(field, colouring, p[c], n[c], mesh);
    }
}

// Marches every listed block in list order (see the header comment). A cell
// edge that is not finite and positive, or a cell count outside
// 1..kMaxCellsPerBlock, appends nothing.
template <class Field, class Colouring>
void march_sparse_blocks(const std::vector<BlockIndex>& blocks, float cell, int cells_per_block, Field&& field,
                         Colouring&& colouring, CaveMesh& mesh) {
    const int n = cells_per_block;
    if (blocks.empty() || n < 1 || n > kMaxCellsPerBlock || !std::isfinite(cell) || !(cell > 0.0f)) return;
    const int s = n + 1;
    std::vector<float> lattice(static_cast<size_t>(s) * s * s);  // reused for every block
    const float h = kGradientStepOfCell * cell;
    for (const BlockIndex& b : blocks) {
        // Step 1: the sample lattice, i innermost.
        const Vec3 origin{static_cast<float>(b.bx * n) * cell, static_cast<float>(b.by * n) * cell,
                          static_cast<float>(b.bz * n) * cell};
        bool any_open = false, any_rock = false;
        size_t at = 0;
        for (int k = 0; k <= n; ++k)
            for (int j = 0; j <= n; ++j)
                for (int i = 0; i <= n; ++i) {
                    const float v = field(Vec3{origin.x + static_cast<float>(i) * cell,
                                               origin.y + static_cast<float>(j) * cell,
                                               origin.z + static_cast<float>(k) * cell});
                    lattice[at++] = v;
                    (v < 0.0f ? any_open : any_rock) = true;
                }
        // Step 2: a block of one sign holds no surface.
        if (!any_open || !any_rock) continue;
        // Step 3: the cells, z outermost.
        for (int k = 0; k < n; ++k)
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    Vec3 pos[8];
                    float val[8];
                    int cube_case = 0;
                    for (int c = 0; c < 8; ++c) {
                        const int ci = i + static_cast<int>(kCornerOffsets[c].x);
                        const int cj = j + static_cast<int>(kCornerOffsets[c].y);
                        const int ck = k + static_cast<int>(kCornerOffsets[c].z);
                        pos[c] = Vec3{origin.x + static_cast<float>(ci) * cell, origin.y + static_cast<float>(cj) * cell,
                                      origin.z + static_cast<float>(ck) * cell};
                        val[c] = lattice[(static_cast<size_t>(ck) * s + cj) * s + ci];
                        if (val[c] < 0.0f) cube_case |= 1 << c;
                    }
                    if (cube_case == kCaseAllRock || cube_case == kCaseAllOpen) continue;
                    march_cell(field, colouring, pos, val, cube_case, h, mesh);
                }
    }
}

}  // namespace cave_mesher

namespace procgen {

// Moss coverage of a rock surface in 0-0.92: up-facing and ledge rock, more
// where it is wet and low, broken up along the surface.
float compute_stone_moss_blend(const Vec3& normal, const Vec3& pos, float dryness, float amount);

}  // namespace procgen

}  // namespace tw
