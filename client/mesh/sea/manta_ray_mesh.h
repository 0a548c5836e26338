// The giant manta ray as world-space triangles from one evaluated instance:
// the two-sided wing grid flapping in a wave that runs out along both
// wings, the cephalic lobes and the whip of a tail.
#pragma once

#include "client/render/gpu_types.h"
#include "shared/scene/marine_fauna.h"

#include <vector>

namespace tw {

constexpr size_t kMantaRayTriangles = 148;
constexpr float kMantaRayMaterial = 42.88f;
// The cached range's radius as a share of the wingspan.
constexpr float kMantaRayBoundShare = 0.72f;

// Appends exactly 148 triangles.
void build_manta_ray_mesh(const procgen::MantaRayInstance& ray, std::vector<GpuVertex>& out);

}  // namespace tw
