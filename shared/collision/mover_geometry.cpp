#include "shared/collision/mover_geometry.h"

#include <algorithm>
#include <cmath>


namespace tw::phys {
namespace {

// Newton steps of the sweep: each lands at or before the contact, so the cap
// only matters for grazing contacts, where it leaves the answer conservative.
constexpr int kSweepMaxSteps = 24;
// The sweep stops once the gap is within this of the slop.
constexpr float kSweepTolerance_m = kMoverCastTolerance_m;
// Motion along a shape (|n·d| below this share of |d|) neither approaches nor leaves it.
constexpr float kApproachShare = 1e-4f;

float comp(Vec3 v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }
void set_comp(Vec3& v, int i, float x) { (i == 0 ? v.x : (i == 1 ? v.y : v.z)) = x; }

Vec3 clamp_box(Vec3 p, Vec3 h) {
    return {std::clamp(p.x, -h.x, h.x), std::clamp(p.y, -h.y, h.y), std::clamp(p.z, -h.z, h.z)};
}

// Half the derivative of the squared distance of a + s e to the box: the sum of
// e_i times the signed excess of each coordinate beyond its face. Continuous
// and non-decreasing in s.
float dist_sq_slope(Vec3 a, Vec3 e, Vec3 h, float s) {
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const float p = comp(a, i) + s * comp(e, i);
        const float hi = comp(h, i);
        float excess = 0.0f;
        if (p > hi) excess = p - hi;
        else if (p < -hi) excess = p + hi;
        sum += comp(e, i) * excess;
    }
    return sum;
}

}  // namespace

SegmentBoxClosest segment_box_closest(Vec3 a, Vec3 b, Vec3 h) {
    const Vec3 e = b - a;
    float s = 0.0f;
    float lo_d = dist_sq_slope(a, e, h, 0.0f);
    if (lo_d < 0.0f) {
        if (dist_sq_slope(a, e, h, 1.0f) <= 0.0f) {
            s = 1.0f;
        } else {
            // Breakpoints where a coordinate crosses a face; between two of
            // them the slope is linear, so its zero is found exactly.
            float bp[7];
            int n = 0;
            for (int i = 0; i < 3; ++i) {
                const float ei = comp(e, i);
                if (ei == 0.0f) continue;
                for (float face : {comp(h, i), -comp(h, i)}) {
                    const float t = (face - comp(a, i)) / ei;
                    if (t > 0.0f && t < 1.0f) bp[n++] = t;
                }
            }
            bp[n++] = 1.0f;
            for (int k = 1; k < n; ++k) {  // insertion sort of at most seven
                const float v = bp[k];
                int j = k;
                for (; j > 0 && bp[j - 1] > v; --j) bp[j] = bp[j - 1];
                bp[j] = v;
            }
            float lo = 0.0f;
            for (int k = 0; k < n; ++k) {
                const float hi_d = dist_sq_slope(a, e, h, bp[k]);
                if (hi_d >= 0.0f) {
                    const float span = hi_d - lo_d;
                    s = span > 0.0f ? lo + (bp[k] - lo) * (-lo_d / span) : lo;
                    s = std::clamp(s, lo, bp[k]);
                    break;
                }
                lo = bp[k];
                lo_d = hi_d;
            }
        }
    }
    SegmentBoxClosest out;
    out.s = s;
    out.seg_point = a + e * s;
    out.box_point = clamp_box(out.seg_point, h);
    out.dist = length(out.seg_point - out.box_point);
    return out;
}

bool ray_box(const OrientedBox& box, Vec3 origin, Vec3 translation, float max_t, float& t_out, Vec3& normal) {
    const Vec3 o = box.to_local(origin);
    const Vec3 d = box.dir_to_local(translation);
    float t_enter = -INFINITY;
    float t_exit = INFINITY;
    int enter_axis = -1;
    float enter_sign = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const float oi = comp(o, i);
        const float di = comp(d, i);
        const float hi = comp(box.half, i);
        if (di == 0.0f) {
            if (oi > hi || oi < -hi) return false;
            continue;
        }
        float t0 = (-hi - oi) / di;
        float t1 = (hi - oi) / di;
        float sign = -1.0f;  // entering through the -face when moving +
        if (t0 > t1) {
            std::swap(t0, t1);
            sign = 1.0f;
        }
        if (t0 > t_enter) {
            t_enter = t0;
            enter_axis = i;
            enter_sign = sign;
        }
        t_exit = std::min(t_exit, t1);
        if (t_enter > t_exit) return false;
    }
    // No entering face (a zero translation) or an origin inside: no hit.
    if (enter_axis < 0 || !(t_enter >= 0.0f) || t_enter > max_t) return false;
    Vec3 n{};
    set_comp(n, enter_axis, enter_sign);
    t_out = t_enter;
    normal = box.dir_to_world(n);
    return true;
}

