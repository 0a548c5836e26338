// INTERIM: stand-in for the martial weapon builder until it lands. Same
// call and same answers (it declines kinds 0 and 2-6, 24 and above, and the
// Zweihander without its half-sword bit, appending nothing), drawing the
// weapons it takes as one plain blade box along the frame's +y.
#pragma once

#include "client/mesh/mesh_batch.h"

#include <cstdint>

namespace tw::vfx {

bool interim_add_martial_weapon_mesh(MeshBatch& batch, const Transform& frame, WeaponKind kind, float sheen,
                                     ElementKind element, uint8_t charge_count, uint8_t phase, float metal, float glow,
                                     float bone, uint8_t style, uint8_t variant, uint8_t ammo_count, uint8_t spin,
                                     uint16_t style_word, uint8_t club_bone, AttackKind attack, float rope, float haft,
                                     float leather);

}  // namespace tw::vfx
