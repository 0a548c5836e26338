#pragma once
// Boxes of the fixed arena geometry and the stateless tests over single
// boxes, plus the hub pit test that lives beside them. Everything here is
// pure and allocates nothing, so any thread may call it.
#include <cstdint>

#include "shared/base/ids.h"
#include "shared/base/math.h"

namespace tw {

// How a box is drawn and what it stands for.
enum class ArenaObstacleKind : uint8_t {
    Block = 0,      // plain box
    Column = 1,     // column with a capital
    Post = 2,       // thin upright post
    TreeTrunk = 3,  // upright collider of a tree
};

// One box of an arena's fixed geometry: collision marks and render data in one.
struct ArenaBox {
    Vec3 center{};                                  // world metres
    Vec3 half_extents{};                            // along the box's own axes; positive
    Vec3 color{};                                   // linear RGB 0..1, renderers only
    ArenaObstacleKind kind = ArenaObstacleKind::Block;
    Quat rotation{};                                // about center; unit length
    uint8_t is_floor = 0;                           // walkable slab: stepped onto, stops a rising head
    uint8_t no_collide = 0;                         // render only; movers, camera and sound ignore it
};

// Collider of one scattered prop; converts to an ArenaBox with both marks clear.
struct ScatterColliderBox {
    Vec3 center{};
    Vec3 half_extents{};  // world-axis bound of a rotated prop part
    Vec3 color{};
    Quat rotation{};      // identity as emitted
    ArenaObstacleKind kind = ArenaObstacleKind::Block;
};

// Occlusion test of a segment against an oriented box. The first and last 2%
// of the segment never count, so a box holding the listener or the source
// itself does not occlude. Faces are closed: touching counts.
bool segment_intersects_arena_box(const Vec3& a, const Vec3& b, const ArenaBox& box);

// Axis-aligned segment cast from a (t = 0) to b (t = 1). On a hit writes the
// entry fraction and, when asked, the outward normal of the face entered; a
// start inside the box gives t = 0 and normal (0, 1, 0).
bool raycast_segment_aabb(const Vec3& a, const Vec3& b, const Vec3& center, const Vec3& half_extents,
                          float& t, Vec3* normal);

// The third-person camera's swept test against one oriented box whose half
// sizes are grown by radius. Returns the entry fraction, or exactly 1 for a
// miss and for an entry at or before 0.015 (a box around the head).
float raycast_arena_box_t(const Vec3& a, const Vec3& b, const ArenaBox& box, float radius);

// Inside one of the graveyard hub's three pits (inclusive bounds).
bool is_in_graveyard_pit(const Vec3& p);

// Plan-distance test: (x, z) of p within r of (cx, cz), boundary included;
// y is ignored. Squared distances, so no square root rounds the boundary.
inline bool within_plan(const Vec3& p, float cx, float cz, float r) {
    const float dx = p.x - cx;
    const float dz = p.z - cz;
    return dx * dx + dz * dz <= r * r;
}

}  // namespace tw
