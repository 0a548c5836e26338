/*
 * Sorts triangles into a uniform grid over x and z and answers floor, ceiling, wall and segment
 * queries from it. build sets the bounds, the cells and their triangle lists; the queries are
 * const, map their range to cells through the same clamped lookup and test the triangles listed
 * there. Height is not binned, so y is checked per triangle. A triangle is listed in each cell its
 * x-z box touches, so queries must cope with meeting it more than once. The geometry in tri_detail
 * serves the capsule and segment queries.
 */
#include "shared/collision/tri_collider_grid.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace tw::procgen {
namespace {

// Once this many triangles are remembered in a pass, further ones are still tested but not
// recorded, so one that spans several cells may be tested again.
constexpr int kVisitedCap = 128;

// Zero-length and NaN vectors come back as straight up, so the result never involves a division by
// zero.
Vec3 unit_or_up(const Vec3& n) {
    const float len_sq = dot(n, n);
    if (!(len_sq > 1e-12f)) return Vec3{0.0f, 1.0f, 0.0f};
    return n / std::sqrt(len_sq);
}


// floor((v - lo) * inv), clamped to [0, cells - 1] in float before conversion
// so that huge inputs cannot overflow; false for NaN.
bool clamped_cell(float v, float lo, float inv, int32_t cells, int32_t& out) {
    const float f = std::floor((v - lo) * inv);
    if (std::isnan(f)) return false;
    // Positions outside the grid land in the border cells, so a caller that must reject them has
    // to check the bounds itself.
    if (f <= 0.0f) {
        out = 0;
    } else if (f >= static_cast<float>(cells - 1)) {
        out = cells - 1;
    } else {
        out = static_cast<int32_t>(f);
    }
    return true;
}

float axis_of(const Vec3& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }

// Slab clip of start + t * dir, t in [t0, t1], against [lo, hi] per axis.
bool clip_segment(const Vec3& start, const Vec3& dir, const Vec3& lo, const Vec3& hi, float& t0, float& t1) {
    // t0 and t1 are narrowed in place, so the caller sets the starting range. They may already
    // have changed when the result is false.
    for (int i = 0; i < 3; ++i) {
        const float s = axis_of(start, i);
        const float d = axis_of(dir, i);
        const float a = axis_of(lo, i);
        const float b = axis_of(hi, i);
        // Nearly parallel to this pair of planes: dividing by d would blow up, so the start alone
        // decides.
        if (std::fabs(d) < 1e-8f) {
            if (!(s >= a && s <= b)) return false;
            continue;
        }
        float ta = (a - s) / d;
        float tb = (b - s) / d;
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        // Written negated so that a NaN ends the clip too.
        if (!(t0 <= t1)) return false;
    }
    return true;
}

}  // namespace

ColliderTriangle make_collider_triangle(const Vec3& p0, const Vec3& p1, const Vec3& p2) {
    ColliderTriangle t;
    t.p0 = p0;
    t.p1 = p1;
    t.p2 = p2;
    // The normal follows the winding p0, p1, p2; this sign is what later tells a floor from a
    // ceiling.
    t.normal = unit_or_up(cross(p1 - p0, p2 - p0));
    t.min_x = std::min(p0.x, std::min(p1.x, p2.x));
    t.max_x = std::max(p0.x, std::max(p1.x, p2.x));
    t.min_y = std::min(p0.y, std::min(p1.y, p2.y));
    t.max_y = std::max(p0.y, std::max(p1.y, p2.y));
    t.min_z = std::min(p0.z, std::min(p1.z, p2.z));
    t.max_z = std::max(p0.z, std::max(p1.z, p2.z));
    return t;
}

bool TriColliderGrid::cell_x_of(float x, int32_t& ix) const {
    return clamped_cell(x, min_x, inv_cell_size, cells_x, ix);
}
bool TriColliderGrid::cell_z_of(float z, int32_t& iz) const {
    return clamped_cell(z, min_z, inv_cell_size, cells_z, iz);
}

