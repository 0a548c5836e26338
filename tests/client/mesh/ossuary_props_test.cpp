#include "client/mesh/underground/ossuary_props.h"

#include "mesh_test_support.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

using mesh_test::colour_of;
using mesh_test::ell_verts;
using mesh_test::tube_verts;
using mesh_test::vertex_digest;

// The procedural skull keeps its local positions in the skull's own frame
// and leaves the caller's object frame as it was.
TEST(PedestalSkull, ProceduralSkullInItsOwnFrame) {
    const Transform frame = mesh_test::test_frame();
    MeshBatch b;
    b.object_frame_active = 0;
    b.add_pedestal_skull(frame, {0.8f, 0.75f, 0.6f}, true, {1.0f, 0.2f, 0.1f}, true);
    ASSERT_FALSE(b.vertices.empty());
    EXPECT_EQ(b.object_frame_active, 0);
    const Transform inv = frame.inverse();
    for (size_t i = 0; i < b.vertices.size(); i += 7) {
        const Vec3 want = inv.transform_point(mesh_test::pos_of(b.vertices[i]));
        const Vec3 got = mesh_test::local_of(b.vertices[i]);
        EXPECT_NEAR(got.x, want.x, 1e-4f);
        EXPECT_NEAR(got.y, want.y, 1e-4f);
        EXPECT_NEAR(got.z, want.z, 1e-4f);
    }
    MeshBatch no_jaw;
    no_jaw.add_pedestal_skull(frame, {0.8f, 0.75f, 0.6f}, true, {1.0f, 0.2f, 0.1f}, false);
    EXPECT_LT(no_jaw.vertices.size(), b.vertices.size());
}

// The geode's pieces in order: base, three ring stones, the dark core, two
// ribs, seven crystals of two tubes, and the heart lit by the glow.
TEST(GeodeNode, CrystalsAndHeart) {
    MeshBatch stones;
    stones.add_masonry_stone(procgen::MasonryStoneKind::Crag, Transform{}, {0.5f, 0.5f, 0.5f}, {1, 1, 1}, 1, 0, 28);
    MeshBatch b;
    const Vec3 colour{0.28f, 0.92f, 0.88f};
    b.add_ossuary_geode_node(Transform{{1, 0, 2}, {}}, colour, 0.5f, 100);
    const size_t crystals = kGeodeCrystals * 2 * tube_verts(6);
    const size_t tail = ell_verts(4, 8) + 2 * tube_verts(6) + crystals + mesh_test::kBoxVerts;
    ASSERT_GT(b.vertices.size(), tail);
    const GpuVertex& heart = b.vertices.back();
    EXPECT_FLOAT_EQ(heart.col[0], colour.x * (0.92f * 0.5f));
    EXPECT_FLOAT_EQ(heart.col[1], colour.y * (0.92f * 0.5f));
    EXPECT_EQ(heart.normal[0], 0.0f);
    EXPECT_EQ(heart.col[3], kGlowMaterial);
    // The middle crystal's shaft (the first after the ribs) is the even colour:
    // (0.58, 0.28, 0.88) + 0.55 x (colour - that).
    const size_t first_crystal = b.vertices.size() - mesh_test::kBoxVerts - crystals;
    EXPECT_NEAR(colour_of(b.vertices[first_crystal]).y, 0.28f + 0.55f * (0.92f - 0.28f), 1e-5f);
}

TEST(OssuaryProps, Goldens) {
    MeshBatch skull, pile, geode;
    skull.add_pedestal_skull(mesh_test::test_frame(), {0.84f, 0.78f, 0.66f}, true, {0.96f, 0.22f, 0.18f}, true);
    pile.add_bone_pile({3, 0.2f, -1}, 7);
    geode.add_ossuary_geode_node(mesh_test::test_frame(), {0.92f, 0.62f, 0.22f}, 0.9f, 4242);
    EXPECT_EQ(vertex_digest(skull.vertices), 0x42140ca64dd423ebu) << std::hex << vertex_digest(skull.vertices);
    EXPECT_EQ(vertex_digest(pile.vertices), 0xe0b32c0e20011845u) << std::hex << vertex_digest(pile.vertices);
    EXPECT_EQ(vertex_digest(geode.vertices), 0xced5510eca27fe82u) << std::hex << vertex_digest(geode.vertices);
}

}  // namespace
}  // namespace tw
