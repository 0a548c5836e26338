// The waterfall as a thick, curved sheet of water: it leaves the cliff at a
// lip, bulges out and thins towards its side edges as it falls, lands in a
// foam dome and throws up a little mist.
#include "client/mesh/batch/mesh_batch.h"

#include "client/render/fx_batch.h"
#include "shared/base/float_math.h"
#include "shared/world/terrain_noise.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tw {

namespace waterfall_detail {

// Stamped on the sheet's vertices by push_waterfall_nappe_tri; the foam dome goes through its own
// emitter.
constexpr float kNappeMaterial = 6.6f;

// Where and how big one fall is.
struct FallShape {
    float x0, z0, top, throw_scale, half_width, lip_thickness, foot_thickness;
};
constexpr float kHubLipX_m = -118.0f, kHubCentreZ_m = 34.0f;
// The zero x0 and z0 are filled in from the offset by emit_volumetric_3d_waterfall. In kIslandFall
// the zero top is filled in too, by biome.
constexpr FallShape kHubFall{0.0f, 0.0f, 34.2f, 2.38f, 9.55f, 0.68f, 1.24f};
// A fraction of the island's radius: a radius of 100 puts the lip at x = -94 before the offset is
// added.
constexpr float kIslandLipOfRadius = -0.94f, kIslandCentreZ_m = 18.0f;
constexpr float kWindLip_m = 20.5f, kIslandLip_m = 16.8f;
constexpr FallShape kIslandFall{0.0f, 0.0f, 0.0f, 1.68f, 5.35f, 0.54f, 0.96f};
// Compared with a squared length, so an OpenOcean offset shorter than 1 still counts as the hub.
constexpr float kNearOriginSq = 1.0f;

// The grid: rows down the fall by columns across.
constexpr int kRowsLow = 6, kColumnsLow = 8, kRowsHigh = 14, kColumnsHigh = 18, kColumnsFar = 7;
constexpr int kDetailedTier = 3;

// The least drop keeps the sheet from collapsing or turning upside down when the water stands near
// or above the lip.
constexpr float kMinDrop_m = 4.0f, kLandingBelow_m = 0.22f;
constexpr float kDownProbe = 0.03f, kAcrossProbe = 0.05f;
constexpr Vec3 kDegenerateNormal{-1.0f, 0.2f, 0.0f};
// The foot's colour is kTopColour + 0.85 * kWhitening, about (0.69, 0.82, 0.89).
constexpr Vec3 kTopColour{0.18f, 0.48f, 0.60f}, kWhitening{0.60f, 0.40f, 0.34f};
constexpr float kWhiteningGain = 0.85f, kBackShade = 0.92f;
constexpr Vec3 kLipBackNormal{-0.32f, 0.95f, 0.0f};
// Near is the m = -1 edge, facing -z; far is the m = +1 edge, facing +z.
constexpr Vec3 kSideNormalNear{-0.25f, 0.08f, -0.96f}, kSideNormalFar{-0.25f, 0.08f, 0.96f};
constexpr float kLipFrontDown = 0.02f;

// Foam and mist where it lands.
constexpr float kFootOfThrow = 1.04f;
constexpr Vec3 kMistColour{0.82f, 0.91f, 0.96f};

// One grid node: the points on both faces with their shading normals. m runs across from -1 to 1
// and e down the fall from 0 at the lip to 1 at the foot.
struct GridPoint {
    Vec3 front, back, front_normal, back_normal;
    float m = 0.0f, e = 0.0f;
};

struct Fall {
    FallShape s;
    float drop;
    // The middle surface of the sheet. At e = 0 it is the straight lip; at e = 1 it has fallen the
    // whole drop, flared to 1.04 half-widths and reached 1.16 throws out in the middle but 1.0 at
    // the edges, which gives the bulge. Halfway, it has fallen only 28.5% of the drop and narrowed
    // to 0.96. e must not be negative, because of the square root.
    Vec3 centre(float e, float m) const {
        const float f = std::min(e, 1.0f);
        const float spread = 1.0f + 0.05f * sin_f(-kPi * f) + 0.04f * f * f;
        const float reach = (0.72f + 0.28f * f) * std::sqrt(f);
        const float y = s.top - drop * f * (0.86f * f + 0.14f);
        return {s.x0 - reach * s.throw_scale * (1.0f + 0.16f * (1.0f - m * m)), y, s.z0 + spread * s.half_width * m};
    }
    // Grows with the square of e, so most of the thickening comes low down: the hub's fall has
    // 0.34 at the lip, 0.41 halfway and 0.62 at the foot.
    float half_thickness(float e) const {
        const float f = std::min(e, 1.0f);
        return (s.lip_thickness + (s.foot_thickness - s.lip_thickness) * f * f) / 2.0f;
    }
    GridPoint point(float e, float m) const {
        // Tangents come from differences of centre() on either side of the point. Clamping the
        // probes makes them one-sided at the borders and keeps a negative e out of the square
        // root.
        const Vec3 down = centre(std::min(e + kDownProbe, 1.0f), m) - centre(std::max(e - kDownProbe, 0.0f), m);
        const Vec3 across = centre(e, std::min(m + kAcrossProbe, 1.0f)) - centre(e, std::max(m - kAcrossProbe, -1.0f));
        Vec3 n = normalize_or_zero(cross(down, across));
        if (n == Vec3{}) n = kDegenerateNormal;
        if (n.x > 0.0f) n = -n;  // facing out from the cliff
        // Thins the sheet towards its sides: full at m = 0, about 42% (the root of 0.18) at m = -1
        // or 1. The edges thus keep some width for emit_sheet's side walls.
        const float o = half_thickness(e) * std::sqrt(std::max(1.0f - 0.82f * m * m, 0.06f));
        const Vec3 c = centre(e, m);
        const float m3 = m * m * m;
        // The positions use the true normal, while the shading normals of both faces lean outwards
        // in z near the edges. The cube leaves the middle almost alone: 0.08 at m = 0.5 against
        // 0.65 at m = 1.
        return {c + n * o, c - n * o, normalize_or_zero(Vec3{n.x, n.y, n.z + 0.65f * m3}),
                normalize_or_zero(Vec3{-n.x, -0.5f * n.y, 0.65f * m3 - n.z}), m, e};
    }
};

// Whitens with the square of the row fraction, so halfway down only a quarter of the whitening is
// in. rows must not be zero.
Vec3 row_colour(int r, int rows) {
    const float t = static_cast<float>(r) / static_cast<float>(rows);
    return kTopColour + kWhitening * (kWhiteningGain * t * t);
}

}  // namespace waterfall_detail

