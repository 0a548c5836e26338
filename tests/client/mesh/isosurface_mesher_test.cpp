/*
 * Tests the marching cubes mesher from its tables to finished meshes, along with value noise and
 * stone moss. A field is negative in air and rock from 0 up; cover_box lists the blocks to visit,
 * and march_sparse_blocks samples each one, cuts its cells by table and probes the field again for
 * normals. Triangles come out as unwelded triples, so closure and winding are judged by matching
 * positions. The block edge given to cover_box has to equal cell size times cells per block, or
 * the list and the march would place blocks differently.
 */
#include "client/mesh/underground/isosurface_mesher.h"

#include "mesh_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <algorithm>
#include <map>
#include <tuple>

namespace tw {
namespace {

using mesh_test::cave_digest;

using namespace cave_mesher;


Vec3 grey(const Vec3&, const Vec3&) { return {0.5f, 0.5f, 0.5f}; }

// An air bubble of radius r around c in rock (negative inside).
struct Bubble {
    Vec3 c{};
    float r = 3.0f;
    float operator()(const Vec3& p) const { return length(p - c) - r; }
};

// Meshes one whole bubble. The padding of one cell beyond the radius keeps the surface inside the
// covered blocks; if it ran out of them, the mesh would end in a rim and fail the closure test.
CaveMesh bubble_mesh(const Bubble& f, float cell, int n) {
    SparseBlockSet set;
    const Vec3 pad{f.r + cell, f.r + cell, f.r + cell};
    EXPECT_TRUE(cover_box(set, f.c - pad, f.c + pad, cell * static_cast<float>(n)));
    CaveMesh m;
    march_sparse_blocks(set.blocks, cell, n, f, grey, m);
    return m;
}

TEST(MarchingTables, EveryRowCutsExactlyItsEdgesInAtMostFiveTriangles) {
    for (int c = 0; c < 256; ++c) {
        uint32_t want = 0;
        for (int e = 0; e < 12; ++e) {
            // An edge is cut when its two corners differ. For c = 1 only corner 0 is set, so the
            // cut edges are the three that meet there.
            const bool a = (c >> kEdgeCorners[e][0]) & 1, b = (c >> kEdgeCorners[e][1]) & 1;
            if (a != b) want |= 1u << e;
        }
        ASSERT_EQ(kEdgeTable[c], want) << c;
        uint32_t used = 0;
        int k = 0;
        // Stops at the first negative entry. Five triangles take 15 of the 16 places, so a k of at
        // most 15 means the row still has its end mark.
        for (; k < 16 && kTriTable[c][k] >= 0; ++k) used |= 1u << kTriTable[c][k];
        EXPECT_EQ(k % 3, 0) << c;
        EXPECT_LE(k, 15) << c;
        EXPECT_EQ(used, want) << c;
    }
}

// Each row's triangles are proper (three different edges) and close up
// inside the cell: the sides used by one triangle only run across a cube
// face, and every cut edge ends exactly two of them, so the row's surface
// meets the face's cut segment with no gap and no flap.
TEST(MarchingTables, EveryRowIsProperAndClosesOnTheCubeFaces) {
    auto share_face = [](int e1, int e2) {
        const int corners[4] = {kEdgeCorners[e1][0], kEdgeCorners[e1][1], kEdgeCorners[e2][0], kEdgeCorners[e2][1]};
        for (int axis = 0; axis < 3; ++axis) {
            auto coord = [&](int c) {
                const Vec3& o = kCornerOffsets[c];
                return axis == 0 ? o.x : (axis == 1 ? o.y : o.z);
            };
            bool same = true;
            for (int k = 1; k < 4; ++k) same = same && coord(corners[k]) == coord(corners[0]);
            if (same) return true;
        }
        return false;
    };
    for (int c = 0; c < 256; ++c) {
        // Counts how often a triangle side joins each pair of cut edges. minmax drops the
        // direction, so a side met from both its triangles lands on one key.
        std::map<std::pair<int, int>, int> sides;
        for (int k = 0; k + 2 < 16 && kTriTable[c][k] >= 0; k += 3) {
            const int t[3] = {kTriTable[c][k], kTriTable[c][k + 1], kTriTable[c][k + 2]};
            ASSERT_TRUE(t[0] != t[1] && t[1] != t[2] && t[0] != t[2]) << "case " << c << " triangle " << k / 3;
            for (int i = 0; i < 3; ++i) ++sides[std::minmax(t[i], t[(i + 1) % 3])];
        }
        int ends[12] = {};
        for (const auto& [side, uses] : sides) {
            ASSERT_LE(uses, 2) << "case " << c;
            // A side used twice lies between two triangles of this cell; a side used once is left
            // open for the neighbouring cell to meet.
            if (uses == 2) continue;
            EXPECT_TRUE(share_face(side.first, side.second)) << "case " << c << " side " << side.first << "-" << side.second;
            ++ends[side.first];
            ++ends[side.second];
        }
        // A lone triangle shows the rule: its three sides are each used once, and each of its cut
        // edges ends two of them.
        for (int e = 0; e < 12; ++e)
            EXPECT_EQ(ends[e], (kEdgeTable[c] >> e) & 1u ? 2 : 0) << "case " << c << " edge " << e;
    }
}

// Positions of unwelded vertices that meet in one point differ at most by
// rounding, so edges are matched on a fine grid.
using Key = std::tuple<long, long, long>;
Key quant(const Vec3& p) {
    return {std::lround(p.x * 2048.0f), std::lround(p.y * 2048.0f), std::lround(p.z * 2048.0f)};
}

// Closed: every edge between two distinct points is shared by exactly two
// triangles. Returns the edges that are not.
int open_edges(const CaveMesh& m) {
    std::map<std::pair<Key, Key>, int> edges;
    for (size_t i = 0; i < m.vertices.size(); ++i) {
        const Key a = quant(m.vertices[i].pos), b = quant(m.vertices[i % 3 == 2 ? i - 2 : i + 1].pos);
        // A side shorter than the grid step collapses to one key and is left out, having no two
        // distinct ends to match.
        if (a != b) ++edges[std::minmax(a, b)];
    }
    int open = 0;
    for (const auto& [e, count] : edges) open += count != 2;
    return open;
}

// Consistently wound: no directed edge is met twice.
int twice_directed(const CaveMesh& m) {
    std::map<std::pair<Key, Key>, int> directed;
    // Raised only at the second meeting of a directed edge, so a third does not count again.
    // Triangles wound alike run along their shared edge in opposite directions, which uses each
    // direction once.
    int twice = 0;
    for (size_t i = 0; i < m.vertices.size(); ++i)
        twice += ++directed[{quant(m.vertices[i].pos), quant(m.vertices[i % 3 == 2 ? i - 2 : i + 1].pos)}] == 2;
    return twice;
}

TEST(SparseMarch, ABubbleIsClosedOrientedAndOnItsSurface) {
    const Bubble f{{0.3f, -0.2f, 0.45f}, 3.1f};
    // Block edges of 1.5 and 2.0 put the seams between blocks in different places on the same
    // bubble, so closure is tested across them too.
    for (int n : {3, 4}) {
        const CaveMesh m = bubble_mesh(f, 0.5f, n);
        ASSERT_FALSE(m.vertices.empty());
        ASSERT_EQ(m.vertices.size() % 3, 0u);
        for (size_t t = 0; t < m.vertices.size() / 3; ++t) {
            const CaveVertex* v = &m.vertices[3 * t];
            const Vec3 face = cross(v[1].pos - v[0].pos, v[2].pos - v[0].pos);
            for (int c = 0; c < 3; ++c) {
                // Cut points are interpolated linearly along cell edges, so they miss the curved
                // shell slightly; 0.05 is a tenth of a cell.
                EXPECT_NEAR(length(v[c].pos - f.c), f.r, 0.05f);
                // Normals point into the air, towards the centre, and agree
                // with the winding.
                EXPECT_GT(dot(v[c].normal, f.c - v[c].pos), 0.0f);
                EXPECT_GT(dot(face, v[c].normal), 0.0f);
                EXPECT_NEAR(length(v[c].normal), 1.0f, 1e-5f);
            }
        }
        EXPECT_EQ(open_edges(m), 0) << n;
        EXPECT_EQ(twice_directed(m), 0) << n;
    }
}

TEST(SparseMarch, EmptyAndOneSignedBlocksYieldNothingAfterTheirSamples) {
    int calls = 0;
    const auto rock = [&](const Vec3&) { ++calls; return 1.0f; };
    const auto zero = [&](const Vec3&) { ++calls; return 0.0f; };  // exactly 0 is rock
    const auto air = [&](const Vec3&) { ++calls; return -1.0f; };
    CaveMesh m;
    march_sparse_blocks({}, 0.5f, 4, rock, grey, m);
    EXPECT_EQ(calls, 0);
    const std::vector<BlockIndex> two = {{0, 0, 0}, {-1, 2, 5}};
    march_sparse_blocks(two, 0.5f, 4, rock, grey, m);
    march_sparse_blocks(two, 0.5f, 4, zero, grey, m);
    march_sparse_blocks(two, 0.5f, 4, air, grey, m);
    EXPECT_TRUE(m.vertices.empty());
    // Three fields over two blocks of 5 * 5 * 5 points make 750 calls. Blocks do not share
    // samples, and a single probe for a normal would add to the count.
    EXPECT_EQ(calls, 3 * 2 * 125);  // (n+1)^3 samples a block and nothing more
}

TEST(SparseMarch, RefusesBadCellsBeforeSampling) {
    int calls = 0;
    const Bubble b{};
    const auto f = [&](const Vec3& p) { ++calls; return b(p); };
    CaveMesh m;
    const std::vector<BlockIndex> one = {{0, 0, 0}};
    for (float cell : {0.0f, -1.0f, NAN, INFINITY}) march_sparse_blocks(one, cell, 4, f, grey, m);
    for (int n : {0, -3, kMaxCellsPerBlock + 1}) march_sparse_blocks(one, 0.5f, n, f, grey, m);
    EXPECT_EQ(calls, 0);
    // The limit itself is allowed. The block starts at the origin, the bubble's centre, so part of
    // the shell lies inside it.
    march_sparse_blocks(one, 1.0f, kMaxCellsPerBlock, f, grey, m);
    EXPECT_FALSE(m.vertices.empty());
}

// A plane across x: open below x = 0.25, the given value beyond. Cells of 0.5.
TEST(SparseMarch, ZeroIsRockFlatEdgesTakeTheMidpointAndFlatFieldsLookUp) {
    struct Case {
        const char* name;
        float open, beyond;
        float want_x;
    };
    // The lattice points are 0, 0.5 and 1, so the step falls between the first two. Interpolation
    // gives 0.5 * 1 / (1 + 0) = 0.5 for the first case and 0.5 * 1 / (1 + 3) = 0.125 for the last.
    // The second would come to 0.083 that way, but ends this close take the midpoint and avoid
    // dividing by a tiny difference.
    const Case cases[] = {
        {"zero beyond is rock", -1.0f, 0.0f, 0.5f},
        {"near-equal ends take the midpoint", -1e-7f, 5e-7f, 0.25f},
        {"interpolated", -1.0f, 3.0f, 0.125f},
    };
    for (const Case& c : cases) {
        const auto f = [&](const Vec3& p) { return p.x < 0.25f ? c.open : c.beyond; };
        CaveMesh m;
        march_sparse_blocks({{0, 0, 0}}, 0.5f, 2, f, grey, m);
        ASSERT_FALSE(m.vertices.empty()) << c.name;
        for (const CaveVertex& v : m.vertices) {
            // At x = 0.5 the probes sit at 0.275 and 0.725 and both read 0, so the gradient
            // vanishes and has no direction; the normal then has to be straight up.
            EXPECT_EQ(v.pos.x, c.want_x) << c.name;
            // Probes at x +- 0.225 both land on one side of the step only
            // where the vertex sits away from it; the flat case looks up.
            if (c.want_x == 0.5f) EXPECT_EQ(v.normal, (Vec3{0, 1, 0})) << c.name;
        }
    }
}

// The gradient probes of a vertex come in the order +x, -x, +y, -y, +z, -z,
// after the block's lattice and before any colouring.
TEST(SparseMarch, GradientProbesRunPlusMinusXThenYThenZ) {
    std::vector<Vec3> probes;
    const auto field = [&probes](const Vec3& p) {
        probes.push_back(p);
        return p.y - 0.37f;  // open below a level plane
    };
    const float cell = 1.0f, h = 0.45f * cell;
    const int n = 2;
    CaveMesh m;
    march_sparse_blocks(std::vector<BlockIndex>{{0, 0, 0}}, cell, n, field, grey, m);
    const size_t lattice = size_t(n + 1) * (n + 1) * (n + 1);
    ASSERT_GE(probes.size(), lattice + 6);
    // With n = 2 the lattice takes 27 samples, so the first vertex's probes are entries 27 to 32,
    // which the assertion above guarantees to exist.
    const Vec3* g = probes.data() + lattice;
    const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int a = 0; a < 3; ++a) {
        // Plus probe less minus probe is 2 * 0.45 = 0.9 along axis a; a swapped pair would show as
        // -0.9.
        const Vec3 d = g[2 * a] - g[2 * a + 1];
        EXPECT_NEAR(d.x, 2 * h * axes[a].x, 1e-5f) << a;
        EXPECT_NEAR(d.y, 2 * h * axes[a].y, 1e-5f) << a;
        EXPECT_NEAR(d.z, 2 * h * axes[a].z, 1e-5f) << a;
    }
}

TEST(SparseMarch, ShadeStaysInItsRangeAtTheDefiningPoints) {
    // Shade is a facing factor times an openness factor that starts at 0.34. Open and facing up
    // gives 1, shut and facing down 0.6 * 0.34 = 0.204. The near probe carries 0.55 of the
    // openness, so half open it adds 0.66 * 0.275.
    EXPECT_FLOAT_EQ(vertex_shade({0, 1, 0}, -5.0f, -5.0f), 1.0f);
    EXPECT_FLOAT_EQ(vertex_shade({0, -1, 0}, 2.0f, 2.0f), 0.204f);
    EXPECT_FLOAT_EQ(vertex_shade({0, 0, 1}, 0.0f, 0.0f), 0.86f * 0.34f);
    // Halfway open on the near probe only.
    EXPECT_FLOAT_EQ(vertex_shade({0, 1, 0}, -0.18f, 1.0f), 1.0f * (0.34f + 0.66f * 0.275f));
}

TEST(SparseMarch, ListOrderFixesTheOutputAndADoubleListingMarchesTwice) {
    const Bubble f{{0, 0, 0}, 1.3f};
    SparseBlockSet set;
    ASSERT_TRUE(cover_box(set, {-2, -2, -2}, {2, 2, 2}, 2.0f));
    CaveMesh once, twice;
    march_sparse_blocks(set.blocks, 0.5f, 4, f, grey, once);
    std::vector<BlockIndex> doubled = set.blocks;
    doubled.insert(doubled.end(), set.blocks.begin(), set.blocks.end());
    march_sparse_blocks(doubled, 0.5f, 4, f, grey, twice);
    ASSERT_EQ(twice.vertices.size(), 2 * once.vertices.size());
    // The second half has to match byte for byte, so a block's triangles depend on its index and
    // not on what the mesh already holds.
    EXPECT_EQ(std::memcmp(twice.vertices.data() + once.vertices.size(), once.vertices.data(),
                          once.vertices.size() * sizeof(CaveVertex)),
              0);
}

TEST(SparseMarch, NoisyBubbleGolden) {
    // The noise runs from 0 to 1, so the surface lies between 1.8 and 2.6 from the origin, well
    // inside the covered box.
    const auto field = [](const Vec3& p) { return length(p) - 2.6f + 0.8f * vnoise3(p * 0.7f, 99); };
    const auto colour = [](const Vec3& p, const Vec3& n) {
        const float moss = procgen::compute_stone_moss_blend(n, p, 0.3f, 1.0f);
        return Vec3{0.3f + moss, 0.25f, 0.2f};
    };
    SparseBlockSet set;
    ASSERT_TRUE(cover_box(set, {-4, -4, -4}, {4, 4, 4}, 1.5f));
    CaveMesh a, b;
    march_sparse_blocks(set.blocks, 0.5f, 3, field, colour, a);
    march_sparse_blocks(set.blocks, 0.5f, 3, field, colour, b);
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    EXPECT_EQ(cave_digest(a), cave_digest(b));
    EXPECT_EQ(a.vertices.size(), 2277u);
    EXPECT_EQ(cave_digest(a), 11149004841813538911ull);
}

TEST(SparseBlocks, KeysPackTwentyBitsAroundTheOffset) {
    // Each index is stored with 32768 added so that negatives fit: -32768 becomes 0, -1 becomes
    // 32767 and 1 becomes 32769.
    EXPECT_EQ(block_key(0, 0, 0), (32768ull << 40) | (32768ull << 20) | 32768ull);
    EXPECT_EQ(block_key(-32768, 1, -1), (0ull << 40) | (32769ull << 20) | 32767ull);
    EXPECT_NE(block_key(1, 0, 0), block_key(0, 1, 0));
}

TEST(SparseBlocks, CoverVisitsZOuterXInnerOnceEachAndRefusesWhole) {
    SparseBlockSet set;
    // x from -0.5 to 1.0 takes blocks -1, 0 and 1, since an upper bound exactly on an edge
    // includes the block beyond it. With z 0 and 1 that makes 3 * 1 * 2 = 6.
    ASSERT_TRUE(cover_box(set, {-0.5f, 0.0f, 0.0f}, {1.0f, 0.5f, 1.0f}, 1.0f));
    const std::vector<BlockIndex> want = {{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {-1, 0, 1}, {0, 0, 1}, {1, 0, 1}};
    EXPECT_EQ(set.blocks, want);
    ASSERT_TRUE(cover_box(set, {0.2f, 0.2f, 0.2f}, {1.5f, 1.5f, 0.5f}, 1.0f));  // two new: (0,1,0), (1,1,0)
    EXPECT_EQ(set.blocks.size(), 8u);
    EXPECT_EQ(set.blocks[6], (BlockIndex{0, 1, 0}));
    EXPECT_TRUE(cover_box(set, {2, 2, 2}, {1, 3, 3}, 1.0f));  // inverted: nothing
    EXPECT_EQ(set.blocks.size(), 8u);
    struct Bad {
        const char* name;
        Vec3 lo, hi;
        float edge;
    };
    // A refusal has to come before the first insertion, not part way through. The last box would
    // need 1001 blocks a side, about a billion in all.
    for (const Bad& b : {Bad{"nan", {NAN, 0, 0}, {1, 1, 1}, 1.0f}, Bad{"inf edge", {0, 0, 0}, {1, 1, 1}, INFINITY},
                         Bad{"zero edge", {0, 0, 0}, {1, 1, 1}, 0.0f},
                         Bad{"index range", {0, 0, 0}, {1e6f, 1, 1}, 1.0f},
                         Bad{"too many blocks", {0, 0, 0}, {1000, 1000, 1000}, 1.0f}}) {
        EXPECT_FALSE(cover_box(set, b.lo, b.hi, b.edge)) << b.name;
        EXPECT_EQ(set.blocks.size(), 8u) << b.name;
        // Keys are checked as well as blocks, because a key left without its block would make a
        // later call skip that block.
        EXPECT_EQ(set.keys.size(), 8u) << b.name;
    }
}

TEST(ValueNoise, CornersAreTheHashAndTheBlendIsContinuous) {
    EXPECT_EQ(vnoise_corner(1, 2, 3, 5), 35573.0f / 65535.0f);
    EXPECT_EQ(vnoise_corner(-1, 0, 7, 0x1234), 39929.0f / 65535.0f);  // -1 read as 0xFFFFFFFF
    EXPECT_EQ(vnoise3({1, 2, 3}, 5), vnoise_corner(1, 2, 3, 5));
    EXPECT_EQ(vnoise3({-1, 0, 7}, 0x1234), vnoise_corner(-1, 0, 7, 0x1234));
    // Each x is a lattice line where one cell's blend hands over to the next. At -3, truncating
    // towards zero instead of flooring would pick the wrong cell.
    for (float x : {-3.0f, 0.0f, 1.0f, 17.0f}) {
        const Vec3 a{x - 1e-4f, 0.37f, -2.6f}, b{x + 1e-4f, 0.37f, -2.6f};
        EXPECT_NEAR(vnoise3(a, 77), vnoise3(b, 77), 1e-3f) << x;
    }
    for (int i = 0; i < 200; ++i) {
        const float v = vnoise3({i * 0.37f - 30.0f, i * 0.11f, -i * 0.53f}, 9);
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
    }
}

TEST(StoneMoss, CoverageAtItsDefiningPoints) {
    struct Case {
        const char* name;
        Vec3 normal, pos;
        float dryness, amount, want;
    };
    // The first two cases reach 0 differently: almost no amount on a level top, and a
    // near-vertical wall at full amount. The last asks for 9 and is held at 0.92.
    const Case cases[] = {
        {"no amount", {0, 1, 0}, {0, 20, 0}, 1.0f, 1e-4f, 0.0f},
        {"steep wall", {0.999f, 0.04f, 0}, {0, 20, 0}, 0.0f, 1.0f, 0.0f},
        {"dry top, high", {0, 1, 0}, {0, 20, 0}, 1.0f, 1.0f, 0.69858501f},
        {"dry top, low gets 38% more", {0, 1, 0}, {0, 0, 0}, 1.0f, 1.0f, 0.849528f},
        {"wet ledge", {0, 0.3f, 0}, {1, 2, 3}, 0.0f, 0.5f, 0.17716488f},
        {"capped", {0, 1, 0}, {0, 0, 0}, 0.0f, 9.0f, 0.92f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(procgen::compute_stone_moss_blend(c.normal, c.pos, c.dryness, c.amount), c.want, 2e-6f) << c.name;
}

}  // namespace
}  // namespace tw
