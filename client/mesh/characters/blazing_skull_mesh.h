// The burning head of a blazing-skull warrior: glowing diamonds for cranium,
// jaw, eye sockets, pupils and nose, nine flame tongues leaning against the
// motion, and four rising embers. Everything is unlit (zero normals,
// material 1).
#pragma once

#include "client/mesh/batch/mesh_batch.h"
#include "client/render/blazing_skull_thermal.h"

namespace tw::vfx {

// head: the skull's frame (looking along -z); jaw: the jaw's frame, or null
// for a skull without one; scale is clamped to 0.5-3.
void emit_ghost_rider_blazing_skull_mesh(MeshBatch& batch, const Transform& head, const Transform* jaw,
                                         const Vec3& velocity, uint8_t heat, float scale, float time, uint32_t seed);

}  // namespace tw::vfx
