// Spatial chunks, cave vertices and landmark assets.
#include "client/mesh/underground/cave_mesh.h"
#include "client/mesh/batch/mesh_batch.h"
#include "mesh_test_support.h"
#include "shared/collision/landmark.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tw {
namespace {

using mesh_test::pos_of;
using Chunk = MeshBatch::SpatialMeshChunk;

// A small flat triangle around (x, z).
void add_tri_at(std::vector<GpuVertex>& v, float x, float z, float y = 0.0f) {
    // The middle vertex keeps x unchanged, so tests can recognise a triangle by vertex 1. The
    // centroid is at x and about 0.033 below z, which keeps it inside the intended cell.
    const Vec3 n{0, 1, 0}, c{1, 1, 1};
    v.push_back(make_gpu_vertex({x - 0.1f, y, z - 0.1f}, n, c, 1.0f, {}));
    v.push_back(make_gpu_vertex({x, y, z + 0.1f}, n, c, 1.0f, {}));
    v.push_back(make_gpu_vertex({x + 0.1f, y, z - 0.1f}, n, c, 1.0f, {}));
}

// With a triangle in each small cell no chunk stays empty, so the number of chunks is the square
// of the clamped side: -5 gives 2 * 2 and 40 gives 16 * 16.
TEST(SpatialChunks, TheChunkCountIsClampedToTwoAndSixteenASide) {
    // One triangle in the middle of each of 32 x 32 cells of [0, 32]^2.
    std::vector<GpuVertex> v;
    for (int iz = 0; iz < 32; ++iz)
        for (int ix = 0; ix < 32; ++ix) add_tri_at(v, static_cast<float>(ix) + 0.5f, static_cast<float>(iz) + 0.5f);
    struct Case {
        int n;
        size_t chunks;
    };
    for (const Case c : {Case{-5, 4}, Case{1, 4}, Case{2, 4}, Case{6, 36}, Case{16, 256}, Case{40, 256}}) {
        const std::vector<Chunk> out = MeshBatch::partition_mesh_into_spatial_chunks(v, 0, 32, 0, 32, c.n);
        EXPECT_EQ(out.size(), c.chunks) << c.n;
        // The sum shows that no triangle is lost or put into two chunks.
        size_t total = 0;
        for (const Chunk& k : out) total += k.vertices.size();
        EXPECT_EQ(total, v.size()) << c.n;
    }
}

// Chunks come out by row * 3 + column, and cells without triangles are left out, so five of the
// nine remain.
TEST(SpatialChunks, TrianglesGoByCentroidInGridOrderAndOutsidersToTheBorder) {
    std::vector<GpuVertex> v;
    add_tri_at(v, 9.0f, 9.0f);     // cell (2, 2) of 3: the last
    add_tri_at(v, -50.0f, 1.0f);   // left of the bounds: column 0, row 0
    add_tri_at(v, 1.0f, 4.0f);     // column 0, row 1
    add_tri_at(v, 500.0f, -7.0f);  // right and below: column 2, row 0
    const float nan = std::numeric_limits<float>::quiet_NaN();
    add_tri_at(v, nan, 8.0f);      // no column at all: column 0, row 2
    v.push_back(v[0]);             // a trailing incomplete triangle
    // Cells are 3 wide. The first triangle's x of 9 lies on the far edge and would give column 3,
    // so it is held to column 2.
    const std::vector<Chunk> out = MeshBatch::partition_mesh_into_spatial_chunks(v, 0, 9, 0, 9, 3);
    ASSERT_EQ(out.size(), 5u);
    const float want_x[5] = {-50.0f, 500.0f, 1.0f, nan, 9.0f};  // index 0, 2, 3, 6, 8
    for (size_t i = 0; i < out.size(); ++i) {
        ASSERT_EQ(out[i].vertices.size(), 3u) << i;
        // NaN compares unequal even to itself, so this chunk needs its own check.
        if (std::isnan(want_x[i])) {
            EXPECT_TRUE(std::isnan(pos_of(out[i].vertices[1]).x)) << i;
        } else {
            EXPECT_EQ(pos_of(out[i].vertices[1]).x, want_x[i]) << i;
        }
    }
}

TEST(SpatialChunks, AChunksSphereIsItsBoxCentreAndHalfDiagonalPlusHalfAMetre) {
    const Vec3 n{0, 1, 0}, c{1, 1, 1};
    std::vector<GpuVertex> v = {make_gpu_vertex({1, 2, 3}, n, c, 1, {}), make_gpu_vertex({4, 6, 3}, n, c, 1, {}),
                                make_gpu_vertex({1, 2, 15}, n, c, 1, {})};
    // The centroid (2, 3.33, 7) falls in the first cell, though one vertex at z = 15 reaches
    // beyond it. The sphere is built from the vertices, not from the cell, and so still covers it.
    const std::vector<Chunk> out = MeshBatch::partition_mesh_into_spatial_chunks(v, 0, 20, 0, 20, 2);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].center, (Vec3{2.5f, 4.0f, 9.0f}));
    // The box measures 3 by 4 by 12, so its diagonal is 13 and the radius is 6.5 + 0.5 = 7.
    EXPECT_FLOAT_EQ(out[0].radius, 0.5f * std::sqrt(9.0f + 16.0f + 144.0f) + 0.5f);
    // Fewer than three vertices: nothing.
    v.resize(2);
    EXPECT_TRUE(MeshBatch::partition_mesh_into_spatial_chunks(v, 0, 20, 0, 20, 2).empty());
}

