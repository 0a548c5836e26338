/*
 * Moves a combatant from one ship deck's frame to another by way of world space, so decks with
 * different headings and speeds need no direct conversion. An id that is 0 or not found skips its
 * half.
 */
#include "shared/interim/character/interim_client_session.h"

#include "shared/protocol/combatant_fields.h"
#include "shared/scene/sea_islands.h"

namespace tw::interim {

void convert_combatant_ship_frame(CombatantState& state, uint64_t from_ship_id, uint64_t to_ship_id,
                                  const std::vector<ShipState>* from_ships, const std::vector<ShipState>* to_ships) {
    if (from_ship_id == to_ship_id) return;
    if (const ShipState* s = from_ship_id != 0 ? find_ship(from_ships, from_ship_id) : nullptr) {
        const Transform t = ship_world_transform(*s);
        state.pos = t.transform_point(state.pos);
        // The deck's motion is added after rotation, in world axes: a warrior standing still
        // aboard gets the ship's own velocity. Entering a deck undoes this in reverse order.
        state.vel = t.transform_vector(state.vel) + s->vel;
        state.yaw = wrap_angle(state.yaw + s->yaw);
    }
    if (const ShipState* s = to_ship_id != 0 ? find_ship(to_ships, to_ship_id) : nullptr) {
        const Transform inv = ship_world_transform(*s).inverse();
        state.pos = inv.transform_point(state.pos);
        state.vel = inv.transform_vector(state.vel - s->vel);
        state.yaw = wrap_angle(state.yaw - s->yaw);
    }
    cf::ship_id(state) = to_ship_id;
}

}  // namespace tw::interim
