/*
 * Checks the geometry that layouts are built from: resolving a spec into wings, fitting a stair
 * into a wing, cutting covered stretches out of a wall line and finding the center of a part. The
 * inputs sit close to the limits, so a small change in a margin or a minimum length fails here
 * with plain numbers. The wings are mostly filled in by hand, which keeps the stair and span
 * checks independent of the spec makers.
 */
#include "shared/collision/building_wings.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace tw::procgen {
namespace {

TEST(BuildingWings, StoreysLayoutsAndStairs) {
    BuildingSpec s;
    s.storeys = 7;
    // Storeys are clamped to 1 to 3, so 7 gives 3 and 0 gives 1.
    EXPECT_EQ(resolve_building_wings_fixed(s).wings[0].storeys, 3);
    s.storeys = 0;
    EXPECT_EQ(resolve_building_wings_fixed(s).wings[0].storeys, 1);
    s.storeys = 2;
    s.wing_layout = 6;
    s.wing_count = 0;
    // Layout 6 takes its wings from the spec. With a wing count of 0 it has none to take and must
    // resolve like layout 0, so a building is never left without a wing.
    const ResolvedBuildingWings six = resolve_building_wings_fixed(s);
    s.wing_layout = 0;
    const ResolvedBuildingWings zero = resolve_building_wings_fixed(s);
    EXPECT_EQ(six.count, 1);
    EXPECT_EQ(six.wings[0].half_x, zero.wings[0].half_x);
    EXPECT_EQ(six.wings[0].door_mask, zero.wings[0].door_mask);
    EXPECT_EQ(six.wings[0].has_stair, 1);

    ResolvedBuildingWing w;
    w.half_x = 3.0f;
    w.half_z = 1.15f;  // inside across: 2(1.15 - 0.25) = 1.8 < 1.85
    EXPECT_EQ(building_detail::compute_wing_stair(w, 3.3f, 0, 0.25f).valid, 0);
    w.half_z = 2.6f;
    w.half_x = 1.5f;  // run along z now; across 2.5 but run 4.7 okay
    EXPECT_EQ(building_detail::compute_wing_stair(w, 3.3f, 0, 0.25f).valid, 1);
    // Across is 2(1.3 - 0.25) = 2.1, which is wide enough, so the short run alone rejects this
    // one.
    w.half_x = 1.3f;
    w.half_z = 1.5f;  // run 2.5 < 2.55
    const building_detail::WingStair none = building_detail::compute_wing_stair(w, 3.3f, 0, 0.25f);
    EXPECT_EQ(none.valid, 0);
    // A rejected stair still carries plausible numbers, so callers have to test valid before they
    // use any of them.
    EXPECT_EQ(none.half_width, 0.58f);
    EXPECT_EQ(none.angle, 0.48f);
    EXPECT_EQ(none.slope_length, 4.0f);
}

TEST(BuildingWings, SpansAndSlots) {
    using building_detail::Span1D;
    const std::vector<Span1D> one{{0.0f, 4.0f}};
    EXPECT_EQ(building_detail::subtract_span(one, 2.0f, 2.0f).size(), 1u);  // empty interval
    EXPECT_EQ(building_detail::subtract_span(one, 3.0f, 1.0f).size(), 1u);  // reversed
    // Leaves 0 to 0.05 and 3.95 to 4, each 0.05 long.
    const std::vector<Span1D> cut = building_detail::subtract_span(one, 0.05f, 3.95f);
    EXPECT_TRUE(cut.empty());  // both cut-offs of 0.06 or less vanish
    const std::vector<Span1D> mid = building_detail::subtract_span(one, 1.0f, 2.0f);
    ASSERT_EQ(mid.size(), 2u);
    // The pieces come in order along the line: 0 to 1, then 2 to 4.
    EXPECT_EQ(mid[1].begin, 2.0f);

    // Two wings flush on the front line: the wall stays once, on the earlier wing.
    ResolvedBuildingWings ws;
    ws.count = 2;
    // In x the first wing covers -2 to 2 and the second 1 to 5, with both fronts at z -2, so they
    // overlap from 1 to 2.
    ws.wings[0] = ResolvedBuildingWing{0, 0, 2, 2, 1};
    ws.wings[1] = ResolvedBuildingWing{3, 0, 2, 2, 1};
    EXPECT_EQ(building_detail::exposed_edge_spans(ws, 0, 0, 0, 0.32f).size(), 1u);
    EXPECT_EQ(building_detail::exposed_edge_spans(ws, 0, 0, 0, 0.32f)[0].end, 2.0f);
    const std::vector<Span1D> later = building_detail::exposed_edge_spans(ws, 1, 0, 0, 0.32f);
    ASSERT_EQ(later.size(), 1u);
    // The cut stops 0.12 before the earlier wing's end at 2, so the two walls overlap a little and
    // leave no gap at the joint.
    EXPECT_NEAR(later[0].begin, 1.88f, 1e-6f);  // the earlier wing's extent is cut out

    const BuildingSpec tav = make_starter_tavern_spec({0, 0, 0}, 0.0f);
    // Slots run from 0 to 15, as many as two-bit levels fit in 32 bits. Slot 16 gives the same
    // point as slot 0.
    EXPECT_EQ(building_part_world_center(tav, 16, {1, 2, 3}, 0.5f), building_part_world_center(tav, 0, {1, 2, 3}, 0.5f));
    const Vec3 door = building_part_world_center(tav, 4, {0, 0, 0}, 0.0f);
    // Slot 4 is the main door, which lies on the front wall line.
    EXPECT_FLOAT_EQ(door.z, -2.8f);
    EXPECT_FLOAT_EQ(door.y, 1.22f);
}

}  // namespace
}  // namespace tw::procgen
