/*
 * Divides a rectangular world into a quadtree of integer cell keys and answers which pod owns a
 * point, which pods lie near it and whether a movement has ended in another pod's area. The tree
 * lives in cells, interior nodes included, while leaves is a flat copy of the leaf rectangles.
 * Point lookups walk the first and distance queries scan the second, so a change to cells must be
 * followed by rebuild_leaf_cache() before the next query. Owner 0 stands for no pod throughout.
 */
#include "server/mesh/elastic_quadtree.h"

#include <algorithm>
#include <cmath>

namespace tw {

namespace {

constexpr double kQtFarAway_m = 1e9;   // distance to a pod that owns no leaf
constexpr int kQtBisectSteps = 16;     // border-crossing bisections, single precision

// Distance along one axis from p to the span [lo, hi]; 0 inside.
int64_t qt_axis_gap(int64_t p, int64_t lo, int64_t hi) {
    // The 64-bit parameters keep the subtraction from overflowing for int32 coordinates at
    // opposite extremes.
    if (p < lo) return lo - p;
    if (p > hi) return p - hi;
    return 0;
}

// Metres from (x, z) to a leaf's rectangle; 0 inside, edges included.
double qt_leaf_distance_m(const ElasticQuadtreeMesh::LeafEntry& l, int32_t x, int32_t z) {
    const int64_t dx = qt_axis_gap(x, l.min_x, l.max_x);
    const int64_t dz = qt_axis_gap(z, l.min_z, l.max_z);
    // Edges count as inside, so a point on a shared border is at distance 0 from both neighbours.
    // The integer test makes that zero exact, which inside_pod_cells() needs for its ==
    // comparison.
    if (dx == 0 && dz == 0) return 0.0;
    return std::hypot(static_cast<double>(dx) * kMetresPerMm10, static_cast<double>(dz) * kMetresPerMm10);
}

// Lower and upper edge of index i of n cells over [lo, hi].
void qt_edges(int32_t lo, int32_t hi, uint32_t i, uint32_t n, int32_t& a, int32_t& b) {
    const int64_t span = static_cast<int64_t>(hi) - lo;
    // An index beyond the last cell is treated as the last one. Multiplying before dividing gives
    // neighbours the same shared edge: over -65000000 to 65000000 with n = 4, index 1 spans
    // -32500000 to 0 and index 2 starts at 0.
    const int64_t idx = std::min<int64_t>(i, static_cast<int64_t>(n) - 1);
    a = static_cast<int32_t>(lo + (span * idx) / static_cast<int64_t>(n));
    b = static_cast<int32_t>(lo + (span * (idx + 1)) / static_cast<int64_t>(n));
}

}  // namespace

uint32_t mesh_cell_key(uint32_t depth, uint32_t ix, uint32_t iz) {
    return ((depth + 1u) << 24) | ((ix & 0xFFFu) << 12) | (iz & 0xFFFu);
}
uint32_t mesh_cell_level(uint32_t key) { return key >> 24; }
uint32_t mesh_cell_depth(uint32_t key) { return mesh_cell_level(key) == 0 ? 0u : mesh_cell_level(key) - 1u; }
uint32_t mesh_cell_ix(uint32_t key) { return (key >> 12) & 0xFFFu; }
uint32_t mesh_cell_iz(uint32_t key) { return key & 0xFFFu; }

uint32_t mesh_child_key(uint32_t key, uint32_t child) {
    // Doubling the index and adding the child's bit gives its column in the finer grid. Child 3 of
    // the root 0x01000000 gets column 1, row 1 and level 2, which is 0x02001001; mesh_parent_key()
    // halves both indices to get back.
    const uint32_t ix = ((mesh_cell_ix(key) & kMeshCellIndexMask) << 1) | (child & 1u);
    const uint32_t iz = ((mesh_cell_iz(key) & kMeshCellIndexMask) << 1) | ((child >> 1) & 1u);
    return mesh_cell_key(mesh_cell_depth(key) + 1u, ix, iz);
}

uint32_t mesh_parent_key(uint32_t key) {
    const uint32_t level = mesh_cell_level(key);
    // The root has no parent, and the 0 returned has level 0, which no valid cell uses.
    if (level <= 1) return 0;
    return ((level - 1u) << 24) | ((mesh_cell_ix(key) >> 1) << 12) | (mesh_cell_iz(key) >> 1);
}

void ElasticQuadtreeMesh::cell_rect(uint32_t key, int32_t& x0, int32_t& x1, int32_t& z0, int32_t& z1) const {
    const uint32_t depth = mesh_cell_depth(key);
    // The cap avoids an undefined shift, as a key's level byte can encode depths up to 254.
    const uint32_t n = depth >= 31 ? 0x80000000u : (1u << depth);
    qt_edges(min_x, max_x, mesh_cell_ix(key), n, x0, x1);
    qt_edges(min_z, max_z, mesh_cell_iz(key), n, z0, z1);
}

void ElasticQuadtreeMesh::register_pod_endpoint(const PodEndpoint& e) {
    if (e.pod_id == 0) return;
    endpoints[e.pod_id] = e;
    // Registering a known id again replaces its endpoint but adds no second entry to pod_ids.
    if (std::find(pod_ids.begin(), pod_ids.end(), e.pod_id) == pod_ids.end()) {
        pod_ids.push_back(e.pod_id);
        std::sort(pod_ids.begin(), pod_ids.end());
    }
}

void ElasticQuadtreeMesh::reset_to_single_root(uint16_t owner_pod) {
    // Only the tree is reset; registered endpoints and pod_ids stay.
    cells.clear();
    base_depth = 0;
    Node root;
    root.key = kMeshRootCellKey;
    root.owner_pod = owner_pod;
    cells[kMeshRootCellKey] = root;
    topology_version = 1;
    next_fresh_pod_id = owner_pod < 2 ? 2 : static_cast<uint16_t>(owner_pod + 1);
    rebuild_leaf_cache();
}

bool ElasticQuadtreeMesh::configure_two_pod_vertical_split(uint16_t a, uint16_t b) {
    reset_to_single_root(a);
    base_depth = 1;
    // Children 0 and 2 are the low-x half and 1 and 3 the high-x half, so this order gives a
    // everything below the middle x and b the rest.
    const bool ok = force_split_leaf(kMeshRootCellKey, 0, {a, b, a, b});
    // The split raised the version to 2; a freshly configured layout starts again at 1.
    topology_version = 1;
    next_fresh_pod_id = static_cast<uint16_t>(std::max(a, b) + 1);
    return ok;
}

bool ElasticQuadtreeMesh::configure_four_pod_quadrants(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
    reset_to_single_root(a);
    base_depth = 1;
    const bool ok = force_split_leaf(kMeshRootCellKey, 0, {a, b, c, d});
    topology_version = 1;
    next_fresh_pod_id = static_cast<uint16_t>(std::max({a, b, c, d}) + 1);
    return ok;
}

bool ElasticQuadtreeMesh::force_split_leaf(uint32_t key, uint32_t tick, const uint16_t (&pods)[4]) {
    auto it = cells.find(key);
    if (it == cells.end() || !it->second.is_leaf || mesh_cell_depth(key) >= max_depth) return false;
    // Adding the children may rehash the map, but references to unordered_map elements stay valid
    // through that, unlike the iterator.
    Node& parent = it->second;
    parent.is_leaf = false;
    parent.split_ticks = 0;
    parent.merge_ticks = 0;
    parent.last_change_tick = tick;
    for (uint32_t i = 0; i < 4; ++i) {
        Node child;
        child.key = mesh_child_key(key, i);
        child.owner_pod = pods[i];
        child.last_change_tick = tick;
        cells[child.key] = child;
    }
    ++topology_version;
    rebuild_leaf_cache();
    return true;
}

void ElasticQuadtreeMesh::rebuild_leaf_cache() {
    leaves.clear();
    leaves.reserve(cells.size());
    for (const auto& [key, node] : cells) {
        if (!node.is_leaf) continue;
        LeafEntry l;
        l.key = key;
        l.owner_pod = node.owner_pod;
        cell_rect(key, l.min_x, l.max_x, l.min_z, l.max_z);
        leaves.push_back(l);
    }
    // Map iteration order is unspecified, so sorting gives equal trees equal lists. The level sits
    // in the top bits, so shallower leaves come first.
    std::sort(leaves.begin(), leaves.end(), [](const LeafEntry& a, const LeafEntry& b) { return a.key < b.key; });
}

uint32_t ElasticQuadtreeMesh::find_leaf_mm10(int32_t x, int32_t z) const {
    // Points outside the world resolve to the nearest border cell. The distance queries do not
    // clamp, so for such a point they measure from its real position.
    x = std::clamp(x, min_x, max_x);
    z = std::clamp(z, min_z, max_z);
    uint32_t key = kMeshRootCellKey;
    for (int step = 0; step <= max_depth; ++step) {
        auto it = cells.find(key);
        if (it == cells.end() || it->second.is_leaf) return key;
        int32_t x0, x1, z0, z1;
        cell_rect(key, x0, x1, z0, z1);
        const int64_t mid_x = (static_cast<int64_t>(x0) + x1) / 2;
        const int64_t mid_z = (static_cast<int64_t>(z0) + z1) / 2;
        // A point exactly on a middle line belongs to the higher child: x = 0 in the default world
        // goes to the high-x side.
        const uint32_t child = (x >= mid_x ? 1u : 0u) | (z >= mid_z ? 2u : 0u);
        key = mesh_child_key(key, child);
    }
    // Reached only if the walk runs out of steps; the key may then not name a leaf, so callers
    // look it up again.
    return key;
}

uint16_t ElasticQuadtreeMesh::leaf_owner_at(int32_t x, int32_t z) const {
    auto it = cells.find(find_leaf_mm10(x, z));
    if (it == cells.end() || !it->second.is_leaf) return 0;
    return it->second.owner_pod;
}

bool ElasticQuadtreeMesh::inside_pod_cells(int32_t x, int32_t z, uint16_t pod) const {
    for (const LeafEntry& l : leaves)
        if (l.owner_pod == pod && qt_leaf_distance_m(l, x, z) == 0.0) return true;
    return false;
}

std::vector<uint16_t> ElasticQuadtreeMesh::find_halo_target_pods_mm10(int32_t x, int32_t z, uint16_t self_pod,
                                                                      float radius_m) const {
    // A NaN or negative radius becomes 0, which still finds other pods whose cells contain or
    // touch the point.
    const double r = std::isnan(radius_m) ? 0.0 : std::max(static_cast<double>(radius_m), 0.0);
    std::vector<uint16_t> out;
    for (const LeafEntry& l : leaves) {
        if (l.owner_pod == 0 || l.owner_pod == self_pod) continue;
        if (qt_leaf_distance_m(l, x, z) > r) continue;
        if (std::find(out.begin(), out.end(), l.owner_pod) == out.end()) out.push_back(l.owner_pod);
    }
    std::sort(out.begin(), out.end());
    return out;
}

uint16_t ElasticQuadtreeMesh::evaluate_hysteresis_authority_mm10(int32_t x, int32_t z, uint16_t current_pod,
                                                                 float margin_m) const {
    auto it = cells.find(find_leaf_mm10(x, z));
    if (it == cells.end() || !it->second.is_leaf) return current_pod;
    const uint16_t owner = it->second.owner_pod;
    // With no current pod the cell's owner takes over, while an unowned cell leaves authority
    // where it was.
    if (current_pod == 0 || owner == 0 || owner == current_pod) return owner == 0 ? current_pod : owner;
    double nearest = kQtFarAway_m;
    for (const LeafEntry& l : leaves)
        if (l.owner_pod == current_pod) nearest = std::min(nearest, qt_leaf_distance_m(l, x, z));
    // The current pod keeps authority until the point is further than the margin from its nearest
    // leaf. With a margin of 5 m, a point 3 m beyond the border stays with it and one 6 m beyond
    // goes to the owner. A pod without leaves keeps the 1e9 distance and so loses authority at any
    // ordinary margin.
    return static_cast<double>(margin_m) >= nearest ? current_pod : owner;
}

bool ElasticQuadtreeMesh::check_projectile_border_crossing(const Vec3& from, const Vec3& to, uint16_t self_pod,
                                                           uint16_t& target_pod, Vec3& crossing) const {
    target_pod = 0;
    crossing = to;
    const int32_t tx = metres_to_mm10(to.x);
    const int32_t tz = metres_to_mm10(to.z);
    const uint16_t owner = leaf_owner_at(tx, tz);
    if (owner == 0 || owner == self_pod) return false;
    // An end point exactly on the border may be assigned to the neighbour yet still touch this
    // pod's cells; that is not a crossing yet.
    if (self_pod != 0 && inside_pod_cells(tx, tz, self_pod)) return false;
    target_pod = owner;
    const float dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
    // hi marks a point self_pod does not own, true at the start because the end point belongs to
    // another pod. Sixteen halvings narrow the interval to 1/65536 of the path, about 1 cm on 655
    // m. If no sampled point is self_pod's, hi shrinks towards from.
    float lo = 0.0f, hi = 1.0f;
    for (int i = 0; i < kQtBisectSteps; ++i) {
        const float mid = (lo + hi) * 0.5f;
        const float px = from.x + mid * dx;
        const float pz = from.z + mid * dz;
        if (leaf_owner_at(metres_to_mm10(px), metres_to_mm10(pz)) == self_pod) lo = mid;
        else hi = mid;
    }
    // Using hi rather than lo puts the reported point on the far side of the border. The height is
    // interpolated with the same fraction, though only x and z decide ownership.
    crossing = Vec3{from.x + hi * dx, from.y + hi * dy, from.z + hi * dz};
    return true;
}

}  // namespace tw
