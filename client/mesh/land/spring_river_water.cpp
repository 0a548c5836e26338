// A biome island's spring, its shore props and the river down to the
// waterfall, and the boil dome of welling water or foam. All water
// triangles, in a shadow range of their own that casts no shadows.
#include "client/mesh/land/spring_river_water.h"

#include "client/mesh/land/coastal_water.h"
#include "shared/base/float_math.h"
#include "shared/world/island_props.h"
#include "shared/world/terrain_noise.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

// Builds the water triangles of one island from its radius, seed and biome. The entry point is
// emit_biome_spring_and_river_water, which places the pool, then adds the shore props, the flat
// pool, a calm boil dome over its middle and the river ribbon. The ribbon samples a spline in
// island coordinates and adds the island's offset at each point. All of it goes into the batch's
// open shadow range, so the order of range flushes decides whether a triangle counts as solid or
// as water.
constexpr Vec3 kWaterUp{0.0f, 1.0f, 0.0f};
constexpr float kPoolRadius_m = 5.75f;

// One fixed prop, placed relative to the pool's centre. The kind is the numeric value of a
// WorldKitId and is cast when emitted, so renumbering that enum would change which props appear.
struct ShoreProp {
    uint8_t kind;
    Vec3 at;
    Quat rot;
    Vec3 scale, tint;
    float variation;
};
// The kind 3 props stand about 4.12 m from the centre, inside the 5.75 m pool and sunk by 0.2 m.
// The kind 5 props stand at 5.8 m, just past the rim. Changing kPoolRadius_m does not move them.
constexpr ShoreProp kShoreProps[] = {
    {3, {1.3565f, -0.2f, 3.8936f}, {0, -0.4350f, 0, 0.9004f}, {1.45f, 1.55f, 1.45f}, {1.85f, 1.92f, 1.88f}, 0.0f},
    {5, {-1.9728f, 0.0f, 5.4542f}, {0, -0.6442f, 0, 0.7648f}, {1.15f, 1.15f, 1.15f}, {0.85f, 1.12f, 0.82f}, 1.0f},
    {3, {3.5334f, -0.2f, -2.1249f}, {0, 0.4350f, 0, 0.9004f}, {1.45f, 1.55f, 1.45f}, {1.85f, 1.92f, 1.88f}, 0.0f},
    {5, {1.9728f, 0.0f, -5.4542f}, {0, 0.6442f, 0, 0.7648f}, {1.15f, 1.15f, 1.15f}, {0.85f, 1.12f, 0.82f}, 3.0f},
};

struct WaterColours {
    Vec3 pool, river;
};
// Biomes other than Fire and Aether, Wind among them, share the last pair.
WaterColours colours_of(IslandBiome biome) {
    if (biome == IslandBiome::Fire) return {{0.10f, 0.34f, 0.36f}, {0.16f, 0.44f, 0.50f}};
    if (biome == IslandBiome::Aether) return {{0.12f, 0.24f, 0.40f}, {0.20f, 0.38f, 0.58f}};
    return {{0.08f, 0.30f, 0.36f}, {0.16f, 0.46f, 0.58f}};
}

// Step 4: the flat pool, deep in the middle and shallow at the rim.
void add_spring_pool(MeshBatch& b, const Vec3& c, const Vec3& colour, bool detailed) {
    const int rings = detailed ? 3 : 1, segs = detailed ? 20 : 10;
    const auto point = [&](float r, int j) {
        const float t = kTwoPi * static_cast<float>(j) / static_cast<float>(segs);
        return Vec3{c.x + r * cos_f(t), c.y, c.z + r * sin_f(t)};
    };
    const auto tri = [&](const Vec3& p0, float a0, const Vec3& p1, float a1, const Vec3& p2, float a2) {
        // Here a is the share of the radius: depth falls from 2.25 m at the centre to 0.06 m at
        // the rim, through about 2.01 m at a = 1/3. It never reaches zero, and the pool's surface
        // height less this depth is passed as the bed height.
        const auto depth = [](float a) { return 2.25f - 2.19f * a * a; };
        const auto third = [](float a) { return 2.2f - 2.12f * a; };
        b.push_ocean_tri(p0, kWaterUp, colour, depth(a0), c.y - depth(a0), third(a0), p1, kWaterUp, colour, depth(a1),
                         c.y - depth(a1), third(a1), p2, kWaterUp, colour, depth(a2), c.y - depth(a2), third(a2));
    };
    for (int i = 0; i < rings; ++i) {
        const float a0 = static_cast<float>(i) / static_cast<float>(rings);
        const float a1 = static_cast<float>(i + 1) / static_cast<float>(rings);
        const float r0 = kPoolRadius_m * a0, r1 = kPoolRadius_m * a1;
        for (int j = 0; j < segs; ++j) {
            // The innermost ring has no inner radius, so it is a fan around the centre; quads
            // there would each have one triangle of zero area.
            if (i == 0) {
                tri(c, 0.0f, point(r1, j), a1, point(r1, j + 1), a1);
                continue;
            }
            tri(point(r0, j), a0, point(r1, j), a1, point(r1, j + 1), a1);
            tri(point(r0, j), a0, point(r1, j + 1), a1, point(r0, j + 1), a0);
        }
    }
}

