#pragma once
// A plain projectile of the region tests, launched by the combatant in a slot.
#include "server/sim/core/arena_sim.h"

namespace tw::region_test {

// Radius 0.1 m, 2 s to live, 20 damage; the owner's state copied as a launcher does.
inline ArenaSim::ProjectileSlot shot_from(const ArenaSim& sim, int owner_slot, uint8_t kind, const Vec3& pos,
                                          const Vec3& vel) {
    ArenaSim::ProjectileSlot p;
    p.owner_slot = owner_slot;
    p.net.owner_id = sim.slots[static_cast<size_t>(owner_slot)].state.entity_id;
    p.owner_state = sim.slots[static_cast<size_t>(owner_slot)].state;
    p.net.kind = kind;
    p.net.pos = pos;
    p.net.vel = vel;
    p.net.size = 0.1f;
    p.life = 2.0f;
    p.damage = 20.0f;
    return p;
}

}  // namespace tw::region_test
