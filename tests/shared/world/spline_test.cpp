/*
 * Checks the Catmull-Rom spline and the plan-distance helpers for polylines: how a curve is cut
 * into frames, how frames are sampled by arc length, how a point is projected, and which stacked
 * passages lie near a plan position. Small cases pin exact rules for clamping, merging and NaN
 * input. Broad sweeps then compare the quick paths with a plain answer: collect_xz_branches must
 * match scan_every_frame bit for bit, while projection_may_reach and polyline_plan_beyond are
 * one-sided and bound only when they rule something out. Those sweeps also count their outcomes,
 * so they cannot pass by testing nothing.
 */
#include "shared/world/spline.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include "support/same_bits.h"

namespace tw {
namespace {

using procgen::CatmullRomSpline3D;
using procgen::SplineFrame3D;
using procgen::TunnelLayerHit;

using ::tw::testing::bits;

// Walks both frames as 17 consecutive floats starting at pos.x, which relies on the size assertion
// in the first test. Comparing bits instead of values lets NaN match itself and tells -0 from +0.
void expect_same_frame(const SplineFrame3D& a, const SplineFrame3D& b) {
    const float* pa = &a.pos.x;
    const float* pb = &b.pos.x;
    for (int i = 0; i < 17; ++i) EXPECT_EQ(bits(pa[i]), bits(pb[i])) << "field " << i;
}

// Compares by value, unlike expect_same_frame: -0 counts as zero, while a NaN in one of the fields
// makes the result false.
bool all_zero(const SplineFrame3D& f) {
    const float* p = &f.pos.x;
    for (int i = 0; i < 17; ++i) if (p[i] != 0.0f) return false;
    return true;
}

TEST(SplineBuild, DegenerateInputsGiveNoFrames) {
    // Both helpers above step a pointer across the whole frame, so a new field or padding has to
    // stop the build here before the 17 goes stale.
    static_assert(sizeof(SplineFrame3D) == 17 * sizeof(float));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { const char* name; std::vector<Vec3> pts; };
    const Case cases[] = {
        {"none", {}},
        {"one point", {{1, 2, 3}}},
        {"identical points", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}}},
        {"nan point", {{0, 0, 0}, {nan, 0, 0}, {3, 0, 0}}},
        {"infinite point", {{0, 0, 0}, {std::numeric_limits<float>::infinity(), 0, 0}}},
    };
    for (const Case& c : cases) {
        CatmullRomSpline3D s;
        // For the empty case data() may be null, so build has to cope with a null pointer when the
        // count is 0.
        s.build(c.pts.data(), c.pts.size(), 0.5f);
        EXPECT_TRUE(s.frames.empty()) << c.name;
        // The control points are kept even when the input yields no frames, so frames.empty() is
        // the sign of an unusable curve, not control_points.empty().
        EXPECT_EQ(s.control_points.size(), c.pts.size()) << c.name;
        EXPECT_TRUE(all_zero(s.sample_at_s(1.0f))) << c.name;
        // The queries have to work on a curve without frames: they return zeros and no hits
        // instead of indexing into the empty vector.
        const procgen::SplineProjection3D pr = s.project_point_3d({1, 2, 3}, 0.5f);
        EXPECT_TRUE(all_zero(pr.frame) && pr.lateral == 0 && pr.plan_distance == 0 && pr.dy == 0 &&
                    pr.distance_sq == 0) << c.name;
        TunnelLayerHit hits[4];
        EXPECT_EQ(s.collect_xz_branches(1, 3, 10, 4, hits), 0) << c.name;
    }
    // A default-constructed spline reports a step of 0.6 and zero length before build has run.
    CatmullRomSpline3D fresh;
    EXPECT_EQ(fresh.step, 0.6f);
    EXPECT_EQ(fresh.length, 0.0f);
}

