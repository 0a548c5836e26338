// Interim stand-ins of the loose-prop builder (see interim_loose_prop_parts.h).
#include "client/interim/mesh/interim_loose_prop_parts.h"

namespace tw {

namespace {
// Adds one glowing box on the head's own y axis, so the flame tilts with the skull.
constexpr Vec3 kInterimFlameOffset_m{0.0f, 0.16f, 0.0f};
constexpr Vec3 kInterimFlameHalf_m{0.07f, 0.1f, 0.07f};
}  // namespace

void interim_add_ghost_rider_skull(MeshBatch& batch, const Transform& head, float scale,
                                   const martial::BlazingSkullThermal& thermal) {
    // Offset and size scale together: at scale 1 the box spans y 0.06 to 0.26.
    batch.add_box(head * Transform{kInterimFlameOffset_m * scale, Quat{}}, kInterimFlameHalf_m * scale,
                  thermal.flame_colour, true, kGlowMaterial);
}

}  // namespace tw