void TriColliderGrid::build(std::vector<ColliderTriangle> triangles, float wanted_cell_size) {
    tris.clear();
    cell_start.clear();
    cell_tris.clear();
    // Inverted bounds, so that the first kept triangle sets them.
    min_x = min_y = min_z = FLT_MAX;
    max_x = max_y = max_z = -FLT_MAX;
    cell_size = 2.0f;
    inv_cell_size = 0.5f;
    cells_x = 0;
    cells_z = 0;
    tris.reserve(triangles.size());
    for (const ColliderTriangle& in : triangles) {
        // A non-finite corner could be neither binned nor queried.
        if (!finite3(in.p0) || !finite3(in.p1) || !finite3(in.p2)) continue;
        const Vec3 n = cross(in.p1 - in.p0, in.p2 - in.p0);
        // Slivers have no dependable normal and are left out.
        if (dot(n, n) < 1e-10f) continue;
        // Normal and bounds are computed afresh from the corners; those passed in are ignored.
        const ColliderTriangle t = make_collider_triangle(in.p0, in.p1, in.p2);
        min_x = std::min(min_x, t.min_x);
        max_x = std::max(max_x, t.max_x);
        min_y = std::min(min_y, t.min_y);
        max_y = std::max(max_y, t.max_y);
        min_z = std::min(min_z, t.min_z);
        max_z = std::max(max_z, t.max_z);
        tris.push_back(t);
    }
    // Without triangles cell_start stays empty, which is why the queries test tris.empty() before
    // they index it.
    if (tris.empty()) {
        min_x = max_x = min_y = max_y = min_z = max_z = 0.0f;
        return;
    }
    // A small border in x and z, so that a query right at the edge of the geometry is still
    // inside. The y bounds stay exact.
    min_x -= 0.05f;
    max_x += 0.05f;
    min_z -= 0.05f;
    max_z += 0.05f;

    // std::max returns its first argument when that is NaN, hence the extra test on the next line.
    float c = std::max(wanted_cell_size, 0.25f);
    if (!(c == c)) c = 0.25f;  // NaN wanted size
    const float ex = std::max(max_x - min_x, c);
    const float ez = std::max(max_z - min_z, c);
    // Too many cells along one axis enlarge the cell for both, since cells are square.
    if (ex / c > static_cast<float>(kMaxCells)) c = ex / static_cast<float>(kMaxCells);
    if (ez / c > static_cast<float>(kMaxCells)) c = ez / static_cast<float>(kMaxCells);
    cell_size = c;
    inv_cell_size = 1.0f / c;
    // The cutter spans 4.8 by 12.1 m with its border, so 1 m cells give 5 by 13 if kMaxCells
    // allows. The clamp also catches a quotient that rounding pushes just past the limit.
    cells_x = static_cast<int32_t>(std::clamp(std::ceil(ex / c), 1.0f, static_cast<float>(kMaxCells)));
    cells_z = static_cast<int32_t>(std::clamp(std::ceil(ez / c), 1.0f, static_cast<float>(kMaxCells)));

    const size_t cell_count = static_cast<size_t>(cells_x) * static_cast<size_t>(cells_z);
    std::vector<uint32_t> counts(cell_count, 0);
    // Visits the cells under the triangle's x-z box. Counting and filling both go through it, so
    // they agree on the number of entries and the fill stays within each cell's range.
    auto for_each_cell = [&](const ColliderTriangle& t, auto&& fn) {
        int32_t ix0 = 0, ix1 = 0, iz0 = 0, iz1 = 0;
        if (!cell_x_of(t.min_x, ix0) || !cell_x_of(t.max_x, ix1) || !cell_z_of(t.min_z, iz0) ||
            !cell_z_of(t.max_z, iz1)) {
            return;
        }
        for (int32_t iz = iz0; iz <= iz1; ++iz) {
            for (int32_t ix = ix0; ix <= ix1; ++ix) fn(static_cast<size_t>(iz) * cells_x + ix);
        }
    };
    for (const ColliderTriangle& t : tris) for_each_cell(t, [&](size_t k) { ++counts[k]; });
    cell_start.resize(cell_count + 1);
    cell_start[0] = 0;
    // Running sums: counts of 2, 0 and 1 give starts of 0, 2, 2 and 3. Cell k owns the entries
    // from cell_start[k] up to but not including cell_start[k + 1].
    for (size_t k = 0; k < cell_count; ++k) cell_start[k + 1] = cell_start[k] + counts[k];
    cell_tris.resize(cell_start[cell_count]);
    for (size_t k = 0; k < cell_count; ++k) counts[k] = cell_start[k];  // reused as cursors
    for (uint32_t i = 0; i < tris.size(); ++i) for_each_cell(tris[i], [&](size_t k) { cell_tris[counts[k]++] = i; });
}