TEST(SplineBuild, StepFloorAndMinimumIntervals) {
    struct Case { const char* name; float length_x, step, want_step_floor; size_t want_frames; };
    // Worked counts: 1.0 / 0.6 rounds up to 2 intervals, but the minimum of 4 gives 5 frames. A
    // step of 0.05 would cut 3 m into 60 intervals; raised to 0.15 it gives 20, so 21 frames. 6.0
    // / 0.5 gives 12 intervals and 13 frames.
    const Case cases[] = {
        {"short curve gets four intervals", 1.0f, 0.6f, 0.0f, 5},
        {"step 0.05 raised to 0.15", 3.0f, 0.05f, 0.15f, 21},
        {"nan step takes the floor", 3.0f, std::numeric_limits<float>::quiet_NaN(), 0.15f, 21},
        {"ordinary step", 6.0f, 0.5f, 0.0f, 13},
    };
    for (const Case& c : cases) {
        const std::array<Vec3, 2> pts{{{0, 0, 0}, {c.length_x, 0, 0}}};
        const CatmullRomSpline3D s(pts, c.step);
        // This stops the test on a wrong count, because front() and back() below are undefined on
        // an empty vector.
        ASSERT_EQ(s.frames.size(), c.want_frames) << c.name;
        EXPECT_NEAR(s.length, c.length_x, 1e-4f) << c.name;
        // The stored step is the real spacing, not the requested one. The 1 m curve asks for 0.6
        // and ends up with about 0.25, which makes the last frame fall exactly on the curve's end.
        EXPECT_EQ(s.step, s.length / static_cast<float>(c.want_frames - 1)) << c.name;
        EXPECT_EQ(s.frames.back().s, s.length) << c.name;
        EXPECT_EQ(s.frames.front().s, 0.0f) << c.name;
    }
}

TEST(SplineSample, ClampsAndStraightFrames) {
    // A level line along +z at x = 2, y = 1, with uneven gaps of 4, 5 and 3 m. Its frames must all
    // share one orientation, and since forward is +z with +y up, right comes out as -x.
    const std::array<Vec3, 4> pts{{{2, 1, 0}, {2, 1, 4}, {2, 1, 9}, {2, 1, 12}}};
    const CatmullRomSpline3D s(pts, 0.6f);
    ASSERT_FALSE(s.frames.empty());
    for (const SplineFrame3D& f : s.frames) {
        EXPECT_EQ(f.right.x, -1.0f);
        EXPECT_EQ(f.right.y, 0.0f);
        EXPECT_EQ(f.right.z, 0.0f);
        EXPECT_EQ(f.up.x, 0.0f);
        EXPECT_EQ(f.up.y, 1.0f);
        EXPECT_EQ(f.up.z, 0.0f);
        EXPECT_EQ(f.tangent.z, 1.0f);
        EXPECT_EQ(f.length, s.length);
    }
    // Arc lengths outside the curve are clamped: negative and NaN values give the start frame, and
    // values past the end give the last stored frame bit for bit.
    expect_same_frame(s.sample_at_s(-1.0f), s.sample_at_s(0.0f));
    expect_same_frame(s.sample_at_s(std::numeric_limits<float>::quiet_NaN()), s.sample_at_s(0.0f));
    const SplineFrame3D end = s.sample_at_s(s.length + 5.0f);
    expect_same_frame(end, s.frames.back());
    EXPECT_EQ(end.s, s.length);
    EXPECT_NEAR(s.sample_at_s(6.0f).pos.z, 6.0f, 0.05f);

    // Projection onto the straight line: lateral along right (-x), dy unadjusted.
    const procgen::SplineProjection3D pr = s.project_point_3d({3.5f, 4.0f, 6.0f}, 1.0f);
    // The query is 1.5 m towards +x and 3 m above the line. As right is -x, lateral is -1.5 while
    // plan_distance stays positive, and distance_sq is 2.25 + 9 = 11.25. The 1.0 passed as last
    // argument is not taken off dy or distance_sq here.
    EXPECT_NEAR(pr.frame.pos.z, 6.0f, 1e-3f);
    EXPECT_NEAR(pr.lateral, -1.5f, 1e-4f);
    EXPECT_NEAR(pr.plan_distance, 1.5f, 1e-3f);
    EXPECT_NEAR(pr.dy, 3.0f, 1e-5f);
    EXPECT_NEAR(pr.distance_sq, 1.5f * 1.5f + 9.0f, 1e-3f);
}

