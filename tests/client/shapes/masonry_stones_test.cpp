// The masonry stone generator and its toolkit: the random stream, the
// icosphere, the crease split, the cuts' draw counts, the wear passes, and
// the bank's 24 stones (boxed to −1..1 in y, within −1..1 in x and z, sound
// values, the same on every build).
#include "client/shapes/masonry_stones.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tw::procgen {
namespace {

using proc_rock_detail::WeldedRock;

TEST(RockToolkit, StreamDrawsFollowTheStateAndZeroActsAsTheIncrement) {
    ProcRockRng a(12345), b(12345), zero(0), golden(ProcRockRng::kGolden);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(a.next_u64(), b.next_u64());
        EXPECT_EQ(zero.next_u64(), golden.next_u64());
    }
    // Draw k is the output for state + k·G, whatever kind of draw it is.
    ProcRockRng c(777), d(777 + 3 * ProcRockRng::kGolden);
    c.next_sign(), c.next_unit(), c.uniform(0.2f, 0.4f);
    EXPECT_EQ(c.state, d.state);
    ProcRockRng u(99), w(99);
    const float unit = w.next_unit();
    EXPECT_EQ(u.uniform(0.78f, 1.18f), 0.78f + 0.39999998f * unit);
    EXPECT_GE(unit, 0.0f);
    EXPECT_LT(unit, 1.0f);
}

TEST(RockToolkit, IcosphereLevelsAreClamped) {
    const WeldedRock bare = proc_rock_detail::build_icosphere(2.0f, -1);
    EXPECT_EQ(bare.positions.size(), 12u);
    EXPECT_EQ(bare.indices.size(), 60u);
    EXPECT_NEAR(std::sqrt(dot(bare.positions[0], bare.positions[0])), 2.0f, 1e-5f);
    EXPECT_EQ(proc_rock_detail::build_icosphere(1.0f, 9).positions.size(), 10242u);
    EXPECT_EQ(proc_rock_detail::build_icosphere(1.0f, 3).positions.size(), 642u);
}

