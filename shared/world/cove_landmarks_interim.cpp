// Interim form of the graveyard cavern, cove landmarks and reef wreck: the two
// spiral tunnel positions only; replaced when that subsystem is built.
#include "shared/world/cove_landmarks_interim.h"

#include "shared/world/spline.h"

namespace tw {
namespace procgen {

Vec3 spiral_boulder_cradle_world_pos() {
    return forest_spiral_tunnel_spline().sample_at_s(15.0f).pos + Vec3{0.0f, 4.15f, 0.0f};
}

Vec3 spiral_boulder_alcove_world_pos(Vec3* side_out) {
    const SplineFrame3D fr = forest_spiral_tunnel_spline().sample_at_s(70.5f);
    if (side_out != nullptr) *side_out = fr.right;
    return fr.pos - fr.right * 2.75f;
}

}  // namespace procgen
}  // namespace tw
