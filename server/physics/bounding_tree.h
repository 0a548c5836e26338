#pragma once
// The broad phase of the physics layer's queries: a bounding-volume tree over
// the world boxes of one set of bodies, built top down by median splits.
// A built tree answers queries from any number of threads; building and
// refitting are the owner's business.
#include <cstdint>
#include <vector>

#include "shared/base/math.h"

namespace tw::phys {

struct Aabb {
    Vec3 lo{};
    Vec3 hi{};
};

inline bool aabb_overlap(const Aabb& a, const Aabb& b) {
    return a.lo.x <= b.hi.x && b.lo.x <= a.hi.x && a.lo.y <= b.hi.y && b.lo.y <= a.hi.y && a.lo.z <= b.hi.z &&
           b.lo.z <= a.hi.z;
}
Aabb aabb_union(const Aabb& a, const Aabb& b);

class BoundingTree {
public:
    // Leaves hold up to this many items.
    static constexpr int kLeafSize = 4;

    // Rebuilds the tree over items (id, bounds); capacity is kept between builds.
    void clear();
    void add(uint32_t id, const Aabb& box);      // stage an item for build()
    void build();
    // Takes every item's bounds anew from bounds_of(id) and refits all nodes
    // bottom up; the tree's shape stays as built.
    template <class F>
    void refit(F&& bounds_of) {
        for (size_t k = 0; k < ids_.size(); ++k) boxes_[k] = bounds_of(ids_[k]);
        // Children always follow their parent, so a reverse walk sees them first.
        for (size_t n = nodes_.size(); n-- > 0;) {
            Node& node = nodes_[n];
            if (node.count > 0) {
                Aabb b = boxes_[static_cast<size_t>(node.first)];
                for (int32_t k = node.first + 1; k < node.first + node.count; ++k) {
                    b = aabb_union(b, boxes_[static_cast<size_t>(k)]);
                }
                node.box = b;
            } else {
                node.box = aabb_union(nodes_[static_cast<size_t>(node.first)].box,
                                      nodes_[static_cast<size_t>(node.first) + 1].box);
            }
        }
    }
    bool empty() const { return nodes_.empty(); }
    size_t size() const { return ids_.size(); }

    // Calls f(id) for every item whose bounds overlap `box`; f returns false to stop.
    template <class F>
    void query(const Aabb& box, F&& f) const {
        if (nodes_.empty()) return;
        int32_t stack[64];
        int top = 0;
        stack[top++] = 0;
        while (top > 0) {
            const Node& node = nodes_[static_cast<size_t>(stack[--top])];
            if (!aabb_overlap(node.box, box)) continue;
            if (node.count > 0) {
                for (int32_t k = node.first; k < node.first + node.count; ++k) {
                    if (aabb_overlap(boxes_[static_cast<size_t>(k)], box) && !f(ids_[static_cast<size_t>(k)])) return;
                }
            } else {
                stack[top++] = node.first;
                stack[top++] = node.first + 1;
            }
        }
    }

    // Calls f(id) for every item whose bounds the segment origin + t d, t in
    // [0, max_t], may cross; f returns the new max_t (clipping later visits),
    // or a negative value to stop.
    template <class F>
    void ray_query(Vec3 origin, Vec3 d, float max_t, F&& f) const {
        if (nodes_.empty()) return;
        const Vec3 inv{d.x != 0.0f ? 1.0f / d.x : INFINITY, d.y != 0.0f ? 1.0f / d.y : INFINITY,
                       d.z != 0.0f ? 1.0f / d.z : INFINITY};
        Aabb reach = segment_bounds(origin, d, max_t);  // a cheap first test
        int32_t stack[64];
        int top = 0;
        stack[top++] = 0;
        while (top > 0) {
            const Node& node = nodes_[static_cast<size_t>(stack[--top])];
            if (!aabb_overlap(node.box, reach) || !ray_hits(node.box, origin, d, inv, max_t)) continue;
            if (node.count > 0) {
                for (int32_t k = node.first; k < node.first + node.count; ++k) {
                    if (!ray_hits(boxes_[static_cast<size_t>(k)], origin, d, inv, max_t)) continue;
                    const float clipped = f(ids_[static_cast<size_t>(k)]);
                    if (clipped < 0.0f) return;
                    if (clipped < max_t) reach = segment_bounds(origin, d, clipped);
                    max_t = clipped;
                }
            } else {
                stack[top++] = node.first;
                stack[top++] = node.first + 1;
            }
        }
    }

private:
    struct Node {
        Aabb box;
        int32_t first = 0;   // inner node: index of the first child (the second follows); leaf: first item
        int32_t count = 0;   // items of a leaf; 0 for an inner node
    };

    struct Item {
        Aabb box;
        uint32_t id = 0;
    };

    static bool ray_hits(const Aabb& b, Vec3 o, Vec3 d, Vec3 inv, float max_t);
    static Aabb segment_bounds(Vec3 o, Vec3 d, float max_t);
    void fill(int32_t node, int32_t first, int32_t count, int depth);

    std::vector<Node> nodes_;
    std::vector<Item> staged_;          // items in leaf order once built
    std::vector<uint32_t> ids_;         // item ids in leaf order
    std::vector<Aabb> boxes_;           // item bounds in leaf order
};

}  // namespace tw::phys