// Finds the highest floor no more than reach above y, and the lowest ceiling at least 0.35 above
// y. The ceiling is read as well as written and can only come down, so several grids can be asked
// in turn. The result speaks for the floor alone: the ceiling may be lowered even when it is
// false, and floor is then left as it was.
bool TriColliderGrid::sample_floor_and_ceiling(float x, float z, float y, float reach, float& floor, float* ceiling,
                                               float min_ny) const {
    if (tris.empty()) return false;
    // Needed because the cell lookup would pull an outside point into a border cell; the negated
    // form turns NaN away.
    if (!(x >= min_x && x <= max_x && z >= min_z && z <= max_z)) return false;
    int32_t ix = 0, iz = 0;
    if (!cell_x_of(x, ix) || !cell_z_of(z, iz)) return false;
    const size_t k = static_cast<size_t>(iz) * cells_x + ix;
    float ceil_run = ceiling != nullptr ? *ceiling : FLT_MAX;
    bool found = false;
    float best = 0.0f;
    for (uint32_t n = cell_start[k]; n < cell_start[k + 1]; ++n) {
        const ColliderTriangle& t = tris[cell_tris[n]];
        if (x < t.min_x - 0.001f || x > t.max_x + 0.001f || z < t.min_z - 0.001f || z > t.max_z + 0.001f) continue;
        const bool is_floor = t.normal.y >= min_ny;
        const bool is_ceiling = ceiling != nullptr && t.normal.y <= -min_ny;
        if (!is_floor && !is_ceiling) continue;
        // Twice the signed area of the triangle seen from above. Near zero it stands on edge and
        // has no single height at (x, z).
        const float d = (t.p1.x - t.p0.x) * (t.p2.z - t.p0.z) - (t.p1.z - t.p0.z) * (t.p2.x - t.p0.x);
        if (std::fabs(d) < 1e-8f) continue;
        // Barycentric weights in the x-z plane. For corners (0,0,0), (0,0,4), (4,2,0) and the
        // point x = 1, z = 1, d is -16, w1 and w2 are 0.25, w0 is 0.5, and the height comes to
        // 0.25 * 2 = 0.5.
        const float w1 = ((x - t.p0.x) * (t.p2.z - t.p0.z) - (z - t.p0.z) * (t.p2.x - t.p0.x)) / d;
        const float w2 = ((t.p1.x - t.p0.x) * (z - t.p0.z) - (x - t.p0.x) * (t.p1.z - t.p0.z)) / d;
        const float w0 = 1.0f - w1 - w2;
        // The slack keeps a point on the seam between two triangles from missing both.
        if (w0 < -0.0005f || w1 < -0.0005f || w2 < -0.0005f) continue;
        const float h = w0 * t.p0.y + w1 * t.p1.y + w2 * t.p2.y;
        if (is_floor) {
            // There is no lower limit: a floor far below y is still reported, and the caller
            // judges the drop.
            if (h <= y + reach && (!found || h > best)) {
                best = h;
                found = true;
            }
        } else if (h >= y + 0.35f && h < ceil_run) {
            ceil_run = h;
        }
    }
    if (ceiling != nullptr) *ceiling = ceil_run;
    if (found) floor = best;
    return found;
}

