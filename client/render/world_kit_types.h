// The world-kit vertex and reduced mesh records: what the kit and paving
// stone builders produce before the renderer converts them to lit vertices.
#pragma once

#include "client/render/gpu_types.h"

#include <cstdint>
#include <vector>

namespace tw {

struct WorldKitVert {
    float pos[3] = {0, 0, 0};
    float normal[3] = {0, 1, 0};
    float rgba[4] = {0, 0, 0, 1};  // albedo; alpha is the vertex's shading value
    uint8_t mat_kind = 0;          // the material class
    uint8_t mat_aux = 0;           // the wind-flex class (0 = none)
    float local_pos[3] = {0, 0, 0};
    uint8_t has_local_pos = 0;     // 0: the shaders use pos
};

struct WorldKitLodSubMesh {
    std::vector<WorldKitVert> verts;
    std::vector<uint32_t> indices;  // three per triangle
};

// A kit vertex as the lit programs read it: the material value from the
// shade, class and flex bytes, the local position when set.
GpuVertex gpu_vertex_from_kit(const WorldKitVert& v);

}  // namespace tw
