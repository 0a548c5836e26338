#include "client/mesh/props/harbor_crate_hook.h"

#include "mesh_test_support.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

constexpr Vec3 kCrateColour{0.58f, 0.42f, 0.16f};

// The x span of vertices [first, first + count).
float x_span(const MeshBatch& b, size_t first, size_t count) {
    float lo = 1e9f, hi = -1e9f;
    for (size_t v = first; v < first + count; ++v) {
        lo = std::min(lo, b.vertices[v].pos[0]);
        hi = std::max(hi, b.vertices[v].pos[0]);
    }
    return hi - lo;
}

TEST(HarborCrate, PiecesTrianglesAndMaterials) {
    struct Case {
        bool brackets;
        size_t triangles;
    } const cases[] = {
        {false, 188},  // 13 boxes and two 4-segment capped braces
        {true, 284},   // and eight corner cubes
    };
    for (const Case& c : cases) {
        MeshBatch b;
        procgen::emit_harbor_crate(b, mesh_test::test_frame(), {0.22f, 0.2f, 0.18f}, kCrateColour, {}, c.brackets);
        ASSERT_EQ(b.vertices.size(), 3 * c.triangles) << c.brackets;
        EXPECT_FLOAT_EQ(b.vertices.front().col[3], 4.88f);                   // body: timber + 0.88
        EXPECT_FLOAT_EQ(b.vertices[mesh_test::kBoxVerts].col[3], 4.94f);             // first post
        EXPECT_FLOAT_EQ(b.vertices.back().col[3], c.brackets ? 2.95f : 4.92f);  // bracket: metal; else brace
    }
}

TEST(HarborCrate, MembersThinWithTheSmallestHalfExtent) {
    // A flat crate: b = 0.16 x 0.05, though its posts border the wide faces.
    MeshBatch b;
    procgen::emit_harbor_crate(b, Transform{}, {0.5f, 0.5f, 0.05f}, kCrateColour, {}, true);
    EXPECT_NEAR(x_span(b, mesh_test::kBoxVerts, mesh_test::kBoxVerts), 2.0f * 0.008f, 1e-6f);  // the first post
    // The last bracket cube has half extent 1.15 b, its centre 0.75 of that in.
    EXPECT_NEAR(x_span(b, b.vertices.size() - mesh_test::kBoxVerts, mesh_test::kBoxVerts), 2.0f * 1.15f * 0.008f, 1e-6f);
}

TEST(HarborCrate, GoldenVertexBytes) {
    MeshBatch b;
    procgen::emit_harbor_crate(b, mesh_test::test_frame(), {0.22f, 0.2f, 0.18f}, kCrateColour, {}, true);
    const uint64_t got = mesh_test::vertex_digest(b.vertices);
    EXPECT_EQ(got, 0xa86e180421364f45ull) << "0x" << std::hex << got;
}

TEST(GrapplingHookHead, TubesAndSizeZero) {
    MeshBatch b;
    b.add_grappling_hook_head(mesh_test::test_frame(), 1.08f);
    // Shank (6 segments), lashing (8) and six tine tubes (5), all capped.
    EXPECT_EQ(b.vertices.size(), 3u * 4u * (6 + 8 + 6 * 5));
    MeshBatch none;
    none.add_grappling_hook_head(mesh_test::test_frame(), 0.0f);
    EXPECT_TRUE(none.vertices.empty());
}

TEST(GrapplingHookHead, LocalPositionsStayInTheHookFrameWhichIsRestored) {
    const Transform outer{{9.0f, 0.0f, 0.0f}, Quat{}};
    MeshBatch b;
    b.object_frame = outer;
    b.add_grappling_hook_head(mesh_test::test_frame(), 1.0f);
    EXPECT_EQ(b.object_frame_active, 0);
    EXPECT_EQ(b.object_frame, outer);
    // The shank's local positions lie on it in the hook's own frame, wherever the hook is.
    for (size_t v = 0; v < 3 * 4 * 6; ++v) {
        const Vec3 p = mesh_test::local_of(b.vertices[v]);
        EXPECT_LE(length(Vec3{p.x, p.y, 0.0f}), 0.0221f) << v;
        EXPECT_GE(p.z, -0.1801f) << v;
        EXPECT_LE(p.z, 0.1201f) << v;
    }
    // The lashing is rope: its local position carries the rope's (u, v, 1).
    EXPECT_EQ(b.vertices[3 * 4 * 6].local_pos[2], 1.0f);
}

TEST(GrapplingHookHead, GoldenVertexBytes) {
    MeshBatch b;
    b.add_grappling_hook_head(mesh_test::test_frame(), 1.1f);
    const uint64_t got = mesh_test::vertex_digest(b.vertices);
    EXPECT_EQ(got, 0x07c6858e0567c365ull) << "0x" << std::hex << got;
}

}  // namespace
}  // namespace tw
