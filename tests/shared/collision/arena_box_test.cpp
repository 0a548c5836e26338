/*
 * Checks the box queries that collision rests on: whether a segment is blocked, where and through
 * which face it enters, how far a ray of some thickness gets, and whether a point lies in a
 * graveyard pit. Results along a segment are fractions of its length, so the expected values
 * follow from the end points and the face position. Many rows sit on or just beside a limit to fix
 * which side counts.
 */
#include "shared/collision/arena_box.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

namespace tw {
namespace {

ArenaBox unit_box() {
    ArenaBox b;
    b.center = Vec3{0, 0, 0};
    b.half_extents = Vec3{1, 1, 1};
    return b;
}

TEST(SegmentIntersectsArenaBox, WindowAndOrientation) {
    ArenaBox rot;
    rot.center = Vec3{0, 0, 0};
    rot.half_extents = Vec3{2, 1, 0.5f};
    // A quarter turn around y swaps the long and short sides: the box now reaches 2 along z and
    // only 0.5 along x.
    rot.rotation = Quat::from_axis_angle(Vec3{0, 1, 0}, kPi / 2.0f);
    struct Case { const char* name; ArenaBox box; Vec3 a, b; bool want; };
    // A hit must begin within the first 98% of the segment. From -50 to -0.5 the face at -1 is met
    // at 49 / 49.5 = 0.99, too late; ending at 0.5 instead gives 49 / 50.5 = 0.97, which counts.
    for (const Case& c : std::initializer_list<Case>{
             {"wholly inside", unit_box(), {-0.5f, 0, 0}, {0.5f, 0, 0}, true},
             {"enters in last 2%", unit_box(), {-50, 0, 0}, {-0.5f, 0, 0}, false},
             {"enters before 98%", unit_box(), {-50, 0, 0}, {0.5f, 0, 0}, true},
             {"zero length inside", unit_box(), {0.2f, 0.3f, 0}, {0.2f, 0.3f, 0}, true},
             {"zero length on face", unit_box(), {1, 0, 0}, {1, 0, 0}, true},
             {"zero length outside", unit_box(), {1.01f, 0, 0}, {1.01f, 0, 0}, false},
             {"touching face counts", unit_box(), {-5, 1, 0}, {5, 1, 0}, true},
             {"passes above", unit_box(), {-5, 1.01f, 0}, {5, 1.01f, 0}, false},
             {"rotated box blocks at z 1.5", rot, {-5, 0, 1.5f}, {5, 0, 1.5f}, true},
             {"rotated box clear at x 1.5", rot, {1.5f, 0, -5}, {1.5f, 0, 5}, false},
         }) {
        EXPECT_EQ(segment_intersects_arena_box(c.a, c.b, c.box), c.want) << c.name;
    }
}

TEST(RaycastSegmentAabb, EntryFaceAndFraction) {
    struct Case { const char* name; Vec3 a, b; bool hit; float t; Vec3 n; };
    const Vec3 c{0, 0, 0};
    const Vec3 h{1, 1, 1};
    // From x = 3 to -3 the face at 1 is met after 2 of 6 m, so t is 1/3. A start inside has no
    // entry face and reports t = 0 with an upward normal, even for a segment of zero length.
    for (const Case& k : std::initializer_list<Case>{
             {"along -x enters +x face", {3, 0, 0}, {-3, 0, 0}, true, 1.0f / 3.0f, {1, 0, 0}},
             {"along +x enters -x face", {-3, 0, 0}, {3, 0, 0}, true, 1.0f / 3.0f, {-1, 0, 0}},
             {"down enters top", {0.5f, 5, 0}, {0.5f, -5, 0}, true, 0.4f, {0, 1, 0}},
             {"along +z enters -z face", {0, 0, -2}, {0, 0, 2}, true, 0.25f, {0, 0, -1}},
             {"stops short", {3, 0, 0}, {1.5f, 0, 0}, false, 0, {}},
             {"start inside", {0.5f, 0.5f, 0.5f}, {9, 9, 9}, true, 0.0f, {0, 1, 0}},
             {"zero length inside", {0.5f, 0, 0}, {0.5f, 0, 0}, true, 0.0f, {0, 1, 0}},
             {"zero length outside", {1.5f, 0, 0}, {1.5f, 0, 0}, false, 0, {}},
         }) {
        // Values that no hit could produce, so the miss check below can tell that t was left
        // untouched.
        float t = -7.0f;
        Vec3 n{9, 9, 9};
        const bool hit = raycast_segment_aabb(k.a, k.b, c, h, t, &n);
        ASSERT_EQ(hit, k.hit) << k.name;
        if (!hit) {
            EXPECT_EQ(t, -7.0f) << k.name;
            continue;
        }
        EXPECT_FLOAT_EQ(t, k.t) << k.name;
        EXPECT_EQ(n, k.n) << k.name;
    }
}

TEST(RaycastArenaBoxT, MissAndInsideGiveExactlyOne) {
    const ArenaBox b = unit_box();
    // 1.0 stands for a free path. It is also the answer for a start inside or almost touching the
    // box, so the caller can't tell these cases from a miss.
    EXPECT_EQ(raycast_arena_box_t({-5, 3, 0}, {5, 3, 0}, b, 0.24f), 1.0f);     // miss
    EXPECT_EQ(raycast_arena_box_t({0, 0, 0}, {5, 0, 0}, b, 0.24f), 1.0f);      // start inside
    EXPECT_EQ(raycast_arena_box_t({-1.25f, 0, 0}, {5, 0, 0}, b, 0.24f), 1.0f); // entry at 0.0016 <= 0.015
    // Grown face at x = -1.24 from x = -5 over 10 m: entry at 0.376.
    EXPECT_FLOAT_EQ(raycast_arena_box_t({-5, 0, 0}, {5, 0, 0}, b, 0.24f), (5.0f - 1.24f) / 10.0f);
    // The radius widens the box: a pass at y 1.2 is caught.
    EXPECT_LT(raycast_arena_box_t({-5, 1.2f, 0}, {5, 1.2f, 0}, b, 0.24f), 1.0f);
}

TEST(PointTests, GraveyardPits) {
    struct PitCase { Vec3 p; bool want; };
    // Pairs of points bracket the edges: 39 is in and 39.1 out for pit 2, and height 8.2 is in and
    // 8.3 out for pit 3. From (68, 24) pit 3 reaches at least 23.6 m along x and 13.6 m along z.
    for (const PitCase& c : std::initializer_list<PitCase>{
             {{16, 9.5f, 12.5f}, true},   // rim of pit 1
             {{16, 13.0f, 12.5f}, false}, // above its band
             {{16, 12.7f, 4}, true},      // top of the band inclusive
             {{-59, 0.8f, 39}, true},     // rim of pit 2
             {{-59, 0.8f, 39.1f}, false},
             {{91.6f, 0, 24}, true},      // end of pit 3's long axis
             {{68, 8.2f, 24}, true},
             {{68, 8.3f, 24}, false},
             {{68, -2.0f, 37.6f}, true},
         }) {
        EXPECT_EQ(is_in_graveyard_pit(c.p), c.want) << c.p.x << "," << c.p.y << "," << c.p.z;
    }
}

}  // namespace
}  // namespace tw
