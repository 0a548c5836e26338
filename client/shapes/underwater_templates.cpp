// The giant kelp stalk and the reef fish templates (see underwater_templates.h).
#include "client/shapes/underwater_templates.h"

#include "shared/base/float_math.h"

#include <cmath>

namespace tw {
namespace {

// The kelp has 6 holdfast, 60 stalk and 64 blade triangles, so 130 * 3 = 390 vertices fit in 420.
// The fish's 18 triangles need 54 of 60. Indices number the same as vertices.
constexpr size_t kKelpReserve = 420;
constexpr size_t kFishReserve = 60;
constexpr int kHoldfastSides = 6;
constexpr int kStalkSegments = 6;
constexpr int kStalkSides = 5;
constexpr int kKelpBlades = 8;
// In radians, about 137.5 degrees, so successive blades point well apart round the stalk: 0,
// 137.5, 275, then 52.5.
constexpr float kKelpBladeTurn = 2.39996f;

float uw_lerp(float a, float b, float t) { return a + (b - a) * t; }
Vec3 uw_lerp3(const Vec3& a, const Vec3& b, float t) { return {uw_lerp(a.x, b.x, t), uw_lerp(a.y, b.y, t), uw_lerp(a.z, b.z, t)}; }

// A triangle whose local positions are its own corners.
void uw_tri(UnderwaterSubmeshTemplate& t, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& ca,
            const Vec3& cb, const Vec3& cc, float ma, float mb, float mc) {
    UnderwaterAssetLibrary::push_tri_idx(t, a, b, c, ca, cb, cc, ma, mb, mc, a, b, c);
}

// The stalk's centre line and radius at height fraction t.
Vec3 kelp_centre(float t) {
    // The line winds 1.3 turns from bottom to top. Its sideways offset grows with t from 0 to
    // 0.055, so the stalk starts exactly at the origin, and y equals t, which makes it one unit
    // tall.
    const float a = 2.6f * kPi * t;
    return {0.055f * t * sin_f(a), t, 0.055f * t * cos_f(a)};
}
// A point on the stalk's surface. The ring lies level instead of square to the leaning centre
// line, and its radius tapers from 0.068 to 0.026.
Vec3 kelp_ring(float t, float theta) {
    const float r = uw_lerp(0.068f, 0.026f, t);
    return kelp_centre(t) + Vec3{r * cos_f(theta), 0.0f, r * sin_f(theta)};
}

const Vec3 kKelpRim{0.18f, 0.15f, 0.09f};
const Vec3 kKelpDark{0.22f, 0.24f, 0.09f};
const Vec3 kKelpLight{0.46f, 0.42f, 0.14f};
const Vec3 kKelpBladder{0.56f, 0.46f, 0.15f};

void kelp_holdfast(UnderwaterSubmeshTemplate& t) {
    const Vec3 apex{0.0f, 0.055f, 0.0f};
    for (int k = 0; k < kHoldfastSides; ++k) {
        // The modulo brings the last side back to angle 0, so its end corner is computed from the
        // same number as the first side's start and the rim closes without a crack.
        const float a0 = static_cast<float>(k) * kPi / 3.0f, a1 = static_cast<float>((k + 1) % kHoldfastSides) * kPi / 3.0f;
        const Vec3 r0{0.28f * cos_f(a0), 0.0f, 0.28f * sin_f(a0)};
        const Vec3 r1{0.28f * cos_f(a1), 0.0f, 0.28f * sin_f(a1)};
        // These material values are written out whole, not built from kKelpMaterialBase, so a
        // change to that base has to be made here as well.
        uw_tri(t, r0, r1, apex, kKelpRim, kKelpRim, kKelpDark, 612.42f, 612.42f, 612.58f);
    }
}

// Six segments of five sides, two triangles to a side. Colour and material are taken by height, so
// they run on smoothly from one segment to the next.
void kelp_stalk(UnderwaterSubmeshTemplate& t) {
    for (int i = 0; i < kStalkSegments; ++i) {
        // The upper fraction of one segment is the same division as the lower fraction of the
        // next, so neighbouring rings coincide exactly.
        const float t0 = static_cast<float>(i) / kStalkSegments, t1 = static_cast<float>(i + 1) / kStalkSegments;
        const Vec3 c0 = uw_lerp3(kKelpDark, kKelpLight, t0), c1 = uw_lerp3(kKelpDark, kKelpLight, t1);
        const float m0 = kKelpMaterialBase + uw_lerp(0.48f, 0.96f, t0);
        const float m1 = kKelpMaterialBase + uw_lerp(0.48f, 0.96f, t1);
        for (int j = 1; j <= kStalkSides; ++j) {
            const float ta = kTwoPi * static_cast<float>(j - 1) / kStalkSides;
            const float tb = kTwoPi * static_cast<float>(j) / kStalkSides;
            // The corners of one side panel: e and g below, f and h above. The two triangles share
            // the diagonal from e to h.
            const Vec3 e = kelp_ring(t0, ta), g = kelp_ring(t0, tb), f = kelp_ring(t1, ta), h = kelp_ring(t1, tb);
            uw_tri(t, e, g, h, c0, c0, c1, m0, m0, m1);
            uw_tri(t, e, h, f, c0, c1, c1, m0, m1, m1);
        }
    }
}

// One float bladder with the blade growing from its tip T. Blade length follows a sine over m:
// about 0.74 at the lowest blade, near 1.08 around the middle and about 0.81 at the top.
void kelp_blade(UnderwaterSubmeshTemplate& t, int i) {
    // Runs from 0 to 1 over blades 0 to 7. The 7 is kKelpBlades less one and must change with it,
    // or the top blade's heights and colours go past their ends.
    const float m = static_cast<float>(i) / 7.0f;
    const float y0 = 0.16f + 0.81f * m;
    const Vec3 C = kelp_centre(y0);
    const float phi = kKelpBladeTurn * static_cast<float>(i);
    // u points level away from the stalk and s is u turned a quarter circle in the same plane;
    // both have length one, so the factors below are distances.
    const Vec3 u{cos_f(phi), 0.0f, sin_f(phi)}, s{-sin_f(phi), 0.0f, cos_f(phi)};
    // The float bladder.
    const float mb = kKelpMaterialBase + uw_lerp(0.68f, 0.98f, m);
    const Vec3 Q = C + u * 0.035f;
    const Vec3 E = C + u * 0.095f + Vec3{0.0f, 0.032f, 0.0f};
    const Vec3 G = C + u * 0.095f + s * 0.034f, F = C + u * 0.095f - s * 0.034f;
    const Vec3 T = C + u * 0.165f + Vec3{0.0f, 0.014f, 0.0f};
    uw_tri(t, Q, G, E, kKelpLight, kKelpBladder, kKelpBladder, mb, mb, mb);
    uw_tri(t, Q, E, F, kKelpLight, kKelpBladder, kKelpBladder, mb, mb, mb);
    uw_tri(t, G, T, E, kKelpBladder, kKelpBladder, kKelpBladder, mb, mb, mb);
    uw_tri(t, E, T, F, kKelpBladder, kKelpBladder, kKelpBladder, mb, mb, mb);
    // The blade.
    const float d = uw_lerp(0.68f, 1.08f, sin_f(0.85f * kPi * m + 0.15f));
    const float w = uw_lerp(0.14f, 0.22f, m);
    // Blade 5 has m = 0.714 and still droops, so just the top two blades, 6 and 7, lift their
    // tips.
    const float Y = m > 0.72f ? 0.035f : -0.045f;
    const float Z = (i % 2) != 0 ? 0.08f : -0.08f;
    const Vec3 H1 = T + s * (0.32f * w), H2 = T - s * (0.32f * w);
    const Vec3 M = T + u * (0.52f * d);
    const float yM = T.y + 0.45f * Y;
    // One edge is raised by 0.018 and the other lowered by 0.014, which tilts the blade across its
    // width.
    const Vec3 L1 = Vec3{M.x, yM + 0.018f, M.z} + s * w, L2 = Vec3{M.x, yM - 0.014f, M.z} - s * w;
    const Vec3 K = T + u * d + s * Z + Vec3{0.0f, Y, 0.0f};
    const Vec3 N{M.x, yM + 0.026f, M.z};
    const Vec3 green{0.18f, 0.29f, 0.11f}, ripen{0.34f, 0.19f, 0.05f};
    const Vec3 cb = green + ripen * (0.75f * m);
    // The limit matters just for the top blade, where 0.85 + 0.22 = 1.07 is cut to 1; blade 6
    // reaches about 0.95.
    const Vec3 ct = green + ripen * std::fmin(0.85f * m + 0.22f, 1.0f);
    const float base = kKelpMaterialBase + uw_lerp(0.62f, 0.96f, m);
    const float outer = kKelpMaterialBase + uw_lerp(0.74f, 1.0f, m);
    uw_tri(t, H1, H2, L2, cb, cb, ct, base, base, outer);
    uw_tri(t, H1, L2, L1, cb, ct, ct, base, outer, outer);
    uw_tri(t, L1, L2, K, ct, ct, ct, outer, outer, outer);
    // A narrow extra triangle along the middle; its point N lies above both edges, so it stands
    // out as a rib.
    uw_tri(t, T, N, K, kKelpBladder, ct, ct, base, outer, outer);
}

}  // namespace

void UnderwaterAssetLibrary::push_tri_idx(UnderwaterSubmeshTemplate& t, const Vec3& p0, const Vec3& p1,
                                          const Vec3& p2, const Vec3& c0, const Vec3& c1, const Vec3& c2, float m0,
                                          float m1, float m2, const Vec3& l0, const Vec3& l1, const Vec3& l2) {
    // The order of the corners decides which way this points, and its length is twice the
    // triangle's area.
    const Vec3 c = cross(p1 - p0, p2 - p0);
    const float len = length(c);
    const Vec3 n = len > 1e-6f ? c / len : Vec3{0.0f, 1.0f, 0.0f};
    // Taken before the three vertices are pushed, so it is the number of the first of them.
    const uint32_t v = static_cast<uint32_t>(t.verts.size());
    const Vec3* ps[3] = {&p0, &p1, &p2};
    const Vec3* cs[3] = {&c0, &c1, &c2};
    const Vec3* ls[3] = {&l0, &l1, &l2};
    const float ms[3] = {m0, m1, m2};
    for (int k = 0; k < 3; ++k) {
        GpuVertex g{};
        g.pos[0] = ps[k]->x, g.pos[1] = ps[k]->y, g.pos[2] = ps[k]->z;
        g.normal[0] = n.x, g.normal[1] = n.y, g.normal[2] = n.z;
        // The material value travels in the fourth colour component, not in a field of its own.
        g.col[0] = cs[k]->x, g.col[1] = cs[k]->y, g.col[2] = cs[k]->z, g.col[3] = ms[k];
        g.local_pos[0] = ls[k]->x, g.local_pos[1] = ls[k]->y, g.local_pos[2] = ls[k]->z;
        t.verts.push_back(g);
    }
    t.indices.push_back(v);
    t.indices.push_back(v + 1);
    t.indices.push_back(v + 2);
}

UnderwaterSubmeshTemplate UnderwaterAssetLibrary::build_giant_kelp_stalk_template() {
    UnderwaterSubmeshTemplate t;
    t.verts.reserve(kKelpReserve);
    t.indices.reserve(kKelpReserve);
    kelp_holdfast(t);
    kelp_stalk(t);
    for (int i = 0; i < kKelpBlades; ++i) kelp_blade(t, i);
    return t;
}

UnderwaterSubmeshTemplate UnderwaterAssetLibrary::build_reef_fish_template() {
    UnderwaterSubmeshTemplate t;
    t.verts.reserve(kFishReserve);
    t.indices.reserve(kFishReserve);
    // N is the nose, B the tail root, and U, D, L and R the ring between them. From the nose at
    // -0.52 to the tail tips at 0.52 the fish measures 1.04.
    const Vec3 N{0, 0, -0.52f}, U{0, 0.16f, -0.08f}, D{0, -0.14f, -0.06f}, L{-0.075f, 0, -0.1f}, R{0.075f, 0, -0.1f};
    const Vec3 B{0, 0, 0.28f}, F1{0, 0.28f, 0.1f}, F2{0, 0.06f, 0.18f}, V1{0, -0.23f, 0.09f}, V2{0, -0.05f, 0.17f};
    const Vec3 T1{0, 0.21f, 0.52f}, T2{0, 0, 0.39f}, T3{0, -0.21f, 0.52f}, P{0.018f, 0, 0.29f};
    const Vec3 bl{0.14f, 0.46f, 0.58f}, si{0.72f, 0.78f, 0.82f}, ye{0.82f, 0.66f, 0.22f};
    const float body = kFishBodyMaterial, fin = kFishFinMaterial;
    // The body.
    uw_tri(t, N, L, U, si, si, bl, body, body, body);
    // Four triangles join the nose to the ring, and four more join the ring to B, where the colour
    // turns yellow.
    uw_tri(t, N, U, R, si, bl, si, body, body, body);
    uw_tri(t, N, D, L, si, si, si, body, body, body);
    uw_tri(t, N, R, D, si, si, si, body, body, body);
    uw_tri(t, L, B, U, si, ye, bl, body, body, body);
    uw_tri(t, U, B, R, bl, ye, si, body, body, body);
    uw_tri(t, D, B, L, si, ye, si, body, body, body);
    uw_tri(t, R, B, D, si, ye, si, body, body, body);
    // The fins, each with both windings.
    uw_tri(t, U, F1, F2, bl, ye, ye, fin, fin, fin);
    uw_tri(t, U, F2, F1, bl, ye, ye, fin, fin, fin);
    uw_tri(t, D, V1, V2, si, ye, ye, fin, fin, fin);
    uw_tri(t, D, V2, V1, si, ye, ye, fin, fin, fin);
    uw_tri(t, B, T1, T2, ye, ye, si, fin, fin, fin);
    // Swapping two corners for the reverse side means swapping their colours too; here T1 and T2
    // differ, so the colour order changes with them.
    uw_tri(t, B, T2, T1, ye, si, ye, fin, fin, fin);
    uw_tri(t, B, T2, T3, ye, si, ye, fin, fin, fin);
    uw_tri(t, B, T3, T2, ye, ye, si, fin, fin, fin);
    uw_tri(t, P, T1, T3, ye, ye, ye, fin, fin, fin);
    uw_tri(t, P, T3, T1, ye, ye, ye, fin, fin, fin);
    return t;
}

void UnderwaterAssetLibrary::build() {
    // Rebuilding would replace the templates with new ones whose gpu_first_index and
    // gpu_index_count are 0, losing what build_template_meshes wrote into them.
    if (built) return;
    kelp = build_giant_kelp_stalk_template();
    fish = build_reef_fish_template();
    built = true;
}

}  // namespace tw
