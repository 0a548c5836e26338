#pragma once
// Uniform Catmull-Rom curves resampled at equal arc-length steps into frames,
// with frame sampling, nearest-frame projection and the list of passages of
// a curve over a plan position; plus the plan-distance / elevation query of
// short fixed polylines. Pure functions of their inputs; no query allocates.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include "shared/base/math.h"
#include "shared/world/terrain_noise.h"

namespace tw {
namespace procgen {

// One resampled frame of a curve.
struct SplineFrame3D {
    Vec3 pos{};           // point on the curve, world metres
    Vec3 tangent{};       // unit direction of travel
    Vec3 flat_forward{};  // tangent flattened to the horizontal and normalised (y = 0)
    Vec3 right{};         // (-fz, 0, fx) from flat_forward (fx, 0, fz)
    Vec3 up{};            // unit right x tangent
    float s = 0.0f;       // arc length of this frame from the start, metres
    float length = 0.0f;  // the curve's total arc length, repeated in every frame
};

// Result of project_point_3d; offsets are the query point minus frame.pos.
struct SplineProjection3D {
    SplineFrame3D frame{};
    float lateral = 0.0f;        // signed sideways offset along frame.right (plan)
    float plan_distance = 0.0f;  // sqrt(dx^2 + dz^2)
    float dy = 0.0f;             // query y minus frame y (height offset not subtracted)
    float distance_sq = 0.0f;    // dx^2 + dy^2 + dz^2
};

// One passage of a curve over a plan position.
struct TunnelLayerHit {
    float floor_y = 0.0f;        // curve height at the passage
    float ceiling_y = 0.0f;      // floor_y plus the caller's clearance
    float s = 0.0f;              // arc length of the passage
    float plan_distance = 0.0f;  // plan distance from the query to the curve point
    float lateral = 0.0f;        // signed sideways offset along the frame's right
};

// Most passages one collect_xz_branches call reports.
inline constexpr int kMaxTunnelLayerHits = 4;

// Most arc-length intervals a build makes; a longer curve gets a coarser step
// so that a hostile or mistaken input cannot demand unbounded memory.
inline constexpr int kMaxSplineIntervals = 1 << 20;

// A uniform Catmull-Rom curve through its control points, resampled into
// frames at equal arc-length steps.
struct CatmullRomSpline3D {
    std::vector<Vec3> control_points;      // copied from the builder's input
    std::vector<SplineFrame3D> frames;     // empty for < 2 points or length <= 1e-4
    float length = 0.0f;                   // total arc length, metres
    float step = 0.6f;                     // arc-length spacing of the frames

    // Plan bounds of a run of frames: run j holds frames kBoundsRun j through
    // kBoundsRun (j + 1), the last run ending at the last frame, so every
    // chord that starts in the run lies inside. slack widens the distance a
    // query must keep from the box to cover the rounding of the per-frame
    // distances (a millionth of the box's largest coordinate).
    struct PlanBounds {
        float min_x = 0.0f;
        float max_x = 0.0f;
        float min_z = 0.0f;
        float max_z = 0.0f;
        float slack = 0.0f;
    };
    static constexpr size_t kBoundsRun = 16;
    std::vector<PlanBounds> run_bounds;    // filled by build with the frames
    PlanBounds whole_bounds{};             // every frame's; meaningful with frames only

    CatmullRomSpline3D() = default;
    template <size_t N>
    CatmullRomSpline3D(const std::array<Vec3, N>& points, float step_m) {
        build(points.data(), N, step_m);
    }
    template <size_t N>
    CatmullRomSpline3D(const Vec3 (&points)[N], float step_m) {
        build(points, N, step_m);
    }

    // Rebuilds from n points with the requested step (raised to at least 0.15).
    void build(const Vec3* points, size_t n, float step_m);

    // Frame at arc length s, clamped to [0, length] (NaN reads 0). All zeros
    // without frames.
    SplineFrame3D sample_at_s(float s) const;

    // Nearest frame to p, comparing against the curve raised by height_offset_m
    // with heights weighted 1.35. All zeros with fewer than two frames.
    SplineProjection3D project_point_3d(const Vec3& p, float height_offset_m) const;

