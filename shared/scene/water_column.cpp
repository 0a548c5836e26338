/*
 * Describes the water at a point (surface, floor, depth, flow), and derives from it the current
 * that pushes a body and the way a combatant moves in it. An arena switch picks a column function,
 * which tests inland waters in order of priority and falls back to the sea. Waterfalls are
 * computed from a ballistic description and override the column's flow; for currents they are
 * asked first. The overloads that take a finished column let a caller sample once and use the
 * result for both current and environment. That column must belong to the same position and
 * arguments.
 */
#include "shared/scene/water_column.h"

#include <cmath>

#include "shared/scene/arena_floor.h"
#include "shared/world/graveyard_cavern.h"
#include "shared/world/great_isle.h"
#include "shared/world/lattice_vertex_cache.h"
#include "shared/world/home_island.h"
#include "shared/scene/sea_deps.h"
#include "shared/scene/ocean_floor.h"
#include "shared/scene/sea_islands.h"
#include "shared/world/spline.h"
#include "shared/world/terrain_noise.h"

namespace tw {
namespace {

// v^2 (3 - 2v) for v already in [0, 1].
inline float smooth01_water_column(float v) { return v * v * (3.0f - 2.0f * v); }
// If either argument is NaN the comparison fails and b is returned, so the order of the arguments
// matters for such input.
inline float maxf(float a, float b) { return a > b ? a : b; }
inline float minf(float a, float b) { return a < b ? a : b; }

// Marks the column as water whatever the depth is. Where the ground rises above the surface the
// result has depth 0 with in_water still true, so depth must be read as well.
IslandWaterColumn sea(float surface, float floor, float depth) {
    IslandWaterColumn c;
    c.in_water = true;
    c.surface_y = surface;
    c.floor_y = floor;
    c.depth = depth;
    return c;
}

// Extends the sea column, so both kinds fill surface, floor and depth in the same way.
IslandWaterColumn inland(float surface, float floor, float depth, float turbulence, const Vec3& flow) {
    IslandWaterColumn c = sea(surface, floor, depth);
    c.inland = true;
    c.turbulence = turbulence;
    c.flow = flow;
    return c;
}

// Surface, floor and depth are kept; only the motion changes. Without a hit the column is left
// untouched.
void apply_nappe(IslandWaterColumn& c, ArenaId arena, IslandBiome biome, uint64_t seed, const Vec3& p) {
    Vec3 push;
    if (sample_waterfall_nappe_impulse(arena, biome, seed, p, push)) {
        c.flow = push;
        c.in_nappe = true;
        c.turbulence = 0.85f;
    }
}

// Shared by the column and the movement mode below, so that both agree on where the flooded arena
// ends.
inline bool in_colosseum_inner_ellipse(float x, float z) {
    const float ex = (x - 68.0f) / 24.25f;
    const float ez = (z - 24.0f) / 14.25f;
    return ex * ex + ez * ez <= 1.0f;
}

// The valley river's flow: the first segment, in order, close enough in plan
// and in height to the river's level there.
Vec3 valley_river_flow(float x, float z, float level) {
    const auto& pts = kCentralValleyRiverPts;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        const Vec3& a = pts[i];
        const Vec3& b = pts[i + 1];
        const float ex = b.x - a.x;
        const float ez = b.z - a.z;
        const float len2 = ex * ex + ez * ez;
        // Skips legs shorter than 1 cm, and NaN lengths too because of the negated test, before
        // anything is divided by len2.
        if (!(len2 >= 0.0001f)) continue;
        const float t = clamp01(((x - a.x) * ex + (z - a.z) * ez) / len2);
        const float h = hypot_f(x - (a.x + ex * t), z - (a.z + ez * t));
        const float el = a.y + (b.y - a.y) * t;
        if (h <= 3.2f && std::fabs(el - level) <= 1.8f) {
            const float len = std::sqrt(len2);
            // Full speed of 2.6 up to 1.2 m from the centre line, fading to 0 at 3.2 m; at 2.2 m
            // the smoothed factor is 0.5 and the speed 1.3.
            const float speed = 2.6f * smooth01_water_column(clamp01((3.2f - h) * 0.5f));
            return Vec3{ex / len * speed, 0.0f, ez / len * speed};
        }
    }
    return Vec3{};
}

// The first water that claims the point wins. A numbered step that doesn't apply falls through to
// the next, so moving a step changes who owns the places where two waters overlap.
IslandWaterColumn hub_column(float x, float y, float z, uint8_t flood_level) {
    const Vec3 p{x, y, z};
    // 1. The spring pool. The distance is at least either offset, so a point
    // outside the square round the pool is outside the pool.
    const float pool_dx = x + 76.5f;
    const float pool_dz = z - 13.5f;
    if (y < 8.5f && y >= -2.95f && std::fabs(pool_dx) <= 4.85f && std::fabs(pool_dz) <= 4.85f) {
        const float d = hypot_f(pool_dx, pool_dz);
        if (d <= 4.85f) {
            // The bed is a bowl: at the centre the floor is -1.45 and the water 2.4 m deep, at 2.2
            // m (i = 0.5) the floor is -0.88, and from 4.4 m outwards it is 0.83. The upward flow
            // and the turbulence are strongest in the middle and fade as s grows.
            const float i = clamp01(d / 4.4f);
            const float s = smooth01_water_column(clamp01((i - 0.25f) / 0.7f));
            const float k = 0.45f + 0.35f * i;
            const float floor = 2.28f * i * i - 1.45f;
            IslandWaterColumn c = inland(0.95f, floor, 0.95f - floor, 0.38f * (1.0f - s),
                                         Vec3{0.3799952f * k, 0.55f * (1.0f - s), 0.9249884f * k});
            c.in_pool = i < 0.48f;
            return c;
        }
    }
    // 2. The spring rill.
    if (y < 8.5f && !polyline_plan_beyond(kPiratesCoveSpringRillPts, x, z, 1.65f)) {
        float e = 0.0f;
        const float d = evaluate_polyline_elevation(kPiratesCoveSpringRillPts, x, z, e);
        if (d <= 1.65f && y >= -1.2f && y <= e + 1.8f) {
            // The cross-section is a parabola: 0.42 m deep in the middle, 0.315 m halfway out.
            // Slivers of 0.05 m or less are dropped, as is the stretch that has come down to the
            // sea's level.
            const float q = clamp01(d / 1.65f);
            const float k = (1.0f - q * q) * 0.42f;
            if (k > 0.05f && e > -0.32f) {
                return inland(e, e - k, k, 0.46f, Vec3{0.7268898f, -0.420831f, 1.7598386f});
            }
        }
    }
    // 3. The highland tarn.
    if (y > 30.8f && hypot_f(x + 78.0f, z - 16.0f) <= 11.35f) {
        // l is 1 within 1.2 m of the inflow and 0 from 4.4 m on. It blends from rising, turbulent
        // water to a calm drift.
        const float n = clamp01((hypot_f(x + 81.5f, z - 11.5f) - 1.2f) / 3.2f);
        const float l = 1.0f - smooth01_water_column(n);
        const float t = starter_lattice_height(x, z);
        // The cap at 34.8 keeps at least 0.2 m of water where the terrain reaches higher than
        // that.
        const float floor = minf(t, 34.8f);
        IslandWaterColumn c = inland(35.0f, floor, maxf(35.0f - floor, 0.0f), 0.34f * l,
                                     Vec3{-0.35f * (1.0f - l), 0.5f * l, 0.32f});
        c.in_pool = l > 0.35f;
        return c;
    }
    // 4. The highland stream.
    if (y > 30.8f && x >= -119.0f && x <= -74.0f && z >= 11.0f && z <= 42.0f) {
        float e = 0.0f;
        float a = 0.0f;
        const float d = evaluate_polyline_elevation(kHighlandTarnStreamPts, x, z, e, &a);
        // j runs from 0 to 1 as a goes from 0 to 44. Over that stretch the half width grows from
        // 3.2 to 6.8 m, while the depth in the middle falls from 0.95 to 0.56 m.
        const float j = clamp01(a / 44.0f);
        const float w = 3.2f + 3.6f * j * j;
        if (d <= w && y <= e + 2.2f) {
            const float q = clamp01(d / w);
            const float depth = (0.95f - 0.39f * j) * (1.0f - 0.82f * q * q);
            if (depth > 0.06f) {
                // The current is asked at 0.2 m below the stream's own level, not at y. Its height
                // window therefore judges the stream and not the body, which may be up to 2.2 m
                // above the surface.
                return inland(e, e - depth, depth, minf(0.18f + 0.68f * j * j, 0.92f),
                              sample_highland_stream_current(Vec3{x, e - 0.2f, z}));
            }
        }
    }
    // 5. The central valley river, outside the colosseum's outer ellipse.
    {
        const float ex = (x - 68.0f) / 36.25f;
        const float ez = (z - 24.0f) / 24.45f;
        if (!(ex * ex + ez * ez <= 1.0f) && !polyline_plan_beyond(kCentralValleyRiverPts, x, z, 3.35f)) {
            float level = 0.0f;
            const float d = evaluate_polyline_elevation(kCentralValleyRiverPts, x, z, level);
            if (d <= 3.35f && level > -0.32f && level - 2.6f <= y && y <= level + 2.4f) {
                const Vec3 flow = valley_river_flow(x, z, level);
                const float speed = length(flow);
                const float q = clamp01(d / 3.35f);
                // Faster water is shallower: at rest the second factor is capped at 1.35, at speed
                // 2.6 it is about 0.81. Towards the bank the depth drops to a fifth.
                const float depth = (1.0f - 0.8f * q * q) * clampf(1.38f - 0.22f * speed, 0.66f, 1.35f);
                if (depth > 0.06f) {
                    const float t = sample_starter_island_height(x, z);
                    // Lifts the surface where the terrain stands above the river's level, so that
                    // the water isn't buried. With level 5, terrain 5.2 and depth 0.8 the surface
                    // becomes 5.64 and the floor 4.84. Over low ground at 3 the surface stays 5
                    // and the column is 2 m deep.
                    const float s = maxf(level, t + 0.55f * depth);
                    const float f = minf(s - depth, t);
                    return inland(s, f, maxf(depth, s - f), clampf((speed - 1.6f) * 0.35f, 0.08f, 0.72f), flow);
                }
            }
        }
    }
    // 6. The flooded colosseum.
    if (y > -2.2f && in_colosseum_inner_ellipse(x, z)) {
        // Returns a dry column instead of falling through; otherwise the harbour sea of the last
        // step would fill the arena.
        if (flood_level < 3) return IslandWaterColumn{};
        const bool trench = x >= 56.5f && x <= 79.5f && ((z >= 13.8f && z <= 20.6f) || (z >= 27.4f && z <= 34.2f));
        const float bed = trench ? -1.6f : 2.6f;
        // Flood 100 puts the surface at about 1.46: the trenches then hold 3.06 m of water, while
        // the main bed at 2.6 is still dry. Flood 255 gives 6.2.
        const float surface = static_cast<float>(flood_level) / 255.0f * 7.7999997f - 1.6f;
        if (surface > bed + 0.02f) return inland(surface, bed, surface - bed, 0.0f, Vec3{});
        return IslandWaterColumn{};
    }
    // 7. The dry middle of the hub.
    if (std::fabs(x) < 26.0f && y < 20.0f && z > -26.0f && z < 28.0f) return IslandWaterColumn{};
    // 8. The harbour sea.
    const float floor = support_floor_y(x, z, y, nullptr, false);
    IslandWaterColumn c = sea(-0.35f, floor, maxf(-0.35f - floor, 0.0f));
    // For the hub the waterfall test reads neither biome nor seed, so the fixed values passed here
    // have no effect.
    apply_nappe(c, ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, p);
    return c;
}

IslandWaterColumn biome_island_column(IslandBiome biome, uint64_t seed, const Vec3& p) {
    // Points at 2.5 or lower go straight to the sea, which spares them the river evaluation.
    if (biome != IslandBiome::HomeFjord && p.y > 2.5f) {
        float s = 0.0f;
        float w = 0.0f;
        Vec3 flow;
        float turbulence = 0.0f;
        bool in_pool = false;
        if (evaluate_biome_spring_and_river(island_effective_seed(seed, biome), biome, p.x, p.z, s, w, flow,
                                            turbulence, &in_pool) &&
            s - w - 2.2f <= p.y && p.y <= s + 2.5f) {
            const float t = sample_meshed_island_height(seed, biome, p.x, p.z);
            // Same idea as in the valley river: the surface rises above the terrain mesh by a
            // share of the depth, and the floor never lies above the mesh.
            const float surface = maxf(s, t + 0.45f * w);
            const float floor = minf(surface - w, t);
            IslandWaterColumn c = inland(surface, floor, maxf(w, surface - floor), turbulence, flow);
            c.in_pool = in_pool;
            return c;
        }
    }
    const float floor =
        sample_lattice_2m([&](float vx, float vz) { return island_vertex_height_cached(seed, biome, vx, vz); }, p.x, p.z);
    IslandWaterColumn c = sea(0.0f, floor, maxf(-floor, 0.0f));
    apply_nappe(c, ArenaId::BiomeIsland, biome, seed, p);
    return c;
}

}  // namespace

