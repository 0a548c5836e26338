// Interim form of the blade against world objects (replaced when that rule
// set is built): nothing is struck and no swing ends here.
#include "server/combat/world_object_hits.h"

namespace tw {

bool blade_world_object_pass(ArenaSim&, int, const SkeletonPose&) { return false; }
void blade_sample_world_tests(ArenaSim&, int, int, const Vec3&, const Vec3&, const SkeletonPose&) {}
bool blade_starter_mine_test(ArenaSim&, int, int, const BladeRayCtx&) { return false; }
void blade_cannon_touch_test(ArenaSim&, int, int, const SkeletonPose&) {}

}  // namespace tw
