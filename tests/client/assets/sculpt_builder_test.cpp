// The sculpt builder: rings, lofts, fans, slabs, degenerate triangles, and
// finalize's welding, crease test, concave darkening and bounds.
#include "client/assets/sculpt_builder.h"

#include "shared/base/float_math.h"
#include "tests/client/assets/sculpt_digest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace tw::procgen::detail_armor {
namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;
constexpr float kDeg = kPi / 180.0f;
// Red runs from 0.2 to 0.8, so a shade s must come out as 0.2 + 0.6 s; the ring tests read the
// shade back from the red channel that way.
const Vec3 kHi{0.8f, 0.6f, 0.4f};
const Vec3 kLo{0.2f, 0.1f, 0.0f};

// A plain circle about the y axis: one radius on x and on both z sides, no ripple, no wind flex,
// full ao. The angles run from +x towards +z. A closed ring has as many points as segments and an
// open one has one more, which callers must allow for when they ask for a given length.
std::vector<RingPoint> ring(float y, float r, int segments, bool closed, float a0 = 0.0f, float a1 = kTwoPi) {
    return make_ellipse_ring_y(y, r, r, r, {}, segments, kHi, kLo, 1.0f, ArmorSculptMat::Hard, 0, 0.0f, a0, a1,
                               closed, 0);
}

// Everything but position and ao keeps its default. With ao left at 1, a lower value after
// finalize can come only from the darkening of folds.
ArmorSculptVert vert(const Vec3& p, float ao = 1.0f) {
    ArmorSculptVert v;
    v.pos = p;
    v.ao = ao;
    return v;
}

// Some bounds checks compare with ==, so the corner and the value expected of it must both come
// from this same function.
float cos_deg(float deg) { return cos_f(deg * kDeg); }
float sin_deg(float deg) { return sin_f(deg * kDeg); }

// Two triangles sharing the edge (0,0,0)-(0,0,1): the first lies flat on +x
// facing +y; the second leans off -x at the fold angle, falling away (convex)
// or rising in front of the first (concave). first_a moves the first
// triangle's copy of the corner at the origin.
void add_fold(SculptBuilder& b, float fold_deg, bool concave, float ao = 1.0f, Vec3 first_a = {}) {
    // The cross product of the first two edges is +y. Both branches below walk the shared edge the
    // other way, from z = 1 back to 0, so at fold 0 the second triangle faces +y as well and the
    // fold angle is the angle between the two face normals. ao goes to this triangle alone; the
    // second keeps 1.
    b.add_tri(vert(first_a, ao), vert({0, 0, 1}, ao), vert({1, 0, 0.5f}, ao));
    const float c = cos_deg(fold_deg);
    const float s = sin_deg(fold_deg);
    if (concave) {
        b.add_tri(vert({0, 0, 0}), vert({-c, s, 0.5f}), vert({0, 0, 1}));
    } else {
        b.add_tri(vert({0, 0, 0}), vert({-c, -s, 0.5f}), vert({0, 0, 1}));
    }
}

// Works from the order of the corners and not from the stored normal, so it shows which way a
// triangle is wound. A triangle without area gives a zero vector.
Vec3 face_normal(const ArmorSculptVert* v) {
    return normalize_or_zero(cross(v[1].pos - v[0].pos, v[2].pos - v[0].pos));
}

TEST(SculptRing, PointCounts) {
    struct Case { int segments; bool closed; size_t want; };
    for (const Case& c : std::initializer_list<Case>{
             {16, true, 16}, {16, false, 17}, {1, false, 2}, {0, true, 0}, {0, false, 0}, {-3, false, 0}}) {
        // A segment count of zero or less yields an empty ring, open or closed, without the extra
        // end point.
        EXPECT_EQ(ring(0.0f, 1.0f, c.segments, c.closed).size(), c.want) << c.segments << " closed " << c.closed;
    }
    // A closed ring does not repeat its first point; an open one ends on a1.
    const auto closed = ring(0.0f, 1.0f, 4, true);
    // Four closed segments put points at 0, 90, 180 and 270 degrees, so the last one lies at z =
    // -1. Had the ring repeated its start, z would be 0.
    EXPECT_NEAR(closed.back().pos.z, -1.0f, 1e-6f);
    const auto open = ring(0.0f, 1.0f, 4, false, 0.0f, kPi);
    EXPECT_NEAR(open.back().pos.x, -1.0f, 1e-6f);
    EXPECT_NEAR(open.back().pos.z, 0.0f, 1e-6f);
}