TEST(ForestSpiral, LengthAndTwoStackedPassages) {
    const CatmullRomSpline3D& s = procgen::forest_spiral_tunnel_spline();
    // The tunnel is one shared object handed out by reference, so repeated calls must yield the
    // same address.
    EXPECT_EQ(&s, &procgen::forest_spiral_tunnel_spline());
    EXPECT_NEAR(s.length, 112.0126f, 1e-3f);
    EXPECT_EQ(s.control_points.size(), 12u);
    // 112.0126 / 0.55 is about 203.7, rounded up to 204 intervals, hence 205 frames.
    EXPECT_EQ(s.frames.size(), static_cast<size_t>(std::ceil(s.length / 0.55f)) + 1);

    // Control points 2 (y 11.4) and 9 (y 3.1) lie about 2.5 m apart in plan.
    TunnelLayerHit hits[4];
    const int n = s.collect_xz_branches(-21.5f, 34.75f, 3.5f, 4.35f, hits);
    // hits[1] is read below, so a different count must end the test here.
    ASSERT_EQ(n, 2);
    // Hits come in order of arc length, not height. The spiral descends along its length, so the
    // earlier hit is the upper passage, well over 6 m above the other.
    EXPECT_LT(hits[0].s, hits[1].s);
    EXPECT_GT(hits[0].floor_y, hits[1].floor_y + 6.0f);
    EXPECT_EQ(hits[0].ceiling_y, hits[0].floor_y + 4.35f);
    for (int i = 0; i < n; ++i) EXPECT_LE(hits[i].plan_distance, 3.5f);

    // Far from the tunnel nothing is found.
    EXPECT_EQ(s.collect_xz_branches(100.0f, 100.0f, 3.5f, 4.35f, hits), 0);
    // NaN position: no passage, no crash.
    EXPECT_EQ(s.collect_xz_branches(std::numeric_limits<float>::quiet_NaN(), 0.0f, 3.5f, 4.35f, hits), 0);

    // A walker 1.85 m above the floor projects onto the lower passage.
    const SplineFrame3D low = s.sample_at_s(hits[1].s);
    // The last argument matches the walker's height above the floor, which lets the projection
    // settle on the floor beneath. The returned dy is still the full 1.85 m.
    const procgen::SplineProjection3D pr = s.project_point_3d(low.pos + Vec3{0, 1.85f, 0}, 1.85f);
    EXPECT_NEAR(pr.frame.s, hits[1].s, 0.3f);
    EXPECT_NEAR(pr.dy, 1.85f, 0.05f);
}

TEST(CollectBranches, NearbyRunsMergeAndDistantOnesStaySeparate) {
    // A hairpin: out along +x, round a tight bend, back along -x 0.8 m away.
    // A query between the legs near the bend sees two inside runs.
    struct Case { const char* name; float tip_x; float query_x; int want; };
    // The query lies 0.4 m from each leg, inside the 0.45 m radius. With the tip at 1.2 the way
    // round from one leg to the other is about 0.3 + 1.1 + 0.3 = 1.7 m, under the 3.5 m merge
    // limit. With the tip at 8 it is about 6 + 1.1 + 6 = 13 m, so both runs are kept.
    const Case cases[] = {
        {"runs within 3.5 m of arc merge", 1.2f, 0.9f, 1},
        {"runs far apart in arc stay two", 8.0f, 2.0f, 2},
    };
    for (const Case& c : cases) {
        const std::array<Vec3, 6> pts{{{-4, 0, 0}, {0, 0, 0}, {c.tip_x, 0, 0}, {c.tip_x + 0.4f, 0, 0.4f},
                                       {c.tip_x, 0, 0.8f}, {-4, 0, 0.8f}}};
        const CatmullRomSpline3D s(pts, 0.15f);
        TunnelLayerHit hits[4];
        const int n = s.collect_xz_branches(c.query_x, 0.4f, 0.45f, 4.0f, hits);
        EXPECT_EQ(n, c.want) << c.name;
        if (n == 1) {
            // The merged passage keeps the smaller plan distance of the two runs.
            EXPECT_LE(hits[0].plan_distance, 0.45f);
        }
    }
}

