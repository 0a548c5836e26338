// The masonry stone generator and bank (see masonry_stones.h).
#include "client/shapes/masonry_stones.h"

#include "shared/base/float_math.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tw::procgen {
namespace {

using proc_rock_detail::NeighborLists;
using proc_rock_detail::WeldedRock;

// These constants feed the seeds of the generator and the bank, so changing one changes the stones
// that come out for the same seed.
constexpr uint64_t kStoneFnvPrime = 0x100000001b3ull;
constexpr uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr uint64_t kGolden64 = 0x9e3779b97f4a7c15ull;
constexpr uint64_t kKindSalt = 0x41534e8346008d8aull;
constexpr uint64_t kBankKindMul = 0x1f00000034adull;
constexpr uint64_t kBankVariantMul = 0x9e3779b9ull;
constexpr uint32_t kNoiseSeedRange = 1000000u;
// Cells along x, y and z. The hull they give has 194 surface points and 384 triangles.
constexpr int kHullCells[3] = {6, 5, 6};
constexpr int kCragLevels = 3;
constexpr int kCragPlanes = 18;
constexpr float kDegrees = 3.14159265f / 180.0f;
// The taper value at which rough blocks and cobbles are left untapered.
constexpr float kNoTaper = 0.82f;

// Eases from 0 to 1 with flat ends. It expects u within 0 to 1, which the callers ensure by
// clamping.
float masonry_smooth01(float u) { return u * u * (3.0f - 2.0f * u); }

// Unit vector, or zero at or below 1e-6.
Vec3 masonry_unit(const Vec3& v) {
    const float len = std::sqrt(dot(v, v));
    return len > 1e-6f ? v / len : Vec3{};
}

float noise_at(const ProcRockNoise3D& n, const Vec3& q) { return n.eval(q.x, q.y, q.z); }

// Three octaves of the noise, weighted and normalised by the weights.
float masonry_fbm(const ProcRockNoise3D& n, const Vec3& q, const float f[3], const float w[3]) {
    // Dividing by the weight sum keeps the result in the range of a single octave, so the factors
    // at the call sites set the relief's height.
    return (w[0] * noise_at(n, q * f[0]) + w[1] * noise_at(n, q * f[1]) + w[2] * noise_at(n, q * f[2])) /
           (w[0] + w[1] + w[2]);
}

// The lattice coordinate of index t along an axis of n cells.
float hull_coordinate(int t, int n, float d, bool single_inner) {
    // The outermost inner points sit a chamfer's width inside the faces and the rest are spaced
    // evenly. With n = 6 and d = 0.2 the coordinates are -1, -0.8, -0.4, 0, 0.4, 0.8 and 1.
    if (t == 0) return -1.0f;
    if (t == n) return 1.0f;
    // With two cells the lone inner point belongs in the middle; the next test would put it at -(1
    // - d).
    if (single_inner) return 0.0f;
    if (t == 1) return -(1.0f - d);
    if (t == n - 1) return 1.0f - d;
    return -(1.0f - d) + 2.0f * (1.0f - d) * static_cast<float>(t - 1) / static_cast<float>(n - 2);
}

// Which boundary planes a lattice index lies on, and the inward pull of an
// edge (two planes) or corner (three).
float hull_pulled(float c, bool on_boundary, int planes, float d) {
    // Points on a single plane stay put, so the faces remain flat while their borders are drawn
    // in. With d = 0.2 an edge coordinate of 1 becomes 0.932 and a corner one 0.892.
    if (!on_boundary || planes < 2) return c;
    const float pull = (planes == 2 ? 0.34f : 0.54f) * d;
    return c > 0.0f ? c - pull : c + pull;
}

// Per kind: the hull's chamfer, the cleavage cuts and the crease angle.
struct MasonryRecipe {
    // The distance passed to the hull builder, derived from the caller's chamfer and held to a
    // range per kind.
    float hull_chamfer;
    int cuts;
    // The range of the cut's depth, as a fraction of the stone's extent along the cut's normal.
    // Lower values cut deeper.
    float cut_lo, cut_hi;
    float crease_deg;
};

// A dressed block has the fewest and shallowest cuts, a rough block the most. For a chamfer of
// 0.14 the dressed hull gets about 0.1.
MasonryRecipe masonry_recipe(MasonryStoneKind kind, float v) {
    switch (kind) {
        case MasonryStoneKind::DressedBlock: return {std::clamp(0.72f * v, 0.05f, 0.24f), 6, 0.87f, 0.95f, 30.0f};
        case MasonryStoneKind::RoughBlock: return {std::clamp(0.88f * v, 0.06f, 0.28f), 8, 0.82f, 0.92f, 31.5f};
        case MasonryStoneKind::Cobble: return {std::clamp(std::max(1.15f * v, 0.2f), 0.14f, 0.34f), 7, 0.8f, 0.9f, 33.0f};
        // Crags are built from a sphere and fractured elsewhere, so only the crease angle matters
        // for them.
        default: return {0.0f, 0, 0.0f, 0.0f, 32.0f};
    }
}

// Step 3: the kind's shaping along each vertex's direction from the centre.
void shape_stone(WeldedRock& r, MasonryStoneKind kind, const ProcRockNoise3D& noise) {
    static constexpr float kOctaves[3] = {1.0f, 2.0f, 4.0f};
    static constexpr float kRoughOctaves[3] = {1.0f, 2.1f, 4.4099994f};
    static constexpr float kToolWeights[3] = {1.0f, 0.5f, 0.25f};
    static constexpr float kRoundWeights[3] = {1.0f, 0.48f, 0.2304f};
    for (size_t i = 0; i < r.positions.size(); ++i) {
        Vec3& p = r.positions[i];
        const float w = r.facet_weight[i];
        // Taken before the vertex moves, so the whole relief below is a shift along one fixed
        // direction.
        Vec3 dir = masonry_unit(p);
        float a = 0.0f;
        if (kind == MasonryStoneKind::DressedBlock) {
            // The largest coordinate tells how near the vertex is to the box's outer skin. Beyond
            // 0.92 the sine tool marks drop to 40 %.
            const float reach = std::max(std::fabs(p.x), std::max(std::fabs(p.y), std::fabs(p.z)));
            // Three reliefs are summed: tool marks, a slight swelling that fades out towards the
            // upright edges, and noise. The last factor reduces them on cut faces, to 48 % at full
            // facet weight.
            a = ((reach > 0.92f ? 0.4f : 1.0f) * sin_f(16.0f * p.x + 7.0f * p.y) * 0.0045f +
                 std::max(1.0f - 1.15f * std::min(std::fabs(p.x), std::fabs(p.z)), 0.0f) * 0.018f +
                 masonry_fbm(noise, {2.8f * p.x + 0.3f, 2.8f * p.y + 0.7f, 2.8f * p.z + 1.1f}, kOctaves, kToolWeights) * 0.022f) *
                (1.0f - 0.52f * w);
        } else if (kind == MasonryStoneKind::RoughBlock) {
            a = (sin_f(4.5f * p.x + 14.0f * p.y) * 0.0065f +
                 masonry_fbm(noise, {3.0f * p.x + 1.2f, 3.2f * p.y + 0.4f, 3.0f * p.z + 0.9f}, kRoughOctaves, kToolWeights) *
                     0.038f) *
                (1.0f - 0.45f * w);
        } else {
            // Cobbles take this branch, since the generator does not shape crags. A corner at
            // radius 1.6 moves in to about 1.40 and a point at radius 1 moves out to about 1.03.
            p += (dir * 1.08f - p) * 0.38f;  // pulled towards a sphere of radius 1.08
            dir = masonry_unit(p);
            a = masonry_fbm(noise, {2.5f * p.x + 0.5f, 2.5f * p.y + 1.3f, 2.5f * p.z + 0.8f}, kOctaves, kRoundWeights) * 0.044f;
        }
        p += dir * a;
    }
}

// Finishing step 2: the box −1..1 on each axis, then the kind's taper.
void box_and_taper(WeldedRock& r, MasonryStoneKind kind, float S) {
    // The bounds start inverted, so the first vertex replaces them.
    Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    for (const Vec3& p : r.positions) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    const auto axis = [](float a, float b, float& centre, float& scale) {
        centre = (a + b) * 0.5f;
        const float half = (b - a) * 0.5f;
        // A stone flat along an axis keeps its scale there instead of being divided by nearly
        // zero. A span from -0.8 to 1.2 gives centre 0.2 and scale 1.
        scale = half > 1e-5f ? 1.0f / half : 1.0f;
    };
    float cx, sx, cy, sy, cz, sz;
    axis(lo.x, hi.x, cx, sx);
    axis(lo.y, hi.y, cy, sy);
    axis(lo.z, hi.z, cz, sz);
    // The z taper is a fifth as strong as the x taper: S = 0.78 gives T = 0.956.
    const float T = 1.0f + 0.2f * (S - 1.0f);
    for (Vec3& p : r.positions) {
        // Normalised before tapering, so V runs from 0 at the foot to 1 at the top and the taper
        // acts the same on stones of any height. The clamp removes rounding beyond the box.
        p = {std::clamp((p.x - cx) * sx, -1.0f, 1.0f), std::clamp((p.y - cy) * sy, -1.0f, 1.0f),
             std::clamp((p.z - cz) * sz, -1.0f, 1.0f)};
        const float V = std::clamp((p.y + 1.0f) * 0.5f, 0.0f, 1.0f);
        if (kind == MasonryStoneKind::DressedBlock) {
            // The foot is scaled by S and the top keeps its full width.
            p.x *= S + (1.0f - S) * V;
            p.z *= T + (1.0f - T) * V;
        } else if (kind == MasonryStoneKind::Crag) {
            // A crag is the other way round: the foot stays full and the top is scaled. S = 0.84
            // gives 0.912 at the top.
            const float k = 1.0f + (S - 1.0f) * 0.55f * V;
            p.x *= k;
            p.z *= k;
        } else if (std::fabs(S - kNoTaper) > 0.001f) {
            p.x *= S + (1.0f - S) * V;
        }
    }
}

// Finishing step 3: per-vertex edge (convex or cut) and ambient occlusion
// (cavities, corners, downward faces).
void edge_and_cavity(const WeldedRock& r, const NeighborLists& nb, bool crag, std::vector<float>& edge,
                     std::vector<float>& ao) {
    const size_t n = r.positions.size();
    // Cavity is filled for the whole mesh before the second loop, which reads the neighbours'
    // values.
    std::vector<float> cavity(n, 0.0f);
    edge.assign(n, 0.0f);
    ao.assign(n, 1.0f);
    for (size_t i = 0; i < n; ++i) {
        float v = 0.0f;
        if (!nb[i].empty()) {
            for (uint32_t j : nb[i]) {
                const Vec3 d = r.positions[i] - r.positions[j];
                const float len = std::sqrt(dot(d, d));
                // The cosine between the normal and the direction from neighbour to vertex. The
                // mean is positive where the vertex stands proud and negative in a hollow.
                // Coincident points are skipped to avoid dividing by zero.
                if (len >= 1e-7f) v += dot(r.normals[i], d / len);
            }
            v /= static_cast<float>(nb[i].size());
        }
        // Cut faces count as worn even where they are flat. A mean of 0.2 gives 0.47, and a full
        // facet weight raises it to 0.82.
        edge[i] = std::clamp(std::max(v, 0.0f) * 2.35f + r.facet_weight[i] * 0.35f, 0.0f, 1.0f);
        cavity[i] = std::max(-v, 0.0f);
    }
    for (size_t i = 0; i < n; ++i) {
        float c = cavity[i];
        if (!nb[i].empty()) {
            float m = 0.0f;
            for (uint32_t j : nb[i]) m += cavity[j];
            // Mixing in the neighbours' mean softens the shading so that it does not jump from
            // vertex to vertex.
            c = c * 0.62f + m / static_cast<float>(nb[i].size()) * 0.38f;
        }
        const Vec3& p = r.positions[i];
        float corner = 1.0f;
        if (!crag) {
            // This relies on the box step having run, since it reads coordinates near 1 as the
            // stone's outer skin. At 0.92 u is 0.5 and the factor is 0.89; at 1 it is 0.78.
            const float u = std::clamp((std::max(std::fabs(p.x), std::max(std::fabs(p.y), std::fabs(p.z))) - 0.84f) / 0.16f, 0.0f, 1.0f);
            corner = 1.0f - 0.22f * masonry_smooth01(u);
        }
        const float ny = r.normals[i].y;
        // A face turned straight down loses 36 %, and one turned level or up loses nothing.
        const float down = ny < 0.0f ? 1.0f - 0.36f * std::min(-ny, 1.0f) : 1.0f;
        // The floor of 0.16 keeps deep hollows from going fully black.
        ao[i] = std::clamp((1.0f - (crag ? 2.45f : 1.85f) * c) * corner * down, 0.16f, 1.0f);
    }
}

}  // namespace