WeldedRock plain_cube() {
    WeldedRock r;
    for (int i = 0; i < 8; ++i)
        r.positions.push_back({(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f});
    r.indices = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4, 2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
    r.normals.assign(8, Vec3{});
    r.facet_weight.assign(8, 0.0f);
    return r;
}

TEST(RockToolkit, CreaseSplitGivesEachCubeCornerOncePerFace) {
    const WeldedRock cube = plain_cube();
    const std::vector<float> edge(8, 0.1f), ao(8, 0.9f);
    ProcRockMesh out;
    proc_rock_detail::append_crease_split(cube, edge, ao, 30.0f * 3.14159265f / 180.0f, out);
    EXPECT_EQ(out.vertices.size(), 24u);
    EXPECT_EQ(out.indices.size(), 36u);
    for (const ProcRockVertex& v : out.vertices) {
        EXPECT_NEAR(std::fabs(v.normal.x) + std::fabs(v.normal.y) + std::fabs(v.normal.z), 1.0f, 1e-5f);
        EXPECT_NEAR(v.edge, 0.72f, 1e-5f);  // a 90° crease runs through every corner
        EXPECT_EQ(v.ao, 0.9f);
    }
    EXPECT_EQ(out.bounds_min.x, -1.0f);
    EXPECT_EQ(out.bounds_max.z, 1.0f);
    // All triangles degenerate: nothing comes out and the bounds stay open.
    WeldedRock flat = cube;
    for (Vec3& p : flat.positions) p = {0.5f, 0.5f, 0.5f};
    ProcRockMesh none;
    proc_rock_detail::append_crease_split(flat, edge, ao, 0.5f, none);
    EXPECT_TRUE(none.vertices.empty());
    EXPECT_TRUE(none.indices.empty());
    EXPECT_EQ(none.bounds_min.x, 1e30f);
    EXPECT_EQ(none.bounds_max.y, -1e30f);
}

TEST(MasonryGenerator, ChamferedHullLatticePullsAndFaceOrder) {
    // Counts 6, 5, 6: the lattice's surface points, chamfer rows at 1 - d,
    // edges pulled in by 0.34 d on their two axes, corners by 0.54 d on all.
    const float d = 0.2f;
    const WeldedRock h = masonry_detail::build_chamfered_stone_hull(6, 5, 6, d);
    ASSERT_EQ(h.positions.size(), 7u * 6u * 7u - 5u * 4u * 5u);
    EXPECT_EQ(h.indices.size(), 3u * 4u * (6u * 6u + 5u * 6u + 6u * 5u));
    const float corner = -1.0f + 0.54f * d, edge = -1.0f + 0.34f * d;
    EXPECT_EQ(h.positions[0], (Vec3{corner, corner, corner}));               // (k, j, i) = (0, 0, 0)
    EXPECT_EQ(h.positions[1], (Vec3{-(1.0f - d), edge, edge}));              // (1, 0, 0): an edge along x
    EXPECT_EQ(h.positions[2].x, -(1.0f - d) + 2.0f * (1.0f - d) * 1.0f / 4.0f);  // (2, 0, 0)
    for (const float w : h.facet_weight) EXPECT_EQ(w, 0.0f);
    // The +y quads come first, each followed by its -y quad; then the z
    // faces, then the x faces; every face winds counter-clockwise from outside.
    const auto face_normal = [&](size_t t) {
        const Vec3 a = h.positions[h.indices[3 * t]];
        return cross(h.positions[h.indices[3 * t + 1]] - a, h.positions[h.indices[3 * t + 2]] - a);
    };
    EXPECT_GT(face_normal(0).y, 0.0f);
    EXPECT_GT(face_normal(1).y, 0.0f);
    EXPECT_LT(face_normal(2).y, 0.0f);
    EXPECT_GT(face_normal(2 * 2 * 36).z, 0.0f);
    EXPECT_LT(face_normal(2 * 2 * 36 + 2).z, 0.0f);
    EXPECT_GT(face_normal(2 * 2 * 66).x, 0.0f);
    EXPECT_LT(face_normal(2 * 2 * 66 + 2).x, 0.0f);
    // The +y quad (a, b, c, d) is split (a, d, b), (a, c, d): a is its first corner.
    EXPECT_EQ(h.indices[0], h.indices[3]);
    // Counts below 3 put the single inner row at 0; counts clamp to 2..7 and the chamfer to 0.03..0.42.
    const WeldedRock small = masonry_detail::build_chamfered_stone_hull(1, 2, 2, 0.1f);
    ASSERT_EQ(small.positions.size(), 26u);
    EXPECT_EQ(small.positions[4], (Vec3{0.0f, 0.0f, -1.0f}));  // (1, 1, 0): the -z face's centre
    const WeldedRock big = masonry_detail::build_chamfered_stone_hull(9, 9, 9, 0.9f);
    const WeldedRock capped = masonry_detail::build_chamfered_stone_hull(7, 7, 7, 0.42f);
    EXPECT_EQ(big.positions, capped.positions);
    EXPECT_EQ(big.indices, capped.indices);
}

TEST(MasonryGenerator, CutsAndFracturesTakeTheirDraws) {
    // A mesh that reaches no further than 0.1 along any cut: six draws a cut.
    WeldedRock small = plain_cube();
    for (Vec3& p : small.positions) p = p * 0.05f;
    ProcRockRng rng(5);
    masonry_detail::apply_convex_cleavage_cuts(small, rng, 3, 0.8f, 0.9f);
    EXPECT_EQ(rng.state, 5 + 18 * ProcRockRng::kGolden);
    for (const Vec3& p : small.positions) EXPECT_EQ(std::fabs(p.x), 0.05f);
    // The unit cube is cut each time: seven draws, cut vertices weighted.
    WeldedRock cube = plain_cube();
    ProcRockRng cut(5);
    masonry_detail::apply_convex_cleavage_cuts(cube, cut, 3, 0.8f, 0.9f);
    EXPECT_EQ(cut.state, 5 + 21 * ProcRockRng::kGolden);
    float weight = 0.0f;
    for (float w : cube.facet_weight) weight = std::max(weight, w);
    EXPECT_GT(weight, 0.0f);
    // The crag's eighteen planes take two or three draws each, the strata four.
    WeldedRock sphere = proc_rock_detail::build_icosphere(1.0f, 3);
    ProcRockRng frac(11);
    const ProcRockNoise3D noise(7);
    masonry_detail::apply_voronoi_strata_crag_fractures(sphere, frac, noise);
    ProcRockRng count(11);
    int draws = 0;
    while (count.state != frac.state && draws < 100) count.next_u64(), ++draws;
    EXPECT_GE(draws, 36 + 4);
    EXPECT_LE(draws, 54 + 4);
}

TEST(MasonryGenerator, WearMovesVerticesOnlyTowardsTheCentroid) {
    WeldedRock sphere = proc_rock_detail::build_icosphere(1.0f, 2);
    const auto nb = proc_rock_detail::build_vertex_neighbors(sphere.positions.size(), sphere.indices);
    std::vector<Vec3> worn = sphere.positions, abraded = sphere.positions;
    sphere.positions[0] = sphere.positions[0] * 1.3f;  // one spike
    worn[0] = abraded[0] = sphere.positions[0];
    proc_rock_edge_wear(worn, nb, 0.2f);
    proc_rock_pebble_abrade(abraded, nb, 3, 0.11f, 0.4f);
    for (size_t i = 0; i < worn.size(); ++i)
        for (const std::vector<Vec3>* moved : {&worn, &abraded}) {
            const Vec3 a = sphere.positions[i], b = (*moved)[i];
            EXPECT_LT(std::sqrt(dot(cross(a, b), cross(a, b))), 0.03f) << i;  // along the ray (the centroid is near 0)
        }
    EXPECT_LT(dot(worn[0], worn[0]), dot(sphere.positions[0], sphere.positions[0]));
    EXPECT_LT(dot(abraded[0], abraded[0]), dot(sphere.positions[0], sphere.positions[0]));
    std::vector<Vec3> kept = sphere.positions;
    proc_rock_edge_wear(kept, nb, 0.0f);
    proc_rock_pebble_abrade(kept, nb, 0, 0.11f, 0.4f);
    EXPECT_EQ(kept, sphere.positions);
}

TEST(MasonryBank, EveryStoneIsBoxedSoundAndRepeatable) {
    const MasonryStoneBank& bank = MasonryStoneBank::instance();
    for (int k = 0; k < kMasonryKinds; ++k)
        for (int v = 0; v < kMasonryVariants; ++v) {
            const ProcRockMesh& m = bank.meshes[static_cast<size_t>(k)][static_cast<size_t>(v)];
            SCOPED_TRACE(::testing::Message() << "kind " << k << " variant " << v);
            ASSERT_GT(m.indices.size(), 300u);
            EXPECT_EQ(m.indices.size() % 3, 0u);
            EXPECT_NEAR(m.bounds_min.y, -1.0f, 1e-6f);  // the box's scale rounds by up to an ulp
            EXPECT_NEAR(m.bounds_max.y, 1.0f, 1e-6f);
            EXPECT_GE(m.bounds_min.x, -1.0f);
            EXPECT_LE(m.bounds_max.x, 1.0f);
            EXPECT_GE(m.bounds_min.z, -1.0f);
            EXPECT_LE(m.bounds_max.z, 1.0f);
            float edge_hi = 0.0f, ao_lo = 1.0f;
            for (const ProcRockVertex& p : m.vertices) {
                EXPECT_NEAR(dot(p.normal, p.normal), 1.0f, 1e-4f);
                edge_hi = std::max(edge_hi, p.edge);
                ao_lo = std::min(ao_lo, p.ao);
                ASSERT_GE(p.ao, 0.16f);
                ASSERT_LE(p.ao, 1.0f);
                ASSERT_LE(p.edge, 1.0f);
            }
            for (uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size());
            // Wound counter-clockwise from outside: a positive enclosed volume.
            float volume = 0.0f;
            for (size_t i = 0; i + 2 < m.indices.size(); i += 3)
                volume += dot(m.vertices[m.indices[i]].position,
                              cross(m.vertices[m.indices[i + 1]].position, m.vertices[m.indices[i + 2]].position)) / 6.0f;
            EXPECT_GT(volume, 2.0f);
            EXPECT_GT(edge_hi, 0.5f);  // worn edges and cut faces
            EXPECT_LT(ao_lo, 0.95f);   // cavities and corners
            EXPECT_EQ(m.species, k == 3 ? kCragSpecies : (k == 2 ? kCobbleSpecies : kBlockSpecies));
        }
    // The same seed makes the same stone; another seed another one.
    const ProcRockMesh a = generate_masonry_stone(MasonryStoneKind::RoughBlock, 42, 0.2f, 0.84f, true);
    const ProcRockMesh b = generate_masonry_stone(MasonryStoneKind::RoughBlock, 42, 0.2f, 0.84f, true);
    const ProcRockMesh c = generate_masonry_stone(MasonryStoneKind::RoughBlock, 43, 0.2f, 0.84f, true);
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    for (size_t i = 0; i < a.vertices.size(); ++i) ASSERT_EQ(a.vertices[i].position, b.vertices[i].position);
    EXPECT_TRUE(a.vertices.size() != c.vertices.size() || a.vertices[0].position != c.vertices[0].position);
    EXPECT_EQ(a.seed, 42u);
    // Kinds above 3 are crags.
    const ProcRockMesh seven = generate_masonry_stone(static_cast<MasonryStoneKind>(7), 42, 0.2f, 0.84f, true);
    const ProcRockMesh crag = generate_masonry_stone(MasonryStoneKind::Crag, 42, 0.2f, 0.84f, true);
    EXPECT_EQ(seven.vertices.size(), crag.vertices.size());
    EXPECT_EQ(seven.species, kCragSpecies);
}

}  // namespace
}  // namespace tw::procgen
