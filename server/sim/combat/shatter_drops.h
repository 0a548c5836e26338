#pragma once
// What falls from a shattered skeleton besides its bones: the weapon in hand
// (the loose-bone club as the bone it was, a bow with its arrows), a player's
// unbanked intake, and an outlaw's bloodied cache in place of its gear.
#include "server/sim/core/arena_sim.h"

namespace tw {

// How long a blazing skull burns on as a prop: the longer of its blaze and
// its oil (127 oil is 180 s), held to 18-45 s.
float blazing_skull_burn_s(uint8_t oil, float blazing_s);
// Drops the weapon the pose shows in hand, thrown along dir.
void drop_shattered_weapon(ArenaSim& sim, int slot, const SkeletonPose& pose, WeaponKind weapon, const Vec3& dir);
// Empties a player's intake onto the ground around point; a spill without
// reagents of its own also leaves a Reagent Pouch.
void spill_shattered_intake(ArenaSim& sim, int slot, const Vec3& point);
// An outlaw that lost its gear fights on bare: no build, no armour, disarmed.
void strip_bloodied_build(ArenaSim::CombatantSlot& s);

}  // namespace tw
