#pragma once
// Geometry the melee passes share with their tests: segment closest
// approach, the box of a hinged door, and the braced-spear meeting.
#include <cstdint>

#include "server/sim/core/arena_sim.h"

namespace tw {

// Closest points of segments p1-q1 and p2-q2 (parameters clamped to 0..1).
// A segment shorter than 1e-6 squared counts as a point; parallel segments
// take parameter 0 on the first. Returns the squared distance.
float segment_closest_points(const Vec3& p1, const Vec3& q1, const Vec3& p2, const Vec3& q2, Vec3& c1, Vec3& c2);

// Does the segment a-b meet the door's box (half extents grown by 0.04,
// turned by its yaw minus its swing angle)?
bool segment_meets_door(const Vec3& a, const Vec3& b, const HingedDoorDef& def, float angle);

// The bookkeeping of a landed blow: the victim's last attacker, and for a
// non-player that tracks its attackers for kill credit, the attacker's id
// (the HUD is told).
void note_struck(ArenaSim& sim, int attacker, int victim);

// A combatant's velocity in the world: its own turned out of its ship's
// frame, plus the deck's way under it when it stands aboard a ship of the region.
Vec3 combatant_world_velocity(const ArenaSim& sim, const CombatantState& s);

// Blade-clash timing of two momenta (heft x clamped tip speed): the recoil of
// the first and of the second fighter, seconds.
void blade_clash_recoils(float momentum_a, float momentum_b, float& recoil_a_s, float& recoil_b_s);

}  // namespace tw
