#include "client/interim/mesh/interim_held_items.h"

namespace tw {

namespace {
constexpr Vec3 kInterimBladeColour{0.62f, 0.64f, 0.68f};
constexpr Vec3 kInterimOffhandColour{0.45f, 0.32f, 0.18f};
constexpr float kInterimBladeHalfWidth_m = 0.03f;
constexpr float kInterimBladeHalfDepth_m = 0.012f;
constexpr float kInterimMetal = 3.0f;
}  // namespace

void interim_add_weapon(MeshBatch& batch, const Transform& frame, uint8_t /*kind*/, float length, float sheen) {
    const float half = length * 0.5f;
    batch.add_child_box(frame, Vec3{0.0f, half, 0.0f}, Vec3{kInterimBladeHalfWidth_m, half, kInterimBladeHalfDepth_m},
                        kInterimBladeColour * (1.0f + sheen), Quat{}, kInterimMetal);
}

void interim_add_offhand(MeshBatch& batch, const Transform& frame, uint8_t /*kind*/, const Vec3& half_extents) {
    batch.add_box(frame, half_extents, kInterimOffhandColour, false, kInterimMetal);
}

}  // namespace tw