// Pushes an upright capsule sideways out of steep triangles and leaves pos.y alone. The part below
// step is left out of the core segment, so low edges do not stop it as walls would.
void TriColliderGrid::resolve_capsule_walls(Vec3& pos, float radius, float height, float step, int passes,
                                            float max_ny) const {
    const float r = radius;
    // A non-finite position stays as it is: a NaN height would pass every
    // overlap test below and push the capsule through the walls.
    if (passes < 1 || !(radius > 1e-4f) || tris.empty() || !finite3(pos)) return;
    if (pos.x + r < min_x || pos.x - r > max_x || pos.z + r < min_z || pos.z - r > max_z ||
        pos.y + height < min_y || pos.y > max_y) {
        return;
    }
    const float bottom = pos.y + step;
    // With height 1.8 and step 0.4 the core runs from 0.4 to 1.68 above pos.y. The maximum keeps
    // it at least 0.05 long when step nears the height.
    const float top = pos.y + std::max(step + 0.05f, height - 0.12f);
    const float r2 = radius * radius;
    float x = pos.x;
    float z = pos.z;
    uint32_t visited[kVisitedCap];
    // A push off one wall can lead into another, so the cells are looked up again from the new
    // position until a pass moves nothing or the passes run out.
    for (int pass = 0; pass < passes; ++pass) {
        int32_t ix0 = 0, ix1 = 0, iz0 = 0, iz1 = 0;
        if (!cell_x_of(x - r, ix0) || !cell_x_of(x + r, ix1) || !cell_z_of(z - r, iz0) || !cell_z_of(z + r, iz1)) {
            break;
        }
        bool moved = false;
        int n_visited = 0;
        for (int32_t iz = iz0; iz <= iz1; ++iz) {
            for (int32_t ix = ix0; ix <= ix1; ++ix) {
                const size_t k = static_cast<size_t>(iz) * cells_x + ix;
                for (uint32_t n = cell_start[k]; n < cell_start[k + 1]; ++n) {
                    const uint32_t ti = cell_tris[n];
                    const ColliderTriangle& t = tris[ti];
                    if (std::fabs(t.normal.y) >= max_ny) continue;
                    if (t.max_y < bottom || t.min_y > top) continue;
                    if (t.max_x < x - r || t.min_x > x + r || t.max_z < z - r || t.min_z > z + r) continue;
                    // Triangles recur in neighbouring cells; the list skips the ones already
                    // handled in this pass.
                    bool seen = false;
                    for (int v = 0; v < n_visited; ++v) {
                        if (visited[v] == ti) {
                            seen = true;
                            break;
                        }
                    }
                    if (seen) continue;
                    if (n_visited < kVisitedCap) visited[n_visited++] = ti;
                    const Vec3 p = tri_detail::closest_point_on_tri_to_vertical_seg(t, x, z, bottom, top);
                    // Zero beside the core, otherwise the height gap beyond its lower or upper
                    // end, where the capsule is round.
                    const float dy = p.y < bottom ? bottom - p.y : (p.y > top ? p.y - top : 0.0f);
                    const float dx = x - p.x;
                    const float dz = z - p.z;
                    const float h2 = dx * dx + dz * dz;
                    if (h2 + dy * dy >= r2) continue;
                    // Horizontal reach left at that height gap: radius 0.5 and dy 0.3 leave 0.4,
                    // so a wall 0.25 away pushes by 0.15.
                    const float allowed = std::sqrt(std::max(r2 - dy * dy, 0.0f));
                    const float h = std::sqrt(h2);
                    if (h > 1e-5f) {
                        const float push = std::max(allowed - h, 0.0f);
                        if (push <= 1e-6f) continue;
                        x += dx / h * push;
                        z += dz / h * push;
                        moved = true;
                    } else {
                        // The axis lies on the triangle and gives no direction, so the push
                        // follows the horizontal part of the normal, which makes the winding
                        // decide the side.
                        const float nh = hypot_f(t.normal.x, t.normal.z);
                        if (nh <= 1e-4f) continue;
                        x += allowed * t.normal.x / nh;
                        z += allowed * t.normal.z / nh;
                        moved = true;
                    }
                }
            }
        }
        if (!moved) break;
    }
    pos.x = x;
    pos.z = z;
}