namespace masonry_detail {

// Only surface points are made, and the faces share them along their borders, so the result is one
// closed, welded mesh. The later steps need that: they move vertices without opening seams.
WeldedRock build_chamfered_stone_hull(int nx_in, int ny_in, int nz_in, float chamfer) {
    const int n[3] = {std::clamp(nx_in, 2, 7), std::clamp(ny_in, 2, 7), std::clamp(nz_in, 2, 7)};
    // Taken from the requested counts: a request below 3 is clamped to two cells and has one inner
    // point.
    const bool single[3] = {nx_in < 3, ny_in < 3, nz_in < 3};
    const float d = std::clamp(chamfer, 0.03f, 0.42f);
    WeldedRock r;
    const auto slot = [&](int k, int j, int i) { return static_cast<size_t>((i * (n[1] + 1) + j) * (n[0] + 1) + k); };
    // Interior lattice points keep UINT32_MAX. The quads below address only points on a face,
    // which have a real index.
    std::vector<uint32_t> id(static_cast<size_t>((n[0] + 1) * (n[1] + 1) * (n[2] + 1)), UINT32_MAX);
    // 3. The surface points, z outermost, then y, then x.
    for (int i = 0; i <= n[2]; ++i)
        for (int j = 0; j <= n[1]; ++j)
            for (int k = 0; k <= n[0]; ++k) {
                const bool bx = k == 0 || k == n[0], by = j == 0 || j == n[1], bz = i == 0 || i == n[2];
                const int planes = (bx ? 1 : 0) + (by ? 1 : 0) + (bz ? 1 : 0);
                if (planes == 0) continue;
                const Vec3 p{hull_pulled(hull_coordinate(k, n[0], d, single[0]), bx, planes, d),
                             hull_pulled(hull_coordinate(j, n[1], d, single[1]), by, planes, d),
                             hull_pulled(hull_coordinate(i, n[2], d, single[2]), bz, planes, d)};
                // The index is recorded before the push, when the size still equals the new
                // point's position. Normals and facet weights grow in step with the positions.
                id[slot(k, j, i)] = static_cast<uint32_t>(r.positions.size());
                r.positions.push_back(p);
                r.normals.push_back(masonry_unit(p));
                r.facet_weight.push_back(0.0f);
            }
    // 4. Each face a grid of quads wound counter-clockwise from outside: a, b
    // step along the face's first axis, c, d along its second; the diagonal
    // runs a-d, the winding flips where (a, d, b) would face inwards.
    const auto quad = [&](uint32_t a, uint32_t b, uint32_t c, uint32_t dd, const Vec3& outward) {
        // The sign against the outward direction picks the winding, so one lambda serves opposite
        // sides of the hull.
        const Vec3 nrm = cross(r.positions[dd] - r.positions[a], r.positions[b] - r.positions[a]);
        if (dot(nrm, outward) >= 0.0f) r.indices.insert(r.indices.end(), {a, dd, b, a, c, dd});
        else r.indices.insert(r.indices.end(), {a, b, dd, a, dd, c});
    };
    // The faces at the two ends of y, followed by those of z and x.
    for (int i = 0; i < n[2]; ++i)
        for (int k = 0; k < n[0]; ++k)
            for (int side : {n[1], 0})
                quad(id[slot(k, side, i)], id[slot(k + 1, side, i)], id[slot(k, side, i + 1)], id[slot(k + 1, side, i + 1)],
                     {0.0f, side == 0 ? -1.0f : 1.0f, 0.0f});
    for (int j = 0; j < n[1]; ++j)
        for (int k = 0; k < n[0]; ++k)
            for (int side : {n[2], 0})
                quad(id[slot(k, j, side)], id[slot(k + 1, j, side)], id[slot(k, j + 1, side)], id[slot(k + 1, j + 1, side)],
                     {0.0f, 0.0f, side == 0 ? -1.0f : 1.0f});
    for (int i = 0; i < n[2]; ++i)
        for (int j = 0; j < n[1]; ++j)
            for (int side : {n[0], 0})
                quad(id[slot(side, j, i)], id[slot(side, j + 1, i)], id[slot(side, j, i + 1)], id[slot(side, j + 1, i + 1)],
                     {side == 0 ? -1.0f : 1.0f, 0.0f, 0.0f});
    // The radial normals set above were placeholders; real ones need the triangles, so this comes
    // last.
    proc_rock_detail::recompute_smooth_normals(r);
    return r;
}

// Each cut picks a random slanting plane and presses the vertices beyond it back onto it. Later
// cuts work on the result of earlier ones. The order of the random draws is part of a stone's
// identity, so reordering them changes the stone for a given seed.
void apply_convex_cleavage_cuts(WeldedRock& r, ProcRockRng& rng, int count, float lo, float hi) {
    for (int c = 0; c < count; ++c) {
        // The magnitudes stay well above zero, so the normals point towards corners and not along
        // an axis, and the main faces are mostly spared.
        const float sx = rng.next_sign(), x = rng.uniform(0.45f, 1.0f);
        const float sy = rng.next_sign(), y = rng.uniform(0.38f, 0.95f);
        const float sz = rng.next_sign(), z = rng.uniform(0.45f, 1.0f);
        const Vec3 n = masonry_unit({sx * x, sy * y, sz * z});
        float E = -1e30f;
        // E is the stone's farthest reach along the normal, which lets the cut depth follow the
        // current shape.
        for (const Vec3& p : r.positions) E = std::max(E, dot(n, p));
        // A skipped cut also skips the depth draw, which shifts the draws that follow.
        if (!(E > 0.1f)) continue;
        const float D = rng.uniform(lo, hi) * E;
        for (size_t i = 0; i < r.positions.size(); ++i) {
            const float J = dot(n, r.positions[i]) - D;
            if (J <= 0.0f) continue;
            // Removes the whole excess, so the vertices land on the plane and form a flat facet.
            // With E = 1.5 and a fraction of 0.9 the plane is at 1.35, and a vertex at 1.45 moves
            // by 0.1 and gets weight 0.45.
            r.positions[i] -= n * J;
            // The maximum keeps the mark of the strongest cut when several touch one vertex.
            r.facet_weight[i] = std::max(r.facet_weight[i], std::min(4.5f * J, 1.0f));
        }
    }
}

void apply_voronoi_strata_crag_fractures(WeldedRock& r, ProcRockRng& rng, const ProcRockNoise3D& noise) {
    // 1. The fracture planes, spread over the sphere on a golden-angle spiral.
    for (int i = 0; i < kCragPlanes; ++i) {
        // The first plane starts at 0.944 before the jitter. The clamp keeps the planes off the
        // poles, where the ring would shrink and azimuth would lose its effect.
        const float y = std::clamp(1.0f - 2.0f * (static_cast<float>(i) + 0.5f) / static_cast<float>(kCragPlanes) +
                                       rng.uniform(-0.14f, 0.14f),
                                   -0.94f, 0.94f);
        const float ring = std::sqrt(std::max(1.0f - y * y, 0.0f));
        const float azimuth = static_cast<float>(i) * 2.3999631f + rng.uniform(-0.28f, 0.28f);
        const Vec3 n = masonry_unit({cos_f(azimuth) * ring, y, sin_f(azimuth) * ring});
        float E = -1e30f;
        for (const Vec3& p : r.positions) E = std::max(E, dot(n, p));
        if (!(E > 0.1f)) continue;
        const float D = rng.uniform(0.76f, 0.91f) * E;
        for (size_t v = 0; v < r.positions.size(); ++v) {
            const float F = dot(n, r.positions[v]) - D;
            if (F <= 0.0f) continue;
            // Only 94 % of the excess is removed, so a trace of the original curve stays in the
            // fracture face.
            r.positions[v] -= n * (0.94f * F);
            r.facet_weight[v] = std::max(r.facet_weight[v], std::min(4.2f * F, 1.0f));
        }
    }
    // 2. The strata's tilted axis, frequency and phase.
    const float ax = rng.uniform(-0.34f, 0.34f), az = rng.uniform(-0.34f, 0.34f);
    // The vertical part dominates, so the layers tilt by about 26 degrees at most.
    const Vec3 axis = masonry_unit({ax, 1.0f, az});
    // Layers per unit of length along the axis, which makes each one about 0.16 to 0.22 thick.
    const float c = rng.uniform(4.6f, 6.4f);
    const float phi = rng.next_unit() * 6.283185f;
    // 3. Stepped strata, ridged crag noise and fine detail, less on cut faces.
    static constexpr float kRidgeOctaves[4] = {1.0f, 2.15f, 4.6225004f, 9.938376f};
    static constexpr float kDetailOctaves[3] = {1.0f, 2.0f, 4.0f};
    static constexpr float kDetailWeights[3] = {1.0f, 0.48f, 0.2304f};
    for (size_t v = 0; v < r.positions.size(); ++v) {
        // A copy of the old position, so that every term below is measured from the same point.
        const Vec3 p = r.positions[v];
        const Vec3 dir = masonry_unit(p);
        // Shifts the layer phase by noise over the surface, so the strata run in waves and not as
        // level rings.
        const float warp = (noise_at(noise, dir * 2.4f) + 0.5f * noise_at(noise, dir * 4.8f)) / 1.5f * 0.65f;
        const float along = dot(axis, p);
        const float t = phi + c * along + warp;
        const float fl = std::floor(t);
        // The first and last 18 % of a layer are flat and the rise lies between them, which gives
        // the stepped look.
        const float k = masonry_smooth01(std::clamp((t - fl - 0.18f) / 0.64f, 0.0f, 1.0f));
        // Moves the point 24 % of the way to its step height. With c = 5 and phi and warp at 0, a
        // point at 0.42 has t = 2.1, belongs at 0.4 and moves by -0.0048.
        const float step = ((fl + k) / c - along - phi / c) * 0.24f;
        const Vec3 q = dir * 3.1f + Vec3{0.7f, 1.4f, 0.3f};
        float ridge[4];
        // One minus the absolute noise peaks where the noise crosses zero, which draws sharp
        // ridges.
        for (int o = 0; o < 4; ++o) ridge[o] = 1.0f - std::fabs(noise_at(noise, q * kRidgeOctaves[o]));
        // The divisor is the sum of the four weights. The result is then stretched from 0..1 to
        // -1..1 and scaled to a relief of 0.095.
        const float crag = ((ridge[0] * ridge[0] + 0.52f * (ridge[1] * ridge[1]) + 0.2704f * (ridge[2] * ridge[2]) +
                             0.14060798f * (ridge[3] * ridge[3])) / 1.931008f * 2.0f - 1.0f) * 0.095f;
        const float detail = masonry_fbm(noise, dir * 5.2f + Vec3{-0.5f, 0.9f, 1.3f}, kDetailOctaves, kDetailWeights) * 0.032f;
        // The strata step and the surface relief are summed first, then moved once.
        r.positions[v] = p + (axis * step + dir * (crag + detail) * (1.0f - 0.58f * r.facet_weight[v]));
    }
}

}  // namespace masonry_detail

