// Flow-field grids: rasterising obstacles, the Dijkstra build and steering.
#include "server/sim/alife/flow_field_grid.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tw {

namespace {

// A diagonal step's unit component.
constexpr float kFlowDiag = 0.70710677f;
// The neighbour order of the build and of sampling: four straight, four diagonal.
constexpr int kFlowStepCol[8] = {1, -1, 0, 0, 1, 1, -1, -1};
// Entries 0 to 3 must stay straight and 4 to 7 diagonal, because the loops tell them apart by k >=
// 4. The order also settles ties in sampling, where the first of several equal neighbours wins.
constexpr int kFlowStepRow[8] = {0, 0, 1, -1, 1, -1, 1, -1};
// A box marks every cell overlapping it grown by this much.
constexpr float kFlowBoxGrow_m = 0.45f;
// An oriented box also takes every cell whose 1.1 m square touches it.
constexpr float kFlowObbCellHalf_m = 0.55f;
// With the 0.55 m cell half size this reaches 1.01 m, just over the 1 m that can separate a line
// from the nearest cell centre. An axis-aligned wall of no thickness therefore still marks a row
// of cells.
constexpr float kFlowObbMinHalf_m = 0.46f;
constexpr float kFlowMinCircle_m = 0.1f;
// Cell coordinates are clamped here before the cast, so a huge (or infinite)
// world coordinate stays a plain out-of-grid index.
constexpr float kFlowCoordLimit = 1.0e6f;

// Casting a float outside the range of int is undefined, so the limits are applied before the
// cast.
int flow_cell_coord(float v) {
    const float f = std::floor(v);
    if (!(f >= -kFlowCoordLimit)) return -static_cast<int>(kFlowCoordLimit);   // NaN reads as far outside
    if (f > kFlowCoordLimit) return static_cast<int>(kFlowCoordLimit);
    return static_cast<int>(f);
}

bool flow_finite(float a, float b, float c) { return std::isfinite(a) && std::isfinite(b) && std::isfinite(c); }

}  // namespace

template <int N>
void FlowFieldGrid<N>::reset(float ox, float oz) {
    origin_x = ox;
    origin_z = oz;
    built = 0;
    cost.fill(kFlowCostOpen);
    // Bytes of 0xFF make each 16-bit distance 65535. sizeof(dist) covers the table only while dist
    // is an array held inside the grid itself.
    std::memset(dist.data(), 0xFF, sizeof(dist));
}

template <int N>
int FlowFieldGrid<N>::column_of(float x) const {
    // The floor matters left of the origin: with origin 4, x = 3 gives -0.5 and column -1, where
    // plain truncation would give column 0 and count as inside.
    return flow_cell_coord((x - origin_x) * 0.5f);
}

template <int N>
int FlowFieldGrid<N>::row_of(float z) const {
    return flow_cell_coord((z - origin_z) * 0.5f);
}

template <int N>
Vec3 FlowFieldGrid<N>::cell_centre(int col, int row) const {
    return {origin_x + (static_cast<float>(col) + 0.5f) * kFlowCell_m, 0.0f,
            origin_z + (static_cast<float>(row) + 0.5f) * kFlowCell_m};
}

template <int N>
void FlowFieldGrid<N>::heap_push(uint16_t d, uint16_t cell) {
    // Appends the node and moves it up while its parent is farther, keeping the smallest distance
    // at heap[0]. The capacity is not checked here, so callers must do it first.
    size_t i = heap_size_++;
    heap[i] = HeapNode{d, cell};
    while (i > 0) {
        const size_t parent = (i - 1) / 2;
        if (heap[parent].dist <= heap[i].dist) break;
        std::swap(heap[parent], heap[i]);
        i = parent;
    }
}

template <int N>
typename FlowFieldGrid<N>::HeapNode FlowFieldGrid<N>::heap_pop() {
    // The heap must not be empty. The last node replaces the root and sinks toward its smaller
    // child; only heap_size_ shrinks, so the storage stays for the next build.
    const HeapNode top = heap[0];
    heap[0] = heap[--heap_size_];
    size_t i = 0;
    for (;;) {
        const size_t l = 2 * i + 1, r = l + 1;
        size_t m = i;
        if (l < heap_size_ && heap[l].dist < heap[m].dist) m = l;
        if (r < heap_size_ && heap[r].dist < heap[m].dist) m = r;
        if (m == i) break;
        std::swap(heap[m], heap[i]);
        i = m;
    }
    return top;
}