// The floor and ceiling query for a grid that is moved and tilted by a transform. The world's
// vertical line through (x, z) is carried into grid space and its triangles are met there, while
// heights are kept as offsets from y along that line. Floor and ceiling are treated as in
// sample_floor_and_ceiling.
bool TriColliderGrid::sample_world_vertical_transformed(const Transform& to_world, const Transform& to_local, float x,
                                                        float z, float y, float reach, float& floor, float* ceiling,
                                                        float min_ny) const {
    if (tris.empty()) return false;
    const Vec3 centre{(min_x + max_x) * 0.5f, (min_y + max_y) * 0.5f, (min_z + max_z) * 0.5f};
    const Vec3 diag{max_x - min_x, max_y - min_y, max_z - min_z};
    // A sphere round the grid's box, with 1 m to spare, limits the stretch of line to look at:
    // centre height 2, radius 8 and y = 3 give offsets from -9 to 7.
    const float big_r = length(diag) * 0.5f + 1.0f;
    const float cy = to_world.transform_point(centre).y;
    const float lo = cy - big_r - y;
    const float hi = cy + big_r - y;
    // When no ceiling is wanted, nothing above reach can count, so the line ends just past it.
    const float top = ceiling != nullptr ? hi : std::min(reach + 0.05f, hi);
    if (!(top > lo)) return false;
    const Vec3 o = to_local.transform_point(Vec3{x, y, z});
    // Not normalised, so an offset along u in grid space equals the same offset in world height.
    const Vec3 u = to_local.transform_vector(Vec3{0.0f, 1.0f, 0.0f});
    const Vec3 seg_a = o + u * lo;
    const Vec3 seg_b = o + u * top;
    const Vec3 seg_d = seg_b - seg_a;
    float t0 = 0.0f;
    float t1 = 1.0f;
    const Vec3 blo{min_x - 0.001f, min_y - 0.001f, min_z - 0.001f};
    const Vec3 bhi{max_x + 0.001f, max_y + 0.001f, max_z + 0.001f};
    if (!clip_segment(seg_a, seg_d, blo, bhi, t0, t1)) return false;
    const Vec3 ca = seg_a + seg_d * t0;
    const Vec3 cb = seg_a + seg_d * t1;
    float ceil_run = ceiling != nullptr ? *ceiling : FLT_MAX;
    int32_t ix0 = 0, ix1 = 0, iz0 = 0, iz1 = 0;
    // A tilted line can cross several cells, so the whole rectangle between its clipped ends is
    // searched. Meeting a triangle twice does not change a highest or lowest value.
    if (!cell_x_of(std::min(ca.x, cb.x), ix0) || !cell_x_of(std::max(ca.x, cb.x), ix1) ||
        !cell_z_of(std::min(ca.z, cb.z), iz0) || !cell_z_of(std::max(ca.z, cb.z), iz1)) {
        if (ceiling != nullptr) *ceiling = ceil_run;
        return false;
    }
    bool found = false;
    float best = 0.0f;
    for (int32_t iz = iz0; iz <= iz1; ++iz) {
        for (int32_t ix = ix0; ix <= ix1; ++ix) {
            const size_t k = static_cast<size_t>(iz) * cells_x + ix;
            for (uint32_t n = cell_start[k]; n < cell_start[k + 1]; ++n) {
                const ColliderTriangle& t = tris[cell_tris[n]];
                // Measured against the world's up and not the grid's y, so a face changes between
                // floor and wall as the grid tilts.
                const float up = dot(t.normal, u);
                const bool is_floor = up >= min_ny;
                const bool is_ceiling = ceiling != nullptr && up <= -min_ny;
                if (!is_floor && !is_ceiling) continue;
                const Vec3 e1 = t.p1 - t.p0;
                const Vec3 e2 = t.p2 - t.p0;
                const Vec3 pv = cross(u, e2);
                const float det = dot(e1, pv);
                if (std::fabs(det) < 1e-8f) continue;
                const Vec3 s = o - t.p0;
                // Solves o + u * th = p0 + bu * e1 + bv * e2, so th is the height offset from y at
                // which the line meets the plane.
                const float bu = dot(s, pv) / det;
                const Vec3 q = cross(s, e1);
                const float bv = dot(u, q) / det;
                const float th = dot(e2, q) / det;
                if (!(bu >= -0.0005f && bu <= 1.0005f && bv >= -0.0005f && bu + bv <= 1.0005f)) continue;
                if (is_floor) {
                    if (th <= reach && (!found || y + th > best)) {
                        best = y + th;
                        found = true;
                    }
                } else if (th >= 0.35f && y + th < ceil_run) {
                    ceil_run = y + th;
                }
            }
        }
    }
    if (ceiling != nullptr) *ceiling = ceil_run;
    if (found) floor = best;
    return found;
}

