#pragma once
// The region's two flow-field caches.
//
// The RTS goal cache keeps up to six 64 x 64 fields toward the goals island
// and fortress workers walk to, keyed by the goal's 2 m world cell (and, in
// the hub, which of its two grid frames holds the goal). An entry is rebuilt
// when the buildings or the dynamic obstacles (burning parts and ground)
// changed since it was built; a seventh goal cell evicts the oldest entry
// (first in, first out; a hit never moves an entry). The workers ask for
// fields from inside the parallel bot pass, so every lookup, rebuild and
// sample runs under the cache's lock: `sample` holds it across all three, so
// no grid changes while a caller reads it.
//
// The cluster cache groups the region's players into clusters of 22 m and
// keeps one 32 x 32 field around each, with the players as goals; the AI
// bots sample it (read only) when a flow wall stands between them and their
// target. It is regrouped on the region's thread before the bots run, at most
// once in six ticks while every player stays within 24 m of a cluster centre.
// The region may let the fields of a regrouping wait (regroup_if_needed):
// the cache keeps the obstacles it was given and builds from them when asked
// (build_pending_fields), so the fields are those of an immediate build;
// until then no cluster reads as built.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "server/sim/alife/flow_field_grid.h"
#include "shared/base/math.h"

namespace tw {

struct RtsFlowFieldCacheEntry {
    int32_t goal_cell_x = 0;          // floor(goal.x * 0.5)
    int32_t goal_cell_z = 0;          // floor(goal.z * 0.5)
    int32_t hub_west = 0;             // 1: the hub's west frame
    uint32_t building_revision = 0;   // the buildings when built
    uint32_t obstacle_hash = 0;       // the dynamic obstacles when built
    FlowFieldGrid<64> grid{};
};

// What an RTS field depends on: the key fields and the state it was built from.
struct RtsFlowFieldKey {
    int32_t goal_cell_x = 0;
    int32_t goal_cell_z = 0;
    int32_t hub_west = 0;
    uint32_t building_revision = 0;
    uint32_t obstacle_hash = 0;
};

// Rebuilds one entry toward a goal: the entry's key fields are already set;
// the callback places the grid, draws the obstacles and builds.
struct RtsFlowRebuild {
    const void* ctx = nullptr;
    void (*fn)(const void* ctx, RtsFlowFieldCacheEntry& entry, const Vec3& goal) = nullptr;
};

inline constexpr size_t kRtsFlowCacheEntries = 6;

class RtsFlowFieldCache {
public:
    RtsFlowFieldCache() = default;
    // Copies take the entries, never the lock (a copy is a fresh cache).
    RtsFlowFieldCache(const RtsFlowFieldCache& o) : entries_(o.entries_), rebuilds_(o.rebuilds_) {}
    RtsFlowFieldCache& operator=(const RtsFlowFieldCache& o) {
        if (this != &o) {
            std::scoped_lock lock(mutex_);
            entries_ = o.entries_;
            rebuilds_ = o.rebuilds_;
        }
        return *this;
    }

    // The cached or rebuilt field toward the goal, or null when it could not
    // be built. The pointer stays valid only until the next call; callers that
    // may run beside other threads use `sample` instead.
    const FlowFieldGrid<64>* ensure(const RtsFlowFieldKey& key, const Vec3& goal, const RtsFlowRebuild& rebuild);
    // Looks up (rebuilding as needed) and samples the field at (x, z), all
    // under the lock. False when no field or no direction comes back.
    bool sample(const RtsFlowFieldKey& key, const Vec3& goal, float x, float z, Vec3& out,
                const RtsFlowRebuild& rebuild);
    void clear();

    // For the region's own thread (not during the parallel pass).
    const std::vector<RtsFlowFieldCacheEntry>& entries() const { return entries_; }
    size_t size() const { return entries_.size(); }
    uint64_t rebuilds() const { return rebuilds_; }

private:
    RtsFlowFieldCacheEntry* lookup_locked(const RtsFlowFieldKey& key, const Vec3& goal, const RtsFlowRebuild& rebuild);
    std::vector<RtsFlowFieldCacheEntry> entries_;   // insertion order, at most kRtsFlowCacheEntries
    uint64_t rebuilds_ = 0;                         // entries (re)built, for tests and telemetry
    std::mutex mutex_;
};

inline constexpr uint32_t kFlowClusterRebuildTicks = 6;
inline constexpr float kFlowClusterKeep_m = 24.0f;     // per axis: a target this near a centre keeps the cache
inline constexpr float kFlowClusterJoin_m = 22.0f;     // a target joins a cluster whose centre is this near
inline constexpr float kFlowClusterCircleMargin_m = 0.4f;

struct FlowFieldClusterCache {
    struct ClusterEntry {
        Vec3 centre{};               // mean of the targets, y included
        std::vector<Vec3> targets;   // the field's goals
        FlowFieldGrid<32> grid{};    // 64 m square around the centre
        uint32_t built_tick = 0;     // tick of the rebuild that built it
    };

    uint32_t last_rebuild_tick = 0;
    std::vector<ClusterEntry> clusters;   // creation order

    // Regroups the targets when due and builds the new clusters' fields now
    // (and fields still waiting from an earlier regrouping).
    void rebuild_if_needed(const std::vector<Vec3>& targets, const std::vector<FlowObstacleBox>& boxes,
                           const std::vector<FlowObstacleCircle>& circles, uint32_t tick, bool force);
    // Regroups as rebuild_if_needed does, but the new clusters' fields wait
    // for build_pending_fields, which builds them from these obstacles.
    void regroup_if_needed(const std::vector<Vec3>& targets, const std::vector<FlowObstacleBox>& boxes,
                           const std::vector<FlowObstacleCircle>& circles, uint32_t tick, bool force);
    // True while the clusters of the last regrouping wait for their fields.
    bool fields_pending() const { return pending_; }
    void build_pending_fields();
    // The field of the built cluster covering pos whose centre is nearest in
    // plan (the first wins a tie), sampled at pos; false when none covers it.
    bool sample_steering_for_pos(const Vec3& pos, Vec3& out) const;

private:
    void retire_clusters();
    ClusterEntry& open_cluster();
    // Steps 1-3 of a rebuild; true when the clusters were regrouped (their
    // fields not built yet).
    bool regroup(const std::vector<Vec3>& targets, uint32_t tick, bool force);
    void build_fields(const std::vector<FlowObstacleBox>& boxes, const std::vector<FlowObstacleCircle>& circles);
    // Retired entries keep their targets' and heap's storage for later rebuilds.
    std::vector<ClusterEntry> spare_;
    // The obstacles of a regrouping whose fields wait (storage reused).
    bool pending_ = false;
    std::vector<FlowObstacleBox> pending_boxes_;
    std::vector<FlowObstacleCircle> pending_circles_;
};

}  // namespace tw
