// Interim: the armour sculpt library is not part of the client yet. Until
// it is, there is no sculpt for any piece, and the armour builder draws the
// piece's primitive recipe where the sculpt would go.
#pragma once

#include "client/assets/armor_sculpt_mesh.h"
#include "shared/character/skeleton_pose.h"

#include <cstdint>

namespace tw {

// The sculpt of an armour piece, or null while no sculpt library exists.
inline const procgen::ArmorSculptMesh* interim_bone_armor_sculpt(uint8_t /*kind*/, BoneId /*bone*/,
                                                                 bool /*damaged*/) {
    return nullptr;
}

}  // namespace tw
