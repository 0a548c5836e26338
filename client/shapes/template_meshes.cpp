// The instanced template meshes (see template_meshes.h).
#include "client/shapes/template_meshes.h"

#include "client/shapes/paver_stone_variants.h"

namespace tw {
namespace {

// A mesh arrives with indices that count from its own first vertex; each is raised by the number
// of vertices already in the shared list, and the range records where its indices begin.
void template_meshes_append(std::vector<GpuVertex>& verts, std::vector<uint32_t>& indices,
                            std::vector<TemplateRange>& ranges, const std::vector<GpuVertex>& v,
                            const std::vector<uint32_t>& idx) {
    // Both sizes have to be read before anything is appended. With 100 vertices present, a mesh
    // index of 2 is stored as 102.
    const uint32_t base = static_cast<uint32_t>(verts.size());
    const uint32_t first = static_cast<uint32_t>(indices.size());
    verts.insert(verts.end(), v.begin(), v.end());
    for (uint32_t i : idx) indices.push_back(base + i);
    ranges.push_back({first, static_cast<uint32_t>(idx.size())});
}

}  // namespace

void build_template_meshes(TemplateMeshes& m, UnderwaterAssetLibrary& underwater) {
    // Starting from empty lists keeps a repeated call from appending every mesh a second time.
    m = TemplateMeshes{};
    WorldKitLodSubMesh stone;
    std::vector<GpuVertex> converted;
    for (int variant = 0; variant < kPaverTemplates; ++variant) {
        RoadPaverMeshLibrary::build_single_variant(static_cast<uint8_t>(variant), 1.0f, 1.0f, stone);
        converted.clear();
        for (const WorldKitVert& v : stone.verts) converted.push_back(gpu_vertex_from_kit(v));
        template_meshes_append(m.paver_verts, m.paver_indices, m.paver_ranges, converted, stone.indices);
    }
    underwater.build();
    // The order fixes underwater_ranges: place 0 is the kelp, place 1 the fish.
    for (UnderwaterSubmeshTemplate* t : {&underwater.kelp, &underwater.fish}) {
        template_meshes_append(m.underwater_verts, m.underwater_indices, m.underwater_ranges, t->verts, t->indices);
        t->gpu_first_index = m.underwater_ranges.back().first_index;
        t->gpu_index_count = m.underwater_ranges.back().index_count;
    }
}

}  // namespace tw
