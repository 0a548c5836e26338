#pragma once
// Interim forms of what the projectile pass asks of islands, naval
// and the martial ranged rules (replaced when their owners build them):
// dropping and pinning a carried limb, surface slicks, hull damage
// and the ranged bone impact.
#include <cstdint>

#include "server/sim/arena_sim.h"
#include "server/sim/interim_hit_deps.h"

namespace tw::interim {

// Spawns the carried limb as a loose prop thrown along the flight; clears carries_limb.
void drop_carried_limb_from_projectile(ArenaSim& sim, ArenaSim::ProjectileSlot& p);
// The carried limb stays where it struck, as a pinned prop.
void pin_severed_limb_at(ArenaSim& sim, const ArenaSim::ProjectileSlot& p, const Vec3& point, const Vec3& normal);
// Kind 0 does nothing; at most 24 slicks (the oldest goes); radius 1-6, strength 0-1.
void spawn_surface_slick(ArenaSim& sim, uint8_t kind, const Vec3& point, float radius, const Vec3& dir,
                         float strength);
// Lowers the hull points of a ship that is not sinking (event 14); at 0 it sinks.
bool damage_ship_hull(ArenaSim& sim, uint64_t ship_id, float damage, uint64_t attacker_ship);

struct RangedBoneImpact {
    float damage = 0.0f;
    bool armor_stopped = false;
    bool armor_knocked_off = false;
    uint8_t stuck_flags = 0;
    uint16_t severed_mask = 0;
    uint8_t limb_prop_kind = 0;
    Vec3 limb_half_extents{};
};
// The damage of an arrow or stone on a bone: the projectile's damage times the
// bone factor, the ally factor and 0.78 inside a ward sigil; no armour or
// severing rules yet.
RangedBoneImpact evaluate_ranged_bone_impact(const CombatantState& target, float max_health, bool in_ward,
                                             bool allied, float ally_factor, uint8_t kind, uint8_t flags,
                                             float damage, float bone_factor);

}  // namespace tw::interim
