#include "shared/collision/tri_collider_grid.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <initializer_list>
#include <vector>

namespace tw::procgen {
namespace {

ColliderTriangle tri(Vec3 a, Vec3 b, Vec3 c) {
    ColliderTriangle t;
    t.p0 = a;
    t.p1 = b;
    t.p2 = c;
    return t;
}

// Horizontal square at height h over [x0, x1] x [z0, z1]; up = wound to face +y.
void quad_y(std::vector<ColliderTriangle>& out, float x0, float x1, float z0, float z1, float h, bool up) {
    const Vec3 a{x0, h, z0}, b{x0, h, z1}, c{x1, h, z1}, d{x1, h, z0};
    if (up) {
        out.push_back(tri(a, b, c));
        out.push_back(tri(a, c, d));
    } else {
        out.push_back(tri(a, c, b));
        out.push_back(tri(a, d, c));
    }
}

// Vertical wall in the plane x = wx from z0 to z1, y0 to y1, normal +x.
void wall_x(std::vector<ColliderTriangle>& out, float wx, float z0, float z1, float y0, float y1) {
    const Vec3 a{wx, y0, z0}, b{wx, y1, z0}, c{wx, y1, z1}, d{wx, y0, z1};
    out.push_back(tri(a, b, c));
    out.push_back(tri(a, c, d));
}

TEST(TriColliderGrid, BuildDropsDegenerateAndBinsInOrder) {
    TriColliderGrid empty;
    empty.build({tri({0, 0, 0}, {1, 0, 0}, {2, 0, 0}), tri({0, 0, 0}, {1e-6f, 0, 0}, {0, 0, 1e-6f}),
                 tri({0, 0, 0}, {NAN, 0, 0}, {0, 0, 1})},
                2.0f);
    EXPECT_TRUE(empty.tris.empty());
    EXPECT_EQ(empty.cells_x, 0);
    EXPECT_EQ(empty.min_x, 0.0f);
    float floor = 5.0f, ceiling = 7.0f, t = 3.0f;
    Vec3 pos{0, 0, 0};
    EXPECT_FALSE(empty.sample_floor_and_ceiling(0, 0, 0, 1, floor, &ceiling, 0.52f));
    EXPECT_FALSE(empty.raycast_segment({0, 5, 0}, {0, -5, 0}, t, nullptr, false, 0.52f));
    EXPECT_FALSE(empty.sample_world_vertical_transformed({}, {}, 0, 0, 0, 1, floor, &ceiling, 0.52f));
    empty.resolve_capsule_walls(pos, 0.34f, 1.75f, 0.44f, 2, 0.52f);
    EXPECT_EQ(floor, 5.0f);
    EXPECT_EQ(ceiling, 7.0f);
    EXPECT_EQ(t, 3.0f);
    EXPECT_EQ(pos, (Vec3{0, 0, 0}));

    std::vector<ColliderTriangle> in;
    quad_y(in, 0, 10, 0, 6, 0, true);
    in.push_back(tri({1, 1, 1}, {1, 1, 1}, {1, 1, 1}));  // dropped
    quad_y(in, 3, 4, 3, 4, 1, true);
    TriColliderGrid g;
    g.build(in, 2.0f);
    ASSERT_EQ(g.tris.size(), 4u);
    EXPECT_EQ(g.min_x, -0.05f);
    EXPECT_EQ(g.max_x, 10.05f);
    EXPECT_EQ(g.cells_x, 6);  // ceil(10.1 / 2)
    EXPECT_EQ(g.cells_z, 4);  // ceil(6.1 / 2)
    EXPECT_EQ(g.cell_start.front(), 0u);
    EXPECT_EQ(g.cell_start.size(), 25u);
    for (int k = 0; k < 24; ++k) {
        for (uint32_t n = g.cell_start[k] + 1; n < g.cell_start[k + 1]; ++n) {
            EXPECT_LT(g.cell_tris[n - 1], g.cell_tris[n]);
        }
    }
    EXPECT_NEAR(g.tris[0].normal.y, 1.0f, 1e-7f);

    // A collider wider than 384 m gets cells larger than 2 m.
    std::vector<ColliderTriangle> wide;
    quad_y(wide, 0, 500, 0, 4, 0, true);
    TriColliderGrid gw;
    gw.build(wide, 2.0f);
    EXPECT_EQ(gw.cells_x, 192);
    EXPECT_GT(gw.cell_size, 2.0f);
    EXPECT_EQ(gw.cell_size, 500.1f / 192.0f);
}

TEST(TriColliderGrid, FloorAndCeilingRules) {
    std::vector<ColliderTriangle> in;
    quad_y(in, 0, 4, 0, 4, 0.0f, true);     // ground
    quad_y(in, 0, 4, 0, 4, 1.5f, true);     // shelf, exactly y + reach for y 1, reach 0.5
    quad_y(in, 0, 4, 0, 4, 1.35f, false);   // ceiling exactly y + 0.35
    quad_y(in, 0, 4, 0, 4, 1.2f, false);    // ceiling inside the head band: ignored
    quad_y(in, 0, 4, 0, 4, 9.0f, false);    // high ceiling
    wall_x(in, 2, 0, 4, -1, 9);             // vertical: neither
    TriColliderGrid g;
    g.build(in, 2.0f);

    struct Case { const char* name; float x, z, y, reach, seed_ceil; bool found; float floor, ceil; };
    for (const Case& c : std::initializer_list<Case>{
             // Corner columns make the barycentric height exact.
             {"floor at y + reach counts", 0, 0, 1.0f, 0.5f, 1000, true, 1.5f, 1.35f},
             {"floor above reach ignored", 0, 0, 1.0f, 0.49f, 1000, true, 0.0f, 1.35f},
             {"ceiling seeded lower unchanged", 0, 0, 1.0f, 0.5f, 1.0f, true, 1.5f, 1.0f},
             {"only high ceiling above shelf", 4, 4, 1.5f, 0.1f, 1000, true, 1.5f, 9.0f},
             {"max x is inside, no triangle that far", 4.05f, 2, 0.0f, 0.2f, 1000, false, -3, 1000},
             {"outside by 1e-4 writes nothing", 4.0501f, 2, 0.0f, 0.2f, 1000, false, -3, 1000},
         }) {
        float floor = -3.0f;
        float ceil = c.seed_ceil;
        EXPECT_EQ(g.sample_floor_and_ceiling(c.x, c.z, c.y, c.reach, floor, &ceil, 0.52f), c.found) << c.name;
        EXPECT_EQ(floor, c.floor) << c.name;
        EXPECT_EQ(ceil, c.ceil) << c.name;
    }
    int32_t ix = -1;
    ASSERT_TRUE(g.cell_x_of(g.max_x, ix));
    EXPECT_EQ(ix, g.cells_x - 1);
    // Without a ceiling pointer the ceilings are not considered at all.
    float floor = -3.0f;
    EXPECT_TRUE(g.sample_floor_and_ceiling(0, 0, 2.0f, 0.0f, floor, nullptr, 0.52f));
    EXPECT_EQ(floor, 1.5f);
    // A lone floor above reach: false, floor untouched.
    std::vector<ColliderTriangle> hi;
    quad_y(hi, 0, 4, 0, 4, 3.0f, true);
    TriColliderGrid gh;
    gh.build(hi, 2.0f);
    floor = -3.0f;
    EXPECT_FALSE(gh.sample_floor_and_ceiling(1, 1, 0.0f, 2.9f, floor, nullptr, 0.52f));
    EXPECT_EQ(floor, -3.0f);
}

TEST(TriColliderGrid, CapsuleWallPushOut) {
    std::vector<ColliderTriangle> in;
    wall_x(in, 2.0f, -4, 4, 0, 3);       // tall wall, normal +x
    wall_x(in, -2.0f, -4, 4, 0, 0.4f);   // ledge below y + step (0.44)
    quad_y(in, -4, 4, -4, 4, 1.0f, true);  // horizontal, ignored as a wall
    TriColliderGrid g;
    g.build(in, 2.0f);

    struct Case { const char* name; Vec3 in; Vec3 want; };
    for (const Case& c : std::initializer_list<Case>{
             {"pushed out by the overlap", {1.8f, 0, 0}, {2.0f - 0.34f, 0, 0}},
             {"low ledge stepped over", {-1.9f, 0, 0}, {-1.9f, 0, 0}},
             {"clear capsule untouched", {0, 0, 0}, {0, 0, 0}},
         }) {
        Vec3 p = c.in;
        g.resolve_capsule_walls(p, 0.34f, 1.75f, 0.44f, 2, 0.52f);
        EXPECT_FLOAT_EQ(p.x, c.want.x) << c.name;
        EXPECT_EQ(p.y, c.in.y) << c.name;
        EXPECT_FLOAT_EQ(p.z, c.want.z) << c.name;
    }
    // An axis touching a wall triangle's interior: pushed by the full radius
    // along the wall's horizontal normal (+x here).
    TriColliderGrid g1;
    g1.build({tri({2, -5, -5}, {2, 10, -5}, {2, -5, 10})}, 2.0f);
    Vec3 q{2.0f, 0, 0};
    g1.resolve_capsule_walls(q, 0.34f, 1.75f, 0.44f, 2, 0.52f);
    EXPECT_EQ(q, (Vec3{2.0f + 0.34f, 0, 0}));
    // A horizontal triangle in the axis position produces no push.
    std::vector<ColliderTriangle> flat;
    quad_y(flat, -1, 1, -1, 1, 1.0f, true);
    TriColliderGrid gf;
    gf.build(flat, 2.0f);
    Vec3 p{0, 0, 0};
    gf.resolve_capsule_walls(p, 0.34f, 1.75f, 0.44f, 2, 0.52f);
    EXPECT_EQ(p, (Vec3{0, 0, 0}));
    // Zero passes or a tiny radius do nothing.
    p = Vec3{1.8f, 0, 0};
    g.resolve_capsule_walls(p, 0.34f, 1.75f, 0.44f, 0, 0.52f);
    g.resolve_capsule_walls(p, 1e-5f, 1.75f, 0.44f, 2, 0.52f);
    EXPECT_EQ(p, (Vec3{1.8f, 0, 0}));
}

// A wall that leans is still a wall (|normal.y| below the limit): the push
// runs along the horizontal line from the nearest point of the wall to the
// capsule's axis, and the allowed distance shrinks by the height gap between
// that point and the axis segment's end (r^2 = h^2 + dy^2).
TEST(TriColliderGrid, CapsulePushOutFromSlopedWall) {
    constexpr float kR = 0.34f, kHeight = 1.75f, kStep = 0.44f;
    struct Case { const char* name; float lean; float x0; };
    for (const Case& c : std::initializer_list<Case>{
             {"leaning away: the axis bottom is nearest", 0.5f, 1.9f},
             {"overhang: the axis top is nearest", -0.5f, 1.1f},
         }) {
        // One triangle of the plane x = 2 + lean * y, reaching far past the
        // capsule on every side (no edge nearer than its wall).
        TriColliderGrid g;
        g.build({tri({2 - 10 * c.lean, -10, -20}, {2 + 10 * c.lean, 10, -20}, {2 - 10 * c.lean, -10, 40})}, 2.0f);
        ASSERT_EQ(g.tris.size(), 1u) << c.name;
        ASSERT_LT(std::fabs(g.tris[0].normal.y), 0.52f) << c.name;
        ASSERT_GT(std::fabs(g.tris[0].normal.y), 0.4f) << c.name;
        // One pass, computed from the geometry: the nearest end of the axis
        // segment projected onto the plane.
        const double bottom = kStep, top = kHeight - 0.12;
        const double end_y = c.lean > 0 ? bottom : top;
        const double nl = std::sqrt(1.0 + double(c.lean) * c.lean);
        const double gap = (2.0 + c.lean * end_y - c.x0) / nl;  // distance from that end to the plane
        const double px = c.x0 + gap / nl;
        const double py = end_y - gap * c.lean / nl;
        const double dy = std::fabs(py - end_y);
        const double h = px - c.x0;
        ASSERT_LT(h * h + dy * dy, double(kR) * kR) << c.name;  // overlapping
        const double want_x = c.x0 - (std::sqrt(double(kR) * kR - dy * dy) - h);
        Vec3 p{c.x0, 0, 3};
        g.resolve_capsule_walls(p, kR, kHeight, kStep, 1, 0.52f);
        EXPECT_NEAR(p.x, want_x, 2e-6) << c.name;
        EXPECT_EQ(p.y, 0.0f) << c.name;
        EXPECT_EQ(p.z, 3.0f) << c.name;
        // More passes settle it clear of the wall: never pushed back in.
        Vec3 q{c.x0, 0, 3};
        g.resolve_capsule_walls(q, kR, kHeight, kStep, 8, 0.52f);
        EXPECT_LE(q.x, p.x) << c.name;
        // With the wall's normal.y above the limit it is a floor: no push.
        Vec3 f{c.x0, 0, 3};
        g.resolve_capsule_walls(f, kR, kHeight, kStep, 1, std::fabs(g.tris[0].normal.y));
        EXPECT_EQ(f.x, c.x0) << c.name;
    }
}

// Positions from outside (a corrupt state, a division by zero upstream):
// NaN and infinite coordinates in every query give a refusal or no change.
TEST(TriColliderGrid, HostileQueryPositions) {
    std::vector<ColliderTriangle> in;
    quad_y(in, -10, 10, -10, 10, 0.0f, true);
    quad_y(in, -10, 10, -10, 10, 3.0f, false);
    wall_x(in, 5.0f, -10, 10, 0, 4);
    TriColliderGrid g;
    g.build(in, 2.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float hostile[] = {nan, -nan, inf, -inf};

    // Cell lookup: NaN refused; infinities clamp to the edge cells.
    int32_t cell = 77;
    EXPECT_FALSE(g.cell_x_of(nan, cell));
    EXPECT_FALSE(g.cell_z_of(-nan, cell));
    EXPECT_EQ(cell, 77);
    ASSERT_TRUE(g.cell_x_of(inf, cell));
    EXPECT_EQ(cell, g.cells_x - 1);
    ASSERT_TRUE(g.cell_z_of(-inf, cell));
    EXPECT_EQ(cell, 0);
    ASSERT_TRUE(g.cell_z_of(FLT_MAX, cell));
    EXPECT_EQ(cell, g.cells_z - 1);

    for (const float v : hostile) {
        // Floor sampling: a non-finite column is outside the grid, nothing written.
        for (int axis = 0; axis < 2; ++axis) {
            float floor = 42.0f, ceiling = 43.0f;
            const float x = axis == 0 ? v : 1.0f, z = axis == 1 ? v : 1.0f;
            EXPECT_FALSE(g.sample_floor_and_ceiling(x, z, 1.0f, 0.5f, floor, &ceiling, 0.6f)) << v << " axis " << axis;
            EXPECT_EQ(floor, 42.0f);
            EXPECT_EQ(ceiling, 43.0f);
            EXPECT_FALSE(g.sample_world_vertical_transformed(Transform{}, Transform{}, x, z, 1.0f, 0.5f, floor,
                                                             &ceiling, 0.6f)) << v << " axis " << axis;
            EXPECT_EQ(floor, 42.0f);
        }
        // A NaN height or reach finds no floor; an infinite one finds at most a real floor.
        for (const bool height : {true, false}) {
            float floor = 42.0f;
            const bool found = height ? g.sample_floor_and_ceiling(1, 1, v, 0.5f, floor, nullptr, 0.6f)
                                      : g.sample_floor_and_ceiling(1, 1.0f, 1, v, floor, nullptr, 0.6f);
            if (std::isnan(v)) {
                EXPECT_FALSE(found) << v;
            }
            EXPECT_TRUE(found ? floor == 0.0f : floor == 42.0f) << v << " " << floor;
        }
        // Wall push-out: a capsule with any non-finite coordinate stays as it was.
        for (int axis = 0; axis < 3; ++axis) {
            Vec3 p{4.8f, 0.0f, 0.0f};
            (axis == 0 ? p.x : axis == 1 ? p.y : p.z) = v;
            const Vec3 before = p;
            g.resolve_capsule_walls(p, 0.34f, 1.75f, 0.44f, 2, 0.52f);
            EXPECT_EQ(std::bit_cast<uint32_t>(p.x), std::bit_cast<uint32_t>(before.x)) << v << " axis " << axis;
            EXPECT_EQ(std::bit_cast<uint32_t>(p.y), std::bit_cast<uint32_t>(before.y)) << v << " axis " << axis;
            EXPECT_EQ(std::bit_cast<uint32_t>(p.z), std::bit_cast<uint32_t>(before.z)) << v << " axis " << axis;
        }
        // Ray cast: a non-finite end or start is no hit, nothing written.
        for (int axis = 0; axis < 6; ++axis) {
            Vec3 a{0, 1, 0}, b{10, 1, 0};
            Vec3& e = axis < 3 ? a : b;
            (axis % 3 == 0 ? e.x : axis % 3 == 1 ? e.y : e.z) = v;
            float t = -1.0f;
            Vec3 n{7, 7, 7};
            EXPECT_FALSE(g.raycast_segment(a, b, t, &n, false, 0.52f)) << v << " axis " << axis;
            EXPECT_EQ(t, -1.0f);
            EXPECT_EQ(n, (Vec3{7, 7, 7}));
        }
    }
}

TEST(TriColliderGrid, SegmentCast) {
    std::vector<ColliderTriangle> in;
    quad_y(in, -10, 10, -10, 10, 0.0f, true);
    wall_x(in, 5.0f, -10, 10, 0, 4);
    TriColliderGrid g;
    g.build(in, 2.0f);

    struct Case { const char* name; Vec3 a, b; bool walls_only; bool hit; float t; Vec3 n; };
    for (const Case& c : std::initializer_list<Case>{
             {"down onto floor", {1, 2, 1}, {1, -2, 1}, false, true, 0.5f, {0, 1, 0}},
             {"walls only passes floor", {1, 2, 1}, {1, -2, 1}, true, false, 0, {}},
             {"wall faces the origin", {0, 1, 0}, {10, 1, 0}, true, true, 0.5f, {-1, 0, 0}},
             {"wall from behind", {10, 1, 0}, {0, 1, 0}, false, true, 0.5f, {1, 0, 0}},
             {"zero length", {1, 1, 1}, {1, 1, 1}, false, false, 0, {}},
             {"misses bounds", {0, 50, 0}, {1, 51, 0}, false, false, 0, {}},
             {"hit at the very start ignored", {5.0f, 1, 0}, {6, 1, 0}, true, false, 0, {}},
             {"hit at the very end ignored", {4, 1, 0}, {5.0f, 1, 0}, true, false, 0, {}},
             {"diagonal crossing cells", {-9, 3, -9}, {9, 3, 9}, true, true, 14.0f / 18.0f, {-1, 0, 0}},
         }) {
        float t = -1.0f;
        Vec3 n{7, 7, 7};
        ASSERT_EQ(g.raycast_segment(c.a, c.b, t, &n, c.walls_only, 0.52f), c.hit) << c.name;
        if (!c.hit) {
            EXPECT_EQ(t, -1.0f) << c.name;
            EXPECT_EQ(n, (Vec3{7, 7, 7})) << c.name;
            continue;
        }
        EXPECT_FLOAT_EQ(t, c.t) << c.name;
        EXPECT_LT(t, 1.0f);
        EXPECT_NEAR(n.x, c.n.x, 1e-6f) << c.name;
        EXPECT_NEAR(n.y, c.n.y, 1e-6f) << c.name;
        EXPECT_NEAR(n.z, c.n.z, 1e-6f) << c.name;
    }
}

TEST(TriColliderGrid, TransformedVerticalMatchesPlacedGrid) {
    std::vector<ColliderTriangle> in;
    quad_y(in, -2, 2, -3, 3, 0.5f, true);   // deck
    quad_y(in, -2, 2, -3, 3, 2.5f, false);  // cabin roof underside
    TriColliderGrid g;
    g.build(in, 1.0f);
    Transform to_world;
    to_world.pos = Vec3{100, 3, -50};
    to_world.rot = Quat::from_axis_angle({0, 1, 0}, 0.7f);
    const Transform to_local = to_world.inverse();
    const Vec3 w = to_world.transform_point({1, 0, 1});
    float floor = -1000.0f;
    float ceil = 1000.0f;
    ASSERT_TRUE(g.sample_world_vertical_transformed(to_world, to_local, w.x, w.z, 3.4f, 0.72f, floor, &ceil, 0.52f));
    EXPECT_NEAR(floor, 3.5f, 1e-5f);
    EXPECT_NEAR(ceil, 5.5f, 1e-5f);
    // Deck out of reach: no floor, floor untouched; off the hull: nothing at all.
    floor = -1000.0f;
    EXPECT_FALSE(g.sample_world_vertical_transformed(to_world, to_local, w.x, w.z, 1.0f, 0.72f, floor, nullptr, 0.52f));
    EXPECT_EQ(floor, -1000.0f);
    ceil = 1000.0f;
    EXPECT_FALSE(g.sample_world_vertical_transformed(to_world, to_local, 0, 0, 3.4f, 0.72f, floor, &ceil, 0.52f));
    EXPECT_EQ(ceil, 1000.0f);
}

TEST(TriDetail, ClosestPointHelpers) {
    const Vec3 a{0, 0, 0}, b{2, 0, 0}, c{0, 0, 2};
    EXPECT_EQ(tri_detail::closest_point_on_triangle({-1, 0, -1}, a, b, c), a);
    EXPECT_EQ(tri_detail::closest_point_on_triangle({3, 0, -1}, a, b, c), b);
    EXPECT_EQ(tri_detail::closest_point_on_triangle({1, 0, -1}, a, b, c), (Vec3{1, 0, 0}));
    EXPECT_EQ(tri_detail::closest_point_on_triangle({0.5f, 3, 0.5f}, a, b, c), (Vec3{0.5f, 0, 0.5f}));
    // A wall spanning y 0..3 next to a vertical segment from 1 to 2: nearest
    // point is level with the segment, on the wall.
    const ColliderTriangle w = make_collider_triangle({1, 0, -1}, {1, 3, -1}, {1, 3, 1});
    const Vec3 p = tri_detail::closest_point_on_tri_to_vertical_seg(w, 0, -0.5f, 1, 2);
    EXPECT_FLOAT_EQ(p.x, 1.0f);
    EXPECT_FLOAT_EQ(p.z, -0.5f);
    EXPECT_GE(p.y, 1.0f);
    EXPECT_LE(p.y, 2.0f);
    float t = 0;
    EXPECT_FALSE(tri_detail::ray_triangle_moller_trumbore({0.5f, 1, 0.5f}, {0, -1, 0}, a, b, c, 0.9f, t));
    EXPECT_TRUE(tri_detail::ray_triangle_moller_trumbore({0.5f, 1, 0.5f}, {0, -1, 0}, a, b, c, 1.1f, t));
    EXPECT_FLOAT_EQ(t, 1.0f);
}

}  // namespace
}  // namespace tw::procgen
