/*
 * Builds the tree and supplies the segment tests that the header's ray query uses. Items staged by
 * add are reordered in place by fill until each leaf covers one contiguous range; build then
 * copies ids and boxes out in that order, so leaf ranges index both arrays. Staged items become
 * visible to queries only through build.
 */
#include "server/physics/bounding_tree.h"

#include <algorithm>
#include <cmath>

namespace tw::phys {
namespace {
// Deeper ranges become one larger leaf, which keeps the query stacks bounded.
constexpr int kMaxDepth = 28;
}  // namespace

Aabb aabb_union(const Aabb& a, const Aabb& b) {
    return {{std::min(a.lo.x, b.lo.x), std::min(a.lo.y, b.lo.y), std::min(a.lo.z, b.lo.z)},
            {std::max(a.hi.x, b.hi.x), std::max(a.hi.y, b.hi.y), std::max(a.hi.z, b.hi.z)}};
}

void BoundingTree::clear() {
    nodes_.clear();
    staged_.clear();
    ids_.clear();
    boxes_.clear();
}

void BoundingTree::add(uint32_t id, const Aabb& box) { staged_.push_back({box, id}); }

void BoundingTree::build() {
    nodes_.clear();
    const int32_t n = static_cast<int32_t>(staged_.size());
    ids_.clear();
    boxes_.clear();
    if (n == 0) return;
    // Halving never leaves a leaf empty, so n items need at most 2n - 1 nodes.
    nodes_.reserve(static_cast<size_t>(n) * 2);
    nodes_.push_back(Node{});
    fill(0, 0, n, 0);
    // This copy must follow fill, which has just permuted the staged items.
    for (const Item& it : staged_) {
        ids_.push_back(it.id);
        boxes_.push_back(it.box);
    }
    staged_.clear();
}

void BoundingTree::fill(int32_t node, int32_t first, int32_t count, int depth) {
    Aabb bounds = staged_[static_cast<size_t>(first)].box;
    // Centres are kept as lo + hi, twice the real value; only their order and relative spread
    // matter, so the halving is left out.
    Aabb centers{bounds.lo + bounds.hi, bounds.lo + bounds.hi};
    for (int32_t k = first + 1; k < first + count; ++k) {
        const Aabb& b = staged_[static_cast<size_t>(k)].box;
        bounds = aabb_union(bounds, b);
        const Vec3 c = b.lo + b.hi;
        centers = aabb_union(centers, Aabb{c, c});
    }
    nodes_[static_cast<size_t>(node)].box = bounds;
    if (count <= kLeafSize || depth >= kMaxDepth) {
        nodes_[static_cast<size_t>(node)].first = first;
        nodes_[static_cast<size_t>(node)].count = count;
        return;
    }
    // Median split along the widest spread of the item centres.
    const Vec3 spread = centers.hi - centers.lo;
    int axis = 0;
    if (spread.y > spread.x) axis = 1;
    if (spread.z > (axis == 0 ? spread.x : spread.y)) axis = 2;
    auto key = [axis](const Item& it) {
        const Vec3 c = it.box.lo + it.box.hi;
        return axis == 0 ? c.x : (axis == 1 ? c.y : c.z);
    };
    // The split is by position in the order, not by coordinate, so items with identical centres
    // still divide: 9 items give 4 and 5.
    const int32_t mid = first + count / 2;
    std::nth_element(staged_.begin() + first, staged_.begin() + mid, staged_.begin() + first + count,
                     [&](const Item& a, const Item& b) { return key(a) < key(b); });
    // Both children are appended before either is filled, so the second always sits at child + 1,
    // as queries and refits expect. Nodes are addressed by index because push_back may move them.
    const int32_t child = static_cast<int32_t>(nodes_.size());
    nodes_.push_back(Node{});
    nodes_.push_back(Node{});
    nodes_[static_cast<size_t>(node)].first = child;
    nodes_[static_cast<size_t>(node)].count = 0;
    fill(child, first, mid - first, depth + 1);
    fill(child + 1, mid, first + count - mid, depth + 1);
}

Aabb BoundingTree::segment_bounds(Vec3 o, Vec3 d, float max_t) {
    const Vec3 e = o + d * max_t;
    return {{std::min(o.x, e.x), std::min(o.y, e.y), std::min(o.z, e.z)},
            {std::max(o.x, e.x), std::max(o.y, e.y), std::max(o.z, e.z)}};
}

// Narrows [0, max_t] by the entry and exit of each axis; the box is hit while the interval is not
// empty, and touching counts. For x from 2 to 4, origin 0 and direction 10, the interval is 0.2 to
// 0.4.
bool BoundingTree::ray_hits(const Aabb& b, Vec3 o, Vec3 d, Vec3 inv, float max_t) {
    float t0 = 0.0f;
    float t1 = max_t;
    const float os[3] = {o.x, o.y, o.z};
    const float ds[3] = {d.x, d.y, d.z};
    const float is[3] = {inv.x, inv.y, inv.z};
    const float lo[3] = {b.lo.x, b.lo.y, b.lo.z};
    const float hi[3] = {b.hi.x, b.hi.y, b.hi.z};
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to the faces never crosses them, so only its position counts. Multiplying
        // by the infinite inverse would give NaN for an origin on a face.
        if (ds[i] == 0.0f) {
            if (os[i] < lo[i] || os[i] > hi[i]) return false;
            continue;
        }
        float a = (lo[i] - os[i]) * is[i];
        float c = (hi[i] - os[i]) * is[i];
        // A negative direction meets the hi face first.
        if (a > c) std::swap(a, c);
        t0 = std::max(t0, a);
        t1 = std::min(t1, c);
        if (t0 > t1) return false;
    }
    return true;
}

}  // namespace tw::phys
