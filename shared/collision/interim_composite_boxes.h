#pragma once
// Interim form of the composite box builders: only the two that the generated
// levels call (the dog-legged cave throat, and the colliders of one scattered
// prop with the oriented-part bound they use). Replaced when the composite
// box builders are built; names and behaviour are theirs.
#include <cstdint>
#include <vector>

#include "shared/collision/arena_box.h"
#include "shared/world/arena_props.h"
#include "shared/world/math.h"

namespace tw {

// Appends 6 to 10 boxes of a tunnel 5.2 m wide and 3.8 m high that leaves the
// mouth along -z for 6 m and then bends 35.52 degrees towards +x for 8 m.
void append_dogleg_throat_boxes(std::vector<ArenaBox>& out, const Vec3& mouth, const Vec3& color, bool cap_mouth,
                                bool with_floor, bool cap_far_end);

// Appends 0, 1 or 3 collider boxes of one placed prop.
void emit_prop_scatter_boxes(const PlacedWorldProp& prop, std::vector<ScatterColliderBox>& out);

namespace scatter_detail {
// World-axis bound of the local box [lo, hi] scaled, turned and placed.
ScatterColliderBox make_transformed_obb_aabb(const Vec3& position, const Quat& rotation, const Vec3& scale,
                                             const Vec3& lo, const Vec3& hi, const Vec3& color, uint8_t kind);
}  // namespace scatter_detail

}  // namespace tw