template <int N>
void FlowFieldGrid<N>::build(const std::vector<Vec3>& goals) {
    // 1. No distances yet; the scratch grows once to four nodes per cell.
    std::memset(dist.data(), 0xFF, sizeof(dist));
    if (heap.size() < kHeapCapacity) heap.resize(kHeapCapacity);
    heap_size_ = 0;
    // 2. Seed the goals; a blocked goal moves to the nearest open cell within two.
    bool seeded = false;
    for (const Vec3& g : goals) {
        if (!std::isfinite(g.x) || !std::isfinite(g.z)) continue;
        int col = column_of(g.x), row = row_of(g.z);
        if (!inside(col, row)) continue;
        if (blocked(col, row)) {
            // Candidates rank by squared cell distance, and the strict comparison keeps the first
            // one scanned on a tie, that is the lowest row and then the lowest column. With no
            // open cell in the 5 x 5 block the goal is dropped.
            int best_col = -1, best_row = -1, best_d2 = 1 << 30;
            for (int dr = -kFlowGoalSnapCells; dr <= kFlowGoalSnapCells; ++dr) {
                for (int dc = -kFlowGoalSnapCells; dc <= kFlowGoalSnapCells; ++dc) {
                    const int c = col + dc, r = row + dr;
                    if (!inside(c, r) || blocked(c, r)) continue;
                    const int d2 = dc * dc + dr * dr;
                    if (d2 < best_d2) {
                        best_d2 = d2;
                        best_col = c;
                        best_row = r;
                    }
                }
            }
            if (best_col < 0) continue;
            col = best_col;
            row = best_row;
        }
        const size_t i = index(col, row);
        // A second goal in the same cell is already seeded and must not be pushed again.
        if (dist[i] == 0) continue;
        dist[i] = 0;
        seeded = true;
        if (heap_size_ < kHeapCapacity) heap_push(0, static_cast<uint16_t>(i));
    }
    // 3. Nothing to walk to.
    if (!seeded) {
        built = 0;
        return;
    }
    // 4. Dijkstra over the eight neighbours, never cutting a blocked corner.
    while (heap_size_ > 0) {
        const HeapNode n = heap_pop();
        // A cell that gets a shorter distance is pushed again rather than updated in the heap. If
        // it was queued at 30 and then at 24, the 24 is expanded and the 30 is dropped here.
        if (n.dist > dist[n.cell]) continue;   // stale
        const int col = n.cell % N, row = n.cell / N;
        for (int k = 0; k < 8; ++k) {
            const int c = col + kFlowStepCol[k], r = row + kFlowStepRow[k];
            if (!inside(c, r) || blocked(c, r)) continue;
            const bool diagonal = k >= 4;
            // Both side cells are inside the grid because c and r already passed the check above,
            // so blocked can be read without another bounds test.
            if (diagonal && (blocked(c, row) || blocked(col, r))) continue;
            const size_t j = index(c, r);
            // The sum is taken in 32 bits so that it cannot wrap before the kFlowMaxDist
            // comparison. The cost is that of the neighbour being reached, so a route is priced by
            // the cells it enters on the way out from the goal.
            const uint32_t cand =
                static_cast<uint32_t>(n.dist) + cost[j] * (diagonal ? kFlowDiagonalStep : kFlowStraightStep);
            if (cand > kFlowMaxDist || cand >= dist[j]) continue;
            dist[j] = static_cast<uint16_t>(cand);
            if (heap_size_ < kHeapCapacity) heap_push(static_cast<uint16_t>(cand), static_cast<uint16_t>(j));
        }
    }
    built = 1;
}

