// Ship fittings: sail cloth and rope counts, the sail's floor and flat
// normals, the oar's mirror, the material split, and golden digests.
#include "client/mesh/sea/ship_fittings.h"

#include "mesh_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tw {
namespace {

// Cloth triangles share no vertices, so a triangle count times three is a vertex count.
constexpr size_t kSailTriVerts = 3;

// Vertices of one bolt-rope tube (the rope band sets its own least side count).
size_t bolt_rope_verts() {
    // Measured from a real tube instead of written as a number, so the rope counts below stay
    // right if the side count for that material changes.
    MeshBatch b;
    b.add_local_tube(Transform{}, {0, 0, 0}, {0, 1, 0}, 0.022f, 0.02f, kBoltRopeColour, 4, kBoltRopeMaterial, 0.0f, true);
    return b.vertices.size();
}

// Leaves tattered and unlit at their defaults. The tests count on that default being a whole, lit
// sail, and set the flags themselves where they need them.
SailShape sea_sail() {
    SailShape s;
    s.half_width = 2.0f;
    s.head_y = -0.1f;
    s.drop = 3.0f;
    s.foot_rise = 0.5f;
    s.belly = -0.4f;
    s.colour = {0.8f, 0.7f, 0.6f};
    return s;
}

TEST(ShipSail, ClothAndBoltRopeCounts) {
    // A whole sail has 80 cells of 4 triangles, which makes 320. Tears take out 12 cells, so 68 *
    // 4 = 272 remain, and 6 of the 16 rope tubes go with them.
    struct Case {
        bool tattered;
        size_t cloth_tris, rope_tubes;
    } const cases[] = {{false, 320, 16}, {true, 272, 10}};
    const size_t rope = bolt_rope_verts();
    for (const Case& c : cases) {
        MeshBatch b;
        SailShape s = sea_sail();
        s.tattered = c.tattered;
        add_catenary_billowed_sail(b, mesh_test::test_frame(), s);
        EXPECT_EQ(b.vertices.size(), c.cloth_tris * kSailTriVerts + c.rope_tubes * rope) << c.tattered;
        // The ropes follow the cloth and take their own band.
        EXPECT_FLOAT_EQ(b.vertices.back().col[3], kBoltRopeMaterial);
        // Cloth comes first in the batch, so for a whole sail its last vertex is 320 * 3 - 1 =
        // 959, and it must still carry the sail's own material.
        EXPECT_FLOAT_EQ(b.vertices[c.cloth_tris * kSailTriVerts - 1].col[3], s.material);
    }
}

TEST(ShipSail, ColumnsHangAtLeastTheFloorAndAFlatSailFacesPlusZ) {
    SailShape s = sea_sail();
    // Together with the foot rise set next, this asks for a negative hang of -0.2 at the centre.
    // The floor must then hold in the bottom row of every column; the 1e-6 is slack for rounding.
    s.drop = 0.3f;
    s.foot_rise = 0.5f;  // the centre would hang 0.3 - 0.5 < 0
    for (int j = 0; j < kSailColumns; ++j)
        EXPECT_LE(sail_local_point(s, kSailRows - 1, j, 1.0f).y, s.head_y - kSailMinDrop_m + 1e-6f) << j;
    // Without belly the cloth is a plane, so its normals have one known direction. The drop goes
    // back to 3 so that the floor no longer plays a part.
    s.belly = 0.0f;
    s.drop = 3.0f;
    MeshBatch b;
    const Transform f = mesh_test::test_frame();
    add_catenary_billowed_sail(b, f, s);
    // Transformed as a direction, so the frame's rotation applies and its translation does not.
    const Vec3 z = f.transform_vector({0.0f, 0.0f, 1.0f});
    // First cell's front triangles: the grid normals equal the frame's +z.
    for (size_t v = 0; v < 6; ++v) {
        EXPECT_NEAR(dot(mesh_test::normal_of(b.vertices[v]), z), 1.0f, 1e-5f) << v;
        // Back in the sail's own space the flat cloth lies at a constant z, the stand-off distance
        // on the negative side.
        const Vec3 local = f.inverse().transform_point(mesh_test::pos_of(b.vertices[v]));
        EXPECT_NEAR(local.z, -kSailStandOff_m, 1e-5f);
    }
    // Unlit cloth has zero normals front and back.
    s.unlit = true;
    MeshBatch u;
    add_catenary_billowed_sail(u, f, s);
    EXPECT_EQ(mesh_test::normal_of(u.vertices[0]), Vec3{});
    // A cell is 12 vertices, six in front and six behind, so index 9 falls in the back of the
    // first cell.
    EXPECT_EQ(mesh_test::normal_of(u.vertices[9]), Vec3{});
}

TEST(ShipSail, TearsLeaveTheirCellsOpen) {
    // A tattered sail misses exactly the torn cells: 12 cells of 4 triangles.
    SailShape s = sea_sail();
    MeshBatch whole, torn;
    add_catenary_billowed_sail(whole, Transform{}, s);
    s.tattered = true;
    add_catenary_billowed_sail(torn, Transform{}, s);
    const size_t rope = bolt_rope_verts();
    // The torn sail also has fewer ropes, so each batch first loses its own rope vertices. What is
    // left differs by 12 * 4 * 3 = 144.
    EXPECT_EQ((whole.vertices.size() - 16 * rope) - (torn.vertices.size() - 10 * rope), 12u * 4u * kSailTriVerts);
}

TEST(ShipOar, PortOarMirrorsStarboardThroughYz) {
    MeshBatch p, s;
    // The two calls differ only in the side sign, so any other difference between the meshes comes
    // from the mirroring.
    add_sculpted_oar_sweep(s, Transform{}, 1.0f, 0.45f, 2.58f, 0.035f, 0.36f, 0.11f, {0.5f, 0.4f, 0.3f},
                           {0.3f, 0.2f, 0.1f}, 4.95f);
    add_sculpted_oar_sweep(p, Transform{}, -1.0f, 0.45f, 2.58f, 0.035f, 0.36f, 0.11f, {0.5f, 0.4f, 0.3f},
                           {0.3f, 0.2f, 0.1f}, 4.95f);
    ASSERT_EQ(p.vertices.size(), s.vertices.size());
    // Every starboard vertex has a port twin at (-x, y, z).
    for (size_t v = 0; v < s.vertices.size(); v += 7) {
        const Vec3 a = mesh_test::pos_of(s.vertices[v]);
        // The twin is searched for by position and not taken from the same index, so the mirrored
        // oar may list its vertices in another order.
        bool found = false;
        for (const GpuVertex& q : p.vertices) {
            const Vec3 m = mesh_test::pos_of(q);
            if (std::fabs(m.x + a.x) < 1e-5f && std::fabs(m.y - a.y) < 1e-5f && std::fabs(m.z - a.z) < 1e-5f) {
                found = true;
                break;
            }
        }
        EXPECT_TRUE(found) << v;
    }
}

TEST(ShipFittings, BevelMaterialSplit) {
    // The whole part of m becomes the base and the fraction the top, with the side 0.06 lower:
    // 4.95 gives 4, 0.95 and 0.89. A fraction of 0.999 is held to 0.99. A whole number such as 3.0
    // has no fraction to use and gets 0.12 and 0.10 instead.
    struct Case {
        float m, base, top, side;
    } const cases[] = {{4.95f, 4.0f, 0.95f, 0.89f}, {3.0f, 3.0f, 0.12f, 0.10f}, {2.98f, 2.0f, 0.98f, 0.92f},
                       {4.999f, 4.0f, 0.99f, 0.93f}};
    for (const Case& c : cases) {
        const BevelMaterialSplit s = bevel_material_split(c.m);
        EXPECT_FLOAT_EQ(s.base, c.base) << c.m;
        EXPECT_NEAR(s.top, c.top, 1e-5f) << c.m;
        EXPECT_NEAR(s.side, c.side, 1e-5f) << c.m;
    }
}

TEST(ShipFittings, GoldenDigests) {
    // Every fitting is built in this one frame, so a change to test_frame changes all the digests
    // here.
    const Transform f = mesh_test::test_frame();
    MeshBatch oar, anchor, wheel, sail, torn, hull;
    add_sculpted_oar_sweep(oar, f, -1.0f, 1.35f, 4.7f, 0.048f, 0.48f, 0.145f, {0.4f, 0.3f, 0.2f}, {0.3f, 0.2f, 0.1f},
                           4.95f);
    add_forged_ship_anchor(anchor, f, 0.72f, {0.2f, 0.21f, 0.24f}, {0.3f, 0.2f, 0.1f}, 3.0f, 4.95f);
    add_turned_ship_wheel(wheel, f, 0.4f, {0.4f, 0.3f, 0.2f}, {0.78f, 0.58f, 0.24f}, 4.95f, 3.0f);
    add_catenary_billowed_sail(sail, f, sea_sail());
    // The same sail with only the tears switched on, so a change that breaks this digest but not
    // the whole sail's points to the torn path.
    SailShape t = sea_sail();
    t.tattered = true;
    add_catenary_billowed_sail(torn, f, t);
    add_ship_structural_hull(hull, f, 1, {Vec3{0.1f, 0.1f, 0.1f}, {0.2f, 0.2f, 0.2f}, {0.3f, 0.3f, 0.3f}, {0.4f, 0.4f, 0.4f}},
                             4.95f);
    const struct {
        const char* name;
        // Held by reference, so the batches are not copied; they are filled before the table is
        // built and outlive it.
        const MeshBatch& b;
        uint64_t want;
    } goldens[] = {
        {"oar", oar, 0xf2b5529834e886c5ull},   {"anchor", anchor, 0xc60f1526c69d21f1ull},
        {"wheel", wheel, 0x3942a53e6f2dc6dcull}, {"sail", sail, 0x80188f9180a7973eull},
        {"torn", torn, 0xf6fbc7a517a596adull},   {"hull", hull, 0xaf8eee7b0353e33cull},
    };
    for (const auto& g : goldens)
        EXPECT_EQ(mesh_test::vertex_digest(g.b.vertices), g.want)
            << g.name << " 0x" << std::hex << mesh_test::vertex_digest(g.b.vertices);
}

}  // namespace
}  // namespace tw