TEST(SculptRing, DepthShadeAndRipple) {
    // Front (sin a < 0, -z) takes rz_neg, back takes rz_pos; centre and y add.
    const auto r = make_ellipse_ring_y(0.5f, 2.0f, 0.25f, 0.75f, {1, 1, 1}, 4, kHi, kLo, 1.0f, ArmorSculptMat::Soft, 0,
                                       0.0f, 0.0f, kTwoPi, true, 3);
    ASSERT_EQ(r.size(), 4u);
    // The point at angle 0 is centre 1 + radius 2 = 3. The height is 0.5 + 1 = 1.5. On z, the back
    // point is 1 + 0.75 and the front point 1 - 0.25.
    EXPECT_NEAR(r[0].pos.x, 3.0f, 1e-6f);
    EXPECT_FLOAT_EQ(r[0].pos.y, 1.5f);
    EXPECT_NEAR(r[1].pos.z, 1.75f, 1e-6f);
    EXPECT_NEAR(r[3].pos.z, 0.75f, 1e-6f);
    EXPECT_EQ(r[2].mat, ArmorSculptMat::Soft);
    // These two values are the midpoints of the ripple's range tested below: shade halfway between
    // 0.35 and 1, ao factor halfway between 0.82 and 1.04.
    EXPECT_EQ(r[2].wind_flex, 3);
    // No ripple: the fixed shade 0.675 and ao 0.93.
    EXPECT_NEAR(r[1].color[0], 0.2f + 0.675f * 0.6f, 1e-6f);
    EXPECT_NEAR(r[1].ao, 0.93f, 1e-6f);

    // Ripple with two lobes over four points: w = |sin a| is 0, 1, 0, 1.
    struct Case { int point; float radius; float shade; float ao; };
    // With a base radius of 1 and a depth of 0.1, a groove (w = 0) sits at 0.9 and a ridge (w = 1)
    // at 1.1. The base ao of 0.5 becomes 0.5 x 0.82 = 0.41 in the groove and 0.5 x 1.04 = 0.52 on
    // the ridge.
    const auto rippled = make_ellipse_ring_y(0.0f, 1.0f, 1.0f, 1.0f, {}, 4, kHi, kLo, 0.5f, ArmorSculptMat::Hard, 2,
                                             0.1f, 0.0f, kTwoPi, true, 0);
    for (const Case& c : std::initializer_list<Case>{{0, 0.9f, 0.35f, 0.41f}, {1, 1.1f, 1.0f, 0.52f}}) {
        const RingPoint& p = rippled[static_cast<size_t>(c.point)];
        EXPECT_NEAR(length(p.pos), c.radius, 1e-6f) << c.point;
        EXPECT_NEAR(p.color[0], 0.2f + c.shade * 0.6f, 1e-6f) << c.point;
        EXPECT_NEAR(p.ao, c.ao, 1e-6f) << c.point;
    }
    // ao clamps to [0.14, 1].
    for (const float ao : {0.1f, 2.0f}) {
        // The factor of 0.93 still applies before the clamp: 0.1 gives 0.093, raised to 0.14, and
        // 2 gives 1.86, lowered to 1.
        const auto clamped = make_ellipse_ring_y(0.0f, 1.0f, 1.0f, 1.0f, {}, 3, kHi, kLo, ao, ArmorSculptMat::Hard, 0,
                                                 0.0f, 0.0f, kTwoPi, true, 0);
        EXPECT_FLOAT_EQ(clamped[0].ao, ao < 1.0f ? 0.14f : 1.0f);
    }
}

