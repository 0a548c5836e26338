#include "shared/world/spline.h"

#include <algorithm>

namespace tw {
namespace procgen {

namespace {

inline Vec3 lerp3(const Vec3& a, const Vec3& b, float f) {
    return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f};
}

inline float len_sq(const Vec3& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }

// right = (-fz, 0, fx) from flat_forward (fx, 0, fz).
inline Vec3 right_of(const Vec3& f) { return {-f.z, 0.0f, f.x}; }

// right x tangent, written out for right = (-fz, 0, fx).
inline Vec3 right_cross_tangent(const Vec3& f, const Vec3& t) {
    return {-f.x * t.y, f.x * t.x + f.z * t.z, -f.z * t.y};
}

// True when every frame of the run (and so every chord starting in it) lies
// farther than reach from (x, z) in plan, with room to spare for the rounding
// of the distances the scan computes: the per-axis gap to the box is a lower
// bound of the true distance, and the margin (a ten-thousandth of reach, a
// quarter metre and the box's slack) exceeds the few ulps by which a computed
// distance can fall short of it. NaN anywhere gives false, so the scan runs.
inline bool run_is_beyond(const CatmullRomSpline3D::PlanBounds& b, float x, float z, float reach) {
    const float limit = reach * 1.0001f + 0.25f + b.slack;
    const float gap_x = std::max(b.min_x - x, x - b.max_x);
    const float gap_z = std::max(b.min_z - z, z - b.max_z);
    return gap_x > limit || gap_z > limit;
}

// Nearest point parameter of p on chord a-b in plan, 0 for a degenerate chord.
inline float plan_chord_t(const Vec3& a, const Vec3& b, float x, float z) {
    const float ex = b.x - a.x;
    const float ez = b.z - a.z;
    const float len2 = ex * ex + ez * ez;
    if (len2 <= 1e-6f) return 0.0f;
    return clamp01(((x - a.x) * ex + (z - a.z) * ez) / len2);
}

// Plan bounds of frames first through end (inclusive).
CatmullRomSpline3D::PlanBounds plan_bounds_of(const std::vector<SplineFrame3D>& frames, size_t first, size_t end) {
    CatmullRomSpline3D::PlanBounds b;
    b.min_x = b.max_x = frames[first].pos.x;
    b.min_z = b.max_z = frames[first].pos.z;
    for (size_t f = first + 1; f <= end; ++f) {
        b.min_x = std::min(b.min_x, frames[f].pos.x);
        b.max_x = std::max(b.max_x, frames[f].pos.x);
        b.min_z = std::min(b.min_z, frames[f].pos.z);
        b.max_z = std::max(b.max_z, frames[f].pos.z);
    }
    const float largest = std::max(std::max(std::fabs(b.min_x), std::fabs(b.max_x)),
                                   std::max(std::fabs(b.min_z), std::fabs(b.max_z)));
    b.slack = 1e-6f * largest;
    return b;
}

// The distance project_point_3d minimises: p against q raised by h, heights
// weighted 1.35.
inline float projection_weight(const Vec3& p, float h, const Vec3& q) {
    const float dx = p.x - q.x;
    const float dz = p.z - q.z;
    const float dy = p.y - (q.y + h);
    return dx * dx + dz * dz + 1.35f * (dy * dy);
}

// The first nearest by projection_weight of every fourth frame and the last
// (two or more frames).
size_t coarse_nearest_frame(const std::vector<SplineFrame3D>& frames, const Vec3& p, float h) {
    const size_t count = frames.size();
    size_t c = 0;
    float best = projection_weight(p, h, frames[0].pos);
    for (size_t k = 4; k < count; k += 4) {
        const float w = projection_weight(p, h, frames[k].pos);
        if (w < best) { best = w; c = k; }
    }
    {
        const float w = projection_weight(p, h, frames[count - 1].pos);
        if (w < best) { best = w; c = count - 1; }
    }
    return c;
}

}  // namespace

void CatmullRomSpline3D::build(const Vec3* points, size_t n, float step_m) {
    control_points.assign(points, points + n);
    frames.clear();
    run_bounds.clear();
    whole_bounds = PlanBounds{};
    length = 0.0f;
    // NaN fails the comparison and takes the floor as well.
    step = step_m > 0.15f ? step_m : 0.15f;
    if (n < 2) return;

    // Control points with one phantom at each end.
    auto P = [&](std::ptrdiff_t i) -> Vec3 {
        if (i < 0) return points[0] * 2.0f - points[1];
        if (i >= static_cast<std::ptrdiff_t>(n)) return points[n - 1] * 2.0f - points[n - 2];
        return points[i];
    };

    const size_t dense_count = 24 * (n - 1) + 1;
    std::vector<Vec3> dpos;
    std::vector<Vec3> dtan;
    std::vector<float> dlen;
    dpos.reserve(dense_count);
    dtan.reserve(dense_count);
    dlen.reserve(dense_count);
    float L = 0.0f;
    for (size_t seg = 0; seg + 1 < n; ++seg) {
        const std::ptrdiff_t i = static_cast<std::ptrdiff_t>(seg);
        const Vec3 P0 = P(i - 1);
        const Vec3 P1 = P(i);
        const Vec3 P2 = P(i + 1);
        const Vec3 P3 = P(i + 2);
        const Vec3 A = P0 * 2.0f - P1 * 5.0f + P2 * 4.0f - P3;
        const Vec3 B = -P0 + P1 * 3.0f - P2 * 3.0f + P3;
        const Vec3 C = P2 - P0;
        const int kmax = (seg + 2 == n) ? 24 : 23;
        for (int k = 0; k <= kmax; ++k) {
            const float u = static_cast<float>(k) / 24.0f;
            const float u2 = u * u;
            const float u3 = u2 * u;
            const Vec3 D = (P1 * 2.0f + C * u + A * u2 + B * u3) * 0.5f;
            const Vec3 Dd = (C + A * (2.0f * u) + B * (3.0f * u2)) * 0.5f;
            const float dd2 = len_sq(Dd);
            const Vec3 T = dd2 > 1e-8f ? Dd / std::sqrt(dd2) : Vec3{0.0f, 0.0f, 1.0f};
            if (!dpos.empty()) L += std::sqrt(len_sq(D - dpos.back()));
            dpos.push_back(D);
            dtan.push_back(T);
            dlen.push_back(L);
        }
    }

    // NaN or infinite control points give a non-finite length: no frames.
    if (!(L > 1e-4f) || !std::isfinite(L)) return;
    length = L;

    const float ratio = std::ceil(length / step);
    int M = ratio < 4.0f ? 4 : (ratio > static_cast<float>(kMaxSplineIntervals)
                                    ? kMaxSplineIntervals
                                    : static_cast<int>(ratio));
    step = length / static_cast<float>(M);
    frames.resize(static_cast<size_t>(M) + 1);

    const size_t last = dense_count - 1;
    size_t j = 0;
    for (int k = 0; k <= M; ++k) {
        const float sk = k == M ? length : static_cast<float>(k) * step;
        while (j <= last && dlen[j] < sk) ++j;
        size_t lo;
        size_t hi;
        if (j > last) {
            lo = hi = last;
        } else {
            hi = j;
            lo = j > 0 ? j - 1 : 0;
        }
        const float span = dlen[hi] - dlen[lo];
        const float f = span > 1e-6f ? std::clamp((sk - dlen[lo]) / span, 0.0f, 1.0f) : 0.0f;

        SplineFrame3D& fr = frames[static_cast<size_t>(k)];
        fr.pos = lerp3(dpos[lo], dpos[hi], f);
        const Vec3 tl = lerp3(dtan[lo], dtan[hi], f);
        const float tl2 = len_sq(tl);
        fr.tangent = tl2 > 1e-8f ? tl / std::sqrt(tl2) : Vec3{-1.0f, 0.0f, 0.0f};
        const float tx = fr.tangent.x;
        const float tz = fr.tangent.z;
        const float f2 = tx * tx + tz * tz;
        if (f2 > 1e-8f) {
            const float fl = std::sqrt(f2);
            fr.flat_forward = Vec3{tx / fl, 0.0f, tz / fl};
        } else {
            fr.flat_forward = Vec3{-1.0f, 0.0f, 0.0f};
        }
        fr.right = right_of(fr.flat_forward);
        const Vec3 up = right_cross_tangent(fr.flat_forward, fr.tangent);
        const float up2 = len_sq(up);
        fr.up = up2 > 1e-8f ? up / std::sqrt(up2) : Vec3{0.0f, 1.0f, 0.0f};
        fr.s = sk;
        fr.length = length;
    }

    const size_t last_frame = frames.size() - 1;
    run_bounds.resize((last_frame + kBoundsRun - 1) / kBoundsRun);
    for (size_t r = 0; r < run_bounds.size(); ++r) {
        const size_t first = r * kBoundsRun;
        run_bounds[r] = plan_bounds_of(frames, first, std::min(first + kBoundsRun, last_frame));
    }
    whole_bounds = plan_bounds_of(frames, 0, last_frame);
}

SplineFrame3D CatmullRomSpline3D::sample_at_s(float s) const {
    SplineFrame3D out{};
    if (frames.empty()) return out;
    // Negative and NaN read 0.
    s = s > 0.0f ? (s < length ? s : length) : 0.0f;
    const size_t last = frames.size() - 1;
    const float u = s / step;
    const float fi = std::floor(u);
    size_t i = fi < static_cast<float>(last) ? static_cast<size_t>(fi) : last;
    const size_t j = std::min(i + 1, last);
    const float f = std::clamp(u - static_cast<float>(i), 0.0f, 1.0f);
    const SplineFrame3D& a = frames[i];
    const SplineFrame3D& b = frames[j];

    out.pos = lerp3(a.pos, b.pos, f);
    const Vec3 tl = lerp3(a.tangent, b.tangent, f);
    const float tlen = std::sqrt(len_sq(tl));
    out.tangent = tlen > 1e-6f ? tl / tlen : Vec3{};
    const Vec3 fl = lerp3(a.flat_forward, b.flat_forward, f);
    const float fl2 = len_sq(fl);
    out.flat_forward = fl2 > 1e-8f ? fl / std::sqrt(fl2) : a.flat_forward;
    out.right = right_of(out.flat_forward);
    const Vec3 up = right_cross_tangent(out.flat_forward, out.tangent);
    const float ulen = std::sqrt(len_sq(up));
    out.up = ulen > 1e-6f ? up / ulen : Vec3{};
    out.s = s;
    out.length = length;
    return out;
}

bool CatmullRomSpline3D::projection_may_reach(const Vec3& p, float h, float s_lo, float s_hi) const {
    const size_t count = frames.size();
    if (count < 2) return true;
    const size_t c = coarse_nearest_frame(frames, p, h);
    // The fine pass looks only at the chords k -> k + 1 from six frames before
    // c to six after. A frame more each way covers the rounding of
    // s0 + t (s1 - s0) and the clamp to the curve's length many times over.
    const float lo = frames[c > 7 ? c - 7 : 0].s;
    const float hi = c + 8 < count ? frames[c + 8].s : length;
    return !(hi < s_lo || lo > s_hi);
}

SplineProjection3D CatmullRomSpline3D::project_point_3d(const Vec3& p, float h) const {
    SplineProjection3D out{};
    const size_t count = frames.size();
    if (count < 2) return out;
    auto weighted = [&](const Vec3& q) { return projection_weight(p, h, q); };

    // Coarse pass over every fourth frame and the last one.
    const size_t c = coarse_nearest_frame(frames, p, h);

    // Fine pass over the chords around the coarse winner.
    const size_t k0 = c > 6 ? c - 6 : 0;
    const size_t k1 = std::min(c + 6, count - 2);
    size_t best_k = k0;
    float best_t = 0.0f;
    float best_w = INFINITY;
    for (size_t k = k0; k <= k1; ++k) {
        const Vec3& a = frames[k].pos;
        const Vec3& b = frames[k + 1].pos;
        const Vec3 ab = b - a;
        const float ab2 = len_sq(ab);
        float t = 0.0f;
        if (ab2 > 1e-6f) {
            const Vec3 ap{p.x - a.x, (p.y - a.y) - h, p.z - a.z};
            t = clamp01((ap.x * ab.x + ap.y * ab.y + ap.z * ab.z) / ab2);
        }
        const float w = weighted(lerp3(a, b, t));
        if (w < best_w) { best_w = w; best_k = k; best_t = t; }
    }

    const float s0 = frames[best_k].s;
    const float s1 = frames[best_k + 1].s;
    out.frame = sample_at_s(s0 + best_t * (s1 - s0));
    const float dx = p.x - out.frame.pos.x;
    const float dy = p.y - out.frame.pos.y;
    const float dz = p.z - out.frame.pos.z;
    out.lateral = dx * out.frame.right.x + dz * out.frame.right.z;
    out.plan_distance = std::sqrt(dx * dx + dz * dz);
    out.dy = dy;
    out.distance_sq = dx * dx + dy * dy + dz * dz;
    return out;
}

int CatmullRomSpline3D::collect_xz_branches(float x, float z, float r, float clearance,
                                            TunnelLayerHit (&out)[kMaxTunnelLayerHits]) const {
    const size_t n = frames.size();
    if (n < 2) return 0;
    const float r2 = r * r;
    const float skip = r + 3.5f;
    const float reach = std::fabs(r);  // the chord test compares squares
    // Every frame beyond skip: each run below would be stepped over and the
    // answer is no passage. The whole curve's box holds every run's box and
    // its slack is no smaller than theirs, so this answers exactly when all
    // of the runs' tests would.
    if (run_is_beyond(whole_bounds, x, z, skip)) return 0;
    int count = 0;
    size_t i = 0;
    size_t checked_run = run_bounds.size();  // none yet
    while (i + 1 < n) {
        // On entering a run of frames: when all of them lie beyond skip, the
        // test below would fail on each, so step over them in the same
        // strides of two.
        const size_t run = i / kBoundsRun;
        if (run != checked_run) {
            checked_run = run;
            if (run_is_beyond(run_bounds[run], x, z, skip)) {
                i += ((run + 1) * kBoundsRun - i + 1) / 2 * 2;
                continue;
            }
        }
        const float fx = x - frames[i].pos.x;
        const float fz = z - frames[i].pos.z;
        if (std::sqrt(fx * fx + fz * fz) > skip) {
            i += 2;
            continue;
        }
        // Walk the chords k-1 -> k until the first outside chord after an
        // inside run, tracking the nearest inside chord (earlier wins ties).
        bool inside_run = false;
        size_t best_k = 0;
        float best_t = 0.0f;
        float best_d2 = INFINITY;
        size_t k = i + 1;
        for (; k < n; ++k) {
            // Before the first inside chord, on entering a run: when all its
            // chords lie beyond r they change nothing, so go on at the next
            // run's first chord.
            if (!inside_run && (k == i + 1 || (k - 1) % kBoundsRun == 0) &&
                run_is_beyond(run_bounds[(k - 1) / kBoundsRun], x, z, reach)) {
                k = ((k - 1) / kBoundsRun + 1) * kBoundsRun;  // the loop's ++k starts the next run
                continue;
            }
            const Vec3& a = frames[k - 1].pos;
            const Vec3& b = frames[k].pos;
            const float t = plan_chord_t(a, b, x, z);
            const float dx = x - (a.x + (b.x - a.x) * t);
            const float dz = z - (a.z + (b.z - a.z) * t);
            const float d2 = dx * dx + dz * dz;
            if (d2 <= r2) {
                inside_run = true;
                if (d2 < best_d2) { best_d2 = d2; best_k = k; best_t = t; }
            } else if (inside_run) {
                break;
            }
        }
        if (!inside_run) return count;

        if (count < kMaxTunnelLayerHits) {
            const float s0 = frames[best_k - 1].s;
            const float s1 = frames[best_k].s;
            const float s = s0 + best_t * (s1 - s0);
            const SplineFrame3D fr = sample_at_s(s);
            const float dx = x - fr.pos.x;
            const float dz = z - fr.pos.z;
            TunnelLayerHit hit;
            hit.floor_y = fr.pos.y;
            hit.ceiling_y = fr.pos.y + clearance;
            hit.s = s;
            hit.plan_distance = std::sqrt(dx * dx + dz * dz);
            hit.lateral = dx * fr.right.x + dz * fr.right.z;
            if (count > 0 && std::fabs(s - out[count - 1].s) < 3.5f) {
                if (hit.plan_distance < out[count - 1].plan_distance) out[count - 1] = hit;
            } else {
                out[count++] = hit;
            }
        }
        i = k;
    }
    return count;
}

const CatmullRomSpline3D& forest_spiral_tunnel_spline() {
    static const CatmullRomSpline3D spline(kForestSpiralControlPts, 0.55f);
    return spline;
}

}  // namespace procgen
}  // namespace tw
