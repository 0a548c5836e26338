// Coral features as world-space triangles, in five kinds (branching, brain
// dome, tiered table, sea fan, barrel tubes), and the drawing of every
// feature near the camera into the frame's batch.
#pragma once

#include "client/mesh/mesh_batch.h"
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

// Places coral within 96 m of the camera and draws each feature as a cached
// range of its own. Returns the features drawn; none outside the sea.
int append_coral_reefs_to_mesh(MeshBatch& batch, ArenaId arena, IslandBiome biome, uint64_t seed, const Vec3& camera,
                               GraphicsTier tier, bool vr_mode);

}  // namespace tw