template <int N>
bool FlowFieldGrid<N>::sample_steering(float x, float z, Vec3& out) const {
    // 1. Nothing to say off the grid, on a goal or before a build.
    out = Vec3{};
    // Each false return before a direction is found leaves out at zero, and the grid is only read,
    // never changed.
    if (built == 0) return false;
    const int col = column_of(x), row = row_of(z);
    if (!inside(col, row)) return false;
    const uint16_t h = dist[index(col, row)];
    if (h == 0) return false;
    int best_col = col, best_row = row;
    uint16_t best = h;
    // The build never gives a blocked cell a distance, so a walker pushed into an obstacle lands
    // here. Corners are not tested in this branch, which lets it leave diagonally.
    if (h == kFlowUnreached) {
        // 2. Stuck in an unreached or blocked cell: the lowest reached neighbour.
        for (int k = 0; k < 8; ++k) {
            const int c = col + kFlowStepCol[k], r = row + kFlowStepRow[k];
            if (!inside(c, r)) continue;
            const uint16_t d = dist[index(c, r)];
            if (d < best) {
                best = d;
                best_col = c;
                best_row = r;
            }
        }
    } else {
        // 3. The gradient over the reached neighbours.
        float gx = 0.0f, gz = 0.0f;
        for (int k = 0; k < 8; ++k) {
            const int dc = kFlowStepCol[k], dr = kFlowStepRow[k];
            const int c = col + dc, r = row + dr;
            if (!inside(c, r)) continue;
            const uint16_t d = dist[index(c, r)];
            if (d == kFlowUnreached) continue;
            const bool diagonal = k >= 4;
            // The same corner rule as in the build, so the slope is not pulled through a gap that
            // no route uses.
            if (diagonal && (!inside(c, row) || !inside(col, r) || blocked(c, row) || blocked(col, r))) continue;
            if (d < h) {
                // Each lower neighbour pulls in proportion to its drop. With h = 30 and only the
                // +column and +row neighbours lower, both at 20, the sum is (10, 10) and the
                // direction (0.707, 0, 0.707).
                const float w = static_cast<float>(h - d);
                const float ux = diagonal ? static_cast<float>(dc) * kFlowDiag : static_cast<float>(dc);
                const float uz = diagonal ? static_cast<float>(dr) * kFlowDiag : static_cast<float>(dr);
                gx += w * ux;
                gz += w * uz;
            }
            if (d < best) {
                best = d;
                best_col = c;
                best_row = r;
            }
        }
        // 4. A clear slope.
        const float g2 = gx * gx + gz * gz;
        // Equal pulls from opposite sides cancel, for example between two goals at the same
        // distance. The fallback below then picks one neighbour instead of leaving the walker
        // standing.
        if (g2 > 1e-5f) {
            const float len = std::sqrt(g2);
            out = Vec3{gx / len, 0.0f, gz / len};
            return true;
        }
    }
    // 5. Fall back to aiming at the best neighbour's centre.
    if (best == kFlowUnreached || (best_col == col && best_row == row)) return false;
    const Vec3 c = cell_centre(best_col, best_row);
    // Measured from the exact position, so the direction varies within the cell, unlike the slope,
    // which is the same across it.
    const float vx = c.x - x, vz = c.z - z;
    const float l2 = vx * vx + vz * vz;
    if (!(l2 > 1e-6f)) return false;
    const float len = std::sqrt(l2);
    out = Vec3{vx / len, 0.0f, vz / len};
    return true;
}

template <int N>
void FlowFieldGrid<N>::rasterize_circle(const FlowObstacleCircle& circle, float margin) {
    if (!flow_finite(circle.x, circle.z, circle.radius) || !std::isfinite(margin)) return;
    // The floor keeps a negative margin from turning the radius negative, which squaring would
    // hide.
    const float r = std::max(circle.radius + margin, kFlowMinCircle_m);
    // A circle wholly off the grid gives an empty range, such as 0 to -5, and the loops do not
    // run.
    const int c0 = std::max(column_of(circle.x - r), 0), c1 = std::min(column_of(circle.x + r), N - 1);
    const int r0 = std::max(row_of(circle.z - r), 0), r1 = std::min(row_of(circle.z + r), N - 1);
    const float r2 = r * r;
    for (int row = r0; row <= r1; ++row) {
        for (int col = c0; col <= c1; ++col) {
            const Vec3 p = cell_centre(col, row);
            const float dx = p.x - circle.x, dz = p.z - circle.z;
            if (dx * dx + dz * dz <= r2) raise(index(col, row), circle.cost);
        }
    }
}