namespace water_detail {

// The same fall in two settings whose sea levels differ, -0.35 in the hub and 0 elsewhere. The
// fall times are sqrt(2 x drop / 8.65) worked out beforehand: 34.55 gives 2.826 and 34.2 gives
// 2.812. Changing a drop means changing its time as well.
WaterfallBallisticSpec home_waterfall_spec(bool seen_from_hub) {
    WaterfallBallisticSpec s;
    s.active = true;
    s.lip_x = -118.0f;
    s.lip_y = 34.2f;
    s.center_z = 34.0f;
    s.half_width = 9.5499992f;
    s.top_y = 34.2f;
    s.bottom_y = seen_from_hub ? -0.35f : 0.0f;
    s.drop = seen_from_hub ? 34.55f : 34.2f;
    s.throw_distance = 2.38f;
    s.thickness_top = 0.68f;
    s.thickness_bottom = 1.24f;
    s.fall_time = seen_from_hub ? 2.8263829f : 2.8120303f;
    return s;
}

// cx, cy and cz are the island's centre, so an island at the origin passes zeros. The home biome
// gets the default spec here; its fall comes from home_waterfall_spec. A height of 16.8 gives a
// fall time of about 1.97.
WaterfallBallisticSpec biome_waterfall_spec(IslandBiome biome, float cx, float cy, float cz) {
    WaterfallBallisticSpec s;
    if (biome == IslandBiome::HomeFjord) return s;
    const float r = island_biome_config(biome).radius;
    const float h = biome == IslandBiome::Wind ? 20.5f : 16.8f;
    s.active = true;
    s.lip_x = cx - 0.94f * r;
    s.lip_y = cy + h;
    s.center_z = cz + 18.0f;
    s.half_width = 5.35f;
    s.top_y = cy + h;
    s.bottom_y = cy;
    s.drop = h;
    s.throw_distance = 1.68f;
    s.thickness_top = 0.54f;
    s.thickness_bottom = 0.96f;
    s.fall_time = std::sqrt(2.0f * h / 8.65f);
    return s;
}

// Tests two zones in turn: the falling sheet, then the churned water at its foot. Several failing
// paths return without writing impulse, so the caller has to zero it beforehand.
bool waterfall_spec_impulse(const WaterfallBallisticSpec& spec, const Vec3& p, Vec3& impulse) {
    const float b = p.z - spec.center_z;
    const float hw = spec.half_width;
    // A quick way out for points too far to the side of either zone.
    if (!spec.active || !(std::fabs(b) <= hw + 3.2f)) return false;
    if (spec.bottom_y - 0.65f <= p.y && p.y <= spec.top_y + 0.85f && std::fabs(b) <= hw + 0.65f) {
        const float a = clampf(b / maxf(hw, 1.0f), -1.0f, 1.0f);
        const float h = (1.0f + 0.16f * (1.0f - a * a)) * spec.throw_distance;
        // f is the share of the fall time, the square root of the fallen share of the height: a
        // quarter of the way down gives 0.5. The sheet moves towards -x from the lip as f grows,
        // and is thrown 16 % farther in the middle than at the edges.
        const float f = std::sqrt(clamp01((spec.top_y - p.y) / maxf(spec.drop, 1.0f)));
        const float sheet_x = spec.lip_x - h * (0.72f + 0.28f * f) * std::sqrt(f);
        const float l = std::fabs(p.x - sheet_x);
        // Half the sheet's thickness, thinner towards the sides; the lower limit of 0.06 keeps the
        // root's argument positive.
        const float t = std::sqrt(maxf(1.0f - 0.82f * a * a, 0.06f)) *
                        (spec.thickness_top + (spec.thickness_bottom - spec.thickness_top) * f * f) * 0.5f;
        const float m = t + 1.35f;
        if (l <= m) {
            // Full strength up to 0.15 m outside the sheet, fading to nothing at 1.35 m. The
            // divisor is always -1.2, so it can't become zero.
            const float w = smooth01_water_column(clamp01((l - m) / (t + 0.15f - m)));
            const float v = 2.2f + f * 2.0f * spec.drop / maxf(spec.fall_time, 0.5f);
            impulse = Vec3{-0.85f * w * (1.0f - 0.25f * f) * h / maxf(spec.fall_time, 0.6f),
                           w * maxf(-0.52f * v, -9.5f), 0.0f};
            // A push this weak counts as none, and impulse is cleared so that false still means a
            // zero vector.
            if (w > 0.01f) return true;
            impulse = Vec3{};
            return false;
        }
    }
    if (!(std::fabs(p.y - spec.bottom_y) <= 2.85f)) return false;
    const float e = p.x - (spec.lip_x - 1.08f * spec.throw_distance);
    // Scaling b by 0.55 stretches the zone along the fall: 5.6 m across, but about 10.2 m along z,
    // before the side limit above.
    const float g = hypot_f(e, 0.55f * b);
    if (!(g <= 5.6f)) return false;
    const float w = smooth01_water_column(clamp01((g - 5.6f) / (1.2f - 5.6f)));
    float dx = -1.0f;
    float dz = 0.0f;
    // Within 0.25 m of the foot's line the push is plainly -x, which avoids flipping direction
    // there. Elsewhere it leads away from the line and is normalised; dx is never 0 on this path,
    // so neither is l.
    if (std::fabs(e) > 0.25f) {
        dx = e < 0.0f ? -1.0f : 0.75f;
        dz = 0.08f * b;
        const float l = hypot_f(dx, dz);
        dx /= l;
        dz /= l;
    }
    impulse = Vec3{2.35f * w * dx, 0.35f * w, 2.35f * w * dz};
    return true;
}

}  // namespace water_detail

