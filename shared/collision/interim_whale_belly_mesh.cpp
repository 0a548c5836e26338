// Interim form of the whale-belly triangle mesh (collider only); replaced when
// the whale-belly mesh is built.
#include "shared/collision/interim_whale_belly_mesh.h"

#include <cmath>
#include <vector>

namespace tw {
namespace {

using procgen::ColliderTriangle;
using procgen::make_collider_triangle;

// Two triangles of a quad, wound so that their normal faces `outward`.
void quad(std::vector<ColliderTriangle>& out, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d,
          const Vec3& outward) {
    // Only the first three corners decide the facing, so the four must lie in one plane and go
    // round the edge in order. Both branches split along a-c.
    const Vec3 n = cross(b - a, c - a);
    if (dot(n, outward) >= 0.0f) {
        out.push_back(make_collider_triangle(a, b, c));
        out.push_back(make_collider_triangle(a, c, d));
    } else {
        out.push_back(make_collider_triangle(a, c, b));
        out.push_back(make_collider_triangle(a, d, c));
    }
}

// Axis-aligned slab: top face at c.y, bottom at c.y - 2 hy; sides +x, -x, +z,
// -z, then the top (flat, or two slopes up to a ridge along z), then the bottom.
void slab(std::vector<ColliderTriangle>& out, const Vec3& c, float hx, float hz, float hy, bool gable) {
    const float x0 = c.x - hx, x1 = c.x + hx, z0 = c.z - hz, z1 = c.z + hz;
    const float yt = c.y, yb = c.y - 2.0f * hy;
    quad(out, {x1, yb, z0}, {x1, yb, z1}, {x1, yt, z1}, {x1, yt, z0}, {1, 0, 0});
    quad(out, {x0, yb, z0}, {x0, yb, z1}, {x0, yt, z1}, {x0, yt, z0}, {-1, 0, 0});
    quad(out, {x0, yb, z1}, {x1, yb, z1}, {x1, yt, z1}, {x0, yt, z1}, {0, 0, 1});
    quad(out, {x0, yb, z0}, {x1, yb, z0}, {x1, yt, z0}, {x0, yt, z0}, {0, 0, -1});
    if (gable) {
        // The rise follows the smaller half extent: the end walls, with 0.45, get 0.63 m and peak
        // at 21.13.
        const float ridge = c.y + std::fmax(1.4f * std::fmin(hx, hz), 0.1f);
        quad(out, {x0, yt, z0}, {x0, yt, z1}, {c.x, ridge, z1}, {c.x, ridge, z0}, {-0.85f, 0.35f, 0.0f});
        quad(out, {c.x, ridge, z0}, {c.x, ridge, z1}, {x1, yt, z1}, {x1, yt, z0}, {0.85f, 0.35f, 0.0f});
    } else {
        quad(out, {x0, yt, z0}, {x0, yt, z1}, {x1, yt, z1}, {x1, yt, z0}, {0, 1, 0});
    }
    quad(out, {x0, yb, z0}, {x0, yb, z1}, {x1, yb, z1}, {x1, yb, z0}, {0, -1, 0});
}

// Plank whose top surface joins a and b (corner order as the mesh records it).
void beam(std::vector<ColliderTriangle>& out, const Vec3& a, const Vec3& b, float w, float t) {
    // Only the horizontal run sets the heading, so the plank's sides stay level across its width.
    // The 0.25 floor avoids dividing by zero when a and b are stacked vertically; a run shorter
    // than that narrows the plank. w and t are half sizes, with t measured straight down.
    const Vec3 hd{b.x - a.x, 0.0f, b.z - a.z};
    const Vec3 h = hd / std::fmax(length(hd), 0.25f);
    const Vec3 s{-h.z, 0.0f, h.x};
    const Vec3 am = a - w * s, ap = a + w * s, bm = b - w * s, bp = b + w * s;
    const Vec3 down{0.0f, 2.0f * t, 0.0f};
    const Vec3 am2 = am - down, ap2 = ap - down, bm2 = bm - down, bp2 = bp - down;
    auto tri = [&](const Vec3& p, const Vec3& q, const Vec3& r) { out.push_back(make_collider_triangle(p, q, r)); };
    tri(am, bp, bm), tri(am, ap, bp);
    tri(am2, bp2, ap2), tri(am2, bm2, bp2);
    tri(am2, bm2, bm), tri(am2, bm, am);
    tri(ap, bp, bp2), tri(ap, bp2, ap2);
    tri(am2, am, ap), tri(am2, ap, ap2);
    tri(bp2, bp, bm), tri(bp2, bm, bm2);
}

// theta runs from 0 at the -x foot, through the crown at y = 20, to pi at the +x foot. Both feet
// are at y = -2.4, level with the floor's top. Only x tapers towards the ends: at z = 33 the half
// width falls from 14.3 to about 12.1.
Vec3 vault_point(float theta, float z) {
    const float k = 1.0f - 0.16f * ((std::fabs(z) / 34.0f) * (std::fabs(z) / 34.0f));
    return Vec3{-14.3f * std::cos(theta) * k, 22.4f * std::sin(theta) - 2.4f, z};
}

procgen::TriColliderGrid build_grid() {
    std::vector<ColliderTriangle> t;
    // The exact count: nine flat slabs of 12, four beams of 12, 142 vault patches of 2 and two
    // gabled slabs of 14. Update it when adding geometry.
    t.reserve(468);
    slab(t, {0.0f, -2.4f, 0.0f}, 14.5f, 33.0f, 0.4f, false);
    slab(t, {-2.2f, 0.45f, 16.8f}, 1.8f, 1.8f, 0.35f, false);
    slab(t, {2.4f, 0.55f, 0.5f}, 1.9f, 2.0f, 0.35f, false);
    slab(t, {-2.6f, 0.5f, -10.0f}, 1.9f, 1.9f, 0.35f, false);
    slab(t, {0.0f, 2.4f, 24.5f}, 4.6f, 5.2f, 0.28f, false);
    // Beam ends are literal numbers, not derived from the deck constants. This one climbs from the
    // 2.4 deck to the 4.2 deck and overlaps both edges slightly (z = 19.6 against 19.3, 13.4
    // against 13.6). Moving a deck means moving the beams that touch it.
    beam(t, {0.0f, 2.4f, 19.6f}, {-0.6f, 4.2f, 13.4f}, 1.75f, 0.16f);
    slab(t, kWhaleBellyWreckADeckCenter, 4.8f, 5.8f, 0.28f, false);
    beam(t, {2.8f, 4.2f, 2.4f}, {4.2f, 6.6f, -2.2f}, 1.55f, 0.16f);
    slab(t, kWhaleBellyRibCatwalkCenter, 2.5f, 4.2f, 0.26f, false);
    beam(t, {3.2f, 6.6f, -8.2f}, {0.6f, 8.4f, -11.0f}, 1.55f, 0.16f);
    slab(t, kWhaleBellyCrowsNestCenter, 4.4f, 4.4f, 0.28f, false);
    beam(t, {-0.4f, 8.4f, -16.2f}, {0.0f, 10.4f, -20.2f}, 1.65f, 0.16f);
    slab(t, kWhaleBellyBlowholeDeckCenter, 5.2f, 4.2f, 0.28f, false);
    for (int b = 0; b < 12; ++b) {
        const float z0 = -33.0f + 5.5f * static_cast<float>(b);
        const float z1 = z0 + 5.5f;
        const float zm = (z0 + z1) / 2.0f;
        for (int i = 0; i < 12; ++i) {
            // Only bay 1 has its middle in this range, at z = -24.75, so two patches are dropped:
            // 75 to 105 degrees of the arch, from z = -27.5 to -22.
            if ((i == 5 || i == 6) && zm > -27.8f && zm < -20.5f) continue;  // the blowhole
            const float th0 = kPi * static_cast<float>(i) / 12.0f;
            const float th1 = kPi * static_cast<float>(i + 1) / 12.0f;
            const Vec3 p0 = vault_point(th0, z0), p1 = vault_point(th1, z0);
            const Vec3 p2 = vault_point(th1, z1), p3 = vault_point(th0, z1);
            // These bypass quad(), so the corner order alone sets the facing: at the crown, +x
            // cross +z points down into the belly.
            t.push_back(make_collider_triangle(p0, p1, p2));
            t.push_back(make_collider_triangle(p0, p2, p3));
        }
    }
    // Reaches from 20.5 down to -3.5, beneath the floor slab's underside at -3.2, so no gap is
    // left at the foot.
    slab(t, {0.0f, 20.5f, 33.0f}, 14.4f, 0.45f, 12.0f, true);
    slab(t, {0.0f, 20.5f, -33.0f}, 14.4f, 0.45f, 12.0f, true);
    procgen::TriColliderGrid g;
    g.build(std::move(t), 2.0f);
    return g;
}

}  // namespace

const procgen::TriColliderGrid* whale_belly_tri_collider() {
    // Initialisation of a local static runs once even when threads race. The grid stays owned
    // here, and the pointer holds until program exit.
    static const procgen::TriColliderGrid s_grid = build_grid();
    return &s_grid;
}

}  // namespace tw
