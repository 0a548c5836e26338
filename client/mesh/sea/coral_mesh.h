// Coral features as world-space triangles, in five kinds (branching, brain
// dome, tiered table, sea fan, barrel tubes), and the drawing of every
// feature near the camera into the frame's batch.
#pragma once

#include "client/mesh/batch/mesh_batch.h"
#include "client/render/gpu_types.h"
#include "shared/scene/coral_reefs.h"

#include <vector>

namespace tw {

constexpr float kCoralMaterial = 30.88f;
constexpr float kSeaFanMaterial = 612.9f;
constexpr float kCoralDrawRadius_m = 96.0f;
// The cached range's radius as a share of the feature's scale.
constexpr float kCoralBoundShare = 1.65f;
constexpr size_t kCoralScratchVertices = 256;

// Appends the feature's triangles (every dimension times its scale).
void build_coral_feature_mesh(const procgen::CoralReefFeature& feature, std::vector<GpuVertex>& out);

// The coral meshes one frame drew, kept for the next: a feature the next
// frame places again is copied from here instead of built. A mesh is a
// function of its feature record alone, so a copy is taken only from a
// record equal to the new one bit for bit (an id alone may come back in
// another world with another shape). Both lists keep their storage, so a
// warm frame does not allocate.
struct CoralMeshKeep {
    struct Entry {
        procgen::CoralReefFeature feature;
        uint32_t first = 0, count = 0;  // the mesh's vertices in `vertices`
    };
    std::vector<Entry> entries;        // the last frame's features, in the order drawn
    std::vector<uint32_t> by_id;       // indices into `entries`, by feature id
    std::vector<GpuVertex> vertices;   // their meshes
    std::vector<Entry> next_entries;   // this frame's, swapped in when it is done
    std::vector<GpuVertex> next_vertices;
    uint64_t builds = 0;  // features built and kept
    uint64_t reuses = 0;  // features copied from the kept ones
};

// Places coral within 96 m of the camera and draws each feature as a cached
// range of its own. Returns the features drawn; none outside the sea. With
// `keep`, the features the last call drew are copied from it (the batch
// gets the same bytes and ranges as without).
int append_coral_reefs_to_mesh(MeshBatch& batch, ArenaId arena, IslandBiome biome, uint64_t seed, const Vec3& camera,
                               GraphicsTier tier, bool vr_mode, CoralMeshKeep* keep = nullptr);
// The same for features already placed.
int append_coral_features(MeshBatch& batch, const std::vector<procgen::CoralReefFeature>& features,
                          CoralMeshKeep* keep);
// Whether the features are the keep's last list, record for record in order.
bool coral_list_kept(const CoralMeshKeep& keep, const std::vector<procgen::CoralReefFeature>& features);

}  // namespace tw
