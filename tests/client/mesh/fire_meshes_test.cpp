// Ember mounds and flame clusters: triangle counts, glow vertices, the
// rim closing, the plume-or-tongues choice under every filter, goldens.
#include "client/render/fx_batch.h"
#include "mesh_test_support.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

using mesh_test::normal_of;
using mesh_test::pos_of;
using mesh_test::vertex_digest;

// The six solid tongues: a core of 5 sides and five of 4, three triangles a side.
constexpr size_t kSolidFlameVertices = 3 * 3 * (5 + 5 * 4);

TEST(EmberMound, ThreeTrianglesASideGlowingAndClosed) {
    struct Case {
        int segments;
        size_t vertices;
    };
    for (const Case c : {Case{-2, 0}, Case{0, 0}, Case{1, 9}, Case{7, 63}}) {
        MeshBatch b;
        b.add_ember_mound({1, 2, 3}, 0.5f, 0.3f, {1.0f, 0.5f, 0.2f}, c.segments);
        EXPECT_EQ(b.vertices.size(), c.vertices) << c.segments;
    }
    MeshBatch one;
    one.add_ember_mound({0, 0, 0}, 1.0f, 0.4f, {1.0f, 0.9f, 0.95f}, 1);
    // One side: both rim points lie on the same spot.
    EXPECT_LT(length(pos_of(one.vertices[0]) - pos_of(one.vertices[1])), 1e-5f);
    MeshBatch b;
    b.add_ember_mound({0, 0, 0}, 1.0f, 0.4f, {1.0f, 0.9f, 0.95f}, 6);
    for (const GpuVertex& v : b.vertices) {
        EXPECT_EQ(normal_of(v), (Vec3{}));
        EXPECT_EQ(v.col[3], 1.0f);
    }
    // Base, middle and top colours; the top clamps at 1.
    EXPECT_FLOAT_EQ(b.vertices[0].col[0], 0.42f);
    EXPECT_FLOAT_EQ(b.vertices[2].col[1], 0.9f * 0.8f);
    EXPECT_EQ(b.vertices[8].col[0], 1.0f);
    EXPECT_FLOAT_EQ(b.vertices[8].col[1], 1.0f);
    EXPECT_FLOAT_EQ(b.vertices[8].col[2], 1.0f);
    EXPECT_EQ(pos_of(b.vertices[8]), (Vec3{0, 0.4f, 0}));
    // The last side's far rim point is the first side's near one.
    EXPECT_LT(length(pos_of(b.vertices[b.vertices.size() - 9]) - pos_of(b.vertices[1])), 1e-5f);
}

TEST(FlameCluster, APlumeWithAnEffectBatchElseSolidTonguesAndNothingInTheRebuilds) {
    struct Case {
        MeshFilterMode mode;
        int caller_scope;
        bool fx;
        size_t quads, vertices;
    };
    const Case cases[] = {
        {MeshFilterMode::All, 0, true, 4, 0},
        {MeshFilterMode::All, 0, false, 0, kSolidFlameVertices},
        {MeshFilterMode::StaticOnly, 0, true, 0, 0},
        {MeshFilterMode::DestructibleOnly, 0, true, 0, 0},
        {MeshFilterMode::StaticOnly, 1, true, 4, 0},
        {MeshFilterMode::StaticOnly, 1, false, 0, 0},  // the tongues are dynamic: rejected
        {MeshFilterMode::DynamicOnly, 0, false, 0, kSolidFlameVertices},
        {MeshFilterMode::NoDestructible, 0, true, 4, 0},
    };
    for (const Case& c : cases) {
        MeshBatch b;
        FxBatch fx;
        if (c.fx) b.fx_batch = &fx;
        b.filter_mode = static_cast<uint8_t>(c.mode);
        b.dynamic_scope_depth = c.caller_scope;
        b.add_flame_cluster({0, 1, 0}, 0.4f, 2.0f, 11);
        EXPECT_EQ(fx.quad_count(), c.quads) << int(c.mode) << " " << c.caller_scope;
        EXPECT_EQ(b.vertices.size(), c.vertices) << int(c.mode) << " " << c.caller_scope;
        EXPECT_EQ(b.dynamic_scope_depth, c.caller_scope);
    }
}