TEST(CaveVertices, TakeTheRockBandWithTheClampedOcclusionAtTheOffset) {
    struct Case {
        float occlusion, material;
    };
    // The occlusion becomes the fraction on top of 28, held between 0.05 and 0.98 so that it never
    // reaches the next whole number. NaN takes the lower end.
    const Case cases[] = {{0.0f, 28.05f}, {1.0f, 28.98f}, {0.5f, 28.5f}, {std::numeric_limits<float>::quiet_NaN(), 28.05f}};
    CaveMesh cave;
    for (const Case& c : cases) cave.vertices.push_back({{1, 2, 3}, {0, 0, 1}, {0.2f, 0.3f, 0.4f}, c.occlusion});
    // Two vertices already in the list show that the conversion appends; the checks start after
    // them.
    std::vector<GpuVertex> out(2);
    MeshBatch::convert_subterranean_cave_verts(cave, out, {10, -20, 30});
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(out.capacity(), 6u);  // grown once, exactly
    for (size_t i = 0; i < 4; ++i) {
        const GpuVertex& g = out[2 + i];
        EXPECT_FLOAT_EQ(g.col[3], cases[i].material) << i;
        EXPECT_EQ(pos_of(g), (Vec3{11, -18, 33}));
        // The offset moves positions but must leave normals alone.
        EXPECT_EQ(g.normal[2], 1.0f);
        EXPECT_EQ(g.col[0], 0.2f);
        EXPECT_EQ(mesh_test::local_of(g), (Vec3{}));
    }
}

// The same triangle is added three times, changing first its visibility and then the batch's
// filter, so each result has one cause.
TEST(LandmarkAssets, OnlyRenderTrianglesAreDrawnAtTheOffsetUnderTheFilter) {
    procgen::LandmarkMeshAsset asset;
    procgen::LandmarkTri t;
    t.p0 = {0, 0, 0}, t.p1 = {0, 0, 1}, t.p2 = {1, 0, 0};
    t.normal = {0, 1, 0}, t.color = {0.5f, 0.4f, 0.3f}, t.material = 4.7f;
    t.visible = false;
    asset.tris.push_back(t);
    MeshBatch b;
    b.add_landmark_mesh_asset(asset, {5, 6, 7});
    EXPECT_TRUE(b.vertices.empty());  // collision only
    asset.tris[0].visible = true;
    b.add_landmark_mesh_asset(asset, {5, 6, 7});
    ASSERT_EQ(b.vertices.size(), 3u);
    EXPECT_EQ(pos_of(b.vertices[1]), (Vec3{5, 6, 8}));
    // The material passes through with its fraction, not rounded to a whole number.
    EXPECT_EQ(b.vertices[2].col[3], 4.7f);
    EXPECT_EQ(b.vertices[0].col[0], 0.5f);
    // Landmarks count as static geometry, so a batch that takes dynamic meshes alone stays at
    // three vertices.
    b.filter_mode = static_cast<uint8_t>(MeshFilterMode::DynamicOnly);
    b.add_landmark_mesh_asset(asset, {});
    EXPECT_EQ(b.vertices.size(), 3u);
}

}  // namespace
}  // namespace tw
