// The RTS goal cache (key, first-in-first-out eviction, rebuild on change)
// and the player cluster cache (greedy clusters, the rebuild cadence, sampling).
#include <cmath>

#include <gtest/gtest.h>

#include "server/sim/alife/flow_caches.h"

namespace tw {
namespace {

// A rebuild that places the grid at the origin and builds toward the goal,
// counting its calls.
struct CountingRebuild {
    int calls = 0;
    static void run(const void* ctx, RtsFlowFieldCacheEntry& e, const Vec3& goal) {
        auto* self = const_cast<CountingRebuild*>(static_cast<const CountingRebuild*>(ctx));
        ++self->calls;
        e.grid.reset(0.0f, 0.0f);
        e.grid.build({goal});
    }
    RtsFlowRebuild fn() const { return RtsFlowRebuild{this, &CountingRebuild::run}; }
};

RtsFlowFieldKey key_of(const Vec3& g, uint32_t hash = 0, int32_t west = 0) {
    RtsFlowFieldKey k;
    k.goal_cell_x = static_cast<int32_t>(std::floor(g.x * 0.5f));
    k.goal_cell_z = static_cast<int32_t>(std::floor(g.z * 0.5f));
    k.hub_west = west;
    k.obstacle_hash = hash;
    return k;
}

TEST(RtsFlowCache, HitsRebuildsAndFifoEviction) {
    RtsFlowFieldCache cache;
    CountingRebuild rb;
    const Vec3 a{10.2f, 0, 10.2f}, a2{11.8f, 0, 11.9f};
    const FlowFieldGrid<64>* g = cache.ensure(key_of(a), a, rb.fn());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(rb.calls, 1);
    // Two goals in one 2 m cell share the entry; a hit rebuilds nothing.
    EXPECT_EQ(cache.ensure(key_of(a2), a2, rb.fn()), g);
    EXPECT_EQ(rb.calls, 1);
    // A changed obstacle hash (or building revision) rebuilds in place.
    EXPECT_EQ(cache.ensure(key_of(a, 77), a, rb.fn()), g);
    EXPECT_EQ(rb.calls, 2);
    RtsFlowFieldKey rev = key_of(a, 77);
    rev.building_revision = 5;
    cache.ensure(rev, a, rb.fn());
    EXPECT_EQ(rb.calls, 3);
    EXPECT_EQ(cache.size(), 1u);
    // The hub's two frames with one goal cell are two entries.
    cache.ensure(key_of(a, 0, 1), a, rb.fn());
    EXPECT_EQ(cache.size(), 2u);
    // Six entries at most; the seventh cell evicts the oldest even just after a hit.
    for (int i = 1; i <= 4; ++i) cache.ensure(key_of(Vec3{20.0f + 4.0f * i, 0, 30.0f}), Vec3{20.0f + 4.0f * i, 0, 30.0f}, rb.fn());
    ASSERT_EQ(cache.size(), 6u);
    cache.ensure(rev, a, rb.fn());   // a hit: the oldest stays oldest
    EXPECT_EQ(rb.calls, 8);
    cache.ensure(key_of(Vec3{60, 0, 60}), Vec3{60, 0, 60}, rb.fn());
    ASSERT_EQ(cache.size(), 6u);
    EXPECT_EQ(cache.entries().front().hub_west, 1) << "the first entry was evicted";
    EXPECT_EQ(cache.entries().back().goal_cell_x, 30);
    // A goal the field cannot reach (off the grid) gives null and rebuilds every time.
    const Vec3 off{500.0f, 0, 500.0f};
    const int before = rb.calls;
    EXPECT_EQ(cache.ensure(key_of(off), off, rb.fn()), nullptr);
    EXPECT_EQ(cache.ensure(key_of(off), off, rb.fn()), nullptr);
    EXPECT_EQ(rb.calls, before + 2);
    // Sampling through the cache steers toward the goal.
    Vec3 out;
    ASSERT_TRUE(cache.sample(key_of(a), a, 30.0f, 11.0f, out, rb.fn()));
    EXPECT_LT(out.x, -0.9f);
    cache.clear();
    EXPECT_EQ(cache.size(), 0u);
}

TEST(FlowClusterCache, GreedyClustersAndCadence) {
    FlowFieldClusterCache c;
    // Two players 30 m apart: two clusters.
    c.rebuild_if_needed({Vec3{0, 0, 0}, Vec3{30, 0, 0}}, {}, {}, 100, false);
    EXPECT_EQ(c.clusters.size(), 2u);
    // 0, 12, 24 in a line: the centre drifts to 6 before the third joins.
    c.rebuild_if_needed({Vec3{0, 0, 0}, Vec3{12, 0, 0}, Vec3{24, 0, 0}}, {}, {}, 200, true);
    ASSERT_EQ(c.clusters.size(), 1u);
    EXPECT_FLOAT_EQ(c.clusters[0].centre.x, 12.0f);
    EXPECT_EQ(c.clusters[0].built_tick, 200u);
    // In the order 0, 24, 12 they form two.
    c.rebuild_if_needed({Vec3{0, 0, 0}, Vec3{24, 0, 0}, Vec3{12, 0, 0}}, {}, {}, 300, true);
    EXPECT_EQ(c.clusters.size(), 2u);
    // Within six ticks, while everyone stays within 24 m of a centre, nothing is rebuilt.
    c.rebuild_if_needed({Vec3{0, 0, 0}}, {}, {}, 400, true);
    ASSERT_EQ(c.last_rebuild_tick, 400u);
    c.rebuild_if_needed({Vec3{20, 0, -20}}, {}, {}, 405, false);
    EXPECT_EQ(c.last_rebuild_tick, 400u);
    EXPECT_FLOAT_EQ(c.clusters[0].centre.x, 0.0f);
    // Farther than 24 m on one axis rebuilds at once; so does any call six ticks on.
    c.rebuild_if_needed({Vec3{24.5f, 0, 0}}, {}, {}, 405, false);
    EXPECT_EQ(c.last_rebuild_tick, 405u);
    c.rebuild_if_needed({Vec3{24.5f, 0, 0}}, {}, {}, 411, false);
    EXPECT_EQ(c.last_rebuild_tick, 411u);
    // No targets: every cluster goes, the tick stays.
    c.rebuild_if_needed({}, {}, {}, 500, false);
    EXPECT_TRUE(c.clusters.empty());
    EXPECT_EQ(c.last_rebuild_tick, 411u);
    Vec3 out;
    EXPECT_FALSE(c.sample_steering_for_pos(Vec3{1, 0, 1}, out));
}

TEST(FlowClusterCache, FieldsAroundObstaclesAndSampling) {
    FlowFieldClusterCache c;
    // A player at (0, 0); a wall box west of it and a rock far outside the grid.
    const std::vector<FlowObstacleBox> boxes{FlowObstacleBox{-10.0f, -9.0f, -12.0f, 12.0f, kFlowCostBlocked},
                                             FlowObstacleBox{200.0f, 210.0f, 0.0f, 1.0f, kFlowCostBlocked}};
    const std::vector<FlowObstacleCircle> circles{FlowObstacleCircle{1.0f, 9.0f, 0.5f, kFlowCostBlocked}};
    c.rebuild_if_needed({Vec3{1, 0, 1}}, boxes, circles, 10, false);
    ASSERT_EQ(c.clusters.size(), 1u);
    const FlowFieldGrid<32>& g = c.clusters[0].grid;
    EXPECT_FLOAT_EQ(g.origin_x, -32.0f);
    EXPECT_FLOAT_EQ(g.origin_z, -32.0f);
    EXPECT_EQ(g.cost[FlowFieldGrid<32>::index(g.column_of(-9.5f), g.row_of(0.0f))], kFlowCostBlocked);
    // The rock, grown by 0.4 m, blocks its own cell and not the next.
    EXPECT_EQ(g.cost[FlowFieldGrid<32>::index(g.column_of(1.0f), g.row_of(9.0f))], kFlowCostBlocked);
    EXPECT_EQ(g.cost[FlowFieldGrid<32>::index(g.column_of(3.0f), g.row_of(9.0f))], kFlowCostOpen);
    // A bot west of the wall is steered around it, not through it.
    Vec3 out;
    ASSERT_TRUE(c.sample_steering_for_pos(Vec3{-15.0f, 0, 1.0f}, out));
    EXPECT_GT(std::fabs(out.z), 0.5f) << "along the wall";
    // Off every grid: nothing.
    EXPECT_FALSE(c.sample_steering_for_pos(Vec3{100.0f, 0, 0}, out));
    // Two clusters covering a point: the nearer centre's field answers.
    c.rebuild_if_needed({Vec3{0, 0, 0}, Vec3{40, 0, 0}}, {}, {}, 20, true);
    ASSERT_EQ(c.clusters.size(), 2u);
    ASSERT_TRUE(c.sample_steering_for_pos(Vec3{25.0f, 0, 1.0f}, out));
    EXPECT_GT(out.x, 0.9f) << "toward the player at 40";
}

}  // namespace
}  // namespace tw
