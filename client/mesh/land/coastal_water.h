// The coastal water grid (MeshBatch::add_coastal_water_grid): a flat water
// surface over a square grid whose seabed comes from a height function, the
// dry cells left out. Every instance (the biome island, the fortress coast,
// the hub, the studio preview) differs only in its height function and
// arguments.
#pragma once

#include "client/mesh/batch/mesh_batch.h"

#include <vector>

namespace tw {

// The water band of the lit shader, with the coastal water's occlusion.
constexpr float kWaterMaterial = 6.5f;
// Fewer cells than this fall back to the smallest grid.
constexpr int kCoastalMinCells = 5;
constexpr int kCoastalFallbackCells = 4;
// A cell is dry when all four seabed corners stand this far above the water.
constexpr float kCoastalDryMargin_m = 0.02f;

// The coastal water colour every instance passes.
constexpr Vec3 kCoastalWaterColour{0.032f, 0.072f, 0.112f};

template <typename HeightFn>
void MeshBatch::add_coastal_water_grid(float level, float half_extent, int cells, HeightFn&& height_fn,
                                       const Vec3& colour) {
    const int n = cells < kCoastalMinCells ? kCoastalFallbackCells : cells;
    const float c = 2.0f * half_extent / static_cast<float>(n);
    const size_t side = static_cast<size_t>(n) + 1;
    // Every corner's seabed once; the heights are sampled even when the
    // filter drops every triangle.
    std::vector<float> h(side * side);
    for (int i = 0; i <= n; ++i) {
        const float z = c * static_cast<float>(i) - half_extent;
        for (int j = 0; j <= n; ++j) {
            const float x = c * static_cast<float>(j) - half_extent;
            h[static_cast<size_t>(i) * side + static_cast<size_t>(j)] = height_fn(x, z);
        }
    }
    const float dry = level + kCoastalDryMargin_m;
    const Vec3 up{0.0f, 1.0f, 0.0f};
    for (int r = 0; r < n; ++r) {
        // Each edge from its own lattice line (not one cell on from the last),
        // so neighbouring cells meet exactly.
        const float z = c * static_cast<float>(r) - half_extent, z1 = c * static_cast<float>(r + 1) - half_extent;
        for (int k = 0; k < n; ++k) {
            const float x = c * static_cast<float>(k) - half_extent, x1 = c * static_cast<float>(k + 1) - half_extent;
            const size_t a = static_cast<size_t>(r) * side + static_cast<size_t>(k);
            const float h00 = h[a], h01 = h[a + 1], h10 = h[a + side], h11 = h[a + side + 1];
            // A not-a-number seabed never counts as dry.
            if (h00 >= dry && h01 >= dry && h10 >= dry && h11 >= dry) continue;
            // Corners (x, z) h00, (x + c, z) h01, (x, z + c) h10, (x + c, z + c) h11.
            const Vec3 p00{x, level, z}, p01{x1, level, z}, p10{x, level, z1}, p11{x1, level, z1};
            push_ocean_tri(p00, up, colour, level - h00, h00, level - h00, p10, up, colour, level - h10, h10,
                           level - h10, p11, up, colour, level - h11, h11, level - h11);
            push_ocean_tri(p00, up, colour, level - h00, h00, level - h00, p11, up, colour, level - h11, h11,
                           level - h11, p01, up, colour, level - h01, h01, level - h01);
        }
    }
}

}  // namespace tw