// The river's centre line: a Hermite spline through four points.
struct RiverCurve {
    Vec3 p[4];
    Vec3 at(float s) const {
        // The three segments share s evenly: s = 0.5 gives a = 1.5, so segment 1 at u = 0.5.
        // Capping k at 2 lets s = 1 land on the last point (u = 1) instead of reading past the
        // array. Only the upper end is clamped, so callers must keep s at 0 or more.
        const float a = 3.0f * std::min(s, 1.0f);
        const int k = std::min(static_cast<int>(a), 2);
        const float u = a - static_cast<float>(k);
        // Neighbouring segments compute the same tangent at their shared point, which keeps the
        // river free of kinks. At either end the missing neighbour is replaced by the end point
        // itself.
        const Vec3 m0 = (p[k + 1] - p[std::max(k - 1, 0)]) * 0.28f;
        const Vec3 m1 = (p[std::min(k + 2, 3)] - p[k]) * 0.28f;
        const float u2 = u * u, u3 = u2 * u;
        const float h00 = 2.0f * u3 - 3.0f * u2 + 1.0f, h10 = u3 - 2.0f * u2 + u;
        const float h01 = -2.0f * u3 + 3.0f * u2, h11 = u3 - u2;
        return p[k] * h00 + m0 * h10 + p[k + 1] * h01 + m1 * h11;
    }
};

// One cross-section point of the ribbon.
struct RiverPoint {
    Vec3 pos, normal;
    float depth, third;
};
// Here s runs along the river from 0 to 1 and a across it from -1 to 1, with the banks at both
// extremes. The direction comes from samples 0.015 to either side, one-sided at the ends where s
// is clamped.
RiverPoint river_point(const RiverCurve& q, const Vec3& offset, float s, float a) {
    const Vec3 t = normalize_or_zero(q.at(std::min(s + 0.015f, 1.0f)) - q.at(std::max(s - 0.015f, 0.0f)));
    // The cross direction is horizontal, so the water stays level from bank to bank even where the
    // river drops.
    const Vec3 v = normalize_or_zero(Vec3{-t.z, 0.0f, t.x});
    Vec3 n = normalize_or_zero(cross(t, v));
    // With this v the cross product points down wherever the curve has any horizontal run, so the
    // flip makes the normal face up.
    if (n.y < 0.0f) n = n * -1.0f;
    // The half width grows from 3 m at the spring to about 4.2 m at the mouth, while the
    // mid-stream depth falls from 1.22 m to 0.58 m. At the banks 12% of that depth is left, about
    // 0.07 m at the mouth.
    const float w = 3.0f + 1.18f * s * s + 0.9f * sin_f(kPi * s);
    const float c = 1.22f - 0.64f * s + 0.2f * sin_f(kPi * s);
    return {q.at(s) + offset + v * (w * a), n, std::max(c * (1.0f - 0.88f * a * a), 0.05f),
            0.05f + 0.95f * (1.0f - std::fabs(a))};
}

