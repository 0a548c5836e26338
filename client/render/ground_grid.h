// The rendered ground of the islands: a 2 m height grid, each cell split
// along its diagonal from (x0, z0) to (x0 + 2, z0 + 2). Grass, paving stones
// and lanterns stand on this surface rather than on the smooth height field.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "shared/base/math.h"

namespace tw {

constexpr float kGroundGridStep_m = 2.0f;

// The grids here index cells with 32-bit integers: a point farther out than
// this (or not finite) lies off every world and places nothing.
constexpr float kMaxWorldReach_m = 1.0e6f;
inline bool world_point_in_reach(const Vec3& p) {
    return std::fabs(p.x) < kMaxWorldReach_m && std::fabs(p.y) < kMaxWorldReach_m && std::fabs(p.z) < kMaxWorldReach_m;
}

// A grid coordinate as an unsigned 32-bit value times a 64-bit hashing prime:
// the lattice term of the placement hashes.
inline uint64_t u32_lattice_mul(int v, uint64_t prime) { return static_cast<uint64_t>(static_cast<uint32_t>(v)) * prime; }

// h(x, z) gives the grid's vertex heights.
template <typename VertexHeight>
float split_grid_ground_height(float x, float z, VertexHeight&& h) {
    const float x0 = kGroundGridStep_m * std::floor(x / kGroundGridStep_m);
    const float z0 = kGroundGridStep_m * std::floor(z / kGroundGridStep_m);
    const float fx = std::clamp((x - x0) / kGroundGridStep_m, 0.0f, 1.0f);
    const float fz = std::clamp((z - z0) / kGroundGridStep_m, 0.0f, 1.0f);
    const float h00 = h(x0, z0);
    const float h11 = h(x0 + kGroundGridStep_m, z0 + kGroundGridStep_m);
    if (fx > fz) {
        const float h10 = h(x0 + kGroundGridStep_m, z0);
        return h00 + fx * (h10 - h00) + fz * (h11 - h10);
    }
    const float h01 = h(x0, z0 + kGroundGridStep_m);
    return h00 + fz * (h01 - h00) + fx * (h11 - h01);
}

}  // namespace tw
