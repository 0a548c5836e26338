// Combat islands (union-find partition in plan) and the worker pool that runs
// one job per island.
#include <algorithm>
#include <array>
#include <vector>

#include "server/sim/core/worker_pool.h"

namespace tw {

std::vector<SpatialCombatIsland> SpatialIslandPartitioner::partition(
    const std::vector<std::pair<int32_t, Vec3>>& inputs, float radius) {
    std::vector<SpatialCombatIsland> out;
    out.resize(partition_into(inputs, radius, out));
    return out;
}

size_t SpatialIslandPartitioner::partition_into(const std::vector<std::pair<int32_t, Vec3>>& inputs, float radius,
                                              std::vector<SpatialCombatIsland>& out) {
    // A region never has more than 97 inputs: fixed storage then, so a warm
    // partition allocates nothing; larger lists (tests, tools) use the heap.
    constexpr size_t kMax = 97;
    const size_t n = inputs.size();
    std::array<size_t, kMax> fixed_parent{};
    std::array<size_t, kMax> fixed_island{};
    std::vector<size_t> heap_parent;
    std::vector<size_t> heap_island;
    size_t* parent = fixed_parent.data();
    size_t* island_of_root = fixed_island.data();
    if (n > kMax) {
        heap_parent.resize(n);
        heap_island.resize(n);
        parent = heap_parent.data();
        island_of_root = heap_island.data();
    }
    for (size_t i = 0; i < n; ++i) parent[i] = i;
    auto find = [&](size_t i) {
        size_t r = i;
        while (parent[r] != r) r = parent[r];
        while (parent[i] != r) {
            const size_t next = parent[i];
            parent[i] = r;
            i = next;
        }
        return r;
    };
    const float r2 = radius * radius;
    for (size_t i = 0; i < n; ++i) {
        // Every union in this row joins i's set, whose root is then the
        // smaller of the two: the root is carried along, not looked up again.
        size_t root_i = find(i);
        const Vec3 pi = inputs[i].second;
        for (size_t j = i + 1; j < n; ++j) {
            const float dx = pi.x - inputs[j].second.x;
            const float dz = pi.z - inputs[j].second.z;
            if (!(dx * dx + dz * dz <= r2)) continue;
            const size_t root_j = find(j);
            if (root_i == root_j) continue;
            const size_t lo = std::min(root_i, root_j);
            parent[std::max(root_i, root_j)] = lo;
            root_i = lo;
        }
    }
    // Island of each root, in order of first appearance (the union keeps the
    // smallest index as root, so islands come out ordered by their first input).
    for (size_t i = 0; i < n; ++i) island_of_root[i] = n;
    size_t count = 0;
    for (size_t i = 0; i < n; ++i) {
        const size_t root = find(i);
        if (island_of_root[root] == n) island_of_root[root] = count++;
    }
    if (out.size() < count) out.resize(count);
    for (size_t k = 0; k < count; ++k) out[k].slots.clear();
    for (size_t i = 0; i < n; ++i) out[island_of_root[find(i)]].slots.push_back(inputs[i].first);
    // Surplus islands are kept (with their capacity) past the live count.
    for (size_t k = count; k < out.size(); ++k) out[k].slots.clear();
    for (size_t k = 0; k < count; ++k) std::sort(out[k].slots.begin(), out[k].slots.end());
    std::sort(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(count),
              [](const SpatialCombatIsland& a, const SpatialCombatIsland& b) { return a.slots[0] < b.slots[0]; });
    return count;
}

SpatialIslandWorkerPool::~SpatialIslandWorkerPool() { shutdown(); }

void SpatialIslandWorkerPool::set_worker_count(size_t n) {
    n = std::min(n, kMaxWorkers);
    if (n < 2) n = 0;
    if (workers.size() == n) return;
    shutdown();
    if (n == 0) return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        stop = false;
    }
    workers.reserve(n);
    for (size_t i = 0; i < n; ++i) workers.emplace_back([this, i] { worker_loop(i); });
}

void SpatialIslandWorkerPool::shutdown() {
    if (workers.empty()) return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
        ++generation;
    }
    work_cv.notify_all();
    for (std::thread& t : workers)
        if (t.joinable()) t.join();
    workers.clear();
}

void SpatialIslandWorkerPool::run_claimed_jobs(size_t lane) {
    for (;;) {
        size_t index = 0;
        const std::function<void(size_t, size_t)>* fn = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (next_job >= job_count) return;
            index = static_cast<size_t>(next_job++);
            fn = job;
        }
        (*fn)(index, lane);
        std::lock_guard<std::mutex> lock(mutex);
        if (++done_count == job_count) done_cv.notify_all();
    }
}

void SpatialIslandWorkerPool::parallel_for_islands(size_t count, const std::function<void(size_t)>& fn) {
    // One reference: held inside the function object, no allocation.
    parallel_for_lanes(count, [&fn](size_t index, size_t) { fn(index); });
}

void SpatialIslandWorkerPool::parallel_for_lanes(size_t count, const std::function<void(size_t, size_t)>& fn) {
    if (count == 0) return;
    if (count == 1 || workers.empty()) {
        for (size_t i = 0; i < count; ++i) fn(i, 0);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        done_count = 0;
        job = &fn;
        job_count = count;
        next_job = 0;
        ++generation;
    }
    work_cv.notify_all();
    run_claimed_jobs(0);
    std::unique_lock<std::mutex> lock(mutex);
    done_cv.wait(lock, [this] { return done_count >= job_count; });
    job = nullptr;
}

void SpatialIslandWorkerPool::worker_loop(size_t worker) {
    const size_t lane = worker + 1;
    uint64_t seen = 0;
    for (;;) {
        size_t index = 0;
        const std::function<void(size_t, size_t)>* fn = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex);
            work_cv.wait(lock, [&] { return stop || (generation != seen && next_job < job_count); });
            if (stop) return;
            index = static_cast<size_t>(next_job++);
            if (next_job >= job_count) seen = generation;
            fn = job;
        }
        (*fn)(index, lane);
        std::lock_guard<std::mutex> lock(mutex);
        if (++done_count == job_count) done_cv.notify_all();
    }
}

void IslandDeferredWrites::defer(int32_t slot, std::function<void()> write) {
    if (slot < 0 || static_cast<size_t>(slot) >= kSlots) return;
    lists_[static_cast<size_t>(slot)].push_back(std::move(write));
}

void IslandDeferredWrites::apply_in_slot_order() {
    for (std::vector<std::function<void()>>& list : lists_) {
        for (std::function<void()>& w : list) w();
        list.clear();
    }
}

}  // namespace tw
