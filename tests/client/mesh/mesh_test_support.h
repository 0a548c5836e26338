// Helpers of the mesh tests: a digest of emitted vertex bytes for the
// builders' goldens, and small readers of a batch's vertices.
#pragma once

#include "client/mesh/underground/cave_mesh.h"
#include "client/mesh/batch/mesh_batch.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace tw::mesh_test {

// The vertices of one box (12 triangles).
constexpr size_t kBoxVertices = 36;

// FNV-1a over the raw bytes of the vertices: any changed bit of any float
// changes the digest.
inline uint64_t vertex_digest(const std::vector<GpuVertex>& v) {
    uint64_t h = 0xcbf29ce484222325ull;
    const auto* p = reinterpret_cast<const unsigned char*>(v.data());
    for (size_t i = 0; i < v.size() * sizeof(GpuVertex); ++i) {
        h ^= p[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

// The same over the raw bytes of a cave mesh's vertices.
inline uint64_t cave_digest(const CaveMesh& m) {
    uint64_t h = 0xcbf29ce484222325ull;
    const auto* p = reinterpret_cast<const unsigned char*>(m.vertices.data());
    for (size_t i = 0; i < m.vertices.size() * sizeof(CaveVertex); ++i) {
        h ^= p[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

// Whether two batches hold the same bytes: every vertex, every range and
// the open range's start and flags.
inline bool same_batch(const MeshBatch& a, const MeshBatch& b) {
    if (a.vertices.size() != b.vertices.size() || a.shadow_ranges.size() != b.shadow_ranges.size()) return false;
    if (!a.vertices.empty() && std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(GpuVertex)) != 0)
        return false;
    for (size_t i = 0; i < a.shadow_ranges.size(); ++i) {
        const ShadowDrawRange &x = a.shadow_ranges[i], &y = b.shadow_ranges[i];
        if (x.first_vertex != y.first_vertex || x.vertex_count != y.vertex_count || x.radius != y.radius ||
            std::memcmp(x.center, y.center, sizeof x.center) != 0 || x.late_surface != y.late_surface ||
            x.sun_shadow_only != y.sun_shadow_only || x.beyond_far != y.beyond_far)
            return false;
    }
    return a.open_range_first == b.open_range_first && a.open_late_surface == b.open_late_surface &&
           a.open_sun_shadow_only == b.open_sun_shadow_only;
}

inline Vec3 pos_of(const GpuVertex& v) { return {v.pos[0], v.pos[1], v.pos[2]}; }
inline Vec3 normal_of(const GpuVertex& v) { return {v.normal[0], v.normal[1], v.normal[2]}; }
inline Vec3 local_of(const GpuVertex& v) { return {v.local_pos[0], v.local_pos[1], v.local_pos[2]}; }
inline Vec3 colour_of(const GpuVertex& v) { return {v.col[0], v.col[1], v.col[2]}; }

// The (unnormalised) geometric normal of triangle t: (p1 - p0) x (p2 - p0).
inline Vec3 winding_normal(const std::vector<GpuVertex>& v, size_t t) {
    const Vec3 p0 = pos_of(v[3 * t]);
    return cross(pos_of(v[3 * t + 1]) - p0, pos_of(v[3 * t + 2]) - p0);
}

// A turned frame that every builder test places its shapes by.
inline Transform test_frame() {
    return Transform{{1.5f, -0.25f, 2.0f}, Quat::from_yaw_pitch_roll(0.7f, -0.3f, 0.2f)};
}

// Vertices of one capped tube and of one ellipsoid, measured on a scratch
// batch, so that a builder's count can be stated as its pieces.
inline size_t tube_verts(int segs) {
    MeshBatch b;
    b.add_local_tube(Transform{}, {0, 0, 0}, {0, 1, 0}, 0.01f, 0.01f, {1, 1, 1}, segs, 3.0f, 0.0f, true);
    return b.vertices.size();
}
inline size_t ell_verts(int rings, int segs) {
    MeshBatch b;
    b.add_local_ellipsoid(Transform{}, {0, 0, 0}, {0.01f, 0.01f, 0.01f}, {1, 1, 1}, rings, segs, 3.0f);
    return b.vertices.size();
}
constexpr size_t kBoxVerts = 36;

// Detail that allows kit meshes, and one triangle in every kit.
inline void allow_all_kits(MeshBatch& b) {
    b.detail_tier = 2;
    b.vertex_budget = 680'000;
    b.own_kit_library.loaded = 1;
    for (auto& kit : b.own_kit_library.kits) {
        kit.verts.assign(3, WorldKitVert{});
        kit.verts[1].pos[0] = 1.0f;
        kit.verts[2].pos[1] = 1.0f;
    }
}

}  // namespace tw::mesh_test