// Walks the cells under the segment in order from its start and keeps the nearest hit. t_hit is a
// fraction of the way from from to to; it and the normal are written on a hit only.
bool TriColliderGrid::raycast_segment(const Vec3& from, const Vec3& to, float& t_hit, Vec3* hit_normal,
                                      bool walls_only, float max_ny) const {
    if (tris.empty()) return false;
    const Vec3 d = to - from;
    if (!(dot(d, d) >= 1e-10f)) return false;
    float s_in = 0.0f;
    float s_out = 1.0f;
    const Vec3 blo{min_x - 0.001f, min_y - 0.001f, min_z - 0.001f};
    const Vec3 bhi{max_x + 0.001f, max_y + 0.001f, max_z + 0.001f};
    if (!clip_segment(from, d, blo, bhi, s_in, s_out)) return false;

    const int32_t step_x = d.x > 1e-7f ? 1 : (d.x < -1e-7f ? -1 : 0);
    const int32_t step_z = d.z > 1e-7f ? 1 : (d.z < -1e-7f ? -1 : 0);
    // Fraction of the segment needed to cross one cell: 1 m cells and d.x = 4 give 0.25. An axis
    // with no movement gets a huge value and is never stepped.
    const float delta_x = step_x != 0 ? cell_size / std::fabs(d.x) : 1e30f;
    const float delta_z = step_z != 0 ? cell_size / std::fabs(d.z) : 1e30f;
    const Vec3 pa = from + d * s_in;
    const Vec3 pb = from + d * s_out;
    int32_t ix = 0, iz = 0, end_ix = 0, end_iz = 0;
    if (!cell_x_of(pa.x, ix) || !cell_z_of(pa.z, iz) || !cell_x_of(pb.x, end_ix) || !cell_z_of(pb.z, end_iz)) {
        return false;
    }
    float next_x = 1e30f;
    float next_z = 1e30f;
    if (step_x != 0) {
        // Moving up in x the next edge is the far side of the cell, moving down the near one. The
        // maximum keeps it from lying before the point of entry.
        const float edge = min_x + cell_size * static_cast<float>(d.x > 1e-7f ? ix + 1 : ix);
        next_x = std::max((edge - from.x) / d.x, s_in);
    }
    if (step_z != 0) {
        const float edge = min_z + cell_size * static_cast<float>(d.z > 1e-7f ? iz + 1 : iz);
        next_z = std::max((edge - from.z) / d.z, s_in);
    }
    // Upper limit on cells visited, in case rounding makes the walk miss its end cell.
    const int32_t budget = cells_x + cells_z + 4;
    float best = 1.0f;
    bool hit = false;
    Vec3 best_n{};
    for (int32_t visits = 1;; ++visits) {
        const size_t k = static_cast<size_t>(iz) * cells_x + ix;
        for (uint32_t n = cell_start[k]; n < cell_start[k + 1]; ++n) {
            const ColliderTriangle& t = tris[cell_tris[n]];
            // The test is signed: upward faces are skipped, while downward ones still count as
            // hits.
            if (walls_only && t.normal.y >= max_ny) continue;
            float th = 0.0f;
            // Cast from the unclipped start, so th is a fraction of the full segment; best as the
            // limit lets nearer hits alone replace the last.
            if (tri_detail::ray_triangle_moller_trumbore(from, d, t.p0, t.p1, t.p2, best, th)) {
                best = th;
                hit = true;
                // Turned to face the start of the segment, whichever side was struck.
                best_n = dot(t.normal, d) > 0.0f ? -t.normal : t.normal;
            }
        }
        if (ix == end_ix && iz == end_iz) break;
        const float m = std::min(next_x, next_z);
        if (s_out < m) break;
        // A triangle listed here may be struck in a later cell, so a hit alone does not end the
        // walk. It ends when the next cell begins beyond the hit.
        if (hit && m > best + 1e-4f) break;
        if (next_x <= next_z) {
            ix += step_x;
            next_x += delta_x;
        } else {
            iz += step_z;
            next_z += delta_z;
        }
        if (ix < 0 || ix >= cells_x || iz < 0 || iz >= cells_z || visits >= budget) break;
    }
    if (!hit) return false;
    t_hit = best;
    if (hit_normal != nullptr) *hit_normal = best_n;
    return true;
}

