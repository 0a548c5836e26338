// Ember mounds and flame clusters (see mesh_batch.h). Every triangle has a
// zero normal and the glow material: its colour is the fire's own light.
#include "client/mesh/batch/mesh_batch.h"
#include "client/render/fx_batch.h"

#include "shared/base/float_math.h"

#include <algorithm>
#include <vector>

namespace tw {
namespace {

constexpr Vec3 kMoundBaseShade{0.42f, 0.34f, 0.28f};
constexpr Vec3 kMoundMiddleShade{0.88f, 0.8f, 0.65f};
constexpr float kMoundRimWobble = 0.1f, kMoundRimStep = 2.7f;
constexpr float kMoundShoulderIn = 0.58f, kMoundShoulderUp = 0.68f;
// A flame cluster of at least this size burns as a large plume.
constexpr float kLargeFlameFrom = 0.48f;
constexpr float kPlumeOrdinaryFire = 0.0f;

Vec3 scaled(const Vec3& a, const Vec3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

// One solid flame tongue: a ring at the base, a wider ring a quarter up,
// and the tip.
struct FlameTongue {
    Vec3 offset, lean;
    int sides;
    float radius, height, phase;
    Vec3 base_colour, middle_colour, tip_colour;
};

// The cluster's tongues: a core of five sides, two side tongues and three
// licks of four; three triangles a side.
constexpr int kCoreTongueSides = 5, kSideTongueSides = 4, kLickTongueSides = 4;
constexpr int kSideTongues = 2, kLickTongues = 3;
constexpr int kMaxTongueSides = 5;
constexpr int kTongueVerticesPerSide = 9;
constexpr size_t kFlameClusterVertices =
    static_cast<size_t>(kTongueVerticesPerSide) *
    (kCoreTongueSides + kSideTongues * kSideTongueSides + kLickTongues * kLickTongueSides);

// Pushes one glowing vertex whole into room the caller reserved (appending
// first would zero it before it is written).
void put_glow(std::vector<GpuVertex>& out, const Vec3& p, const Vec3& colour) {
    out.push_back(make_gpu_vertex(p, Vec3{}, colour, kGlowMaterial, p));
}

// Pushes the tongue's triangles onto v (positions are their own local
// positions, the normal zero). Each ring point is worked out once: side i's
// far points are side i + 1's near ones, the same sums of the same values.
void write_tongue(std::vector<GpuVertex>& v, const Vec3& base, const FlameTongue& t) {
    const Vec3 bc = base + t.offset;
    const Vec3 tip = bc + Vec3{t.lean.x, t.height, t.lean.z};
    const Vec3 mc = bc + Vec3{0.22f * t.lean.x, 0.25f * t.height, 0.22f * t.lean.z};
    const int sides = std::clamp(t.sides, 0, kMaxTongueSides);
    Vec3 low[kMaxTongueSides + 1], mid[kMaxTongueSides + 1];
    for (int i = 0; i <= sides; ++i) {
        const float a = kTwoPi * static_cast<float>(i) / static_cast<float>(sides) + t.phase;
        float s = 0.0f, c = 0.0f;
        sincos_f(a, s, c);
        low[i] = bc + Vec3{0.68f * t.radius * c, 0.0f, 0.68f * t.radius * s};
        mid[i] = mc + Vec3{1.05f * t.radius * c, 0.0f, 1.05f * t.radius * s};
    }
    const Vec3 &bcol = t.base_colour, &mcol = t.middle_colour;
    for (int i = 0; i < sides; ++i) {
        const Vec3 &b0 = low[i], &b1 = low[i + 1], &m0 = mid[i], &m1 = mid[i + 1];
        put_glow(v, b1, bcol);
        put_glow(v, b0, bcol);
        put_glow(v, m0, mcol);
        put_glow(v, b1, bcol);
        put_glow(v, m0, mcol);
        put_glow(v, m1, mcol);
        put_glow(v, m1, mcol);
        put_glow(v, m0, mcol);
        put_glow(v, tip, t.tip_colour);
    }
}

}  // namespace

void MeshBatch::add_ember_mound(const Vec3& centre, float radius, float height, const Vec3& colour, int segments) {
    if (segments < 1) return;
    const Vec3 base = scaled(colour, kMoundBaseShade), middle = scaled(colour, kMoundMiddleShade);
    const Vec3 top{std::min(1.15f * colour.x, 1.0f), std::min(1.15f * colour.y, 1.0f), std::min(1.1f * colour.z, 1.0f)};
    const Vec3 apex = centre + Vec3{0.0f, height, 0.0f};
    const Vec3 zero{};
    const float n = static_cast<float>(segments);
    const auto rim_radius = [&](int k) { return radius * (0.9f + kMoundRimWobble * sin_f(kMoundRimStep * static_cast<float>(k))); };
    for (int i = 1; i <= segments; ++i) {
        const float t0 = kTwoPi * static_cast<float>(i - 1) / n, t1 = kTwoPi * static_cast<float>(i) / n;
        const float r0 = rim_radius(i - 1);
        const float r1 = rim_radius(i == segments ? 0 : i);  // the ring closes on the first rim radius
        const float c0 = cos_f(t0), s0 = sin_f(t0), c1 = cos_f(t1), s1 = sin_f(t1);
        const Vec3 p0 = centre + Vec3{r0 * c0, 0.0f, r0 * s0}, p1 = centre + Vec3{r1 * c1, 0.0f, r1 * s1};
        const Vec3 q0 = centre + Vec3{kMoundShoulderIn * r0 * c0, kMoundShoulderUp * height, kMoundShoulderIn * r0 * s0};
        const Vec3 q1 = centre + Vec3{kMoundShoulderIn * r1 * c1, kMoundShoulderUp * height, kMoundShoulderIn * r1 * s1};
        push_tri_n(p1, zero, base, p0, zero, base, q0, zero, middle, kGlowMaterial);
        push_tri_n(p1, zero, base, q0, zero, middle, q1, zero, middle, kGlowMaterial);
        push_tri_n(q1, zero, middle, q0, zero, middle, apex, zero, top, kGlowMaterial);
    }
}

void MeshBatch::add_flame_cluster(const Vec3& base, float size, float time, int seed) {
    const MeshFilterMode mode = static_cast<MeshFilterMode>(filter_mode);
    if ((mode == MeshFilterMode::StaticOnly || mode == MeshFilterMode::DestructibleOnly) && dynamic_scope_depth < 1)
        return;
    ++dynamic_scope_depth;
    if (fx_batch != nullptr) {
        fx_batch->add_blackbody_fire_plume(base, fx_right, fx_up, size, time, seed, kPlumeOrdinaryFire,
                                           size >= kLargeFlameFrom);
    } else if (filter_accepts()) {
        // Every tongue's vertices at once, then the bounds over them in order.
        const size_t first = vertices.size();
        reserve_more(kFlameClusterVertices);
        std::vector<GpuVertex>& v = vertices;
        const float d = 1.73f * static_cast<float>(seed);
        const Vec3 core_base{1.0f, 0.96f, 0.74f}, core_mid{1.0f, 0.84f, 0.34f}, core_tip{1.0f, 0.58f, 0.14f};
        const Vec3 side_base{1.0f, 0.82f, 0.32f}, side_mid{1.0f, 0.58f, 0.12f}, side_tip{0.96f, 0.3f, 0.04f};
        const Vec3 lick_base{0.98f, 0.54f, 0.12f}, lick_mid{0.92f, 0.32f, 0.05f}, lick_tip{0.76f, 0.12f, 0.02f};
        // The core.
        write_tongue(v, base,
                         {Vec3{}, Vec3{0.032f * size * sin_f(9.5f * time + d), 0.0f, 0.032f * size * cos_f(8.5f * time + d)},
                          kCoreTongueSides, 0.068f * size, (0.48f + 0.1f * sin_f(13.0f * time + d)) * size,
                          1.4f * time + d, core_base, core_mid, core_tip});
        // Two side tongues circling opposite each other.
        const float side_u[kSideTongues] = {d + 2.2f * time, d + kPi + 2.7f * time};
        const float side_h[kSideTongues] = {(0.38f + 0.09f * cos_f(15.0f * time + d)) * size,
                                            (0.38f + 0.09f * cos_f(15.0f * time + d + 2.1f)) * size};
        for (int k = 0; k < kSideTongues; ++k) {
            const float u = side_u[k];
            float su = 0.0f, cu = 0.0f, sl = 0.0f, cl = 0.0f;
            sincos_pair_f(u, u + 0.6f, su, cu, sl, cl);
            write_tongue(v, base,
                             {Vec3{cu, 0.0f, su} * (0.038f * size), Vec3{cl, 0.0f, sl} * (0.055f * size), kSideTongueSides,
                              0.052f * size, side_h[k], u, side_base, side_mid, side_tip});
        }
        // Three licks round the rim.
        for (int k = 0; k < kLickTongues; ++k) {
            const float kf = static_cast<float>(k);
            const float e = 1.3f * d + kTwoPi * kf / 3.0f - 1.8f * time;
            float se = 0.0f, ce = 0.0f;
            sincos_f(e, se, ce);
            const Vec3 lean{size * (ce * (0.065f + 0.025f * sin_f(11.0f * time + kf))), 0.0f,
                            size * (se * (0.065f + 0.025f * cos_f(11.0f * time + kf)))};
            write_tongue(v, base,
                             {Vec3{ce, 0.0f, se} * (0.062f * size), lean, kLickTongueSides, 0.042f * size,
                              (0.28f + 0.09f * sin_f(17.5f * time + d + 2.4f * kf)) * size, e + 0.4f, lick_base,
                              lick_mid, lick_tip});
        }
        grow_open_bounds(first);
    }
    dynamic_scope_depth = std::max(dynamic_scope_depth - 1, 0);
}

}  // namespace tw
