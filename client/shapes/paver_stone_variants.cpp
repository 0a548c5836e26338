// The paving-stone variant meshes (see paver_stone_variants.h).
#include "client/shapes/paver_stone_variants.h"

#include "client/shapes/rock_noise.h"
#include "shared/base/hashing.h"
#include "shared/base/math.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tw {
namespace {

// Builds one paving stone as a flat-shaded triangle list from a variant number and two shape
// factors. The variant is hashed into a state from which numbered draws and a noise seed come, so
// equal arguments give the same mesh. Four top corners, eight rim points and four skirt corners
// are placed first. Triangles between them then go into a fixed array with shading and cavity
// values per corner, and a last loop turns that array into vertices with face normals and colours.
// Draws are taken in sequence, so adding or moving one changes the values of those after it.
constexpr uint64_t kPaverFnvPrime = 0x100000001B3ull;
constexpr uint64_t kPaverFnvBasis = 0xCBF29CE484222325ull;
constexpr uint64_t kPaverVariantSalt = 0x051A7E00ull;
constexpr uint64_t kPaverMixConstant = 0x9E3779B97F4A9F3Eull;
constexpr uint32_t kPaverNoiseSeedModulus = 999999u;
constexpr int kPaverFirstFreeDraw = 5;
// The exact need of a cracked stone: 4 top triangles, 8 sides, 4 corners, 8 skirts and 4 skirt
// corners make 28. An uncracked top has 2, giving 26. Any added face needs a larger value here.
constexpr size_t kPaverMaxTriangles = 28;

// The variant's numbered random draws: splitmix64's two multiply steps over
// the state h + n·G, without the closing shift (which the 24-bit fractions
// never see, but the noise seed's low bit does).
struct PaverDraws {
    uint64_t h = 0;
    uint64_t k = kPaverFirstFreeDraw;
    // Depends only on h and n, so a numbered draw can be read at any time without disturbing the
    // sequence that next() walks.
    uint64_t raw(uint64_t n) const {
        uint64_t x = h + n * detail::kSplitmix64Gamma;
        x = (x ^ (x >> 30)) * detail::kSplitmix64Mul1;
        return (x ^ (x >> 27)) * detail::kSplitmix64Mul2;
    }
    // Keeps the top 24 bits, which a float holds exactly, so the result runs from 0 to just below
    // 1.
    static float fraction(uint64_t x) { return static_cast<float>(x >> 40) / 16777216.0f; }
    float at(uint64_t n) const { return fraction(raw(n)); }
    float next() { return at(k++); }
};

struct PaverRawTri {
    Vec3 p[3];
    float a[3];  // shading: the vertex alphas
    float b[3];  // cavity: brightens the colour, kept in the local position
};

struct PaverShade {
    float a0, a1, a2, b0, b1, b2;
};

// Appends at n and advances it; once the array is full, further triangles are silently dropped.
void paver_push(std::array<PaverRawTri, kPaverMaxTriangles>& tris, size_t& n, const Vec3& p0, const Vec3& p1,
                const Vec3& p2, const PaverShade& s) {
    if (n >= tris.size()) return;
    tris[n++] = PaverRawTri{{p0, p1, p2}, {s.a0, s.a1, s.a2}, {s.b0, s.b1, s.b2}};
}

}  // namespace

