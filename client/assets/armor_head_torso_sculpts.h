// The helmet, jaw guard, chest piece and pelvis guard of each armour kind
// (1 linen vestment, 2 iron plate, 3 bronze, 4 gothic knight plate), intact
// or battered, in the bone's frame (y up the bone, the front toward -z).
// Pure functions; any other kind gives an empty mesh.
#pragma once

#include "client/assets/armor_sculpt_mesh.h"
#include "shared/character/equipment.h"

namespace tw::procgen {

ArmorSculptMesh build_skull_sculpt(BoneArmorKind kind, bool battered);
ArmorSculptMesh build_jaw_sculpt(BoneArmorKind kind, bool battered);
ArmorSculptMesh build_chest_sculpt(BoneArmorKind kind, bool battered);
ArmorSculptMesh build_pelvis_sculpt(BoneArmorKind kind, bool battered);

}  // namespace tw::procgen
