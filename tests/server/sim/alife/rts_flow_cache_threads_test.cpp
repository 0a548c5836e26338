// The RTS flow-field cache asked from several threads at once, as the island
// workers ask it from the parallel bot pass: lookups, rebuilds, evictions and
// samples overlap, and every answer must equal the single-threaded one. The
// ThreadSanitizer build runs this program to show the cache free of races.
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "server/sim/alife/flow_caches.h"

namespace tw {
namespace {

// Walls with a gap, so that a rebuild does real work and samples vary.
void threads_rebuild(const void*, RtsFlowFieldCacheEntry& e, const Vec3& goal) {
    e.grid.reset(0.0f, 0.0f);
    for (int r = 0; r < 60; ++r) {
        if (r == 30) continue;
        e.grid.cost[FlowFieldGrid<64>::index(32, r)] = kFlowCostBlocked;
    }
    e.grid.build({goal});
}

RtsFlowFieldKey threads_key(const Vec3& g) {
    RtsFlowFieldKey k;
    k.goal_cell_x = static_cast<int32_t>(g.x * 0.5f);
    k.goal_cell_z = static_cast<int32_t>(g.z * 0.5f);
    return k;
}

TEST(RtsFlowCacheThreads, OverlappingLookupsRebuildsAndSamples) {
    // Nine goals in distinct cells: more than the cache holds, so threads evict each other's fields.
    std::vector<Vec3> goals;
    for (int i = 0; i < 9; ++i) goals.push_back(Vec3{90.0f + 2.0f * (i % 3), 0.0f, 20.0f + 30.0f * (i / 3)});
    const Vec3 from{10.0f, 0.0f, 11.0f};
    // The single-threaded answers.
    std::vector<Vec3> want(goals.size());
    {
        RtsFlowFieldCache solo;
        for (size_t i = 0; i < goals.size(); ++i)
            ASSERT_TRUE(solo.sample(threads_key(goals[i]), goals[i], from.x, from.z, want[i],
                                    RtsFlowRebuild{nullptr, &threads_rebuild}));
    }
    RtsFlowFieldCache cache;
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    constexpr int kThreads = 4;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 40; ++round) {
                const size_t i = static_cast<size_t>((round * 7 + t * 3) % 9);
                Vec3 out;
                const bool ok = cache.sample(threads_key(goals[i]), goals[i], from.x, from.z, out,
                                             RtsFlowRebuild{nullptr, &threads_rebuild});
                if (!ok || out.x != want[i].x || out.z != want[i].z) mismatches.fetch_add(1);
            }
        });
    }
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_LE(cache.size(), kRtsFlowCacheEntries);
    EXPECT_GE(cache.rebuilds(), 9u);
}

}  // namespace
}  // namespace tw
