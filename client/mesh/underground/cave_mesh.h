// The isosurface cave mesh the cave generators produce and the world meshes
// turn into batch vertices (MeshBatch::convert_subterranean_cave_verts).
#pragma once

#include "shared/base/math.h"

#include <vector>

namespace tw {

// One cave vertex as the generators emit it.
struct CaveVertex {
    Vec3 pos{};             // metres, in the cave's own frame
    Vec3 normal{};          // unit
    Vec3 colour{};          // linear RGB
    float occlusion = 1.0f; // ambient occlusion fraction, 0 dark .. 1 open
};

struct CaveMesh {
    std::vector<CaveVertex> vertices;  // consecutive triangles
};

}  // namespace tw
