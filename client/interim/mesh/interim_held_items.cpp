// Interim held items (see interim_held_items.h).
#include "client/interim/mesh/interim_held_items.h"

#include "client/mesh/skeleton_body.h"

#include <algorithm>

namespace tw {

namespace {
// Builds a weapon from two tubes and an off-hand item from one cylinder or box, all placed in the
// frame the caller passes. Nothing is kept between calls. The weapon's shape follows from its
// length alone, and its kind has no effect.
constexpr Vec3 kInterimBladeColour{0.62f, 0.64f, 0.68f};
constexpr Vec3 kInterimHaftColour{0.40f, 0.27f, 0.14f};
constexpr Vec3 kInterimOffhandColour{0.45f, 0.32f, 0.18f};
constexpr float kInterimHaftRadius_m = 0.016f;
constexpr float kInterimPommel_m = 0.08f;  // the haft's end behind the grip
constexpr float kInterimBladeRootRadius_m = 0.03f;
constexpr float kInterimBladeTipRadius_m = 0.004f;
constexpr float kInterimMetal = 3.0f;
constexpr float kInterimHaftMaterial = 40.94f;  // the haft's UV-mapped mode
// A quarter turn about x: the frame's y onto its z.
constexpr float kHalfSqrt2 = 0.70710678f;
constexpr Quat kYOntoZ{kHalfSqrt2, 0.0f, 0.0f, kHalfSqrt2};
}  // namespace

void interim_add_weapon(MeshBatch& batch, const Transform& frame, uint8_t /*kind*/, float length, float sheen) {
    // A length of 1.0 gives a haft from -0.08 to 0.3 and a blade from 0.3 to 1.0.
    const float guard = length * kInterimHaftShare;
    batch.add_local_tube(frame, Vec3{0.0f, -kInterimPommel_m, 0.0f}, Vec3{0.0f, guard, 0.0f}, kInterimHaftRadius_m,
                         kInterimHaftRadius_m, kInterimHaftColour, kInterimHaftSegments, kInterimHaftMaterial, 0.0f,
                         true);
    // The blade starts where the haft ends, so no gap opens at any length. A sheen of 0.5 makes
    // its colour half as bright again.
    batch.add_local_tube(frame, Vec3{0.0f, guard, 0.0f}, Vec3{0.0f, length, 0.0f}, kInterimBladeRootRadius_m,
                         kInterimBladeTipRadius_m, kInterimBladeColour * (1.0f + sheen), kInterimBladeSegments,
                         kInterimMetal, 0.0f, true);
}

void interim_add_offhand(MeshBatch& batch, const Transform& frame, uint8_t kind, const Vec3& h) {
    if (kind == kOffhandRoundShield) {
        // The turn is applied inside the frame, so the disc follows the hand. The larger of x and
        // y becomes the radius, as a cylinder cannot be oval.
        batch.add_cylinder_y(frame * Transform{Vec3{}, kYOntoZ}, std::max(h.x, h.y), h.z, kInterimOffhandColour,
                             kInterimShieldSegments, kInterimMetal);
    } else if (kind == kOffhandLantern) {
        batch.add_cylinder_y(frame, std::max(h.x, h.z), h.y, kInterimOffhandColour, kInterimLanternSegments,
                             kInterimMetal);
    } else {
        // Any other kind lands here too, so an unknown one still shows as a slab.
        batch.add_box(frame, h, kInterimOffhandColour, false, kInterimMetal);
    }
}

}  // namespace tw
