// The continent horizon vista: sizes, leaves, the height over the play
// square, the budget stop, the tier cache and its gates, and goldens.
#include "client/mesh/land/horizon_vista.h"
#include "mesh_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace tw::procgen {
namespace {

using mesh_test::vertex_digest;

// Built on first use and then shared by the tests below, so the map is generated once per run. It
// is const, so no test can disturb the digests of another.
const ContinentMacroMap& ocean_map() {
    static const ContinentMacroMap m = generate_continent_macro_map(kVistaMapSeed);
    return m;
}

// Outer and near_leaf may differ by a few units in the last place, but half and far_leaf must
// match exactly.
TEST(HorizonVista, SizesFromThePlaySquare) {
    struct Case {
        float a, outer, half, near_leaf, far_leaf;
    };
    // In these rows half is a whole number of 1024 m steps: 21504 is 21 of them, 6144 is 6. The
    // near leaf is a twelfth of half, 21504 / 12 = 1792. The far leaf is an eighth of half but no
    // less than 1024: 21504 / 8 = 2688, while 6144 / 8 = 768 is raised to 1024. A negative play
    // half gives the same sizes as zero.
    const Case cases[] = {{12220.0f, 20485.6f, 21504.0f, 1792.0f, 2688.0f},
                          {0.0f, 6000.0f, 6144.0f, 512.0f, 1024.0f},
                          {-5.0f, 6000.0f, 6144.0f, 512.0f, 1024.0f},
                          {100.0f, 6000.0f, 7168.0f, 7168.0f / 12.0f, 1024.0f}};
    for (const Case& c : cases) {
        const VistaSizes s = vista_sizes(c.a);
        EXPECT_FLOAT_EQ(s.outer, c.outer) << c.a;
        EXPECT_EQ(s.half, c.half) << c.a;
        EXPECT_FLOAT_EQ(s.near_leaf, c.near_leaf) << c.a;
        EXPECT_EQ(s.far_leaf, c.far_leaf) << c.a;
    }
}

TEST(HorizonVista, LeafSizesAroundTheOceanAndTheirOrder) {
    const VistaSizes sz = vista_sizes(kVistaPlayHalf_m);
    const std::vector<QuadtreeVistaNode> leaves = vista_leaves({}, sz, kVistaPlayHalf_m);
    std::map<float, int> by_size;
    // Float keys work here because the expected size is held exactly; a leaf off by one bit would
    // appear as a second entry and fail the comparison.
    for (const QuadtreeVistaNode& l : leaves) ++by_size[l.size];
    // The play square cuts the middle out; everything left is a far leaf of
    // 2688 m (43008 / 16), none deeper than depth 5.
    const std::map<float, int> want = {{2688.0f, 152}};
    EXPECT_EQ(by_size, want);
    int ties = 0;
    for (size_t i = 1; i < leaves.size(); ++i) {
        // A leaf's x and z are its corner, so half its size is added before measuring the distance
        // from the eye, which is at the origin here.
        const auto d = [](const QuadtreeVistaNode& n) { return std::hypot(n.x + 0.5f * n.size, n.z + 0.5f * n.size); };
        const float d0 = d(leaves[i - 1]), d1 = d(leaves[i]);
        ASSERT_LE(d0, d1) << i;
        // Equal distances (the ring is symmetric) go by corner z, then x.
        if (d0 == d1) {
            // The comparison is strict, so a leaf listed twice in a row fails as well: equal
            // corners satisfy neither side.
            ASSERT_TRUE(leaves[i - 1].z < leaves[i].z || (leaves[i - 1].z == leaves[i].z && leaves[i - 1].x < leaves[i].x)) << i;
            ++ties;
        }
        EXPECT_LE(leaves[i].depth, kVistaMaxDepth);
    }
    // Makes sure the tie rule was really exercised; without ties the check above would pass
    // without testing anything.
    EXPECT_GT(ties, 50);
}

TEST(HorizonVista, NothingRisesOverThePlaySquare) {
    const VistaSizes sz = vista_sizes(kVistaPlayHalf_m);
    const float points[][2] = {{0, 0}, {12236, 0}, {-12236, 12236}, {5000, -12000}, {12236, -12236}, {3000, 3000}};
    // The floor is compared exactly: over the square the height is flat at -22, with no trace of
    // the ring leaking inward, even at the far corners.
    for (const auto& p : points) EXPECT_EQ(vista_height(ocean_map(), sz, kVistaPlayHalf_m, p[0], p[1]), -22.0f) << p[0] << "," << p[1];
    // Beyond the square the ring rises somewhere in its band.
    float top = -1e9f;
    for (int i = 0; i < 360; ++i) {
        // One sample per degree (0.0174533 rad) on a circle of radius 15320. Just the highest has
        // to clear 60, so gaps between the peaks are allowed.
        const float t = static_cast<float>(i) * 0.0174533f;
        top = std::fmax(top, vista_height(ocean_map(), sz, kVistaPlayHalf_m, 15320.0f * std::cos(t), 15320.0f * std::sin(t)));
    }
    EXPECT_GT(top, 60.0f);
}

TEST(HorizonVista, TheBudgetStopsTheWholeBuild) {
    const VistaBuild full = build_quadtree_horizon_vista(ocean_map(), {}, kVistaMaterial, 6, 40000, kVistaPlayHalf_m);
    // Guards the prefix copies below: the largest budget, 999, takes 2997 vertices from this list,
    // which must therefore be longer.
    ASSERT_GT(full.vertices.size(), 3000u);
    for (uint32_t budget : {1u, 100u, 999u}) {
        const VistaBuild cut = build_quadtree_horizon_vista(ocean_map(), {}, kVistaMaterial, 6, budget, kVistaPlayHalf_m);
        // A stopped build fills its budget to the last triangle, and its bytes equal the start of
        // the full list. The budget may end the work in the middle, but must not change the order
        // or shape of what came before.
        ASSERT_EQ(cut.vertices.size(), 3u * budget);
        const std::vector<GpuVertex> prefix(full.vertices.begin(), full.vertices.begin() + 3 * budget);
        EXPECT_EQ(vertex_digest(cut.vertices), vertex_digest(prefix)) << budget;
    }
    // Never more than 40000 triangles, whatever the budget.
    EXPECT_LE(build_quadtree_horizon_vista(ocean_map(), {}, kVistaMaterial, 16, 90000, kVistaPlayHalf_m).vertices.size(),
              120000u);
    // The first tier's list stays within its 4500 triangles.
    const VistaTierSettings t1 = vista_tier_settings(1);
    // The limit is in vertices, three for each of the 4500 triangles.
    EXPECT_LE(build_quadtree_horizon_vista(ocean_map(), {}, kVistaMaterial, t1.grid, t1.budget_tris, kVistaPlayHalf_m)
                  .vertices.size(),
              13500u);
}

TEST(HorizonVista, VerticesCarryTheMaterialNoLocalPositionAndTheEyeSnapsTo256) {
    const VistaBuild b = build_quadtree_horizon_vista(ocean_map(), {383.9f, 7.0f, -384.0f}, kVistaMaterial, 4, 500, kVistaPlayHalf_m);
    // Each axis goes to the nearest multiple of 256 and the height is dropped: 383.9 / 256 is just
    // under 1.5 and gives 256, while -384 / 256 is exactly -1.5 and gives -512.
    EXPECT_EQ(b.origin, (Vec3{256.0f, 0.0f, -512.0f}));
    for (const GpuVertex& v : b.vertices) {
        EXPECT_EQ(v.col[3], kVistaMaterial);
        EXPECT_EQ(mesh_test::local_of(v), (Vec3{}));
    }
    // Halves round away from zero on both sides, so 128 goes up to 256 and -128 down to -256.
    EXPECT_EQ(vista_snap_256(128.0f), 256.0f);
    EXPECT_EQ(vista_snap_256(-128.0f), -256.0f);
    EXPECT_EQ(vista_snap_256(127.9f), 0.0f);
}

TEST(HorizonVista, TheRingNeedsTierOneABudgetAndTheStaticFilter) {
    struct Case {
        int tier;
        uint64_t budget;
        MeshFilterMode mode;
        bool drawn;
    };
    // Each undrawn row misses one gate: tier 0, a vertex budget one short of 900000, or a pass
    // that takes dynamic pieces alone. The fourth row sits exactly on the tier and budget limits
    // and must draw.
    const Case cases[] = {{0, 2000000, MeshFilterMode::All, false},
                          {1, 899999, MeshFilterMode::All, false},
                          {1, 900000, MeshFilterMode::DynamicOnly, false},
                          {1, 900000, MeshFilterMode::StaticOnly, true},
                          {2, 900000, MeshFilterMode::All, true}};
    for (const Case& c : cases) {
        MeshBatch b;
        b.detail_tier = c.tier;
        b.vertex_budget = c.budget;
        b.filter_mode = static_cast<uint8_t>(c.mode);
        b.record_shadow_ranges = 1;
        b.add_horizon_vista_ring();
        EXPECT_EQ(!b.vertices.empty(), c.drawn) << c.tier << " " << c.budget;
        if (!c.drawn) continue;
        // The whole ring goes in as a single range, whose radius and centre height are the same
        // for both drawn tiers.
        ASSERT_EQ(b.shadow_ranges.size(), 1u);
        EXPECT_EQ(b.shadow_ranges[0].radius, 22400.0f);
        EXPECT_EQ(b.shadow_ranges[0].center[1], 45.0f);
        EXPECT_EQ(b.shadow_ranges[0].beyond_far, 1);  // drawn with the far depth range
        const VistaTierSettings t = vista_tier_settings(c.tier);
        // The batch's ring must match, byte for byte, a direct build from the origin with the same
        // tier settings, however the batch came by its vertices.
        EXPECT_EQ(vertex_digest(b.vertices),
                  vertex_digest(build_quadtree_horizon_vista(ocean_map(), {}, kVistaMaterial, t.grid, t.budget_tris,
                                                             kVistaPlayHalf_m).vertices));
    }
}

TEST(HorizonVista, Goldens) {
    struct Case {
        int tier;
        size_t vertices;
        uint64_t digest;
    };
    // Tier 1's 10758 vertices are 3586 triangles, below its budget of 4500, so that list ends
    // because the leaves run out and not because it was cut.
    const Case cases[] = {{1, 10758, 0xe92069960cda9d8eull}, {2, 14802, 0x166b82b7d07278c2ull}, {3, 37434, 0x79b3e52a11daee21ull}};
    for (const Case& c : cases) {
        const VistaTierSettings t = vista_tier_settings(c.tier);
        const VistaBuild b = build_quadtree_horizon_vista(ocean_map(), {}, kVistaMaterial, t.grid, t.budget_tris, kVistaPlayHalf_m);
        // The leaf count is the same in all three tiers; the vertex counts differ through the
        // tier's grid and budget.
        EXPECT_EQ(b.leaves, 152);
        EXPECT_EQ(b.vertices.size(), c.vertices) << c.tier;
        EXPECT_EQ(vertex_digest(b.vertices), c.digest) << c.tier;
    }
    // The map mode: the continent itself with its ring of peaks.
    const VistaBuild m = build_quadtree_horizon_vista(ocean_map(), {}, kVistaMaterial, 6, 6500, 0.0f);
    // 19500 is three times the budget of 6500, so the map mode fills its budget completely.
    EXPECT_EQ(m.vertices.size(), 19500u);
    EXPECT_EQ(vertex_digest(m.vertices), 0x2cc530c0d379507full);
}

}  // namespace
}  // namespace tw::procgen
