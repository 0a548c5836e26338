// A dolphin as world-space triangles: a lofted body whose spine bends with
// the tail beat, the dorsal fin, two pectoral fins and the flukes.
#pragma once

#include "client/render/gpu_types.h"
#include "shared/scene/bow_dolphins.h"

#include <cstddef>
#include <vector>

namespace tw {

constexpr float kDolphinLoftMaterial = 42.0f;  // the loft adds its own share
constexpr float kDolphinFinMaterial = 42.9f;
// Local points are in units of this share of the size.
constexpr float kDolphinUnitShare = 1.28f;
// The cached range's radius as a share of the size.
constexpr float kDolphinBoundShare = 2.2f;
// 2 x 7 stations x 8 segments of body, 4 dorsal, 6 pectoral, 6 fluke.
constexpr size_t kDolphinTriangles = 112 + 4 + 6 + 6;

// Appends exactly kDolphinTriangles triangles.
void build_dolphin_mesh(const procgen::DolphinInstance& dolphin, std::vector<GpuVertex>& out);

}  // namespace tw
