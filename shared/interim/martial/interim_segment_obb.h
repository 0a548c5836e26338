#pragma once
// Interim form of the segment-against-box test of the combat-extras rules:
// the least the contact evaluators need until that rule is built.
#include "shared/base/math.h"

namespace tw::martial {

// Segment a..b against the box (transform, half extents) grown by `expand`
// on every axis. True when it crosses; `t` the entry fraction 0..1 (0 when a
// starts inside) and `local_point` the entry point in the box's frame.
bool segment_intersects_expanded_obb(const Vec3& a, const Vec3& b, const Transform& box, const Vec3& half_extents,
                                     float expand, float* t, Vec3* local_point);

}  // namespace tw::martial