    // False only when project_point_3d(p, height_offset_m) cannot return an
    // arc length in [s_lo, s_hi]: the span its fine pass can reach from the
    // coarse frame, widened by a frame each way, misses the interval.
    bool projection_may_reach(const Vec3& p, float height_offset_m, float s_lo, float s_hi) const;

    // Passages of the curve within radius_m of (x, z) in plan, in order of
    // increasing arc length; at most four are written to out. Returns the count.
    int collect_xz_branches(float x, float z, float radius_m, float clearance_m,
                            TunnelLayerHit (&out)[kMaxTunnelLayerHits]) const;
};

// The home island's forest spiral tunnel: one full turn while descending 12.8 m.
inline constexpr std::array<Vec3, 12> kForestSpiralControlPts{{
    {-6.0f, 13.6f, 38.0f},   {-14.0f, 12.55f, 37.6f}, {-22.5f, 11.4f, 34.0f},
    {-29.0f, 10.15f, 26.5f}, {-30.5f, 8.9f, 17.0f},   {-25.5f, 7.7f, 9.5f},
    {-17.0f, 6.55f, 9.0f},   {-11.5f, 5.45f, 16.0f},  {-13.0f, 4.3f, 26.0f},
    {-20.5f, 3.1f, 35.5f},   {-31.5f, 1.85f, 41.2f},  {-43.5f, 0.8f, 41.8f}}};

// Built once on first use (step 0.55), read-only afterwards, kept until exit.
const CatmullRomSpline3D& forest_spiral_tunnel_spline();

}  // namespace procgen

// Plan distance from (x, z) to the polyline through pts' (x, z). Writes the
// interpolated elevation of the nearest point and, when along is given, the
// plan length from the first point to it. Segments of plan length squared
// 1e-5 or less project to their start; a strictly nearer segment wins, so the
// earlier one keeps a tie. Farther than sqrt(1e9) from everything (or NaN)
// gives sqrt(1e9) with pts[0].y and along 0.
template <size_t N>
float evaluate_polyline_elevation(const std::array<Vec3, N>& pts, float x, float z, float& elevation,
                                  float* along = nullptr) {
    static_assert(N >= 2, "a polyline needs two points");
    float best = 1e9f;
    float el = pts[0].y;
    float best_along = 0.0f;
    float walked = 0.0f;
    for (size_t i = 0; i + 1 < N; ++i) {
        const Vec3& a = pts[i];
        const Vec3& b = pts[i + 1];
        const float ex = b.x - a.x;
        const float ez = b.z - a.z;
        const float len2 = ex * ex + ez * ez;
        float t = 0.0f;
        if (len2 > 1e-5f) t = clamp01(((x - a.x) * ex + (z - a.z) * ez) / len2);
        const float dx = x - (a.x + ex * t);
        const float dz = z - (a.z + ez * t);
        const float d2 = dx * dx + dz * dz;
        const float seg_len = std::sqrt(len2);
        if (d2 < best) {
            best = d2;
            el = a.y + (b.y - a.y) * t;
            best_along = walked + t * seg_len;
        }
        walked += seg_len;
    }
    elevation = el;
    if (along != nullptr) *along = best_along;
    return std::sqrt(best);
}

// True when (x, z) lies more than reach_m plus 5 cm from the plan box of
// every segment of pts: then evaluate_polyline_elevation's distance exceeds
// reach_m, as the margin is far above the rounding of a nearest point on a
// segment (a few ulps of its coordinates). NaN gives false.
template <size_t N>
bool polyline_plan_beyond(const std::array<Vec3, N>& pts, float x, float z, float reach_m) {
    const float limit = reach_m + 0.05f;
    for (size_t i = 0; i + 1 < N; ++i) {
        const Vec3& a = pts[i];
        const Vec3& b = pts[i + 1];
        const float gap_x = std::max(std::min(a.x, b.x) - x, x - std::max(a.x, b.x));
        const float gap_z = std::max(std::min(a.z, b.z) - z, z - std::max(a.z, b.z));
        if (!(gap_x > limit || gap_z > limit)) return false;
    }
    return true;
}

}  // namespace tw
