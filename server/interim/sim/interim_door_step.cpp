// Interim form of the hinged doors' own step (replaced when the door and
// gate simulation is built): the forced opening's hold runs down and the
// panel springs toward its target. Walkers are neither blocked nor let
// through here, and gates are not pushed.
#include <algorithm>
#include <cmath>

#include "server/sim/core/arena_sim.h"

namespace tw {

namespace {

constexpr float kDoorDt = 1.0f / 60.0f;
constexpr float kDoorSpringStiffness = 96.0f;
constexpr float kDoorSpringDamping = 19.6f;
constexpr float kDoorMaxAngle = 1.95f;
constexpr float kDoorSnapAngle = 0.012f;
constexpr float kDoorSnapRate = 0.04f;

}  // namespace

void ArenaSim::step_hinged_doors() {
    for (HingedDoorRuntime& d : hinged_doors) {
        // A blade or a kick holds the door open for a while; an opening by
        // hand (hold 0) stays until it is closed by hand.
        if (d.hold_s > 0.0f) {
            d.hold_s = std::max(d.hold_s - kDoorDt, 0.0f);
            if (d.hold_s == 0.0f) d.open = 0;
        }
        const float target = d.open != 0 ? d.target_angle : 0.0f;
        d.swing_rate += ((target - d.door_angle) * kDoorSpringStiffness - kDoorSpringDamping * d.swing_rate) / 60.0f;
        d.door_angle = std::clamp(d.door_angle + d.swing_rate / 60.0f, -kDoorMaxAngle, kDoorMaxAngle);
        if (std::fabs(target - d.door_angle) < kDoorSnapAngle && std::fabs(d.swing_rate) < kDoorSnapRate) {
            d.door_angle = target;
            d.swing_rate = 0.0f;
        }
    }
}

}  // namespace tw
