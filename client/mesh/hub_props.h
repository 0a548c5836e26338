// Props of the hub, the sea and the generated levels (hub_props.cpp): the
// tavern chair, the armour stand, the soul-fire lighthouse and the war
// table, each a fixed assembly placed by one anchor.
#pragma once

#include "client/mesh/harbor_crate_hook.h"
#include "client/mesh/mesh_batch.h"

namespace tw {

// The lighthouse's ladder is drawn from this scale up.
constexpr float kLighthouseLadderMinScale = 0.85f;
constexpr int kLighthouseSections = 8;
// The hub's lighthouse on the harbour mole.
constexpr Vec3 kGraveyardLighthousePos{21.5f, 0.8f, 62.5f};
// The soul fire's flicker without an effect batch: 0.86 + 0.14 sin(3.8 t).
float lighthouse_flicker(float time);
// The war table's marker pulse: 0.84 + 0.16 sin(3.8 t).
float war_table_pulse(float time);

namespace procgen {
// A wooden chair at `position`, turned by `yaw` about +y, its back toward
// local +z; only the timber code of `codes` is read.
void emit_tavern_chair(MeshBatch& b, const Vec3& position, float yaw, const Vec3& wood, const BuildingMatCodes& codes);
}  // namespace procgen

}  // namespace tw