namespace tri_detail {

// Tests the regions around corners and edges in turn, returning from the first that contains p;
// what remains projects onto the face.
Vec3 closest_point_on_triangle(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c) {
    const Vec3 ab = b - a;
    const Vec3 ac = c - a;
    const Vec3 ap = p - a;
    const float d1 = dot(ab, ap);
    const float d2 = dot(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f) return a;
    const Vec3 bp = p - b;
    const float d3 = dot(ab, bp);
    const float d4 = dot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3) return b;
    const float vc = d1 * d4 - d3 * d2;
    // Nearest to edge ab. With a = (0,0,0), b = (4,0,0), c = (0,0,4) and p = (2,1,-1), d1 is 8 and
    // d3 is -8, so v = 8 / 16 and the answer is (2,0,0).
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) {
        const float den = d1 - d3;
        const float v = std::fabs(den) <= 1e-12f ? 0.0f : d1 / den;
        return a + ab * v;
    }
    const Vec3 cp = p - c;
    const float d5 = dot(ab, cp);
    const float d6 = dot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6) return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) {
        const float den = d2 - d6;
        const float w = std::fabs(den) <= 1e-12f ? 0.0f : d2 / den;
        return a + ac * w;
    }
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f) {
        const float den = (d4 - d3) + (d5 - d6);
        const float w = std::fabs(den) <= 1e-12f ? 0.0f : (d4 - d3) / den;
        return b + (c - b) * w;
    }
    // The lower bound avoids dividing by zero for a collapsed triangle.
    const float sum = std::max(va + vb + vc, 1e-12f);
    const float v = vb / sum;
    const float w = vc / sum;
    return a + ab * v + ac * w;
}

