/*
 * Checks the bounding tree against plain loops and hand-placed boxes. Seeded random boxes go into
 * both the tree and a vector, and each overlap query must give the same ids from both, after the
 * build and again after a refit. Ray queries are checked through the callback's return value,
 * which lets the ray run on, clips it or stops it.
 */
#include "server/physics/bounding_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using tw::Vec3;
using namespace tw::phys;

struct Rng {
    uint32_t s = 777u;
    float in(float lo, float hi) {
        // Unsigned wrap-around is intended. The top 24 bits over 2^24 give a fraction from 0 up to
        // but not including 1, which a float holds exactly.
        s = s * 1664525u + 1013904223u;
        return lo + (hi - lo) * (static_cast<float>(s >> 8) / 16777216.0f);
    }
    Aabb box(float span) {
        const Vec3 c{in(-span, span), in(-span, span), in(-span, span)};
        const Vec3 h{in(0.01f, 2), in(0.01f, 2), in(0.01f, 2)};
        return {c - h, c + h};
    }
};

std::vector<uint32_t> overlapping(const BoundingTree& tree, const Aabb& q) {
    std::vector<uint32_t> out;
    tree.query(q, [&](uint32_t id) {
        out.push_back(id);
        return true;
    });
    // Visiting order depends on the tree's shape, so ids are sorted to compare with brute(), whose
    // loop yields them ascending.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<uint32_t> brute(const std::vector<Aabb>& boxes, const Aabb& q) {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < boxes.size(); ++i) {
        if (aabb_overlap(boxes[i], q)) out.push_back(i);
    }
    return out;
}

TEST(BoundingTree, QueriesMatchBruteForceBeforeAndAfterRefit) {
    Rng rng;
    std::vector<Aabb> boxes;
    BoundingTree tree;
    for (uint32_t i = 0; i < 700; ++i) {
        boxes.push_back(rng.box(40));
        // The id equals the index in boxes; brute() and the refit callback both rely on this.
        tree.add(i, boxes.back());
    }
    tree.build();
    EXPECT_EQ(tree.size(), 700u);
    for (int k = 0; k < 300; ++k) {
        const Aabb q = rng.box(45);
        ASSERT_EQ(overlapping(tree, q), brute(boxes, q));
    }
    // Every box moves; a refit keeps the shape of the tree and the answers right.
    for (Aabb& b : boxes) {
        const Vec3 shift{rng.in(-10, 10), rng.in(-10, 10), rng.in(-10, 10)};
        b = {b.lo + shift, b.hi + shift};
    }
    tree.refit([&](uint32_t id) { return boxes[id]; });
    for (int k = 0; k < 300; ++k) {
        const Aabb q = rng.box(45);
        ASSERT_EQ(overlapping(tree, q), brute(boxes, q));
    }
}

TEST(BoundingTree, RayVisitsEveryCrossedBoxUntilClipped) {
    BoundingTree tree;
    // A row of unit boxes along x at 0, 3, 6, ... 27 and one off the line.
    for (uint32_t i = 0; i < 10; ++i) {
        const Vec3 c{3.0f * static_cast<float>(i), 0, 0};
        tree.add(i, {c - Vec3{1, 1, 1}, c + Vec3{1, 1, 1}});
    }
    tree.add(10, {{0, 5, 0}, {1, 6, 1}});
    tree.build();
    std::vector<uint32_t> seen;
    // The second vector is a displacement: the ray ends at x = 35, past box 9 (26 to 28), and at y
    // = 0 misses box 10.
    tree.ray_query({-5, 0, 0}, {40, 0, 0}, 1.0f, [&](uint32_t id) {
        seen.push_back(id);
        return 1.0f;
    });
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // The first visit clips the ray at x = -1 (fraction 0.1), where box 0
    // begins: every later visit can only be box 0.
    seen.clear();
    tree.ray_query({-5, 0, 0}, {40, 0, 0}, 1.0f, [&](uint32_t id) {
        seen.push_back(id);
        return 0.1f;
    });
    ASSERT_FALSE(seen.empty());
    // Starts at 1 because the first visit may be any box on the line. Box 1 begins at x = 2,
    // fraction 0.175, beyond the clip.
    for (size_t k = 1; k < seen.size(); ++k) EXPECT_EQ(seen[k], 0u);
    // A negative answer stops at once.
    int calls = 0;
    tree.ray_query({-5, 0, 0}, {40, 0, 0}, 1.0f, [&](uint32_t) {
        ++calls;
        return -1.0f;
    });
    EXPECT_EQ(calls, 1);
}

}  // namespace
