// Held weapon meshes: what a warrior holds, a rack or stall shows, or lies
// dropped. The martial builder draws the weapons with moving parts or a
// style of their own; the classic blades, the maul, the mace, the censer and
// the elemental staff are drawn here (MeshBatch::add_weapon).
#pragma once

#include "client/mesh/batch/mesh_batch.h"

namespace tw {

// Material values the held-weapon builder hands to the martial builder.
constexpr float kWeaponMetalMaterial = 3.0f;
constexpr float kWeaponGlowMaterial = 4.9f;
constexpr float kWeaponBoneMaterial = -0.95f;
constexpr float kWeaponRopeMaterial = 38.94f;
constexpr float kWeaponHaftMaterial = 40.94f;
constexpr float kWeaponLeatherMaterial = 42.94f;

// Kit meshes of the held items.
constexpr WorldKitId kKitShieldRound = static_cast<WorldKitId>(18);
constexpr WorldKitId kKitShieldHeater = static_cast<WorldKitId>(19);
constexpr WorldKitId kKitRelicSoulCenser = static_cast<WorldKitId>(20);
constexpr WorldKitId kKitRelicElementalStaff = static_cast<WorldKitId>(21);
constexpr WorldKitId kKitGrimoire = static_cast<WorldKitId>(28);

// Whether a held item may be a sculpted kit mesh now: the kit library in
// use is loaded and the batch's detail allows kit pieces.
bool held_item_kits_allowed(const MeshBatch& batch);

// The staff orb's glow for an element; Fire for any value but 0, 1 and 3.
Vec3 staff_orb_glow(ElementKind element);

}  // namespace tw
