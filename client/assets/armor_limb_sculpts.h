// The right-hand limb pieces of each armour kind (1 linen vestment, 2 iron
// plate, 3 bronze, 4 gothic knight plate), intact or battered, in the bone's
// frame (y along the bone, +x outward); the library mirrors them for the
// left limbs. Pure functions; any other kind gives an empty mesh.
#pragma once

#include "client/assets/armor_sculpt_mesh.h"
#include "shared/character/equipment.h"

namespace tw::procgen {

ArmorSculptMesh build_shoulder_right_sculpt(BoneArmorKind kind, bool battered);
ArmorSculptMesh build_gauntlet_right_sculpt(BoneArmorKind kind, bool battered);
ArmorSculptMesh build_cuisse_right_sculpt(BoneArmorKind kind, bool battered);
ArmorSculptMesh build_sabaton_right_sculpt(BoneArmorKind kind, bool battered);

}  // namespace tw::procgen