TEST(SculptLoft, CountsAndOutwardFacing) {
    // The lengths count points, not segments. Eight closed points and nine open ones both make
    // eight quads, hence 16 triangles for each. Rings of unequal length, or of a single point, add
    // nothing.
    struct Case { const char* name; size_t a_len; size_t b_len; bool closed; bool swap_rings; bool reverse; size_t tris; };
    for (const Case& c : std::initializer_list<Case>{
             {"unequal rings", 8, 9, true, false, false, 0},
             {"one point", 1, 1, true, false, false, 0},
             {"closed", 8, 8, true, false, false, 16},
             {"open", 9, 9, false, false, false, 16},
             {"top to bottom", 8, 8, true, true, false, 16},
             {"clockwise", 8, 8, true, false, true, 16},
         }) {
        // An open ring has one point more than its segments, so one is taken off to arrive at the
        // wanted length. Open rings cover half a turn, which leaves a real gap that a wrongly
        // added closing quad would bridge.
        auto a = ring(0.0f, 1.0f, static_cast<int>(c.a_len) - (c.closed ? 0 : 1), c.closed, 0.0f,
                      c.closed ? kTwoPi : kPi);
        auto b = ring(1.0f, 0.8f, static_cast<int>(c.b_len) - (c.closed ? 0 : 1), c.closed, 0.0f,
                      c.closed ? kTwoPi : kPi);
        if (c.a_len == 1) a.resize(1), b.resize(1);
        // Both rings are reversed together so that point i of one still faces point i of the
        // other; reversing just one would twist the loft.
        if (c.reverse) {
            std::reverse(a.begin(), a.end());
            std::reverse(b.begin(), b.end());
        }
        SculptBuilder builder;
        if (c.swap_rings) {
            // The centres change places along with the rings, since each centre belongs to the
            // ring in the same position of the call.
            builder.loft_rings(b, a, {0, 1, 0}, {}, c.closed);
        } else {
            builder.loft_rings(a, b, {}, {0, 1, 0}, c.closed);
        }
        ASSERT_EQ(builder.tris.size(), c.tris) << c.name;
        for (const RawTri& t : builder.tris) {
            const Vec3 centroid = (t.v[0].pos + t.v[1].pos + t.v[2].pos) / 3.0f;
            // Height is left out because the wall narrows from radius 1 to 0.8 and its faces tilt
            // upwards; what matters is that they point away from the y axis.
            const Vec3 out{centroid.x, 0.0f, centroid.z};
            EXPECT_GT(dot(face_normal(t.v), out), 0.0f) << c.name;
            // A loft stays in the builder's current group, so lofts added one after another can
            // weld along a ring they share.
            EXPECT_EQ(t.group, 1);
        }
    }
}

TEST(SculptFan, CountsAndFacing) {
    struct Case { size_t points; bool closed; Vec3 normal; size_t tris; };
    for (const Case& c : std::initializer_list<Case>{{1, true, {0, 1, 0}, 0},
                                                     {6, true, {0, 1, 0}, 6},
                                                     {6, true, {0, -1, 0}, 6},
                                                     {7, false, {0, 1, 0}, 6}}) {
        // Six segments give six points closed or seven open. Both make six triangles: the closed
        // fan joins its last point to the first, the open one stops at its end.
        auto r = ring(0.0f, 1.0f, c.closed ? 6 : 6, c.closed, 0.0f, c.closed ? kTwoPi : kPi);
        if (c.points == 1) r.resize(1);
        RingPoint centre;
        centre.pos = {0, 0.5f, 0};
        SculptBuilder b;
        b.cap_ring_fan(r, centre, c.normal, c.closed);
        ASSERT_EQ(b.tris.size(), c.tris) << c.points;
        for (const RawTri& t : b.tris) {
            // The ring runs the same way for both normals, so the fan has to pick its winding from
            // the normal it is given.
            EXPECT_GT(dot(face_normal(t.v), c.normal), 0.0f);
            // The centre is the first corner whichever way the triangle is wound; other tests find
            // cap centres by looking at v[0].
            EXPECT_EQ(t.v[0].pos, centre.pos);
        }
    }
}

