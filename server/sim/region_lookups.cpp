// Region lookups and ship frames: linear scans over the region record, and
// the conversion between a deck-local combatant and the world.
#include "server/sim/arena_sim.h"

namespace tw {

namespace {

// The ship's frame rotation: yaw about y, then pitch about x, then roll about z.
Quat ship_rotation(const ShipState& s) { return Quat::from_yaw_pitch_roll(s.yaw, s.pitch, s.roll); }

}  // namespace

CombatantState* ArenaSim::find_combatant(uint64_t id) {
    return const_cast<CombatantState*>(static_cast<const ArenaSim*>(this)->find_combatant(id));
}

const CombatantState* ArenaSim::find_combatant(uint64_t id) const {
    for (const CombatantSlot& s : slots) {
        if (s.active == 1 && s.state.entity_id == id) return &s.state;
    }
    return nullptr;
}

ArenaSim::ShipSlot* ArenaSim::find_ship(uint64_t id) {
    return const_cast<ShipSlot*>(static_cast<const ArenaSim*>(this)->find_ship(id));
}

const ArenaSim::ShipSlot* ArenaSim::find_ship(uint64_t id) const {
    for (const ShipSlot& s : ships) {
        if (s.net.ship_id == id) return &s;
    }
    return nullptr;
}

Vec3 ArenaSim::combatant_world_pos(const CombatantState& s) const {
    if (s.parent_ship_id == 0) return s.pos;
    const ShipSlot* ship = find_ship(s.parent_ship_id);
    if (ship == nullptr) return s.pos;
    return ship->net.pos + ship_rotation(ship->net).rotate(s.pos);
}

Vec3 ArenaSim::combatant_world_dir(const CombatantState& s, const Vec3& v) const {
    if (s.parent_ship_id == 0) return v;
    const ShipSlot* ship = find_ship(s.parent_ship_id);
    return ship == nullptr ? v : ship_rotation(ship->net).rotate(v);
}

Vec3 ArenaSim::world_to_combatant_dir(const CombatantState& s, const Vec3& v) const {
    if (s.parent_ship_id == 0) return v;
    const ShipSlot* ship = find_ship(s.parent_ship_id);
    return ship == nullptr ? v : ship_rotation(ship->net).conjugate().rotate(v);
}

uint32_t ArenaSim::flora_now_sec() const {
    return static_cast<uint32_t>(flora_clock_offset) + tick / 60u + 100000u;
}

}  // namespace tw
