/*
 * Turns simple shapes into smooth-shaded triangles in a MeshBatch. The ellipsoid and tube emitters
 * sample their surface in rings, shade each vertex's material by how far its world normal points
 * up, and hand the triangles to push_smooth_vert_tri, which drops slivers and appends the rest. A
 * long bone is a stack of four such tubes, and the two-bone solver draws nothing but supplies
 * joints for them. Nothing is kept here between calls: the batch holds the state, so its object
 * frame must be set before the geometry it should apply to. The proxy card bypasses this path and
 * fills the batch's separate shadow lists.
 */
#include "client/mesh/creatures/sculpted_creature.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "shared/base/float_math.h"

namespace tw::sculpted_creature_detail {

namespace {

constexpr float kMinDegenerateArea = 1e-13f;
constexpr float kRadiusFloor = 1e-4f;
constexpr float kNormalFloor = 1e-6f;
constexpr float kCreatureProxyMaterial = -0.9f;  // proxy vertices: up, white, bone

// The ellipsoid's and the tube's shade factors from a normal's height.
float ellipsoid_shade(float ny) { return std::clamp(0.9f + 0.12f * std::max(ny, -0.4f), 0.2f, 1.08f); }
// Runs from 0.85 for a normal facing down to 1.0 for one facing up; below ny = -0.5 it gets no
// darker.
float tube_shade(float ny) { return std::clamp(0.9f + 0.1f * std::max(ny, -0.5f), 0.2f, 1.08f); }
constexpr float kStartCapShade = 0.84f;
constexpr float kEndCapShade = 0.88f;

Vec3 normalise_or_zero(const Vec3& v) {
    const float l = length(v);
    // Too short a vector gives zero instead of a division by almost nothing; the tube tests for
    // that zero and substitutes a normal.
    return l > kNormalFloor ? v / l : Vec3{};
}

// One tube ring entry: a point on each end, the shared normal, the shaded materials.
struct RingEntry {
    Vec3 start{}, end{}, normal{};
    float start_material = 0.0f, end_material = 0.0f;
};

}  // namespace

float shade_material(float m, float q) {
    if (m < 0.0f) return -std::clamp(-m * q, 0.12f, 1.0f);
    const float h = std::floor(m / 100.0f) * 100.0f;
    const float e = 2.0f * std::floor((m - h) / 2.0f);
    const float f = m - h - e;
    // For 202.5 and q = 0.9, h is 200, e is 2 and f is 0.5, giving 202.45. Capping the shaded part
    // at 1 keeps a bright factor from pushing the value into the next even sub-kind.
    return h + e + std::clamp(q * std::clamp(f, 0.08f, 1.0f), 0.1f, 1.0f);
}

void push_smooth_vert_tri(MeshBatch& b, const Vec3& p0, const Vec3& n0, const Vec3& c0, float m0, const Vec3& p1,
                          const Vec3& n1, const Vec3& c1, float m1, const Vec3& p2, const Vec3& n2, const Vec3& c2,
                          float m2) {
    // Must come before the bounds and the append, so a dropped triangle leaves no trace in the
    // batch.
    if (length_sq(cross(p1 - p0, p2 - p0)) <= kMinDegenerateArea) return;
    b.track_bounds(p0);
    b.track_bounds(p1);
    b.track_bounds(p2);
    GpuVertex* v = b.append_vertices(3);
    const bool local = b.object_frame_active == 1;
    v[0] = make_gpu_vertex(p0, n0, c0, m0, local ? b.object_frame.transform_point(p0) : p0);
    v[1] = make_gpu_vertex(p1, n1, c1, m1, local ? b.object_frame.transform_point(p1) : p1);
    v[2] = make_gpu_vertex(p2, n2, c2, m2, local ? b.object_frame.transform_point(p2) : p2);
}

void emit_smooth_ellipsoid(MeshBatch& b, const Transform& frame, const Vec3& centre, const Vec3& radii,
                           const Vec3& colour, int rings, int segments, float material) {
    const int R = std::clamp(rings, kEllipsoidMinRings, kEllipsoidMaxRings);
    const int S = std::clamp(segments, kEllipsoidMinSegments, kEllipsoidMaxSegments);
    struct Vert { Vec3 p, n, c; float m; };
    // Two rows of vertices at a time: (R + 1) x (S + 1) would not fit a fixed array cheaply.
    std::array<Vert, kEllipsoidMaxSegments + 1> lower{}, upper{};
    // A stretched sphere's normal is the unit direction divided by each radius, not the direction
    // itself. The floor keeps a zero radius from dividing by zero.
    const Vec3 inv{1.0f / std::max(radii.x, kRadiusFloor), 1.0f / std::max(radii.y, kRadiusFloor),
                   1.0f / std::max(radii.z, kRadiusFloor)};
    const auto row = [&](int i, std::array<Vert, kEllipsoidMaxSegments + 1>& out) {
        const float phi = (static_cast<float>(i) / static_cast<float>(R) - 0.5f) * kPi;
        float sp, cp;
        sincos_f(phi, sp, cp);
        for (int j = 0; j <= S; ++j) {
            // The modulo makes the last column repeat the angle of column 0 exactly, so the seam
            // closes without a rounding crack.
            const float theta = kTwoPi * static_cast<float>(j % S) / static_cast<float>(S);
            float st, ct;
            sincos_f(theta, st, ct);
            const Vec3 u{cp * ct, sp, cp * st};
            Vert& v = out[j];
            v.p = frame.transform_point(centre + Vec3{radii.x * u.x, radii.y * u.y, radii.z * u.z});
            v.n = normalise_or_zero(frame.rot.rotate(normalise_or_zero(Vec3{u.x * inv.x, u.y * inv.y, u.z * inv.z})));
            // The colour brightens with height in the ellipsoid's own frame, while the material
            // below follows the rotated normal, so only the latter changes as the part turns.
            v.c = colour * (0.94f + 0.08f * std::max(sp, 0.0f));
            v.m = shade_material(material, ellipsoid_shade(v.n.y));
        }
    };
    const auto tri = [&](const Vert& x, const Vert& y, const Vert& z) {
        push_smooth_vert_tri(b, x.p, x.n, x.c, x.m, y.p, y.n, y.c, y.m, z.p, z.n, z.c, z.m);
    };
    row(0, lower);
    for (int i = 0; i < R; ++i) {
        row(i + 1, upper);
        for (int j = 0; j < S; ++j) {
            const Vert& A = lower[j];
            const Vert& B = lower[j + 1];
            const Vert& C = upper[j + 1];
            const Vert& D = upper[j];
            // At a pole one edge of the quad shrinks to a point, so a single triangle fills it.
            // With 6 rings and 12 segments that makes 12 + 4 * 24 + 12 = 120 triangles.
            if (i == 0) {
                tri(A, D, C);
            } else if (i == R - 1) {
                tri(B, A, D);
            } else {
                tri(B, A, D);
                tri(B, D, C);
            }
        }
        lower = upper;
    }
}

void emit_smooth_tube(MeshBatch& b, const Transform& frame, const Vec3& a, const Vec3& bpt, float a_r1, float a_r2,
                      float b_r1, float b_r2, const Vec3& a_colour, const Vec3& b_colour, int segments,
                      float a_material, float b_material, bool capped) {
    // Too few segments drop the tube altogether, whereas too many are cut to the maximum.
    if (segments < kTubeMinSegments) return;
    const int S = std::min(segments, kTubeMaxSegments);
    const Vec3 P = frame.transform_point(a);
    const Vec3 Q = frame.transform_point(bpt);
    const float len = length(Q - P);
    // Coincident ends have no direction; leaving here protects the divisions by len below.
    if (len < 1e-5f) return;
    const Vec3 d = (Q - P) / len;
    Vec3 r = frame.rot.rotate(Vec3{0.0f, 0.0f, 1.0f});
    // The ring axes come from a cross product with r, which fades as r nears the tube's direction.
    // Within about 23 degrees of it, r switches to world up, or to world x when the tube itself is
    // near vertical.
    if (std::fabs(dot(r, d)) > 0.92f) r = std::fabs(d.y) >= 0.9f ? Vec3{1.0f, 0.0f, 0.0f} : Vec3{0.0f, 1.0f, 0.0f};
    const Vec3 u1 = normalise_or_zero(cross(d, r));
    const Vec3 u2 = normalise_or_zero(cross(d, u1));
    const float k = ((a_r1 - b_r1) + (a_r2 - b_r2)) / 2.0f / len;
    // Weights the normal by the inverse radii, as an ellipse needs. The two ends are averaged
    // because each line along the side shares one normal.
    const float g1 = 1.0f / std::max((a_r1 + b_r1) / 2.0f, kRadiusFloor);
    const float g2 = 1.0f / std::max((a_r2 + b_r2) / 2.0f, kRadiusFloor);
    std::array<RingEntry, kTubeMaxSegments + 1> ring{};
    for (int j = 0; j <= S; ++j) {
        const float theta = kTwoPi * static_cast<float>(j % S) / static_cast<float>(S);
        float st, ct;
        sincos_f(theta, st, ct);
        RingEntry& e = ring[j];
        e.start = P + u1 * (a_r1 * ct) + u2 * (a_r2 * st);
        e.end = Q + u1 * (b_r1 * ct) + u2 * (b_r2 * st);
        e.normal = normalise_or_zero(d * k + u1 * (g1 * ct) + u2 * (g2 * st));
        if (length_sq(e.normal) == 0.0f) e.normal = u1;
        const float q = tube_shade(e.normal.y);
        e.start_material = shade_material(a_material, q);
        e.end_material = shade_material(b_material, q);
    }
    for (int j = 0; j < S; ++j) {
        const RingEntry& s0 = ring[j];
        const RingEntry& s1 = ring[j + 1];
        push_smooth_vert_tri(b, s1.start, s1.normal, a_colour, s1.start_material, s0.start, s0.normal, a_colour,
                             s0.start_material, s0.end, s0.normal, b_colour, s0.end_material);
        push_smooth_vert_tri(b, s1.start, s1.normal, a_colour, s1.start_material, s0.end, s0.normal, b_colour,
                             s0.end_material, s1.end, s1.normal, b_colour, s1.end_material);
    }
    if (!capped) return;
    // Caps use a flat normal along the axis and a fixed shade, so their rim vertices are separate
    // from the side's and the edge stays sharp.
    const Vec3 back = d * -1.0f;
    const float ma = shade_material(a_material, kStartCapShade);
    const float mb = shade_material(b_material, kEndCapShade);
    for (int j = 0; j < S; ++j) {
        const RingEntry& s0 = ring[j];
        const RingEntry& s1 = ring[j + 1];
        push_smooth_vert_tri(b, P, back, a_colour * 0.92f, ma, s0.start, back, a_colour * 0.94f, ma, s1.start, back,
                             a_colour * 0.94f, ma);
        push_smooth_vert_tri(b, Q, d, b_colour * 0.94f, mb, s1.end, d, b_colour * 0.96f, mb, s0.end, d,
                             b_colour * 0.96f, mb);
    }
}

void emit_anatomical_long_bone(MeshBatch& b, const Vec3& a, const Vec3& bpt, float head_a, float shaft,
                               float head_b, const Vec3& shaft_colour, const Vec3& head_colour, int segments) {
    struct Piece {
        float t0, t1, r0, r1;
        Vec3 c0, c1;
        float m0, m1;
        bool capped;
    };
    // Each piece ends with the radius, colour and material the next begins with, so the four read
    // as one surface. The middle two need no caps, since their ends meet neighbours. Change a
    // value at a joint on both sides.
    const Piece pieces[] = {
        {0.0f, 0.14f, 1.18f * head_a, 0.96f * shaft, head_colour, shaft_colour * 0.96f, -0.82f, -0.88f, true},
        {0.14f, 0.5f, 0.96f * shaft, 0.88f * shaft, shaft_colour * 0.96f, shaft_colour * 1.03f, -0.88f, -0.96f, false},
        {0.5f, 0.86f, 0.88f * shaft, 0.96f * shaft, shaft_colour * 1.03f, shaft_colour * 0.96f, -0.96f, -0.88f, false},
        {0.86f, 1.0f, 0.96f * shaft, 1.18f * head_b, shaft_colour * 0.96f, head_colour, -0.88f, -0.82f, true},
    };
    const Vec3 ab = bpt - a;
    for (const Piece& p : pieces)
        emit_smooth_tube(b, Transform{}, a + ab * p.t0, a + ab * p.t1, p.r0, 1.08f * p.r0, p.r1, 1.08f * p.r1, p.c0,
                         p.c1, segments, p.m0, p.m1, p.capped);
}

Vec3 solve_two_bone_ik(const Vec3& root, const Vec3& target, const Vec3& pole, float upper, float lower, Vec3& end) {
    const Vec3 to = target - root;
    float dist = length(to);
    // Used when the target lies on the root and gives no direction: the chain then hangs straight
    // down.
    Vec3 D{0.0f, -1.0f, 0.0f};
    if (dist < 1e-4f) dist = 1e-4f;
    else D = to / dist;
    // Holding the reach short of full length keeps a slight bend. Bones of 0.23 and 0.24 allow
    // 0.05 to 0.463. Both must be long enough that the lower bound stays under the upper, as
    // std::clamp requires.
    const float h = std::clamp(dist, std::fabs(upper - lower) + 0.04f, (upper + lower) * 0.985f);
    // Law of cosines for the angle at the root. With 0.23, 0.24 and h = 0.4, c is about 0.844 and
    // s about 0.536, so the joint stands some 0.123 off the straight line.
    const float c = std::clamp((upper * upper + h * h - lower * lower) / (2.0f * upper * h), -1.0f, 1.0f);
    const float s = std::sqrt(std::max(1.0f - c * c, 0.0f));
    // Only the part of the pole at right angles to the reach can bend the chain. A pole along the
    // reach leaves nothing, and -z is used instead.
    Vec3 bend = pole - D * dot(pole, D);
    bend = length_sq(bend) < 1e-5f ? Vec3{0.0f, 0.0f, -1.0f} : bend / length(bend);
    const Vec3 mid = root + (D * c + bend * s) * upper;
    const Vec3 rest = target - mid;
    const float rl = length(rest);
    // The lower bone points at the real target but keeps its length, so an unreachable target
    // leaves end away from it instead of stretching the bone.
    end = rl <= 1e-6f ? mid : mid + rest * (lower / rl);
    return mid;
}

void add_creature_proxy_card(MeshBatch& b, const Vec3& centre, const Vec3& side, const Vec3& front, const Vec3& rear,
                             float radius) {
    constexpr int kCardVertices = 6;
    // Room is checked for all six vertices at once, so a full list never holds part of a card.
    if (b.record_shadow_ranges != 1 || b.shadow_proxy_vertices.size() + kCardVertices > kShadowProxyVertexCap) return;
    const Vec3 fl = centre - side + front, fr = centre + side + front;
    const Vec3 rl = centre - side + rear, rr = centre + side + rear;
    // Taken before the pushes, since the range must name the card's first vertex.
    const int32_t first = static_cast<int32_t>(b.shadow_proxy_vertices.size());
    for (const Vec3& p : {fl, fr, rr, fl, rr, rl})
        b.shadow_proxy_vertices.push_back(
            make_gpu_vertex(p, {0.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, kCreatureProxyMaterial, p));
    b.shadow_proxy_ranges.push_back({first, kCardVertices, centre, radius});
}

Quat creature_body_rotation(float yaw, float pitch, float roll) {
    const Quat q = Quat::from_yaw_pitch_roll(yaw, pitch, roll);
    const float l = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // A length that is not a number fails this comparison too and gives the identity.
    return l > 1e-6f ? Quat{q.x / l, q.y / l, q.z / l, q.w / l} : Quat{};
}

}  // namespace tw::sculpted_creature_detail