TEST(SculptTri, ZeroAreaIsDropped) {
    struct Case { const char* name; Vec3 a, b, c; bool kept; };
    // The two small right triangles have cross products of length 5e-4 squared = 2.5e-7 and 2e-3
    // squared = 4e-6. The limit lies between them, so moving it past either value fails a case.
    for (const Case& c : std::initializer_list<Case>{
             {"coincident", {0, 0, 0}, {0, 0, 0}, {1, 0, 0}, false},
             {"collinear", {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, false},
             {"cross 2.5e-7", {0, 0, 0}, {5e-4f, 0, 0}, {0, 5e-4f, 0}, false},
             {"cross 4e-6", {0, 0, 0}, {2e-3f, 0, 0}, {0, 2e-3f, 0}, true},
             {"unit", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, true},
         }) {
        SculptBuilder b;
        b.add_tri(vert(c.a), vert(c.b), vert(c.c));
        EXPECT_EQ(b.tris.size(), c.kept ? 1u : 0u) << c.name;
    }
    // A loft to a ring shrunk to a point leaves one triangle a segment, no slivers.
    SculptBuilder b;
    // The upper ring has eight points at one spot. Each of the eight quads splits into two
    // triangles, and the one with two corners at that spot has no area and is dropped: 16 - 8 = 8.
    b.loft_rings(ring(0.0f, 1.0f, 8, true), ring(1.0f, 0.0f, 8, true), {}, {0, 1, 0}, true);
    EXPECT_EQ(b.tris.size(), 8u);
}

TEST(SculptPlate, OwnGroupAndShape) {
    SculptBuilder b;
    // Groups start at 1 and a slab opens a new one before adding its triangles, so two slabs use
    // groups 2 and 3, and group 1 stays empty here.
    EXPECT_EQ(b.group, 1);
    EXPECT_TRUE(b.tris.empty());
    const Quat turn = Quat::from_axis_angle({0, 0, 1}, 0.5f);
    for (int slab = 0; slab < 2; ++slab) {
        b.add_faceted_plate({1, 2, 3}, turn, {0.1f, 0.05f, 0.2f}, {0.08f, 0.04f, 0.15f}, kHi, kLo, 0.5f,
                            ArmorSculptMat::Wood, 3);
    }
    EXPECT_EQ(b.group, 3);
    // Two lofts of four quads and two fans of four: 24 triangles a slab.
    ASSERT_EQ(b.tris.size(), 48u);
    for (size_t i = 0; i < b.tris.size(); ++i) {
        EXPECT_EQ(b.tris[i].group, i < 24 ? 2 : 3);
        EXPECT_EQ(b.tris[i].v[0].mat, ArmorSculptMat::Wood);
        EXPECT_EQ(b.tris[i].v[0].wind_flex, 3);
    }
    // The top cap centre sits 1.06 upper.y up the slab's own axis.
    const Vec3 top = Vec3{1, 2, 3} + turn.rotate({0, 0.04f * 1.06f, 0});
    // The 16 loft triangles come first, so the top cap starts at index 16. Its ao is the slab's
    // 0.5 x 1.05 = 0.525.
    EXPECT_EQ(b.tris[16].v[0].pos, top);
    EXPECT_FLOAT_EQ(b.tris[16].v[0].ao, 0.525f);
    // Every face points away from the slab's centre.
    for (const RawTri& t : b.tris) {
        const Vec3 centroid = (t.v[0].pos + t.v[1].pos + t.v[2].pos) / 3.0f;
        // The slab is convex, so the line from its centre to a face's centroid must lie on that
        // face's outer side; this holds for the turned slab without undoing the turn.
        EXPECT_GT(dot(face_normal(t.v), centroid - Vec3{1, 2, 3}), 0.0f);
    }
}

TEST(SculptFinalize, EmptyBuilder) {
    const ArmorSculptMesh m = SculptBuilder{}.finalize(kSculptCreaseCos);
    EXPECT_TRUE(m.verts.empty());
    // With no vertex to narrow them, the bounds stay inverted, min above max. Code that takes a
    // size from them must check for an empty mesh first.
    EXPECT_EQ(m.bounds_min, (Vec3{1e9f, 1e9f, 1e9f}));
    EXPECT_EQ(m.bounds_max, (Vec3{-1e9f, -1e9f, -1e9f}));
    EXPECT_EQ(m.crease_pairs, 0u);
}

TEST(SculptFinalize, CreaseAngleAndGroups) {
    // A crease is counted once for each shared corner, so a single sharp edge gives 2. The last
    // case repeats the gentle 10 degree fold with a second group: its corners never meet, so they
    // stay unsmoothed and yet count no crease.
    struct Case { const char* name; float fold_deg; bool second_group; uint64_t creases; bool smooth; };
    for (const Case& c : std::initializer_list<Case>{
             {"gentle fold", 10.0f, false, 0, true},
             {"just inside 22 degrees", 21.9f, false, 0, true},
             {"just past 22 degrees", 22.1f, false, 2, false},
             {"sharp fold", 60.0f, false, 2, false},
             {"gentle fold across groups", 10.0f, true, 0, false},
         }) {
        SculptBuilder b;
        b.add_tri(vert({0, 0, 0}), vert({0, 0, 1}), vert({1, 0, 0.5f}));
        // The group is read when a triangle is added, so changing it here affects just the second
        // one.
        if (c.second_group) b.group = 2;
        b.add_tri(vert({0, 0, 0}), vert({-cos_deg(c.fold_deg), -sin_deg(c.fold_deg), 0.5f}), vert({0, 0, 1}));
        const ArmorSculptMesh m = b.finalize(kSculptCreaseCos);
        ASSERT_EQ(m.verts.size(), 6u) << c.name;
        EXPECT_EQ(m.crease_pairs, c.creases) << c.name;
        // Shared corners: 0 and 1 of the first triangle, 3 and 5 of the second.
        for (const auto& [mine, theirs] : {std::pair{0, 3}, std::pair{1, 5}}) {
            EXPECT_EQ(m.verts[mine].normal == m.verts[theirs].normal, c.smooth) << c.name;
        }
        // The lone corners keep their face normals.
        EXPECT_EQ(m.verts[2].normal, (Vec3{0, 1, 0})) << c.name;
        if (!c.smooth) {
            // Past the crease angle the neighbour adds nothing, and a shared corner has exactly
            // the normal of its own face.
            EXPECT_EQ(m.verts[0].normal, (Vec3{0, 1, 0})) << c.name;
        }
        EXPECT_EQ(m.bounds_min, (Vec3{-cos_deg(c.fold_deg), -sin_deg(c.fold_deg), 0})) << c.name;
        EXPECT_EQ(m.bounds_max, (Vec3{1, 0, 1})) << c.name;
    }
}

TEST(SculptFinalize, ConcaveFoldsDarken) {
    // lo equals hi where the result is exact: no darkening, or a clamp reached. The right angle
    // gets a narrow range instead. In the last case 0.25 x 0.42 = 0.105, which the lower limit
    // raises to 0.12.
    struct Case { const char* name; float fold_deg; bool concave; float corner_ao; float lo; float hi; };
    for (const Case& c : std::initializer_list<Case>{
             {"convex fold", 90.0f, false, 1.0f, 1.0f, 1.0f},
             {"flat", 0.0f, true, 1.0f, 1.0f, 1.0f},
             {"right-angle valley", 90.0f, true, 1.0f, 0.74f, 0.77f},
             {"deep valley stops at 0.42", 170.0f, true, 1.0f, 0.42f, 0.42f},
             {"dark corner clamps to 0.12", 170.0f, true, 0.25f, 0.12f, 0.12f},
         }) {
        SculptBuilder b;
        add_fold(b, c.fold_deg, c.concave, c.corner_ao);
        const ArmorSculptMesh m = b.finalize(kSculptCreaseCos);
        ASSERT_EQ(m.verts.size(), 6u) << c.name;
        // Corners 0 and 1 belong to the first triangle, the one that carries corner_ao, and lie on
        // the fold.
        for (const int shared : {0, 1}) {
            EXPECT_GE(m.verts[shared].ao, c.lo) << c.name;
            EXPECT_LE(m.verts[shared].ao, c.hi) << c.name;
        }
        // The corner with no neighbour keeps its own ao.
        EXPECT_FLOAT_EQ(m.verts[2].ao, c.corner_ao) << c.name;
    }
}

TEST(SculptWeld, GridRounding) {
    // A cell is 1/4000 = 0.00025 wide and centred on its multiple, so the first boundary is at
    // 0.000125. 0.000375 is 1.5 cells and goes to 2, its negative to -2.
    struct KeyCase { float v; int32_t cell; };
    for (const KeyCase& c : std::initializer_list<KeyCase>{{0.0f, 0},
                                                           {0.0001249f, 0},
                                                           {0.0001251f, 1},
                                                           {-0.0001249f, 0},
                                                           {-0.0001251f, -1},
                                                           {0.000375f, 2},
                                                           {-0.000375f, -2},
                                                           {1.0f, 4000}}) {
        // Passing -v as y tests both signs in one key: rounding must be symmetric about zero, or
        // mirrored shapes would weld differently on each side.
        const WeldKey k = make_weld_key({c.v, -c.v, 0.0f}, 7);
        EXPECT_EQ(k.x, c.cell) << c.v;
        EXPECT_EQ(k.y, -c.cell) << c.v;
        EXPECT_EQ(k.group, 7);
    }
    // Corners that round to one cell share a normal; corners either side of
    // a cell boundary do not, however close.
    struct Case { const char* name; float first_x; float second_x; bool shared; };
    for (const Case& c : std::initializer_list<Case>{{"same spot", 0.0f, 0.0f, true},
                                                     {"0.1 mm apart, one cell", 0.0001f, 0.0f, true},
                                                     {"straddling a boundary", 0.0001251f, 0.0001249f, false}}) {
        SculptBuilder b;
        // Moving this corner along x keeps the triangle in the y = 0 plane, so its face normal and
        // the gentle 10 degree fold stay the same and the weld cell alone decides the outcome.
        b.add_tri(vert({c.first_x, 0, 0}), vert({0, 0, 1}), vert({1, 0, 0.5f}));
        b.add_tri(vert({c.second_x, 0, 0}), vert({-cos_deg(10.0f), -sin_deg(10.0f), 0.5f}), vert({0, 0, 1}));
        const ArmorSculptMesh m = b.finalize(kSculptCreaseCos);
        ASSERT_EQ(m.verts.size(), 6u);
        EXPECT_EQ(m.verts[0].normal == m.verts[3].normal, c.shared) << c.name;
        // The far end of the edge is at the same spot in both triangles and must still smooth,
        // which shows that a split at the first corner comes from its cell and not from the fold.
        EXPECT_EQ(m.verts[1].normal, m.verts[5].normal) << c.name;
    }
}

// A small sculpt of every operation, to the bit.
ArmorSculptMesh sample_sculpt() {
    SculptBuilder b;
    // All three rings have 16 segments because a loft needs equal lengths. The digest below
    // depends on these arguments, so a change to any of them calls for a new golden value.
    const auto r1 = make_ellipse_ring_y(-0.1f, 0.15f, 0.13f, 0.17f, {0, 0, 0.02f}, 16, kHi, kLo, 0.7f,
                                        ArmorSculptMat::Soft, 6, 0.008f, 0.0f, kTwoPi, true, 3);
    const auto r2 = make_ellipse_ring_y(0.05f, 0.14f, 0.15f, 0.15f, {0, 0, 0.01f}, 16, kHi, kLo, 0.9f,
                                        ArmorSculptMat::Hard, 5, 0.005f, 0.0f, kTwoPi, true, 0);
    const auto r3 = make_ellipse_ring_y(0.12f, 0.06f, 0.07f, 0.1f, {0, 0, 0.03f}, 16, kLo, kHi, 0.98f,
                                        ArmorSculptMat::Hard, 0, 0.0f, 0.0f, kTwoPi, true, 0);
    // The two lofts and the fan stay in the builder's first group, so r2 and r3 can weld where the
    // parts meet. The plate opens its own group and keeps its normals apart from the body.
    b.loft_rings(r1, r2, {0, -0.1f, 0.01f}, {0, 0.05f, 0.01f}, true);
    b.loft_rings(r2, r3, {0, 0.05f, 0.01f}, {0, 0.12f, 0.01f}, true);
    RingPoint top;
    top.pos = {0, 0.15f, 0.05f};
    b.cap_ring_fan(r3, top, {0, 0.85f, 0.52f}, true);
    b.add_faceted_plate({0, 0.08f, -0.14f}, Quat::from_axis_angle({1, 0, 0}, 0.25f), {0.11f, 0.014f, 0.024f},
                        {0.1f, 0.01f, 0.018f}, kHi, kLo, 0.92f, ArmorSculptMat::Wood, 0);
    return b.finalize(kSculptCreaseCos);
}

TEST(SculptFinalize, RepeatableAndGolden) {
    SculptBuilder b;
    add_fold(b, 40.0f, false);
    // finalize must leave the builder's triangles as they were: the count stays the same and a
    // second call gives the same digest.
    const size_t before = b.tris.size();
    const ArmorSculptMesh once = b.finalize(kSculptCreaseCos);
    EXPECT_EQ(b.tris.size(), before);
    EXPECT_EQ(testing::sculpt_digest(once), testing::sculpt_digest(b.finalize(kSculptCreaseCos)));
    // Triangle order and winding are kept.
    for (size_t i = 0; i < once.verts.size(); ++i) EXPECT_EQ(once.verts[i].pos, b.tris[i / 3].v[i % 3].pos);

    const ArmorSculptMesh m = sample_sculpt();
    // 32 triangles for each loft of 16 quads, 16 for the fan and 24 for the plate make 104, or 312
    // vertices, as finalize writes three per triangle and merges none.
    EXPECT_EQ(m.verts.size(), 3u * (32 + 32 + 16 + 24));
    // A mismatch prints the actual digest in hex, the same form as the constant.
    EXPECT_EQ(testing::sculpt_digest(m), 0xd5172b5f3c02264full) << std::hex << testing::sculpt_digest(m);
}

}  // namespace
}  // namespace tw::procgen::detail_armor