float sweep_capsule_box(const OrientedBox& box, Vec3 a_world, Vec3 b_world, float r, Vec3 translation, float max_t) {
    const Vec3 a = box.to_local(a_world);
    const Vec3 b = box.to_local(b_world);
    const Vec3 d = box.dir_to_local(translation);
    const float dlen = length(d);
    const float approach = -kApproachShare * dlen;
    const float target = r + kMoverCastSlop_m;

    // The gap f(t) = dist(segment + t d, box) - target is convex in t and its
    // slope is n·d (n: unit direction from the box to the segment at the
    // closest points). Newton steps from t = 0 never pass the first root, so
    // every iterate is a free position and the answer is conservative.
    SegmentBoxClosest c = segment_box_closest(a, b, box.half);
    if (c.dist <= kDeepContact_m) return -1.0f;  // core inside: never blocks
    Vec3 n = (c.seg_point - c.box_point) / c.dist;
    float slope = dot(n, d);
    // Touching (within the skin): a move that comes closer may close in up to
    // true contact (kept kDeepContact_m short of it so that rounding never
    // lands past it); the collide then pushes the capsule back out to the
    // slop. Were it held at the slop instead, a capsule resting on an edge
    // could not slide off it: every move that closes in (gravity's included)
    // would be refused outright.
    float goal = target;
    if (c.dist <= r + kMoverSkin_m) {
        if (!(slope < approach)) return -1.0f;
        goal = r + kDeepContact_m;
    }
    float f = c.dist - goal;
    if (f <= kSweepTolerance_m) return 0.0f;
    float t = 0.0f;
    for (int step = 0; step < kSweepMaxSteps; ++step) {
        if (!(slope < approach)) return -1.0f;  // moving away or along: convexity says never closer
        t += f / -slope;
        if (!(t < max_t)) return -1.0f;
        c = segment_box_closest(a + d * t, b + d * t, box.half);
        if (c.dist <= kDeepContact_m) return t;
        f = c.dist - goal;
        if (f <= kSweepTolerance_m) return t;
        n = (c.seg_point - c.box_point) / c.dist;
        slope = dot(n, d);
    }
    return t;
}

bool capsule_box_plane(const OrientedBox& box, Vec3 a_world, Vec3 b_world, float r, Vec3& normal, float& offset,
                       Vec3& point) {
    const Vec3 a = box.to_local(a_world);
    const Vec3 b = box.to_local(b_world);
    const SegmentBoxClosest c = segment_box_closest(a, b, box.half);
    if (!(c.dist <= r + kMoverSkin_m)) return false;
    if (c.dist > kDeepContact_m) {
        normal = box.dir_to_world((c.seg_point - c.box_point) / c.dist);
        offset = r + kMoverCastSlop_m - c.dist;
        point = box.to_world(c.box_point);
        return true;
    }
    // Core inside: the face whose outward push clears the whole segment by r
    // with the least travel.
    float best = INFINITY;
    int best_axis = 0;
    float best_sign = 1.0f;
    for (int i = 0; i < 3; ++i) {
        const float hi = comp(box.half, i);
        const float lo_c = std::min(comp(a, i), comp(b, i));
        const float hi_c = std::max(comp(a, i), comp(b, i));
        const float up = hi - lo_c;    // push along +axis
        const float down = hi + hi_c;  // push along -axis
        if (up < best) { best = up; best_axis = i; best_sign = 1.0f; }
        if (down < best) { best = down; best_axis = i; best_sign = -1.0f; }
    }
    Vec3 n{};
    set_comp(n, best_axis, best_sign);
    Vec3 q = clamp_box(comp(a, best_axis) * best_sign <= comp(b, best_axis) * best_sign ? a : b, box.half);
    set_comp(q, best_axis, best_sign * comp(box.half, best_axis));
    normal = box.dir_to_world(n);
    offset = best + r + kMoverCastSlop_m;
    point = box.to_world(q);
    return true;
}

