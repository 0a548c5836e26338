/*
 * Checks the geometry under the character mover against contacts worked out by hand: rays and
 * capsule sweeps against oriented boxes, contact planes for a capsule near a box, and the two
 * steps that use such planes. solve_planes turns plane offsets into a translation out of contact,
 * and clip_vector removes the part of a velocity that runs into the planes. Casts return a
 * fraction of the given translation, not a distance. The slop, skin and deep contact distances
 * link these parts, so changing one of them shifts several expected values here.
 */
#include "shared/collision/mover_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>


namespace {

using tw::Quat;
using tw::Vec3;
using namespace tw::phys;

// Distance from the centre of a box with half size 1 to its edge, which is how far the box reaches
// along an axis when turned by 45 degrees.
const float kRoot2 = std::sqrt(2.0f);
const float kCos30 = std::cos(tw::kPi / 6.0f);
const float kSin30 = std::sin(tw::kPi / 6.0f);

Quat about_y(float a) { return Quat::from_axis_angle({0, 1, 0}, a); }
Quat about_z(float a) { return Quat::from_axis_angle({0, 0, 1}, a); }

// Compares each component on its own, so tol bounds the error per axis and not the length of the
// difference.
void expect_vec(Vec3 got, Vec3 want, float tol, const char* name) {
    EXPECT_NEAR(got.x, want.x, tol) << name;
    EXPECT_NEAR(got.y, want.y, tol) << name;
    EXPECT_NEAR(got.z, want.z, tol) << name;
}

// t is the fraction of the translation at which the ray enters: from x -3 to the face at -1 is 2
// of 4, so 0.5. A ray that starts inside the box or has no length reports no hit. For the box
// turned by 30 degrees, the face crosses the x axis at 1 / cos 30 = 1.1547, which gives (3 -
// 1.1547) / 3 = 0.615.
TEST(BoxGeometry, RayCases) {
    struct Case {
        const char* name;
        Vec3 center, half;
        Quat rot;
        Vec3 origin, translation;
        bool hit;
        float t;
        Vec3 normal;
    };
    const Vec3 unit{1, 1, 1};
    for (const Case& c : std::initializer_list<Case>{
             {"face at half way", {}, unit, {}, {-3, 0, 0}, {4, 0, 0}, true, 0.5f, {-1, 0, 0}},
             {"from above", {0, -0.5f, 0}, {5, 0.5f, 5}, {}, {1, 2, 1}, {0, -4, 0}, true, 0.5f, {0, 1, 0}},
             {"passes beside", {}, unit, {}, {-3, 1.5f, 0}, {4, 0, 0}, false, 0, {}},
             {"grazing a face counts", {}, unit, {}, {-3, 1, 0}, {4, 0, 0}, true, 0.5f, {-1, 0, 0}},
             {"stops short", {}, unit, {}, {-3, 0, 0}, {1.9f, 0, 0}, false, 0, {}},
             {"origin inside", {}, unit, {}, {0.2f, 0, 0}, {4, 0, 0}, false, 0, {}},
             {"zero translation", {}, unit, {}, {-3, 0, 0}, {}, false, 0, {}},
             {"turned 30 deg", {}, unit, about_y(tw::kPi / 6.0f), {-3, 0, 0}, {3, 0, 0}, true,
              (3.0f - 1.0f / kCos30) / 3.0f, {-kCos30, 0, kSin30}},
             {"offset box", {10, 5, -2}, {0.5f, 2, 0.5f}, {}, {10, 5, 2}, {0, 0, -8}, true, (4.0f - 0.5f) / 8.0f,
              {0, 0, 1}},
         }) {
        const OrientedBox box = make_oriented_box(c.center, c.rot, c.half);
        float t = -1.0f;
        Vec3 n{};
        ASSERT_EQ(ray_box(box, c.origin, c.translation, 1.0f, t, n), c.hit) << c.name;
        // Nothing is expected of t and n after a miss, so they are compared on hits only.
        if (!c.hit) continue;
        EXPECT_NEAR(t, c.t, 1e-5f) << c.name;
        expect_vec(n, c.normal, 1e-5f, c.name);
    }
}

// The limit is inclusive: the face lies at exactly 0.5, which 0.5 still finds and 0.49 does not.
TEST(BoxGeometry, RayRespectsMaxFraction) {
    const OrientedBox box = make_oriented_box({}, {}, {1, 1, 1});
    float t = 0;
    Vec3 n{};
    EXPECT_FALSE(ray_box(box, {-3, 0, 0}, {4, 0, 0}, 0.49f, t, n));
    EXPECT_TRUE(ray_box(box, {-3, 0, 0}, {4, 0, 0}, 0.5f, t, n));
}

// The box here is axis-aligned and centred on the origin, so callers with an oriented box must
// bring the segment into its local frame first. A segment whose ends coincide is a point. Where a
// stretch of the segment is equally near, the point closest to a is returned: at height 3 over the
// box that is x -1, where the run above the face begins.
TEST(BoxGeometry, SegmentBoxDistance) {
    struct Case { const char* name; Vec3 a, b; float dist; Vec3 seg, on_box; };
    for (const Case& c : std::initializer_list<Case>{
             {"point off a face", {3, 0, 0}, {3, 0, 0}, 2.0f, {3, 0, 0}, {1, 0, 0}},
             {"point off a corner", {2, 2, 2}, {2, 2, 2}, std::sqrt(3.0f), {2, 2, 2}, {1, 1, 1}},
             {"over a face: first of the nearest", {-5, 3, 0}, {5, 3, 0}, 2.0f, {-1, 3, 0}, {-1, 1, 0}},
             {"segment crossing an edge", {0, 3, -1}, {3, 0, -1}, std::sqrt(0.5f), {1.5f, 1.5f, -1}, {1, 1, -1}},
             {"segment through the box", {-5, 0, 0}, {5, 0, 0}, 0.0f, {-1, 0, 0}, {-1, 0, 0}},
             {"end nearest", {1.5f, 0, 0}, {4, 0, 0}, 0.5f, {1.5f, 0, 0}, {1, 0, 0}},
         }) {
        const SegmentBoxClosest r = segment_box_closest(c.a, c.b, {1, 1, 1});
        EXPECT_NEAR(r.dist, c.dist, 1e-5f) << c.name;
        // For a segment that meets the box only the zero distance is checked, as no single pair of
        // nearest points is then required.
        if (c.dist > 0.0f) {
            expect_vec(r.seg_point, c.seg, 1e-5f, c.name);
            expect_vec(r.box_point, c.on_box, 1e-5f, c.name);
        }
    }
}

// Sweeps against hand-computed contacts. The cast stops kMoverCastSlop_m
// short of touching, so each contact distance carries the slop.
TEST(BoxGeometry, CapsuleSweepCases) {
    const float s = kMoverCastSlop_m;
    // a and b are the ends of the capsule's core segment, and equal ends make a sphere. A block at
    // fraction 0 is a real result, so only a negative value means that the way is free. The
    // sphere's lowest point starts 1.5 above the floor and moves 3, which gives (1.5 - s) / 3.
    struct Case {
        const char* name;
        Vec3 center, half;
        Quat rot;
        Vec3 a, b;  // world segment at the start
        float r;
        Vec3 d;
        float want;  // -1 = does not block
    };
    // The floor's top face lies at y 0, so the height of the lower core end minus the radius is
    // the gap: 1.36 - 0.34 = 1.02 for the falling mover. A move of 1 therefore falls short and a
    // move of 2 does not.
    const Vec3 floor_c{0, -0.5f, 0};
    const Vec3 floor_h{5, 0.5f, 5};
    const Vec3 unit{1, 1, 1};
    // Direction decides for a capsule already in contact: pressing in blocks at once, while
    // sliding along or leaving does not, even from an overlap. For the corner rows the offset past
    // the faces matters: 0.3 in y and z is 0.424 from the vertex line, inside 0.5 + s, and blocks;
    // 0.4 in each is 0.566 and passes.
    for (const Case& c : std::initializer_list<Case>{
             {"sphere falls on a floor", floor_c, floor_h, {}, {0, 2, 0}, {0, 2, 0}, 0.5f, {0, -3, 0},
              (1.5f - s) / 3.0f},
             {"mover falls on a floor", floor_c, floor_h, {}, {0, 1.36f, 0}, {0, 2.52f, 0}, 0.34f, {0, -2, 0},
              (1.02f - s) / 2.0f},
             {"falls short of the floor", floor_c, floor_h, {}, {0, 1.36f, 0}, {0, 2.52f, 0}, 0.34f, {0, -1, 0}, -1},
             {"walks over a floor", floor_c, floor_h, {}, {0, 0.36f, 0}, {0, 1.52f, 0}, 0.34f, {0.3f, 0, 0}, -1},
             {"touching, pressing in", floor_c, floor_h, {}, {0, 0.34f, 0}, {0, 1.5f, 0}, 0.34f, {0.1f, -0.1f, 0},
              0.0f},
             {"touching, sliding along", floor_c, floor_h, {}, {0, 0.34f, 0}, {0, 1.5f, 0}, 0.34f, {0.2f, 0, 0.1f},
              -1},
             // Inside the skin a move that closes in goes on to true contact,
             // so a capsule resting on an edge can still slide off it.
             {"at the slop, pressing in", floor_c, floor_h, {}, {0, 0.34f + s, 0}, {0, 1.5f, 0}, 0.34f,
              {0.1f, -0.1f, 0}, (s - kDeepContact_m) / 0.1f},
             {"inside the skin, edge pressing in", {}, unit, about_z(tw::kPi / 4.0f),
              {0, kRoot2 + 0.34f + 0.006f, 0}, {0, kRoot2 + 0.34f + 0.006f, 0}, 0.34f, {0.05f, -0.05f, 0},
              (0.006f - kDeepContact_m) / 0.05f},
             {"at the slop, leaving", floor_c, floor_h, {}, {0, 0.34f + s, 0}, {0, 1.5f, 0}, 0.34f, {0.1f, 0.1f, 0},
              -1},
             {"touching, leaving", floor_c, floor_h, {}, {0, 0.34f, 0}, {0, 1.5f, 0}, 0.34f, {0, 0.2f, 0}, -1},
             {"overlapping, leaving", floor_c, floor_h, {}, {0, 0.2f, 0}, {0, 1.5f, 0}, 0.34f, {0, 0.2f, 0}, -1},
             {"core inside never blocks", floor_c, floor_h, {}, {0, -0.2f, 0}, {0, 1.0f, 0}, 0.34f, {0, -0.5f, 0},
              -1},
             {"sphere onto a vertical edge", {}, unit, about_y(tw::kPi / 4.0f), {-3, 0, 0}, {-3, 0, 0}, 0.5f,
              {3, 0, 0}, (3.0f - kRoot2 - 0.5f - s) / 3.0f},
             {"capsule side onto a ridge", {}, unit, about_z(tw::kPi / 4.0f), {-1, 3, 0.3f}, {1, 3, 0.3f}, 0.25f,
              {0, -3, 0}, (3.0f - kRoot2 - 0.25f - s) / 3.0f},
             {"grazes past a corner", {}, unit, {}, {-3, 1.5f + s + 0.01f, 0}, {-3, 1.5f + s + 0.01f, 0}, 0.5f,
              {6, 0, 0}, -1},
             {"clips a corner", {}, unit, {}, {-3, 1.3f, 1.3f}, {-3, 1.3f, 1.3f}, 0.5f, {6, 0, 0},
              // the centre comes within 0.5 + s of the vertex (-1, 1, 1) before x = -1
              (2.0f - std::sqrt((0.5f + s) * (0.5f + s) - 2.0f * 0.3f * 0.3f)) / 6.0f},
             {"passes a corner", {}, unit, {}, {-3, 1.4f, 1.4f}, {-3, 1.4f, 1.4f}, 0.5f, {6, 0, 0}, -1},
         }) {
        const OrientedBox box = make_oriented_box(c.center, c.rot, c.half);
        const float t = sweep_capsule_box(box, c.a, c.b, c.r, c.d, 1.0f);
        // The sign is the whole answer for a free path; its size carries no meaning here.
        if (c.want < 0.0f) {
            EXPECT_LT(t, 0.0f) << c.name;
        } else {
            EXPECT_NEAR(t, c.want, 1e-4f) << c.name;
            // Never past the contact: the capsule at t is clear of the box.
            const SegmentBoxClosest at = segment_box_closest(box.to_local(c.a + c.d * t),
                                                             box.to_local(c.b + c.d * t), box.half);
            // The tolerance above would let a slight overshoot through, about 0.6 mm on a move of
            // 6, so the clearance is tested with none. A block at 0 is exempt because the capsule
            // already touches at the start, where rounding may put it just below the radius.
            if (t > 0.0f) {
                EXPECT_GE(at.dist, c.r) << c.name;
            }
        }
    }
}

// The floor would block at (1.5 - slop) / 3, just under 0.5, so a limit one percent shorter must
// report a free path.
TEST(BoxGeometry, SweepHonoursMaxFraction) {
    const OrientedBox box = make_oriented_box({0, -0.5f, 0}, {}, {5, 0.5f, 5});
    const float full = sweep_capsule_box(box, {0, 2, 0}, {0, 2, 0}, 0.5f, {0, -3, 0}, 1.0f);
    ASSERT_GT(full, 0.0f);
    EXPECT_LT(sweep_capsule_box(box, {0, 2, 0}, {0, 2, 0}, 0.5f, {0, -3, 0}, full * 0.99f), 0.0f);
}

// The offset is how far to push along the normal to get back to the slop: the overlap plus 5 mm,
// or 5 mm minus the gap. It turns negative when the gap exceeds the slop, and such a plane is
// still reported at a gap of 6 mm but not at 6.5 mm. With the core inside the box the way out is
// its shortest face: 1 + 0.34 + 0.005 = 1.345 sideways, against at least 1.52 up or down.
TEST(BoxGeometry, ContactPlaneCases) {
    struct Case {
        const char* name;
        Vec3 center, half;
        Vec3 origin;
        bool hit;
        Vec3 normal;
        float offset;
        Vec3 point;
    };
    // The capsule's lowest point is 0.36 - 0.34 = 0.02 above its origin. An origin at y -0.05
    // therefore sinks 0.03 into the floor, and the plane asks for 0.035.
    const Vec3 c1{0, 0.36f, 0};
    const Vec3 c2{0, 1.52f, 0};
    const float r = 0.34f;
    for (const Case& c : std::initializer_list<Case>{
             // Offsets put the capsule back at the slop (5 mm clear), not at bare contact.
             {"sunk 3 cm into a floor", {0, -0.5f, 0}, {5, 0.5f, 5}, {0, -0.05f, 0}, true, {0, 1, 0}, 0.035f,
              {0, 0, 0}},
             {"gap inside the slop", {0, -0.5f, 0}, {5, 0.5f, 5}, {0, -0.018f, 0}, true, {0, 1, 0}, 0.003f,
              {0, 0, 0}},
             {"gap inside the skin", {0, -0.5f, 0}, {5, 0.5f, 5}, {0, -0.014f, 0}, true, {0, 1, 0}, -0.001f,
              {0, 0, 0}},
             {"gap just past the skin", {0, -0.5f, 0}, {5, 0.5f, 5}, {0, -0.0135f, 0}, false, {}, 0, {}},
             {"gap beyond the skin", {0, -0.5f, 0}, {5, 0.5f, 5}, {0, -0.02f + kMoverSkin_m + 0.002f, 0}, false, {}, 0,
              {}},
             {"against a wall", {1.5f, 1, 0}, {0.5f, 1, 5}, {0.7f, 0, 0}, true, {-1, 0, 0}, 0.045f, {1, 0.36f, 0}},
             {"core inside: shortest face", {0, 1, 0}, {1, 1, 1}, {}, true, {1, 0, 0}, 1.345f, {1, 0.36f, 0}},
         }) {
        const OrientedBox box = make_oriented_box(c.center, {}, c.half);
        Vec3 n{}, p{};
        float off = 0.0f;
        ASSERT_EQ(capsule_box_plane(box, c.origin + c1, c.origin + c2, r, n, off, p), c.hit) << c.name;
        if (!c.hit) continue;
        expect_vec(n, c.normal, 1e-5f, c.name);
        EXPECT_NEAR(off, c.offset, 1e-5f) << c.name;
        expect_vec(p, c.point, 1e-5f, c.name);
    }
}

// The default limit is far above the offsets used here, so it never holds back a push. n is stored
// as given, so callers pass unit normals.
CollisionPlane plane(Vec3 n, float offset, float limit = 1e6f, bool clip = true) {
    CollisionPlane p;
    p.plane.normal = n;
    p.plane.offset = offset;
    p.push_limit = limit;
    p.clip_velocity = clip;
    return p;
}

// The planes are at right angles, so neither push disturbs the other and the result is simply both
// of them. The solver writes the push it used back into each plane, which is why the array cannot
// be const.
TEST(PlaneSolver, FloorAndWallCorner) {
    CollisionPlane planes[2] = {plane({0, 1, 0}, 0.03f), plane({-1, 0, 0}, 0.04f)};
    const PlaneSolverResult r = solve_planes({}, planes, 2);
    expect_vec(r.translation, {-0.04f, 0.03f, 0}, 1e-6f, "corner");
    EXPECT_GE(r.iteration_count, 1);
    EXPECT_LE(r.iteration_count, 3);
    EXPECT_FLOAT_EQ(planes[0].push, 0.03f);
    EXPECT_FLOAT_EQ(planes[1].push, 0.04f);
}

// Pushes accumulate per plane until each offset is met or its limit is reached. In the wedge row
// the floor gives y 0.1 and the slope needs (x + y) / sqrt 2 = 0.1, so x = 0.0414. Its wider
// tolerance leaves room for a solution reached step by step. With count 1 the second plane is not
// looked at.
TEST(PlaneSolver, Cases) {
    struct Case { const char* name; CollisionPlane a, b; int count; Vec3 want; float tol; };
    const Vec3 slope = tw::normalize_or_zero({1, 1, 0});
    for (const Case& c : std::initializer_list<Case>{
             {"a gap needs no push", plane({0, 1, 0}, -0.01f), {}, 1, {}, 0},
             {"push limit bounds the push", plane({0, 1, 0}, 0.05f, 0.01f), {}, 1, {0, 0.01f, 0}, 1e-7f},
             {"wedge: both planes hold", plane({0, 1, 0}, 0.1f), plane(slope, 0.1f), 2, {0.1f * kRoot2 - 0.1f, 0.1f, 0},
              5e-5f},
             {"one plane covers the other", plane({0, 1, 0}, 0.1f), plane({0, 1, 0}, 0.05f), 2, {0, 0.1f, 0}, 1e-6f},
             {"non-finite plane is skipped", plane({NAN, 1, 0}, 0.1f), plane({0, 1, 0}, 0.02f), 2, {0, 0.02f, 0},
              1e-7f},
         }) {
        CollisionPlane planes[2] = {c.a, c.b};
        const PlaneSolverResult r = solve_planes({}, planes, c.count);
        expect_vec(r.translation, c.want, c.tol, c.name);
    }
}

TEST(PlaneSolver, NonFiniteTargetIsSafe) {
    CollisionPlane p = plane({0, 1, 0}, 0.03f);
    // A target that is not finite counts as no movement, so the plane's push still comes out in
    // full. Without a plane array the result is zero, whatever the count says.
    const PlaneSolverResult r = solve_planes({NAN, 0, 0}, &p, 1);
    expect_vec(r.translation, {0, 0.03f, 0}, 1e-7f, "nan target");
    EXPECT_EQ(solve_planes({}, nullptr, 3).translation, Vec3{});
}

// Only the part of the vector that points into a plane is removed, and motion away from it stays
// as it is. A plane with clip_velocity off is passed over, so x 2 survives the wall in the third
// row. A vector that is not finite becomes zero.
TEST(ClipVector, Cases) {
    struct Case { const char* name; Vec3 v; CollisionPlane a, b; int count; Vec3 want; };
    for (const Case& c : std::initializer_list<Case>{
             {"floor and wall corner", {2, -3, 1}, plane({0, 1, 0}, 0), plane({-1, 0, 0}, 0), 2, {0, 0, 1}},
             {"leaving both is untouched", {-2, 3, 1}, plane({0, 1, 0}, 0), plane({-1, 0, 0}, 0), 2, {-2, 3, 1}},
             {"plane without clipping", {2, -3, 1}, plane({0, 1, 0}, 0), plane({-1, 0, 0}, 0, 1e6f, false), 2,
              {2, 0, 1}},
             {"pinned between opposite walls", {2, 0, 1}, plane({-1, 0, 0}, 0), plane({1, 0, 0}, 0), 2, {0, 0, 1}},
             {"not finite", {NAN, 0, 0}, plane({0, 1, 0}, 0), {}, 1, {}},
         }) {
        const CollisionPlane planes[2] = {c.a, c.b};
        expect_vec(clip_vector(c.v, planes, c.count), c.want, 1e-6f, c.name);
    }
}

TEST(ClipVector, WedgeLeavesNothingInto) {
    const CollisionPlane planes[3] = {plane({0, 1, 0}, 0), plane(tw::normalize_or_zero({-1, 1, 0}), 0),
                                      plane(tw::normalize_or_zero({1, 1, 0.2f}), 0)};
    const Vec3 v = clip_vector({1, -1, 2}, planes, 3);
    // A hair of inward motion is allowed for rounding. The length check makes sure that clipping
    // never adds speed.
    for (const CollisionPlane& p : planes) EXPECT_GE(tw::dot(v, p.plane.normal), -1e-5f);
    EXPECT_LE(tw::length(v), tw::length(Vec3{1, -1, 2}));
    // Floor and overhang meeting along z: each clip pushes back into the
    // other, and only repeated passes reach the crease, keeping all of z.
    const CollisionPlane crease[2] = {plane({0, 1, 0}, 0), plane(tw::normalize_or_zero({-1, -0.5f, 0}), 0)};
    // Clipping by hand in turn: the floor leaves (1, 0, 2), the overhang makes it (0.2, -0.4, 2),
    // and the floor again (0.2, 0, 2). Each round cuts x to a fifth, so about six rounds are
    // needed to come within 1e-4.
    expect_vec(clip_vector({1, -1, 2}, crease, 2), {0, 0, 2}, 1e-4f, "crease");
}

}  // namespace
