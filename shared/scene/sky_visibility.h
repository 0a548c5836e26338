#pragma once
// The two sky-visibility tests of generated levels that the client's
// lighting and the shared sky queries both use.
#include "shared/base/math.h"

namespace tw {

struct ArenaBox;
struct ProcgenLayout;

// Whether the vertical ray from p upwards passes through the box more than
// 0.01 m above p. Only the box's centre, half extents and rotation are read;
// a rotation of length 1e-6 or less counts as none. A point inside the box is
// covered; a point on or less than 0.01 m under its top face is not.
bool upward_ray_hits_obb(const ArenaBox& box, const Vec3& p);

// Whether p sees the sky in a generated level: not under a ceiling, ramp or
// wide volume, inside an open chamber's opening (crypt: a square in the roof;
// karst: a round sinkhole), and not inside a corridor between two chambers.
bool is_point_exposed_to_sky_cpu(const ProcgenLayout& layout, const Vec3& p);

}  // namespace tw