// ---- plane solver ----

namespace {
constexpr int kSolverMaxIterations = 20;
constexpr float kSolverTolerance_m = 1e-5f;
constexpr int kClipMaxPasses = 8;

bool usable_plane(const CollisionPlane& p) {
    return finite3(p.plane.normal) && std::isfinite(p.plane.offset) && std::isfinite(p.push_limit);
}
}  // namespace

PlaneSolverResult solve_planes(Vec3 target_delta, CollisionPlane* planes, int count) {
    PlaneSolverResult out;
    Vec3 delta = finite3(target_delta) ? target_delta : Vec3{};
    if (planes == nullptr || count <= 0) {
        out.translation = delta;
        return out;
    }
    for (int i = 0; i < count; ++i) {
        CollisionPlane& p = planes[i];
        const float limit = std::max(p.push_limit, 0.0f);
        p.push = std::isfinite(p.push) ? std::clamp(p.push, 0.0f, limit) : 0.0f;
    }
    // Projected Gauss-Seidel on the pushes: each plane moves its push to what
    // it alone would need, kept within 0..push limit, so over-pushing by one
    // plane is handed back when another plane covers it.
    int iteration = 0;
    while (iteration < kSolverMaxIterations) {
        ++iteration;
        float change = 0.0f;
        for (int i = 0; i < count; ++i) {
            CollisionPlane& p = planes[i];
            if (!usable_plane(p)) continue;
            const float separation = dot(p.plane.normal, delta) - p.plane.offset;
            const float limit = std::max(p.push_limit, 0.0f);
            const float next = std::clamp(p.push - separation, 0.0f, limit);
            const float step = next - p.push;
            if (step == 0.0f) continue;
            p.push = next;
            delta += p.plane.normal * step;
            change = std::max(change, std::fabs(step));
        }
        if (change < kSolverTolerance_m) break;
    }
    out.translation = finite3(delta) ? delta : Vec3{};
    out.iteration_count = iteration;
    return out;
}

Vec3 clip_vector(Vec3 v, const CollisionPlane* planes, int count) {
    if (!finite3(v)) return {};
    if (planes == nullptr || count <= 0) return v;
    const float tol = -1e-6f * (length(v) + 1.0f);
    auto clips = [&](int i) { return planes[i].clip_velocity && finite3(planes[i].plane.normal); };
    // Alternating projections onto the half-spaces n·v >= 0: enough for one
    // plane, for planes at right angles and, in a few passes, for most others.
    for (int pass = 0; pass < kClipMaxPasses; ++pass) {
        bool clipped = false;
        for (int i = 0; i < count; ++i) {
            if (!clips(i)) continue;
            const float into = dot(v, planes[i].plane.normal);
            if (into < tol) {
                v -= planes[i].plane.normal * into;
                clipped = true;
            }
        }
        if (!clipped) return v;
    }
    // Still into a plane: leave the most violated one, and if that runs into
    // a second plane, keep only the motion along the crease of the two; a
    // third plane in the way stops the motion altogether.
    int worst = -1;
    float worst_into = tol;
    for (int i = 0; i < count; ++i) {
        if (!clips(i)) continue;
        const float into = dot(v, planes[i].plane.normal);
        if (into < worst_into) {
            worst_into = into;
            worst = i;
        }
    }
    if (worst < 0) return v;
    const Vec3 n1 = planes[worst].plane.normal;
    const Vec3 slid = v - n1 * dot(v, n1);
    for (int j = 0; j < count; ++j) {
        if (j == worst || !clips(j) || !(dot(slid, planes[j].plane.normal) < tol)) continue;
        const Vec3 crease = cross(n1, planes[j].plane.normal);
        const float len_sq = dot(crease, crease);
        if (!(len_sq > 1e-12f)) return {};
        const Vec3 along = crease * (dot(crease, v) / len_sq);
        for (int k = 0; k < count; ++k) {
            if (clips(k) && dot(along, planes[k].plane.normal) < tol) return {};
        }
        return along;
    }
    return slid;
}

}  // namespace tw::phys
