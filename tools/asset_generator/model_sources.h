// The procedural sources of the two model files built into the client: the
// skeleton's 12 bone meshes and the 54 world kits, made from simple solids
// with our own float functions, so the same bytes come out of every build.
#pragma once

#include "client/assets/glb_writer.h"

#include <cstdint>
#include <vector>

namespace tw::assetgen {

std::vector<GlbWriteMesh> skeleton_model_meshes();
std::vector<GlbWriteMesh> world_kit_model_meshes();

// The finished files.
std::vector<uint8_t> generate_skeleton_glb();
std::vector<uint8_t> generate_world_kits_glb();

}  // namespace tw::assetgen