// Step 6: the ribbon, K steps along and W strips across.
void add_river(MeshBatch& b, const RiverCurve& q, const Vec3& offset, const Vec3& colour, bool detailed) {
    // Both strip counts are even, so a row of vertices lies on a = 0, where the river is deepest;
    // an odd count would flatten that channel.
    const int steps = detailed ? 28 : 10, strips = detailed ? 4 : 2;
    const auto push = [&](const RiverPoint& p0, const RiverPoint& p1, const RiverPoint& p2) {
        b.push_ocean_tri(p0.pos, p0.normal, colour, p0.depth, p0.pos.y - p0.depth, p0.third, p1.pos, p1.normal, colour,
                         p1.depth, p1.pos.y - p1.depth, p1.third, p2.pos, p2.normal, colour, p2.depth,
                         p2.pos.y - p2.depth, p2.third);
    };
    for (int i = 0; i < steps; ++i) {
        const float s0 = static_cast<float>(i) / static_cast<float>(steps);
        const float s1 = static_cast<float>(i + 1) / static_cast<float>(steps);
        for (int j = 0; j < strips; ++j) {
            const float a0 = -1.0f + 2.0f * static_cast<float>(j) / static_cast<float>(strips);
            const float a1 = -1.0f + 2.0f * static_cast<float>(j + 1) / static_cast<float>(strips);
            const RiverPoint p00 = river_point(q, offset, s0, a0), p10 = river_point(q, offset, s1, a0);
            const RiverPoint p11 = river_point(q, offset, s1, a1), p01 = river_point(q, offset, s0, a1);
            push(p00, p10, p11);
            push(p00, p11, p01);
        }
    }
}

}  // namespace

void MeshBatch::push_water_boil_tri(const Vec3& p0, const Vec3& n0, const Vec3& c0, const Vec3& f0, const Vec3& p1,
                                    const Vec3& n1, const Vec3& c1, const Vec3& f1, const Vec3& p2, const Vec3& n2,
                                    const Vec3& c2, const Vec3& f2) {
    // A rejected triangle must leave before the bounds are tracked, or the range would grow around
    // geometry it does not hold.
    if (!filter_accepts()) return;
    track_bounds(p0);
    track_bounds(p1);
    track_bounds(p2);
    GpuVertex* v = append_vertices(3);
    v[0] = make_gpu_vertex(p0, n0, c0, kBoilDomeMaterial, f0);
    v[1] = make_gpu_vertex(p1, n1, c1, kBoilDomeMaterial, f1);
    v[2] = make_gpu_vertex(p2, n2, c2, kBoilDomeMaterial, f2);
}

void MeshBatch::emit_water_boil_dome(const Vec3& centre, float radius_x, float radius_z, float height, bool calm,
                                     int segments, int rings) {
    // Both counts are divisors below, so zero or negative values emit nothing.
    if (rings <= 0 || segments <= 0) return;
    // The 0.4 m floor only keeps the normal's division finite for tiny or zero radii; the
    // positions still use the radii as given.
    const float rx = std::max(radius_x, 0.4f), rz = std::max(radius_z, 0.4f);
    const Vec3 inner_colour = calm ? Vec3{0.08f, 0.36f, 0.42f} : Vec3{0.82f, 0.92f, 0.97f};
    const Vec3 outer_colour = calm ? Vec3{0.06f, 0.26f, 0.32f} : Vec3{0.34f, 0.64f, 0.76f};
    const float third = calm ? 64.0f : 3.7f;
    struct P {
        Vec3 pos, normal, colour;
    };
    const auto at = [&](float d, int i) {
        const float t = kTwoPi * static_cast<float>(i) / static_cast<float>(segments);
        const float ct = cos_f(t), st = sin_f(t);
        // The cosine squared gives full height at the centre (d = 0), half at d = 0.5 and none at
        // the rim. The slope term peaks at d = 0.5 and vanishes at both ends, so the dome meets
        // flat water with an upright normal.
        const float c = cos_f(0.5f * kPi * d);
        const float slope = 0.5f * height * sin_f(kPi * d);
        return P{centre + Vec3{d * radius_x * ct, height * c * c, d * radius_z * st},
                 normalize_or_zero(Vec3{slope * ct / rx, 1.0f, slope * st / rz}),
                 inner_colour + (outer_colour - inner_colour) * d};
    };
    for (int m = 0; m < rings; ++m) {
        const float d0 = static_cast<float>(m) / static_cast<float>(rings);
        const float d1 = static_cast<float>(m + 1) / static_cast<float>(rings);
        for (int i = 0; i < segments; ++i) {
            const P o0 = at(d1, i), o1 = at(d1, i + 1);
            if (m == 0) {
                const P c = at(0.0f, 0);
                push_water_boil_tri(c.pos, kWaterUp, c.colour, {0.0f, 1.4f, third}, o0.pos, o0.normal, o0.colour,
                                    {d1, 1.1f, third}, o1.pos, o1.normal, o1.colour, {d1, 1.1f, third});
                continue;
            }
            const P i0 = at(d0, i), i1 = at(d0, i + 1);
            const Vec3 fi{d0, 1.2f, third}, fo{d1, 0.9f, third};
            push_water_boil_tri(i0.pos, i0.normal, i0.colour, fi, o0.pos, o0.normal, o0.colour, fo, o1.pos, o1.normal,
                                o1.colour, fo);
            push_water_boil_tri(i0.pos, i0.normal, i0.colour, fi, o1.pos, o1.normal, o1.colour, fo, i1.pos, i1.normal,
                                i1.colour, fi);
        }
    }
}

