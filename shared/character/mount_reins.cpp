// The reins on a ridden steed's controls; see the header.
#include "shared/character/mount_reins.h"

#include <algorithm>
#include <cmath>

#include "shared/character/ladders_mounts.h"

namespace tw {

void apply_mount_rein_controls(SkeletalMountNet& m, float steer, float pull, bool release, float& side_axis,
                               float& forward_axis, uint16_t& buttons) {
    const float s = std::isfinite(steer) ? steer : 0.0f;
    const float p = std::isfinite(pull) ? pull : 0.0f;
    if (!std::isfinite(side_axis)) side_axis = 0.0f;
    if (!std::isfinite(forward_axis)) forward_axis = 0.0f;
    // 1. A rein steer stronger than the stick turns the steed.
    if (std::fabs(s) > std::fabs(side_axis)) side_axis = std::clamp(s, -1.0f, 1.0f);
    // 2. A pull holds it back; a hard one at speed on the ground stops it short.
    if (p > kReinSlackPull) {
        forward_axis = std::min(forward_axis, -p);
        buttons = static_cast<uint16_t>(buttons & ~kMountBtnGallop);
        const float speed = std::hypot(m.velocity.x, m.velocity.z);
        if (p >= kReinStopPull && speed >= kReinStopSpeed_mps && (m.mount_flags & mount_fields::kGrounded) != 0 &&
            m.motion_timer == 0) {
            m.mount_flags |= mount_fields::kRearing;
            m.motion_timer = kReinStopCountdown;
            m.velocity.x *= kReinStopKeepSpeed;
            m.velocity.z *= kReinStopKeepSpeed;
        }
        return;
    }
    // 3. A release drives it on at a gallop.
    if (release) {
        forward_axis = std::max(forward_axis, 1.0f);
        buttons = static_cast<uint16_t>(buttons | kMountBtnGallop);
    }
}

}  // namespace tw
