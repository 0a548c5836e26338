// Packing the world-kit and skeleton libraries for upload (see world_kit_types.h).
#include "client/render/material_value.h"
#include "client/render/world_kit_types.h"

#include <utility>

namespace tw {
namespace {

constexpr size_t kSkeletonReserveVerts = 24000;
constexpr size_t kSkeletonReserveIndices = 118000;

template <typename Index>
bool kit_indices_in_range(const std::vector<Index>& idx, size_t vertex_count) {
    for (Index i : idx)
        if (static_cast<size_t>(i) >= vertex_count) return false;
    return true;
}

template <typename Vertex, typename Index, typename Convert>
MeshIndexRange kit_append(std::vector<GpuVertex>& verts, std::vector<uint32_t>& indices, const std::vector<Vertex>& v,
                          const std::vector<Index>& idx, Convert convert) {
    const uint32_t base = static_cast<uint32_t>(verts.size());
    MeshIndexRange r{static_cast<uint32_t>(indices.size()), static_cast<uint32_t>(idx.size())};
    for (const Vertex& x : v) verts.push_back(convert(x));
    for (Index i : idx) indices.push_back(base + static_cast<uint32_t>(i));
    return r;
}

GpuVertex gpu_vertex_from_bone(const BoneMeshVertex& b) {
    GpuVertex g{};
    for (int i = 0; i < 3; ++i) {
        g.pos[i] = b.pos[i];
        g.normal[i] = b.normal[i];
        g.col[i] = b.rgb[i];
        g.local_pos[i] = b.pos[i];
    }
    g.col[3] = encode_bone_material(b.shade);
    return g;
}

}  // namespace

bool pack_world_kits(WorldKitAssetLibrary& lib, std::vector<GpuVertex>& verts, std::vector<uint32_t>& indices) {
    for (const WorldKitMeshTemplate& k : lib.kits) {
        if (!kit_indices_in_range(k.indices, k.verts.size())) return false;
        if (k.has_lods)
            for (const WorldKitLodSubMesh& l : k.lods)
                if (!kit_indices_in_range(l.indices, l.verts.size())) return false;
    }
    std::vector<GpuVertex> v;
    std::vector<uint32_t> idx;
    for (WorldKitMeshTemplate& k : lib.kits) {
        k.full = kit_append(v, idx, k.verts, k.indices, gpu_vertex_from_kit);
        k.level.fill(k.full);
        if (k.has_lods)
            for (int l = 0; l < kKitReducedMeshes; ++l) {
                const WorldKitLodSubMesh& m = k.lods[static_cast<size_t>(l)];
                if (m.verts.empty() || m.indices.empty()) continue;
                k.level[static_cast<size_t>(l + 1)] = kit_append(v, idx, m.verts, m.indices, gpu_vertex_from_kit);
            }
        k.shadow = k.level[2];
    }
    verts = std::move(v);
    indices = std::move(idx);
    return true;
}

bool pack_skeleton_meshes(SkeletonAssetLibrary& lib, std::vector<GpuVertex>& verts, std::vector<uint32_t>& indices) {
    for (const BoneMeshTemplate& b : lib.bones)
        for (const BoneMeshTemplate::Level& l : b.levels)
            if (!kit_indices_in_range(l.indices, l.verts.size())) return false;
    std::vector<GpuVertex> v;
    std::vector<uint32_t> idx;
    v.reserve(kSkeletonReserveVerts);
    idx.reserve(kSkeletonReserveIndices);
    for (BoneMeshTemplate& b : lib.bones)
        for (BoneMeshTemplate::Level& l : b.levels) l.range = kit_append(v, idx, l.verts, l.indices, gpu_vertex_from_bone);
    verts = std::move(v);
    indices = std::move(idx);
    return true;
}

}  // namespace tw