// l0 to l2 are sheet coordinates, not positions: m, the distance down the fall, and 1 for the
// front, -1 for the back or 0 for a side wall.
void MeshBatch::push_waterfall_nappe_tri(const Vec3& p0, const Vec3& n0, const Vec3& c0, const Vec3& l0,
                                         const Vec3& p1, const Vec3& n1, const Vec3& c1, const Vec3& l1,
                                         const Vec3& p2, const Vec3& n2, const Vec3& c2, const Vec3& l2) {
    // Tested first, so that a triangle the filter rejects neither widens the bounds nor takes up
    // vertices.
    if (!filter_accepts()) return;
    track_bounds(p0);
    track_bounds(p1);
    track_bounds(p2);
    GpuVertex* v = append_vertices(3);
    v[0] = make_gpu_vertex(p0, n0, c0, waterfall_detail::kNappeMaterial, l0);
    v[1] = make_gpu_vertex(p1, n1, c1, waterfall_detail::kNappeMaterial, l1);
    v[2] = make_gpu_vertex(p2, n2, c2, waterfall_detail::kNappeMaterial, l2);
}

namespace waterfall_detail {

// Steps 4-5: the lip cap, front and back faces and the two sides.
void emit_sheet(MeshBatch& b, const std::vector<GridPoint>& g, int rows, int cols) {
    // Row-major with cols + 1 points a row, the order in which the caller fills the grid: with 8
    // columns, at(2, 3) is entry 21.
    const auto at = [&](int r, int j) -> const GridPoint& { return g[static_cast<size_t>(r) * (cols + 1) + j]; };
    const Vec3 top = row_colour(0, rows);
    // The cap bridges the sheet's thickness along row 0. The foot gets no such cap.
    for (int j = 0; j < cols; ++j) {
        const GridPoint &b0 = at(0, j), &b1 = at(0, j + 1);
        const Vec3 lb0{b0.m, 0.0f, -1.0f}, lb1{b1.m, 0.0f, -1.0f};
        const Vec3 lf0{b0.m, kLipFrontDown, 1.0f}, lf1{b1.m, kLipFrontDown, 1.0f};
        b.push_waterfall_nappe_tri(b0.back, kLipBackNormal, top, lb0, b0.front, b0.front_normal, top, lf0, b1.front,
                                   b1.front_normal, top, lf1);
        b.push_waterfall_nappe_tri(b0.back, kLipBackNormal, top, lb0, b1.front, b1.front_normal, top, lf1, b1.back,
                                   kLipBackNormal, top, lb1);
    }
    for (int r = 0; r < rows; ++r) {
        // cb is the next row's ca, so neighbouring rows meet without a colour step.
        const Vec3 ca = row_colour(r, rows), cb = row_colour(r + 1, rows);
        const Vec3 ba = ca * kBackShade, bb = cb * kBackShade;
        for (int j = 0; j < cols; ++j) {
            const GridPoint &p00 = at(r, j), &p01 = at(r, j + 1), &p10 = at(r + 1, j), &p11 = at(r + 1, j + 1);
            const auto back_local = [](const GridPoint& p) { return Vec3{p.m, p.e, -1.0f}; };
            const auto front_local = [](const GridPoint& p) { return Vec3{p.m, p.e, 1.0f}; };
            // The back pair runs in the opposite order to the front pair below, so that each face
            // winds counter-clockwise seen from its own outer side. Keep this when reordering
            // corners.
            b.push_waterfall_nappe_tri(p00.back, p00.back_normal, ba, back_local(p00), p11.back, p11.back_normal, bb,
                                       back_local(p11), p10.back, p10.back_normal, bb, back_local(p10));
            b.push_waterfall_nappe_tri(p00.back, p00.back_normal, ba, back_local(p00), p01.back, p01.back_normal, ba,
                                       back_local(p01), p11.back, p11.back_normal, bb, back_local(p11));
            b.push_waterfall_nappe_tri(p00.front, p00.front_normal, ca, front_local(p00), p10.front, p10.front_normal,
                                       cb, front_local(p10), p11.front, p11.front_normal, cb, front_local(p11));
            b.push_waterfall_nappe_tri(p00.front, p00.front_normal, ca, front_local(p00), p11.front, p11.front_normal,
                                       cb, front_local(p11), p01.front, p01.front_normal, ca, front_local(p01));
        }
        // The side walls join back to front along the first and last columns, with one flat normal
        // each instead of the grid's bent ones.
        const GridPoint &n0 = at(r, 0), &n1 = at(r + 1, 0), &f0 = at(r, cols), &f1 = at(r + 1, cols);
        const Vec3 ln0{-1.0f, n0.e, 0.0f}, ln1{-1.0f, n1.e, 0.0f}, lf0{1.0f, f0.e, 0.0f}, lf1{1.0f, f1.e, 0.0f};
        const Vec3& sn = kSideNormalNear;
        b.push_waterfall_nappe_tri(n0.back, sn, ca, ln0, n1.back, sn, cb, ln1, n1.front, sn, cb, ln1);
        b.push_waterfall_nappe_tri(n0.back, sn, ca, ln0, n1.front, sn, cb, ln1, n0.front, sn, ca, ln0);
        const Vec3& sf = kSideNormalFar;
        b.push_waterfall_nappe_tri(f0.front, sf, ca, lf0, f1.front, sf, cb, lf1, f1.back, sf, cb, lf1);
        b.push_waterfall_nappe_tri(f0.front, sf, ca, lf0, f1.back, sf, cb, lf1, f0.back, sf, ca, lf0);
    }
}

// Step 7: mist quads rising from the foot into the effect batch.
void emit_mist(MeshBatch& b, const Fall& fall, float water_level, float time, bool full_detail) {
    // The caller must have checked fx_batch, which is used here unguarded. With 8 or 4 quads, last
    // is 7 or 3 and never a zero divisor.
    const int quads = full_detail && b.detail_tier != 1 ? 8 : 4;
    const float last = static_cast<float>(quads - 1);
    const float size = full_detail ? 1.15f : 0.9f;
    const float alpha = b.detail_tier < 2 ? 0.19f : 0.26f;
    for (int k = 0; k < quads; ++k) {
        // Each quad loops on its own phase, 0.31 apart; taking off the floor keeps phi in [0, 1)
        // even for negative time. For time 1 and k = 2, raw is 1.08 and phi 0.08.
        const float raw = 0.46f * time + 0.31f * static_cast<float>(k);
        const float phi = raw - std::floor(raw);
        // Over one loop a quad climbs from 0.75 to 3.6 above the water and drifts another 1.35
        // outwards. The row of quads spans 0.775 half-widths to either side.
        const Vec3 centre{fall.s.x0 - kFootOfThrow * fall.s.throw_scale - 0.35f - 1.35f * phi,
                          water_level + 0.75f + 2.85f * phi,
                          fall.s.z0 + 1.55f * fall.s.half_width * (static_cast<float>(k) / last - 0.5f)};
        const Vec3 right = b.fx_right * (size * (2.15f + 1.65f * phi));
        const Vec3 up = b.fx_up * (size * (1.55f + 1.35f * phi));
        // Varies the texture inset a little from quad to quad, so that they don't all show the
        // same strip.
        const float g = std::fmod(0.221f * static_cast<float>(k), 0.45f);
        // The sine fades the quad out at both ends of its loop, which hides the jump back to the
        // foot.
        b.fx_batch->add_quad_uv_range(centre, right, up, kFxMistU0 + 0.02f * g, kFxMistU1 - 0.02f * g, kMistColour,
                                      sin_f(kPi * phi) * alpha);
    }
}

}  // namespace waterfall_detail

