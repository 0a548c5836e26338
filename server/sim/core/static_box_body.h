#pragma once
// One static body with one box shape of the world's collision category.
#include "server/physics/physics.h"
#include "shared/base/math.h"

namespace tw {

// A static body at center with one box shape of half extents `half`; the
// shape's user data is meta (may be null: the shape always blocks). An
// invalid id when the world refuses the body.
phys::BodyId make_static_box(phys::WorldId world, const Vec3& center, const Quat& rotation, const Vec3& half,
                             float friction, const void* meta);

}  // namespace tw