bool sample_waterfall_nappe_impulse(ArenaId arena, IslandBiome biome, uint64_t /*seed*/, const Vec3& p,
                                    Vec3& impulse) {
    impulse = Vec3{};
    switch (arena) {
        case ArenaId::BiomeIsland:
            return water_detail::waterfall_spec_impulse(water_detail::biome_waterfall_spec(biome, 0, 0, 0), p,
                                                        impulse);
        case ArenaId::OpenOcean: {
            if (water_detail::waterfall_spec_impulse(water_detail::home_waterfall_spec(false), p, impulse)) {
                return true;
            }
            const ChartedSeaIslands isles = charted_sea_islands(kDefaultOceanSeed);
            for (const SeaIsland& s : isles) {
                // Cheap square test before a spec is built. The 36 m margin must stay larger than
                // the reach of a waterfall beyond the island's radius.
                const float reach = s.radius + 36.0f;
                if (!(std::fabs(p.x - s.pos.x) <= reach && std::fabs(p.z - s.pos.z) <= reach)) continue;
                const WaterfallBallisticSpec spec =
                    hypot_f(s.pos.x, s.pos.z) <= 1.0f ? water_detail::home_waterfall_spec(false)
                                                         : water_detail::biome_waterfall_spec(s.biome, s.pos.x,
                                                                                              s.pos.y, s.pos.z);
                if (water_detail::waterfall_spec_impulse(spec, p, impulse)) return true;
            }
            return false;
        }
        case ArenaId::GraveyardHub:
            return water_detail::waterfall_spec_impulse(water_detail::home_waterfall_spec(true), p, impulse);
        default:
            return false;
    }
}