void MeshBatch::emit_volumetric_3d_waterfall(ArenaId arena, IslandBiome biome, const Vec3& offset, float water_level,
                                             float time, bool full_detail) {
    using namespace waterfall_detail;
    // The configuration by arena.
    Fall fall{};
    // The hub is decided before the biome is looked at, so its fall appears whatever biome is
    // passed.
    if (arena == ArenaId::GraveyardHub || (arena == ArenaId::OpenOcean && length_sq(offset) < kNearOriginSq)) {
        fall.s = kHubFall;
        fall.s.x0 = kHubLipX_m + offset.x;
        fall.s.z0 = kHubCentreZ_m + offset.z;
    } else {
        if (biome == IslandBiome::HomeFjord) return;
        fall.s = kIslandFall;
        fall.s.x0 = kIslandLipOfRadius * island_biome_config(biome).radius + offset.x;
        fall.s.z0 = kIslandCentreZ_m + offset.z;
        fall.s.top = biome == IslandBiome::Wind ? kWindLip_m : kIslandLip_m;
    }
    // Must come before any geometry, since a non-finite value would spread to the vertices and
    // bounds. A NaN offset fails the near-origin test above, but is stopped here.
    if (!finite3(offset) || !std::isfinite(water_level)) return;
    // The foot ends 0.22 under the water: an island lip at 16.8 over water at 0 drops 17.02.
    fall.drop = std::max(fall.s.top - (water_level - kLandingBelow_m), kMinDrop_m);
    // Only full detail at this tier gets the fine 14 x 18 grid, 1100 triangles; full detail below
    // it has 6 x 8 and 232, and the far version 6 x 7 and 206.
    const bool detailed = detail_tier >= kDetailedTier;
    const int rows = full_detail && detailed ? kRowsHigh : kRowsLow;
    const int cols = full_detail ? (detailed ? kColumnsHigh : kColumnsLow) : kColumnsFar;
    // Steps 1-6: the sheet and its foam as one water range casting no shadow.
    {
        // Closed by the end of the block, before the mist is emitted.
        const ScopedShadowRange water(*this, true, false);
        std::vector<GridPoint> grid;
        grid.reserve(static_cast<size_t>(rows + 1) * (cols + 1));
        for (int r = 0; r <= rows; ++r)
            for (int j = 0; j <= cols; ++j)
                grid.push_back(fall.point(static_cast<float>(r) / static_cast<float>(rows),
                                          2.0f * static_cast<float>(j) / static_cast<float>(cols) - 1.0f));
        emit_sheet(*this, grid, rows, cols);
        const int segments = full_detail ? (detailed ? 20 : 10) : 8;
        const int rings = full_detail && detailed ? 4 : 2;
        // Centred 1.04 throws out, between the foot's edges (1.0) and its middle (1.16). Its 1.08
        // half-widths slightly exceed the foot's flare of 1.04.
        emit_water_boil_dome({fall.s.x0 - kFootOfThrow * fall.s.throw_scale, water_level + 0.02f, fall.s.z0},
                             full_detail ? 3.65f : 2.85f, 1.08f * fall.s.half_width, full_detail ? 0.34f : 0.24f,
                             false, segments, rings);
    }
    // Step 7: mist, never in a static rebuild.
    const bool static_pass = filter_mode == static_cast<uint8_t>(MeshFilterMode::StaticOnly) ||
                             filter_mode == static_cast<uint8_t>(MeshFilterMode::DestructibleOnly);
    // Mist moves with time, so a static pass would freeze it; an open dynamic scope lifts that
    // ban. The sheet and foam are already emitted by now, so returning here drops only the mist.
    if (fx_batch == nullptr || detail_tier <= 0 || (static_pass && dynamic_scope_depth <= 0)) return;
    emit_mist(*this, fall, water_level, time, full_detail);
}

}  // namespace tw
