/*
 * Pins the whale belly mesh and its collider grid. The first test hashes the corners, normals,
 * colors and materials and checks the extents. The second asks the grid for floor and ceiling
 * heights, then reads the vault's edge straight from the triangles. Both read one shared asset,
 * and the collider pointer leads into that same asset.
 */
#include "shared/collision/whale_belly_mesh.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <initializer_list>

#include "golden_util.h"

namespace tw {
namespace {

TEST(WhaleBelly, AssetCountsAndGoldenBits) {
    const procgen::LandmarkMeshAsset& a = whale_belly_tri_mesh();
    EXPECT_EQ(&a, &whale_belly_tri_mesh());
    EXPECT_EQ(whale_belly_tri_collider(), &a.grid);
    ASSERT_EQ(a.tris.size(), 468u);
    EXPECT_EQ(a.grid.tris.size(), 468u);
    testing::BitHash h;
    // The maxima start at -FLT_MAX because FLT_MIN is a tiny positive number, not the lowest
    // float.
    float min_y = FLT_MAX, max_y = -FLT_MAX, min_z = FLT_MAX, max_z = -FLT_MAX;
    for (const procgen::LandmarkTri& t : a.tris) {
        EXPECT_TRUE(t.collide && t.visible);
        for (const Vec3* p : {&t.p0, &t.p1, &t.p2}) {
            h.add(*p);
            min_y = std::min(min_y, p->y);
            max_y = std::max(max_y, p->y);
            min_z = std::min(min_z, p->z);
            max_z = std::max(max_z, p->z);
        }
        h.add(t.normal);
        h.add(t.color);
        h.add(t.material);
    }
    EXPECT_EQ(h.h, 0x4bdb5ea4f993d5bfull);
    // Nothing leaves the tunnel along z; the end walls reach from -3.5 to the
    // ridge at 21.13.
    EXPECT_FLOAT_EQ(min_z, -33.45f);
    EXPECT_FLOAT_EQ(max_z, 33.45f);
    EXPECT_FLOAT_EQ(min_y, -3.5f);
    EXPECT_NEAR(max_y, 21.13f, 1e-5f);
}

TEST(WhaleBelly, FloorsCeilingsAndVaultEdge) {
    const procgen::TriColliderGrid* g = whale_belly_tri_collider();
    struct Case { const char* name; float x, z, y; bool found; float floor; float ceil; };
    for (const Case& c : std::initializer_list<Case>{
             {"bone raft, under the first bone beam", 2.4f, 0.5f, 0.6f, true, 0.55f, 4.729135f},
             {"stomach floor", 0.0f, 0.0f, -2.3f, true, -2.4f, 20.0f},
             {"blowhole deck, open above", 0.0f, -24.2f, 10.5f, true, 10.4f, 1000.0f},
             {"crow's nest", -0.8f, -12.2f, 8.5f, true, 8.4f, 19.828665f},
         }) {
        float floor = -1000.0f;
        float ceil = 1000.0f;
        // Floor and ceiling go in as -1000 and 1000 and come back narrowed to what the grid finds.
        // Over the blowhole deck the ceiling stays 1000: nothing lies above.
        EXPECT_EQ(g->sample_floor_and_ceiling(c.x, c.z, c.y, 0.48f, floor, &ceil, 0.52f), c.found) << c.name;
        EXPECT_NEAR(floor, c.floor, 1e-4f) << c.name;
        EXPECT_NEAR(ceil, c.ceil, 1e-4f) << c.name;
    }
    // The vault's floor edge: x = -14.3 at z 0 and -12.14 at the ends.
    const procgen::LandmarkMeshAsset& a = whale_belly_tri_mesh();
    // Starting from 0 works because the edge has negative x; if no corner matched, the 0 would
    // remain and fail the checks below.
    float edge_mid = 0.0f, edge_end = 0.0f;
    for (const procgen::LandmarkTri& t : a.tris) {
        if (t.material != 10.86f) continue;
        for (const Vec3* p : {&t.p0, &t.p1, &t.p2}) {
            if (p->y != -2.4f) continue;
            if (p->z == 0.0f) edge_mid = std::min(edge_mid, p->x);
            if (p->z == -33.0f) edge_end = std::min(edge_end, p->x);
        }
    }
    EXPECT_FLOAT_EQ(edge_mid, -14.3f);
    // The formula gives -12.1446, just inside the tolerance.
    EXPECT_NEAR(edge_end, -12.14f, 0.005f);  // 14.3 * (1 - 0.16 * (33/34)^2)
}

}  // namespace
}  // namespace tw
