/*
 * Pins the ship triangle lists and the collision grids built beside them with fixed expected
 * values. The first three tests read assets by reference from ship_structural_asset, for counts,
 * hashes, shared instances and floor heights; the last calls the mesh builders directly on a local
 * list. A deliberate change of geometry therefore means updating counts, hash and heights
 * together.
 */
#include "shared/collision/ship_structural.h"

#include <gtest/gtest.h>


#include "golden_util.h"

namespace tw::procgen {
namespace {

uint64_t asset_hash_ship_structural(const ShipStructuralAsset& a) {
    testing::BitHash h;
    for (const ShipStructuralTri& t : a.tris) {
        h.add(t.p0);
        h.add(t.p1);
        h.add(t.p2);
        h.add(t.normal);
        // Tone fills the low eight bits and the collidable flag starts at bit 8, so tone 2 with
        // flag 1 adds the single word 258.
        h.add_u32(static_cast<uint32_t>(t.tone) | (static_cast<uint32_t>(t.collidable) << 8));
    }
    return h.h;
}

TEST(ShipStructuralAsset, CountsAndGoldenBits) {
    struct Golden { int hull; size_t tris; size_t grid_tris; uint64_t hash; };
    // The galley's listed pieces sum to 1235 triangles (hull 225, decks 294,
    // boxes 656, lookout platform 60).
    for (const Golden& g : std::initializer_list<Golden>{
             {0, 543, 543, 0x4fd0873c81754462ull},
             {1, 687, 471, 0x6a03bf6e12d770f4ull},
             {2, 1235, 1235, 0x7f3cf4ab03eb831bull},
             {3, 559, 559, 0xdda833be8d5f84aaull},
         }) {
        const ShipStructuralAsset& a = ship_structural_asset(g.hull);
        EXPECT_EQ(a.tris.size(), g.tris) << g.hull;
        // Hull 1 alone has a smaller grid: 687 - 471 = 216, the same number of non-collidable
        // triangles the next test counts.
        EXPECT_EQ(a.grid.tris.size(), g.grid_tris) << g.hull;
        EXPECT_EQ(asset_hash_ship_structural(a), g.hash) << g.hull;
        EXPECT_EQ(a.grid.cell_size, 1.0f);
    }
}

TEST(ShipStructuralAsset, ClassFallbackAndOneInstance) {
    // Addresses are compared, not contents: an unknown hull number must return hull 0's own
    // object, not an equal copy.
    EXPECT_EQ(&ship_structural_asset(7), &ship_structural_asset(0));
    EXPECT_EQ(&ship_structural_asset(-1), &ship_structural_asset(0));
    EXPECT_EQ(&ship_structural_asset(2), &ship_structural_asset(2));
    size_t inner = 0;
    for (const ShipStructuralTri& t : ship_structural_asset(1).tris) inner += t.collidable == 0 ? 1 : 0;
    EXPECT_EQ(inner, 216u);
}

TEST(ShipStructuralAsset, CutterDeckHeights) {
    const TriColliderGrid& g = ship_structural_asset(0).grid;
    struct Case { float x, z, y, want; };
    for (const Case& c : std::initializer_list<Case>{
             {0.0f, -5.0f, 0.1f, 0.0f},
             {0.5f, 0.0f, 0.1f, 0.0f},
             {-0.5f, 2.1f, 0.1f, 0.0f},
             {0.0f, 2.7f, 0.5f, 0.36f},   // halfway up the step ramp
             {0.0f, 3.2f, 0.8f, 0.72f},
             {0.0f, 5.0f, 0.8f, 0.72f},
         }) {
        float floor = -1000.0f;
        // Floors count up to y plus the 0.48 reach. From y 0.1 that is 0.58, too low for the 0.72
        // deck, so those rows start at 0.8.
        ASSERT_TRUE(g.sample_floor_and_ceiling(c.x, c.z, c.y, 0.48f, floor, nullptr, 0.52f)) << c.z;
        EXPECT_NEAR(floor, c.want, 1e-5f) << c.z;
    }
}

TEST(ShipMeshDetail, PrimitiveEdgeCases) {
    using namespace ship_mesh_detail;
    std::vector<ShipStructuralTri> t;
    push_tapered_deck_slab(t, 0, 1, 0, 0, 0.1f, 5, 2, 0.6f, 0, 0, ShipStructuralTone::Deck, true, 0.2f, 1.85f);
    EXPECT_TRUE(t.empty());
    push_box(t, {0, 0, 0}, {1, 0, 1}, ShipStructuralTone::Hull, 1, false, true);  // zero height: sides dropped
    EXPECT_EQ(t.size(), 4u);
    // The builders append, so the four triangles above would otherwise shift index 8 and make the
    // count 18.
    t.clear();
    push_box(t, {0, 0, 0}, {1, 1, 1}, ShipStructuralTone::Hull, 1, true, false);
    ASSERT_EQ(t.size(), 14u);
    EXPECT_FLOAT_EQ(t[8].p2.y, 1.0f + 1.45f);  // ridge
    for (const ShipStructuralTri& tri : t) EXPECT_NEAR(length(tri.normal), 1.0f, 1e-6f);
    EXPECT_EQ(hull_taper(0.0f, 0.6f, 1.85f), 1.0f);
    EXPECT_FLOAT_EQ(hull_taper(5.0f, 0.6f, 1.85f), 0.6f);  // clamped to the transom
    EXPECT_NEAR(hull_taper(-1.0f, 0.6f, 1.85f), 0.08f, 1e-6f);
}

}  // namespace
}  // namespace tw::procgen
