/*
 * Converts a warrior between deck frames by way of world space, out through the first ship's
 * transform and in through the second's inverse, and blends angles.
 */
#include "shared/character/ship_frames.h"

#include <cmath>

#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/ship_fields.h"
#include "shared/scene/sea_islands.h"

namespace tw {

void convert_combatant_ship_frame(CombatantState& state, uint64_t from_ship, uint64_t to_ship,
                                  const std::vector<ShipState>* from_ships, const std::vector<ShipState>* to_ships) {
    if (from_ship == to_ship) return;
    Vec3 p = state.pos;
    Vec3 v = state.vel;
    float y = state.yaw;
    if (const ShipState* s = from_ship != 0 ? find_ship(from_ships, from_ship) : nullptr) {
        const Transform t = ship_world_transform(*s);
        p = t.transform_point(p);
        // p is already a world point here, and the deck velocity is taken at that point, so this
        // line must stay after the one above.
        v = t.transform_vector(v) + shipf::deck_velocity_at(*s, p);
        y = wrap_angle(y + s->yaw);
    }
    if (const ShipState* s = to_ship != 0 ? find_ship(to_ships, to_ship) : nullptr) {
        const Transform inv = ship_world_transform(*s).inverse();
        p = inv.transform_point(p);
        v = inv.transform_vector(v - s->vel);
        y = wrap_angle(y - s->yaw);
    }
    state.pos = p;
    state.vel = v;
    state.yaw = y;
    cf::ship_id(state) = to_ship;
}

float lerp_angle(float a, float b, float t) {
    float d = wrap_angle(b - a);  // wrap_angle gives 0 for a non-finite difference
    // From 3.0 to -3.0 the folded difference is about 0.283, so a quarter of the way gives 3.071
    // instead of swinging back through zero.
    const float r = a + d * t;
    return std::isfinite(r) ? wrap_angle(r) : 0.0f;
}

}  // namespace tw
