/*
 * Gathers the monument's colliding triangles into one grid that lives until the program ends, so
 * callers may hold on to the returned reference.
 */
#include "shared/collision/colosseum.h"

#include <utility>
#include <vector>

namespace tw::procgen {
namespace {

TriColliderGrid build_colosseum_grid() {
    std::vector<ColliderTriangle> collected;
    collected.reserve(12000);
    emit_colosseum_monument_geometry([&](const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& /*normal*/,
                                         const Vec3& /*color*/, float /*material*/, bool collide) {
        if (collide) collected.push_back(make_collider_triangle(p0, p1, p2));
    });
    TriColliderGrid grid;
    grid.build(std::move(collected), 2.0f);
    return grid;
}

}  // namespace

const TriColliderGrid& colosseum_tri_collider() {
    // Initialising a function-local static is thread-safe, so concurrent first calls wait for a
    // single build.
    static const TriColliderGrid s_grid = build_colosseum_grid();
    return s_grid;
}

}  // namespace tw::procgen
