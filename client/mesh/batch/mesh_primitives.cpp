// The faceted primitives of the mesh batch: boxes, tapered tubes (with
// cylinders) and ellipsoids, flat-shaded per facet except the tube's
// UV-mapped rope and haft modes, which carry a radial normal per vertex.
#include "client/mesh/batch/mesh_batch.h"

#include "client/render/material_value.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <iterator>

namespace tw {
namespace {

// One face of the box: its axis and the sign triples of its four corners,
// counter-clockwise seen from outside.
struct BoxFace {
    Vec3 axis;
    int8_t corner[4][3];
};
constexpr BoxFace kBoxFaces[6] = {
    {{1, 0, 0}, {{+1, -1, -1}, {+1, +1, -1}, {+1, +1, +1}, {+1, -1, +1}}},
    {{-1, 0, 0}, {{-1, -1, +1}, {-1, +1, +1}, {-1, +1, -1}, {-1, -1, -1}}},
    {{0, 1, 0}, {{-1, +1, -1}, {-1, +1, +1}, {+1, +1, +1}, {+1, +1, -1}}},
    {{0, -1, 0}, {{-1, -1, +1}, {-1, -1, -1}, {+1, -1, -1}, {+1, -1, +1}}},
    {{0, 0, 1}, {{-1, -1, +1}, {+1, -1, +1}, {+1, +1, +1}, {-1, +1, +1}}},
    {{0, 0, -1}, {{+1, -1, -1}, {-1, -1, -1}, {-1, +1, -1}, {+1, +1, -1}}},
};

// Tubes shorter than this (after placement) append nothing.
constexpr float kMinTubeLength_m = 1e-5f;
// The ring basis leans on world +Y unless the tube is this close to vertical.
constexpr float kTubeVerticalDirY = 0.9f;
// Material bands (value modulo 100) of the tube's UV-mapped modes.
constexpr float kRopeBandLo = 37.5f, kRopeBandHi = 39.5f;
constexpr float kHaftBandHi = 41.5f;
constexpr int kRopeMinSegments = 6;
// Rope: V counts circumferences of the mean radius (floored), itself floored.
constexpr float kRopeMinRadius_m = 0.002f;
constexpr float kRopeMinCircumference_m = 0.012f;
// Haft: V runs 2.4 per metre.
constexpr float kHaftVPerMetre = 2.4f;

enum class TubeMode : uint8_t { Plain, Rope, Haft };

TubeMode tube_mode(float material) {
    if (!(material >= 0.0f)) return TubeMode::Plain;
    const float m = std::fmod(material, kFlexStep);
    if (m >= kRopeBandLo && m < kRopeBandHi) return TubeMode::Rope;
    if (m >= kRopeBandHi && m < kHaftBandHi) return TubeMode::Haft;
    return TubeMode::Plain;
}

// The sines and cosines of 2π·k/n for k = 0..n, one table per segment count
// up to kRingTableMax, built once; the same float functions give the same
// values as computing each angle where it is used.
constexpr int kRingTableMax = 64;
struct RingTable {
    std::array<float, kRingTableMax + 1> s{}, c{};
};

const RingTable* ring_table(int n) {
    static const std::array<RingTable, kRingTableMax + 1> tables = [] {
        std::array<RingTable, kRingTableMax + 1> t{};
        for (int m = 1; m <= kRingTableMax; ++m) {
            const float fm = static_cast<float>(m);
            for (int k = 0; k <= m; ++k) sincos_f(kTwoPi * static_cast<float>(k) / fm, t[m].s[k], t[m].c[k]);
        }
        return t;
    }();
    return n >= 1 && n <= kRingTableMax ? &tables[static_cast<size_t>(n)] : nullptr;
}

// sin and cos of 2π·k/n and 2π·(k+1)/n, from the table when there is one.
void ring_angles(const RingTable* t, int k, float fn, float& s0, float& c0, float& s1, float& c1) {
    if (t != nullptr) {
        s0 = t->s[k];
        c0 = t->c[k];
        s1 = t->s[k + 1];
        c1 = t->c[k + 1];
        return;
    }
    sincos_pair_f(kTwoPi * static_cast<float>(k) / fn, kTwoPi * static_cast<float>(k + 1) / fn, s0, c0, s1, c1);
}

// The identity transform bit for bit (no negative zero, w exactly 1).
bool identity_bits(const Transform& f) {
    const auto zero = [](float v) { return std::bit_cast<uint32_t>(v) == 0u; };
    return zero(f.pos.x) && zero(f.pos.y) && zero(f.pos.z) && zero(f.rot.x) && zero(f.rot.y) && zero(f.rot.z) &&
           std::bit_cast<uint32_t>(f.rot.w) == std::bit_cast<uint32_t>(1.0f);
}

// Components this small in magnitude (NaN excluded) keep an ellipsoid's
// points finite: each is a centre plus a radius times a unit factor.
constexpr float kUnplacedBound = 1.0e30f;
bool bounded(const Vec3& v) {
    return std::fabs(v.x) <= kUnplacedBound && std::fabs(v.y) <= kUnplacedBound && std::fabs(v.z) <= kUnplacedBound;
}

// One vertex of a UV-mapped tube, pushed into reserved room: its own normal
// and (u, v, 1) as local position.
void put_uv_vertex(MeshBatch& b, const Vec3& p, const Vec3& n, const Vec3& c, float material, float u, float v) {
    b.vertices.push_back(GpuVertex{{p.x, p.y, p.z}, {n.x, n.y, n.z}, {c.x, c.y, c.z, material}, {u, v, 1.0f}});
}

}  // namespace

// The primitives below reserve room for all their vertices, push them and
// then grow the open bounds over them in order: the same bytes and bounds
// as one emit_tri call per triangle. Flattened: the placement and the
// writes inline into the loops.
[[gnu::flatten]] void MeshBatch::add_box(const Transform& frame, const Vec3& h, const Vec3& colour, bool zero_normals,
                                         float material) {
    if (!filter_accepts()) return;
    const size_t first = vertices.size();
    reserve_more(std::size(kBoxFaces) * 6);
    for (const BoxFace& f : kBoxFaces) {
        const Vec3 n = zero_normals ? Vec3{} : frame.transform_vector(f.axis);
        Vec3 c[4];
        for (int i = 0; i < 4; ++i)
            c[i] = frame.transform_point({f.corner[i][0] * h.x, f.corner[i][1] * h.y, f.corner[i][2] * h.z});
        put_tri(c[0], c[1], c[2], n, colour, material);
        put_tri(c[0], c[2], c[3], n, colour, material);
    }
    grow_open_bounds(first);
}

void MeshBatch::add_child_box(const Transform& parent, const Vec3& offset, const Vec3& half_extents,
                              const Vec3& colour, const Quat& rotation, float material) {
    add_box(parent * Transform{offset, rotation}, half_extents, colour, false, material);
}

[[gnu::flatten]] void MeshBatch::add_local_tube(const Transform& frame, const Vec3& a, const Vec3& b, float r0,
                                                float r1, const Vec3& colour, int n, float material, float v_offset,
                                                bool capped) {
    // 1-2: placement and length.
    if (!filter_accepts()) return;
    const Vec3 A = frame.transform_point(a);
    const Vec3 B = frame.transform_point(b);
    const float L = length(B - A);
    if (!(L >= kMinTubeLength_m)) return;
    const Vec3 dir = (B - A) / L;
    // 3: the ring basis in world space.
    const Vec3 u = std::fabs(dir.y) < kTubeVerticalDirY ? normalize_or_zero(cross(dir, {0, 1, 0}))
                                                         : normalize_or_zero(cross(dir, {1, 0, 0}));
    const Vec3 w = normalize_or_zero(cross(dir, u));
    // 4: the mode.
    const TubeMode mode = tube_mode(material);
    float V = 0.0f;
    if (mode == TubeMode::Rope) {
        n = std::max(n, kRopeMinSegments);
        V = L / std::max(kTwoPi * std::max((r0 + r1) * 0.5f, kRopeMinRadius_m), kRopeMinCircumference_m);
    } else if (mode == TubeMode::Haft) {
        V = kHaftVPerMetre * L;
    }
    if (n < 1) return;
    // 5: the segments.
    const float fn = static_cast<float>(n);
    const RingTable* ring = ring_table(n);
    const size_t count = static_cast<size_t>(n) * (capped ? 12 : 6);
    const size_t first = vertices.size();
    reserve_more(count);
    for (int k = 0; k < n; ++k) {
        float s0, c0, s1, c1;
        ring_angles(ring, k, fn, s0, c0, s1, c1);
        const Vec3 o0 = u * c0 + w * s0;
        const Vec3 o1 = u * c1 + w * s1;
        const Vec3 S0 = A + o0 * r0, S1 = A + o1 * r0, E0 = B + o0 * r1, E1 = B + o1 * r1;
        if (mode == TubeMode::Plain) {
            const Vec3 facet = normalize_or_zero(o0 + o1);
            put_tri(S1, S0, E0, facet, colour, material);
            put_tri(S1, E0, E1, facet, colour, material);
            if (capped) {
                put_tri(A, S0, S1, -dir, colour, material);
                put_tri(B, E1, E0, dir, colour, material);
            }
            continue;
        }
        const float u0 = static_cast<float>(k) / fn, u1 = static_cast<float>(k + 1) / fn;
        const float v0 = v_offset, v1 = v_offset + V;
        put_uv_vertex(*this, S1, o1, colour, material, u1, v0);
        put_uv_vertex(*this, S0, o0, colour, material, u0, v0);
        put_uv_vertex(*this, E0, o0, colour, material, u0, v1);
        put_uv_vertex(*this, S1, o1, colour, material, u1, v0);
        put_uv_vertex(*this, E0, o0, colour, material, u0, v1);
        put_uv_vertex(*this, E1, o1, colour, material, u1, v1);
        if (capped) {
            put_uv_vertex(*this, A, -dir, colour, material, 0.5f, v0);
            put_uv_vertex(*this, S0, -dir, colour, material, u0, v0);
            put_uv_vertex(*this, S1, -dir, colour, material, u1, v0);
            put_uv_vertex(*this, B, dir, colour, material, 0.5f, v1);
            put_uv_vertex(*this, E1, dir, colour, material, u1, v1);
            put_uv_vertex(*this, E0, dir, colour, material, u0, v1);
        }
    }
    grow_open_bounds(first);
}

void MeshBatch::add_cylinder_y(const Transform& frame, float radius, float half_height, const Vec3& colour,
                               int segments, float material) {
    add_local_tube(frame, {0, -half_height, 0}, {0, half_height, 0}, radius, radius, colour, segments, material, 0.0f,
                   true);
}

[[gnu::flatten]] void MeshBatch::add_local_ellipsoid(const Transform& frame, const Vec3& c, const Vec3& r,
                                                     const Vec3& colour, int rings, int segs, float material) {
    if (rings < 1 || segs < 1 || !filter_accepts()) return;
    const float fr = static_cast<float>(rings), fs = static_cast<float>(segs);
    const RingTable* ring = ring_table(segs);
    // Unplaced (the identity frame, as world-space parts are drawn): the
    // frame's rotation gives a finite point back unchanged but for a
    // negative zero, which the frame's +0 offset then makes positive; adding
    // +0 does both. Bounded centre and radii keep every point finite.
    const bool unplaced = identity_bits(frame) && bounded(c) && bounded(r);
    const auto point = [&](float sphi, float cphi, float sth, float cth) {
        const Vec3 q = c + Vec3{r.x * cphi * cth, r.y * sphi, r.z * cphi * sth};
        return unplaced ? q + Vec3{} : frame.transform_point(q);
    };
    const size_t first = vertices.size();
    reserve_more(static_cast<size_t>(rings) * static_cast<size_t>(segs) * 6);
    for (int i = 0; i < rings; ++i) {
        float sp0, cp0, sp1, cp1;
        sincos_pair_f((static_cast<float>(i) / fr - 0.5f) * kPi, (static_cast<float>(i + 1) / fr - 0.5f) * kPi, sp0,
                      cp0, sp1, cp1);
        const float cphi = cp0 + cp1;
        // Each quad's right edge is the next quad's left edge.
        float st0, ct0, st1, ct1;
        ring_angles(ring, 0, fs, st0, ct0, st1, ct1);
        Vec3 p00 = point(sp0, cp0, st0, ct0), p10 = point(sp1, cp1, st0, ct0);
        for (int j = 0; j < segs; ++j) {
            ring_angles(ring, j, fs, st0, ct0, st1, ct1);
            const Vec3 n = frame.transform_vector(normalize_or_zero(
                {cphi * (ct0 + ct1) / 4.0f, (sp0 + sp1) / 2.0f, cphi * (st0 + st1) / 4.0f}));
            const Vec3 p01 = point(sp0, cp0, st1, ct1), p11 = point(sp1, cp1, st1, ct1);
            put_tri(p01, p00, p10, n, colour, material);
            put_tri(p01, p10, p11, n, colour, material);
            p00 = p01;
            p10 = p11;
        }
    }
    grow_open_bounds(first);
}

}  // namespace tw
