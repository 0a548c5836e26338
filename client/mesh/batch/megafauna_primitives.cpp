// Sea-life mesh writers (see megafauna_primitives.h).
#include "client/mesh/batch/megafauna_primitives.h"

#include "shared/base/float_math.h"

#include <algorithm>
#include <cmath>

namespace tw::detail_megafauna {

namespace {
// Compared with the length of a cross product, which is twice the triangle's area, so a triangle
// up to 5e-7 in area takes the fallback normal.
constexpr float kMinNormal = 1e-6f;
constexpr float kMinPrismLength_m = 1e-5f;
constexpr float kPrismVerticalY = 0.92f;
constexpr float kMinCapRadius_m = 1e-4f;
constexpr float kCapHeightShare = 0.45f;
constexpr float kTipInset_m = 0.04f;
constexpr float kFrontTipDorsalShare = 0.65f;

GpuVertex vert(const Vec3& p, const Vec3& n, const Vec3& c, float m, const Vec3& l) {
    return GpuVertex{{p.x, p.y, p.z}, {n.x, n.y, n.z}, {c.x, c.y, c.z, m}, {l.x, l.y, l.z}};
}
}  // namespace

// The winding sets the normal's direction, since it is the cross product of the edges p0 to p1 and
// p0 to p2. A degenerate triangle is still written, which keeps vertex counts predictable; a NaN
// length fails the test too and gets the upward normal.
void emit_tri(std::vector<GpuVertex>& out, const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& c0,
              const Vec3& c1, const Vec3& c2, float material, const Vec3& l0, const Vec3& l1, const Vec3& l2) {
    const Vec3 n = cross(p1 - p0, p2 - p0);
    const float len = length(n);
    const Vec3 face = len > kMinNormal ? n / len : Vec3{0.0f, 1.0f, 0.0f};
    out.push_back(vert(p0, face, c0, material, l0));
    out.push_back(vert(p1, face, c1, material, l1));
    out.push_back(vert(p2, face, c2, material, l2));
}

void emit_tapered_prism(std::vector<GpuVertex>& out, const Vec3& a, const Vec3& b, float radius_a, float radius_b,
                        int segments, const Vec3& colour_a, const Vec3& colour_b, float material, bool cap_b,
                        const Vec3& local_a, const Vec3& local_b) {
    const float len = length(b - a);
    // The length test is negated so that a NaN length returns as well, before anything is divided
    // by it.
    if (segments <= 2 || !(len >= kMinPrismLength_m)) return;
    const Vec3 d = (b - a) / len;
    // The helper axis must not lie near d, or the cross product below shrinks towards zero. A tube
    // along (0, 1, 0) takes x; one along (0, 0, 1) takes y, which gives s = (1, 0, 0) and u = (0,
    // 1, 0).
    const Vec3 h = std::fabs(d.y) < kPrismVerticalY ? Vec3{0.0f, 1.0f, 0.0f} : Vec3{1.0f, 0.0f, 0.0f};
    const Vec3 s = cross(h, d).normalized();
    const Vec3 u = cross(d, s).normalized();
    const Vec3 tip = b + d * (kCapHeightShare * radius_b);
    const bool cap = cap_b && radius_b > kMinCapRadius_m;
    const float n = static_cast<float>(segments);
    for (int i = 0; i < segments; ++i) {
        const float t0 = kTwoPi * static_cast<float>(i) / n, t1 = kTwoPi * static_cast<float>(i + 1) / n;
        const Vec3 o0 = s * cos_f(t0) + u * sin_f(t0), o1 = s * cos_f(t1) + u * sin_f(t1);
        const Vec3 a0 = a + o0 * radius_a, a1 = a + o1 * radius_a, b0 = b + o0 * radius_b, b1 = b + o1 * radius_b;
        // Each side is a quad split from a0 to b1, both halves wound to face outwards. Six
        // segments give 12 triangles, or 18 with the cap.
        emit_tri(out, a0, a1, b1, colour_a, colour_a, colour_b, material, local_a, local_a, local_b);
        emit_tri(out, a0, b1, b0, colour_a, colour_b, colour_b, material, local_a, local_b, local_b);
        if (cap) emit_tri(out, b0, b1, tip, colour_b, colour_b, colour_b, material, local_b, local_b, local_b);
    }
}

void emit_lofted_fusiform(std::vector<GpuVertex>& out, const Transform& frame, std::span<const Vec3> centres,
                          std::span<const float> half_widths, std::span<const float> half_heights, int segments,
                          const Vec3& dorsal_colour, const Vec3& ventral_colour, float material) {
    // The shortest span sets the station count; extra entries in the others are ignored.
    const size_t stations = std::min({centres.size(), half_widths.size(), half_heights.size()});
    if (segments < 1 || stations == 0) return;
    const size_t segs = static_cast<size_t>(segments);
    // Kept between calls: a body lofted every frame allocates nothing once warm.
    thread_local std::vector<Vec3> ring, colour;
    // Values left from an earlier body do not matter, as the loops below write every entry:
    // station k, segment j sits at k * segs + j.
    ring.resize(stations * segs);
    colour.resize(stations * segs);
    for (size_t k = 0; k < stations; ++k)
        for (size_t j = 0; j < segs; ++j) {
            const float th = kTwoPi * static_cast<float>(j) / static_cast<float>(segments);
            const float c = cos_f(th), s = sin_f(th);
            ring[k * segs + j] = frame.transform_point(
                {centres[k].x + c * half_widths[k], centres[k].y + s * half_heights[k], centres[k].z});
            // The blend follows the body's own y axis, not the world's: s = 1 gives the dorsal
            // colour, 0 an even mix, -1 the ventral.
            colour[k * segs + j] = ventral_colour + (dorsal_colour - ventral_colour) * clamp01(0.5f + 0.5f * s);
        }
    const Vec3 front = frame.transform_point(centres[0] - Vec3{0.0f, 0.0f, kTipInset_m});
    const Vec3 back = frame.transform_point(centres[stations - 1] + Vec3{0.0f, 0.0f, kTipInset_m});
    const Vec3 front_colour = ventral_colour + (dorsal_colour - ventral_colour) * kFrontTipDorsalShare;
    const float m = material + kFusiformMaterialAdd;
    const Vec3 zero{};
    const auto tri = [&](size_t i0, size_t i1, size_t i2) {
        emit_tri(out, ring[i0], ring[i1], ring[i2], colour[i0], colour[i1], colour[i2], m, zero, zero, zero);
    };
    for (size_t j = 0; j < segs; ++j) {
        const size_t jn = (j + 1) % segs;
        // This fan takes jn before j to face -z, the reverse of the back fan; both expect stations
        // ordered by rising z.
        emit_tri(out, front, ring[jn], ring[j], front_colour, colour[jn], colour[j], m, zero, zero, zero);
    }
    // A single station has no bands, only the two tip fans. With 5 stations of 8 segments the fans
    // give 16 triangles and the four bands 64, 80 in all.
    for (size_t k = 0; k + 1 < stations; ++k)
        for (size_t j = 0; j < segs; ++j) {
            const size_t jn = (j + 1) % segs, r0 = k * segs, r1 = (k + 1) * segs;
            tri(r0 + j, r0 + jn, r1 + jn);
            tri(r0 + j, r1 + jn, r1 + j);
        }
    const size_t last = (stations - 1) * segs;
    for (size_t j = 0; j < segs; ++j) {
        const size_t jn = (j + 1) % segs;
        emit_tri(out, ring[last + j], ring[last + jn], back, colour[last + j], colour[last + jn], dorsal_colour, m,
                 zero, zero, zero);
    }
}

}  // namespace tw::detail_megafauna
