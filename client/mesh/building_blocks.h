// The small pieces every stone or timber structure is made of: the tapered
// bevel block, a run of coursed stone with staggered joints, the per-piece
// variation hash and the tint of a building part by its damage and fire.
// Each writes straight into the batch through push_tri (the filter applies
// per triangle) and opens no scope.
#pragma once

#include "client/mesh/mesh_batch.h"
#include "shared/world/building_spec.h"

#include <cstdint>

namespace tw::procgen::building_detail {

// The salt step between the pieces of one run.
constexpr uint32_t kUnitHashSaltStep = 0x9E3779B9u;

// A turn of yaw radians about +y.
Quat yaw_turn(float yaw);

// A value in [0, 1) from a seed and a salt.
constexpr float unit_hash(uint32_t seed, uint32_t salt) {
    return static_cast<float>(building_hash32(seed ^ salt) & 0xFFFFFFu) / 16777216.0f;
}

// One tapered block: the top inset by min(36 % of a half extent, bevel),
// sides leaning 13.5 degrees up; 10 triangles, 12 with the bottom face.
void emit_bevel_block(MeshBatch& batch, const Transform& parent, const Vec3& centre, const Vec3& half_extents,
                      float bevel, const Vec3& colour, float material_base, float top_occlusion,
                      float side_occlusion, const Quat& rotation, bool with_bottom);

// Stones laid in courses along the foot line start-end (parent frame):
// odd courses staggered by half a stone, hashed shade per stone, no faces
// at joints or underneath. Nothing under 0.04 m high or 0.08 m long.
void emit_coursed_stone_run(MeshBatch& batch, const Transform& parent, const Vec3& start, const Vec3& end,
                            float base_y, float height, float depth, int courses, const Vec3& colour,
                            float material_base, uint32_t seed, float stone_length);

// A building part's colour by its 2-bit level and, while the part burns,
// charred and glowing with the clock; slots above 15 are left as they are.
Vec3 tint_for_part_slot(const Vec3& colour, const BuildingDamageState& damage, uint8_t slot, float time);

}  // namespace tw::procgen::building_detail