TEST(CollectBranches, AtMostFourPassages) {
    // A zig-zag crossing z = 0 many times, far apart in arc length.
    std::array<Vec3, 12> pts{};
    // Points alternate between x = -10 and x = 10 while z grows by 0.5, so the legs cross x = 0 at
    // z = 0.25, 0.75, 1.25 and so on. Around the query at z = 2.5 the crossings at 1.75, 2.25,
    // 2.75 and 3.25 lie within 1 m. Neighbouring crossings are about 20 m apart in arc length, so
    // none of them merge.
    for (int i = 0; i < 12; ++i) pts[i] = Vec3{(i % 2) ? 10.0f : -10.0f, 0.0f, static_cast<float>(i) * 0.5f};
    const CatmullRomSpline3D s(pts, 0.3f);
    TunnelLayerHit hits[4];
    const int n = s.collect_xz_branches(0.0f, 2.5f, 1.0f, 4.0f, hits);
    EXPECT_EQ(n, 4);
    for (int i = 1; i < n; ++i) EXPECT_LT(hits[i - 1].s, hits[i].s);
}

// The passage scan over every frame, without the run bounds: what
// collect_xz_branches must report, bit for bit.
int scan_every_frame(const CatmullRomSpline3D& sp, float x, float z, float r, float clearance,
                     TunnelLayerHit (&out)[4]) {
    const std::vector<SplineFrame3D>& fr = sp.frames;
    const size_t n = fr.size();
    // A passage is measured against the chord between two frames, so fewer than two frames give no
    // hit.
    if (n < 2) return 0;
    // Squaring drops the sign: a radius of -2 accepts the same distances as 2, although the skip
    // distance below shrinks to 1.5.
    const float r2 = r * r;
    const float skip = r + 3.5f;
    int count = 0;
    size_t i = 0;
    while (i + 1 < n) {
        const float fx = x - fr[i].pos.x;
        const float fz = z - fr[i].pos.z;
        // The stride of two frames is part of the expected result, not just a shortcut. With
        // frames 2 m apart the second chord reaches 4 m on, past the 3.5 m margin, so its nearest
        // point can be passed over. With a NaN position this test is false and the scan goes on to
        // the inner loop, where nothing counts as inside and 0 is returned.
        if (std::sqrt(fx * fx + fz * fz) > skip) {
            i += 2;
            continue;
        }
        bool inside_run = false;
        size_t best_k = 0;
        float best_t = 0.0f;
        float best_d2 = INFINITY;
        size_t k = i + 1;
        // Follows the curve chord by chord until it has entered the radius and left it again.
        // Chords before the entry are walked too; the outer stride does not resume until a run has
        // ended.
        for (; k < n; ++k) {
            const Vec3& a = fr[k - 1].pos;
            const Vec3& b = fr[k].pos;
            const float ex = b.x - a.x;
            const float ez = b.z - a.z;
            const float len2 = ex * ex + ez * ez;
            // A chord shorter than 1 mm in plan, such as a vertical one, has no usable direction.
            // Taking its start point avoids dividing by a length near zero.
            const float t = len2 <= 1e-6f ? 0.0f : clamp01(((x - a.x) * ex + (z - a.z) * ez) / len2);
            const float dx = x - (a.x + (b.x - a.x) * t);
            const float dz = z - (a.z + (b.z - a.z) * t);
            const float d2 = dx * dx + dz * dz;
            if (d2 <= r2) {
                inside_run = true;
                // The strict comparison keeps the earlier chord on a tie. best_k names the chord's
                // far end and is at least 1, so best_k - 1 below is a valid index.
                if (d2 < best_d2) { best_d2 = d2; best_k = k; best_t = t; }
            } else if (inside_run) {
                break;
            }
        }
        // Without an entry the inner loop has reached the last frame, so the rest of the curve
        // holds no passage and the scan is over.
        if (!inside_run) return count;
        // Once four passages are kept, later runs are neither added nor merged into the fourth.
        if (count < 4) {
            // Interpolates arc length along the best chord: between frames at s = 10.0 and 10.5
            // with t = 0.4 this gives 10.2.
            const float s = fr[best_k - 1].s + best_t * (fr[best_k].s - fr[best_k - 1].s);
            // Distance and lateral offset are measured again from the sampled frame, not taken
            // from best_d2. The two can differ in the last bits, which matters for an exact
            // comparison.
            const SplineFrame3D f = sp.sample_at_s(s);
            const float dx = x - f.pos.x;
            const float dz = z - f.pos.z;
            TunnelLayerHit hit;
            hit.floor_y = f.pos.y;
            hit.ceiling_y = f.pos.y + clearance;
            hit.s = s;
            hit.plan_distance = std::sqrt(dx * dx + dz * dz);
            hit.lateral = dx * f.right.x + dz * f.right.z;
            // A run closer than 3.5 m in arc length to the last kept passage belongs to it. After
            // a hit at s = 20, one at s = 23 replaces it if nearer in plan and is dropped
            // otherwise; one at s = 24 is a new passage.
            if (count > 0 && std::fabs(s - out[count - 1].s) < 3.5f) {
                if (hit.plan_distance < out[count - 1].plan_distance) out[count - 1] = hit;
            } else {
                out[count++] = hit;
            }
        }
        // Resumes at the far end of the first chord outside the radius. If the run lasted to the
        // end of the curve, k equals n and the outer loop stops.
        i = k;
    }
    return count;
}