Vec3 sample_highland_stream_current(const Vec3& p) {
    if (!(p.y >= 32.0f && p.y <= 36.8f && p.x >= -121.0f && p.x <= -74.0f)) return Vec3{};
    struct Leg { float ax, az, dx, dz, len2; };
    // Each leg holds its start, its direction and the squared length of that direction: 20 x 20 +
    // 10.5 x 10.5 = 510.25. Keep len2 in step when a leg is edited.
    constexpr Leg kLegs[2] = {{-78.0f, 16.0f, -20.0f, 10.5f, 510.25f}, {-98.0f, 26.5f, -20.0f, 7.5f, 456.25f}};
    for (int i = 0; i < 2; ++i) {
        const Leg& g = kLegs[i];
        const float t = clamp01(((p.x - g.ax) * g.dx + (p.z - g.az) * g.dz) / g.len2);
        const float d = hypot_f(p.x - (g.ax + g.dx * t), p.z - (g.az + g.dz * t));
        if (d <= 3.4f) {
            const float len = std::sqrt(g.len2);
            // The speed in mid-stream rises from 3.4 at the head to 5.8 at the end. Both legs give
            // 4.6 at their joint, so there is no jump there.
            const float speed = smooth01_water_column(clamp01((3.4f - d) * 0.5f)) * (3.4f + 2.4f * (t + static_cast<float>(i)) / 2.0f);
            return Vec3{g.dx / len * speed, 0.0f, g.dz / len * speed};
        }
    }
    return Vec3{};
}

