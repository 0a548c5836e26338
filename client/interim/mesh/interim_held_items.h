// Interim: the held weapon and off-hand item meshes are not part of the
// client yet. Until they are, the body draws them from the primitive
// library: a weapon as a round haft from the grip and a tapering blade along
// its frame's +y, a round shield as a disc facing the frame's z, the lantern
// as an upright cylinder, and the kite shield and the grimoire as slabs.
#pragma once

#include "client/mesh/mesh_batch.h"

#include <cstdint>

namespace tw {

// The interim weapon's haft runs over this share of its length from the
// grip; the blade takes the rest.
constexpr float kInterimHaftShare = 0.3f;
constexpr int kInterimHaftSegments = 6;
constexpr int kInterimBladeSegments = 4;
constexpr int kInterimShieldSegments = 12;
constexpr int kInterimLanternSegments = 8;

void interim_add_weapon(MeshBatch& batch, const Transform& frame, uint8_t kind, float length, float sheen);
void interim_add_offhand(MeshBatch& batch, const Transform& frame, uint8_t kind, const Vec3& half_extents);

}  // namespace tw
