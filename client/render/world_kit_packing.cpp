// Packing the world-kit and skeleton libraries for upload (see world_kit_types.h).
#include "client/render/material_value.h"
#include "client/render/world_kit_types.h"

#include <utility>

namespace tw {
namespace {

// Turns kit and bone meshes into one GPU vertex list and one 32-bit index list per library, and
// writes each mesh's index range back into its template. Both pack functions check the indices of
// the whole library first, then append mesh after mesh to local lists through kit_append and move
// those lists out at the end. A bad index is therefore found before a range or an output list has
// changed.
constexpr size_t kSkeletonReserveVerts = 24000;
constexpr size_t kSkeletonReserveIndices = 118000;

// An empty index list passes. An index equal to the vertex count fails: with 3 vertices, 0 to 2
// are accepted and 3 is not.
template <typename Index>
bool kit_indices_in_range(const std::vector<Index>& idx, size_t vertex_count) {
    for (Index i : idx)
        if (static_cast<size_t>(i) >= vertex_count) return false;
    return true;
}

template <typename Vertex, typename Index, typename Convert>
MeshIndexRange kit_append(std::vector<GpuVertex>& verts, std::vector<uint32_t>& indices, const std::vector<Vertex>& v,
                          const std::vector<Index>& idx, Convert convert) {
    // Both list sizes are read before anything is appended, as they mark where this mesh starts.
    // With 100 vertices already packed, a mesh index of 5 is stored as 105.
    const uint32_t base = static_cast<uint32_t>(verts.size());
    MeshIndexRange r{static_cast<uint32_t>(indices.size()), static_cast<uint32_t>(idx.size())};
    for (const Vertex& x : v) verts.push_back(convert(x));
    for (Index i : idx) indices.push_back(base + static_cast<uint32_t>(i));
    return r;
}

GpuVertex gpu_vertex_from_bone(const BoneMeshVert& b) {
    GpuVertex g{};
    for (int i = 0; i < 3; ++i) {
        g.pos[i] = b.pos[i];
        g.normal[i] = b.normal[i];
        g.col[i] = b.rgba[i];
        // A bone vertex carries no separate local position, so its bone-frame position fills both
        // fields.
        g.local_pos[i] = b.pos[i];
    }
    g.col[3] = encode_bone_material(b.rgba[3]);
    return g;
}

}  // namespace

GpuVertex gpu_vertex_from_kit(const WorldKitVert& v) {
    GpuVertex g{};
    for (int i = 0; i < 3; ++i) {
        g.pos[i] = v.pos[i];
        g.normal[i] = v.normal[i];
        g.col[i] = v.rgba[i];
        g.local_pos[i] = v.has_local_pos != 0 ? v.local_pos[i] : v.pos[i];
    }
    g.col[3] = encode_kit_material(v.rgba[3], v.mat_kind, v.mat_aux);
    return g;
}

MeshIndexRange kit_gpu_range(const WorldKitMeshTemplate& k, KitGpuRange r) {
    // Each range takes two neighbouring slots: Level1 (2) uses slots 4 and 5, Shadow (4) uses 8
    // and 9, the last of the ten.
    const size_t i = 2 * static_cast<size_t>(r);
    return MeshIndexRange{k.gpu_ranges[i], k.gpu_ranges[i + 1]};
}

void set_kit_gpu_range(WorldKitMeshTemplate& k, KitGpuRange r, MeshIndexRange range) {
    const size_t i = 2 * static_cast<size_t>(r);
    k.gpu_ranges[i] = range.first_index;
    k.gpu_ranges[i + 1] = range.index_count;
}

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
        const MeshIndexRange full = kit_append(v, idx, k.verts, k.indices, gpu_vertex_from_kit);
        // Every level starts as the full mesh, so a kit without reduced meshes still has a usable
        // range at each level.
        for (KitGpuRange r : {KitGpuRange::Full, KitGpuRange::Level0, KitGpuRange::Level1, KitGpuRange::Level2})
            set_kit_gpu_range(k, r, full);
        if (k.has_lods)
            for (int l = 0; l < kKitReducedMeshes; ++l) {
                const WorldKitLodSubMesh& m = k.lods[static_cast<size_t>(l)];
                // A reduced mesh with nothing to draw keeps the full range set above instead of
                // getting an empty one.
                if (m.verts.empty() || m.indices.empty()) continue;
                set_kit_gpu_range(k, l == 0 ? KitGpuRange::Level1 : KitGpuRange::Level2,
                                  kit_append(v, idx, m.verts, m.indices, gpu_vertex_from_kit));
            }
        // Has to come after the reduced meshes, because it copies whatever Level2 ended up as. The
        // shadow range adds no geometry of its own.
        set_kit_gpu_range(k, KitGpuRange::Shadow, kit_gpu_range(k, KitGpuRange::Level2));
    }
    verts = std::move(v);
    indices = std::move(idx);
    return true;
}

bool pack_skeleton_meshes(SkeletonAssetLibrary& lib, std::vector<GpuVertex>& verts, std::vector<uint32_t>& indices) {
    for (const BoneMeshTemplate& b : lib.bones)
        for (size_t l = 0; l < kKitDetailLevels; ++l)
            if (!kit_indices_in_range(b.lod_indices[l], b.lod_verts[l].size())) return false;
    std::vector<GpuVertex> v;
    std::vector<uint32_t> idx;
    v.reserve(kSkeletonReserveVerts);
    idx.reserve(kSkeletonReserveIndices);
    for (BoneMeshTemplate& b : lib.bones)
        for (size_t l = 0; l < kKitDetailLevels; ++l) {
            // An empty bone level simply gets an index count of 0; there is no fallback to another
            // level as the kits have.
            const MeshIndexRange r = kit_append(v, idx, b.lod_verts[l], b.lod_indices[l], gpu_vertex_from_bone);
            b.gpu_first_index[l] = r.first_index;
            b.gpu_index_count[l] = r.index_count;
        }
    verts = std::move(v);
    indices = std::move(idx);
    return true;
}

}  // namespace tw