// Arenas without a case get a default column. The open ocean uses a fixed 18 m column here; its
// real bed enters only in the environment below.
IslandWaterColumn sample_island_water_column(ArenaId arena, IslandBiome biome, uint64_t seed, const Vec3& p,
                                             uint8_t flood_level) {
    switch (arena) {
        case ArenaId::OpenOcean: {
            IslandWaterColumn c = sea(0.0f, -18.0f, 18.0f);
            apply_nappe(c, arena, biome, seed, p);
            return c;
        }
        case ArenaId::GuildFortress:
            // The fortress is a dry rectangle in the sea: x = 0, z = 0 is dry, z = 15 is water.
            if (p.z > 14.5f || p.z < -32.0f || std::fabs(p.x) > 25.0f) return sea(-1.65f, -6.0f, 4.35f);
            return IslandWaterColumn{};
        case ArenaId::PersonalIsland:
            return sea(-0.35f, -8.0f, 7.65f);
        case ArenaId::BiomeIsland:
            return biome_island_column(biome, seed, p);
        case ArenaId::GraveyardHub:
            return hub_column(p.x, p.y, p.z, flood_level);
        default:
            return IslandWaterColumn{};
    }
}

namespace {

// The current from the water column at p, once no waterfall pushes.
Vec3 current_from_column(const IslandWaterColumn& c, const Vec3& p) {
    // Columns with practically no flow end here, as do NaN flows because of the negated test.
    if (!c.in_water || !(length_sq(c.flow) >= 0.00001f)) return Vec3{};
    const float h = c.surface_y - p.y;
    if (!(h >= -0.25f)) return Vec3{};
    const float plan_speed = hypot_f(c.flow.x, c.flow.z);
    // The strength runs from 0.38 to 1 with the depth h of the point below the surface: h = 0.16
    // gives 0.69. Fast water counts in full from a plan speed of 4.6 on, even for a body that is
    // barely in it.
    const float k = 0.38f + 0.62f * maxf(clamp01((h + 0.2f) / 0.72f), smooth01_water_column(clamp01((plan_speed - 2.8f) / 1.8f)));
    // The vertical part acts only deeper than 0.55 m and at 45 %, so a body at the surface isn't
    // lifted or dragged under.
    return Vec3{c.flow.x * k, h > 0.55f ? c.flow.y * 0.45f : 0.0f, c.flow.z * k};
}

// The environment of c in the water column col at c.pos.
AquaticEnvSample environment_from_column(ArenaId arena, IslandBiome biome, uint64_t seed, const CombatantState& c,
                                         const ProcgenLayout* layout, uint8_t flood_level,
                                         const IslandWaterColumn& col) {
    AquaticEnvSample out;
    if (!col.in_water) return out;
    out.medium = 1;
    out.surface_y = col.surface_y;
    out.water_surface_y = col.surface_y;
    // The floor is queried afresh, with the layout and the combatant's height, so out.depth can
    // differ from the column's depth. The column supplies only the surface.
    out.floor_y = ocean_bathymetry_height(arena, biome, seed, c.pos.x, c.pos.z, c.pos.y, layout, &out.ceiling_y);
    out.depth = out.surface_y - out.floor_y;
    out.immersion = out.surface_y - c.pos.y;
    out.immersion_copy = out.immersion;
    // The tests grow stricter step by step and each return keeps what was set so far: medium 1
    // alone, then submerged with mode 1, then modes 2 to 4.
    if (!(out.depth > 0.15f && out.immersion > 0.12f)) return out;
    out.submerged = 1;
    out.mode = 1;
    if (!(out.depth >= 0.92f && out.immersion >= 0.52f)) return out;
    // A body that moves up faster than 0.35 has left the bed even while it is still within 0.12 m
    // of it.
    const bool on_bed = c.pos.y <= out.floor_y + 0.12f && c.vel.y <= 0.35f;
    const bool sinks = sea_dep::lineage_buoyant(c.skull_variant) == 0;
    const bool flooded_colosseum =
        arena == ArenaId::GraveyardHub && flood_level >= 3 && in_colosseum_inner_ellipse(c.pos.x, c.pos.z);
    // In the flooded arena a sinking body skips mode 2, so it gets 3 or 4 even with an immersion
    // of 1.0, which elsewhere would give 2.
    if (flooded_colosseum && sinks) {
        out.mode = on_bed ? 4 : 3;
    } else if (out.immersion < 1.75f) {
        out.mode = 2;
    } else {
        out.mode = (sinks && on_bed) ? 4 : 3;
    }
    return out;
}

// A body carried by a ship, a link or a rope gets the default environment, whatever water lies at
// its position.
bool rides_out_of_water(const CombatantState& c) {
    return c.parent_ship_id != 0 || c.link_id != 0 || c.attached_rope_id != 0;
}

}  // namespace

