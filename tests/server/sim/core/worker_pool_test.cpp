// Combat islands and the worker pool: the partition, the pool's batches in
// inline and threaded mode, deferred writes, and region results that do not
// depend on the worker count.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "server/sim/region_test_support.h"
#include "server/sim/core/worker_pool.h"

namespace tw {
namespace {

using region_test::make_region;

TEST(IslandPartition, TransitiveAndOrdered) {
    // 9 and 4 join through 7; 2 stands alone; 100 m of height does not matter.
    const std::vector<std::pair<int32_t, Vec3>> in = {
        {9, Vec3{0.0f, 0.0f, 0.0f}},
        {2, Vec3{200.0f, 0.0f, 0.0f}},
        {7, Vec3{30.0f, 100.0f, 0.0f}},
        {4, Vec3{60.0f, -5.0f, 0.0f}},
    };
    // Slots 9 and 4 lie 60 m apart, beyond the 32 m reach, but each is 30 m from 7 in plan, so the
    // three share one island. Counting the height would put 7 over 100 m from both and split them.
    const std::vector<SpatialCombatIsland> islands = SpatialIslandPartitioner::partition(in, 32.0f);
    ASSERT_EQ(islands.size(), 2u);
    // Islands come out by their lowest slot, and the slots ascend within each, although the input
    // lists 9 first. Callers can rely on this order whatever order the fighters were gathered in.
    EXPECT_EQ(islands[0].slots, (std::vector<int32_t>{2}));
    EXPECT_EQ(islands[1].slots, (std::vector<int32_t>{4, 7, 9}));
    std::vector<SpatialCombatIsland> reused;
    EXPECT_EQ(SpatialIslandPartitioner::partition_into(in, 32.0f, reused), 2u);
    EXPECT_EQ(reused[0].slots, islands[0].slots);
    EXPECT_EQ(reused[1].slots, islands[1].slots);
    EXPECT_TRUE(SpatialIslandPartitioner::partition({}, 32.0f).empty());
    // One chain met out of order: 12 joins 13's set and then 14's, which
    // hold the smaller first inputs; all five are one island.
    const std::vector<std::pair<int32_t, Vec3>> chain = {
        {10, Vec3{120.0f, 0.0f, 0.0f}}, {11, Vec3{0.0f, 0.0f, 0.0f}},  {12, Vec3{60.0f, 0.0f, 0.0f}},
        {13, Vec3{30.0f, 0.0f, 0.0f}},  {14, Vec3{90.0f, 0.0f, 0.0f}},
    };
    // Along x the chain runs 11, 13, 12, 14, 10 in steps of 30 m, so each slot reaches only its
    // neighbours. The output vector still holds the two islands of the earlier call, so the
    // returned count, not the vector's size, tells how many entries are valid.
    EXPECT_EQ(SpatialIslandPartitioner::partition_into(chain, 32.0f, reused), 1u);
    EXPECT_EQ(reused[0].slots, (std::vector<int32_t>{10, 11, 12, 13, 14}));
}

TEST(IslandPartition, ThirtyTwoMetresInPlanWhateverTheHeight) {
    // The reach is inclusive: exactly 32 m joins, while 32.01 m below does not.
    const std::vector<std::pair<int32_t, Vec3>> in = {{0, Vec3{0.0f, 0.0f, 0.0f}}, {1, Vec3{32.0f, 100.0f, 0.0f}}};
    EXPECT_EQ(SpatialIslandPartitioner::partition(in, 32.0f).size(), 1u);
    const std::vector<std::pair<int32_t, Vec3>> apart = {{0, Vec3{0.0f, 0.0f, 0.0f}}, {1, Vec3{32.01f, 0.0f, 0.0f}}};
    EXPECT_EQ(SpatialIslandPartitioner::partition(apart, 32.0f).size(), 2u);
}

TEST(WorkerPool, InlineBelowTwoWorkers) {
    for (size_t n : {0u, 1u}) {
        SpatialIslandWorkerPool pool;
        pool.set_worker_count(n);
        EXPECT_EQ(pool.worker_count(), 0u);
        // The plain vector and bool need no lock because inline jobs run one after another on the
        // calling thread, in ascending index order. With two or more workers this lambda would be
        // a data race.
        std::vector<size_t> order;
        const std::thread::id caller = std::this_thread::get_id();
        bool all_on_caller = true;
        pool.parallel_for_islands(5, [&](size_t i) {
            order.push_back(i);
            all_on_caller = all_on_caller && std::this_thread::get_id() == caller;
        });
        EXPECT_EQ(order, (std::vector<size_t>{0, 1, 2, 3, 4}));
        EXPECT_TRUE(all_on_caller);
    }
}

// The count can be changed on a live pool, up or down. Requests above 16 are clamped, and a
// request for one worker drops back to inline mode, which reports zero.
TEST(WorkerPool, StartsOnceAndCapsAtSixteen) {
    SpatialIslandWorkerPool pool;
    pool.set_worker_count(4);
    EXPECT_EQ(pool.worker_count(), 4u);
    pool.set_worker_count(4);
    EXPECT_EQ(pool.worker_count(), 4u);
    pool.set_worker_count(40);
    EXPECT_EQ(pool.worker_count(), 16u);
    pool.set_worker_count(1);
    EXPECT_EQ(pool.worker_count(), 0u);
    pool.set_worker_count(2);
    EXPECT_EQ(pool.worker_count(), 2u);
    pool.shutdown();
    EXPECT_EQ(pool.worker_count(), 0u);
}

TEST(WorkerPool, EveryJobRunsOncePerBatch) {
    SpatialIslandWorkerPool pool;
    pool.set_worker_count(4);
    for (size_t count : {0u, 1u, 2u, 3u, 17u, 96u}) {
        for (int batch = 0; batch < 20; ++batch) {
            // The counters live for one batch only, so parallel_for_islands must not return before
            // its last job has finished; otherwise a late job would write to a destroyed vector.
            // Repeating the batch on one pool also checks that no job leaks into the next.
            std::vector<std::atomic<int>> runs(count);
            pool.parallel_for_islands(count, [&](size_t i) { runs[i].fetch_add(1); });
            for (size_t i = 0; i < count; ++i) ASSERT_EQ(runs[i].load(), 1) << count << " job " << i;
        }
    }
}

TEST(WorkerPool, OneJobRunsOnTheCaller) {
    SpatialIslandWorkerPool pool;
    pool.set_worker_count(4);
    // A plain variable is enough here: a batch of one job is run by the posting thread even though
    // four workers exist.
    std::thread::id ran_on;
    pool.parallel_for_islands(1, [&](size_t) { ran_on = std::this_thread::get_id(); });
    EXPECT_EQ(ran_on, std::this_thread::get_id());
}

TEST(DeferredWrites, AppliedInSlotOrderAfterThePass) {
    SpatialIslandWorkerPool pool;
    pool.set_worker_count(4);
    IslandDeferredWrites writes;
    std::vector<int> applied;
    // Each job defers for its own slots; the jobs finish in any order.
    const std::vector<std::vector<int32_t>> islands = {{5, 40}, {0, 7}, {96}, {3}};
    // Several jobs call defer at the same time with no lock here, so the queue itself has to cope
    // with concurrent callers. A slot belongs to one island and so to one job, which is what gives
    // its writes a definite order.
    pool.parallel_for_islands(islands.size(), [&](size_t k) {
        for (int32_t slot : islands[k]) {
            // The slot is captured by value because the loop variable is gone when the write
            // finally runs. Two writes to one slot keep their call order: slot 5 gives 50, then
            // 51.
            writes.defer(slot, [&applied, slot] { applied.push_back(slot * 10); });
            writes.defer(slot, [&applied, slot] { applied.push_back(slot * 10 + 1); });
        }
    });
    EXPECT_TRUE(applied.empty()) << "nothing is written during the pass";
    writes.apply_in_slot_order();
    EXPECT_EQ(applied, (std::vector<int>{0, 1, 30, 31, 50, 51, 70, 71, 400, 401, 960, 961}));
    // The first call emptied the queue, so this one adds nothing to the 12 entries from six slots
    // with two writes each.
    writes.apply_in_slot_order();
    EXPECT_EQ(applied.size(), 12u) << "each write runs once";
}

// A scripted region run: mobs in four crowded groups far apart (four islands,
// overlapping bodies pushed apart every tick), stepped for two seconds.
std::unique_ptr<ArenaSim> scripted_run(size_t workers) {
    auto sim = make_region();
    sim->island_pool.set_worker_count(workers);
    sim->arena = ArenaId::TempleCourtyard;
    for (int g = 0; g < 4; ++g) {
        for (int k = 0; k < 6; ++k) {
            // Group starts lie at x = -90, -30, 30 and 90, and a group spans only 1.5 m, so 58.5 m
            // separates the nearest members of neighbouring groups.
            const Vec3 at{-90.0f + 60.0f * static_cast<float>(g) + 0.3f * static_cast<float>(k), 0.0f,
                          0.2f * static_cast<float>(k % 3)};
            sim->spawn_dungeon_mob(static_cast<MobArchetype>(k % 5), static_cast<LoadoutId>(k % 5), at, nullptr);
        }
    }
    for (int t = 0; t < 120; ++t) sim->step();
    return sim;
}

TEST(WorkerPool, OneWorkerAndFourWorkersGiveBitIdenticalRegions) {
    // One worker means inline mode, so this compares a run on a single thread with a threaded one.
    const auto one = scripted_run(1);
    const auto four = scripted_run(4);
    EXPECT_EQ(four->island_pool.worker_count(), 4u);
    EXPECT_EQ(one->last_island_count, 4u);
    // Without several islands the threaded run would have nothing to share out, and the comparison
    // below would prove little.
    EXPECT_EQ(four->last_island_count, 4u);
    for (int i = 0; i < kRegionSlotCount; ++i) {
        const ArenaSim::CombatantSlot& a = one->slots[static_cast<size_t>(i)];
        const ArenaSim::CombatantSlot& b = four->slots[static_cast<size_t>(i)];
        ASSERT_EQ(a.active, b.active) << i;
        if (a.active != 1) continue;
        // Comparing bytes is stricter than comparing floats: it tells 0.0 from -0.0, so a change
        // in the order of float operations is more likely to show.
        EXPECT_EQ(std::memcmp(&a.state.pos, &b.state.pos, sizeof a.state.pos), 0) << i;
        EXPECT_TRUE(a.state == b.state) << i;
        for (int bone = 0; bone < kBoneCount; ++bone) {
            EXPECT_EQ(std::memcmp(&one->poses[static_cast<size_t>(i)].bones[bone],
                                  &four->poses[static_cast<size_t>(i)].bones[bone],
                                  sizeof one->poses[0].bones[0]),
                      0)
                << i << " bone " << bone;
        }
    }
    // Only the number of events is compared, not their contents or order.
    EXPECT_EQ(one->events.size(), four->events.size());
}

TEST(IslandWorkerPool, LanesNeverRunTwoJobsAtOnce) {
    SpatialIslandWorkerPool pool;
    pool.set_worker_count(3);
    // Three workers plus the posting thread make four lanes, since the poster takes jobs too.
    ASSERT_EQ(pool.lane_count(), 4u);
    std::atomic<int> busy[4] = {};
    std::atomic<int> overlaps{0}, out_of_range{0};
    std::vector<std::atomic<int>> runs(200);
    for (int batch = 0; batch < 20; ++batch) {
        pool.parallel_for_lanes(runs.size(), [&](size_t job, size_t lane) {
            // The range check comes before busy is indexed, as that array has just four entries. A
            // job that leaves here also misses its run count, so the final check would fail as
            // well.
            if (lane >= 4) {
                out_of_range.fetch_add(1);
                return;
            }
            // fetch_add returns the earlier value, so anything but zero means another job is
            // inside the same lane. The yield below widens the time in which such an overlap could
            // show.
            if (busy[lane].fetch_add(1) != 0) overlaps.fetch_add(1);
            runs[job].fetch_add(1);
            std::this_thread::yield();
            busy[lane].fetch_sub(1);
        });
    }
    EXPECT_EQ(out_of_range.load(), 0);
    EXPECT_EQ(overlaps.load(), 0);
    for (const std::atomic<int>& r : runs) EXPECT_EQ(r.load(), 20);
    pool.set_worker_count(0);
    EXPECT_EQ(pool.lane_count(), 1u);
    // Nine is no valid lane here, so a zero afterwards must have come from a job.
    size_t lane_seen = 9;
    pool.parallel_for_lanes(3, [&](size_t, size_t lane) { lane_seen = lane; });
    EXPECT_EQ(lane_seen, 0u) << "inline: the posting thread's lane";
}

}  // namespace
}  // namespace tw
