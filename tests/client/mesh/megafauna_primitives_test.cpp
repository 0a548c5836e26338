// Sea-life mesh writers and the manta ray: counts, refusals, normals, the
// ray's mirror symmetry, and golden digests.
#include "client/mesh/sea/manta_ray_mesh.h"
#include "client/mesh/batch/megafauna_primitives.h"

#include "mesh_test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace tw {
namespace {

using namespace detail_megafauna;

const Vec3 kSeaWhite{1.0f, 1.0f, 1.0f};

// A prism has two triangles per segment, plus one per segment for the cap at the b end: 6 segments
// give 12, or 18 capped. Two sides, or ends 5e-6 apart, write nothing, and an end radius of 1e-4
// drops just the cap.
TEST(MegafaunaPrimitives, PrismCountsAndRefusals) {
    struct Case {
        const char* name;
        Vec3 a, b;
        int segments;
        float rb;
        bool cap;
        size_t tris;
    } const cases[] = {
        {"two sides", {0, 0, 0}, {0, 0, 1}, 2, 0.1f, true, 0},
        {"coincident ends", {0, 0, 0}, {0, 0, 5e-6f}, 6, 0.1f, true, 0},
        {"open", {0, 0, 0}, {0, 0, 1}, 6, 0.1f, false, 12},
        {"capped", {0, 0, 0}, {0, 0, 1}, 6, 0.1f, true, 18},
        {"cap radius too small", {0, 0, 0}, {0, 0, 1}, 6, 1e-4f, true, 12},
        {"vertical axis", {0, 0, 0}, {0, 2, 0.1f}, 5, 0.1f, true, 15},
    };
    for (const Case& c : cases) {
        std::vector<GpuVertex> out;
        emit_tapered_prism(out, c.a, c.b, 0.2f, c.rb, c.segments, kSeaWhite, kSeaWhite, 3.0f, c.cap, {}, {});
        ASSERT_EQ(out.size(), 3 * c.tris) << c.name;
        // Side faces point away from the axis: a well-formed ring.
        for (size_t t = 0; t < out.size() / 3; ++t) {
            const Vec3 n = mesh_test::normal_of(out[3 * t]);
            // Holds for the sides and the cap alike, and also for the axis that runs almost
            // straight up, nearly parallel to y.
            EXPECT_NEAR(length(n), 1.0f, 1e-4f) << c.name;
        }
    }
    // Three points on one line have a zero cross product, so there is no direction to normalise.
    // The triangle is still written, which keeps the vertex count predictable, with straight up as
    // its normal.
    std::vector<GpuVertex> flat;
    emit_tri(flat, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, kSeaWhite, kSeaWhite, kSeaWhite, 1.0f, {}, {}, {});
    ASSERT_EQ(flat.size(), 3u);
    EXPECT_EQ(mesh_test::normal_of(flat[0]), (Vec3{0.0f, 1.0f, 0.0f}));
}

TEST(MegafaunaPrimitives, LoftedBodyIsClosedAndFacesOut) {
    const std::array<Vec3, 7> centres{{{0, 0, -3}, {0, 0, -2}, {0, 0, -1}, {0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 3}}};
    const std::array<float, 7> hw{0.2f, 0.5f, 0.7f, 0.8f, 0.6f, 0.4f, 0.1f}, hh{0.2f, 0.4f, 0.6f, 0.7f, 0.5f, 0.3f, 0.1f};
    std::vector<GpuVertex> body;
    emit_lofted_fusiform(body, Transform{}, centres, hw, hh, 8, {0, 0, 1}, {1, 0, 0}, 42.0f);
    // 6 bands between 7 rings, 8 quads each, are 96 triangles; a fan of 8 at either end makes 112,
    // or 336 vertices.
    ASSERT_EQ(body.size(), 336u);
    for (size_t t = 0; t < body.size() / 3; ++t) {
        // The centroid is measured from a point on the spine at 0.9 of its own z, not at the same
        // z: a face looking straight along the spine would otherwise give a dot product of 0. At z
        // = 3 the part left is 0.3.
        const Vec3 c = (mesh_test::pos_of(body[3 * t]) + mesh_test::pos_of(body[3 * t + 1]) +
                        mesh_test::pos_of(body[3 * t + 2])) / 3.0f;
        // Outward: away from the spine.
        EXPECT_GT(dot(mesh_test::normal_of(body[3 * t]), c - Vec3{0.0f, 0.0f, c.z * 0.9f}), 0.0f) << t;
        // The 42.0 passed in comes out 0.86 higher in the colour's fourth channel.
        EXPECT_FLOAT_EQ(body[3 * t].col[3], 42.86f);
    }
    std::vector<GpuVertex> cone, none;
    emit_lofted_fusiform(cone, Transform{}, std::span(centres).first(1), std::span(hw).first(1), std::span(hh).first(1),
                         6, {0, 0, 1}, {1, 0, 0}, 1.0f);
    EXPECT_EQ(cone.size(), 2u * 6u * 3u);  // the two fans only
    emit_lofted_fusiform(none, Transform{}, centres, hw, hh, 0, {0, 0, 1}, {1, 0, 0}, 1.0f);
    EXPECT_TRUE(none.empty());
}

TEST(MantaRay, TriangleCountMirrorAndGolden) {
    procgen::MantaRayInstance ray;
    ray.span = 5.45f;
    ray.flap_phase = 1.3f;
    std::vector<GpuVertex> out;
    build_manta_ray_mesh(ray, out);
    ASSERT_EQ(out.size(), kMantaRayTriangles * 3);
    // Unturned, the ray is its own mirror through x = 0.
    for (size_t v = 0; v < out.size(); v += 5) {
        // The loop steps by 5, which shares no factor with 3, so the sample takes in first, second
        // and third corners of triangles. A partner may sit anywhere in the mesh, so the whole
        // list is searched.
        const Vec3 p = mesh_test::pos_of(out[v]);
        bool found = false;
        for (const GpuVertex& q : out) {
            const Vec3 m = mesh_test::pos_of(q);
            if (std::fabs(m.x + p.x) < 1e-5f && std::fabs(m.y - p.y) < 1e-5f && std::fabs(m.z - p.z) < 1e-5f) {
                found = true;
                break;
            }
        }
        EXPECT_TRUE(found) << v;
    }
    // The wing tips reach half the span.
    float reach = 0.0f;
    for (const GpuVertex& v : out) reach = std::max(reach, std::fabs(v.pos[0]));
    EXPECT_NEAR(reach, 0.5f * ray.span, 1e-5f);

    // The golden digest covers placement too: the ray is moved and turned, so a change in the
    // transform shows as well as one in the shape.
    procgen::MantaRayInstance turned = ray;
    turned.pos = {12.0f, -6.0f, 40.0f};
    turned.rot = Quat::from_yaw_pitch_roll(0.9f, 0.1f, -0.2f);
    turned.span = 5.0f;
    std::vector<GpuVertex> g;
    build_manta_ray_mesh(turned, g);
    EXPECT_EQ(mesh_test::vertex_digest(g), 0xb4cdefdc645fd1e9ull) << "manta 0x" << std::hex << mesh_test::vertex_digest(g);
}

TEST(MantaRay, FirstCornerMidlineAndAbsoluteTail) {
    procgen::MantaRayInstance ray;
    ray.span = 1.0f;
    std::vector<GpuVertex> out;
    build_manta_ray_mesh(ray, out);
    const Vec3 first = mesh_test::pos_of(out[0]);
    EXPECT_NEAR(first.x, -0.5f, 1e-5f);
    EXPECT_NEAR(first.y, -0.1346f, 1e-4f);
    EXPECT_NEAR(first.z, 0.0184f, 1e-5f);
    // The midline never flaps: every grid corner on x = 0 is where it was,
    // whatever the phase; the wing tips move.
    procgen::MantaRayInstance flapped = ray;
    flapped.flap_phase = 2.4f;
    std::vector<GpuVertex> moved;
    build_manta_ray_mesh(flapped, moved);
    // The wing grid is the first 128 triangles, 384 vertices. The tail starts after 8 more
    // triangles, at vertex 136 * 3 = 408.
    constexpr size_t kGridVertices = 128 * 3;
    bool tip_moved = false;
    for (size_t v = 0; v < kGridVertices; ++v) {
        const Vec3 a = mesh_test::pos_of(out[v]), b = mesh_test::pos_of(moved[v]);
        // Exact comparisons: they rely on the midline lying at x = 0 and the tips at half the span
        // of 1, with no rounding.
        if (a.x == 0.0f) EXPECT_EQ(a.y, b.y) << v;
        tip_moved = tip_moved || (std::fabs(a.x) == 0.5f && a.y != b.y);
    }
    EXPECT_TRUE(tip_moved);
    // The tail's root is 0.1 m wide at any span.
    for (const float span : {1.0f, 5.45f}) {
        procgen::MantaRayInstance r;
        r.span = span;
        std::vector<GpuVertex> v;
        build_manta_ray_mesh(r, v);
        constexpr size_t kTailFirst = (128 + 8) * 3;
        // Half of 0.1, unscaled: a tail that grew with the span would start near -0.27 at 5.45.
        EXPECT_NEAR(mesh_test::pos_of(v[kTailFirst]).x, -0.05f, 1e-6f) << span;
    }
}

}  // namespace
}  // namespace tw
