// The manta ray (see manta_ray_mesh.h).
#include "client/mesh/sea/manta_ray_mesh.h"

#include "client/mesh/batch/megafauna_primitives.h"
#include "shared/base/float_math.h"

#include <algorithm>
#include <cmath>

namespace tw {

namespace {

// Builds a ray from a nine by five grid of paired top and bottom points, two lobes and a tail.
// wing_point computes one pair from its row, column and flap phase; build_manta_ray_mesh fills the
// whole grid first, since a cell also reads the next row and column, then skins both sides and
// adds lobes and tail, turning points into world space as it appends.
constexpr Vec3 kMantaTop{0.075f, 0.095f, 0.135f};
constexpr Vec3 kMantaPatch{0.385f, 0.425f, 0.445f};
constexpr Vec3 kMantaBelly{0.78f, 0.8f, 0.82f};
constexpr Vec3 kMantaLobe{0.46f, 0.52f, 0.58f};
constexpr int kWingRows = 9, kWingColumns = 5, kTailStations = 5;

struct MantaPoint {
    Vec3 top, bottom;
    Vec3 top_colour, bottom_colour;
};

MantaPoint wing_point(int r, int c, float hs, float body, float thick, float phase) {
    // h runs from -1 to 1 across the span, and u from 0 at the leading edge to 1 at the trailing
    // edge.
    const float h = static_cast<float>(r) / 4.0f - 1.0f, a = std::fabs(h), u = static_cast<float>(c) / 4.0f;
    const float z0 = body * (0.48f * h * h - 0.44f);
    const float chord = body * std::max(0.96f * (1.0f - pow_f(a, 1.35f)), 0.06f);
    // Squaring h makes both wings flap alike and keeps the middle still; taking 1.85 a off the
    // phase makes the tips lag.
    const float flap = 0.28f * hs * h * h * sin_f(phase - 1.85f * a);
    const float t = thick * std::max(1.0f - 0.92f * a, 0.08f);
    const float z = z0 + chord * u, centre = flap - 0.08f * hs * a * u;
    // Zero at u = 0 and u = 1, so top and bottom meet at both edges and need no rim faces there.
    const float bulge = sin_f(kPi * u);
    // On this grid just c = 1 with rows 2, 3, 5 and 6 passes; u = 0.5 is already outside.
    const bool patch = u > 0.12f && u < 0.5f && a > 0.14f && a < 0.52f;
    // The share of kMantaTop mixed into the belly colour, written out below: 0.78 - 0.705 is
    // 0.075. It stops at 0.42, so the underside stays pale.
    const float w = clampf(0.28f * a + 0.18f * u, 0.0f, 0.42f);
    return {{hs * h, centre + 0.65f * t * bulge, z},
            {hs * h, centre - 0.38f * t * bulge, z},
            patch ? kMantaTop + kMantaPatch * 0.65f : kMantaTop,
            {0.78f - 0.705f * w, 0.8f - 0.705f * w, 0.82f - 0.685f * w}};
}

}  // namespace

void build_manta_ray_mesh(const procgen::MantaRayInstance& ray, std::vector<GpuVertex>& out) {
    using detail_megafauna::emit_tri;
    const float s = ray.span, hs = 0.5f * s, body = 0.46f * s, thick = 0.115f * body;
    const auto world = [&](const Vec3& p) { return ray.pos + ray.rot.rotate(p); };
    const Vec3 zero{};
    const auto tri = [&](const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& c0, const Vec3& c1, const Vec3& c2) {
        emit_tri(out, world(p0), world(p1), world(p2), c0, c1, c2, kMantaRayMaterial, zero, zero, zero);
    };
    MantaPoint g[kWingRows][kWingColumns];
    for (int r = 0; r < kWingRows; ++r)
        for (int c = 0; c < kWingColumns; ++c) g[r][c] = wing_point(r, c, hs, body, thick, ray.flap_phase);
    for (int r = 0; r + 1 < kWingRows; ++r)
        for (int c = 0; c + 1 < kWingColumns; ++c) {
            const MantaPoint &a = g[r][c], &b = g[r][c + 1], &d = g[r + 1][c + 1], &e = g[r + 1][c];
            tri(a.top, b.top, d.top, a.top_colour, b.top_colour, d.top_colour);
            tri(a.top, d.top, e.top, a.top_colour, d.top_colour, e.top_colour);
            tri(a.bottom, d.bottom, b.bottom, a.bottom_colour, d.bottom_colour, b.bottom_colour);
            tri(a.bottom, e.bottom, d.bottom, a.bottom_colour, e.bottom_colour, d.bottom_colour);
        }
    for (const float sg : {-1.0f, 1.0f}) {
        // The y offsets are in metres, while x and z scale with the span.
        const Vec3 p1{0.19f * sg * hs, 0.03f, -0.42f * body}, p2{0.08f * sg * hs, -0.05f, -0.40f * body};
        const Vec3 p3{0.13f * sg * hs, -0.02f, -0.72f * body}, p4{0.07f * sg * hs, -0.09f, -0.66f * body};
        tri(p1, p3, p2, kMantaTop, kMantaLobe, kMantaBelly);
        tri(p2, p3, p1, kMantaBelly, kMantaLobe, kMantaTop);
        tri(p2, p3, p4, kMantaBelly, kMantaBelly, kMantaBelly);
        tri(p4, p3, p2, kMantaTop, kMantaTop, kMantaBelly);
    }
    Vec3 left[kTailStations], right[kTailStations], top[kTailStations];
    for (int k = 0; k < kTailStations; ++k) {
        const float c = static_cast<float>(k) / 4.0f;
        // At c = 0 there is no sway, so the root stays at 0.5 body, just inside the wing's
        // trailing edge at 0.52.
        const float z = 0.5f * body + 1.18f * body * c, w = 0.05f * (1.0f - 0.88f * c);
        const float y = 0.16f * c * sin_f(ray.flap_phase - 1.4f - 2.5f * c);
        left[k] = {-w, y, z}, right[k] = {w, y, z}, top[k] = {0.0f, y + w, z};
    }
    for (int k = 1; k < kTailStations; ++k) {
        tri(left[k - 1], left[k], top[k - 1], kMantaTop, kMantaTop, kMantaTop);
        tri(top[k - 1], right[k], right[k - 1], kMantaTop, kMantaTop, kMantaTop);
        tri(left[k - 1], right[k - 1], right[k], kMantaTop, kMantaTop, kMantaTop);
    }
}

}  // namespace tw
