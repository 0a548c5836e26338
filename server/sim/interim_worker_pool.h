#pragma once
// Interim form of the combat islands and their worker pool (replaced when the
// threaded pool is built): the partition groups occupied slots within 32 m of
// each other, and the pool runs every island job inline on the caller.
#include <cstddef>
#include <cstdint>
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

struct SpatialIslandWorkerPool {
    void set_worker_count(size_t) {}
    void shutdown() {}
    template <class Fn>
    void parallel_for_islands(size_t count, Fn&& job) {
        for (size_t i = 0; i < count; ++i) job(i);
    }
};

}  // namespace tw
