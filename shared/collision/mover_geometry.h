#pragma once
// Exact narrow-phase geometry of the mover queries: rays, capsule sweeps and
// contact planes against one oriented box, and the plane solver that turns a
// mover's contact planes into a position correction. Shared by the region's
// physics world and the client's prediction of its own warrior, so that both
// answer a query against the same box with the same bits. Pure functions over
// plain records; no state, no allocation, safe from any thread.
#include <cmath>

#include "shared/base/math.h"

namespace tw::phys {

// A capsule in a body's (or a mover's) local frame: two segment end centres and a radius.
struct Capsule {
    Vec3 center1{};
    Vec3 center2{};
    float radius = 0.0f;
};

// A plane n·p = offset, n unit length.
struct Plane {
    Vec3 normal{};
    float offset = 0.0f;
};

// One contact plane found by collide_mover: the plane pushes the capsule out
// along its normal; `point` is the closest point on the shape.
struct PlaneResult {
    Plane plane{};
    Vec3 point{};
    bool hit = false;
};

// A plane as the plane solver takes it.
struct CollisionPlane {
    Plane plane{};
    float push_limit = 0.0f;         // largest push along the normal the solver may apply
    float push = 0.0f;               // push applied so far (solver state)
    bool clip_velocity = true;       // remove the velocity component into this plane
};

struct PlaneSolverResult {
    Vec3 translation{};              // the position correction
    int iteration_count = 0;
};


// One skin for the mover queries. A cast from clear space stops this far
// short of touching, so the next tick starts clear of the shape it ran into.
constexpr float kMoverCastSlop_m = 0.005f;
// The cast settles once its gap is within this of the slop: a cast that stops
// leaves a gap in [kMoverCastSlop_m, kMoverSkin_m].
constexpr float kMoverCastTolerance_m = 0.25f * kMoverCastSlop_m;
// A shape within this gap of the capsule is touching it: the collide hands
// back its plane, whose push puts the capsule back at the slop, and the cast
// lets a move that brings the two closer go on only up to true contact.
// Exactly the gaps a stopped cast leaves, so the collide sees every shape a
// cast stopped against, and a step that ends short of the slop band neither
// has its velocity clipped nor is treated as touching by the next cast: the
// slide and the cast always agree on what is touching.
constexpr float kMoverSkin_m = kMoverCastSlop_m + kMoverCastTolerance_m;
// A segment closer than this to a box counts as inside it (no usable normal).
constexpr float kDeepContact_m = 1e-5f;

// A box in the world: centre, the world directions of its three local axes
// (unit, orthogonal) and the half extents along them.
struct OrientedBox {
    Vec3 center{};
    Vec3 axis[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Vec3 half{};

    Vec3 to_local(Vec3 p) const {
        const Vec3 r = p - center;
        return {dot(axis[0], r), dot(axis[1], r), dot(axis[2], r)};
    }
    Vec3 dir_to_local(Vec3 v) const { return {dot(axis[0], v), dot(axis[1], v), dot(axis[2], v)}; }
    Vec3 dir_to_world(Vec3 v) const { return axis[0] * v.x + axis[1] * v.y + axis[2] * v.z; }
    Vec3 to_world(Vec3 p) const { return center + dir_to_world(p); }
};

// Box of half extents `half` at `center` turned by the unit quaternion `rot`.
// Inline (as the bounds below): a re-pose of a batch of bodies builds its
// boxes in one loop, and the work of one box need not wait for the last.
inline OrientedBox make_oriented_box(Vec3 center, Quat rot, Vec3 half) {
    OrientedBox box;
    box.center = center;
    box.half = {std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)};
    const float len = std::sqrt(rot.x * rot.x + rot.y * rot.y + rot.z * rot.z + rot.w * rot.w);
    Quat q{};
    if (std::isfinite(len) && len > 1e-6f) q = Quat{rot.x / len, rot.y / len, rot.z / len, rot.w / len};
    box.axis[0] = q.rotate({1, 0, 0});
    box.axis[1] = q.rotate({0, 1, 0});
    box.axis[2] = q.rotate({0, 0, 1});
    return box;
}

// World axis-aligned bounds of the box: along each world axis j the sum over
// the box axes i of |axis_i[j]| half_i, in the order i = 0, 1, 2.
inline void oriented_box_bounds(const OrientedBox& box, Vec3& lo, Vec3& hi) {
    const Vec3* a = box.axis;
    const Vec3 h = box.half;
    const Vec3 ext{0.0f + std::fabs(a[0].x) * h.x + std::fabs(a[1].x) * h.y + std::fabs(a[2].x) * h.z,
                   0.0f + std::fabs(a[0].y) * h.x + std::fabs(a[1].y) * h.y + std::fabs(a[2].y) * h.z,
                   0.0f + std::fabs(a[0].z) * h.x + std::fabs(a[1].z) * h.y + std::fabs(a[2].z) * h.z};
    lo = box.center - ext;
    hi = box.center + ext;
}

// Closest points of the segment a..b and the axis-aligned box [-half, half],
// both in the box's frame. Exact: the squared distance is a convex piecewise
// quadratic of the segment parameter and is minimised piece by piece.
struct SegmentBoxClosest {
    float dist = 0.0f;     // 0 when the segment touches or crosses the box
    float s = 0.0f;        // segment parameter 0..1 of seg_point
    Vec3 seg_point{};
    Vec3 box_point{};
};
SegmentBoxClosest segment_box_closest(Vec3 a, Vec3 b, Vec3 half);

// Ray origin + t * translation, t in [0, max_t], against the box. A ray whose
// origin lies inside the box (or on its surface heading in) does not hit it.
// On a hit writes the entry fraction and the world normal of the face entered.
bool ray_box(const OrientedBox& box, Vec3 origin, Vec3 translation, float max_t, float& t, Vec3& normal);

// Earliest fraction t in [0, max_t) at which the capsule a..b of radius r,
// swept by translation, comes within kMoverCastSlop_m of touching the box;
// -1 when it does not block. A capsule already within kMoverSkin_m of the box
// is stopped only by a translation that brings it closer, and then at true
// contact (within kMoverCastTolerance_m; t = 0 when it is already there or
// overlaps); one whose core segment is inside the box is never blocked by it,
// so a mover can always get out (the collide and the plane solver push it out).
float sweep_capsule_box(const OrientedBox& box, Vec3 a, Vec3 b, float r, Vec3 translation, float max_t);

// Contact plane of the capsule a..b (radius r, world) against the box when
// they are within kMoverSkin_m of touching. The plane is relative to the
// capsule where it stands: moving it by p with n·p >= offset puts it
// kMoverCastSlop_m clear of the box (offset = r + slop - distance, negative
// while the gap is wider than the slop). `point` is the
// closest point on the box. A core segment inside the box is pushed out
// through the face that needs the shortest push.
bool capsule_box_plane(const OrientedBox& box, Vec3 a, Vec3 b, float r, Vec3& normal, float& offset, Vec3& point);

// Iteratively finds the smallest position correction that satisfies every
// plane (each push bounded by its push limit), starting from target_delta.
// Each plane's `push` is its starting push and holds the final one after.
// Planes that are not finite are skipped.
PlaneSolverResult solve_planes(Vec3 target_delta, CollisionPlane* planes, int count);
// The vector with its components into every clipping plane removed: along
// the crease where two planes both block it, nothing where three do.
Vec3 clip_vector(Vec3 v, const CollisionPlane* planes, int count);

}  // namespace tw::phys