// With ranges recorded, the tongues grow the open range's bounds to the
// box of every vertex the range holds (a triangle before them included),
// and a rebuild leaves the bounds alone.
TEST(FlameCluster, TheTonguesGrowTheOpenBoundsToTheirBox) {
    for (const MeshFilterMode mode : {MeshFilterMode::All, MeshFilterMode::StaticOnly}) {
        MeshBatch b;
        b.record_shadow_ranges = 1;
        b.dynamic_scope_depth = 1;
        b.push_tri_n({4, 0, 0}, {}, {}, {5, 0, 0}, {}, {}, {4, 1, 0}, {}, {}, kGlowMaterial);
        b.dynamic_scope_depth = 0;
        b.filter_mode = static_cast<uint8_t>(mode);
        b.add_flame_cluster({0.5f, 1.0f, 0.25f}, 0.62f, 4.5f, 23);
        Vec3 lo = kOpenBoundsMin, hi = kOpenBoundsMax;
        for (const GpuVertex& v : b.vertices) {
            lo = {std::min(lo.x, v.pos[0]), std::min(lo.y, v.pos[1]), std::min(lo.z, v.pos[2])};
            hi = {std::max(hi.x, v.pos[0]), std::max(hi.y, v.pos[1]), std::max(hi.z, v.pos[2])};
        }
        const bool drawn = mode == MeshFilterMode::All;
        EXPECT_EQ(b.vertices.size(), drawn ? 3 + kSolidFlameVertices : 3u);
        EXPECT_EQ(b.open_min, lo);
        EXPECT_EQ(b.open_max, hi);
        EXPECT_EQ(b.open_min.x < 4.0f, drawn);  // the flames lie left of the triangle
    }
}

TEST(FlameCluster, ThePlumeIsLargeFromSizeFortyEightHundredths) {
    for (const auto& [size, large] : {std::pair{0.47f, 0.0f}, std::pair{0.48f, 1.0f}}) {
        MeshBatch b;
        FxBatch fx;
        b.fx_batch = &fx;
        b.fx_right = {0, 0, 1};
        b.add_flame_cluster({}, size, 0.0f, 3);
        ASSERT_GT(fx.verts.size(), 0u);
        EXPECT_EQ(fx.verts[0].col[1], large) << size;
        EXPECT_EQ(fx.verts[0].col[2], 0.0f);  // ordinary fire
        EXPECT_NE(fx.verts[0].pos[2], 0.0f);  // the body faces the batch's right
    }
}

TEST(FireMeshes, Goldens) {
    MeshBatch b;
    b.add_ember_mound({1, 0.5f, -2}, 0.7f, 0.25f, {1.0f, 0.45f, 0.12f}, 9);
    b.add_flame_cluster({0.5f, 1.0f, 0.25f}, 0.62f, 4.5f, 23);
    b.add_flame_cluster({-2.0f, 0.0f, 1.0f}, 0.3f, 0.125f, -5);
    EXPECT_EQ(b.vertices.size(), 27u * 3u + 2u * kSolidFlameVertices);
    EXPECT_EQ(vertex_digest(b.vertices), 0x2fde517aa04690f5ull);
    // A still flame (every angle of its core zero at the clock's start) and
    // one far into the clock.
    MeshBatch late;
    late.add_flame_cluster({0.0f, 0.0f, 0.0f}, 0.5f, 0.0f, 0);
    late.add_flame_cluster({3.0f, -1.0f, 2.0f}, 1.25f, 1000.5f, 7);
    EXPECT_EQ(vertex_digest(late.vertices), 0xfe46237633958169ull);
}

}  // namespace
}  // namespace tw
