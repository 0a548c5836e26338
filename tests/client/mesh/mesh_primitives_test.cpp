// The primitive library: vertex counts, windings and normals, the tube's
// modes and ring basis, and the golden bytes of each primitive.
#include "client/mesh/batch/mesh_batch.h"

#include "client/mesh/mesh_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <functional>

namespace tw {
namespace {

using mesh_test::local_of;
using mesh_test::normal_of;
using mesh_test::pos_of;
using mesh_test::test_frame;
using mesh_test::winding_normal;

// A fixed colour shared by the cases; the golden digests depend on it, so changing it changes
// every pinned value in this file.
constexpr Vec3 kColour{0.6f, 0.5f, 0.4f};
// The material value picks the tube mode as well as being stored in the vertex. The first two give
// surface coordinates along the tube, kPlain does not, and negating kRope turns it into bone,
// which is drawn as a plain tube.
constexpr float kRope = 38.9f, kHaft = 40.94f, kPlain = 2.96f;

using Emit = std::function<void(MeshBatch&)>;

// Each case emits one primitive into an empty batch and checks the size of its vertex list.
// Degenerate input, such as zero segments or ends that nearly coincide, must append nothing and
// still return normally.
TEST(MeshPrimitives, VertexCountsPerPrimitive) {
    const Transform f = test_frame();
    struct Case {
        const char* name;
        Emit emit;
        size_t vertices;
    };
    // A box is 6 faces of 2 triangles, so 36 vertices. A tube segment has 2 side triangles, plus 2
    // more when capped: 5 segments give 30 or 60. Rope raises its segment count to at least 6, so
    // 0 uncapped gives 36, 3 capped gives 72, and 8 stays at 48. Haft and bone tubes have no such
    // floor. An ellipsoid spends 6 vertices on each ring and segment pair: 3 x 4 x 6 = 72.
    const Case kCases[] = {
        {"box", [&](MeshBatch& b) { b.add_box(f, {1, 2, 3}, kColour, false, kPlain); }, 36},
        {"child box", [&](MeshBatch& b) { b.add_child_box(f, {1, 0, 0}, {1, 1, 1}, kColour, {}, kPlain); }, 36},
        {"plain tube 5", [&](MeshBatch& b) { b.add_local_tube(f, {}, {0, 1, 0}, 0.2f, 0.1f, kColour, 5, kPlain, 0, false); }, 30},
        {"capped tube 5", [&](MeshBatch& b) { b.add_local_tube(f, {}, {0, 1, 0}, 0.2f, 0.1f, kColour, 5, kPlain, 0, true); }, 60},
        {"plain tube 0", [&](MeshBatch& b) { b.add_local_tube(f, {}, {0, 1, 0}, 0.2f, 0.1f, kColour, 0, kPlain, 0, true); }, 0},
        {"rope tube 0", [&](MeshBatch& b) { b.add_local_tube(f, {}, {0, 1, 0}, 0.2f, 0.1f, kColour, 0, kRope, 0, false); }, 36},
        {"rope tube 3", [&](MeshBatch& b) { b.add_local_tube(f, {}, {0, 1, 0}, 0.2f, 0.1f, kColour, 3, kRope, 0, true); }, 72},
        {"rope tube 8", [&](MeshBatch& b) { b.add_local_tube(f, {}, {0, 1, 0}, 0.2f, 0.1f, kColour, 8, kRope, 0, false); }, 48},
        {"haft tube 0", [&](MeshBatch& b) { b.add_local_tube(f, {}, {0, 1, 0}, 0.2f, 0.1f, kColour, 0, kHaft, 0, true); }, 0},
        {"bone tube 3", [&](MeshBatch& b) { b.add_local_tube(f, {}, {0, 1, 0}, 0.2f, 0.1f, kColour, 3, -kRope, 0, false); }, 18},
        {"coincident ends", [&](MeshBatch& b) { b.add_local_tube(f, {1, 1, 1}, {1, 1, 1.000005f}, 0.2f, 0.1f, kColour, 6, kPlain, 0, true); }, 0},
        {"cylinder 8", [&](MeshBatch& b) { b.add_cylinder_y(f, 0.3f, 0.5f, kColour, 8, kPlain); }, 96},
        {"ellipsoid 3x4", [&](MeshBatch& b) { b.add_local_ellipsoid(f, {}, {1, 2, 1}, kColour, 3, 4, kPlain); }, 72},
        {"ellipsoid no rings", [&](MeshBatch& b) { b.add_local_ellipsoid(f, {}, {1, 2, 1}, kColour, 0, 4, kPlain); }, 0},
        {"ellipsoid no segments", [&](MeshBatch& b) { b.add_local_ellipsoid(f, {}, {1, 2, 1}, kColour, 3, 0, kPlain); }, 0},
    };
    // A fresh batch for each case keeps the expected size a count for one primitive, not a running
    // total.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        MeshBatch b;
        c.emit(b);
        EXPECT_EQ(b.vertices.size(), c.vertices);
    }
}

TEST(MeshPrimitives, BoxFacesWindCounterClockwiseWithRotatedAxisNormals) {
    const Transform f = test_frame();
    const Vec3 h{0.5f, 1.0f, 1.5f};
    MeshBatch b;
    b.add_box(f, h, kColour, false, kPlain);
    // This is the face order the box must emit. Each face owns two consecutive triangles, so t / 2
    // picks its axis: triangles 4 and 5 belong to +y.
    const Vec3 axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    ASSERT_EQ(b.vertices.size(), 36u);
    const Transform inv = f.inverse();
    for (size_t t = 0; t < 12; ++t) {
        // The half extents are uneven but must not bend the normals: a face normal is the bare
        // axis turned by the frame.
        const Vec3 n = f.transform_vector(axes[t / 2]);
        EXPECT_EQ(normal_of(b.vertices[3 * t]), n) << t;
        EXPECT_GT(dot(winding_normal(b.vertices, t), n), 0.0f) << t;
        for (int i = 0; i < 3; ++i) {
            // Taking a corner back through the inverse frame must land on plus or minus the half
            // extents on all three axes. The round trip rounds, hence the tolerance.
            const Vec3 local = inv.transform_point(pos_of(b.vertices[3 * t + i]));
            EXPECT_NEAR(std::fabs(local.x), h.x, 1e-5f);
            EXPECT_NEAR(std::fabs(local.y), h.y, 1e-5f);
            EXPECT_NEAR(std::fabs(local.z), h.z, 1e-5f);
        }
    }
    // Glowing: zero normals, the same corners.
    MeshBatch glow;
    // The last two arguments are the glow flag and the material. Corners are compared index by
    // index with the lit box, so glowing may not change the vertex order either.
    glow.add_box(f, h, kColour, true, 1.0f);
    ASSERT_EQ(glow.vertices.size(), 36u);
    for (size_t i = 0; i < 36; ++i) {
        EXPECT_EQ(normal_of(glow.vertices[i]), Vec3{});
        EXPECT_EQ(pos_of(glow.vertices[i]), pos_of(b.vertices[i]));
    }
}

TEST(MeshPrimitives, TubeSidesWindClockwiseWithOutwardNormalsAndCapsCloseTheEnds) {
    const Transform f = test_frame();
    MeshBatch b;
    b.add_local_tube(f, {0, 0, 0}, {0.3f, 1.0f, 0.2f}, 0.25f, 0.15f, kColour, 7, kPlain, 0, true);
    ASSERT_EQ(b.vertices.size(), 7u * 12);
    // The world positions of the two axis ends. The axis is slanted inside a frame, so the test
    // does not depend on the tube being aligned with anything.
    const Vec3 A = f.transform_point({}), B = f.transform_point({0.3f, 1.0f, 0.2f});
    const Vec3 dir = (B - A).normalized();
    for (size_t seg = 0; seg < 7; ++seg) {
        SCOPED_TRACE(seg);
        for (size_t side = 0; side < 2; ++side) {
            // A capped segment holds four triangles: two sides, the start cap, then the end cap.
            // Segment 2, side 1 is triangle 9, whose first vertex is number 27.
            const size_t t = seg * 4 + side;
            const Vec3 n = normal_of(b.vertices[3 * t]);
            EXPECT_NEAR(length(n), 1.0f, 1e-5f);
            // Outward: away from the axis at the facet.
            const Vec3 p = pos_of(b.vertices[3 * t]);
            // Removing the part of p - A that lies along the axis leaves the vector from the axis
            // to the vertex, which the side normal must agree with.
            const Vec3 radial = (p - A) - dir * dot(p - A, dir);
            EXPECT_GT(dot(n, radial), 0.0f);
            // Sides wind the opposite way to the box faces: the normal computed from the winding
            // points inward while the stored normal points outward. Reversing the order to match
            // the box would break this convention.
            EXPECT_LT(dot(winding_normal(b.vertices, t), n), 0.0f);
        }
        // Triangles 2 and 3 of each segment are fans around the axis ends: each starts at the
        // centre point, and its normal points along the axis, away from the tube.
        EXPECT_EQ(normal_of(b.vertices[3 * (seg * 4 + 2)]), -dir);
        EXPECT_EQ(pos_of(b.vertices[3 * (seg * 4 + 2)]), A);
        EXPECT_EQ(normal_of(b.vertices[3 * (seg * 4 + 3)]), dir);
        EXPECT_EQ(pos_of(b.vertices[3 * (seg * 4 + 3)]), B);
    }
}

TEST(MeshPrimitives, TubeUvModesCarryRadialNormalsAndSurfaceCoordinates) {
    const Transform f = test_frame();
    const Vec3 a{0, 0, 0}, bb{0, 2, 0};
    struct Case {
        const char* name;
        float material;
        float v_end;  // v at the end ring, from v offset 0.5
        bool uv;
    };
    // Rope advances v by length over circumference, taken at the mean radius: (0.2 + 0.1) / 2 =
    // 0.15, so a tube of length 2 adds about 2.122 and ends near 2.622.
    const float rope_v = 2.0f / (kTwoPi * 0.15f);
    // Adding 100 to the material keeps the rope mode. Haft advances v by 2.4 per unit of length,
    // so 0.5 + 4.8 = 5.3. The thin case divides by the circumference at radius 0.002 although both
    // radii are 0.001, giving about 159.7 at the end ring.
    const Case kCases[] = {
        {"rope", kRope, 0.5f + rope_v, true},
        {"rope with wind class", 100.0f + kRope, 0.5f + rope_v, true},
        {"haft", kHaft, 0.5f + 2.4f * 2.0f, true},
        {"thin rope floors its radius", kRope, 0.5f + 2.0f / 0.0125663706f, true},
        {"bone is plain", -kRope, 0, false},
        {"plain", kPlain, 0, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The radii follow from the word "thin" in the case name, so renaming that case would
        // silently give it the ordinary radii.
        const bool thin = std::string(c.name).find("thin") != std::string::npos;
        const float r0 = thin ? 0.001f : 0.2f, r1 = thin ? 0.001f : 0.1f;
        MeshBatch b;
        b.add_local_tube(f, a, bb, r0, r1, kColour, 6, c.material, 0.5f, true);
        ASSERT_EQ(b.vertices.size(), 72u);
        // The material reaches the fourth colour component unaltered, the added 100 and the
        // negative sign included.
        for (const GpuVertex& v : b.vertices) EXPECT_EQ(v.col[3], c.material);
        const GpuVertex& s1 = b.vertices[0];  // the first side triangle is (S1, S0, E0)
        const GpuVertex& e0 = b.vertices[2];
        if (!c.uv) {
            // Outside the surface coordinate modes the local position simply repeats the vertex
            // position; no object frame is active in this batch.
            EXPECT_EQ(local_of(s1), pos_of(s1));
            continue;
        }
        // S1 is the second of six points on the start ring, so u is 1/6. Its v is the offset
        // passed in, and the third component is 1 where the coordinates are surface coordinates.
        EXPECT_EQ(local_of(s1), (Vec3{1.0f / 6, 0.5f, 1}));
        // The tolerance scales with the value because v runs from about 2.6 for the rope to about
        // 160 for the thin one.
        EXPECT_NEAR(e0.local_pos[1], c.v_end, 1e-4f * c.v_end);
        EXPECT_EQ(e0.local_pos[0], 0.0f);
        // Radial normals per vertex: S1 and E0 differ.
        EXPECT_NE(normal_of(s1), normal_of(e0));
        // The start cap (A, S0, S1): u 0.5 at the centre, v at the offset.
        const GpuVertex& cap = b.vertices[6];
        EXPECT_EQ(local_of(cap), (Vec3{0.5f, 0.5f, 1}));
        EXPECT_EQ(b.vertices[11].local_pos[0], 0.0f);  // (B, E1, E0): E0 last with u = 0
    }
}

TEST(MeshPrimitives, TubeRingBasisSwitchesAtNineTenthsVertical) {
    // S0, the first ring point, is A + u·r0: u leans on world +Y below
    // |dir.y| 0.9 and on world +X from 0.9 up.
    for (const float dy : {0.905f, 0.895f, -0.905f}) {
        SCOPED_TRACE(dy);
        // Completes a unit direction in the YZ plane: dy 0.905 gives dz of about 0.425, and dy
        // 0.895 about 0.446.
        const float dz = std::sqrt(1.0f - dy * dy);
        MeshBatch b;
        // With a default frame, a start at the origin and radius 1, the first ring point equals
        // the basis vector u itself.
        b.add_local_tube({}, {}, {0, dy, dz}, 1.0f, 1.0f, kColour, 4, kPlain, 0, false);
        ASSERT_EQ(b.vertices.size(), 24u);
        const Vec3 dir = Vec3{0, dy, dz}.normalized();
        // The two choices give clearly different results for these directions: leaning on X yields
        // (0, dz, -dy), leaning on Y yields (-1, 0, 0). A moved threshold therefore fails by far
        // more than the tolerance.
        const Vec3 u = std::fabs(dy) >= 0.9f ? cross(dir, {1, 0, 0}).normalized() : cross(dir, {0, 1, 0}).normalized();
        // The first side triangle is (S1, S0, E0), so S0 is the vertex at index 1.
        const Vec3 s0 = pos_of(b.vertices[1]);
        EXPECT_NEAR(s0.x, u.x, 1e-5f);
        EXPECT_NEAR(s0.y, u.y, 1e-5f);
        EXPECT_NEAR(s0.z, u.z, 1e-5f);
    }
}

TEST(MeshPrimitives, CylinderRunsAlongTheFrameY) {
    const Transform f = test_frame();
    MeshBatch b;
    b.add_cylinder_y(f, 0.3f, 0.5f, kColour, 6, kPlain);
    ASSERT_EQ(b.vertices.size(), 72u);
    const Transform inv = f.inverse();
    for (const GpuVertex& v : b.vertices) {
        const Vec3 l = inv.transform_point(pos_of(v));
        // Every vertex lies on one of the two end planes, so the fourth argument is a half height
        // and no ring sits between the ends.
        EXPECT_NEAR(std::fabs(l.y), 0.5f, 1e-5f);
        const float r = std::sqrt(l.x * l.x + l.z * l.z);
        // A vertex is either on the rim or, in a cap triangle, on the axis itself.
        EXPECT_TRUE(std::fabs(r - 0.3f) < 1e-5f || r < 1e-5f) << r;
    }
    // Capped both ends: the cap normals are the frame's -y and +y.
    EXPECT_NEAR(dot(normal_of(b.vertices[6]), f.transform_vector({0, -1, 0})), 1.0f, 1e-5f);
    // Vertex 9 opens the first segment's end cap, as vertex 6 opens its start cap.
    EXPECT_NEAR(dot(normal_of(b.vertices[9]), f.transform_vector({0, 1, 0})), 1.0f, 1e-5f);
}

TEST(MeshPrimitives, EllipsoidWindsOutwardWithUnbentUnitNormals) {
    const Transform f = test_frame();
    const Vec3 c{0.2f, 0.1f, 0}, r{0.5f, 1.5f, 0.25f};
    MeshBatch b;
    b.add_local_ellipsoid(f, c, r, kColour, 4, 6, kPlain);
    ASSERT_EQ(b.vertices.size(), 4u * 6 * 6);
    const Transform inv = f.inverse();
    for (size_t t = 0; t < b.vertices.size() / 3; ++t) {
        const Vec3 n = normal_of(b.vertices[3 * t]);
        EXPECT_NEAR(length(n), 1.0f, 1e-5f);
        // A facet straddling a pole may have a zero-area triangle; the others wind outward.
        const Vec3 w = winding_normal(b.vertices, t);
        if (length(w) > 1e-6f) {
            EXPECT_GT(dot(w, n), 0.0f) << t;
        }
        const Vec3 l = inv.transform_point(pos_of(b.vertices[3 * t])) - c;
        // Put into the ellipsoid's own equation, a surface point sums to 1. The centre is
        // subtracted in frame space, before the division by the radii.
        EXPECT_NEAR(l.x * l.x / (r.x * r.x) + l.y * l.y / (r.y * r.y) + l.z * l.z / (r.z * r.z), 1.0f, 1e-4f);
    }
    // The normal is the unit sphere's facet direction: a flattened ellipsoid
    // keeps the same normals.
    MeshBatch round;
    round.add_local_ellipsoid(f, c, {1, 1, 1}, kColour, 4, 6, kPlain);
    // Comparing with radii of 1 under the same ring and segment counts shows that the radii never
    // enter the normals.
    for (size_t i = 0; i < b.vertices.size(); ++i) EXPECT_EQ(normal_of(round.vertices[i]), normal_of(b.vertices[i]));
}

// A primitive writes all its vertices at once and then grows the open
// bounds: they must end as the smallest and largest of every position in
// the range, a triangle before it included, and stay put unrecorded.
TEST(MeshPrimitives, OpenBoundsCoverEveryVertexOfTheRange) {
    const Transform f = test_frame();
    struct Case {
        const char* name;
        Emit emit;
    };
    const Case kCases[] = {
        {"box", [&](MeshBatch& b) { b.add_box(f, {0.3f, 0.7f, 1.1f}, kColour, false, kPlain); }},
        {"plain tube", [&](MeshBatch& b) { b.add_local_tube(f, {0.1f, 0, 0}, {0.3f, 1.2f, -0.2f}, 0.2f, 0.05f, kColour, 7, kPlain, 0, true); }},
        {"ellipsoid", [&](MeshBatch& b) { b.add_local_ellipsoid(f, {0.1f, 0.2f, 0.3f}, {0.4f, 0.6f, 0.5f}, kColour, 5, 7, kPlain); }},
        {"rope tube", [&](MeshBatch& b) { b.add_local_tube(f, {0.1f, 0, 0}, {0.3f, 1.2f, -0.2f}, 0.02f, 0.02f, kColour, 3, kRope, 0.25f, true); }},
        {"haft tube", [&](MeshBatch& b) { b.add_local_tube(f, {0, -0.5f, 0}, {0, 0.9f, 0}, 0.03f, 0.025f, kColour, 8, kHaft, 0, false); }},
    };
    for (const Case& c : kCases)
        for (const uint8_t recording : {uint8_t{0}, uint8_t{1}}) {
            MeshBatch b;
            // With recording off, the expected bounds stay at their open start values even though
            // vertices are written.
            b.record_shadow_ranges = recording;
            // Placed before the primitive so that growing the bounds has to merge with what they
            // already hold. Bounds that restarted from the primitive alone would lose x = -9.
            b.push_tri({-9, 4, 2}, {-8, 4, 2}, {-9, 5, 2}, {0, 0, 1}, kColour, kPlain);  // west of the primitive
            c.emit(b);
            ASSERT_GT(b.vertices.size(), 3u) << c.name;
            Vec3 lo = kOpenBoundsMin, hi = kOpenBoundsMax;
            if (recording == 1)
                for (const GpuVertex& v : b.vertices) {
                    const Vec3 p = pos_of(v);
                    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
                    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
                }
            // Exact comparison works because a minimum or maximum is one of the stored
            // coordinates, not a newly computed number.
            EXPECT_EQ(b.open_min, lo) << c.name << int(recording);
            EXPECT_EQ(b.open_max, hi) << c.name << int(recording);
        }
}

// The bytes each primitive emits on fixed inputs, pinned: they must hold in
// every build (sanitizer and release).
TEST(MeshPrimitives, GoldenVertexBytes) {
    const Transform f = test_frame();
    struct Case {
        const char* name;
        Emit emit;
        uint64_t digest;
    };
    const Case kCases[] = {
        {"box", [&](MeshBatch& b) { b.add_box(f, {0.3f, 0.7f, 1.1f}, kColour, false, kPlain); }, 0x7087068af603ed86ull},
        {"child box", [&](MeshBatch& b) { b.add_child_box(f, {0.2f, 0.4f, -0.6f}, {0.1f, 0.2f, 0.3f}, kColour, Quat::from_axis_angle({0, 0, 1}, 0.4f), kPlain); }, 0x8b036b609e9c6eull},
        {"plain tube", [&](MeshBatch& b) { b.add_local_tube(f, {0.1f, 0, 0}, {0.3f, 1.2f, -0.2f}, 0.2f, 0.05f, kColour, 7, kPlain, 0, true); }, 0x5de0a255337103ebull},
        {"rope tube", [&](MeshBatch& b) { b.add_local_tube(f, {0.1f, 0, 0}, {0.3f, 1.2f, -0.2f}, 0.02f, 0.02f, kColour, 5, kRope, 0.25f, true); }, 0x4f5d57b746dcaa5full},
        {"haft tube", [&](MeshBatch& b) { b.add_local_tube(f, {0, -0.5f, 0}, {0, 0.9f, 0}, 0.03f, 0.025f, kColour, 8, kHaft, 0, false); }, 0x467783fd3c4773eeull},
        {"cylinder", [&](MeshBatch& b) { b.add_cylinder_y(f, 0.35f, 0.6f, kColour, 9, kPlain); }, 0xcf511e1dc7410701ull},
        {"ellipsoid", [&](MeshBatch& b) { b.add_local_ellipsoid(f, {0.1f, 0.2f, 0.3f}, {0.4f, 0.6f, 0.5f}, kColour, 5, 7, kPlain); }, 0x7e543f77799d742ull},
    };
    for (const Case& c : kCases) {
        MeshBatch b;
        b.object_frame_active = 1;
        // The object frame is switched on with an offset and a turn, so whatever it contributes to
        // a vertex falls under the digest.
        b.object_frame = Transform{{0.5f, 0.5f, 0.5f}, Quat::from_axis_angle({0, 1, 0}, 0.3f)};
        c.emit(b);
        const uint64_t got = mesh_test::vertex_digest(b.vertices);
        // On a mismatch the message prints the digest actually obtained, in hexadecimal like the
        // table.
        EXPECT_EQ(got, c.digest) << c.name << ": 0x" << std::hex << got;
    }
}

}  // namespace
}  // namespace tw
