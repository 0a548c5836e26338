// Columns, arches, cave mouths and throats, sconces, cresset torches and
// chains: piece counts by tier, the flutes' zigzag and occlusion, the cave
// mouth's axis rule, the torch's shadow range, chain links, goldens.
#include "mesh_test_support.h"
#include "shared/collision/arena_box_builders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

namespace tw {
namespace {

using mesh_test::normal_of;
using mesh_test::pos_of;
using mesh_test::tube_verts;
using mesh_test::vertex_digest;
using procgen::MasonryStoneKind;

// Builds props into throwaway MeshBatch objects and checks what lands in the vertex buffer.
// Counting helpers give the expected sizes: small ones build a single stone or sconce and count
// it, and larger ones add those counts up for a column or an arch, so composite props such as cave
// mouths are checked as sums of their parts. Other tests index straight into the buffer, which
// makes the order in which pieces are emitted part of what is tested. The last test compares
// digests of whole props with stored values at tiers 0 and 2.
constexpr size_t kBevelOpen = 30, kBevelClosed = 36;  // a bevel block without and with its bottom
constexpr Vec3 kGrey{0.5f, 0.48f, 0.46f};

// Builds one stone in a scratch batch and returns its vertex count. The batch keeps its default
// detail tier, so callers that compare against batches at other tiers rely on a stone's count not
// changing with the tier.
size_t stone_verts(MasonryStoneKind kind, uint32_t variant) {
    MeshBatch b;
    b.add_masonry_stone(kind, Transform{}, {1, 1, 1}, kGrey, variant, 0.3f, 44.0f);
    return b.vertices.size();
}

// Adds up the pieces of one column. Each flute is one facet of 6 vertices in each of two stages,
// so 16 flutes give 2 * 6 * 16 = 192. Without the astragal the total is 60 + 192 + 72 = 324 plus
// two tubes of 16 sides. The flute count also sets the sides of one tube, so 24 flutes change two
// terms.
size_t column_verts(int flutes, bool astragal) {
    return 2 * kBevelOpen + tube_verts(16) + 2 * 6 * static_cast<size_t>(flutes) + (astragal ? tube_verts(16) : 0) +
           tube_verts(flutes) + 2 * kBevelClosed;
}

TEST(ColumnWithCapital, AtLeastSixteenFlutesAndTheAstragalOnlyOnTallColumnsAboveTierZero) {
    struct Case {
        int tier, segments;
        float half_height;
        int flutes;
        bool astragal;
    };
    // Segment requests below 16 are raised to 16, even a negative one, while 24 is kept. The third
    // case drops the astragal through its tier alone, the fourth through its height alone.
    for (const Case c : {Case{1, 8, 1.8f, 16, true}, Case{1, 24, 1.8f, 24, true}, Case{0, 8, 1.8f, 16, false},
                         Case{2, -3, 0.5f, 16, false}}) {
        MeshBatch b;
        b.detail_tier = c.tier;
        b.add_column_with_capital({1, 2, 3}, 0.4f, c.half_height, kGrey, c.segments, 0.0f);
        EXPECT_EQ(b.vertices.size(), column_verts(c.flutes, c.astragal)) << c.tier << " " << c.segments;
    }
}

TEST(ColumnWithCapital, FlutesZigzagWithTheirShadeAndOcclusion) {
    MeshBatch b;
    b.detail_tier = 0;
    const float r = 0.5f;
    // Standing the column on x = z = 0 lets the radius checks below use the hypotenuse of x and z
    // directly.
    b.add_column_with_capital({0, 2, 0}, r, 2.0f, kGrey, 16, 0.0f);
    // Skips the two open blocks and the 16-sided tube that are emitted before the flutes. A piece
    // added or moved ahead of the flutes shifts every index used below.
    const size_t first = 2 * kBevelOpen + tube_verts(16);
    // Per stage: even facets 44 + mean, odd 44 + 0.93 mean; shade 1.02 / 0.94.
    const float want[2][2] = {{44.0f + 0.94f, 44.0f + 0.94f * 0.93f}, {44.0f + 0.97f, 44.0f + 0.97f * 0.93f}};
    // The expected values come to 44.94 and 44.8742 for the first stage, then 44.97 and 44.9021
    // for the second. Checking facets 0 and 1 covers one even and one odd facet of each stage.
    for (int stage = 0; stage < 2; ++stage) {
        for (int k = 0; k < 2; ++k) {
            // Facets are stored stage by stage, 16 to a stage and 6 vertices each, so facet 1 of
            // stage 1 starts at first + (16 + 1) * 6 = first + 102.
            const GpuVertex& v = b.vertices[first + static_cast<size_t>(stage * 16 + k) * 6];
            EXPECT_FLOAT_EQ(v.col[3], want[stage][k]) << stage << " " << k;
            EXPECT_FLOAT_EQ(v.col[0], kGrey.x * (k == 0 ? 1.02f : 0.94f));
        }
    }
    // Facet 0's bottom: B1 (its end, radius 0.95 r) then B0 (its start, 1.02 r);
    // facet 1 starts low and ends high.
    const auto radius = [&](size_t i) { return std::hypot(b.vertices[i].pos[0], b.vertices[i].pos[2]); };
    EXPECT_NEAR(radius(first + 0), 0.95f * r, 1e-5f);
    EXPECT_NEAR(radius(first + 1), 1.02f * r, 1e-5f);
    EXPECT_NEAR(radius(first + 6), 1.02f * r, 1e-5f);
    EXPECT_NEAR(radius(first + 7), 0.95f * r, 1e-5f);
    // The even facet's normal turns 0.18 rad past its mid angle, with a slight lift.
    const Vec3 n = normal_of(b.vertices[first]);
    // Half of one facet's angle, as 16 facets each span a sixteenth of a turn. The 1.0016 below is
    // 1 + 0.04 squared, which normalises a unit horizontal direction lifted by 0.04.
    const float mid = kTwoPi / 32.0f;
    EXPECT_NEAR(n.x, std::cos(mid + 0.18f) / std::sqrt(1.0016f), 1e-5f);
    EXPECT_NEAR(n.z, std::sin(mid + 0.18f) / std::sqrt(1.0016f), 1e-5f);
    EXPECT_NEAR(n.y, 0.04f / std::sqrt(1.0016f), 1e-6f);
}

// Masonry stones of an arch, from the expected stone list.
size_t arch_verts(int per_side, bool backing, bool cap) {
    size_t n = 0;
    for (int k = 0; k < 2 * per_side; ++k) n += stone_verts(MasonryStoneKind::DressedBlock, 0);
    if (backing) n *= 2;
    // The keystone is added after the doubling because it has no backing stone.
    n += stone_verts(MasonryStoneKind::DressedBlock, 0);
    if (cap) n += stone_verts(MasonryStoneKind::RoughBlock, 0);
    return n;
}

TEST(GothicArch, StonesPerSideBackingStonesAndCrownCapByTier) {
    // Every dressed block of the bank has the same triangle count, whatever its variant.
    for (uint32_t v = 0; v < 6; ++v)
        ASSERT_EQ(stone_verts(MasonryStoneKind::DressedBlock, v), stone_verts(MasonryStoneKind::DressedBlock, 0));
    struct Case {
        int tier, segments, per_side;
        bool backing_and_cap;
    };
    // Tier 0 lays 3 stones per side although 8 are asked for, tier 1 raises 4 to 6, and tier 2
    // keeps 9.
    for (const Case c : {Case{0, 8, 3, false}, Case{1, 4, 6, true}, Case{2, 9, 9, true}}) {
        MeshBatch b;
        b.detail_tier = c.tier;
        b.add_gothic_arch({10, 0, 30}, 0.3f, 2.0f, 3.0f, 1.2f, 0.4f, 1.0f, kGrey, c.segments, 0.3f);
        EXPECT_EQ(b.vertices.size(), arch_verts(c.per_side, c.backing_and_cap, c.backing_and_cap)) << c.tier;
    }
}

TEST(GothicArch, TheKeystoneCrownsTheCurveTurnedByTheYaw) {
    MeshBatch b;
    // Tier 0 leaves out the crown cap, so the keystone is the last piece in the buffer and can be
    // read from the end.
    b.detail_tier = 0;
    const Vec3 base{4, 1, -2};
    const float yaw = 0.9f, spring = 3.0f, rise = 1.2f, thick = 0.4f;
    b.add_gothic_arch(base, yaw, 2.0f, spring, rise, thick, 1.0f, kGrey, 6, 0.0f);
    const size_t key = stone_verts(MasonryStoneKind::DressedBlock, 0);
    // The bounds start inverted so that the first vertex sets both. Their midpoint should lie at
    // height 1 + 3 + 1.2 + 0.056 = 5.256.
    Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (size_t i = b.vertices.size() - key; i < b.vertices.size(); ++i) {
        const Vec3 p = pos_of(b.vertices[i]);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    const Vec3 centre = (lo + hi) * 0.5f;
    EXPECT_NEAR(centre.y, base.y + spring + rise + 0.14f * thick, 0.05f);
    EXPECT_NEAR(centre.x, base.x, 0.05f);
    EXPECT_NEAR(centre.z, base.z, 0.05f);
    // The first stone of the left side sits at the left springing, across the yawed span.
    Vec3 first{};
    for (size_t i = 0; i < key; ++i) first += pos_of(b.vertices[i]) * (1.0f / static_cast<float>(key));
    // The arch's own x axis after the yaw, so a negative dot product means the left side whatever
    // the turn.
    const Vec3 across{std::cos(yaw), 0.0f, -std::sin(yaw)};
    EXPECT_LT(dot(first - base, across), -1.5f);
    EXPECT_LT(first.y - base.y, spring + 0.5f);
}

// One sconce on its own, for counting.
size_t sconce_verts() {
    MeshBatch b;
    b.add_crypt_sconce({0, 2, 0}, {0, 0, 1}, 0.5f, 91);
    return b.vertices.size();
}

TEST(HillsideCaveMouth, OnTheAxisOnlyFourSconcesElseArchColumnsAndThroat) {
    MeshBatch axis;
    // At x = 4.9 the mouth still counts as on the axis, while -5.1 below does not. The pair
    // brackets the limit from both signs of x.
    axis.add_hillside_cave_mouth({4.9f, 1, 20}, IslandBiome::Earth, 0.5f);
    EXPECT_EQ(axis.vertices.size(), 4 * sconce_verts());

    MeshBatch off;
    off.detail_tier = 1;
    off.add_hillside_cave_mouth({-5.1f, 1, 20}, IslandBiome::Earth, 0.5f);
    // The throat is built alone with the same position, time and tier, and with the Earth stone
    // colour, so its size can be used as one term of the sum.
    MeshBatch throat;
    throat.detail_tier = 1;
    throat.add_dogleg_cave_throat({-5.1f, 1, 20}, {0.3f, 0.28f, 0.24f}, 0.5f, true);
    const size_t columns = 2 * column_verts(16, true), arch = arch_verts(6, true, true);
    EXPECT_EQ(off.vertices.size(), columns + arch + throat.vertices.size() + 2 * sconce_verts());
    // The first column stands on the left in the Earth stone, its plinth 0.82 darker.
    EXPECT_FLOAT_EQ(off.vertices[0].col[0], 0.3f * 0.82f * 1.05f);
    EXPECT_LT(off.vertices[0].pos[0], -5.1f);

    // With the kit library the ruined arch replaces arch and columns.
    MeshBatch kit;
    kit.detail_tier = 1;
    mesh_test::allow_all_kits(kit);
    kit.add_hillside_cave_mouth({-5.1f, 1, 20}, IslandBiome::Earth, 0.5f);
    // The 3 is what the ruined arch adds under the test kits. Throat and sconces stay as they
    // were.
    EXPECT_EQ(kit.vertices.size(), 3 + throat.vertices.size() + 2 * sconce_verts());
}

TEST(DoglegCaveThroat, RockWallsOnlyWithSolidWallsAndLeftToTheCaveSurface) {
    const Vec3 mouth{8, 0.5f, 12}, colour{0.31f, 0.3f, 0.33f};
    MeshBatch solid, open;
    solid.add_dogleg_cave_throat(mouth, colour, 0.0f, true);
    open.add_dogleg_cave_throat(mouth, colour, 0.0f, false);
    std::vector<ArenaBox> boxes;
    append_dogleg_throat_boxes(boxes, mouth, colour * 0.86f, false, true, false);
    size_t crags = 0;
    // Solid walls add one crag per collision box. Each is counted with its own variant, 1510 plus
    // the box index, so the sum holds even if crag variants differ in size.
    for (size_t i = 0; i < boxes.size(); ++i) crags += stone_verts(MasonryStoneKind::Crag, 1510 + static_cast<uint32_t>(i));
    EXPECT_EQ(solid.vertices.size(), open.vertices.size() + crags);
    // Three stations: two columns, an arch and a sconce each.
    EXPECT_EQ(open.vertices.size(), 3 * (2 * column_verts(16, false) + arch_verts(3, false, false) + sconce_verts()));

    // A cave mouth leaves the rock to an active cave surface.
    MeshBatch with_cave, without;
    with_cave.cave_surface_active = true;
    // x = 9 is off the axis, where the mouth builds a throat. On the axis both batches would hold
    // only sconces and the comparison could not succeed.
    with_cave.add_hillside_cave_mouth({9, 0, 0}, IslandBiome::Wind, 0.0f);
    without.add_hillside_cave_mouth({9, 0, 0}, IslandBiome::Wind, 0.0f);
    EXPECT_GT(without.vertices.size(), with_cave.vertices.size());
    // The last station lies on the turned leg: its sconce is well to +x of the mouth.
    const Vec3 last = pos_of(open.vertices.back());
    EXPECT_GT(last.x, mouth.x + 1.0f);
    EXPECT_LT(last.z, mouth.z - 8.0f);
}

TEST(CressetTorch, IsOneSunShadowOnlyRangeAndRestoresTheOpenFlags) {
    MeshBatch b;
    b.record_shadow_ranges = 1;
    b.open_late_surface = 1;
    // This box opens a first shadow range with the late surface flag set, and its 36 vertices fix
    // where the torch's range must start.
    b.add_box(Transform{}, {1, 1, 1}, kGrey, false, 44.5f);
    b.add_cresset_torch({3, 0, 4}, 1.0f, 5);
    ASSERT_EQ(b.shadow_ranges.size(), 2u);
    const ShadowDrawRange& torch = b.shadow_ranges[1];
    EXPECT_EQ(torch.first_vertex, 36);
    EXPECT_EQ(torch.vertex_count, static_cast<int32_t>(b.vertices.size()) - 36);
    // The torch's range must not inherit the caller's late surface flag, yet the flag has to be
    // back at 1 afterwards so that later pieces are recorded as before.
    EXPECT_EQ(torch.late_surface, 0);
    EXPECT_EQ(torch.sun_shadow_only, 1);
    EXPECT_EQ(b.open_late_surface, 1);
    EXPECT_EQ(b.open_sun_shadow_only, 0);
    // Pieces: three legs, pole, binding, two rings, six staves, embers, flame.
    MeshBatch scratch;
    // Embers and flame are built separately and counted, with the flame given the torch's seed of
    // 5. The other terms are plain tube counts.
    scratch.add_ember_mound({}, 0.1f, 0.1f, {1, 1, 1}, 7);
    scratch.add_flame_cluster({}, 1.0f, 1.0f, 5);
    const size_t want = 3 * tube_verts(6) + 2 * tube_verts(8) + tube_verts(8) + tube_verts(10) + 6 * tube_verts(5) +
                        scratch.vertices.size();
    EXPECT_EQ(b.vertices.size() - 36, want);
    // The first leg leaves the foot at heading 0.5 x seed.
    EXPECT_NEAR(b.vertices[36].pos[1], 0.0f, 0.05f);
}

TEST(HangingChain, LinksByTierSagAndMaterials) {
    struct Case {
        int tier, links;
        std::vector<float> materials;
    };
    // Tier 0 picks its own link count: 1 becomes 3 and 8 becomes 4, while tier 1 lays the number
    // asked for. Zero or negative requests leave the batch empty. The first and last links carry
    // 2.92 and those between carry 302.92.
    const std::initializer_list<Case> cases = {
        {1, 1, {2.92f}},
        {0, 1, {2.92f, 302.92f, 2.92f}},
        {0, 8, {2.92f, 302.92f, 302.92f, 2.92f}},
        {1, 4, {2.92f, 302.92f, 302.92f, 2.92f}},
        {1, 0, {}},
        {1, -2, {}},
    };
    const Vec3 a{0, 3, 0}, b{4, 3, 0};
    for (const Case& c : cases) {
        MeshBatch m;
        m.detail_tier = c.tier;
        m.add_hanging_chain(a, b, c.links, kGrey);
        ASSERT_EQ(m.vertices.size(), c.materials.size() * mesh_test::kBoxVerts) << c.tier << " " << c.links;
        for (size_t k = 0; k < c.materials.size(); ++k)
            EXPECT_FLOAT_EQ(m.vertices[k * mesh_test::kBoxVerts].col[3], c.materials[k]);
    }
    // One link hangs at the midpoint, sagged by min(0.22 |b - a|, 0.45).
    MeshBatch one;
    one.detail_tier = 1;
    one.add_hanging_chain(a, b, 1, kGrey);
    Vec3 centre{};
    // Averaging with 1/36 gives the box centre only because the batch holds exactly one link of 36
    // vertices.
    for (const GpuVertex& v : one.vertices) centre += pos_of(v) * (1.0f / 36.0f);
    EXPECT_NEAR(centre.x, 2.0f, 1e-4f);
    EXPECT_NEAR(centre.y, 3.0f - 0.45f, 1e-4f);
    MeshBatch short_chain;
    short_chain.detail_tier = 1;
    short_chain.add_hanging_chain(a, {1, 3, 0}, 1, kGrey);
    centre = {};
    for (const GpuVertex& v : short_chain.vertices) centre += pos_of(v) * (1.0f / 36.0f);
    EXPECT_NEAR(centre.y, 3.0f - 0.22f, 1e-4f);
}

TEST(ArchitecturalProps, Goldens) {
    // Each digest gets a fresh batch, so no geometry or state carries over between props or tiers.
    const auto digest = [](int tier, auto&& build) {
        MeshBatch b;
        b.detail_tier = tier;
        build(b);
        return vertex_digest(b.vertices);
    };
    struct Golden {
        const char* name;
        uint64_t tier0, tier2;
    };
    const auto column = [](MeshBatch& b) { b.add_column_with_capital({1.5f, 2.0f, -3.0f}, 0.45f, 1.7f, kGrey, 12, 0.0f); };
    const auto arch = [](MeshBatch& b) { b.add_gothic_arch({3, 0.5f, 7}, 0.6f, 2.1f, 3.1f, 1.2f, 0.45f, 1.1f, kGrey, 7, 0.4f); };
    // x = -12 takes the branch with the throat, while x = 2 in the next line takes the branch with
    // sconces alone.
    const auto mouth = [](MeshBatch& b) { b.add_hillside_cave_mouth({-12, 2, 30}, IslandBiome::Fire, 1.25f); };
    const auto axis = [](MeshBatch& b) { b.add_hillside_cave_mouth({2, 2, 30}, IslandBiome::Aether, 1.25f); };
    const auto torch = [](MeshBatch& b) { b.add_cresset_torch({4, 0.2f, -6}, 2.5f, 7); };
    const auto chain = [](MeshBatch& b) { b.add_hanging_chain({0, 3, 0}, {2.5f, 2.6f, 1.0f}, 9, kGrey); };
    const Golden goldens[] = {
        {"column", digest(0, column), digest(2, column)}, {"arch", digest(0, arch), digest(2, arch)},
        {"mouth", digest(0, mouth), digest(2, mouth)},    {"axis", digest(0, axis), digest(2, axis)},
        {"torch", digest(0, torch), digest(2, torch)},    {"chain", digest(0, chain), digest(2, chain)},
    };
    // Rows follow the order of goldens and columns are tier 0, then tier 2; a new prop needs its
    // row at the same index. The axis and torch rows repeat one value because those two props do
    // not change between these tiers.
    const uint64_t want[][2] = {
        {0x38918216d18ff2a5, 0xf949b0bf0d7af899}, {0x5ef3aa05f5b5363d, 0x32d2f7d957fe23c7},
        {0x1fc75dfcf27072ad, 0x735b46d2e65082d3}, {0x4f0f17871c211a99, 0x4f0f17871c211a99},
        {0x5136d0700bdbfdd9, 0x5136d0700bdbfdd9}, {0x29acfabf8996ddb1, 0xf38b7720f2d95685},
    };
    for (size_t i = 0; i < std::size(goldens); ++i) {
        EXPECT_EQ(goldens[i].tier0, want[i][0]) << goldens[i].name << std::hex << " 0x" << goldens[i].tier0;
        EXPECT_EQ(goldens[i].tier2, want[i][1]) << goldens[i].name << std::hex << " 0x" << goldens[i].tier2;
    }
}

}  // namespace
}  // namespace tw
