// The procedural tree generator: the stream's seed, trunk-only and leafless
// trees, minimum counts, levels of detail, conifers, and the emitted bytes.
#include "client/shapes/proc_tree.h"
#include "tests/support/mesh_digest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tw::procgen {
namespace {

ProcTreeSpec small_tree() {
    ProcTreeSpec s;
    s.seed = 77;
    s.scale = 0.1f;
    s.depth = 2;
    for (int i = 0; i < 4; ++i) {
        s.lengths[i] = 20.0f / static_cast<float>(i + 1);
        s.radii[i] = i == 0 ? 1.5f : 0.5f;
        s.segments[i] = 4;
        s.radial_segments[i] = 6;
        s.branch_angle_deg[i] = 45.0f;
        s.child_start[i] = 0.3f;
        s.taper[i] = 0.6f;
        s.jitter[i] = 0.1f;
        s.twist[i] = 0.05f;
    }
    s.children[0] = 3, s.children[1] = 2;
    s.tropism = 0.03f;
    s.root_flare = 1.5f;
    s.leaf_count = 4;
    s.leaf_size = 3.0f;
    s.leaf_size_jitter = 0.2f;
    s.cross_cards = true;
    s.leaf_pitch_deg = 30.0f;
    s.rounded_leaf_normals = 1;
    return s;
}

uint64_t tree_digest(const ProcTreeMesh& m) {
    golden::MeshDigest d;
    for (const std::vector<ProcTreeVertex>* list : {&m.bark_vertices, &m.leaf_vertices})
        for (const ProcTreeVertex& v : *list) d.floats(v.pos).floats(v.normal).floats(v.uv).f32(v.growth).f32(v.occlusion);
    return d.indices(m.bark_indices).indices(m.leaf_indices).h;
}

TEST(ProcTree, SeedZeroStartsTheStreamAtTheIncrement) {
    ProcTreeSpec a = small_tree(), b = small_tree(), c = small_tree();
    a.seed = 0;
    b.seed = 0x9e3779b97f4a7c15ull ^ 0xa5a55a5af0f00f0full;  // XOR-ed, the same start
    c.seed = 1;
    const uint64_t da = tree_digest(generate_proc_tree_lods(a)[0]);
    EXPECT_EQ(da, tree_digest(generate_proc_tree_lods(b)[0]));
    EXPECT_NE(da, tree_digest(generate_proc_tree_lods(c)[0]));
}

TEST(ProcTree, TrunkOnlyAndLeaflessTrees) {
    ProcTreeSpec s = small_tree();
    s.depth = -1;  // as 0
    const ProcTreeSkeleton sk = build_proc_tree_skeleton(s);
    ASSERT_EQ(sk.branches.size(), 1u);
    // The trunk ends in the fixed tip radius and carries its leaves and a tip leaf.
    EXPECT_FLOAT_EQ(sk.branches[0].sections.back().radius, 0.002f * s.scale);
    EXPECT_EQ(sk.leaves.size(), 5u);
    EXPECT_EQ(sk.leaves[0].growth, 1.0f);
    for (const ProcTreeSkeletonLeaf& l : sk.leaves) EXPECT_TRUE(l.growth >= 0.25f && l.growth <= 1.0f);
    // The root flare widens the first two sections.
    EXPECT_FLOAT_EQ(sk.branches[0].sections[0].radius, 1.5f * s.scale * 1.5f);
    // No leaves at all, not even at the tips; the crown is the trunk's tip.
    s = small_tree();
    s.leaf_count = 0;
    const ProcTreeSkeleton bare = build_proc_tree_skeleton(s);
    EXPECT_TRUE(bare.leaves.empty());
    EXPECT_EQ(bare.crown_center, bare.branches[0].sections.back().pos);
    EXPECT_TRUE(mesh_proc_tree_skeleton(bare, s, kProcTreeLodSpecs[0]).leaf_vertices.empty());
}

TEST(ProcTree, MinimumCountsAndStrides) {
    ProcTreeSpec s = small_tree();
    s.segments[0] = 0, s.radial_segments[0] = 0;  // the trunk: 2 segments, 3 ring vertices
    s.segments[1] = 1;                            // a one-segment branch still has two sections
    s.depth = 1;
    s.leaf_count = 0;
    const ProcTreeSkeleton sk = build_proc_tree_skeleton(s);
    ASSERT_EQ(sk.branches.size(), 2u + 3u);
    EXPECT_EQ(sk.branches[0].sections.size(), 3u);
    EXPECT_EQ(sk.branches[0].radial_segments, 3);
    // The continuation keeps the trunk's counts; the side branches their level's.
    EXPECT_EQ(sk.branches[1].sections.size(), 3u);
    for (size_t b = 2; b < sk.branches.size(); ++b) EXPECT_EQ(sk.branches[b].sections.size(), 2u) << b;
    // Stride 2 over the trunk's three sections keeps 0 and 2; stride 5 keeps 0 and the tip.
    ProcTreeSpec t = small_tree();
    t.depth = 0;
    t.segments[0] = 6;  // 7 sections
    t.radial_segments[0] = 10;
    t.leaf_count = 0;
    const ProcTreeSkeleton trunk = build_proc_tree_skeleton(t);
    struct Case { int lod; size_t rings; size_t ring_verts; };
    for (const Case& c : {Case{0, 7, 11}, Case{1, 4, 8}, Case{2, 3, 6}}) {
        SCOPED_TRACE(c.lod);
        const ProcTreeMesh m = mesh_proc_tree_skeleton(trunk, t, kProcTreeLodSpecs[c.lod]);
        EXPECT_EQ(m.bark_vertices.size(), c.rings * c.ring_verts);
        EXPECT_EQ(m.bark_indices.size(), (c.rings - 1) * (c.ring_verts - 1) * 6);
        // The top ring is the tip's.
        EXPECT_FLOAT_EQ(m.bark_vertices.back().pos[1], m.bark_vertices[m.bark_vertices.size() - c.ring_verts].pos[1]);
        EXPECT_NEAR(m.bark_vertices.back().pos[1], m.bounds_max.y, 0.01f);
        // The trunk's foot ring is darkened.
        EXPECT_EQ(m.bark_vertices[0].occlusion, 0.62f);
    }
}

TEST(ProcTree, LevelTwoHasNoCrossCards) {
    const ProcTreeSpec s = small_tree();
    const ProcTreeSkeleton sk = build_proc_tree_skeleton(s);
    const size_t leaves = sk.leaves.size();
    ASSERT_GT(leaves, 10u);
    struct Case { int lod; size_t kept; size_t cards; };
    for (const Case& c : {Case{0, leaves, 2}, Case{1, (leaves + 2) / 3, 2}, Case{2, (leaves + 4) / 5, 1}}) {
        const ProcTreeMesh m = mesh_proc_tree_skeleton(sk, s, kProcTreeLodSpecs[c.lod]);
        EXPECT_EQ(m.leaf_vertices.size(), c.kept * c.cards * 6) << c.lod;
        EXPECT_EQ(m.leaf_indices.size(), c.kept * c.cards * 12) << c.lod;
    }
}

TEST(ProcTree, ConiferShape) {
    ProcTreeSpec s = small_tree();
    s.conifer = true;
    s.depth = 1;
    s.children[0] = 12;
    s.child_start[1] = 0.0f;
    const ProcTreeSkeleton sk = build_proc_tree_skeleton(s);
    // The trunk and its side branches, no continuation; one tuft leaf of growth 0.95.
    ASSERT_EQ(sk.branches.size(), 13u);
    size_t tufts = 0;
    for (const ProcTreeSkeletonLeaf& l : sk.leaves) tufts += l.growth == 0.95f;
    EXPECT_EQ(tufts, 1u);
    // Side branches shrink towards the top, to 14 % of the level length at the
    // least; a section's length is its branch's length over its segments.
    float shortest = 1e9f, longest = 0.0f;
    for (size_t b = 1; b < sk.branches.size(); ++b) {
        const std::vector<ProcTreeSection>& sec = sk.branches[b].sections;
        float len = 0.0f;
        for (size_t k = 1; k < sec.size(); ++k) len += length(sec[k].pos - sec[k - 1].pos);
        shortest = std::fmin(shortest, len), longest = std::fmax(longest, len);
    }
    const float level_length = s.lengths[1] * s.scale;
    EXPECT_GE(shortest, 0.14f * level_length * 0.999f);
    EXPECT_LT(shortest, 0.3f * level_length);
    EXPECT_GT(longest, 0.85f * level_length);
}

TEST(ProcTree, LeafCardsTakeTheirAtlasQuadrantFlatOrRoundedNormalsAndTheFlare) {
    ProcTreeSpec s = small_tree();
    s.cross_cards = false;
    s.rounded_leaf_normals = 0;
    struct Case { uint8_t shape; float ou, ov, first_v; };
    for (const Case& c : {Case{0, 0.00390625f, 0.00390625f, 0.0f}, Case{1, 0.50390625f, 0.00390625f, 0.01f},
                          Case{2, 0.00390625f, 0.50390625f, 0.0f}, Case{7, 0.50390625f, 0.50390625f, 0.0f}}) {
        SCOPED_TRACE(static_cast<int>(c.shape));
        s.leaf_shape = c.shape;
        const ProcTreeSkeleton sk = build_proc_tree_skeleton(s);
        const ProcTreeMesh m = mesh_proc_tree_skeleton(sk, s, kProcTreeLodSpecs[0]);
        ASSERT_EQ(m.leaf_vertices.size(), sk.leaves.size() * 6);
        // The card's foot point (0.5, v0): u at the cell's middle, v at its far edge.
        const ProcTreeVertex& foot = m.leaf_vertices[0];
        EXPECT_EQ(foot.uv[0], 0.5f * 0.4921875f + c.ou);
        EXPECT_EQ(foot.uv[1], (1.0f - c.first_v) * 0.4921875f + c.ov);
        EXPECT_EQ(foot.growth, std::clamp(sk.leaves[0].growth * (0.45f + 0.55f * c.first_v), 0.1f, 1.0f));
        // Flat normals: the card's own +z, the same on all six points.
        for (size_t k = 1; k < 6; ++k)
            for (int a = 0; a < 3; ++a) EXPECT_EQ(m.leaf_vertices[k].normal[a], foot.normal[a]);
        for (size_t k = 0; k < 12; ++k) EXPECT_EQ(m.leaf_indices[k], kBotanicalHullIndices[k]);
        for (const ProcTreeVertex& v : m.leaf_vertices) {
            ASSERT_GE(v.occlusion, 0.35f);
            ASSERT_LE(v.occlusion, 1.0f);
        }
    }
    // Rounded normals bend toward the crown: the six points differ.
    s.rounded_leaf_normals = 1;
    const ProcTreeMesh r = mesh_proc_tree_skeleton(build_proc_tree_skeleton(s), s, kProcTreeLodSpecs[0]);
    EXPECT_NE(r.leaf_vertices[0].normal[1], r.leaf_vertices[3].normal[1]);
    // The flare: section 0 × root_flare, section 1 × (1 + 0.35 (flare − 1)) on its tapered radius.
    const ProcTreeSkeleton sk = build_proc_tree_skeleton(s);
    const float trunk = s.radii[0] * s.scale;
    EXPECT_FLOAT_EQ(sk.branches[0].sections[1].radius, trunk * (1.0f - 0.25f * s.taper[0]) * (1.0f + 0.35f * 0.5f));
}

// The emitted bytes, pinned: the same in every build.
TEST(ProcTree, GoldenDigests) {
    const std::array<ProcTreeMesh, kProcTreeLods> lods = generate_proc_tree_lods(small_tree());
    const uint64_t want[kProcTreeLods] = {0xec16864e09688a56ull, 0x54f0e34b473d245bull, 0xa150f176bb97b6bcull};
    for (int l = 0; l < kProcTreeLods; ++l) {
        const uint64_t d = tree_digest(lods[static_cast<size_t>(l)]);
        EXPECT_EQ(d, want[l]) << l << " " << std::hex << d;
    }
}

}  // namespace
}  // namespace tw::procgen
