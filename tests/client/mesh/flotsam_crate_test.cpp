// Flotsam: the shape by kind, the turn by id, the object frame restored,
// and golden digests.
#include "client/mesh/sea/flotsam_crate.h"

#include "mesh_test_support.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

// A horizontal unit vector, since 0.36 + 0.64 = 1, so the wind gives a direction without scaling
// anything.
constexpr Vec3 kFlotsamTestWind{0.6f, 0.0f, -0.8f};

FlotsamCrateNet flotsam_of(uint8_t kind, uint64_t id = 5) {
    FlotsamCrateNet c;
    c.id = id;
    c.pos = {30.0f, 9.0f, -12.0f};  // y is not read
    c.variant = kind;
    return c;
}

// Emits the crate alone and counts it, so the expected sizes follow the crate emitter instead of a
// fixed number.
size_t flotsam_crate_verts(const Vec3& half) {
    MeshBatch b;
    procgen::emit_harbor_crate(b, Transform{}, half, {0.5f, 0.35f, 0.19f}, {}, true);
    return b.vertices.size();
}

TEST(FlotsamCrate, ShapeByKind) {
    const size_t lamp = mesh_test::kBoxVerts;
    // Kinds 10 and 11 share the larger crate and its orange lamp. Kinds 9 and 14 lie just outside
    // 10 to 13 and must fall back to the same small crate as kind 0.
    struct Case {
        uint8_t kind;
        size_t verts;
        Vec3 lamp_colour;
    } const cases[] = {
        {13, mesh_test::ell_verts(5, 8) + lamp, {1.0f, 0.88f, 0.42f}},
        {12, 2 * mesh_test::tube_verts(10) + lamp, {0.42f, 0.92f, 0.88f}},
        {10, flotsam_crate_verts({0.44f, 0.32f, 0.44f}) + lamp, {0.96f, 0.56f, 0.2f}},
        {11, flotsam_crate_verts({0.44f, 0.32f, 0.44f}) + lamp, {0.96f, 0.56f, 0.2f}},
        {0, flotsam_crate_verts({0.38f, 0.3f, 0.38f}) + lamp, {0.95f, 0.78f, 0.26f}},
        {9, flotsam_crate_verts({0.38f, 0.3f, 0.38f}) + lamp, {0.95f, 0.78f, 0.26f}},
        {14, flotsam_crate_verts({0.38f, 0.3f, 0.38f}) + lamp, {0.95f, 0.78f, 0.26f}},
    };
    for (const Case& c : cases) {
        MeshBatch b;
        add_flotsam_crate(b, flotsam_of(c.kind), 3.0f, kFlotsamTestWind, 1.0f);
        // This must stop the case on failure, because back() below is undefined on an empty batch.
        ASSERT_EQ(b.vertices.size(), c.verts) << int(c.kind);
        // The lamp is emitted last, so the final vertex belongs to it.
        EXPECT_EQ(mesh_test::colour_of(b.vertices.back()), c.lamp_colour) << int(c.kind);
        EXPECT_EQ(mesh_test::normal_of(b.vertices.back()), Vec3{}) << int(c.kind);  // the lamp glows
    }
}

TEST(FlotsamCrate, IdsTurnCratesAndTheFrameIsRestored) {
    MeshBatch a, b;
    const Transform before{{4.0f, 5.0f, 6.0f}, Quat{}};
    a.object_frame = before;
    add_flotsam_crate(a, flotsam_of(0, 5), 3.0f, kFlotsamTestWind, 1.0f);
    // Position, kind, time and wind match the call above; the id changes from 5 to 6, and that
    // alone has to alter the vertices.
    add_flotsam_crate(b, flotsam_of(0, 6), 3.0f, kFlotsamTestWind, 1.0f);
    EXPECT_NE(mesh_test::vertex_digest(a.vertices), mesh_test::vertex_digest(b.vertices));
    // The crate sets its own object frame while drawing. If it leaked, geometry added afterwards
    // would get local positions relative to this crate.
    EXPECT_EQ(a.object_frame_active, 0);
    EXPECT_EQ(a.object_frame, before);
    // Local positions are the crate's own: the lamp sits straight above it.
    const Vec3 lamp_local = mesh_test::local_of(a.vertices.back());
    EXPECT_LT(std::abs(lamp_local.x), 0.2f);
    EXPECT_GT(lamp_local.y, 0.3f);
}

TEST(FlotsamCrate, GoldenDigests) {
    struct Case {
        uint8_t kind;
        uint64_t want;
    } const cases[] = {{13, 0x56b5a8e7b78a859cull}, {12, 0x5ad98413da857c96ull}, {10, 0xb726be2048ed6f1dull}, {0, 0x8fdd53ee2de02361ull}};
    for (const Case& c : cases) {
        MeshBatch b;
        add_flotsam_crate(b, flotsam_of(c.kind), 2.5f, kFlotsamTestWind, 1.3f);
        // A mismatch prints the new digest in hex, in the form the table uses.
        EXPECT_EQ(mesh_test::vertex_digest(b.vertices), c.want)
            << int(c.kind) << " 0x" << std::hex << mesh_test::vertex_digest(b.vertices);
    }
}

}  // namespace
}  // namespace tw