// Draw 1 seeds the noise, 2 and 3 size the stone, 5 to 12 jitter the top corners, 13 to 15 set the
// three small chamfers, and 16 skews the crack from variant 5 on.
void RoadPaverMeshLibrary::build_single_variant(uint8_t variant, float jitter_scale, float sink_scale,
                                                WorldKitLodSubMesh& out) {
    out.verts.clear();
    out.indices.clear();
    // NaN is caught first because std::clamp would pass it through and spoil every position.
    const float js = std::isnan(jitter_scale) ? 1.0f : std::clamp(jitter_scale, kPaverShapeMin, kPaverShapeMax);
    const float ss = std::isnan(sink_scale) ? 1.0f : std::clamp(sink_scale, kPaverShapeMin, kPaverShapeMax);
    const float vf = static_cast<float>(variant);
    // 1. The variant's draws and noise.
    PaverDraws rng;
    // The salt's low byte is zero, so the OR keeps all 256 variant values distinct.
    const uint64_t h0 = ((static_cast<uint64_t>(variant) | kPaverVariantSalt) * kPaverFnvPrime) ^ kPaverFnvBasis;
    rng.h = h0 ^ (static_cast<uint64_t>(variant) * 137u + (h0 << 6) + (h0 >> 2) + kPaverMixConstant);
    const uint64_t d1 = rng.raw(1);
    // The XOR with bit 63 does to the upper half what the left-out closing shift would: only its
    // lowest bit changes. The seed ends up in 1..999999, never 0.
    const uint32_t noise_seed = static_cast<uint32_t>((d1 >> 32) ^ (d1 >> 63)) % kPaverNoiseSeedModulus + 1u;
    const procgen::ProcRockNoise3D noise(noise_seed);
    // Irregularity grows with the variant: at a scale of 1, variant 0 gets 0.35 and variant 7 gets
    // 1.0. The rim height below falls from 0.019 to 0.015 over the same span.
    const float o = (vf / 7.0f * 0.65f + 0.35f) * js;
    const float yr = 0.019f - (vf / 7.0f) * ss * 0.004f;
    const float X = 0.305f * (1.0f + 0.04f * (2.0f * rng.at(2) - 1.0f));
    const float Z = 0.238f * (1.0f + 0.04f * (2.0f * rng.at(3) - 1.0f));
    const int strong = variant % 4;
    // 2. The top face: noise, the dipped corner, jitter.
    std::array<Vec3, 4> T = {Vec3{-0.56f * X, 0.032f, 0.56f * Z}, Vec3{0.56f * X, 0.032f, 0.56f * Z},
                             Vec3{0.56f * X, 0.032f, -0.56f * Z}, Vec3{-0.56f * X, 0.032f, -0.56f * Z}};
    for (int k = 0; k < 4; ++k) {
        Vec3& c = T[static_cast<size_t>(k)];
        // Sampled before the corner is jittered, so the jitter doesn't feed back into the height.
        // Adding vf to x gives each variant its own stretch of noise, and dividing by 1.75, the
        // sum of the three weights, keeps the octave sum in the range of one.
        const Vec3 q{5.2f * c.x + vf, 5.2f * c.y, 5.2f * c.z};
        const float g1 = noise.eval(q.x, q.y, q.z);
        const float g2 = noise.eval(q.x * 2.1f, q.y * 2.1f, q.z * 2.1f);
        const float g3 = noise.eval(q.x * 4.41f, q.y * 4.41f, q.z * 4.41f);
        c.y += (g1 + 0.5f * g2 + 0.25f * g3) / 1.75f * 0.0055f;
        if (k == strong) c.y -= 0.007f * o;
        c.x += 0.014f * o * (2.0f * rng.next() - 1.0f);
        c.z += 0.014f * o * (2.0f * rng.next() - 1.0f);
    }
    // 3. The chamfers: strong at one corner, small draws at the others.
    std::array<float, 4> ch{};
    // The strong corner takes no draw, so next() advances three times here whatever the variant.
    for (int k = 0; k < 4; ++k) ch[static_cast<size_t>(k)] = k == strong ? 0.14f * o : 0.04f * o * rng.next();
    const float c0 = ch[0], c1 = ch[1], c2 = ch[2], c3 = ch[3];
    // Two rim points per side, in the same turning order as T: R[2k] and R[2k+1] lie below the
    // edge from T[k] to T[k+1]. Each chamfer pulls in and lowers the pair R[2k+1], R[2k+2] around
    // one corner; c0, for example, moves R[1] and R[2].
    const Vec3 R[8] = {
        {-0.68f * X * (1 - 0.85f * c3), yr - 0.022f * c3, 0.96f * Z * (1 - 0.85f * c3)},
        {0.68f * X * (1 - c0), yr - 0.025f * c0, 0.96f * Z * (1 - c0)},
        {0.96f * X * (1 - 0.85f * c0), yr - 0.022f * c0, 0.66f * Z * (1 - 0.85f * c0)},
        {0.96f * X * (1 - c1), yr - 0.025f * c1, -0.66f * Z * (1 - c1)},
        {0.68f * X * (1 - 0.85f * c1), yr - 0.022f * c1, -0.96f * Z * (1 - 0.85f * c1)},
        {-0.68f * X * (1 - c2), yr - 0.025f * c2, -0.96f * Z * (1 - c2)},
        {-0.96f * X * (1 - 0.85f * c2), yr - 0.022f * c2, -0.66f * Z * (1 - 0.85f * c2)},
        {-0.96f * X * (1 - c3), yr - 0.025f * c3, 0.66f * Z * (1 - c3)},
    };
    const Vec3 S[4] = {{-1.03f * X, -0.054f, 1.03f * Z}, {1.03f * X, -0.054f, 1.03f * Z},
                       {1.03f * X, -0.054f, -1.03f * Z}, {-1.03f * X, -0.054f, -1.03f * Z}};
    // 4. The triangles in order.
    std::array<PaverRawTri, kPaverMaxTriangles> tris{};
    size_t n = 0;
    if (variant < kFirstCrackedPaverVariant) {
        const PaverShade top{0.98f, 0.98f, 0.98f, 0.55f, 0.55f, 0.55f};
        paver_push(tris, n, T[0], T[1], T[2], top);
        paver_push(tris, n, T[0], T[2], T[3], top);
    } else {
        // The crack's ends shift by up to 0.045 in opposite directions, so it runs slantwise. They
        // sit near 0.023 against about 0.032 for the corners, which folds the top into a shallow
        // groove.
        const float N = 0.09f * rng.next() - 0.045f;
        const Vec3 Q1{N, 0.0235f, 0.55f * Z}, Q2{-N, 0.023f, -0.55f * Z};
        paver_push(tris, n, T[0], Q1, Q2, {0.98f, 0.56f, 0.56f, 0.55f, 0.85f, 0.85f});
        paver_push(tris, n, T[0], Q2, T[3], {0.98f, 0.56f, 0.98f, 0.55f, 0.85f, 0.55f});
        paver_push(tris, n, Q1, T[1], T[2], {0.56f, 0.98f, 0.98f, 0.85f, 0.55f, 0.55f});
        paver_push(tris, n, Q1, T[2], Q2, {0.56f, 0.98f, 0.56f, 0.85f, 0.55f, 0.85f});
    }
    const PaverShade side_a{0.96f, 0.88f, 0.88f, 0.92f, 0.78f, 0.78f}, side_b{0.96f, 0.88f, 0.96f, 0.92f, 0.78f, 0.92f};
    for (int k = 0; k < 4; ++k) {
        const Vec3& t0 = T[static_cast<size_t>(k)];
        const Vec3& t1 = T[static_cast<size_t>((k + 1) % 4)];
        paver_push(tris, n, t0, R[2 * k], R[2 * k + 1], side_a);
        paver_push(tris, n, t0, R[2 * k + 1], t1, side_b);
    }
    // Fills the gap between neighbouring sides; the modulo joins the last rim point, R[7], back to
    // R[0].
    const PaverShade corner{0.95f, 0.86f, 0.86f, 0.95f, 0.82f, 0.82f};
    for (int k = 0; k < 4; ++k)
        paver_push(tris, n, T[static_cast<size_t>((k + 1) % 4)], R[2 * k + 1], R[(2 * k + 2) % 8], corner);
    const PaverShade skirt_a{0.84f, 0.36f, 0.36f, 0.45f, 0.12f, 0.12f}, skirt_b{0.84f, 0.36f, 0.84f, 0.45f, 0.12f, 0.45f};
    // The skirt spreads from the rim down to y = -0.054, and its low alphas darken towards the
    // foot.
    for (int k = 0; k < 4; ++k) {
        paver_push(tris, n, R[2 * k], S[k], S[(k + 1) % 4], skirt_a);
        paver_push(tris, n, R[2 * k], S[(k + 1) % 4], R[2 * k + 1], skirt_b);
    }
    const PaverShade skirt_corner{0.82f, 0.34f, 0.82f, 0.5f, 0.12f, 0.5f};
    for (int k = 0; k < 4; ++k) paver_push(tris, n, R[2 * k + 1], S[(k + 1) % 4], R[(2 * k + 2) % 8], skirt_corner);
    // 5. The output: degenerate triangles dropped, three vertices each.
    const Vec3 base{0.34f + 0.016f * static_cast<float>(variant % 3), 0.326f + 0.014f * static_cast<float>(variant % 2),
                    0.302f + 0.015f * static_cast<float>((variant + 1) % 3)};
    const Vec3 cavity_tint = base * 0.14f + Vec3{0.026f, 0.024f, 0.02f};
    out.verts.reserve(n * 3);
    out.indices.reserve(n * 3);
    for (size_t t = 0; t < n; ++t) {
        const PaverRawTri& r = tris[t];
        const Vec3 c = cross(r.p[1] - r.p[0], r.p[2] - r.p[0]);
        const float len = length(c);
        // The cross product's length is twice the triangle's area. Slivers up to 1e-7 are dropped,
        // and those up to 1e-6 get an upward normal instead of one from a tiny division.
        if (len <= 1e-7f) continue;
        const Vec3 nrm = len > 1e-6f ? c / len : Vec3{0.0f, 1.0f, 0.0f};
        for (int k = 0; k < 3; ++k) {
            WorldKitVert v;
            v.pos[0] = r.p[k].x, v.pos[1] = r.p[k].y, v.pos[2] = r.p[k].z;
            v.normal[0] = nrm.x, v.normal[1] = nrm.y, v.normal[2] = nrm.z;
            // For variant 0 the red base is 0.34 and its tint 0.0736, so a cavity value of 0.85
            // gives 0.34 + 0.0736 × 0.425, about 0.371.
            const Vec3 col = base + cavity_tint * (0.5f * r.b[k]);
            v.rgba[0] = col.x, v.rgba[1] = col.y, v.rgba[2] = col.z, v.rgba[3] = r.a[k];
            v.mat_kind = kPaverStoneMaterialKind;
            v.mat_aux = 0;
            v.local_pos[0] = r.b[k], v.local_pos[1] = 0.0f, v.local_pos[2] = 0.72f;
            v.has_local_pos = 1;
            // The index is read before the vertex is pushed, so numbering stays gapless even after
            // a dropped triangle.
            out.indices.push_back(static_cast<uint32_t>(out.verts.size()));
            out.verts.push_back(v);
        }
    }
}

}  // namespace tw
