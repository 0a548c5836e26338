#pragma once
// Builders of the geometry pieces that several arenas share: the dog-legged
// cave throat, the crypt cell shell, a solved building's parts and the
// colliders of scattered props. Each appends to the caller's list in a fixed
// order and never reads or changes boxes already there.
#include <cstdint>
#include <vector>

#include "shared/collision/arena_box.h"
#include "shared/collision/building_layout.h"
#include "shared/world/island_props.h"
#include "shared/base/math.h"

namespace tw {

// A tunnel 5.2 m wide (wall centres) and 3.8 m high leaving the mouth along
// -z for 6 m, then turning 35.52 degrees towards +x for 8 m. Appends the first
// leg's walls, ceiling and (with_floor) floor, the same for the second leg,
// then the mouth cap and the far cap when asked: 6 to 10 boxes.
void append_dogleg_throat_boxes(std::vector<ArenaBox>& boxes, const Vec3& mouth, const Vec3& color, bool cap_mouth,
                                bool with_floor, bool cap_far_end);

// A crypt cell centred on the origin, open towards +z through a door into a
// short entry corridor with three steps: 15 axis-aligned boxes.
void append_crypt_shell_boxes(std::vector<ArenaBox>& boxes, float half_width, float half_depth, float height,
                              float door_half_width, float door_height, const Vec3& floor_color,
                              const Vec3& wall_color, const Vec3& trim_color);

// One box per layout part in layout order (kind from the post byte, is_floor
// from walkable, no_collide from ramp). Reserves the whole layout at once.
void append_building_layout_to_arena_boxes(const procgen::GeneratedBuildingLayout& layout,
                                           std::vector<ArenaBox>& boxes);

// The colliders of every prop, in prop order, with both marks clear.
void append_scatter_props_to_arena_boxes(const std::vector<PlacedWorldProp>& props, std::vector<ArenaBox>& boxes);

// Colliders of one prop: none for a non-solid prop, one upright trunk for the
// trees (kinds 0-2), three parts for the archway (kind 11), else one box.
void emit_prop_scatter_boxes(const PlacedWorldProp& prop, std::vector<ScatterColliderBox>& out);

namespace scatter_detail {

// Local box [lo, hi] scaled component-wise, rotated and moved to position,
// returned as its world-axis bound with identity rotation.
ScatterColliderBox make_transformed_obb_aabb(const Vec3& position, const Quat& rotation, const Vec3& scale,
                                             const Vec3& lo, const Vec3& hi, const Vec3& color, uint8_t kind);

}  // namespace scatter_detail
}  // namespace tw
