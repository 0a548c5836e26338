// Interim stand-ins for the port town's props that no builder draws yet:
// a tavern chair, an armour stand and the soul-fire lighthouse as plain lit
// boxes and tubes in their places. Later work replaces them with the
// sculpted set pieces; the cove cavern has no stand-in.
#pragma once

#include "client/mesh/harbor_crate_hook.h"
#include "client/mesh/mesh_batch.h"
#include "shared/base/math.h"

#include <cstdint>

namespace tw {

// The chair's seat 0.46 m above the floor point, its back behind the way it faces.
constexpr float kInterimChairSeat_m = 0.46f;
// A chair at a seat's floor point, facing yaw (radians about +y; 0 faces -z).
void interim_emit_tavern_chair(MeshBatch& b, const Vec3& seat, float yaw, const Vec3& colour,
                               const procgen::BuildingMatCodes& codes);

// The stand is 1.7 m tall on its stone plinth; the armour's colour follows its kind.
constexpr float kInterimStandHeight_m = 1.7f;
void interim_add_armory_stand_prop(MeshBatch& b, const Vec3& foot, float yaw, uint8_t armour_kind);

// The tower is 11 m tall at scale 1; its fire burns in a dynamic scope on top.
constexpr float kInterimLighthouseHeight_m = 11.0f;
void interim_add_soul_fire_lighthouse(MeshBatch& b, const Vec3& foot, float time, float scale);

}  // namespace tw
