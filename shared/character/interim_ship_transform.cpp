/*
 * Turns a ship's yaw, pitch and roll into one rigid transform, and finds the floor by testing
 * fixed harbour rectangles before the island terrain.
 */
#include "shared/character/interim_ship_transform.h"

#include <algorithm>
#include <cmath>

#include "shared/world/home_island.h"

namespace tw::interim {

Transform ship_world_transform(const ShipState& ship) {
    const Quat qy{0.0f, std::sin(ship.yaw * 0.5f), 0.0f, std::cos(ship.yaw * 0.5f)};
    const Quat qx{std::sin(ship.pitch * 0.5f), 0.0f, 0.0f, std::cos(ship.pitch * 0.5f)};
    const Quat qz{0.0f, 0.0f, std::sin(ship.roll * 0.5f), std::cos(ship.roll * 0.5f)};
    Transform t;
    t.pos = ship.pos;
    t.rot = quat_mul(quat_mul(qy, qx), qz);
    return t;
}

float ocean_floor_height(float x, float z, uint64_t /*seed*/) {
    if (std::hypot(x, z) <= 240.0f) {
        if (x >= 2.0f && x <= 6.8f && z >= 65.0f && z <= 85.0f) {
            if (z <= 75.0f) {
                // Slopes from 0.8 at z = 65 to 0.02 at z = 75: z = 70 gives 0.8 - 0.78 x 0.5 =
                // 0.41.
                const float fall = 0.02f - 0.8f;
                return 0.8f + fall * std::min((z - 65.0f) / 10.0f, 1.0f);
            }
            return 0.02f;
        }
        // Overlaps the previous rectangle for x from 2.0 to 2.05, where the earlier test wins with
        // 0.02.
        if (x >= 1.48f && x <= 2.05f && z >= 77.35f && z <= 79.45f) return 0.01f;
        if (x >= -77.0f && x <= -67.0f && z >= 29.8f && z <= 34.2f) return 0.8f;
        const float f = sample_starter_island_height(x, z);
        if (f > -0.65f) return f;
    }
    return -0.65f;
}

}  // namespace tw::interim