TEST(CollectBranches, RunBoundsChangeNoResult) {
    // Curves: the forest spiral; a long zig-zag whose runs of frames cross
    // one another; and a loop far from the origin, where a float step is
    // 4 mm. Queries: a grid over each curve's plan and beyond, points just
    // inside and outside the radius beside every frame, and NaN.
    std::array<Vec3, 12> zig{};
    for (int i = 0; i < 12; ++i) zig[i] = Vec3{(i % 2) ? 10.0f : -10.0f, 0.0f, static_cast<float>(i) * 0.5f};
    std::array<Vec3, 8> far_loop{};
    for (int i = 0; i < 8; ++i) {
        // Eight points 0.8 rad apart span 5.6 rad, a little less than a full turn, so the ends do
        // not meet.
        const float a = 0.8f * static_cast<float>(i);
        far_loop[i] = Vec3{30000.0f + 20.0f * cos_f(a), 0.0f, -20000.0f + 14.0f * sin_f(a)};
    }
    // A straight line with frames 2 m apart: a query can lie within a small
    // radius of one chord and well clear of the run of frames before it.
    std::array<Vec3, 12> line{};
    for (int i = 0; i < 12; ++i) line[i] = Vec3{10.0f * static_cast<float>(i), 0.0f, 5.0f};
    const CatmullRomSpline3D zig_spline(zig, 0.3f);
    const CatmullRomSpline3D far_spline(far_loop, 0.4f);
    const CatmullRomSpline3D line_spline(line, 2.0f);
    struct Curve { const char* name; const CatmullRomSpline3D* sp; };
    const Curve curves[] = {{"spiral", &procgen::forest_spiral_tunnel_spline()},
                            {"zig-zag", &zig_spline},
                            {"far loop", &far_spline},
                            {"line", &line_spline}};
    // The last three radii are edge cases: 0 accepts only a computed distance of exactly zero, -2
    // squares to 4 but narrows the skip distance, and NaN fails each comparison and so gives no
    // hits.
    const float radii[] = {3.5f, 14.0f, 1.0f, 0.45f, 0.25f, 0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN()};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    int compared = 0;
    int with_hits = 0;
    for (const Curve& c : curves) {
        const CatmullRomSpline3D& sp = *c.sp;
        // Asks for more frames than three runs of kBoundsRun, so that a curve has several runs for
        // the bounds to rule out.
        ASSERT_GT(sp.frames.size(), 3 * CatmullRomSpline3D::kBoundsRun) << c.name;
        float lo_x = INFINITY, hi_x = -INFINITY, lo_z = INFINITY, hi_z = -INFINITY;
        for (const SplineFrame3D& f : sp.frames) {
            lo_x = std::min(lo_x, f.pos.x);
            hi_x = std::max(hi_x, f.pos.x);
            lo_z = std::min(lo_z, f.pos.z);
            hi_z = std::max(hi_z, f.pos.z);
        }
        std::vector<std::pair<float, float>> qs;
        // The 25 m border exceeds the widest skip distance, 14 + 3.5 = 17.5 m, so the outermost
        // queries are clear of the curve altogether.
        for (float x = lo_x - 25.0f; x <= hi_x + 25.0f; x += 1.23f)
            for (float z = lo_z - 25.0f; z <= hi_z + 25.0f; z += 1.19f) qs.emplace_back(x, z);
        for (size_t k = 0; k < sp.frames.size(); ++k) {
            const SplineFrame3D& f = sp.frames[k];
            // The pairs straddle the radii 0.45, 1, 3.5 and 14, and also 7, which is the skip
            // distance for radius 3.5. A bound that is slightly too tight would show up at these
            // offsets.
            for (float off : {0.44f, 0.46f, 0.99f, 1.01f, 3.49f, 3.51f, 6.99f, 7.01f, 13.99f, 14.01f}) {
                qs.emplace_back(f.pos.x + off * f.right.x, f.pos.z + off * f.right.z);
                qs.emplace_back(f.pos.x - off * f.right.x, f.pos.z - off * f.right.z);
            }
            // Along the curve on either side of the frame, on it and beside it.
            for (float along : {-0.3f, -0.1f, 0.1f, 0.3f}) {
                for (float side : {0.0f, 0.2f}) {
                    // On the line, where frames are about 2 m apart, 0.3 of a step is 0.6 m. With
                    // side 0.2 the query is then within 0.25 m of the chord but about 0.63 m from
                    // the frame, so a bound built on frames alone has to allow for the chord
                    // between them.
                    const float step = along * sp.step;
                    qs.emplace_back(f.pos.x + step * f.flat_forward.x + side * f.right.x,
                                    f.pos.z + step * f.flat_forward.z + side * f.right.z);
                }
            }
        }
        qs.emplace_back(nan, lo_z);
        qs.emplace_back(lo_x, nan);
        for (const float r : radii) {
            for (const auto& [x, z] : qs) {
                TunnelLayerHit want[4];
                TunnelLayerHit got[4];
                const int n_want = scan_every_frame(sp, x, z, r, 4.0f, want);
                const int n_got = sp.collect_xz_branches(x, z, r, 4.0f, got);
                ++compared;
                // The counts have to agree before the hits are compared, since the loop below
                // reads n_want entries from both arrays.
                ASSERT_EQ(n_got, n_want) << c.name << " r " << r << " at " << x << ", " << z;
                if (n_want > 0) ++with_hits;
                for (int h = 0; h < n_want; ++h) {
                    // Reads each hit as five consecutive floats from floor_y on; a change to the
                    // fields of TunnelLayerHit has to be carried over here.
                    const float* a = &got[h].floor_y;
                    const float* b = &want[h].floor_y;
                    for (int f = 0; f < 5; ++f)
                        ASSERT_EQ(bits(a[f]), bits(b[f])) << c.name << " r " << r << " at " << x << ", " << z;
                }
            }
        }
    }
    // The queries reach both outcomes in numbers.
    EXPECT_GT(with_hits, 10000);
    EXPECT_GT(compared - with_hits, 10000);
}

