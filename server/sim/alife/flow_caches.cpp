// The RTS goal cache and the player cluster cache of flow fields.
#include "server/sim/alife/flow_caches.h"

#include <cmath>

namespace tw {

// ---- RTS goal cache ----

RtsFlowFieldCacheEntry* RtsFlowFieldCache::lookup_locked(const RtsFlowFieldKey& key, const Vec3& goal,
                                                         const RtsFlowRebuild& rebuild) {
    RtsFlowFieldCacheEntry* e = nullptr;
    for (RtsFlowFieldCacheEntry& c : entries_) {
        // Only the goal cell and the hub frame are searched on. The revision and hash are left out
        // so that a changed world refills the same entry instead of adding a second one for that
        // goal.
        if (c.goal_cell_x == key.goal_cell_x && c.goal_cell_z == key.goal_cell_z && c.hub_west == key.hub_west) {
            e = &c;
            break;
        }
    }
    // A hit also needs a built field, so an entry whose last rebuild produced none is tried again
    // on every call.
    if (e != nullptr && e->building_revision == key.building_revision && e->obstacle_hash == key.obstacle_hash &&
        e->grid.built == 1)
        return e;
    if (e == nullptr) {
        // First in, first out: the oldest entry makes room.
        if (entries_.size() >= kRtsFlowCacheEntries) entries_.erase(entries_.begin());
        // Adding or erasing can move the entries, which ends the life of any pointer an earlier
        // ensure returned.
        entries_.emplace_back();
        e = &entries_.back();
    }
    e->goal_cell_x = key.goal_cell_x;
    e->goal_cell_z = key.goal_cell_z;
    e->hub_west = key.hub_west;
    e->building_revision = key.building_revision;
    e->obstacle_hash = key.obstacle_hash;
    // The reset clears built, so a null callback, or one that builds nothing, leaves the entry
    // unbuilt and both callers report no field. The old origin only fills the argument, since the
    // callback places the grid.
    e->grid.reset(e->grid.origin_x, e->grid.origin_z);
    // The callback runs with mutex_ held, and that mutex is not recursive, so it must not call
    // ensure, sample or clear on this cache.
    if (rebuild.fn != nullptr) rebuild.fn(rebuild.ctx, *e, goal);
    ++rebuilds_;
    return e;
}

const FlowFieldGrid<64>* RtsFlowFieldCache::ensure(const RtsFlowFieldKey& key, const Vec3& goal,
                                                   const RtsFlowRebuild& rebuild) {
    std::scoped_lock lock(mutex_);
    const RtsFlowFieldCacheEntry* e = lookup_locked(key, goal, rebuild);
    return e->grid.built == 1 ? &e->grid : nullptr;
}

bool RtsFlowFieldCache::sample(const RtsFlowFieldKey& key, const Vec3& goal, float x, float z, Vec3& out,
                               const RtsFlowRebuild& rebuild) {
    std::scoped_lock lock(mutex_);
    const RtsFlowFieldCacheEntry* e = lookup_locked(key, goal, rebuild);
    out = Vec3{};
    return e->grid.built == 1 && e->grid.sample_steering(x, z, out);
}

void RtsFlowFieldCache::clear() {
    std::scoped_lock lock(mutex_);
    entries_.clear();
}

// ---- cluster cache ----

void FlowFieldClusterCache::retire_clusters() {
    for (ClusterEntry& c : clusters) {
        c.targets.clear();
        spare_.push_back(std::move(c));
    }
    clusters.clear();
}

// The reference holds only until clusters grows again. A reused entry comes back with its old
// centre and grid, so regroup must set the centre and clear grid.built.
FlowFieldClusterCache::ClusterEntry& FlowFieldClusterCache::open_cluster() {
    if (spare_.empty()) {
        clusters.emplace_back();
    } else {
        clusters.push_back(std::move(spare_.back()));
        spare_.pop_back();
        clusters.back().built_tick = 0;
    }
    return clusters.back();
}

bool FlowFieldClusterCache::regroup(const std::vector<Vec3>& targets, uint32_t tick, bool force) {
    // 1. Nobody to close in on.
    if (targets.empty()) {
        retire_clusters();
        // No clusters are left to wait for, so fields_pending has to read false. Returning false
        // also keeps the callers from building fields or storing obstacles.
        pending_ = false;
        return false;
    }
    // 2. Keep the fields while they are fresh and every target is near a centre.
    if (!force && !clusters.empty() && tick < last_rebuild_tick + kFlowClusterRebuildTicks) {
        // After a regrouping at tick 100, ticks 101 to 105 reach this test, while tick 106
        // regroups wherever the targets stand.
        bool all_near = true;
        for (const Vec3& t : targets) {
            bool near = false;
            for (const ClusterEntry& c : clusters) {
                if (std::fabs(t.x - c.centre.x) <= kFlowClusterKeep_m && std::fabs(t.z - c.centre.z) <= kFlowClusterKeep_m) {
                    near = true;
                    break;
                }
            }
            if (!near) {
                all_near = false;
                break;
            }
        }
        if (all_near) return false;
    }
    // 3. Greedy clusters in target order; a centre drifts as members join.
    last_rebuild_tick = tick;
    retire_clusters();
    const float join2 = kFlowClusterJoin_m * kFlowClusterJoin_m;
    // The result depends on target order. With x = 0, 20, 40 on one line, 20 joins 0 and moves the
    // centre to 10, so 40 is 30 m away and opens a second cluster. In the order 20, 40, 0 the
    // centre moves to 30 and 0 is the one left apart.
    for (const Vec3& t : targets) {
        ClusterEntry* home = nullptr;
        for (ClusterEntry& c : clusters) {
            const float dx = t.x - c.centre.x, dz = t.z - c.centre.z;
            if (dx * dx + dz * dz <= join2) {
                // The first cluster in reach takes the target, even if a later one is nearer.
                home = &c;
                break;
            }
        }
        if (home == nullptr) {
            ClusterEntry& c = open_cluster();
            c.targets.push_back(t);
            c.centre = t;
            continue;
        }
        home->targets.push_back(t);
        Vec3 sum{};
        for (const Vec3& m : home->targets) sum += m;
        home->centre = sum / static_cast<float>(home->targets.size());
    }
    // A reused entry still holds the field of an older cluster.
    for (ClusterEntry& c : clusters) c.grid.built = 0;
    return true;
}

// 4. One field per cluster, 16 cells either side of the centre's cell.
void FlowFieldClusterCache::build_fields(const std::vector<FlowObstacleBox>& boxes,
                                         const std::vector<FlowObstacleCircle>& circles) {
    const float span = static_cast<float>(FlowFieldGrid<32>::kSize) * kFlowCell_m;   // 64 m
    for (ClusterEntry& c : clusters) {
        // The origin snaps to whole 2 m cells. A centre at x = 37 gives floor(18.5) * 2 - 32 = 4,
        // so the grid spans 4 to 68 and the centre falls in column 16.
        const float ox = std::floor(c.centre.x * 0.5f) * kFlowCell_m - span * 0.5f;
        const float oz = std::floor(c.centre.z * 0.5f) * kFlowCell_m - span * 0.5f;
        c.grid.reset(ox, oz);
        for (const FlowObstacleBox& b : boxes) {
            // The 1 m slack exceeds the 0.45 m by which rasterize_box grows a box, so no box that
            // could mark an edge cell is skipped.
            if (b.max_x < ox - 1.0f || b.min_x > ox + span + 1.0f || b.max_z < oz - 1.0f || b.min_z > oz + span + 1.0f)
                continue;
            c.grid.rasterize_box(b);
        }
        for (const FlowObstacleCircle& k : circles) {
            // Written as a negated "overlaps" test so that a NaN coordinate fails it and the
            // circle is skipped.
            if (!(k.x + k.radius >= ox - 1.0f && k.x - k.radius <= ox + span + 1.0f && k.z + k.radius >= oz - 1.0f &&
                  k.z - k.radius <= oz + span + 1.0f))
                continue;
            c.grid.rasterize_circle(k, kFlowClusterCircleMargin_m);
        }
        // Obstacles must be drawn first, because the build reads the cell costs both to move
        // blocked goals and to price steps.
        c.grid.build(c.targets);
        c.built_tick = last_rebuild_tick;
    }
    pending_ = false;
}

void FlowFieldClusterCache::rebuild_if_needed(const std::vector<Vec3>& targets,
                                              const std::vector<FlowObstacleBox>& boxes,
                                              const std::vector<FlowObstacleCircle>& circles, uint32_t tick,
                                              bool force) {
    if (regroup(targets, tick, force)) {
        // Fresh obstacles replace those of an earlier wait, and build_fields ends that wait.
        build_fields(boxes, circles);
    } else if (pending_) {
        build_pending_fields();
    }
}

void FlowFieldClusterCache::regroup_if_needed(const std::vector<Vec3>& targets,
                                              const std::vector<FlowObstacleBox>& boxes,
                                              const std::vector<FlowObstacleCircle>& circles, uint32_t tick,
                                              bool force) {
    // When nothing was regrouped, a wait already under way keeps its own obstacles and stays
    // pending.
    if (!regroup(targets, tick, force)) return;
    pending_boxes_.assign(boxes.begin(), boxes.end());
    pending_circles_.assign(circles.begin(), circles.end());
    pending_ = true;
}

void FlowFieldClusterCache::build_pending_fields() {
    if (pending_) build_fields(pending_boxes_, pending_circles_);
}

bool FlowFieldClusterCache::sample_steering_for_pos(const Vec3& pos, Vec3& out) const {
    out = Vec3{};
    const ClusterEntry* best = nullptr;
    float best_d2 = 1e18f;
    for (const ClusterEntry& c : clusters) {
        if (c.grid.built != 1 || !c.grid.contains(pos.x, pos.z)) continue;
        const float dx = pos.x - c.centre.x, dz = pos.z - c.centre.z;
        const float d2 = dx * dx + dz * dz;
        if (d2 < best_d2) {
            best_d2 = d2;
            best = &c;
        }
    }
    // Only the nearest covering cluster is asked. If its field gives no direction, the result is
    // false and no other cluster is tried.
    return best != nullptr && best->grid.sample_steering(pos.x, pos.z, out);
}

}  // namespace tw