void MeshBatch::emit_biome_spring_and_river_water(uint64_t seed, IslandBiome biome, const Vec3& offset) {
    if (biome == IslandBiome::HomeFjord) return;
    const bool detailed = detail_tier >= 3;
    const float r = island_biome_config(biome).radius;
    const bool wind = biome == IslandBiome::Wind;
    const float h = wind ? 23.7f : 20.0f, hs = wind ? 20.5f : 16.8f;
    const WaterColours colours = colours_of(biome);
    // Read before the first flush, because the flushes below open ranges with other flags and the
    // last one must return to the caller's.
    const uint8_t saved_late = open_late_surface, saved_sun = open_sun_shadow_only;
    const Vec3 c = offset + Vec3{17.5f - 0.6f * r, h, 26.0f};
    // The shore props are solid surfaces: a range of their own that writes
    // depth and casts shadows, drawn before the water after them.
    flush_shadow_range(false, false);
    // Shore props appear only when the island sits within 1 m of the origin; an island drawn at an
    // offset gets its water alone.
    if (length_sq(offset) <= 1.0f && (kits().loaded || detail_tier > 2)) {
        for (const ShoreProp& s : kShoreProps) {
            PlacedWorldProp p;
            p.kind = static_cast<WorldKitId>(s.kind);
            p.non_solid = 1;
            p.pos = c + s.at;
            p.rot = s.rot;
            p.scale = s.scale;
            p.tint = s.tint;
            p.variation = s.variation;
            emit_placed_world_prop(p);
        }
    }
    flush_shadow_range(true, false);
    add_spring_pool(*this, c, colours.pool, detailed);
    // The 0.02 m lift keeps the dome's rim, where its own height is zero, from lying in the same
    // plane as the pool.
    emit_water_boil_dome(c + Vec3{0.0f, 0.02f, 0.0f}, 1.85f, 1.85f, 0.16f, true, detailed ? 14 : 8, detailed ? 2 : 1);
    // The river starts about 3.8 m from the pool's centre and at the pool's height, so the ribbon
    // overlaps the pool and leaves no gap. With r = 100 it runs from x = -46.1 to x = -93.65.
    const float x0 = 13.9f - 0.6f * r, xe = 0.35f - 0.94f * r;
    const float bend = (seed & kRiverBendSeedBit) != 0 ? -2.4f : 2.4f;
    // The heights step down from h to hs: 20, 18.85, 17.68 and 16.8 m, or 23.7 to 20.5 m for Wind.
    // Keep hs + 2.05 below h, or the river would climb out of the spring. One seed bit picks which
    // way the middle bends.
    const RiverCurve q{{{x0, h, 24.8f},
                        {x0 + 0.36f * (xe - x0), hs + 2.05f, 22.488f + bend},
                        {x0 + 0.72f * (xe - x0), hs + 0.88f, 19.768f - 0.45f * bend},
                        {xe, hs, 18.0f}}};
    add_river(*this, q, offset, colours.river, detailed);
    flush_shadow_range(saved_late != 0, saved_sun != 0);
}

}  // namespace tw
