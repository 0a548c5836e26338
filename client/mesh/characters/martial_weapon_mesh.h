// The weapons whose look depends on how they are used: the half-sword
// Zweihander, the wand, the conduit rod and the necromancer's staff with
// their element glows, the tourney weapons, both bows with string and arrow,
// the sling with pouch and shot, polearms and axes, the swinging flail, the
// club of a picked-up bone, the grappling hook and the jousting lance.
//
// Weapon frame: the hand at the origin, +y toward the tip or head, -z the
// striking side of blades and faces, x the width of guards.
#pragma once

#include "client/mesh/batch/mesh_batch.h"
#include "shared/protocol/combat_kinds.h"

#include <cstdint>

namespace tw::vfx {

// The element glow of weapons and projectiles (any element above 3 takes
// the Aether row).
Vec3 martial_element_glow(ElementKind element);

// Bits of the style byte (bows and sling) and of the style word.
constexpr uint8_t kBowDrawing = 1u << 0;
constexpr uint8_t kBowArrowBurning = 1u << 1;
constexpr uint8_t kSlingWhirlBright = 1u << 3;
constexpr uint8_t kSlingWhirlBits = 0x38;   // bits 3-5: whirling
constexpr uint8_t kSlingLetOutBits = 0x30;  // bits 4-5: the cords let out
constexpr uint8_t kSlingSkullSpin = 1u << 7;
constexpr uint16_t kStyleHalfSword = 1u << 1;
constexpr uint16_t kStyleFlailSwung = 1u << 3;

// Whether the half-sword grip holds the blade reversed for this attack.
constexpr bool is_zweihander_reversing(AttackKind a) { return a == AttackKind::Overhead || a == AttackKind::AltOverhead; }

// Draws the weapon and returns true, or appends nothing and returns false
// for kinds 0, 2-6 and 24 or more, and for kind 1 without the half-sword bit
// of style_word. metal, glow, bone, rope, haft and leather are the material
// values of those roles.
bool add_martial_weapon_mesh(MeshBatch& batch, const Transform& frame, WeaponKind kind, float sheen,
                             ElementKind element, uint8_t charge_count, uint8_t phase, float metal, float glow,
                             float bone, uint8_t style, uint8_t variant, uint8_t ammo_count, uint8_t spin,
                             uint16_t style_word, uint8_t club_bone, AttackKind attack, float rope, float haft,
                             float leather);

}  // namespace tw::vfx
