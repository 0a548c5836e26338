// Interim form of the sea queries' ship world transform; replaced when the
// sea subsystem's own lands.
#include "shared/world/interim_ship_transform.h"

#include <cmath>

#include "shared/protocol/snapshot_props_ships.h"

namespace tw::interim {

Transform ship_world_transform(const ShipState& ship) {
    const Quat qy{0.0f, std::sin(ship.yaw * 0.5f), 0.0f, std::cos(ship.yaw * 0.5f)};
    const Quat qp{std::sin(ship.pitch * 0.5f), 0.0f, 0.0f, std::cos(ship.pitch * 0.5f)};
    const Quat qr{0.0f, 0.0f, std::sin(ship.roll * 0.5f), std::cos(ship.roll * 0.5f)};
    return Transform{ship.pos, quat_mul(quat_mul(qy, qp), qr)};
}

}  // namespace tw::interim
