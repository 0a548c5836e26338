// The arenas' hinged doors (see mesh_batch.h): a plank or metal leaf turned
// about its vertical hinge edge, four iron straps, two handles and, on a
// barred door, an iron bar with a glowing strip on its inner face. Doors
// move, so they are drawn in a dynamic scope.
#include "client/mesh/underground/crypt_rooms.h"
#include "client/mesh/batch/mesh_pieces.h"

#include "shared/scene/ladders_doors.h"

#include <cmath>

namespace tw {
namespace crypt_doors_detail {

constexpr Vec3 kStrapIron{0.18f, 0.18f, 0.21f};
constexpr Vec3 kHandleBrass{0.62f, 0.48f, 0.22f};
constexpr Vec3 kHandleIron{0.216f, 0.216f, 0.252f};
constexpr Vec3 kBarGlow{0.92f, 0.18f, 0.12f};
constexpr float kMetalLeafMaterial = 2.94f, kWoodLeafMaterial = 4.95f;
constexpr float kStrapMaterial = 2.94f, kHandleMaterial = 2.96f, kBarMaterial = 2.95f;
// Straps: length share of the half width, their x and y shares, their
// thickness standing off the leaf.
constexpr float kStrapLengthShare = 0.52f, kStrapXShare = -0.42f, kStrapYShare = 0.62f;
constexpr float kStrapHalfHeight_m = 0.055f, kStrapHalfDepth_m = 0.018f, kStrapStandOff_m = 0.015f;
constexpr float kHandleXShare = 0.72f, kHandleY_m = -0.06f, kHandleStandOff_m = 0.035f;
constexpr Vec3 kHandleHalf{0.065f, 0.11f, 0.035f};
constexpr float kBarY_m = 0.05f, kBarStandOff_m = 0.05f, kBarLengthShare = 0.96f;
constexpr float kBarHalfHeight_m = 0.09f, kBarHalfDepth_m = 0.045f;
constexpr float kStripStandOff_m = 0.1f, kStripLengthShare = 0.68f;
constexpr float kStripHalfHeight_m = 0.045f, kStripHalfDepth_m = 0.02f;

Transform offset(const Transform& leaf, const Vec3& local) { return leaf * Transform{local, Quat{}}; }

// The straps, in order: lower front, lower back, upper front, upper back.
void add_straps(MeshBatch& b, const Transform& leaf, float hw, float hh, float ht) {
    const Vec3 half{kStrapLengthShare * hw, kStrapHalfHeight_m, kStrapHalfDepth_m};
    const float z = ht + kStrapStandOff_m;
    for (float y : {-kStrapYShare * hh, kStrapYShare * hh})
        for (float side : {1.0f, -1.0f})
            b.add_box(offset(leaf, {kStrapXShare * hw, y, side * z}), half, kStrapIron, false, kStrapMaterial);
}

}  // namespace crypt_doors_detail

bool hinged_door_is_metal(const HingedDoorDef& def) { return def.auto_open; }

DoorSlotState hinged_door_slot_state(uint8_t index, const std::array<float, kBatchDoorAngleCount>& angles,
                                     uint8_t barred_mask) {
    DoorSlotState s;
    if (index < kBatchDoorAngleCount) s.angle = std::isfinite(angles[index]) ? angles[index] : 0.0f;
    if (index < kBatchDoorBarCount) s.barred = (barred_mask >> index & 1u) != 0;
    return s;
}

void MeshBatch::add_hinged_door(const HingedDoorDef& def, float angle, bool barred) {
    using namespace crypt_doors_detail;
    const float hw = 0.5f * def.width, hh = 0.5f * def.height, ht = 0.5f * def.thickness;
    const float turn = def.yaw - (std::isfinite(angle) ? angle : 0.0f);
    const Quat r = Quat::from_axis_angle({0.0f, 1.0f, 0.0f}, turn);
    const Transform leaf{def.hinge + r.rotate({hw, hh, 0.0f}), r};
    const bool metal = hinged_door_is_metal(def);
    // 1-2. The leaf turns about its hinge edge.
    add_box(leaf, {hw, hh, ht}, def.color, false, metal ? kMetalLeafMaterial : kWoodLeafMaterial);
    // 3. Straps.
    add_straps(*this, leaf, hw, hh, ht);
    // 4. Handles on both faces.
    const Vec3 handle = metal ? kHandleBrass : kHandleIron;
    for (float side : {1.0f, -1.0f})
        add_box(offset(leaf, {kHandleXShare * hw, kHandleY_m, side * (ht + kHandleStandOff_m)}), kHandleHalf, handle,
                false, kHandleMaterial);
    // 5. The bar across the inner face, and its glow.
    if (!barred) return;
    add_box(offset(leaf, {0.0f, kBarY_m, -(ht + kBarStandOff_m)}), {kBarLengthShare * hw, kBarHalfHeight_m, kBarHalfDepth_m},
            kStrapIron, false, kBarMaterial);
    add_box(offset(leaf, {0.0f, kBarY_m, -(ht + kStripStandOff_m)}),
            {kStripLengthShare * hw, kStripHalfHeight_m, kStripHalfDepth_m}, kBarGlow, true, kGlowMaterial);
}

void MeshBatch::add_arena_hinged_doors(ArenaId arena) {
    // 1. Doors are dynamic pieces: a static-only pass outside a scope has none.
    const uint8_t static_only = static_cast<uint8_t>(MeshFilterMode::StaticOnly);
    const uint8_t dynamic_only = static_cast<uint8_t>(MeshFilterMode::DynamicOnly);
    if ((filter_mode | dynamic_only) == (static_only | dynamic_only) && dynamic_scope_depth == 0) return;
    // 2-4. One scope for all doors, closed on every way out.
    const ScopedDynamicScope scope(*this);
    for (const HingedDoorDef& def : arena_hinged_doors(arena)) {
        const DoorSlotState s = hinged_door_slot_state(def.id, door_angles, door_barred_mask);
        add_hinged_door(def, s.angle, s.barred);
    }
}

}  // namespace tw
