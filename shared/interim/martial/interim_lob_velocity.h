#pragma once
// Interim form of the underhand lob of thrown tools (replaced when the
// islands' throwing rules are built): only the launch velocity the grapple's
// lob throw needs.
#include "shared/base/math.h"

namespace tw::martial {

// Launch velocity of an underhand, upward lob at a charge strength 0..1,
// with a quarter of the thrower's own velocity added.
Vec3 compute_underhand_upward_lob_velocity(float yaw, float pitch, float strength, const Vec3& base_velocity);

}  // namespace tw::martial
