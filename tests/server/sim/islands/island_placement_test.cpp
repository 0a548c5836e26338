// Where an island building may stand: each reject reason and its text.
#include <gtest/gtest.h>

#include <vector>

#include "server/sim/islands/island_placement.h"
#include "server/sim/islands/island_rules.h"
#include "support/test_values.h"

namespace tw {
namespace {

constexpr uint8_t kDock = 0, kGate = 5, kBunker = 7, kSmithy = 12, kPalisade = 15, kPlacementKeep = 16;

using R = IslandPlacementReject;
using tw::testing::kNaN;

R place(uint8_t kind, Vec3 pos, const std::vector<IslandBuildingNet>& list = {}, const ProcgenLayout* layout = nullptr,
        ArenaId arena = ArenaId::PersonalIsland, float yaw = 0.0f) {
    return validate_island_rts_building_placement(kind, pos, island_rts_building_rule(kind).half_extents, yaw, list,
                                                  layout, kIslandPlacementRadius_m, arena);
}

IslandBuildingNet building(uint8_t kind, Vec3 pos) {
    IslandBuildingNet b;
    b.kind = kind;
    b.position = pos;
    b.half_extents = island_rts_building_rule(kind).half_extents;
    b.construction_stage = 1;
    return b;
}

TEST(IslandPlacement, ReasonsAndTexts) {
    EXPECT_EQ(place(kSmithy, {10, 0, 0}), R::Accepted);
    // 1: non-finite or a thin footprint.
    EXPECT_EQ(place(kSmithy, {kNaN, 0, 0}), R::NonFinite);
    EXPECT_EQ(validate_island_rts_building_placement(kSmithy, {10, 0, 0}, {0.2f, 2, 2}, 0, {}, nullptr, 46,
                                                     ArenaId::PersonalIsland),
              R::NonFinite);
    EXPECT_EQ(place(kSmithy, {10, 0, 0}, {}, nullptr, ArenaId::PersonalIsland, kNaN), R::NonFinite);
    // 2: bounds, with 8 m more for the shore kinds, and the height band.
    EXPECT_EQ(place(kSmithy, {50, 0, 0}), R::OutOfBounds);
    EXPECT_EQ(place(kDock, {50, 0, 0}), R::Accepted);
    EXPECT_EQ(place(kDock, {54.5f, 0, 0}), R::OutOfBounds);
    EXPECT_EQ(place(kSmithy, {10, -6.5f, 0}), R::OutOfBounds);
    EXPECT_EQ(place(kSmithy, {10, 40.5f, 0}), R::OutOfBounds);
    // 3: the dock (not for shore kinds), the bunker door (not for the bunker), the mine in its height band.
    EXPECT_EQ(place(kDock, {5, 0, 24}), R::Accepted);
    EXPECT_EQ(place(kSmithy, {5, 0, 24}), R::TooCloseToLandmark);
    EXPECT_EQ(place(kSmithy, {4, 0, -13.5f}), R::TooCloseToLandmark);
    EXPECT_EQ(place(kBunker, {4, 0, -13.5f}), R::Accepted);
    EXPECT_EQ(place(kSmithy, {-11, 3.5f, -7.5f}), R::TooCloseToLandmark);
    EXPECT_EQ(place(kSmithy, {-11, 10.0f, -7.5f}), R::Accepted);
    // The fortress column moves the landmarks.
    EXPECT_EQ(place(kSmithy, {5, 0, 24}, {}, nullptr, ArenaId::GuildFortress), R::Accepted);
    EXPECT_EQ(place(kSmithy, {5, 0, 21.5f}, {}, nullptr, ArenaId::GuildFortress), R::TooCloseToLandmark);

    EXPECT_STREQ(island_placement_refusal_text(R::NonFinite), "Invalid non-finite coordinates");
    EXPECT_STREQ(island_placement_refusal_text(R::OutOfBounds), "Placement outside island bounds");
    EXPECT_STREQ(island_placement_refusal_text(R::TooCloseToLandmark), "Too close to Harbor Dock or Bunker door");
    EXPECT_STREQ(island_placement_refusal_text(R::Overlaps), "Overlaps an existing building");
    EXPECT_STREQ(island_placement_refusal_text(R::BlocksWalkability), "Placement blocks #70 3D nav-graph walkability");
    EXPECT_STREQ(island_placement_refusal_text(R::BuildingCap), "Island building cap reached");
}

TEST(IslandPlacement, OverlapIsAxisAlignedAndPalisadesMayTouch) {
    const float pal = island_rts_building_rule(kPalisade).half_extents.x;
    const float smithy = island_rts_building_rule(kSmithy).half_extents.x;
    const std::vector<IslandBuildingNet> pals = {building(kPalisade, {10, 0, 0})};
    EXPECT_EQ(place(kPalisade, {10 + 2 * pal, 0, 0}, pals), R::Accepted);
    EXPECT_EQ(place(kPalisade, {10 + 2 * pal - 0.3f, 0, 0}, pals), R::Overlaps);
    EXPECT_EQ(place(kSmithy, {10 + pal + smithy, 0, 0}, pals), R::Overlaps);
    EXPECT_EQ(place(kSmithy, {10 + pal + smithy + 0.5f, 0, 0}, pals), R::Accepted);
    // Yaw is ignored by the overlap: a turned building keeps its axis-aligned box.
    EXPECT_EQ(place(kSmithy, {10 + pal + smithy + 0.5f, 0, 0}, pals, nullptr, ArenaId::PersonalIsland, 0.7f),
              R::Accepted);
}

TEST(IslandPlacement, CapComesRightAfterFiniteness) {
    std::vector<IslandBuildingNet> full(kMaxIslandBuildings, building(kSmithy, {10, 0, 0}));
    EXPECT_EQ(place(kSmithy, {10, 0, 0}, full), R::BuildingCap);   // would overlap too
    EXPECT_EQ(place(kSmithy, {500, 0, 0}, full), R::BuildingCap);  // and lie outside
    EXPECT_EQ(place(kSmithy, {kNaN, 0, 0}, full), R::NonFinite);
    full.pop_back();
    EXPECT_EQ(place(kSmithy, {-20, 0, 10}, full), R::Accepted);
}

TEST(IslandPlacement, WalkableNetworkStaysConnected) {
    // Without a layout the dock-to-door line must stay open (gatehouses may span it).
    EXPECT_EQ(place(kPlacementKeep, {0, 0, 8}), R::BlocksWalkability);
    EXPECT_EQ(place(kGate, {0, 0, 8}), R::Accepted);
    EXPECT_EQ(place(kPlacementKeep, {5.5f, 0, 8}), R::Accepted);

    // Two rooms and a spare node, joined in a line along x.
    ProcgenLayout layout;
    layout.chambers.resize(2);
    for (uint16_t i = 0; i < 3; ++i) layout.nav.nodes.push_back(ProcgenNavNode{i, i, Vec3{i * 20.0f - 20.0f, 0, -30}});
    layout.nav.edges.push_back(ProcgenNavEdge{0, 1});
    layout.nav.edges.push_back(ProcgenNavEdge{1, 2});
    // Across the only path: a keep cuts it, a gatehouse does not.
    EXPECT_EQ(place(kPlacementKeep, {-10, 0, -30}, {}, &layout), R::BlocksWalkability);
    EXPECT_EQ(place(kGate, {-10, 0, -30}, {}, &layout), R::Accepted);
    // Within 0.75 m of the path the grown footprint still cuts it; beyond, it does not.
    const float hz = island_rts_building_rule(kSmithy).half_extents.z;
    EXPECT_EQ(place(kSmithy, {-10, 0, -30 + hz + 0.5f}, {}, &layout), R::BlocksWalkability);
    EXPECT_EQ(place(kSmithy, {-10, 0, -30 + hz + 1.0f}, {}, &layout), R::Accepted);
    // Off the dock-to-door line the layout alone decides.
    EXPECT_EQ(place(kPlacementKeep, {0, 0, 8}, {}, &layout), R::Accepted);
    // An existing building cuts an edge only when its height meets the edge's band.
    std::vector<IslandBuildingNet> high = {building(kSmithy, {10, 20, -30})};
    EXPECT_EQ(place(kSmithy, {-20, 0, -10}, high, &layout), R::Accepted);
    high[0].position.y = 2.0f;
    EXPECT_EQ(place(kSmithy, {-20, 0, -10}, high, &layout), R::BlocksWalkability);
}

TEST(IslandPlacement, SegmentAgainstATurnedRectangle) {
    const Vec3 c{0, 0, 0};
    EXPECT_TRUE(segment_hits_oriented_footprint_xz({-5, 0, 0}, {5, 0, 0}, c, 1, 1, 0));
    EXPECT_FALSE(segment_hits_oriented_footprint_xz({-5, 0, 2}, {5, 0, 2}, c, 3, 1, 0));
    // Turned a quarter, the long side lies along z.
    EXPECT_TRUE(segment_hits_oriented_footprint_xz({-5, 0, 2}, {5, 0, 2}, c, 3, 1, 1.5707964f));
    EXPECT_FALSE(segment_hits_oriented_footprint_xz({-5, 0, 0}, {-2, 0, 0}, c, 1, 1, 0));  // ends short
}

}  // namespace
}  // namespace tw
