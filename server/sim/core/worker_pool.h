#pragma once
// Combat islands and the worker pool that steps them.
//
// The region step divides its occupied slots into combat islands (groups of
// combatants within 32 m of each other in plan, joined transitively) and runs
// one job per island. Jobs of different islands touch disjoint slots. The hub
// region's pool has 2..16 threads; a count below 2 starts none and every job
// runs inline on the posting thread.
//
// A job that must change state shared with other islands records the change
// in the region's deferred writes instead (keyed by its own slot); the region
// applies them after the pass, in slot order, on the owning thread.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "shared/base/math.h"

namespace tw {

struct SpatialCombatIsland {
    std::vector<int32_t> slots;   // ascending slot indices
};

struct SpatialIslandPartitioner {
    // Union of every pair within radius in plan (height ignored), islands
    // sorted by their first slot.
    static std::vector<SpatialCombatIsland> partition(const std::vector<std::pair<int32_t, Vec3>>& inputs,
                                                      float radius);
    // The same into a reused list: its islands keep their capacity, so a
    // warm partition of at most 97 inputs allocates nothing.
    // Returns the island count; entries past it are empty spares.
    static size_t partition_into(const std::vector<std::pair<int32_t, Vec3>>& inputs, float radius,
                                 std::vector<SpatialCombatIsland>& out);
};

// Runs one batch of island jobs at a time. The posting thread works too.
class SpatialIslandWorkerPool {
public:
    static constexpr size_t kMaxWorkers = 16;

    SpatialIslandWorkerPool() = default;
    SpatialIslandWorkerPool(const SpatialIslandWorkerPool&) = delete;
    SpatialIslandWorkerPool& operator=(const SpatialIslandWorkerPool&) = delete;
    ~SpatialIslandWorkerPool();

    // No change at the current count; otherwise stops the threads and, for
    // n >= 2, starts n (at most kMaxWorkers). 0 or 1: inline mode.
    void set_worker_count(size_t n);
    void shutdown();
    // job(0) .. job(count - 1), all finished on return. Inline (in order)
    // when count is 1 or the pool has no threads.
    void parallel_for_islands(size_t count, const std::function<void(size_t)>& job);
    // The same, also telling each job its lane: 0 on the posting thread,
    // 1 + i on worker thread i. Jobs on one lane never overlap, so a lane may
    // own scratch that its jobs reuse without a lock.
    void parallel_for_lanes(size_t count, const std::function<void(size_t job, size_t lane)>& job);
    size_t worker_count() const { return workers.size(); }
    // Lanes a batch may use: the workers and the posting thread.
    size_t lane_count() const { return workers.size() + 1; }

private:
    void worker_loop(size_t index);
    // Claims and runs jobs of the current batch until none is left to claim.
    void run_claimed_jobs(size_t lane);

    std::mutex mutex;
    std::condition_variable work_cv;
    std::condition_variable done_cv;
    bool stop = false;
    uint64_t generation = 0;
    uint64_t job_count = 0;
    uint64_t next_job = 0;
    uint64_t done_count = 0;
    const std::function<void(size_t, size_t)>* job = nullptr;
    std::vector<std::thread> workers;
};

// Writes to shared region state requested by island jobs, kept per slot so
// that each job appends only to its own slots' lists (no lock needed), and
// applied afterwards in slot order, each slot's writes in the order made.
class IslandDeferredWrites {
public:
    static constexpr size_t kSlots = 97;

    // From a job: queue a write on behalf of `slot` (one of its island's).
    void defer(int32_t slot, std::function<void()> write);
    // On the owning thread after the pass: run every queued write, slot 0
    // first, and empty the lists.
    void apply_in_slot_order();

private:
    std::vector<std::function<void()>> lists_[kSlots];
};

}  // namespace tw