template <int N>
void FlowFieldGrid<N>::rasterize_obb(const Vec3& centre, const Vec3& half_extents, const Quat& rotation,
                                     uint8_t cost_value, float margin) {
    if (!flow_finite(centre.x, centre.z, margin) || !std::isfinite(half_extents.x) ||
        !std::isfinite(half_extents.z))
        return;
    // 1. The box's x and z axes projected on the ground.
    const Vec3 ra = rotation.rotate(Vec3{1.0f, 0.0f, 0.0f});
    const Vec3 rb = rotation.rotate(Vec3{0.0f, 0.0f, 1.0f});
    // World axes stand in when a box axis points almost straight up and has no usable projection.
    // The projections are scaled back to unit length, so a tilted box is drawn at its full half
    // sizes.
    float ax_x = 1.0f, ax_z = 0.0f, bx_x = 0.0f, bx_z = 1.0f;
    const float la = std::sqrt(ra.x * ra.x + ra.z * ra.z);
    if (la > 1e-5f) {
        ax_x = ra.x / la;
        ax_z = ra.z / la;
    }
    const float lb = std::sqrt(rb.x * rb.x + rb.z * rb.z);
    if (lb > 1e-5f) {
        bx_x = rb.x / lb;
        bx_z = rb.z / lb;
    }
    // 2-3. Half sizes with the margin and the world-aligned bounds.
    const float ea = std::max(half_extents.x + margin, kFlowObbMinHalf_m);
    const float eb = std::max(half_extents.z + margin, kFlowObbMinHalf_m);
    // Half the width of the rotated rectangle along world x. At 45 degrees with half sizes 2 and 1
    // it is 3 * 0.707, about 2.12.
    const float bx = ea * std::fabs(ax_x) + eb * std::fabs(bx_x);
    const float bz = ea * std::fabs(ax_z) + eb * std::fabs(bx_z);
    // Finite inputs can still overflow to infinity, and such a box is dropped.
    if (!std::isfinite(bx) || !std::isfinite(bz)) return;
    // 4. Scan the ungrown bounds.
    const int c0 = std::max(column_of(centre.x - bx), 0), c1 = std::min(column_of(centre.x + bx), N - 1);
    // The bounds need no growth: a cell's 1.1 m square lies 0.45 m inside its 2 m cell, so a cell
    // outside this range cannot touch the box.
    const int r0 = std::max(row_of(centre.z - bz), 0), r1 = std::min(row_of(centre.z + bz), N - 1);
    // The second term is the cell square's own reach along the box axis: 0.55 when aligned, about
    // 0.78 at 45 degrees.
    const float lim_a = ea + kFlowObbCellHalf_m * (std::fabs(ax_x) + std::fabs(ax_z));
    const float lim_b = eb + kFlowObbCellHalf_m * (std::fabs(bx_x) + std::fabs(bx_z));
    // 5. A cell whose 1.1 m square touches the box on every axis.
    for (int row = r0; row <= r1; ++row) {
        for (int col = c0; col <= c1; ++col) {
            const Vec3 p = cell_centre(col, row);
            const float dx = p.x - centre.x, dz = p.z - centre.z;
            // Two convex shapes are apart if a gap shows on any edge direction, so the two world
            // axes are tested here and the two box axes next.
            if (std::fabs(dx) > bx + kFlowObbCellHalf_m || std::fabs(dz) > bz + kFlowObbCellHalf_m) continue;
            if (std::fabs(dx * ax_x + dz * ax_z) > lim_a) continue;
            if (std::fabs(dx * bx_x + dz * bx_z) > lim_b) continue;
            raise(index(col, row), cost_value);
        }
    }
}

template <int N>
void FlowFieldGrid<N>::rasterize_box(const FlowObstacleBox& box) {
    // Without this an infinite edge would be clamped to the border and mark cells all the way to
    // it.
    if (!flow_finite(box.min_x, box.max_x, box.min_z) || !std::isfinite(box.max_z)) return;
    // With origin 0, a box from x = 2.3 to 3.8 grows to 1.85 to 4.25 and marks columns 0 to 2.
    const int c0 = std::max(column_of(box.min_x - kFlowBoxGrow_m), 0);
    const int c1 = std::min(column_of(box.max_x + kFlowBoxGrow_m), N - 1);
    const int r0 = std::max(row_of(box.min_z - kFlowBoxGrow_m), 0);
    const int r1 = std::min(row_of(box.max_z + kFlowBoxGrow_m), N - 1);
    for (int row = r0; row <= r1; ++row)
        for (int col = c0; col <= c1; ++col) raise(index(col, row), box.cost);
}

// The member bodies live in this source file, so a grid size used elsewhere needs its own line
// here to link.
template struct FlowFieldGrid<32>;
template struct FlowFieldGrid<64>;

}  // namespace tw