ProcRockMesh generate_masonry_stone(MasonryStoneKind kind_in, uint64_t seed, float chamfer, float taper, bool) {
    // A kind value above 3 becomes a crag before the hash is taken, so it yields the same stone as
    // a crag of that seed.
    const MasonryStoneKind kind = static_cast<uint8_t>(kind_in) > 3 ? MasonryStoneKind::Crag : kind_in;
    // Set-up: the stream from the kind and the seed, then the noise.
    const uint64_t h = (static_cast<uint64_t>(kind) * kStoneFnvPrime + kKindSalt) ^ kFnvOffset;
    // Mixes kind and seed, so that equal seeds still give different streams for different kinds. A
    // result of zero is replaced by 1.
    uint64_t m = (seed + kGolden64 + (h << 6) + (h >> 2)) ^ h;
    if (m == 0) m = 1;
    ProcRockRng rng(m);
    // Takes the first draw of the stream and gives a noise seed from 1 to 1000000. It must stay
    // ahead of the shape's draws to keep existing stones unchanged.
    const ProcRockNoise3D noise(rng.next_u32() % kNoiseSeedRange + 1u);
    const float v = std::clamp(chamfer, 0.03f, 0.42f);
    const float S = std::clamp(taper, 0.35f, 1.25f);
    const MasonryRecipe recipe = masonry_recipe(kind, v);
    const bool crag = kind == MasonryStoneKind::Crag;
    // The base shape, cut or fractured, and shaped.
    WeldedRock r;
    if (crag) {
        r = proc_rock_detail::build_icosphere(1.0f, kCragLevels);
        masonry_detail::apply_voronoi_strata_crag_fractures(r, rng, noise);
    } else {
        r = masonry_detail::build_chamfered_stone_hull(kHullCells[0], kHullCells[1], kHullCells[2], recipe.hull_chamfer);
        masonry_detail::apply_convex_cleavage_cuts(r, rng, recipe.cuts, recipe.cut_lo, recipe.cut_hi);
        // Runs after the cuts because it reads the facet weights they leave.
        shape_stone(r, kind, noise);
    }
    // Finishing: wear, box and taper, edge and cavity values, crease split.
    const NeighborLists nb = proc_rock_detail::build_vertex_neighbors(r.positions.size(), r.indices);
    // Cobbles are rounded before the general edge wear, which then works on the smoother surface.
    if (kind == MasonryStoneKind::Cobble) proc_rock_pebble_abrade(r.positions, nb, 4, 0.11f, 0.4f);
    proc_rock_edge_wear(r.positions, nb, v * (crag ? 0.1f : 0.18f));
    // Boxing follows the wear, which moves vertices and would otherwise leave the stone short of
    // its box. The normals are recomputed afterwards because the edge and cavity values read them.
    box_and_taper(r, kind, S);
    proc_rock_detail::recompute_smooth_normals(r);
    std::vector<float> edge, ao;
    edge_and_cavity(r, nb, crag, edge, ao);
    ProcRockMesh out;
    // Wants the crease angle in radians. It receives the edge and occlusion arrays, which hold one
    // value per welded vertex, so they must be computed before the split.
    proc_rock_detail::append_crease_split(r, edge, ao, recipe.crease_deg * kDegrees, out);
    out.species = crag ? kCragSpecies : (kind == MasonryStoneKind::Cobble ? kCobbleSpecies : kBlockSpecies);
    out.seed = seed;
    return out;
}

