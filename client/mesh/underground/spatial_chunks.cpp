// Spatial mesh chunks, cave vertices and landmark assets: three services
// that turn prebuilt geometry into batch vertices (see mesh_batch.h).
#include "client/mesh/underground/cave_mesh.h"
#include "client/mesh/batch/mesh_batch.h"
#include "shared/collision/landmark.h"

#include <algorithm>

namespace tw {
namespace {

// The side count is clamped to this range, so a request for 1 still gives a 2 by 2 grid and one
// for 40 gives 16 by 16.
constexpr int kMinChunksPerSide = 2;
constexpr int kMaxChunksPerSide = 16;
// Sides shorter than this are taken as this long.
constexpr float kMinChunkSpan_m = 1.0f;
constexpr float kChunkRadiusPad_m = 0.5f;
// Cave rock: band 28 with the occlusion, clamped, as its fraction.
constexpr float kCaveRockBand = 28.0f;
// These limits keep the sum inside the band: 28.05 to 28.98. An unclamped occlusion of 1 would
// give 29 and leave band 28.
constexpr float kCaveMinOcclusion = 0.05f;
constexpr float kCaveMaxOcclusion = 0.98f;

// The chunk column of a centroid coordinate: truncated towards zero and
// clamped to 0..n-1 (a not-a-number lands in column 0).
int chunk_cell(float c, float lo, float span, int n) {
    const float f = (c - lo) / span * static_cast<float>(n);
    // The negated test also catches a not-a-number, which fails every comparison. Both range
    // checks come before the cast, since converting an out-of-range float to int is undefined.
    if (!(f > 0.0f)) return 0;
    if (f >= static_cast<float>(n)) return n - 1;
    return static_cast<int>(f);
}

}  // namespace

// Sorts whole triangles into an n by n grid by their centroid in x and z. The limits only choose
// the cell: a triangle outside them goes to an edge cell, and a chunk's bounds may reach over its
// neighbours because they follow the real vertices.
std::vector<MeshBatch::SpatialMeshChunk> MeshBatch::partition_mesh_into_spatial_chunks(
    const std::vector<GpuVertex>& vertices, float x_min, float x_max, float z_min, float z_max, int n) {
    n = std::clamp(n, kMinChunksPerSide, kMaxChunksPerSide);
    const size_t count = static_cast<size_t>(n) * static_cast<size_t>(n);
    std::vector<std::vector<GpuVertex>> lists(count);
    std::vector<Vec3> lo(count, kOpenBoundsMin), hi(count, kOpenBoundsMax);
    const float w = std::max(x_max - x_min, kMinChunkSpan_m);
    const float d = std::max(z_max - z_min, kMinChunkSpan_m);
    if (vertices.size() > 2) {
        // A trailing one or two vertices that make no full triangle are dropped.
        for (size_t t = 0; t + 2 < vertices.size(); t += 3) {
            const GpuVertex* v = &vertices[t];
            const float cx = (v[0].pos[0] + v[1].pos[0] + v[2].pos[0]) / 3.0f;
            const float cz = (v[0].pos[2] + v[1].pos[2] + v[2].pos[2]) / 3.0f;
            // Cells run row by row along x: column 1, row 2 with n = 4 is cell 9.
            const size_t k = static_cast<size_t>(chunk_cell(cx, x_min, w, n)) +
                             static_cast<size_t>(chunk_cell(cz, z_min, d, n)) * static_cast<size_t>(n);
            lists[k].insert(lists[k].end(), v, v + 3);
            for (int i = 0; i < 3; ++i) {
                const Vec3 p{v[i].pos[0], v[i].pos[1], v[i].pos[2]};
                lo[k] = {std::min(lo[k].x, p.x), std::min(lo[k].y, p.y), std::min(lo[k].z, p.z)};
                hi[k] = {std::max(hi[k].x, p.x), std::max(hi[k].y, p.y), std::max(hi[k].z, p.z)};
            }
        }
    }
    std::vector<SpatialMeshChunk> out;
    out.reserve(count);
    for (size_t k = 0; k < count; ++k) {
        // Empty cells give no chunk, so an index in the result does not tell the cell.
        if (lists[k].empty()) continue;
        SpatialMeshChunk c;
        c.center = (lo[k] + hi[k]) * 0.5f;
        // Half the box's diagonal reaches its corners, so the sphere holds every vertex; the pad
        // keeps it above zero even for a single point.
        c.radius = length(hi[k] - lo[k]) * 0.5f + kChunkRadiusPad_m;
        c.vertices = std::move(lists[k]);
        out.push_back(std::move(c));
    }
    return out;
}

void MeshBatch::convert_subterranean_cave_verts(const CaveMesh& cave, std::vector<GpuVertex>& out,
                                                const Vec3& offset) {
    // Appends after what the list already holds, growing it at most once.
    const size_t need = out.size() + cave.vertices.size();
    if (out.capacity() < need) out.reserve(need);
    for (const CaveVertex& cv : cave.vertices) {
        const float occlusion = clampf(cv.occlusion, kCaveMinOcclusion, kCaveMaxOcclusion);
        out.push_back(make_gpu_vertex(cv.pos + offset, cv.normal, cv.colour, kCaveRockBand + occlusion, Vec3{}));
    }
}

// The filter is asked once for the whole asset. The offset only moves the triangles, so their
// normals are used unchanged.
void MeshBatch::add_landmark_mesh_asset(const procgen::LandmarkMeshAsset& asset, const Vec3& offset) {
    if (!filter_accepts()) return;
    for (const procgen::LandmarkTri& t : asset.tris) {
        if (!t.visible) continue;  // a collision-only triangle
        push_tri_n(t.p0 + offset, t.normal, t.color, t.p1 + offset, t.normal, t.color, t.p2 + offset, t.normal,
                   t.color, t.material);
    }
}

}  // namespace tw
