// Adopting an authoritative pose and velocity for an animated actor: a small
// disagreement becomes a visual offset the step blends out, a large one a
// teleport that re-seats the heading and the feet; feet the new position has
// pulled out of reach are let go.
#pragma once

#include <cstdint>

#include "client/motion/motion_state.h"

namespace motion {

// Result bit: a foot was re-seated or released (always on a teleport).
inline constexpr uint32_t kCorrectionFeetMoved = 2u;
// The offset a blend starts from is at most this long (m).
inline constexpr float kCorrectionMaxOffset_m = 0.06f;

uint32_t apply_snapshot_correction(MotionStateHot& state, Ring0Extension* extension, const MorphologyDesc& body,
                                   const MotionProfile& profile, const Pose& pose, const Vec3& velocity);

// The quintic blend from offset p0 with rate v0 at t = 0 to rest at t = duration,
// evaluated per component: p0 when t <= 0, zero when duration <= 0.0001 or t >= duration.
Vec3 correction_residue(const Vec3& p0, const Vec3& v0, float duration, float t);

}  // namespace motion