Vec3 sample_unified_island_water_current(ArenaId arena, IslandBiome biome, uint64_t seed, const Vec3& p,
                                         uint8_t flood_level) {
    if (arena != ArenaId::GraveyardHub && arena != ArenaId::OpenOcean && arena != ArenaId::BiomeIsland) return Vec3{};
    Vec3 push;
    if (sample_waterfall_nappe_impulse(arena, biome, seed, p, push)) return push;
    // The ocean's column has no flow other than the waterfall's, which was just ruled out, so
    // sampling it would be wasted.
    if (arena == ArenaId::OpenOcean) return Vec3{};
    return current_from_column(sample_island_water_column(arena, biome, seed, p, flood_level), p);
}

// As above, but with a column already sampled at p; the waterfall is still tested here, as its
// push is returned undamped.
Vec3 sample_unified_island_water_current(ArenaId arena, IslandBiome biome, uint64_t seed, const Vec3& p,
                                         const IslandWaterColumn& col) {
    if (arena != ArenaId::GraveyardHub && arena != ArenaId::OpenOcean && arena != ArenaId::BiomeIsland) return Vec3{};
    Vec3 push;
    if (sample_waterfall_nappe_impulse(arena, biome, seed, p, push)) return push;
    if (arena == ArenaId::OpenOcean) return Vec3{};
    return current_from_column(col, p);
}