TEST(ProjectPoint, ReachableSpanHoldsEveryProjection) {
    // Wherever projection_may_reach says no, the projection's arc length lies
    // outside the interval. Queries: a 3D grid over the spiral and beyond, and
    // points beside and above every frame (where the fine pass moves the
    // answer furthest from the coarse frame); intervals: short windows along
    // the whole curve, single arc lengths and both ends.
    const CatmullRomSpline3D& sp = procgen::forest_spiral_tunnel_spline();
    std::vector<Vec3> qs;
    for (float x = -50.0f; x <= 5.0f; x += 1.7f)
        for (float z = 0.0f; z <= 50.0f; z += 1.9f)
            for (float y = -4.0f; y <= 20.0f; y += 2.3f) qs.push_back({x, y, z});
    for (const SplineFrame3D& f : sp.frames)
        for (float side : {-3.0f, -0.7f, 0.0f, 0.4f, 2.5f})
            for (float up : {-1.0f, 0.0f, 1.8f, 4.0f}) qs.push_back(f.pos + f.right * side + Vec3{0.0f, up, 0.0f});
    qs.push_back({std::numeric_limits<float>::quiet_NaN(), 5.0f, 20.0f});
    std::vector<std::pair<float, float>> spans;
    // Windows of 2.6 m start every 3.7 m, from just before the curve to just past its end. The
    // loop after it adds intervals of zero length.
    for (float lo = -1.0f; lo < sp.length + 1.0f; lo += 3.7f) spans.emplace_back(lo, lo + 2.6f);
    for (float at = 0.0f; at <= sp.length; at += 9.1f) spans.emplace_back(at, at);
    spans.emplace_back(0.0f, 0.0f);
    spans.emplace_back(sp.length, sp.length);
    int ruled_out = 0;
    for (const Vec3& q : qs) {
        const float arc = sp.project_point_3d(q, 1.8f).frame.s;
        for (const auto& [lo, hi] : spans) {
            // Only a "no" is binding. A "yes" may be given even if the projection lands elsewhere,
            // so those pairs are passed over.
            if (sp.projection_may_reach(q, 1.8f, lo, hi)) continue;
            ++ruled_out;
            // Both comparisons are false for a NaN arc length, so ruling out an interval for such
            // a projection would fail too.
            ASSERT_TRUE(arc < lo || arc > hi) << "arc " << arc << " in [" << lo << ", " << hi << "] at " << q.x
                                              << ", " << q.y << ", " << q.z;
        }
    }
    // An implementation that answered "yes" to everything would get through the loop above.
    // Requiring more than three quarters of the pairs to be ruled out keeps the test meaningful.
    EXPECT_GT(ruled_out, static_cast<int>(qs.size() * spans.size() * 3 / 4));
    // Without frames nothing is ruled out.
    const CatmullRomSpline3D none;
    EXPECT_TRUE(none.projection_may_reach({0, 0, 0}, 1.8f, 5.0f, 6.0f));
}

