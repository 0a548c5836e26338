// The gnarled tree and placed world props: the kit route's choice, phase
// and filter test, the procedural tree's pieces, object frame and leaf
// cards, each prop kind's fallback, the stone tint and variant, goldens.
#include "mesh_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tw {
namespace {

using mesh_test::local_of;
using mesh_test::normal_of;
using mesh_test::pos_of;
using mesh_test::tube_verts;
using mesh_test::vertex_digest;
using procgen::MasonryStoneKind;

// Which kit got the single instance, and its phase (-1 when none or many).
struct KitPick {
    int kit = -1;
    float phase = 0.0f;
};
// The loop keeps the last kit that has an instance, which is unambiguous only when the total is
// one. Any other total returns the default, so a tree drawn twice fails as clearly as one not
// drawn. The fourth tint component carries the phase.
KitPick only_instance(const InstanceBatch& ib) {
    KitPick pick;
    size_t total = 0;
    for (size_t k = 0; k < ib.per_kit.size(); ++k) {
        total += ib.per_kit[k].size();
        if (!ib.per_kit[k].empty()) pick = {static_cast<int>(k), ib.per_kit[k][0].tint[3]};
    }
    return total == 1 ? pick : KitPick{};
}

TEST(GnarledTree, KitRouteChoosesByLeafinessAndSeedWithItsPhase) {
    struct Case {
        int seed;
        bool leafy;
        int kit;
        float phase;
    };
    // The leafless rows take kit 0. Among the leafy rows, seeds 0, 3 and -3 take kit 2 and seeds
    // 4, -4, 5 and -5 take kit 1. The phase is 0.7 times the seed and keeps its sign, so seed -4
    // gives -2.8.
    for (const Case c : {Case{4, true, 1, 2.8f}, Case{3, true, 2, 2.1f}, Case{-4, true, 1, -2.8f},
                         Case{-3, true, 2, -2.1f}, Case{5, true, 1, 3.5f}, Case{-5, true, 1, -3.5f}, Case{0, true, 2, 0.0f}, Case{4, false, 0, 2.8f},
                         Case{3, false, 0, 2.1f}}) {
        MeshBatch b;
        InstanceBatch ib;
        mesh_test::allow_all_kits(b);
        b.instance_batch = &ib;
        b.add_gnarled_tree({1, 2, 3}, 1.5f, c.seed, c.leafy);
        const KitPick pick = only_instance(ib);
        EXPECT_EQ(pick.kit, c.kit) << c.seed << " " << c.leafy;
        EXPECT_FLOAT_EQ(pick.phase, c.phase) << c.seed;
        // With an instance batch set the kit becomes an instance, so no triangles may be written
        // as well, or the tree would appear twice.
        EXPECT_TRUE(b.vertices.empty());
    }
    // Without an instance batch the kit's triangles, scaled and turned.
    MeshBatch b;
    mesh_test::allow_all_kits(b);
    b.add_gnarled_tree({1, 2, 3}, 2.0f, 0, false);
    ASSERT_EQ(b.vertices.size(), 3u);
    // The foot's y of 2 plus the scale 2 times the kit vertex's height of 1 gives 4.
    EXPECT_EQ(pos_of(b.vertices[2]), (Vec3{1, 4, 3}));
}

TEST(PlacedWorldProps, KitRouteTakesTheRecordAsItStandsAndBothRoutesTestTheFilter) {
    PlacedWorldProp p;
    p.kind = WorldKitId::RockSeaStack;
    p.pos = {5, 1, -2};
    p.scale = {1, 2, 3};
    p.tint = {0.5f, 0.6f, 0.7f};
    // Passed through unchanged as the instance's phase, unlike the gnarled tree, which derives its
    // phase from a seed.
    p.variation = 0.625f;
    MeshBatch b;
    InstanceBatch ib;
    mesh_test::allow_all_kits(b);
    b.instance_batch = &ib;
    b.emit_placed_world_prop(p);
    const KitPick pick = only_instance(ib);
    EXPECT_EQ(pick.kit, 30);
    EXPECT_EQ(pick.phase, 0.625f);
    EXPECT_EQ(ib.per_kit[30][0].tint[1], 0.6f);

    // A filter that rejects the current class: no instance, no kit mesh.
    for (const bool instanced : {true, false}) {
        MeshBatch f;
        InstanceBatch fib;
        mesh_test::allow_all_kits(f);
        if (instanced) f.instance_batch = &fib;
        // The props are drawn outside any dynamic scope, so this filter has to reject them on both
        // the instanced and the triangle route.
        f.filter_mode = static_cast<uint8_t>(MeshFilterMode::DynamicOnly);
        f.emit_placed_world_prop(p);
        f.add_gnarled_tree({0, 0, 0}, 1.0f, 4, true);
        EXPECT_EQ(only_instance(fib).kit, -1);
        // Needed besides the check above, because only_instance also returns -1 when there are
        // several instances.
        for (const auto& list : fib.per_kit) EXPECT_TRUE(list.empty());
        EXPECT_TRUE(f.vertices.empty());
    }
}

// Five roots and five branches of two tubes each, around a trunk of five tubes. The leaves are 5
// branches times 9 leaves times 8 triangles, which makes 360.
size_t tree_verts(bool leafy) {
    const size_t roots = 5 * (tube_verts(6) + tube_verts(5));
    const size_t trunk = 2 * tube_verts(8) + 3 * tube_verts(7);
    const size_t branches = 5 * (tube_verts(6) + tube_verts(5));
    return roots + trunk + branches + (leafy ? 360 * 3 : 0);
}

TEST(GnarledTree, ProceduralPiecesAndDoubleSidedLeaves) {
    for (const bool leafy : {false, true}) {
        MeshBatch b;
        // No kits are allowed on this batch, so the tree is built from its procedural pieces.
        b.add_gnarled_tree({2, 1, -3}, 1.2f, 7, leafy);
        EXPECT_EQ(b.vertices.size(), tree_verts(leafy)) << leafy;
    }
    MeshBatch b;
    b.add_gnarled_tree({0, 0, 0}, 1.0f, 0, true);
    // The first leaf follows the first branch's two tubes.
    const size_t leaf = 5 * (tube_verts(6) + tube_verts(5)) + 2 * tube_verts(8) + 3 * tube_verts(7) + tube_verts(6) +
                        tube_verts(5);
    // The four front triangles of a leaf share one material value, while the back ones use two, in
    // pairs.
    const float front[4] = {212.9f, 212.9f, 212.9f, 212.9f}, back[4] = {212.68f, 212.68f, 212.72f, 212.72f};
    const float back_shade[4] = {0.78f, 0.78f, 0.84f, 0.84f};
    const Vec3 c0 = Vec3{0.09f, 0.14f, 0.10f} * 0.92f;
    // A leaf is four front triangles followed by their four backs, so triangle t is matched with t
    // + 4.
    for (size_t t = 0; t < 4; ++t) {
        const GpuVertex& f = b.vertices[leaf + 3 * t];
        const GpuVertex& r = b.vertices[leaf + 3 * (t + 4)];
        EXPECT_FLOAT_EQ(f.col[3], front[t]);
        EXPECT_FLOAT_EQ(r.col[3], back[t]);
        // Normal and winding are checked separately: a back face with a flipped normal but the
        // same winding would still be culled as its front is.
        EXPECT_EQ(normal_of(r), -normal_of(f)) << t;
        EXPECT_NEAR(r.col[0], c0.x * back_shade[t], 1e-6f);
        // The back face winds the other way: its geometric normal opposes the front's.
        EXPECT_LT(dot(mesh_test::winding_normal(b.vertices, (leaf / 3) + t),
                      mesh_test::winding_normal(b.vertices, (leaf / 3) + t + 4)),
                  0.0f);
    }
    // Leaf vertex 6 opens the third front triangle, whose shade of 1.12 is brighter than the 0.84
    // of its back.
    EXPECT_NEAR(b.vertices[leaf + 6].col[0], c0.x * 1.12f, 1e-6f);
    // The last leaf of the last branch: colour k = 8.
    EXPECT_NEAR(b.vertices[b.vertices.size() - 24].col[1], 0.168f, 1e-6f);
    // Roots and trunk materials.
    EXPECT_FLOAT_EQ(b.vertices[0].col[3], 4.82f);
    // Skips the first root's thicker tube to reach its second one, which has a slightly different
    // material value.
    EXPECT_FLOAT_EQ(b.vertices[tube_verts(6)].col[3], 4.72f);
    const size_t trunk = 5 * (tube_verts(6) + tube_verts(5));
    EXPECT_FLOAT_EQ(b.vertices[trunk].col[3], 104.86f);
    // Steps past the two 8-sided and the first two 7-sided trunk tubes, landing on the fifth and
    // last.
    EXPECT_FLOAT_EQ(b.vertices[trunk + 2 * tube_verts(8) + 2 * tube_verts(7)].col[3], 104.94f);
}

TEST(GnarledTree, TheSeedOnlyTurnsItAndLocalPositionsAreInTheTreeFrame) {
    const Vec3 foot{10, 2, -4};
    MeshBatch a, b;
    a.add_gnarled_tree(foot, 1.0f, 0, true);
    b.add_gnarled_tree(foot, 1.0f, 3, true);
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    // The turn is the seed times 2.39996 radians about the vertical axis, so seed 3 turns the tree
    // by about 7.2 radians.
    const Quat turn = Quat::from_axis_angle({0, 1, 0}, 3.0f * 2.39996f);
    // The leaf cards (the tubes' rings may start at another facet).
    for (size_t i = a.vertices.size() - 360 * 3; i < a.vertices.size(); i += 7) {
        // The turn is about the foot, not the world origin, so the foot is subtracted first and
        // added back after. The loop's step of 7 shares no factor with a leaf's 24 vertices, so
        // the samples reach all corners of the cards.
        const Vec3 want = foot + turn.rotate(pos_of(a.vertices[i]) - foot);
        EXPECT_NEAR(length(pos_of(b.vertices[i]) - want), 0.0f, 2e-4f) << i;
        // Both trees' local positions agree: the frame turns with the tree.
        EXPECT_NEAR(length(local_of(b.vertices[i]) - local_of(a.vertices[i])), 0.0f, 2e-4f) << i;
    }
    // The seed-0 tree is unturned: its local positions are the world ones less the foot.
    EXPECT_NEAR(length(local_of(a.vertices[5]) - (pos_of(a.vertices[5]) - foot)), 0.0f, 1e-5f);
}

TEST(GnarledTree, ObjectFrameRestoredAndScaleZeroCollapsesButTheRootFeet) {
    const Transform saved{{1, 2, 3}, Quat::from_axis_angle({0, 1, 0}, 0.4f)};
    // Both values are tried because the flag must be put back as it was. Code that simply cleared
    // it would pass with 0 and fail with 1.
    for (const uint8_t active : {uint8_t{0}, uint8_t{1}}) {
        MeshBatch b;
        b.object_frame_active = active;
        b.object_frame = saved;
        b.add_gnarled_tree({4, 0, 4}, 1.0f, 2, true);
        EXPECT_EQ(b.object_frame_active, active);
        EXPECT_EQ(b.object_frame, saved);
    }
    MeshBatch z;
    const Vec3 foot{3, 1, 2};
    // At scale zero the tree shrinks to its foot, apart from the root ends: their drop of 0.08
    // below the foot is not scaled, so they stay at that depth.
    z.add_gnarled_tree(foot, 0.0f, 5, true);
    size_t low = 0;
    for (const GpuVertex& v : z.vertices) {
        const Vec3 l = local_of(v);
        if (std::fabs(l.y + 0.08f) < 1e-6f) {
            ++low;
            EXPECT_NEAR(l.x, 0.0f, 1e-6f);
            continue;
        }
        EXPECT_NEAR(length(pos_of(v) - foot), 0.0f, 1e-5f);
    }
    // Without this count the test would also pass if no vertex lay at that depth.
    EXPECT_GT(low, 0u);
}

// A prop of kind k at (x, 0, z) with seed s, unit scale and tint.
PlacedWorldProp placed_prop(WorldKitId k, float x, float z, float s, Vec3 tint = {1, 1, 1}) {
    PlacedWorldProp p;
    p.kind = k;
    p.pos = {x, 0.5f, z};
    p.rot = Quat::from_axis_angle({0, 1, 0}, 0.3f);
    // The three scales differ, so mixing up two axes changes the result.
    p.scale = {1.1f, 1.3f, 0.9f};
    p.tint = tint;
    p.variation = s;
    return p;
}

TEST(PlacedWorldProps, TreeKindsBecomeGnarledTreesWithTheirSeeds) {
    struct Case {
        WorldKitId kind;
        int seed;
        bool leafy;
    };
    for (const Case c : {Case{WorldKitId::TreeGnarledDeadwood, 96, false}, Case{WorldKitId::TreeHighlandPine, 86, true},
                         Case{WorldKitId::TreeCragOak, 86, true}}) {
        MeshBatch got, want;
        got.emit_placed_world_prop(placed_prop(c.kind, 4, 6, 5.0f));
        // The tree's single scale is the record's y scale, 1.3. The record's rotation is not
        // passed on, since the seed decides the turn.
        want.add_gnarled_tree({4, 0.5f, 6}, 1.3f, c.seed, c.leafy);
        EXPECT_EQ(vertex_digest(got.vertices), vertex_digest(want.vertices)) << static_cast<int>(c.kind);
    }
}

TEST(PlacedWorldProps, StoneFallbacksTheirVariantsAndTint) {
    // x = 10, z = 30, seed 5: v = |137 + 939 + 95| = 1171; the slab 1172, the headstone 1173.
    const PlacedWorldProp grave = placed_prop(WorldKitId::TombstoneGothic, 10, 30, 5.0f, {1.0f, 0.9f, 0.8f});
    MeshBatch got, want;
    got.emit_placed_world_prop(grave);
    // The tint times 0.34: 1.0, 0.9 and 0.8 give 0.34, 0.306 and 0.272, all inside the clamp.
    const Vec3 c{0.34f, 0.306f, 0.272f};
    const Transform at{grave.pos, grave.rot};
    // Offsets are given in the prop's own frame and turned with it, so the stones stay together
    // when the prop is rotated.
    const auto place = [&](Vec3 o) { return Transform{at.pos + at.rot.rotate(o), at.rot}; };
    // The slab's centre height equals its half height, 0.104, so it rests on the prop's foot and
    // its top is at 0.208. The headstone runs down to 0.728 - 0.572 = 0.156, so it is sunk into
    // the slab and leaves no gap.
    want.add_masonry_stone(MasonryStoneKind::RoughBlock, place({0, 0.08f * 1.3f, 0}), {0.44f, 0.104f, 0.162f},
                           c * 0.85f, 1172, 0.44f, 0.0f);
    want.add_masonry_stone(MasonryStoneKind::DressedBlock, place({0, 0.56f * 1.3f, 0}), {0.33f, 0.572f, 0.09f}, c,
                           1173, 0.36f, 44.0f);
    ASSERT_EQ(got.vertices.size(), want.vertices.size());
    for (size_t i = 0; i < got.vertices.size(); ++i) {
        ASSERT_NEAR(length(pos_of(got.vertices[i]) - pos_of(want.vertices[i])), 0.0f, 1e-5f) << i;
        ASSERT_NEAR(got.vertices[i].col[0], want.vertices[i].col[0], 1e-6f) << i;
        ASSERT_NEAR(got.vertices[i].col[1], want.vertices[i].col[1], 1e-6f) << i;
    }

    // The tint clamps to 0.1-0.65 after the 0.34 factor; flora and every
    // kind without a row of its own is the one default crag.
    struct Case {
        WorldKitId kind;
        Vec3 tint, stone;
    };
    // A tint of 3 gives 1.02, clamped to 0.65, and a tint of 0 is raised to 0.1, so no stone turns
    // black. Kind 200 has no row of its own and must still draw the crag.
    for (const Case k : {Case{WorldKitId::FloraArrowReed, {3, 3, 3}, {0.65f, 0.65f, 0.65f}},
                         Case{WorldKitId::FloraStumpFungus, {0, 0, 0}, {0.1f, 0.1f, 0.1f}},
                         Case{WorldKitId::RockCliffBoulder, {1.0f, 0.9f, 0.8f}, c},
                         Case{static_cast<WorldKitId>(200), {1, 1, 1}, {0.34f, 0.34f, 0.34f}}}) {
        const PlacedWorldProp p = placed_prop(k.kind, 10, 30, 5.0f, k.tint);
        MeshBatch g, w;
        g.emit_placed_world_prop(p);
        // place comes from the gravestone above and fits here because these props share its
        // position and rotation. The crag's variant is 1171 + 41 = 1212.
        w.add_masonry_stone(MasonryStoneKind::Crag, place({0, 0.72f * 1.3f, 0}), {1.08f * 1.1f, 0.82f * 1.3f, 0.96f * 0.9f},
                            k.stone, 1171 + 41, 0.52f, 28.0f);
        ASSERT_EQ(g.vertices.size(), w.vertices.size()) << static_cast<int>(k.kind);
        for (size_t i = 0; i < g.vertices.size(); i += 7) {
            ASSERT_NEAR(g.vertices[i].col[0], w.vertices[i].col[0], 1e-6f) << static_cast<int>(k.kind);
            ASSERT_NEAR(g.vertices[i].col[3], w.vertices[i].col[3], 1e-6f) << static_cast<int>(k.kind);
        }
    }
}

TEST(PlacedWorldProps, PiecesPerKind) {
    // Counts one stone by kind and variant at unit size, as the variant can change the number of
    // vertices.
    const auto stones = [](MasonryStoneKind kind, uint32_t variant) {
        MeshBatch b;
        b.add_masonry_stone(kind, Transform{}, {1, 1, 1}, {0.3f, 0.3f, 0.3f}, variant, 0.4f, 44.0f);
        return b.vertices.size();
    };
    // The same x, z and seed as in the stone test, so the same base variant.
    const uint32_t v = 1171;
    struct Case {
        WorldKitId kind;
        size_t verts;
    };
    // Two rough blocks and five dressed ones, each with its own variant offset.
    const size_t arch = stones(MasonryStoneKind::RoughBlock, v + 3) + stones(MasonryStoneKind::RoughBlock, v + 4) +
                        stones(MasonryStoneKind::DressedBlock, v + 10) + stones(MasonryStoneKind::DressedBlock, v + 11) +
                        stones(MasonryStoneKind::DressedBlock, v + 12) + stones(MasonryStoneKind::DressedBlock, v + 13) +
                        stones(MasonryStoneKind::DressedBlock, v + 14);
    for (const Case c : {Case{WorldKitId::RockMonolith, stones(MasonryStoneKind::Crag, v + 31)},
                         Case{WorldKitId::RockStalagmite, stones(MasonryStoneKind::Crag, v + 31)},
                         Case{WorldKitId::FernShrubClump, mesh_test::ell_verts(3, 6)},
                         Case{WorldKitId::RuinedArch, arch},
                         Case{WorldKitId::RockStrataSlab,
                              stones(MasonryStoneKind::RoughBlock, v + 21) + stones(MasonryStoneKind::Crag, v + 22)}}) {
        MeshBatch b;
        b.emit_placed_world_prop(placed_prop(c.kind, 10, 30, 5.0f));
        EXPECT_EQ(b.vertices.size(), c.verts) << static_cast<int>(c.kind);
    }
    // The fern keeps its own green whatever the tint.
    MeshBatch fern;
    // A tint of zero in green would remove the green if it were applied. The ratio checked next
    // cancels any common shading and compares the hue alone.
    fern.emit_placed_world_prop(placed_prop(WorldKitId::FernShrubClump, 1, 1, 1.0f, {3, 0, 0}));
    EXPECT_NEAR(fern.vertices[0].col[1] / fern.vertices[0].col[0], 0.30f / 0.18f, 1e-4f);
    EXPECT_FLOAT_EQ(fern.vertices[0].col[3], 212.9f);
}

TEST(PlacedWorldProps, NonFiniteAndHugeSeedsDrawWithoutUndefinedConversions) {
    // Converting NaN, infinity or a value beyond the integer's range is undefined in C++. 3.0e9
    // exceeds the 32-bit signed maximum of about 2.147e9, so a plain cast would already be wrong
    // for it.
    for (const float s : {NAN, INFINITY, 3.0e9f, -3.0e9f}) {
        MeshBatch b;
        b.emit_placed_world_prop(placed_prop(WorldKitId::TreeGnarledDeadwood, 1, 1, s));
        b.emit_placed_world_prop(placed_prop(WorldKitId::TombstoneCross, 1, 1, s));
        EXPECT_FALSE(b.vertices.empty());
    }
    // NaN maps to 0, the sign is dropped before the fraction is cut, and 2^32, one past the
    // largest 32-bit value, gives 0.
    EXPECT_EQ(truncate_to_u32(NAN), 0u);
    EXPECT_EQ(truncate_to_u32(-1171.9f), 1171u);
    EXPECT_EQ(truncate_to_u32(4294967296.0f), 0u);
}

TEST(GnarledTreeAndProps, Goldens) {
    // Each piece gets a fresh batch, so a digest depends on its own geometry and not on what was
    // drawn before it.
    const auto digest = [](auto&& build) {
        MeshBatch b;
        build(b);
        return vertex_digest(b.vertices);
    };
    const uint64_t got[] = {
        digest([](MeshBatch& b) { b.add_gnarled_tree({3, 0.4f, -7}, 1.15f, 17, true); }),
        digest([](MeshBatch& b) { b.add_gnarled_tree({-2, 1, 5}, 0.8f, -5, false); }),
        digest([](MeshBatch& b) { b.emit_placed_world_prop(placed_prop(WorldKitId::RuinedArch, 12, -4, 2.5f)); }),
        digest([](MeshBatch& b) { b.emit_placed_world_prop(placed_prop(WorldKitId::RockStrataSlab, -8, 3, 0.75f)); }),
        digest([](MeshBatch& b) { b.emit_placed_world_prop(placed_prop(WorldKitId::TombstoneCross, 6, 9, 1.5f)); }),
        digest([](MeshBatch& b) { b.emit_placed_world_prop(placed_prop(WorldKitId::FernShrubClump, 6, 9, 1.5f)); }),
    };
    const uint64_t want[] = {0xe72a2fa16ad74375, 0x9129baba046886b6, 0x15168e269dfb3fbd,
                             0xecb3595b14388980, 0x397e5af6e663cdbe, 0x08f5b218ddaa7ca1};
    // The two arrays are matched by position, so a new piece needs its digest at the same index.
    for (size_t i = 0; i < std::size(got); ++i) EXPECT_EQ(got[i], want[i]) << i << std::hex << " 0x" << got[i];
}

}  // namespace
}  // namespace tw
