/*
 * Applies rein input to a steed's controls and, on a hard pull at speed, to its motion. A pull
 * past the slack limit wins over a spur in the same call.
 */
#include "shared/interim/character/interim_mount_reins.h"

#include <algorithm>
#include <cmath>

#include "shared/base/math.h"
#include "shared/character/ladders_mounts.h"

namespace tw {

void apply_mount_rein_controls(SkeletalMountNet& m, float pull, float turn, bool spur, float& move_x, float& move_z,
                               uint16_t& buttons) {
    const float p = std::isfinite(pull) ? clampf(pull, 0.0f, 1.0f) : 0.0f;
    move_x = std::isfinite(turn) ? clampf(turn, -1.0f, 1.0f) : 0.0f;
    if (!std::isfinite(move_z)) move_z = 0.0f;
    if (p > kReinSlackPull) {
        buttons = static_cast<uint16_t>(buttons & ~kMountBtnGallop);
        const float h = std::sqrt(m.velocity.x * m.velocity.x + m.velocity.z * m.velocity.z);
        // A running motion_timer blocks the rear, so a held pull cannot cut the pace again during
        // it. At 6 m/s the steed keeps 2.1 m/s; slower than 5.5 it only loses the gallop.
        if (p >= kReinRearPull && h >= kReinRearSpeed_mps && (m.mount_flags & mount_fields::kGrounded) != 0 &&
            m.motion_timer == 0) {
            m.mount_flags |= mount_fields::kRearing;
            m.motion_timer = kMountRearStart;
            m.velocity.x = m.velocity.x * kReinRearKeepSpeed;
            m.velocity.z = m.velocity.z * kReinRearKeepSpeed;
        }
    } else if (spur && move_z > kReinSpurMinThrottle) {
        move_z = std::max(move_z, 1.0f);
    }
}

}  // namespace tw
