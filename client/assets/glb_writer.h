// Our glTF-binary writer, for the model generator: one buffer in the file's
// binary chunk; per mesh one node (named like the mesh, uniform scale) and
// one indexed triangle primitive with quantised attributes (positions
// normalised signed 16-bit, normals normalised signed 8-bit, colours and
// material coordinates normalised unsigned 8-bit, indices unsigned 16-bit;
// the mesh-quantisation extension). Vertex elements sit on 4-byte strides.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tw {

struct GlbWriteMesh {
    std::string name;
    float scale = 1.0f;                          // the node's uniform scale
    std::vector<std::array<float, 3>> pos;       // -1..1: metres divided by scale
    std::vector<std::array<float, 3>> normal;    // unit; empty: no NORMAL
    std::vector<std::array<float, 4>> color;     // 0..1; empty: no COLOR_0
    std::vector<std::array<float, 2>> texcoord;  // 0..1; empty: no TEXCOORD_0
    std::vector<uint16_t> indices;               // three per triangle
};

// The file's bytes; the same meshes give the same bytes.
std::vector<uint8_t> write_glb(const std::vector<GlbWriteMesh>& meshes, const std::string& generator_name);

}  // namespace tw
