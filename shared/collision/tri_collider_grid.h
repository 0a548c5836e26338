#pragma once
// The static triangle collider: a triangle list binned into square x-z cells,
// answering floor/ceiling columns, capsule wall push-outs, transformed floors
// (ship hulls) and segment casts. Built once, then read by any thread.
#include <cstdint>
#include <vector>

#include "shared/base/math.h"

namespace tw::procgen {

struct ColliderTriangle {
    Vec3 p0{};
    Vec3 p1{};
    Vec3 p2{};
    Vec3 normal{};  // unit (p1 - p0) x (p2 - p0); floors wind so that it points up
    float min_x = 0.0f;
    float max_x = 0.0f;
    float min_y = 0.0f;
    float max_y = 0.0f;
    float min_z = 0.0f;
    float max_z = 0.0f;
};

// A collider triangle of three corners: normal from the corners ((0, 1, 0)
// when its squared length is 1e-12 or less) and the corners' bounds.
ColliderTriangle make_collider_triangle(const Vec3& p0, const Vec3& p1, const Vec3& p2);

struct TriColliderGrid {
    static constexpr int32_t kMaxCells = 192;  // per axis, whatever the extent

    std::vector<ColliderTriangle> tris;  // kept triangles, input order
    std::vector<uint32_t> cell_start;    // cells_x * cells_z + 1 prefix offsets into cell_tris
    std::vector<uint32_t> cell_tris;     // triangle indices grouped by cell, ascending per cell
    float min_x = 0.0f;                  // x and z widened by 0.05 m; y not
    float max_x = 0.0f;
    float min_y = 0.0f;
    float max_y = 0.0f;
    float min_z = 0.0f;
    float max_z = 0.0f;
    float cell_size = 2.0f;              // metres
    float inv_cell_size = 0.5f;
    int32_t cells_x = 0;                 // 1..192, 0 when empty
    int32_t cells_z = 0;

    bool empty() const { return tris.empty(); }

    // Rebuilds from scratch. Degenerate triangles (squared normal length below
    // 1e-10) and triangles with a non-finite corner are dropped.
    void build(std::vector<ColliderTriangle> triangles, float wanted_cell_size);

    // The vertical queries take the column (x, z) first and the height y
    // after it, like every floor query of the game.
    // Highest floor at or below y + reach in the column (x, z), and the lowest
    // ceiling at least 0.35 m above y, which only ever lowers *ceiling. Writes
    // nothing when the column lies outside the grid.
    bool sample_floor_and_ceiling(float x, float z, float y, float reach, float& floor, float* ceiling,
                                  float min_normal_y) const;

    // Pushes a standing vertical capsule horizontally out of wall triangles.
    // A position with a non-finite coordinate is left as it is.
    void resolve_capsule_walls(Vec3& pos, float radius, float height, float step_height, int passes,
                               float max_wall_normal_y) const;

    // Floor and ceiling along world up for a grid placed by to_world.
    bool sample_world_vertical_transformed(const Transform& to_world, const Transform& to_local, float x, float z,
                                           float y, float reach, float& floor, float* ceiling,
                                           float min_normal_y) const;

    // First triangle hit strictly inside (1e-4, 1) of the segment; the normal
    // faces the segment's start.
    bool raycast_segment(const Vec3& from, const Vec3& to, float& t_hit, Vec3* hit_normal, bool walls_only,
                         float max_wall_normal_y) const;

    // Clamped cell of a coordinate; false for NaN.
    bool cell_x_of(float x, int32_t& ix) const;
    bool cell_z_of(float z, int32_t& iz) const;
};

namespace tri_detail {

Vec3 closest_point_on_triangle(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c);
Vec3 closest_point_on_tri_to_vertical_seg(const ColliderTriangle& tri, float x, float z, float y_bottom,
                                          float y_top);
// Moller-Trumbore without back-face culling; t in units of |dir|, 1e-4 < t < limit.
bool ray_triangle_moller_trumbore(const Vec3& origin, const Vec3& dir, const Vec3& a, const Vec3& b, const Vec3& c,
                                  float limit_t, float& t);

}  // namespace tri_detail
}  // namespace tw::procgen
