/*
 * Computes terrain height, spring water and path weights for the biome islands from a seed and a
 * plan position, and passes the home biome to the starter island's functions or excludes it. A
 * spring course gives the pool and stream line; the water query and the height function both run
 * it through spring_and_river_at, so the bed is cut from the same surface and depth that the water
 * reports. Height is built in ordered steps, each working on the result so far. The meshed and
 * flora samplers at the end sit on top of that height.
 */
#include "shared/world/great_isle.h"

#include <algorithm>
#include <cmath>

#include "shared/world/home_island.h"
#include "shared/world/lattice_vertex_cache.h"
#include "shared/world/spline.h"
#include "shared/world/terrain_noise.h"

namespace tw {

namespace {

using detail::fbm4_det;
using detail::SS;

inline bool is_wind(IslandBiome biome) { return static_cast<uint8_t>(biome) == 2; }
inline bool is_home_biome(IslandBiome biome) { return static_cast<uint8_t>(biome) == 0; }

// Bend offset of the course from bit 2 (value 4) of a seed.
inline float bend_of_seed(uint64_t seed) { return (seed & 4u) != 0 ? -2.4f : 2.4f; }

}  // namespace

SpringCourse biome_spring_course(IslandBiome biome, float a) {
    const float R = island_biome_config(biome).radius;
    // G and K place the course on the -x side in proportion to the radius. With R = 100 they are
    // -60 and -94, so the pool centre is at x = -42.5 and the stream ends at x = -93.65.
    const float G = -0.6f * R;
    const float K = -0.94f * R;
    SpringCourse c;
    c.pool_x = G + 17.5f;
    c.pool_y = is_wind(biome) ? 23.7f : 20.0f;
    c.plateau_y = is_wind(biome) ? 20.5f : 16.8f;
    const float P = c.plateau_y;
    const Vec3 q0{c.pool_x - 3.6f, c.pool_y, 24.8f};
    const Vec3 q3{K + 0.35f, P, 18.0f};
    // The two middle points descend from the pool to the plateau (3.2, 2.05, 0.88 and 0 m above
    // it) and bend to opposite sides by a, while both ends stay fixed.
    const Vec3 q1{q0.x + (q3.x - q0.x) * 0.36f, P + 2.05f, 22.487999f + a};
    const Vec3 q2{q0.x + (q3.x - q0.x) * 0.72f, P + 0.88f, 19.768f - 0.45f * a};
    c.pts = {q0, q1, q2, q3};
    return c;
}

namespace {

// Where a point lies against a spring course's centre line: the distance to
// it, the line's elevation at the nearest point and the distance walked along
// the line to there.
struct CourseReach {
    float dist = 0.0f;
    float elevation = 0.0f;
    float along = 0.0f;
};

CourseReach course_reach(const SpringCourse& c, float x, float z) {
    CourseReach r;
    r.dist = evaluate_polyline_elevation(c.pts, x, z, r.elevation, &r.along);
    return r;
}

// The pool and stream of course c on an island of radius R. reach, when
// given, is course_reach(c, x, z), already known to the caller.
bool spring_and_river_at(const SpringCourse& c, float R, const CourseReach* reach, float x, float z,
                         float& surface_y, float& depth, Vec3& flow, float& turbulence, bool* in_pool) {
    // Pool.
    const float dp = hypot_f(x - c.pool_x, z - 26.0f);
    // The pool is tested first because the stream's first point lies inside it, about 3.8 m from
    // the centre.
    if (dp <= 5.4f) {
        const float u = clamp01(dp / 5.4f);
        const float k = 1.0f - SS(0.2f, 0.9f, u);
        const float spread = 0.85f * u + 0.65f;
        surface_y = c.pool_y;
        // Depth falls from 2.25 m in the middle to 0.16 m at the edge; at half the radius it is
        // 2.25 - 2.09 * 0.25 = 1.73 m.
        depth = 2.25f + (0.16f - 2.25f) * (u * u);
        turbulence = 0.36f * k;
        flow = Vec3{spread * -0.9403762f, 0.5f * k, spread * -0.34013608f};
        if (in_pool != nullptr) *in_pool = u < 0.46f;
        return depth > 0.05f;
    }

    // Stream.
    const std::array<Vec3, 4>& Q = c.pts;
    const CourseReach here = reach != nullptr ? *reach : course_reach(c, x, z);
    const float el = here.elevation;
    const float along = here.along;
    const float dist = here.dist;
    // Progress is measured against the straight distance between the ends, so on a bent course it
    // can reach 1 before the end and is clamped.
    const float f = clamp01(along / std::max(hypot_f(Q[3].x - Q[0].x, Q[3].z - Q[0].z), 12.0f));
    const float sn = sin_f(kPi * f);
    // Half-width is 3.1 m at the source, about 4.29 m halfway and 4.05 m at the end.
    const float hw = 0.94800043f * (f * f) + 3.1f + 0.95f * sn;
    // The negated test also turns away NaN positions, and the x limit stops the stream just past
    // its last point.
    if (!(dist <= hw && x >= -0.94f * R - 0.5f)) return false;

    const float q = clamp01(dist / hw);
    const float bd = 1.22f - 0.64000005f * f + 0.22f * sn;
    // The bed is a parabola across the stream, with 16 % of the middle depth left at the edge:
    // halfway down, 1.12 m in the middle and 0.18 m at the bank.
    const float d = bd * (1.0f - 0.84f * (q * q));
    if (!(d > 0.05f)) return false;

    // The segment for the flow direction is chosen by progress, not by which segment the point is
    // nearest to.
    const Vec3& a = f <= 0.34f ? Q[0] : (f <= 0.68f ? Q[1] : Q[2]);
    const Vec3& b = f <= 0.34f ? Q[1] : (f <= 0.68f ? Q[2] : Q[3]);
    const float lx = b.x - a.x;
    const float lz = b.z - a.z;
    const float ll = std::sqrt(lx * lx + lz * lz);
    const float dir_x = ll > 1e-4f ? lx / ll : -1.0f;
    const float dir_z = ll > 1e-4f ? lz / ll : 0.0f;

    // A smaller cross-section runs faster: midstream it is about 1.75 at the source and 2.82 at
    // the end, while halfway the result falls below the range and is held at 1.65. Banks run at 55
    // % of the midstream speed.
    const float speed =
        std::clamp(8.8f / std::max(1.33f * bd * hw, 1.65f), 1.65f, 5.2f) * (1.0f - 0.45f * (q * q));
    surface_y = el;
    depth = d;
    flow = Vec3{dir_x * speed, 0.0f, dir_z * speed};
    turbulence = std::clamp(0.32f * (f * f) + 0.24f * (speed - 2.1f), 0.06f, 0.88f);
    return true;
}

}  // namespace

// Only bit 2 of the seed matters here, as it picks the bend. On the home biome the result is false
// and just in_pool is written, so callers must check the result before reading the other outputs.
bool evaluate_biome_spring_and_river(uint64_t seed, IslandBiome biome, float x, float z, float& surface_y,
                                     float& depth, Vec3& flow, float& turbulence, bool* in_pool) {
    if (in_pool != nullptr) *in_pool = false;
    if (is_home_biome(biome)) return false;
    return spring_and_river_at(biome_spring_course(biome, bend_of_seed(seed)), island_biome_config(biome).radius,
                               nullptr, x, z, surface_y, depth, flow, turbulence, in_pool);
}

float sample_island_height(uint64_t seed, IslandBiome biome, float x, float z) {
    if (is_home_biome(biome)) return sample_starter_vertex_height(x, z);
    const uint64_t e = island_effective_seed(seed, biome);
    const IslandBiomeConfig& row = island_biome_config(biome);
    const float R = row.radius;
    const float zs = row.trail_start_z;
    const float ze = row.trail_end_z;
    const float G = -0.6f * R;
    const float K = -0.94f * R;
    const SpringCourse c = biome_spring_course(biome, bend_of_seed(e));
    const float J = c.pool_y;
    const float P = c.plateau_y;

    // 2. Coast outline.
    const float r = hypot_f(x, z);
    const float theta = atan2_f(z, x);
    const float wob = sin_f(3.0f * theta + static_cast<float>(e % 7u));
    // Noise is read around a circle rather than by the angle itself, so the outline has no seam
    // where theta jumps from pi to -pi.
    const float nc = fbm4_det(2.2f * cos_f(theta), 2.2f * sin_f(theta), e);
    // Distance as a fraction of the wobbling coast radius; the 0.72 floor keeps the divisor well
    // above zero.
    const float d = (r / R) / std::max(1.0f + 0.08f * wob + 0.05f * (nc - 0.47f), 0.72f);
    // 3. Noise.
    const float nb = fbm4_det(0.017f * x, 0.017f * z, e);
    const float nf = fbm4_det(0.055f * x, 0.055f * z, e ^ 0xA5A5u);
    const float f = nf - 0.45f;
    // 4. Masks.
    const float land = SS(1.06f, 0.76f, d);
    const float core = SS(0.86f, 0.14f, d);
    // 5. Sea floor.
    float sea = -4.8f;
    // Written as a negation so that a NaN distance also counts as open sea. Far out, with average
    // noise, the floor settles at -4.8 - 12.7 = -17.5.
    if (!(d <= 1.06f)) {
        const float s = SS(1.06f, 1.52f, d);
        sea = ((nb - 0.46f) * 3.8f + f * 1.4f) * s - 12.7f * s - 4.8f;
    }
    // 6. Base height.
    float h = 2.2f * f * land + (1.0f - land) * sea +
              land * (core * (0.52f * nb + 0.34f + 0.14f * (1.0f - std::fabs(2.0f * nb - 0.94f))) * row.relief +
                      0.45f);
    // 7. Terraces.
    if (h > 2.2f) {
        const float t = SS(2.2f, 6.5f, h);
        // One terrace spans 1 / 0.58, about 1.72 m of height, and the sine keeps the edges from
        // following exact contours. The shift is at most 0.275 m either way.
        const float w = 0.18f * sin_f(0.045f * x - 0.038f * z) + 0.58f * h;
        const float q = w - std::floor(w);
        h += core * t * 0.55f * (q - 0.5f - 0.3f * sin_f(kTwoPi * q) / kTwoPi);
    }
    // 8. Biome shaping by the raw biome value; landing height L.
    float L = 7.8f;
    switch (static_cast<uint8_t>(biome)) {
        case 4:
            // Raises both flanks and leaves the strip within 10 m of x = 0 low, which forms a
            // valley along z.
            h += 5.5f * SS(10.0f, 38.0f, std::fabs(x)) * SS(0.95f, 0.30f, d);
            break;
        case 3: {
            // A NaN position (r NaN) skips the rim so that it reads as open sea
            // like every other biome; finite positions are unaffected.
            if (!std::isnan(r)) {
                const float k = (r - 58.0f) / 18.0f;
                // A ring 7.2 m high peaks at r = 58 and falls to about 2.65 m at r = 76, while the
                // centre is sunk by up to 4.5 m.
                h += 7.2f * exp_f(-(k * k)) - 4.5f * SS(28.0f, 6.0f, r);
            }
            break;
        }
        case 2:
            // Pulls heights 45 % of the way down to the 5.2 m step below: 12 becomes 0.55 * 12 +
            // 0.45 * 10.4 = 11.28.
            if (h > 2.5f) h = 0.55f * h + 0.45f * (5.2f * std::floor(h / 5.2f));
            L = 10.5f;
            break;
        default:
            break;
    }
    // 9. Far basin and landing basin.
    {
        const float n = SS(22.0f, 8.5f, hypot_f(x, z - (ze - 12.0f)));
        const float b = SS(16.0f, 5.5f, hypot_f(x / 1.15f, z - (zs + 4.5f))) * SS(zs - 1.2f, zs + 0.2f, z);
        // L must be final by now, since the landing basin, ridge, pad and trail all take their
        // height from it.
        h = L * b + (0.65f * n + h * (1.0f - n)) * (1.0f - b);
    }
    // 10. Landing-side ridge.
    {
        const float g = land * SS(zs + 0.4f, zs - 5.2f, z) * SS(24.0f, 6.5f, std::fabs(x)) *
                        SS(zs - 54.0f, zs - 28.0f, z);
        if (g > 0.0f) {
            const float top = std::max(h, L + (1.8f * nb + 9.8f) * g);
            h = h * (1.0f - g) + g * top;
        }
    }
    // 11. Landing pad.
    h += (L - h) * SS(1.35f, 0.45f, hypot_f(x / 2.6f, (z - (zs + 1.2f)) / 1.8f));
    // 12. Trail: full strength within 2 m of its centre line, gone at 6.2 m.
    if (z >= zs && z <= ze - 8.0f) {
        const float cdist = std::fabs(x - detail::trail_center_x(biome, z));
        const float k = clamp01(((ze - 12.0f) - z) / std::max((ze - 12.0f) - zs, 1.0f));
        const float m = 0.78f * SS(6.2f, 2.0f, cdist);
        // The trail slopes from L at its start to 0.65 at ze - 12, and at least 22 % of the
        // terrain shows through. Halfway with L = 7.8 the target is 4.225, so ground at 10 becomes
        // about 5.5.
        h = (0.65f + (L - 0.65f) * k) * m + (1.0f - m) * h;
    }
    // 13. Plateau.
    {
        const float o = SS(G + 26.0f, G + 8.0f, x) * SS(28.0f, 10.5f, std::fabs(z - 18.0f)) *
                        SS(K - 8.0f, K + 5.0f, x);
        // The max lets the plateau raise ground but never lower it; the spring ridge and knoll
        // below work the same way.
        if (o > 0.0f) h = std::max(P * o + h * (1.0f - o), h);
    }
    // 14. Spring course ridge.
    const CourseReach reach = course_reach(c, x, z);
    {
        const float dist = reach.dist;
        const float el = reach.elevation;
        const float cd = hypot_f(x - c.pool_x, z - 26.0f);
        const float m = std::max(SS(14.5f, 6.2f, cd), SS(K - 2.0f, K + 3.5f, x) * SS(13.5f, 5.2f, dist));
        if (m > 0.0f) {
            // Banks are raised about half a metre above the water, by the pool's level near the
            // pool and by the stream's elsewhere. This has to come before the bed is cut, or it
            // would fill the bed again.
            const float target = cd < dist + 2.0f ? J + 0.55f : el + 0.52f;
            h = std::max(h + m * (target - h), h);
        }
    }
    // 15. Grotto knoll.
    {
        // The knoll's centre lies 3.8 m from the pool's centre, directly opposite to the pool's
        // flow direction, so the water runs away from it.
        const float q = hypot_f((x - (c.pool_x + 3.5734296f)) / 6.8f, (z - 27.292517f) / 6.2f);
        if (q < 1.35f) h = std::max(h + ((J + 5.4f + 1.4f) - h) * SS(1.35f, 0.52f, q), h);
    }
    // 16. Stream bed.
    {
        float s = 0.0f;
        float w = 0.0f;
        Vec3 flow{};
        float turb = 0.0f;
        if (spring_and_river_at(c, R, &reach, x, z, s, w, flow, turb, nullptr)) {
            // Full depth is cut where the water is at least 0.32 m deep and less in the shallows;
            // the pool's 0.16 m edge gets half, so the cut eases into the bank.
            h += ((s - w) - h) * clamp01(w / 0.32f);
        }
    }
    // 17. Sea cavern bay, with a beach ramp at its inner end.
    {
        float W = 0.0f;
        const float x_out = -1.18f * R - 4.0f;
        if (x >= x_out && x <= G + 2.0f) {
            W = std::max(SS(8.7f, 6.35f, std::fabs(z - 18.0f)) * SS(x_out, -1.18f * R + 4.0f, x), 0.0f);
        }
        const float B = std::max(SS(18.0f, 15.1f, hypot_f(x - G, z - 18.0f)), W);
        if (B > 0.0f) {
            float target = -4.8f;
            if (std::fabs(z - 18.0f) <= 6.2f && x > G + 10.2f) {
                const float u = SS(G + 10.2f, G + 11.6f, x);
                target = 0.85f * u - 4.8f * (1.0f - u);
            }
            // The bay is blended last, so where it overlaps the plateau, ridge or stream bed its
            // floor at -4.8 wins. On the inland side the target rises to 0.85 between G + 10.2 and
            // G + 11.6, which makes the beach.
            h = h * (1.0f - B) + B * target;
        }
    }
    return h;
}

// There is no seed to tell which way the stream bends, so both courses are tested; the pool is the
// same for both. The margin around the pool and stream is capped at 1.5 m, while the cavern and
// its channel use all of m.
bool is_in_waterfall_cavern_footprint(IslandBiome biome, float x, float z, float m) {
    if (is_home_biome(biome)) return false;
    const float R = island_biome_config(biome).radius;
    const float G = -0.6f * R;
    if (x >= -1.18f * R - m && x <= G + m && std::fabs(z - 18.0f) <= m + 6.5f) return true;
    if (hypot_f(x - G, z - 18.0f) <= m + 15.5f) return true;
    const float mp = std::min(m, 1.5f);
    const SpringCourse plus = biome_spring_course(biome, 2.4f);
    if (hypot_f(x - plus.pool_x, z - 26.0f) <= mp + 5.4f) return true;
    float el = 0.0f;
    if (evaluate_polyline_elevation(plus.pts, x, z, el) <= mp + 3.1f) return true;
    const SpringCourse minus = biome_spring_course(biome, -2.4f);
    return evaluate_polyline_elevation(minus.pts, x, z, el) <= mp + 3.1f;
}

float island_trail_path_weight(IslandBiome biome, float x, float z) {
    if (is_home_biome(biome)) return starter_island_road_or_plaza_weight(x, z);
    const IslandBiomeConfig& row = island_biome_config(biome);
    const float zs = row.trail_start_z;
    const float ze = row.trail_end_z;
    if (!(z >= zs - 4.0f && z <= ze + 2.0f)) return 0.0f;
    // The strongest of three shapes counts: the trail band, the clearing at its far end and the
    // one at its start.
    float w = SS(4.8f, 1.5f, std::fabs(x - detail::trail_center_x(biome, z)));
    w = std::max(w, SS(11.0f, 4.5f, hypot_f(x, z - (ze - 12.0f))));
    w = std::max(w, SS(9.5f, 4.0f, hypot_f(x, z - zs)));
    return w;
}

bool is_in_highland_tarn_or_stream(float x, float z, float m) {
    if (hypot_f(x + 78.0f, z - 16.0f) <= m + 13.0f) return true;
    float el = 0.0f;
    if (evaluate_polyline_elevation(kHighlandTarnStreamPts, x, z, el) <= m + 4.5f) return true;
    if (evaluate_polyline_elevation(kCentralValleyRiverPts, x, z, el) <= m + 3.8f) {
        const float ex = (x - 68.0f) / 37.0f;
        const float ez = (z - 24.0f) / 25.2f;
        // Inside this ellipse the river does not count, but the point still goes on to the last
        // test instead of being rejected here.
        if (ex * ex + ez * ez > 1.0f) return true;
    }
    return m - 115.5f > x && x >= -164.0f - m && std::fabs(z - 34.0f) <= m + 17.0f;
}

float sample_meshed_island_height(uint64_t seed, IslandBiome biome, float x, float z) {
    // The seed is resolved once, before the lattice is sampled, so every vertex lookup of one call
    // gets the same value.
    const uint64_t e = is_home_biome(biome) ? seed : island_effective_seed(seed, biome);
    return sample_lattice_2m([&](float vx, float vz) { return island_vertex_height_cached(e, biome, vx, vz); }, x, z);
}

namespace flora_detail {

float sample_flora_terrain_height(IslandBiome biome, uint64_t seed, float x, float z) {
    if (is_home_biome(biome)) return sample_starter_island_height(x, z);
    return sample_meshed_island_height(seed, biome, x, z);
}

Vec3 sample_flora_terrain_normal(IslandBiome biome, uint64_t seed, float x, float z) {
    if (is_home_biome(biome)) return sample_starter_island_normal(x, z);
    const uint64_t e = island_effective_seed(seed, biome);
    constexpr float kE = 0.85f;
    // Central differences of the height function itself, not of the lattice, at the cost of four
    // full height evaluations.
    const float dx = sample_island_height(e, biome, x - kE, z) - sample_island_height(e, biome, x + kE, z);
    const float dz = sample_island_height(e, biome, x, z - kE) - sample_island_height(e, biome, x, z + kE);
    // 1.7 is the 2 * 0.85 m span and 2.89 its square, so the length cannot drop below 1.7 for
    // finite heights. Ground rising 1 m per metre towards +x gives dx = -1.7 and a normal of about
    // (-0.71, 0.71, 0).
    const float len = std::sqrt(dx * dx + 2.89f + dz * dz);
    return len > 1e-6f ? Vec3{dx / len, 1.7f / len, dz / len} : Vec3{};
}

}  // namespace flora_detail
}  // namespace tw
