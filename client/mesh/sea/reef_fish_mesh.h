// One uncommon reef fish as world-space triangles: the predator as a lofted
// spindle with a two-lobed tail, every other species as a flat, deep body
// with dorsal and anal fins and a forked tail, accented in its own colour.
#pragma once

#include "client/render/gpu_types.h"
#include "shared/scene/reef_fish.h"

#include <cstddef>
#include <vector>

namespace tw {

constexpr float kReefFishMaterial = 502.9f;
// The predator's body loft takes this and adds the loft's own share.
constexpr float kReefPredatorLoftMaterial = 2.0f;
// Local points are in units of this share of the fish's size.
constexpr float kReefFishUnitShare = 0.42f;
constexpr size_t kReefPredatorTriangles = 64;
constexpr size_t kReefFlatFishTriangles = 14;

// Appends kReefPredatorTriangles for species 4, else kReefFlatFishTriangles.
void build_distinct_reef_fish_mesh(const procgen::ReefFishInstance& fish, std::vector<GpuVertex>& out);

}  // namespace tw