TEST(PolylineElevation, PlanBeyondOnlyWhereTheDistanceExceedsTheReach) {
    // The home island's river and spring rill and a zig-zag: a grid over each
    // and points at the reach, just inside and just outside, beside every
    // segment's ends and middle.
    const std::array<Vec3, 9> river{{{-68.0f, 35.0f, 15.0f}, {-38.0f, 22.4f, -10.0f}, {-4.0f, 12.8f, -23.0f},
                                     {38.0f, 6.8f, -18.0f},  {68.0f, 1.6f, 0.5f},     {68.0f, 1.45f, 24.0f},
                                     {68.0f, 1.3f, 47.5f},   {42.0f, 0.4f, 61.5f},    {24.5f, -0.35f, 69.5f}}};
    const std::array<Vec3, 3> rill{{{-75.0f, 0.92f, 17.2f}, {-73.6f, 0.25f, 20.4f}, {-72.6f, -0.35f, 23.2f}}};
    const std::array<Vec3, 4> zig{{{0, 0, 0}, {5, 0, 0.5f}, {0, 0, 1.0f}, {5, 0, 1.5f}}};
    int ruled_out = 0;
    int near = 0;
    // polyline_plan_beyond may say "beyond" only if the exact distance exceeds the reach. Saying
    // "not beyond" for a distant point is allowed and merely costs the full evaluation.
    auto check = [&](const auto& pts, float reach) {
        std::vector<std::pair<float, float>> qs;
        for (float x = -80.0f; x <= 80.0f; x += 0.37f)
            for (float z = -30.0f; z <= 80.0f; z += 0.41f) qs.emplace_back(x, z);
        for (size_t i = 0; i + 1 < pts.size(); ++i) {
            const Vec3 a = pts[i];
            const Vec3 d = pts[i + 1] - a;
            const float len = std::sqrt(d.x * d.x + d.z * d.z);
            // (nx, nz) is the segment's unit normal in plan. It needs two points that differ in
            // plan, or the division is by zero; the polylines passed in below satisfy this.
            const float nx = -d.z / len;
            const float nz = d.x / len;
            for (float t : {0.0f, 0.5f, 1.0f})
                for (float off : {reach - 0.01f, reach, reach + 0.01f, reach + 0.06f})
                    for (float side : {-1.0f, 1.0f})
                        qs.emplace_back(a.x + d.x * t + side * off * nx, a.z + d.z * t + side * off * nz);
            for (float off : {reach, reach + 0.04f, reach + 0.06f}) {  // past the ends along the segment
                qs.emplace_back(a.x - d.x / len * off, a.z - d.z / len * off);
                qs.emplace_back(a.x + d.x + d.x / len * off, a.z + d.z + d.z / len * off);
            }
        }
        qs.emplace_back(std::numeric_limits<float>::quiet_NaN(), 0.0f);
        for (const auto& [x, z] : qs) {
            float el = 0.0f;
            const float dist = evaluate_polyline_elevation(pts, x, z, el);
            // Counts queries no more than 0.1 m past the reach, to show below that the sweep also
            // covers the region where a wrong answer is likely.
            if (dist <= reach + 0.1f) ++near;
            if (!polyline_plan_beyond(pts, x, z, reach)) continue;
            ++ruled_out;
            ASSERT_GT(dist, reach) << "at " << x << ", " << z << " reach " << reach;
        }
    };
    check(river, 3.35f);
    check(rill, 1.65f);
    check(zig, 0.2f);
    EXPECT_GT(ruled_out, 50000);
    EXPECT_GT(near, 2000);
}