// Gathers candidate points on the triangle and keeps the one nearest to the segment: those closest
// to its two ends, those on the part of the triangle between y0 and y1, and one from its middle.
Vec3 closest_point_on_tri_to_vertical_seg(const ColliderTriangle& tri, float x, float z, float y0, float y1) {
    auto dist = [&](const Vec3& p) {
        const float e = p.y < y0 ? y0 - p.y : (p.y > y1 ? p.y - y1 : 0.0f);
        const float dx = p.x - x;
        const float dz = p.z - z;
        return dx * dx + dz * dz + e * e;
    };
    const Vec3 a = closest_point_on_triangle(Vec3{x, y0, z}, tri.p0, tri.p1, tri.p2);
    const Vec3 b = closest_point_on_triangle(Vec3{x, y1, z}, tri.p0, tri.p1, tri.p2);
    Vec3 best = a;
    float best_d = dist(a);
    // The strict comparison lets the earlier candidate win a tie.
    auto consider = [&](const Vec3& p) {
        const float dp = dist(p);
        if (dp < best_d) {
            best_d = dp;
            best = p;
        }
    };
    consider(b);

    Vec3 band[6];
    int count = 0;
    auto add = [&](const Vec3& p) {
        if (count < 6) band[count++] = p;
    };
    auto add_vertex = [&](const Vec3& p) {
        if (p.y >= y0 - 1e-5f && p.y <= y1 + 1e-5f) add(p);
    };
    auto add_crossings = [&](const Vec3& p, const Vec3& q) {
        const float dy = q.y - p.y;
        if (!(std::fabs(dy) > 1e-6f)) return;
        for (const float level : {y0, y1}) {
            const float s = (level - p.y) / dy;
            // Crossings at the very ends of an edge are left out because add_vertex takes in the
            // corners. For an edge from y = 0 to 2 and level 0.5, s is 0.25.
            if (s > 1e-5f && s < 0.99999f) add(p + (q - p) * s);
        }
    };
    add_vertex(tri.p0);
    add_crossings(tri.p0, tri.p1);
    add_vertex(tri.p1);
    add_crossings(tri.p1, tri.p2);
    add_vertex(tri.p2);
    add_crossings(tri.p2, tri.p0);

    if (count >= 2) {
        for (int i = 0; i < count; ++i) {
            const Vec3& pi = band[i];
            consider(pi);
            // Joins every pair of points, not just neighbours. The extra lines are harmless to the
            // result since the triangle is convex and they lie on it.
            for (int j = i + 1; j < count; ++j) {
                const Vec3& pj = band[j];
                const float lx = pj.x - pi.x;
                const float lz = pj.z - pi.z;
                const float l2 = lx * lx + lz * lz;
                float u = 0.0f;
                // Nearest point to the axis as seen from above; a pair standing one over the other
                // keeps u = 0 and yields pi.
                if (l2 > 1e-10f) u = std::clamp(((x - pi.x) * lx + (z - pi.z) * lz) / l2, 0.0f, 1.0f);
                consider(pi + (pj - pi) * u);
            }
        }
    }
    // Horizontal triangles skip this extra candidate.
    if (std::fabs(tri.normal.x) + std::fabs(tri.normal.z) > 1e-4f) {
        consider(closest_point_on_triangle(Vec3{x, (y0 + y1) * 0.5f, z}, tri.p0, tri.p1, tri.p2));
    }
    return best;
}

// dir need not be unit length, and t counts in multiples of it. Both sides of the triangle are
// hit, and t is written on success only.
bool ray_triangle_moller_trumbore(const Vec3& origin, const Vec3& dir, const Vec3& a, const Vec3& b, const Vec3& c,
                                  float limit_t, float& t) {
    const Vec3 e1 = b - a;
    const Vec3 e2 = c - a;
    const Vec3 pv = cross(dir, e2);
    const float det = dot(e1, pv);
    if (!(std::fabs(det) >= 1e-8f)) return false;
    const float inv_det = 1.0f / det;
    const Vec3 s = origin - a;
    const float u = dot(s, pv) * inv_det;
    // The slightly widened limits keep a ray from slipping through the seam between neighbours.
    if (!(u >= -1e-4f && u <= 1.0001f)) return false;
    const Vec3 q = cross(s, e1);
    const float v = dot(dir, q) * inv_det;
    if (!(v >= -1e-4f) || u + v > 1.0001f) return false;
    const float th = dot(e2, q) * inv_det;
    // Leaves out a surface the ray starts on, and hits no nearer than limit_t, so the first of two
    // equal hits stands.
    if (!(th > 1e-4f && th < limit_t)) return false;
    t = th;
    return true;
}

}  // namespace tri_detail
}  // namespace tw::procgen
