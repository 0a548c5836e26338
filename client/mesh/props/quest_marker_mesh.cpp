/*
 * Builds the two quest marks, the exclamation mark and the question mark, as separate triangles
 * appended to a batch. Each builder leaves early on a tiny scale or a refusing filter, then lays
 * out scaled points in the mark's own frame and passes them on as triangles, which are moved to
 * the target frame vertex by vertex. The bar is a simple frustum, while the hook is swept along a
 * sampled curve. Both finish with the same dot, and all their vertices end up with a zero local
 * position.
 */
#include "client/mesh/props/quest_marker_mesh.h"

#include "shared/base/float_math.h"

#include <array>
#include <vector>

namespace tw {

namespace quest_marks {

// The builders test this as a negated greater-than, so a scale that is not a number is refused as
// well.
constexpr float kMinScale = 0.0001f;
constexpr int kMarkSides = 12;  // sides of the bar and of the hook's cross-section

// The dot under both marks.
constexpr Vec3 kDotCentre{0.0f, -0.15f, 0.0f};
// Flatter in z than across. The top is at -0.15 + 0.056 = -0.094, which leaves a gap below the bar
// at 0.02 and below the hook's end at -0.02.
constexpr Vec3 kDotRadii{0.056f, 0.056f, 0.046f};
constexpr int kDotRings = 5;
constexpr int kDotSegments = 10;

// The exclamation bar: a frustum wider at the top.
constexpr float kBarBottomRadius = 0.036f;
constexpr float kBarBottomY = 0.02f;
constexpr float kBarTopRadius = 0.068f;
constexpr float kBarTopY = 0.42f;

// The question mark's hook: a uniform Catmull-Rom curve through points 1-7;
// 0 and 8 are only the outer neighbours.
constexpr std::array<Vec3, 9> kCtrl = {{{-0.18f, 0.20f, 0.0f},
                                        {-0.13f, 0.30f, 0.0f},
                                        {-0.03f, 0.42f, 0.0f},
                                        {0.13f, 0.38f, 0.0f},
                                        {0.13f, 0.23f, 0.0f},
                                        {0.02f, 0.13f, 0.0f},
                                        {0.0f, 0.05f, 0.0f},
                                        {0.0f, -0.02f, 0.0f},
                                        {0.0f, -0.09f, 0.0f}}};
// Each segment needs four neighbouring control points, so nine points give 9 - 3 = 6 segments.
// Adding a point means raising this count too.
constexpr int kHookSegments = 6;
constexpr int kSamplesPerSegment = 5;
constexpr int kHookPoints = kHookSegments * kSamplesPerSegment + 1;  // 31
constexpr float kHookRadius = 0.052f;
// The radius at the tip is 0.72 * 0.052, about 0.037. Full width comes at u 0.12, between samples
// 3 and 4 of the 31; sample 3, at u 0.1, has about 0.95 of it.
constexpr float kTaperStart = 0.72f;  // share of the radius at the hook's tip
constexpr float kTaperLength = 0.12f;  // share of the length over which it grows to full
constexpr float kSectionDepth = 0.86f;  // the cross-section's depth against its width
// Compared with squared lengths, so it stands for a length of 0.0001.
constexpr float kDegenerateSq = 1e-8f;

// One vertex of a mark: rotated normal, colour with the material, no local position.
void put(GpuVertex& v, const Transform& f, const Vec3& local_point, const Vec3& local_normal, const Vec3& colour,
         float material, MeshBatch& b) {
    const Vec3 p = f.transform_point(local_point);
    b.track_bounds(p);
    v = make_gpu_vertex(p, normalize_or_zero(f.transform_vector(local_normal)), colour, material, Vec3{});
}

struct MarkVertex {
    Vec3 p, n;
};

void put_tri(MeshBatch& b, const Transform& f, const MarkVertex& a, const MarkVertex& c, const MarkVertex& d,
             const Vec3& colour, float material) {
    // Each triangle gets three vertices of its own, so a corner can carry one normal for the side
    // and another for a cap. The pointer is used up before the next append.
    GpuVertex* v = b.append_vertices(3);
    put(v[0], f, a.p, a.n, colour, material, b);
    put(v[1], f, c.p, c.n, colour, material, b);
    put(v[2], f, d.p, d.n, colour, material, b);
}

// Steps of 30 degrees. The loops run k from 1 to 12 and use k - 1 and k, so the last sector closes
// the ring at a full turn.
float sector_angle(int k) { return kTwoPi * static_cast<float>(k) / static_cast<float>(kMarkSides); }

// The dot in the mark's frame. The batch's ellipsoid gives its vertices local
// positions; the marks carry none, so they are cleared.
void add_dot(MeshBatch& b, const Transform& f, const Vec3& colour, float scale, float material) {
    // Read before the ellipsoid is added, so the loop clears only the dot's vertices.
    const size_t first = b.vertices.size();
    b.add_local_ellipsoid(f, kDotCentre * scale, kDotRadii * scale, colour, kDotRings, kDotSegments, material);
    for (size_t i = first; i < b.vertices.size(); ++i) {
        b.vertices[i].local_pos[0] = b.vertices[i].local_pos[1] = b.vertices[i].local_pos[2] = 0.0f;
    }
}

// The curve passes through p1 at t 0 and p2 at t 1; p0 and p3 only shape the slopes there.
// Neighbouring segments therefore meet at their shared point.
Vec3 catmull_rom(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float t) {
    const float t2 = t * t;
    const float t3 = t2 * t;
    return (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
            (-p0 + p1 * 3.0f - p2 * 3.0f + p3) * t3) *
           0.5f;
}

}  // namespace quest_marks

void build_quest_exclamation_mesh(MeshBatch& b, const Transform& f, const Vec3& colour, float scale,
                                  float material) {
    using namespace quest_marks;
    if (!(scale > kMinScale) || !b.filter_accepts()) return;
    const float r0 = kBarBottomRadius * scale, y0 = kBarBottomY * scale;
    const float r1 = kBarTopRadius * scale, y1 = kBarTopY * scale;
    const Vec3 bottom_centre{0.0f, y0, 0.0f}, top_centre{0.0f, y1, 0.0f};
    const Vec3 down{0.0f, -1.0f, 0.0f}, up{0.0f, 1.0f, 0.0f};
    // Each side takes four triangles, two for the wall and one for each cap, hence 12 vertices and
    // 144 in all. The dot is not counted.
    b.reserve_more(static_cast<size_t>(kMarkSides) * 12);
    for (int k = 1; k <= kMarkSides; ++k) {
        float s0, c0, s1, c1;
        sincos_f(sector_angle(k - 1), s0, c0);
        sincos_f(sector_angle(k), s1, c1);
        // Side normals stay horizontal: the taper does not tilt them.
        const Vec3 n0{c0, 0.0f, s0}, n1{c1, 0.0f, s1};
        const MarkVertex b0{{r0 * c0, y0, r0 * s0}, n0}, b1{{r0 * c1, y0, r0 * s1}, n1};
        const MarkVertex t0{{r1 * c0, y1, r1 * s0}, n0}, t1{{r1 * c1, y1, r1 * s1}, n1};
        put_tri(b, f, b1, b0, t0, colour, material);
        put_tri(b, f, b1, t0, t1, colour, material);
        // The caps list their rim corners in opposite orders because one faces down and the other
        // up.
        put_tri(b, f, {bottom_centre, down}, {b0.p, down}, {b1.p, down}, colour, material);
        put_tri(b, f, {top_centre, up}, {t1.p, up}, {t0.p, up}, colour, material);
    }
    add_dot(b, f, colour, scale, material);
}

void build_quest_question_mesh(MeshBatch& b, const Transform& f, const Vec3& colour, float scale,
                               float material) {
    using namespace quest_marks;
    if (!(scale > kMinScale) || !b.filter_accepts()) return;
    // 1. The curve's 31 points, scaled.
    std::vector<Vec3> pts;
    pts.reserve(kHookPoints);
    for (int s = 0; s < kHookSegments; ++s) {
        const Vec3& p0 = kCtrl[static_cast<size_t>(s)];
        const Vec3& p1 = kCtrl[static_cast<size_t>(s) + 1];
        const Vec3& p2 = kCtrl[static_cast<size_t>(s) + 2];
        const Vec3& p3 = kCtrl[static_cast<size_t>(s) + 3];
        // Only the last segment samples t 1. In the others that point is the next segment's t 0,
        // and adding it twice would put a ring of no length in the tube. The total is 6 * 5 + 1 =
        // 31.
        const int samples = s + 1 == kHookSegments ? kSamplesPerSegment + 1 : kSamplesPerSegment;
        for (int j = 0; j < samples; ++j) {
            const float t = static_cast<float>(j) / static_cast<float>(kSamplesPerSegment);
            pts.push_back(catmull_rom(p0, p1, p2, p3, t) * scale);
        }
    }
    const int n = static_cast<int>(pts.size());
    // 2-3. Tangents and side directions.
    std::vector<Vec3> tangent(pts.size()), side(pts.size());
    for (int i = 0; i < n; ++i) {
        // Inner points use the difference of their two neighbours, which smooths the bend; the
        // ends have one neighbour and use the single step.
        const Vec3 d = i == 0 ? pts[1] - pts[0] : i == n - 1 ? pts[n - 1] - pts[n - 2] : pts[i + 1] - pts[i - 1];
        tangent[i] = normalize_or_zero(dot(d, d) < kDegenerateSq ? Vec3{0.0f, -1.0f, 0.0f} : d);
        // The tangent turned a quarter in the xy plane. The curve has z 0 throughout, so this
        // vector and the z axis span the cross-section and no twist builds up along the hook.
        const Vec3 sd{-tangent[i].y, tangent[i].x, 0.0f};
        side[i] = dot(sd, sd) < kDegenerateSq ? Vec3{1.0f, 0.0f, 0.0f} : normalize_or_zero(sd);
    }
    // 4-5. The tapered, elliptical cross-section.
    const auto radius = [&](int i) {
        // The share runs by sample index, not by measured length along the curve.
        const float u = static_cast<float>(i) / static_cast<float>(n - 1);
        const float taper = u < kTaperLength ? kTaperStart + (1.0f - kTaperStart) * (u / kTaperLength) : 1.0f;
        return kHookRadius * taper * scale;
    };
    const Vec3 z{0.0f, 0.0f, 1.0f};
    const auto ring = [&](int i, int k) {
        float s, c;
        sincos_f(sector_angle(k), s, c);
        const float r = radius(i);
        // Only the position is flattened in depth; the normal is that of a round section.
        return MarkVertex{pts[i] + (side[i] * c + z * (kSectionDepth * s)) * r, normalize_or_zero(side[i] * c + z * s)};
    };
    // 30 pieces of 12 sides with 6 vertices each make 2160, and the two caps add 72. The dot is
    // not counted.
    b.reserve_more(static_cast<size_t>(n - 1) * kMarkSides * 6 + 2 * kMarkSides * 3);
    // 6. The tube.
    for (int i = 0; i + 1 < n; ++i) {
        for (int k = 1; k <= kMarkSides; ++k) {
            const MarkVertex s0 = ring(i, k - 1), s1 = ring(i, k), e0 = ring(i + 1, k - 1), e1 = ring(i + 1, k);
            put_tri(b, f, s1, s0, e0, colour, material);
            put_tri(b, f, s1, e0, e1, colour, material);
        }
    }
    // 7-8. The caps: the tip's at its narrow radius, the end's at full radius.
    const Vec3 start_n = tangent[0] * -1.0f, end_n = tangent[n - 1];
    for (int k = 1; k <= kMarkSides; ++k) {
        // A cap reuses the ring's points but takes one flat normal along the curve, so the rim
        // shades as a hard edge.
        put_tri(b, f, {pts[0], start_n}, {ring(0, k - 1).p, start_n}, {ring(0, k).p, start_n}, colour, material);
    }
    for (int k = 1; k <= kMarkSides; ++k) {
        put_tri(b, f, {pts[n - 1], end_n}, {ring(n - 1, k).p, end_n}, {ring(n - 1, k - 1).p, end_n}, colour,
                material);
    }
    add_dot(b, f, colour, scale, material);
}

}  // namespace tw