AquaticEnvSample evaluate_aquatic_environment(ArenaId arena, IslandBiome biome, uint64_t seed,
                                              const CombatantState& c, const ProcgenLayout* layout,
                                              uint8_t flood_level) {
    if (rides_out_of_water(c)) return AquaticEnvSample{};
    const IslandWaterColumn col = sample_island_water_column(arena, biome, seed, c.pos, flood_level);
    return environment_from_column(arena, biome, seed, c, layout, flood_level, col);
}

// Spares the second sampling when the caller holds the column for c.pos; the other arguments are
// still needed for the floor query.
AquaticEnvSample evaluate_aquatic_environment(ArenaId arena, IslandBiome biome, uint64_t seed,
                                              const CombatantState& c, const ProcgenLayout* layout,
                                              uint8_t flood_level, const IslandWaterColumn& col) {
    if (rides_out_of_water(c)) return AquaticEnvSample{};
    return environment_from_column(arena, biome, seed, c, layout, flood_level, col);
}

// Tells whether a column sampled with one set of arguments may stand in for another in the same
// arena. It compares just what the column functions read: biome and seed on a biome island, the
// flood level in the hub, nothing elsewhere. The position isn't compared, so the caller must check
// it. A column function that starts to read another argument needs it added here.
bool water_column_arguments_agree(ArenaId arena, IslandBiome biome_a, uint64_t seed_a, uint8_t flood_a,
                                  IslandBiome biome_b, uint64_t seed_b, uint8_t flood_b) {
    if (arena == ArenaId::BiomeIsland) return biome_a == biome_b && seed_a == seed_b;
    if (arena == ArenaId::GraveyardHub) return flood_a == flood_b;
    return true;
}

}  // namespace tw
