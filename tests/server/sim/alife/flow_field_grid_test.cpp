// Flow-field grids: goal seeding and snapping, the Dijkstra costs, corner
// rules, steering samples and the rasterisers.
#include <cmath>

#include <gtest/gtest.h>

#include "server/sim/alife/flow_field_grid.h"

namespace tw {
namespace {

using Grid32 = FlowFieldGrid<32>;

// World point of a cell centre of a grid at the origin.
Vec3 at(int col, int row) { return Vec3{col * 2.0f + 1.0f, 0.0f, row * 2.0f + 1.0f}; }

void block(Grid32& g, int col, int row) { g.cost[Grid32::index(col, row)] = kFlowCostBlocked; }

TEST(FlowFieldBuild, CostsSeedingAndSnapping) {
    Grid32 g;
    // Straight steps cost 10, diagonals 14, times the cost of the cell entered.
    g.build({at(5, 5)});
    ASSERT_EQ(g.built, 1);
    EXPECT_EQ(g.dist[Grid32::index(5, 5)], 0);
    EXPECT_EQ(g.dist[Grid32::index(6, 5)], 10);
    EXPECT_EQ(g.dist[Grid32::index(6, 6)], 14);
    EXPECT_EQ(g.dist[Grid32::index(8, 6)], 34);
    // A cell of cost 12 is entered at 120 straight and 168 diagonally.
    g.reset(0, 0);
    g.cost.fill(kFlowCostBurning);
    g.build({at(5, 5)});
    EXPECT_EQ(g.dist[Grid32::index(6, 5)], 120);
    EXPECT_EQ(g.dist[Grid32::index(6, 6)], 168);

    // A blocked goal moves to the nearest open cell within two; on a tie the
    // first in row-major scan order (rows -2..2 outer) wins.
    g.reset(0, 0);
    for (int r = 9; r <= 11; ++r)
        for (int c = 9; c <= 11; ++c) block(g, c, r);
    block(g, 10, 8);
    block(g, 8, 10);
    block(g, 12, 10);
    // Open at distance 2: (10, 12) only among the four straight ones; (9, 8) etc. are sqrt(5).
    g.build({at(10, 10)});
    ASSERT_EQ(g.built, 1);
    EXPECT_EQ(g.dist[Grid32::index(10, 12)], 0) << "the nearest open cell, two rows up";
    g.reset(0, 0);
    for (int r = 9; r <= 11; ++r)
        for (int c = 9; c <= 11; ++c) block(g, c, r);
    g.build({at(10, 10)});
    EXPECT_EQ(g.dist[Grid32::index(10, 8)], 0) << "row -2 is scanned first among the four at distance 2";
    EXPECT_NE(g.dist[Grid32::index(8, 10)], 0);
    // A goal whose 5 x 5 block is all blocked is dropped; alone it leaves the field unbuilt.
    g.reset(0, 0);
    for (int r = 8; r <= 12; ++r)
        for (int c = 8; c <= 12; ++c) block(g, c, r);
    g.build({at(10, 10)});
    EXPECT_EQ(g.built, 0);
    Vec3 out{1, 1, 1};
    EXPECT_FALSE(g.sample_steering(1.0f, 1.0f, out));
    EXPECT_EQ(out.x, 0.0f);
    // Two goals in one cell seed it once; a goal off the grid is ignored.
    g.reset(0, 0);
    g.build({Vec3{10.2f, 0, 10.2f}, Vec3{11.8f, 0, 11.8f}, Vec3{-5, 0, 3}});
    EXPECT_EQ(g.built, 1);
    EXPECT_EQ(g.dist[Grid32::index(5, 5)], 0);
    EXPECT_EQ(g.dist[Grid32::index(6, 5)], 10);
    // The heap was grown once to four nodes per cell.
    EXPECT_EQ(g.heap.size(), 4u * 32u * 32u);
}

TEST(FlowFieldBuild, NoCornerCutting) {
    Grid32 g;
    // Goal at (5, 5); (6, 5) is blocked, so the diagonal to (6, 6) is refused.
    block(g, 6, 5);
    g.build({at(5, 5)});
    EXPECT_EQ(g.dist[Grid32::index(6, 6)], 20) << "around through (5, 6), not 14";
    // A mover at (6, 6) steers by the gradient without the diagonal past the block:
    // only (5, 6) is lower, so it heads straight along -x.
    Vec3 out;
    ASSERT_TRUE(g.sample_steering(13.0f, 13.0f, out));
    EXPECT_FLOAT_EQ(out.x, -1.0f);
    EXPECT_FLOAT_EQ(out.z, 0.0f);
}

TEST(FlowFieldSample, GoalsBlockedCellsAndFallbacks) {
    Grid32 g;
    g.build({at(5, 5)});
    Vec3 out;
    EXPECT_FALSE(g.sample_steering(11.0f, 11.0f, out)) << "on the goal";
    EXPECT_FALSE(g.sample_steering(-1.0f, 11.0f, out)) << "off the grid";
    ASSERT_TRUE(g.sample_steering(21.0f, 11.0f, out));
    EXPECT_FLOAT_EQ(out.x, -1.0f);
    EXPECT_FLOAT_EQ(out.z, 0.0f);
    // Diagonal approach: equal weights on x and z.
    ASSERT_TRUE(g.sample_steering(21.0f, 21.0f, out));
    EXPECT_NEAR(out.x, -0.70710677f, 1e-6f);
    EXPECT_NEAR(out.z, -0.70710677f, 1e-6f);
    // In a blocked cell: aim at the centre of the lowest reached neighbour.
    g.reset(0, 0);
    block(g, 7, 5);
    g.build({at(5, 5)});
    ASSERT_EQ(g.dist[Grid32::index(7, 5)], kFlowUnreached);
    ASSERT_TRUE(g.sample_steering(14.5f, 11.0f, out));
    // Lowest neighbour: (6, 5) at 10 (the first of the 8 in order with the lowest).
    EXPECT_FLOAT_EQ(out.x, -1.0f);
    EXPECT_FLOAT_EQ(out.z, 0.0f);
    // Distances saturate: a path costlier than 65534 leaves its cells unreached.
    FlowFieldGrid<64> big;
    big.cost.fill(200);
    big.build({Vec3{1, 0, 1}});
    EXPECT_EQ(big.dist[FlowFieldGrid<64>::index(32, 0)], 64000u);
    EXPECT_EQ(big.dist[FlowFieldGrid<64>::index(33, 0)], kFlowUnreached);
}

TEST(FlowFieldRaster, CirclesBoxesAndOrientedBoxes) {
    Grid32 g;
    // A circle of radius 0 still marks the cell whose centre is within 0.1 m.
    g.rasterize_circle(FlowObstacleCircle{11.05f, 11.0f, 0.0f, kFlowCostBlocked}, 0.0f);
    EXPECT_EQ(g.cost[Grid32::index(5, 5)], kFlowCostBlocked);
    EXPECT_EQ(g.cost[Grid32::index(6, 5)], kFlowCostOpen);
    // Raising only: a costly circle never opens a blocked cell.
    g.rasterize_circle(FlowObstacleCircle{11.0f, 11.0f, 3.0f, kFlowCostBurning}, 0.0f);
    EXPECT_EQ(g.cost[Grid32::index(5, 5)], kFlowCostBlocked);
    EXPECT_EQ(g.cost[Grid32::index(6, 5)], kFlowCostBurning);
    EXPECT_EQ(g.cost[Grid32::index(7, 5)], kFlowCostOpen) << "centre 4 m away, beyond 3";
    // A box marks whole cells overlapping it grown by 0.45 m.
    g.reset(0, 0);
    g.rasterize_box(FlowObstacleBox{20.0f, 20.0f, 20.0f, 20.0f, kFlowCostBlocked});
    for (int c = 9; c <= 10; ++c)
        for (int r = 9; r <= 10; ++r) EXPECT_EQ(g.cost[Grid32::index(c, r)], kFlowCostBlocked) << c << "," << r;
    EXPECT_EQ(g.cost[Grid32::index(11, 10)], kFlowCostOpen);
    g.reset(0, 0);
    g.rasterize_box(FlowObstacleBox{21.6f, 22.0f, 21.0f, 21.0f, kFlowCostBurning});
    // Column 10 (x 20-22) overlaps the box grown by 0.45 m; column 9 does not.
    EXPECT_EQ(g.cost[Grid32::index(10, 10)], kFlowCostBurning);
    EXPECT_EQ(g.cost[Grid32::index(9, 10)], kFlowCostOpen);
    // An axis-aligned oriented box grows by the 1.1 m cell; at 45 degrees it takes a diamond.
    g.reset(0, 0);
    g.rasterize_obb(Vec3{31.0f, 5.0f, 31.0f}, Vec3{1.5f, 9.0f, 0.2f}, Quat{}, kFlowCostBlocked, 0.0f);
    EXPECT_EQ(g.cost[Grid32::index(15, 15)], kFlowCostBlocked);
    EXPECT_EQ(g.cost[Grid32::index(14, 15)], kFlowCostBlocked) << "|dx| 2 <= 1.5 + 0.55";
    EXPECT_EQ(g.cost[Grid32::index(16, 15)], kFlowCostBlocked);
    EXPECT_EQ(g.cost[Grid32::index(15, 16)], kFlowCostOpen) << "half z 0.2 grows to 0.46 only";
    EXPECT_EQ(g.cost[Grid32::index(13, 15)], kFlowCostOpen);
    g.reset(0, 0);
    g.rasterize_obb(Vec3{31.0f, 0.0f, 31.0f}, Vec3{4.0f, 1.0f, 0.3f}, Quat::from_yaw_pitch_roll(0.78539819f, 0, 0),
                    kFlowCostBlocked, 0.0f);
    int marked = 0;
    for (uint8_t c : g.cost) marked += c == kFlowCostBlocked ? 1 : 0;
    // Along its long axis only: the centre and one diagonal neighbour each way.
    EXPECT_EQ(g.cost[Grid32::index(15, 15)], kFlowCostBlocked);
    EXPECT_EQ(marked, 3);
    EXPECT_EQ(g.cost[Grid32::index(16, 15)], kFlowCostOpen);
    // Non-finite obstacles draw nothing.
    g.reset(0, 0);
    g.rasterize_circle(FlowObstacleCircle{NAN, 1.0f, 2.0f, kFlowCostBlocked}, 0.0f);
    g.rasterize_box(FlowObstacleBox{-INFINITY, INFINITY, 0.0f, 4.0f, kFlowCostBlocked});
    for (uint8_t c : g.cost) ASSERT_EQ(c, kFlowCostOpen);
}

}  // namespace
}  // namespace tw
