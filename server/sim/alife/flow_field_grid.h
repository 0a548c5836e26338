#pragma once
// Flow fields: a square grid of 2 m cells whose 16-bit distances lead every
// mover to the nearest goal around obstacles. Obstacles are first drawn into
// per-cell entry costs (only ever raised), a Dijkstra expansion from the goal
// cells fills the distances, and a mover samples a unit direction from the
// distance gradient where it stands. Two sizes: 64 x 64 (128 m) for island
// workers walking to a goal, 32 x 32 (64 m) around clusters of players.
//
// Sampling only reads the grid, so any number of threads may sample one grid
// while nobody rasterises or builds it; building needs the grid to itself.
// The grid allocates only its heap scratch, once, on the first build.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "shared/base/math.h"

namespace tw {

inline constexpr float kFlowCell_m = 2.0f;
inline constexpr uint8_t kFlowCostOpen = 1;
inline constexpr uint8_t kFlowCostBurning = 12;   // burning parts and burning ground
inline constexpr uint8_t kFlowCostBlocked = 255;
inline constexpr uint16_t kFlowUnreached = 0xFFFF;
inline constexpr uint32_t kFlowMaxDist = 65534;
inline constexpr uint32_t kFlowStraightStep = 10;
inline constexpr uint32_t kFlowDiagonalStep = 14;
// A goal in a blocked cell moves to the nearest open cell this many cells away.
inline constexpr int kFlowGoalSnapCells = 2;

struct FlowObstacleCircle {
    float x = 0.0f;
    float z = 0.0f;
    float radius = 0.0f;   // metres
    uint8_t cost = kFlowCostBlocked;
};

// An axis-aligned box in world metres; every cell overlapping it grown by
// 0.45 m is marked whole (see rasterize_flow_box).
struct FlowObstacleBox {
    float min_x = 0.0f;
    float max_x = 0.0f;
    float min_z = 0.0f;
    float max_z = 0.0f;
    uint8_t cost = kFlowCostBlocked;
};

template <int N>
struct FlowFieldGrid {
    static_assert(N == 32 || N == 64, "flow fields come in 32 and 64 cells square");
    static constexpr int kSize = N;
    static constexpr size_t kCells = static_cast<size_t>(N) * static_cast<size_t>(N);
    static constexpr size_t kHeapCapacity = 4 * kCells;

    struct HeapNode {
        uint16_t dist = 0;
        uint16_t cell = 0;   // row * N + column
    };

    float origin_x = 0.0f;   // world x of the grid's minimum corner
    float origin_z = 0.0f;
    uint8_t built = 0;       // 1 when the last build seeded a goal
    std::array<uint8_t, kCells> cost{};    // entry cost multiplier: 1 open, 12 costly, 255 blocked
    std::array<uint16_t, kCells> dist{};   // path cost to the nearest goal; 0xFFFF unreached
    std::vector<HeapNode> heap;            // build scratch, 4 * N * N nodes once grown

    FlowFieldGrid() { reset(0.0f, 0.0f); }

    // Cost 1 everywhere, no distances, not built; the origin as given.
    void reset(float ox, float oz);
    // Recomputes dist and built from cost with the goals as sources.
    void build(const std::vector<Vec3>& goals);
    // A unit direction (x, 0, z) toward the goals, or false with out zeroed.
    bool sample_steering(float x, float z, Vec3& out) const;
    void rasterize_circle(const FlowObstacleCircle& circle, float margin);
    // An oriented box (64 only in use, valid for both); y of centre and half extents is ignored.
    void rasterize_obb(const Vec3& centre, const Vec3& half_extents, const Quat& rotation, uint8_t cost_value,
                       float margin);
    // Marks the whole index rectangle of the box grown by 0.45 m.
    void rasterize_box(const FlowObstacleBox& box);

    // Column or row of a world coordinate (may be outside 0 .. N-1).
    int column_of(float x) const;
    int row_of(float z) const;
    static bool inside(int col, int row) {
        return static_cast<unsigned>(col) < static_cast<unsigned>(N) && static_cast<unsigned>(row) < static_cast<unsigned>(N);
    }
    static size_t index(int col, int row) { return static_cast<size_t>(row) * N + static_cast<size_t>(col); }
    Vec3 cell_centre(int col, int row) const;
    // True when (x, z) lies in a cell of the grid.
    bool contains(float x, float z) const { return inside(column_of(x), row_of(z)); }

private:
    void raise(size_t i, uint8_t c) {
        if (cost[i] < c) cost[i] = c;
    }
    bool blocked(int col, int row) const { return cost[index(col, row)] == kFlowCostBlocked; }
    size_t heap_size_ = 0;
    void heap_push(uint16_t d, uint16_t cell);
    HeapNode heap_pop();
};

extern template struct FlowFieldGrid<32>;
extern template struct FlowFieldGrid<64>;

}  // namespace tw
