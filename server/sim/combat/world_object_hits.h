#pragma once
// The blade tracer's calls into what a blade does to world objects: ropes,
// barriers, struts, buildings, resources, plants, kelp, training targets,
// the starter mine and cannons. The tracer runs the object pass before its
// sweep and the per-sample tests inside it.
#include "server/sim/core/arena_sim.h"
#include "server/sim/combat/blade_ray.h"

namespace tw {

// A striker that may harvest: a player, not an NPC.
bool is_player_striker(const CombatantState& st);
// Squared distance from p to the segment a-b.
float dist2_point_segment(const Vec3& p, const Vec3& a, const Vec3& b);
// The weapon's damage for the swing's attack kind (overhead, stab or slash).
float blade_attack_damage(const CombatantState& st);
// The martial driver a swing is traced under: the region's ring law and
// whether the striker stands in the hub's dueling ring count.
uint8_t blade_martial_driver(const ArenaSim& sim, const CombatantState& st);

// Over samples 5..1 before the sweep; true when it ended the swing.
bool blade_world_object_pass(ArenaSim& sim, int slot, const SkeletonPose& pose);
// Kelp for every sample; training targets and whippy plants for n 5..2.
void blade_sample_world_tests(ArenaSim& sim, int slot, int n, const Vec3& origin, const Vec3& end,
                              const SkeletonPose& pose);
// A world hit of sample n: true when the starter mine ended the swing.
bool blade_starter_mine_test(ArenaSim& sim, int slot, int n, const BladeRayCtx& ctx);
// Nothing was struck by sample n: the cannon touch-hole test.
void blade_cannon_touch_test(ArenaSim& sim, int slot, int n, const SkeletonPose& pose);

}  // namespace tw