TEST(PolylineElevation, TiesFarPointsAndAlong) {
    // A symmetric V: (0, z) with z > 0 is equally far from both legs; the
    // earlier leg's elevation wins.
    const std::array<Vec3, 3> v{{{-10, 0, 10}, {0, 1, 0}, {10, 5, 10}}};
    float el = -1.0f;
    float along = -1.0f;
    // The nearest point on the first leg is (-5, 5), halfway along it: distance sqrt(50),
    // elevation 0.5 between 0 and 1, and half of the leg's sqrt(200) as distance along. The second
    // leg is just as near but would give elevation 3.
    const float d = evaluate_polyline_elevation(v, 0.0f, 10.0f, el, &along);
    EXPECT_NEAR(d, std::sqrt(50.0f), 1e-4f);
    EXPECT_NEAR(el, 0.5f, 1e-6f);
    EXPECT_NEAR(along, std::sqrt(200.0f) * 0.5f, 1e-4f);

    struct Case { const char* name; float x, z; float want_d, want_el, want_along; };
    // The search starts from a squared distance of 1e9, about 31,623 m. A point farther off than
    // that, or a NaN, beats nothing, so this distance comes back with the first point's elevation
    // and zero along.
    const float far = std::sqrt(1e9f);
    // On the second leg, (5, 5) is halfway between elevations 1 and 5, so 3, at one and a half leg
    // lengths. (20, 20) is clamped to the last point (10, 10), sqrt(200) away, at two leg lengths.
    const Case cases[] = {
        {"far away keeps the first point", 1e6f, 1e6f, far, 0.0f, 0.0f},
        {"nan keeps the first point", std::numeric_limits<float>::quiet_NaN(), 0.0f, far, 0.0f, 0.0f},
        {"on the second leg", 5.0f, 5.0f, 0.0f, 3.0f, std::sqrt(200.0f) * 1.5f},
        {"beyond the end", 20.0f, 20.0f, std::sqrt(200.0f), 5.0f, std::sqrt(200.0f) * 2.0f},
    };
    for (const Case& c : cases) {
        // Resetting both to -1, a value no case expects, exposes a call that leaves an output
        // unwritten.
        el = -1.0f;
        along = -1.0f;
        EXPECT_NEAR(evaluate_polyline_elevation(v, c.x, c.z, el, &along), c.want_d, 1e-3f) << c.name;
        EXPECT_NEAR(el, c.want_el, 1e-5f) << c.name;
        EXPECT_NEAR(along, c.want_along, 1e-3f) << c.name;
    }
    // Without the along pointer only the elevation is written.
    el = 0.0f;
    EXPECT_NEAR(evaluate_polyline_elevation(v, 5.0f, 5.0f, el), 0.0f, 1e-5f);
}

}  // namespace
}  // namespace tw
