// Unlit triangles of the flame and ribbon effects: zero normals, the glow
// material, a colour per corner, and the same triangle seen from behind.
#pragma once

#include "client/mesh/batch/mesh_batch.h"

namespace tw::vfx {

inline void push_glow_tri(MeshBatch& b, const Vec3& p0, const Vec3& c0, const Vec3& p1, const Vec3& c1,
                          const Vec3& p2, const Vec3& c2) {
    const Vec3 n{};
    b.push_tri_n(p0, n, c0, p1, n, c1, p2, n, c2, kGlowMaterial);
}

// The triangle, then its back face (opposite winding).
inline void push_glow_tri_both(MeshBatch& b, const Vec3& p0, const Vec3& c0, const Vec3& p1, const Vec3& c1,
                               const Vec3& p2, const Vec3& c2) {
    push_glow_tri(b, p0, c0, p1, c1, p2, c2);
    push_glow_tri(b, p0, c0, p2, c2, p1, c1);
}

}  // namespace tw::vfx
