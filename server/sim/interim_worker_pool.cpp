// Interim form of the combat islands (replaced with the threaded worker
// pool): the union-find partition the pool's jobs are cut by.
#include <algorithm>
#include <array>
#include <numeric>
#include <unordered_map>

#include "server/sim/interim_worker_pool.h"

namespace tw {

// The pairwise scan costs n squared over two distance tests, and union-find turns its pairs into
// chains: with a radius of 32, inputs at x 0, 30 and 60 form one island although the outer two are
// 60 apart. An input near no other still gets an island of its own.
std::vector<SpatialCombatIsland> SpatialIslandPartitioner::partition(
    const std::vector<std::pair<int32_t, Vec3>>& inputs, float radius) {
    const size_t n = inputs.size();
    std::vector<size_t> parent(n);
    std::iota(parent.begin(), parent.end(), size_t{0});
    auto find = [&](size_t i) {
        size_t r = i;
        while (parent[r] != r) r = parent[r];
        // Path compression: the nodes walked on the way are hung straight on the root, so later
        // finds are short.
        while (parent[i] != r) {
            const size_t next = parent[i];
            parent[i] = r;
            i = next;
        }
        return r;
    };
    const float r2 = radius * radius;
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = i + 1; j < n; ++j) {
            const float dx = inputs[i].second.x - inputs[j].second.x;
            const float dz = inputs[i].second.z - inputs[j].second.z;
            // Written as a negated test so that a NaN coordinate fails it and joins nothing.
            if (!(dx * dx + dz * dz <= r2)) continue;
            const size_t a = find(i);
            const size_t b = find(j);
            // The smaller index becomes the root, so a root is the first input of its island.
            if (a != b) parent[std::max(a, b)] = std::min(a, b);
        }
    }
    std::unordered_map<size_t, size_t> island_of_root;
    std::vector<SpatialCombatIsland> out;
    for (size_t i = 0; i < n; ++i) {
        const size_t root = find(i);
        // out.size() is the index the new island will take; a root seen before keeps its old
        // index.
        auto [it, fresh] = island_of_root.try_emplace(root, out.size());
        if (fresh) out.emplace_back();
        out[it->second].slots.push_back(inputs[i].first);
    }
    for (SpatialCombatIsland& isl : out) std::sort(isl.slots.begin(), isl.slots.end());
    // Reading slots[0] needs the slots sorted first, and holds because an island is made only when
    // an input is about to go into it.
    std::sort(out.begin(), out.end(),
              [](const SpatialCombatIsland& a, const SpatialCombatIsland& b) { return a.slots[0] < b.slots[0]; });
    return out;
}

size_t SpatialIslandPartitioner::partition_into(const std::vector<std::pair<int32_t, Vec3>>& inputs, float radius,
                                              std::vector<SpatialCombatIsland>& out) {
    constexpr size_t kMax = 97;
    if (inputs.size() > kMax) {
        // Past kMax inputs the fixed arrays below would overflow, so this path takes the
        // allocating version and replaces the whole list, spares included.
        out = partition(inputs, radius);
        return out.size();
    }
    const size_t n = inputs.size();
    std::array<size_t, kMax> parent{};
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
        for (size_t j = i + 1; j < n; ++j) {
            const float dx = inputs[i].second.x - inputs[j].second.x;
            const float dz = inputs[i].second.z - inputs[j].second.z;
            if (!(dx * dx + dz * dz <= r2)) continue;
            const size_t a = find(i);
            const size_t b = find(j);
            if (a != b) parent[std::max(a, b)] = std::min(a, b);
        }
    }
    // Island of each root, in order of first appearance (the union keeps the
    // smallest index as root, so islands come out ordered by their first input).
    std::array<size_t, kMax> island_of_root;
    // kMax marks a root without an island; real island indices stop at kMax - 1.
    island_of_root.fill(kMax);
    size_t count = 0;
    for (size_t i = 0; i < n; ++i) {
        const size_t root = find(i);
        if (island_of_root[root] == kMax) island_of_root[root] = count++;
    }
    // The list only grows here; shrinking it would free the slot buffers that the next call
    // reuses.
    if (out.size() < count) out.resize(count);
    for (size_t k = 0; k < count; ++k) out[k].slots.clear();
    for (size_t i = 0; i < n; ++i) out[island_of_root[find(i)]].slots.push_back(inputs[i].first);
    // Surplus islands are kept (with their capacity) past the live count.
    for (size_t k = count; k < out.size(); ++k) out[k].slots.clear();
    for (size_t k = 0; k < count; ++k) std::sort(out[k].slots.begin(), out[k].slots.end());
    // The sort stops at the live count because the spares behind it are empty and have no slots[0]
    // to compare.
    std::sort(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(count),
              [](const SpatialCombatIsland& a, const SpatialCombatIsland& b) { return a.slots[0] < b.slots[0]; });
    return count;
}

}  // namespace tw