// Generates every kind and variant up front, and the seed alone decides the result.
MasonryStoneBank::MasonryStoneBank(uint64_t seed) {
    for (int i = 0; i < kMasonryKinds; ++i)
        for (int v = 0; v < kMasonryVariants; ++v) {
            // Using v + 1 keeps the multiplier from being zero for the first variant.
            const uint64_t e = (static_cast<uint64_t>(i) * kBankKindMul + static_cast<uint64_t>(v + 1) * kStoneFnvPrime) ^ kFnvOffset;
            const uint64_t base = seed + kGolden64 + static_cast<uint64_t>(v) * kBankVariantMul;
            const uint64_t f = base + (e << 6) + (e >> 2);
            // Equal values would cancel to zero in the exclusive or, so 1 is used instead.
            const uint64_t stone_seed = f == e ? 1 : (e ^ f);
            // Cycles through 0, 1 and 2. Kind 0 gets chamfers of 0.14, 0.155 and 0.17 and tapers
            // of 0.78, 0.805 and 0.83; the other kinds vary only in chamfer.
            const float j = static_cast<float>(v % 3);
            const float chamfer = i == 0 ? j * 0.015f + 0.14f : j * 0.022f + 0.18f;
            const float taper = i == 0 ? j * 0.025f + 0.78f : 0.84f;
            meshes[static_cast<size_t>(i)][static_cast<size_t>(v)] =
                generate_masonry_stone(static_cast<MasonryStoneKind>(i), stone_seed, chamfer, taper, true);
        }
}

const MasonryStoneBank& MasonryStoneBank::instance() {
    // Built on the first call, which therefore bears the cost of the whole bank. C++ guarantees
    // that concurrent first calls construct it once, and later callers share the same const
    // object.
    static const MasonryStoneBank s_bank(kMasonryBankSeed);
    return s_bank;
}

}  // namespace tw::procgen
