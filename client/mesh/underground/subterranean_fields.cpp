/*
 * Turns a point into a signed rock distance for the hillside tunnels and sea caverns of the home
 * and biome islands, and into a rock colour for the same places. A field measures the point
 * against splines and fixed centres, shapes the offsets with arched profiles, melts the shapes
 * together with smooth unions, adds rock noise and merges the result with the terrain. Passages
 * are kept open by cutting a clear core after the noise or by limiting the noise itself. Nothing
 * is stored between calls: the caller's FieldContext carries noise, seed and cavern values, plus
 * the spec that the biome fields dereference.
 */
#include "client/mesh/underground/subterranean_fields.h"

#include "client/mesh/underground/isosurface_mesher.h"
#include "shared/base/float_math.h"
#include "shared/world/graveyard_cavern.h"
#include "shared/world/great_isle.h"
#include "shared/world/home_island.h"
#include "shared/world/terrain_noise.h"

#include <algorithm>
#include <cmath>

namespace tw {

// Absolute positions for the home cove. kCoveShore is centred on the shore given here, x -126 to
// -110 around -118 and z 16 to 52 around 34, so moving shore_x or centre_z means moving that
// rectangle too.
WaterfallCavernParams home_waterfall_params() {
    WaterfallCavernParams p;
    p.enabled = 1;
    p.centre_z = 34.0f;
    p.tunnel_start_x = -158.0f;
    p.shore_x = -118.0f;
    p.centre_x = -86.0f;
    p.low_half_width = 13.0f;
    p.tall_half_width = 7.2f;
    p.cavern_radius = 25.0f;
    p.tunnel_y = -7.0f;
    p.tall_roof_y = 16.5f;
    p.low_roof_y = 6.4f;
    p.ledge_y = 34.2f;
    return p;
}

// The x positions scale with the island radius, while widths, heights and centre_z stay fixed in
// metres. A radius of 100 puts the tunnel start at -118, the shore at -94 and the cavern centre at
// -60.
WaterfallCavernParams biome_waterfall_params(IslandBiome biome) {
    const float r = island_biome_config(biome).radius;
    WaterfallCavernParams p;
    p.enabled = 1;
    p.centre_z = 18.0f;
    p.tunnel_start_x = -1.18f * r;
    p.shore_x = -0.94f * r;
    p.centre_x = -0.6f * r;
    p.low_half_width = 6.5f;
    p.tall_half_width = 4.4f;
    p.cavern_radius = 15.5f;
    p.tunnel_y = -4.8f;
    p.tall_roof_y = 13.5f;
    p.low_roof_y = 6.2f;
    p.ledge_y = biome == IslandBiome::Wind ? 20.5f : 16.8f;
    return p;
}

namespace subterranean {

namespace {

// Has to equal the spacing of the terrain mesh, because terrain_height rebuilds that mesh's
// triangles; another value would join the caves to a surface that is not the drawn one.
constexpr float kTerrainGrid_m = 2.0f;
constexpr float kFilletRadius = 0.24f, kFilletZone = 0.32f;
// Lower bound for the roof's rise above the walls. arched_profile divides by that rise, and a low
// roof could otherwise make it zero or negative.
constexpr float kMinRoofSemiAxis = 0.85f;

// The home island's regions: the spiral's hillside and the cove's shore.
constexpr Rect kHomeHillside{-14.0f, 2.0f, 30.0f, 46.0f};
constexpr Rect kCoveShore{-126.0f, -110.0f, 16.0f, 52.0f};
constexpr float kRegionMargin_m = 0.05f;
constexpr Vec3 kSpiralEntrance{-6.0f, 13.6f, 38.0f};
constexpr Vec3 kSpiralLowerEnd{-43.5f, 0.8f, 41.8f};
constexpr float kGrottoX = -76.5f, kGrottoZ = 13.5f;  // the cove's spring grotto
constexpr Vec3 kCovePassageQ1{-58.0f, 1.5f, 4.0f};
constexpr Vec3 kCovePassageQ2{-53.3517f, 1.5f, -2.5110f};

constexpr Vec3 kBiomeRock[5] = {{0.29f, 0.28f, 0.31f}, {0.28f, 0.26f, 0.22f}, {0.32f, 0.35f, 0.39f},
                                {0.22f, 0.18f, 0.18f}, {0.20f, 0.18f, 0.27f}};
constexpr Vec3 kHillMoss{0.202f, 0.3164f, 0.136f};
constexpr Vec3 kCoveMoss{0.2f, 0.314f, 0.135f};

float field_frac(float v) { return v - std::floor(v); }

float field_cap(float u, float v) { return u > 0.0f && v > 0.0f ? hypot_f(u, v) : std::max(u, v); }

Vec3 field_mix(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }

bool inside_grown(const Rect& r, const Vec3& p, float m) {
    return p.x >= r.min_x - m && p.x <= r.max_x + m && p.z >= r.min_z - m && p.z <= r.max_z + m;
}

Vec3 biome_rock(IslandBiome b) {
    const auto i = static_cast<size_t>(b);
    return i >= 1 && i <= 4 ? kBiomeRock[i] : kBiomeRock[0];
}

bool moss_biome(IslandBiome b) { return b != IslandBiome::Fire && b != IslandBiome::Aether; }

// The shared colouring pattern: noise-scaled base, then moss.
Vec3 rock_colour(const FieldContext& c, const Vec3& p, float f, uint64_t salt, float b, float a,
                 const Vec3& base) {
    const float noise = cave_mesher::vnoise3(p * f, c.seed ^ salt);
    return base * (b + a * noise);
}

Vec3 add_moss(Vec3 col, const Vec3& p, const Vec3& n, float dryness, float amount, const Vec3& moss) {
    // Callers may pass an amount above 1, since the blend is clamped here. Even a full blend keeps
    // 18 percent of the rock colour.
    const float m = clampf(procgen::compute_stone_moss_blend(n, p, dryness, amount), 0.0f, 1.0f);
    if (m > 1e-4f) col = field_mix(col, moss, 0.82f * m);
    return col;
}

float plan_dist(const Vec3& p, float x, float z) { return hypot_f(p.x - x, p.z - z); }

}  // namespace

// Each cell is two triangles split along the diagonal from h00 to h11, and fx against fz picks the
// one holding the point. At x 3, z 2.5 the cell starts at (2, 2), fx is 0.5 and fz 0.25, so the
// h10 triangle is used. On the diagonal both formulas agree, so the surface has no step.
float terrain_height(const TerrainSource& src, float x, float z) {
    const auto h = [&src](float hx, float hz) {
        return src.home ? sample_starter_vertex_height(hx, hz) : sample_island_height(src.seed, src.biome, hx, hz);
    };
    const float x0 = kTerrainGrid_m * std::floor(x / kTerrainGrid_m);
    const float z0 = kTerrainGrid_m * std::floor(z / kTerrainGrid_m);
    const float fx = clampf((x - x0) / kTerrainGrid_m, 0.0f, 1.0f);
    const float fz = clampf((z - z0) / kTerrainGrid_m, 0.0f, 1.0f);
    const float h00 = h(x0, z0), h11 = h(x0 + kTerrainGrid_m, z0 + kTerrainGrid_m);
    if (fx > fz) {
        const float h10 = h(x0 + kTerrainGrid_m, z0);
        return h00 + (h10 - h00) * fx + (h11 - h10) * fz;
    }
    const float h01 = h(x0, z0 + kTerrainGrid_m);
    return h00 + (h01 - h00) * fz + (h11 - h01) * fx;
}

float smoothstep_clamped(float t) {
    const float c = clampf(t, 0.0f, 1.0f);
    return c * c * (3.0f - 2.0f * c);
}

// A smooth minimum. Once a and b differ by k or more it equals the smaller one; where they are
// equal it lies k / 4 below them, so a join opens a little more space than either shape. k is a
// divisor and must not be zero.
float smooth_union(float a, float b, float k) {
    const float h = clampf(0.5f + 0.5f * (b - a) / k, 0.0f, 1.0f);
    return a * h + b * (1.0f - h) - k * h * (1.0f - h);
}

// Here a is the distance from the centre line, u the height above the floor, w the half width, hs
// the height where the walls end and r the roof's rise above that. Walls are upright up to hs,
// then an ellipse closes over them and meets the centre line at u = hs + r. The smaller semi-axis
// scales the ratio back to rough metres.
float arched_profile(float a, float u, float w, float hs, float r) {
    if (u <= hs) return a - w;
    return std::min(r, w) * (hypot_f(a / std::max(w, 0.5f), (u - hs) / r) - 1.0f);
}

// Cuts the profile t off at the floor, where u is 0, and rounds the foot of the wall. The negated
// blend is a smooth maximum of t and -u: at the corner, with both at 0, it gives 0.06, so rock
// fills the sharp angle.
float floored(float t, float u, float w, float a) {
    if (u < kFilletZone && a > w - kFilletZone && t > -kFilletZone) {
        const float h = clampf(0.5f + 0.5f * (-u - t) / kFilletRadius, 0.0f, 1.0f);
        return -(u * h - t * (1.0f - h) - kFilletRadius * h * (1.0f - h));
    }
    return std::max(t, -u);
}

float region_blend(const Vec3& p, const Rect& r, float edge, float ramp, float kmax, float terrain, float cave) {
    const float e = std::min(std::min(p.x - r.min_x, r.max_x - p.x), std::min(p.z - r.min_z, r.max_z - p.z));
    if (e <= edge) return terrain;
    const float k = kmax * smoothstep_clamped((e - edge) / ramp);
    return k <= 1e-4f ? std::min(terrain, cave) : smooth_union(terrain, cave, k);
}

// Mixes ridged noise j, which peaks where the noise crosses zero, upright ribs m, and layers k
// that repeat about every 0.95 m of height. fm changes the scale of the ridges but not the spacing
// of ribs or layers. The offset taken from each pattern lets the sum go either way, giving bulges
// and hollows.
float rock_displacement(const procgen::ProcRockNoise3D& noise, const Vec3& p, float fm, float amp) {
    const float x = 0.2f * fm * p.x, y = 0.22f * fm * p.y, z = 0.2f * fm * p.z;
    const float r1 = noise.eval(x, y, z);
    const float r2 = noise.eval(2.05f * x, 2.05f * y, 2.05f * z);
    const float o1 = 1.0f - std::fabs(r1), o2 = 1.0f - std::fabs(r2);
    const float j = (o1 * o1 + 0.5f * (o2 * o2)) / 1.5f;
    const float m = std::max(std::fabs(sin_f(0.62f * p.x + 0.44f * p.z + 1.15f * j)),
                             std::fabs(cos_f(0.43f * p.x - 0.66f * p.z - 0.95f * j)));
    const float k = field_frac(1.05f * p.y + 0.22f * sin_f(0.3f * p.x - 0.26f * p.z) + 0.32f * j);
    return amp * (0.68f * (j - 0.52f) + 0.42f * (m - 0.66f) + 0.34f * (k - 0.5f - 0.28f * sin_f(kTwoPi * k) / kTwoPi));
}

// ---- Biome island ---------------------------------------------------------

float hillside_tunnel_field(const FieldContext& c, const Vec3& p) {
    const procgen::BiomeIslandSubterraneanSpec& s = *c.spec;
    const float m = terrain_term(c.terrain, p);
    const Rect region{s.region_min_x, s.region_max_x, s.region_min_z, s.region_max_z};
    const float e = std::min(std::min(p.x - region.min_x, region.max_x - p.x), std::min(p.z - region.min_z, region.max_z - p.z));
    // Gives the answer region_blend would give for its edge of 0.3, without paying for the spline
    // projection. Keep the two numbers equal.
    if (e <= 0.3f) return m;
    const procgen::SplineProjection3D pr = s.mouth_tunnel.project_point_3d(p, 1.6f);
    const float t = pr.frame.s, a = std::fabs(pr.lateral), u = pr.dy;
    float w = 2.3f, h = 3.95f;
    if (t < 3.5f) {
        const float f = 0.35f * (1.0f - t / 3.5f);
        w = 2.3f + f;
        h = 3.95f + f;
    }
    float cave = floored(arched_profile(a, u, w, 1.55f, std::max(h - 1.55f, kMinRoofSemiAxis)), u, w, a);
    // In front of the mouth a straight trumpet continues along +z, placed by the mouth point, so
    // that the opening cuts through the slope. Two metres out it is 0.6 m wider on each side and
    // 0.8 m higher.
    if (s.mouth.z - 0.2f <= p.z && p.z <= s.mouth.z + 3.8f) {
        const float o = std::max(p.z - s.mouth.z, 0.0f);
        const float w2 = w + 0.3f * o, h2 = h + 0.4f * o;
        const float ax = std::fabs(p.x - s.mouth.x), uy = p.y - s.mouth.y;
        cave = std::min(cave, floored(arched_profile(ax, uy, w2, 1.55f, std::max(h2 - 1.55f, kMinRoofSemiAxis)), uy, w2, ax));
    }
    // Noise fades in between 0.32 m and 1.05 m above the floor, which leaves the walking surface
    // smooth.
    const float v = smoothstep_clamped((u - 0.32f) / 0.73f);
    if (v > 0.001f) {
        cave = cave + v * rock_displacement(*c.noise, p, 1.05f, 0.44f);
        // A slimmer tunnel is cut after the noise, so a bulge cannot close the way through.
        const float core = floored(arched_profile(a, u, 2.03f, 1.45f, 1.9f), u, 2.03f, a);
        if (core < 0.0f) cave = std::min(cave, core - 0.05f);
    }
    return region_blend(p, region, 0.3f, 1.35f, 0.48f, m, cave);
}

float waterfall_cavern_field(const FieldContext& c, const Vec3& p) {
    const WaterfallCavernParams& w = c.cavern;
    const procgen::SplineProjection3D pr = c.spec->sea_tunnel.project_point_3d(Vec3{p.x, w.tunnel_y, p.z}, 0.0f);
    // Heights are counted from a floor at y = -8, hence the + 8 on both roofs. For a roof at 13.5
    // the tall arch has walls of 11.5 and rises 10 more above them.
    const float a = std::fabs(pr.lateral), up = p.y + 8.0f;
    const float wt = w.tall_half_width + 0.35f;
    const float tall =
        floored(arched_profile(a, up, wt, 11.5f, std::max(w.tall_roof_y + 8.0f - 11.5f, kMinRoofSemiAxis)), up, wt, a);
    const float wl = w.low_half_width + 0.35f;
    const float low =
        floored(arched_profile(a, up, wl, 10.5f, std::max(w.low_roof_y + 8.0f - 10.5f, kMinRoofSemiAxis)), up, wl, a);
    const float tunnel = smooth_union(tall, low, 0.95f);
    float noise = rock_displacement(*c.noise, p, 0.85f, 0.72f);
    // Inside the tall channel the noise may hollow rock out but not add any, so the channel keeps
    // its width.
    if (a < w.tall_half_width && p.y < w.tall_roof_y - 0.35f && noise > 0.0f) noise = 0.0f;
    const float dx = p.x - w.centre_x, dz = p.z - w.centre_z;
    const float d = hypot_f(dx, dz), th = atan2_f(dz, dx), top = w.tall_roof_y + 0.8f;
    const float q = clampf((p.y - 3.5f) / (top - 3.5f), 0.0f, 1.35f);
    float dome = d - std::sqrt(std::max(1.0f - 0.86f * q * q, 0.08f)) * (w.cavern_radius + 0.5f) *
                         (1.0f + 0.07f * sin_f(3.0f * th) + 0.05f * cos_f(5.0f * th));
    dome = std::max(dome, p.y - top);
    const float cave = noise + smooth_union(tunnel, dome, 1.25f);
    const float r = w.cavern_radius;
    const float g = terrain_height(c.terrain, p.x, p.z) - 0.6f;
    const float wx = smoothstep_clamped((w.centre_x + r + 6.0f - p.x) / 7.0f);
    const float wz = smoothstep_clamped((r + 6.0f - std::fabs(dz)) / 8.0f);
    const float ws = smoothstep_clamped((p.x - w.shore_x + 3.5f) / 5.5f);
    // Rock exists below the higher of the lowered terrain and this plateau. At full strength the
    // plateau stands 2.8 above the tall roof, 2 m over the dome's cap, so the cavern stays covered
    // where the ground is lower. The three ramps sink it to -4 beyond the cavern and seaward of
    // the shore.
    const float plateau = (w.tall_roof_y + 2.8f + 4.0f) * wx * wz * ws - 4.0f;
    return std::min(cave, std::max(g, plateau) - p.y);
}

// ---- Home island ----------------------------------------------------------

float home_hillside_field(const FieldContext& c, const Vec3& p) {
    const float v = terrain_term(c.terrain, p);
    const float a = spiral_tunnel_field(c, p);
    if (!inside_grown(kHomeHillside, p, kRegionMargin_m)) return std::min(a, v);
    // Low in front of the entrance the blend is switched off, because a smooth union would scoop
    // up to 0.55 / 4, about 0.14 m, out of the ground there.
    const float mask = p.y < kSpiralEntrance.y + 0.55f && std::fabs(p.z - kSpiralEntrance.z) < 2.45f ? 0.0f : 1.0f;
    return region_blend(p, kHomeHillside, 0.3f, 1.55f, 0.55f * mask, v, a);
}

namespace {

// Steps 1-3 of the spiral: where p lies against the tunnel.
struct SpiralPlace {
    float t = 0, lateral = 0, dy = 0, w = 0, h = 0;
};
SpiralPlace spiral_place(const Vec3& p) {
    const procgen::CatmullRomSpline3D& sp = procgen::forest_spiral_tunnel_spline();
    const procgen::SplineProjection3D pr = sp.project_point_3d(p, 1.8f);
    SpiralPlace s{pr.frame.s, pr.lateral, pr.dy, 2.55f, 4.35f};
    if (std::fabs(s.dy) < 0.75f) {
        procgen::TunnelLayerHit hits[procgen::kMaxTunnelLayerHits];
        const int n = sp.collect_xz_branches(p.x, p.z, 3.2f, 4.35f, hits);
        for (int i = 0; i < n; ++i) {
            // One x, z can lie on several turns of the spiral. A branch more than 3.5 m away along
            // the curve belongs to another turn and is skipped; with no match the projected values
            // stay.
            if (std::fabs(hits[i].s - s.t) > 3.5f) continue;
            s.dy = p.y - hits[i].floor_y;
            s.lateral = hits[i].lateral;
            s.t = hits[i].s;
            break;
        }
    }
    const float len = sp.length;
    if (s.t < 4.5f) {
        const float f = 0.45f * (1.0f - s.t / 4.5f);
        s.w = 2.55f + f;
        s.h = 4.35f + f;
    } else if (s.t > len - 5.0f) {
        const float f = (s.t - (len - 5.0f)) / 5.0f;
        s.w = 2.55f + 0.85f * f;
        s.h = 4.35f + 1.1f * f;
    }
    return s;
}

}  // namespace

float spiral_tunnel_field(const FieldContext& c, const Vec3& p) {
    const SpiralPlace s = spiral_place(p);
    const float a = std::fabs(s.lateral);
    float g = floored(arched_profile(a, s.dy, s.w, 1.6f, std::max(s.h - 1.6f, kMinRoofSemiAxis)), s.dy, s.w, a);
    const Vec3 e = kSpiralEntrance;
    if (s.t < 1.0f && p.x > e.x - 0.5f) {
        const float l = p.x - e.x;
        if (l >= 0.0f && l <= 4.2f) {
            const float az = std::fabs(p.z - e.z), uy = p.y - e.y, w2 = s.w + 0.35f * l, h2 = s.h + 0.45f * l;
            g = std::min(g, floored(arched_profile(az, uy, w2, 1.65f, std::max(h2 - 1.65f, kMinRoofSemiAxis)), uy, w2, az));
        }
    }
    const Vec3 x = kSpiralLowerEnd;
    // Knocks out the end wall: above the end floor and beyond x = -43.85 all is open. The window
    // around the end keeps this half-space from cutting into the rest of the hill.
    if (p.x < x.x + 1.2f && std::fabs(p.z - x.z) < 6.5f && x.y - 0.02f <= p.y && p.y < x.y + 8.5f)
        g = smooth_union(g, std::max(x.y - p.y, p.x - (x.x - 0.35f)), 0.45f);
    const Vec3 cr = procgen::spiral_boulder_cradle_world_pos();
    // The hollow for the resting boulder. add_chute_boulder asks the same function for the armed
    // rock's position, so hollow and rock move together.
    const float q = (hypot_f(hypot_f((p.x - cr.x) / 2.05f, (p.z - cr.z) / 2.05f), (p.y - cr.y) / 1.95f) - 1.0f) * 1.95f;
    g = smooth_union(g, q, 0.65f);
    const Vec3 al = procgen::spiral_boulder_alcove_world_pos(nullptr);
    const float d = hypot_f(p.x - al.x, p.z - al.z), ua = p.y - al.y;
    float f = smooth_union(g, floored(arched_profile(d, ua, 2.55f, 1.5f, 2.25f), ua, 2.55f, d), 0.55f);
    const float c1 = smoothstep_clamped((s.dy - 0.36f) / 0.79f);
    const float c2 = smoothstep_clamped((a - (s.w - 0.42f)) / 0.47f) * smoothstep_clamped((s.dy - 0.12f) / 0.33f);
    const float cw = std::max(c1, c2);
    // Over the alcove's inner floor o2 is the depth below that floor; 10 means elsewhere. Down to
    // 2 m deep such points skip the noise, and the final max holds them to a flat floor: 1 m below
    // it o2 is 1, which is rock.
    const float o2 = ua < 0.5f && d - 2.55f < -0.25f ? al.y - p.y : 10.0f;
    if (cw > 0.001f && o2 > 2.0f) {
        f = f + cw * rock_displacement(*c.noise, p, 1.0f, 0.52f);
        const float k = floored(arched_profile(a, s.dy, s.w - 0.3f, 1.5f, 2.1f), s.dy, s.w - 0.3f, a);
        if (k < 0.0f) f = std::min(f, k - 0.06f);
    }
    return o2 <= 2.0f ? std::max(f, o2) : f;
}

float home_cove_field(const FieldContext& c, const Vec3& p) {
    const float v = terrain_term(c.terrain, p);
    const float a = cove_cavern_field(c, p);
    // Away from the shore blend the terrain term is lowered, so this surface lies 0.85 m under the
    // terrain height; the cavern's own shape is unchanged.
    if (!inside_grown(kCoveShore, p, kRegionMargin_m)) return std::min(a, v - 0.85f);
    return region_blend(p, kCoveShore, 0.55f, 2.65f, 0.85f, v, a);
}

namespace {

// A corridor reaching 2.95 m to each side of the line between two points, with round ends in plan.
// The open band runs from 0.7 below to 4.5 above the interpolated height: for y = 1.5, from 0.8 to
// 6.0. Points that coincide in plan would divide by zero, so they get a square instead.
float cove_passage(const Vec3& p, const Vec3& from, const Vec3& to) {
    const float vx = to.x - from.x, vz = to.z - from.z, l2 = vx * vx + vz * vz;
    float tau = 0.0f, r;
    if (l2 > 1e-5f) {
        tau = clampf(((p.x - from.x) * vx + (p.z - from.z) * vz) / l2, 0.0f, 1.0f);
        r = hypot_f(p.x - (from.x + tau * vx), p.z - (from.z + tau * vz)) - 2.95f;
    } else {
        r = std::max(std::fabs(p.x - from.x), std::fabs(p.z - from.z)) - 2.95f;
    }
    const float yc = (from.y - 0.5f) + tau * ((to.y - 0.5f) - (from.y - 0.5f));
    return field_cap(r, std::fabs(p.y - (yc + 2.4f)) - 2.6f);
}

// Steps 1-3: the dome, the end shaft and the catwalk corridor.
float cove_halls(const Vec3& p) {
    const float dx = p.x + 69.5f, dz = p.z - 39.0f, th = atan2_f(dz, dx);
    const float wob = 1.0f + 0.065f * sin_f(3.0f * th + 0.5f) + 0.045f * cos_f(5.0f * th - 0.3f);
    // Heights 5.5 to 22.5 map to 0 to 1 and the dome narrows along them: at y = 14, hn is 0.5 and
    // sc about 0.90. The lower bounds on sc and the radii keep the divisors away from zero.
    const float hn = std::min(clampf((p.y - 5.5f) / 17.0f, 0.0f, 1.35f), 1.12f);
    const float sc = std::sqrt(std::max(1.0f - 0.88f * pow_f(hn, 2.15f), 0.06f));
    const float rx = std::max(31.8f * wob * sc, 2.0f), rz = std::max(27.5f * wob * sc, 2.0f);
    const float dome = field_cap(24.0f * (hypot_f(dx / rx, dz / rz) - 1.0f), p.y - 22.5f);
    const float sh = std::max(5.0f * (hypot_f((p.x + 42.2f) / 5.4f, (p.z - 34.0f) / 5.8f) - 1.0f), p.y - 21.0f);
    const float u = smooth_union(dome, sh, 1.4f);
    float elevation = 0.0f;
    const float dist = evaluate_polyline_elevation(kCoveGrappleCatwalkPts, p.x, p.z, elevation);
    return smooth_union(u, std::max(dist - 3.6f, std::fabs(p.y - 15.2f) - 4.2f), 1.2f);
}

// Steps 4-5: the sea tunnel and the spiral's lower end.
float cove_tunnels(const FieldContext& c, const Vec3& p, float u) {
    const WaterfallCavernParams& w = c.cavern;
    const procgen::SplineProjection3D pr = procgen::waterfall_sea_tunnel_spline().project_point_3d(Vec3{p.x, -7.0f, p.z}, 0.0f);
    const float a = std::fabs(pr.lateral), up = p.y + 10.0f;
    const float ws = p.x < w.shore_x + 4.0f ? w.tall_half_width + 0.8f : 9.6f;
    const float t = floored(arched_profile(a, up, ws, 14.0f, std::max(w.tall_roof_y + 10.0f - 14.0f, kMinRoofSemiAxis)), up, ws, a);
    float cave = smooth_union(u, t, 1.65f);
    if (p.x < w.shore_x + 16.0f) {
        const float wa = w.low_half_width + 0.6f;
        const float t2 =
            floored(arched_profile(a, up, wa, 12.5f, std::max(w.low_roof_y + 10.0f - 12.5f, kMinRoofSemiAxis)), up, wa, a);
        cave = smooth_union(cave, t2, 1.15f);
    }
    const procgen::CatmullRomSpline3D& sp = procgen::forest_spiral_tunnel_spline();
    const procgen::SplineProjection3D sp_pr = sp.project_point_3d(p, 1.8f);
    // Repeats the last 12 m of the spiral, so the cove's own field is open where the hillside
    // tunnel arrives.
    if (sp_pr.frame.s > sp.length - 12.0f) {
        const float b = std::fabs(sp_pr.lateral);
        cave = smooth_union(cave, floored(arched_profile(b, sp_pr.dy, 3.2f, 1.65f, 3.55f), sp_pr.dy, 3.2f, b), 0.85f);
    }
    return cave;
}

// Step 8: the rock noise with its ceiling lumps and the clear sea-tunnel core.
float cove_noise(const FieldContext& c, const Vec3& p) {
    const WaterfallCavernParams& w = c.cavern;
    float qn = rock_displacement(*c.noise, p, 0.68f, 1.15f);
    if (p.y > 14.5f && p.x > -98.0f && p.x < -44.0f) {
        // Sampling at a fixed height gives a whole column one value, so lumps hang straight down,
        // growing in from y = 15 upward. Where n is 0.74 a full lump adds 0.96 m of rock.
        const float n = cave_mesher::vnoise3({0.28f * p.x, 0.0f, 0.28f * p.z}, c.seed ^ 0xBEEF212ull);
        if (n > 0.54f) {
            const float r = clampf((p.y - 15.0f) / 7.5f, 0.0f, 1.0f);
            qn = qn + r * r * (n - 0.54f) * 4.8f;
        }
    }
    if (p.x < w.centre_x + 2.0f && std::fabs(p.z - w.centre_z) < w.tall_half_width && p.y < w.tall_roof_y - 0.4f &&
        qn > 0.0f)
        qn = 0.0f;
    return qn;
}

}  // namespace

float cove_cavern_field(const FieldContext& c, const Vec3& p) {
    const float cave = cove_tunnels(c, p, cove_halls(p));
    const float passages =
        std::min(cove_passage(p, kPiratesCoveCaveMouthPos, kCovePassageQ1), cove_passage(p, kCovePassageQ1, kCovePassageQ2));
    // The literals are the plan vector of a 9.5 m sweep from the grotto, and 90.25003 is its
    // squared length. Change them together, or tau no longer reaches 1 exactly at the far end.
    const float tau = clampf(((p.x - kGrottoX) * 3.609955f + (p.z - kGrottoZ) * 8.787392f) / 90.25003f, 0.0f, 1.0f);
    const float swp = field_cap(hypot_f(p.x - (kGrottoX + 3.609955f * tau), p.z - (kGrottoZ + 8.787392f * tau)) - 3.85f,
                          std::fabs(p.y - 2.088f) - 4.212f);
    const float qn = cove_noise(c, p);
    const float d = hypot_f(p.x - kGrottoX, p.z - kGrottoZ);
    const float r = std::max(clampf((p.y - 0.3f) / 6.2f, -0.5f, 1.2f), 0.0f);
    const float ch = std::max(d - 6.4f * std::sqrt(std::max(1.0f - 0.84f * r * r, 0.08f)), p.y - 6.5f);
    return qn + smooth_union(smooth_union(cave, passages, 0.75f), smooth_union(ch, swp, 1.15f), 1.35f);
}

// ---- Colourings -----------------------------------------------------------

Vec3 home_hillside_color(const FieldContext& c, const Vec3& p, const Vec3& n) {
    Vec3 col = rock_colour(c, p, 0.48f, 0x55AA, 0.86f, 0.26f, {0.28f, 0.27f, 0.29f});
    // near is 1 within 0.25 m of the terrain surface and 0 from 1.65 m on, so the rock turns
    // mossier where it meets the ground.
    const float near = 1.0f - smoothstep_clamped((std::fabs(p.y - terrain_height(c.terrain, p.x, p.z)) - 0.25f) / 1.4f);
    const float amount =
        0.45f * near + 0.62f * (1.0f - smoothstep_clamped((plan_dist(p, kSpiralEntrance.x, kSpiralEntrance.z) - 4.0f) / 12.0f));
    col = add_moss(col, p, n, 0.65f, amount, kHillMoss);
    if (near > 0.01f && n.y > 0.72f) col = field_mix(col, {0.15f, 0.2f, 0.13f}, near * smoothstep_clamped((n.y - 0.72f) / 0.18f));
    return col;
}

Vec3 home_cove_color(const FieldContext& c, const Vec3& p, const Vec3& n) {
    Vec3 col = rock_colour(c, p, 0.28f, 0x7711, 0.82f, 0.3f, {0.27f, 0.26f, 0.29f});
    const float grotto = plan_dist(p, kGrottoX, kGrottoZ);
    // Low rock, the grotto and the shore each add moss. Where they overlap the sum can reach 2.02,
    // which add_moss copes with by clamping.
    const float amount = 0.42f * (1.0f - smoothstep_clamped((std::max(p.y, 0.0f) - 0.5f) / 6.0f)) +
                         0.82f * (1.0f - smoothstep_clamped((grotto - 4.0f) / 7.5f)) +
                         0.78f * (1.0f - smoothstep_clamped((plan_dist(p, c.cavern.shore_x, c.cavern.centre_z) - 8.0f) / 20.0f));
    col = add_moss(col, p, n, 0.6f, amount, kCoveMoss);
    if (grotto < 8.5f) col = field_mix(col, {0.2f, 0.3f, 0.32f}, 0.42f * (1.0f - smoothstep_clamped((grotto - 3.5f) / 5.0f)));
    return col;
}

Vec3 hillside_color(const FieldContext& c, const Vec3& p, const Vec3& n) {
    Vec3 col = rock_colour(c, p, 0.52f, 0, 0.86f, 0.28f, biome_rock(c.biome));
    if (moss_biome(c.biome)) {
        // Reads the mouth from the spec, so a mossy biome needs spec set. Moss fades out between 3
        // m and 12 m from the mouth.
        const float amount = 0.58f * (1.0f - smoothstep_clamped((plan_dist(p, c.spec->mouth.x, c.spec->mouth.z) - 3.0f) / 9.0f));
        col = add_moss(col, p, n, 0.65f, amount, kHillMoss);
    }
    return col;
}

Vec3 waterfall_cavern_color(const FieldContext& c, const Vec3& p, const Vec3& n) {
    Vec3 col = rock_colour(c, p, 0.36f, 0x9933, 0.84f, 0.28f, biome_rock(c.biome));
    if (moss_biome(c.biome)) {
        const float amount =
            0.72f * (1.0f - smoothstep_clamped((plan_dist(p, c.cavern.shore_x, c.cavern.centre_z) - 6.0f) / 16.0f));
        col = add_moss(col, p, n, 0.62f, amount, kCoveMoss);
    }
    return col;
}

}  // namespace subterranean

}  // namespace tw
