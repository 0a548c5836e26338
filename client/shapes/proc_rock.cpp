// The procedural rock generator and its columnar base shape (see proc_rock.h).
#include "client/shapes/proc_rock.h"

#include "client/shapes/rock_noise.h"
#include "client/shapes/rock_passes.h"
#include "shared/base/float_math.h"

#include <algorithm>
#include <cmath>

namespace tw::procgen {
namespace {

// Turns a rock description and a seed into a finished mesh. A random stream seeded from both picks
// the noise field; a sphere, icosphere or cluster of columns is built, and the two rounded shapes
// are then scraped and pushed in or out along rays from a jittered centre. Optional erosion and
// wear follow, then seating on the ground, edge and occlusion values, and the split at creases.
// The neighbour lists are built once after the base shape and shared by the later passes, so a
// pass may move vertices but must not add, remove or reorder them. The order of random draws is
// part of the result.
constexpr uint64_t kRockFnvPrime = 0x100000001b3ull;
constexpr uint64_t kRockFnvBasis = 0xcbf29ce484222325ull;
constexpr uint32_t kRockNoiseSeedModulus = 1000000u;
constexpr uint8_t kShapeUvSphere = 1;
constexpr uint8_t kShapeColumnar = 2;
constexpr uint8_t kShapeTerraced = 3;
constexpr float kRockDegToRad = kPi / 180.0f;

struct ColumnCentre { float dist_y, angle_deg; };  // distance in column radii
// One column in the middle, six around it, and six more further out turned by 30° to sit over the
// gaps of the inner ring. Columns are taken from the front, so small clusters stay compact.
constexpr ColumnCentre kColumnCentres[13] = {
    {0.0f, 0.0f},    {1.68f, 0.0f},   {1.68f, 60.0f},  {1.68f, 120.0f}, {1.68f, 180.0f}, {1.68f, 240.0f}, {1.68f, 300.0f},
    {3.2f, 30.0f},   {3.2f, 90.0f},   {3.2f, 150.0f},  {3.2f, 210.0f},  {3.2f, 270.0f},  {3.2f, 330.0f},
};
constexpr int kInnerColumns = 7;

// The main, banding and undercut noise of one direction, and the new distance.
float rock_displaced_distance(const ProcRockSpec& spec, const ProcRockNoise3D& N, const Vec3& p, const Vec3& c, const Vec3& dir,
                         float d, float facet_weight) {
    // The noise is sampled by direction, not position, so the base mesh's own distances don't
    // shift the pattern.
    const Vec3 q = dir * spec.noise_frequency + spec.noise_offset;
    float sum = 0.0f, weights = 0.0f, f = 1.0f, a = 1.0f;
    for (int32_t o = 0; o < spec.octaves; ++o) {
        const float n = N.eval(q.x * f, q.y * f, q.z * f);
        // Squaring 1 − |n| gives sharp crests where the noise crosses zero.
        if (spec.ridged == 1) {
            const float r = 1.0f - std::fabs(n);
            sum += a * r * r;
        } else {
            sum += a * n;
        }
        weights += a;
        f *= spec.lacunarity;
        a *= spec.gain;
    }
    // Dividing by the summed weights keeps the amplitude independent of the octave count; gain 0.5
    // over three octaves sums to 1.75. Ridged sums run 0..1 and are stretched to −1..1. With no
    // octaves the division is avoided, and the result is −1 for ridged noise, 0 otherwise.
    float K = spec.ridged == 1 ? (weights <= 1e-8f ? -1.0f : sum / weights * 2.0f - 1.0f) : (weights <= 1e-8f ? 0.0f : sum / weights);
    K *= spec.noise_amplitude;
    if (spec.strata_amplitude > 0.0f) {
        // Bands repeat every 1/5.5, about 0.18 units of height, whatever the rock's radius. The
        // noise term bends them so they don't run dead level.
        const float s = (p.y - c.y) * 5.5f + N.eval(q.x * 0.9f, 0.3f, q.z * 0.9f) * 1.1f;
        K += spec.strata_amplitude * (sin_f(kTwoPi * s) * 0.35f + sin_f(2.0f * kTwoPi * s) * 0.12f);
    }
    if (spec.undercut_amplitude > 0.0f && dir.y > -0.35f) {
        // Sampling x and z far more finely than y draws the grooves out vertically. They are
        // deepest at the middle height and fade to 35% strength at the top; directions below −0.35
        // get none.
        const float n = N.eval(dir.x * 7.5f + 3.1f, dir.y * 1.2f, dir.z * 7.5f + 1.7f);
        const float g = 1.0f - std::fabs(n);
        K -= std::clamp(1.0f - 0.65f * std::fabs(dir.y), 0.0f, 1.0f) * spec.undercut_amplitude * g * g;
    }
    // Blends from 1 on untouched surface to scrape_noise_keep on a full facet, so scraped planes
    // aren't buried under the main noise. The fine detail in the next line is not reduced.
    const float keep = 1.0f + (spec.scrape.scrape_noise_keep - 1.0f) * facet_weight;
    // The floor of 12% of the radius keeps deep cuts from pulling a vertex through the centre and
    // turning the surface inside out.
    return std::max(d + K * keep + N.eval(q.x * 2.7f, q.y * 2.7f, q.z * 2.7f) * spec.detail_amplitude, 0.12f * spec.radius);
}

// Step 4: scrapes, the jittered centre, displacement, a finer scrape pass.
void rock_shape_pass(const ProcRockSpec& spec, const ProcRockNoise3D& noise, ProcRockRng& rng,
                proc_rock_detail::WeldedRock& rock, const proc_rock_detail::NeighborLists& nb) {
    const float j1 = rng.signed_unit(), j2 = rng.signed_unit(), j3 = rng.signed_unit();
    // Working on a copy means the main stream advances by just three draws here, however many the
    // scrapes use.
    ProcRockRng scrape_rng = rng;  // starts where the main stream now stands
    proc_rock_detail::apply_planar_scrapes(rock, nb, spec.scrape, scrape_rng);
    const Vec3 c = spec.centre + Vec3{0.07f * j1, 0.04f * j2, 0.07f * j3};
    for (size_t i = 0; i < rock.positions.size(); ++i) {
        const Vec3 p = rock.positions[i];
        const float d = length(p - c);
        // A vertex on the centre has no direction to move along, so it stays where it is.
        if (d < 1e-8f) continue;
        const Vec3 dir = (p - c) / d;
        const float L = rock_displaced_distance(spec, noise, p, c, dir, d, rock.facet_weight[i]);
        float v = spec.stretch.y * spec.height_scale * dir.y * L;
        if (spec.base_shape == kShapeTerraced) {
            // Heights move 42% of the way to the nearest step, which leaves soft ledges. With
            // radius 1 the step is 0.22, so 0.30 moves towards 0.22 and ends near 0.266.
            const float step = 0.22f * spec.radius;
            v += (step * std::round(v / step) - v) * 0.42f;
        }
        rock.positions[i] = {c.x + spec.stretch.x * dir.x * L, c.y + v, c.z + spec.stretch.z * dir.z * L};
    }
    // Displacement has made the normals stale, so they are renewed before the rock goes through a
    // second scrape.
    proc_rock_detail::recompute_smooth_normals(rock);
    // Only rocks with many scrapes and strongly kept facets get this pass, with half as many,
    // shallower cuts: 6 become 3.
    if (spec.scrape.scrape_noise_keep < 0.26f && spec.scrape.count >= 6) {
        ProcRockScrapeSpec fine = spec.scrape;
        fine.count /= 2;
        fine.depth *= 0.55f;
        fine.reach_sq *= 0.85f;
        proc_rock_detail::apply_planar_scrapes(rock, nb, fine, scrape_rng);
    }
}

// Step 6: centred in x and z, the base flattened when seated, the lowest
// point at −sink. Returns the height after seating.
float rock_seat_pass(const ProcRockSpec& spec, std::vector<Vec3>& p, float& sink) {
    float mx = 0.0f, mz = 0.0f, bottom = 1e30f, top = -1e30f;
    for (const Vec3& v : p) mx += v.x, mz += v.z, bottom = std::min(bottom, v.y), top = std::max(top, v.y);
    mx /= static_cast<float>(p.size());
    mz /= static_cast<float>(p.size());
    // Flattening needs the value 1 and a non-columnar shape, while sinking further down needs only
    // a nonzero value, so columns keep their feet but are still sunk.
    const bool flatten = spec.seat_on_ground == 1 && spec.base_shape != kShapeColumnar;
    const float range = std::max(top - bottom, 1e-4f), band = 0.14f * range;
    const float threshold = bottom + band, target = bottom + 0.05f * range;
    for (Vec3& v : p) {
        v.x -= mx, v.z -= mz;
        if (!flatten || !(v.y < threshold)) continue;
        // The pull grows with the square of the depth into the lowest 14%, so the flattened part
        // blends into the sides. For a height of 1, the lowest point rises from 0 to 0.044, while
        // one at 0.10 drops only to about 0.096. Widening by up to 6% spreads the foot.
        const float w = std::clamp((threshold - v.y) / band, 0.0f, 1.0f);
        v.y += (target - v.y) * w * w * 0.88f;
        v.x *= 1.0f + 0.06f * w;
        v.z *= 1.0f + 0.06f * w;
    }
    // Flattening moved the lowest points, so the extent is measured again; the old bottom would
    // leave the rock off its intended height.
    bottom = 1e30f, top = -1e30f;
    for (const Vec3& v : p) bottom = std::min(bottom, v.y), top = std::max(top, v.y);
    const float range2 = std::max(top - bottom, 1e-4f);
    sink = spec.seat_on_ground != 0 ? range2 * spec.sink_fraction : 0.0f;
    for (Vec3& v : p) v.y = v.y - bottom - sink;
    return range2;
}

}  // namespace

namespace proc_rock_detail {

// Draws come from the caller's stream by reference, the cluster's first and then each column's in
// turn, so a changed column count alters the state the caller continues with. Each column is a
// closed prism with its own vertices, overlapping its neighbours rather than joined to them.
WeldedRock build_columnar_cluster(float radius, int detail, ProcRockRng& rng, const ProcRockNoise3D& noise) {
    WeldedRock rock;
    // 1-3. The cluster's draws, column count and resolution.
    const uint32_t count_jitter = rng.next_u32() % 3u;
    const float Y = rng.uniform(0.2f, 0.27f) * radius;
    const float H = rng.uniform(1.45f, 2.15f) * radius;
    // A radius of 1 gives 3 + 4 plus a jitter of 0..2, so 7 to 9 columns. Small radii still give
    // 5, and large ones are capped at the 13 centres.
    const int wanted = std::max(static_cast<int>(count_jitter) + static_cast<int>(std::lround(3.0f * radius)) + 4, 5);
    const int rings = detail < 3 ? 3 : 6;
    const int sides = detail < 2 ? 4 : (detail == 2 ? 5 : 6);
    const int centres = wanted > kInnerColumns ? static_cast<int>(std::size(kColumnCentres)) : kInnerColumns;
    const int columns = std::min(wanted, centres);
    // 4-8. Each column: nine draws, its rings, caps and triangles.
    for (int g = 0; g < columns; ++g) {
        float sa, ca;
        sincos_f(kColumnCentres[g].angle_deg * kRockDegToRad, sa, ca);
        Vec3 centre{kColumnCentres[g].dist_y * Y * ca, 0.0f, kColumnCentres[g].dist_y * Y * sa};
        const float jd = 0.24f * Y * rng.next_unit();
        const float jt = rng.next_unit() * kTwoPi;
        float sj, cj;
        sincos_f(jt, sj, cj);
        centre += Vec3{jd * cj, 0.0f, jd * sj};
        // The middle column draws from a taller range, so the cluster tends to peak there.
        const float h = g == 0 ? H * rng.uniform(0.95f, 1.22f) : H * rng.uniform(0.45f, 1.05f);
        const float R = Y * rng.uniform(0.88f, 1.12f);
        const float tilt_a = rng.signed_unit() * 0.09f;
        const float yaw = rng.next_unit() * kTwoPi;
        const float tilt_c = rng.signed_unit() * 0.09f;
        const float slant_x = rng.signed_unit() * 0.18f, slant_z = rng.signed_unit() * 0.18f;
        Quat q = Quat::from_axis_angle({1, 0, 0}, tilt_a) * Quat::from_axis_angle({0, 1, 0}, yaw) *
                 Quat::from_axis_angle({0, 0, 1}, tilt_c);
        const float ql = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        // Products of rotations drift slightly from unit length; normalising keeps the rotation
        // from scaling the column.
        q = {q.x / ql, q.y / ql, q.z / ql, q.w / ql};
        // Ring and cap indices are offset by this, so it must be read before the column's first
        // vertex is added.
        const uint32_t base = static_cast<uint32_t>(rock.positions.size());
        for (int i = 0; i <= rings; ++i) {
            const float fi = static_cast<float>(i) / static_cast<float>(rings);
            // Columns taper evenly to 88% of their radius at the top.
            const float rho = R + (0.88f * R - R) * fi;
            for (int k = 0; k < sides; ++k) {
                float sp, cp;
                sincos_f(static_cast<float>(k) / static_cast<float>(sides) * kTwoPi, sp, cp);
                float y = h * fi;
                // Only the last ring is slanted, so the tops break at an angle while the lower
                // rings stay level.
                if (i == rings) y += (slant_x * rho * cp + slant_z * rho * sp) * 0.45f;
                // The offset of 3.1 per column keeps columns from sharing one noise pattern; the
                // relief is about 2.5% of the column's radius.
                const float n = noise.eval(static_cast<float>(g) * 3.1f + rho * cp * 3.5f, y * 2.8f, rho * sp * 3.5f);
                const float e = R * n * 0.025f;
                Vec3 v = q.rotate({rho * cp + e * cp, y, rho * sp + e * sp}) + centre;
                v.y -= 0.08f * radius;
                rock.positions.push_back(v);
            }
        }
        // Wraps k, so the last side joins up with the first without duplicate seam vertices.
        const auto ring_at = [&](int i, int k) { return base + static_cast<uint32_t>(i * sides + (k % sides)); };
        Vec3 top{}, bottom{};
        for (int k = 0; k < sides; ++k) top += rock.positions[ring_at(rings, k)], bottom += rock.positions[ring_at(0, k)];
        top = top / static_cast<float>(sides);
        bottom = bottom / static_cast<float>(sides);
        // Lifts the cap's centre a little above its rim, giving the top a faint dome.
        top.y += 0.02f * 0.88f * R;
        const uint32_t top_i = static_cast<uint32_t>(rock.positions.size()), bottom_i = top_i + 1;
        rock.positions.push_back(top);
        rock.positions.push_back(bottom);
        for (int i = 0; i < rings; ++i)
            for (int k = 0; k < sides; ++k)
                rock.indices.insert(rock.indices.end(), {ring_at(i, k), ring_at(i + 1, k), ring_at(i, k + 1), ring_at(i, k + 1),
                                                         ring_at(i + 1, k), ring_at(i + 1, k + 1)});
        // The top runs its rim backwards and the bottom forwards, so both caps face outwards like
        // the sides.
        for (int k = 0; k < sides; ++k) rock.indices.insert(rock.indices.end(), {top_i, ring_at(rings, k + 1), ring_at(rings, k)});
        for (int k = 0; k < sides; ++k) rock.indices.insert(rock.indices.end(), {bottom_i, ring_at(0, k), ring_at(0, k + 1)});
    }
    // 9. No facets; smooth normals.
    rock.facet_weight.assign(rock.positions.size(), 0.0f);
    recompute_smooth_normals(rock);
    return rock;
}

}  // namespace proc_rock_detail

ProcRockMesh generate_proc_rock(const ProcRockSpec& spec, uint64_t seed) {
    using namespace proc_rock_detail;
    // 1-2. The stream from the seed and species; the noise from the stream.
    const uint64_t h = (static_cast<uint64_t>(spec.species) * kRockFnvPrime) ^ kRockFnvBasis;
    // Mixes the species hash into the seed, so the same seed gives unrelated rocks for different
    // species. A zero state is replaced by 1.
    uint64_t m = (seed + ProcRockRng::kGolden + (h << 6) + (h >> 2)) ^ h;
    if (m == 0) m = 1;
    ProcRockRng rng(m);
    // Takes the first draw of the stream, before any shape draws; the noise seed lies in
    // 1..1000000.
    const ProcRockNoise3D noise(rng.next_u32() % kRockNoiseSeedModulus + 1u);
    // 3. The base shape.
    WeldedRock rock = spec.base_shape == kShapeUvSphere ? build_uv_sphere(spec.radius, spec.rings, spec.segments)
                      : spec.base_shape == kShapeColumnar ? build_columnar_cluster(spec.radius, spec.detail, rng, noise)
                                                          : build_icosphere(spec.radius, spec.detail);
    // Terraced and unknown shape values have fallen through to the icosphere by now. The lists
    // depend on the triangles alone, so they stay valid while vertices move.
    const NeighborLists nb = build_vertex_neighbors(rock.positions.size(), rock.indices);
    // 4. Scrapes and displacement.
    if (spec.base_shape != kShapeColumnar) rock_shape_pass(spec, noise, rng, rock, nb);
    // 5. Erosion and wear.
    if (spec.thermal_enabled == 1)
        proc_rock_thermal_erode(rock.positions, nb, spec.thermal_iterations, spec.thermal_talus, spec.thermal_rate);
    if (spec.hydraulic_enabled == 1) {
        // A copy, so the droplets leave the main stream where it was.
        ProcRockRng drops = rng;
        proc_rock_hydraulic_erode(rock.positions, nb, drops, spec.hydraulic_droplets, spec.hydraulic_max_steps,
                                  spec.hydraulic_erode_rate, spec.hydraulic_deposit_rate, spec.hydraulic_inertia);
    }
    if (spec.edge_wear_enabled == 1) proc_rock_edge_wear(rock.positions, nb, spec.edge_wear_strength);
    if (spec.pebble_enabled == 1)
        proc_rock_pebble_abrade(rock.positions, nb, spec.pebble_iterations, spec.pebble_strength, spec.pebble_roundness);
    ProcRockMesh out;
    out.species = spec.species;
    out.seed = seed;
    if (rock.positions.empty()) return out;
    // 6. Seating.
    float sink = 0.0f;
    const float range2 = rock_seat_pass(spec, rock.positions, sink);
    // Erosion and seating moved vertices without touching the normals, and the convexity test
    // below reads them.
    recompute_smooth_normals(rock);
    // 7. Edge and cavity values.
    const size_t n = rock.positions.size();
    std::vector<float> edge(n, 0.0f), ao(n, 1.0f);
    // The floor of 0.2 keeps very flat rocks from brightening over a tiny height.
    const float H = std::max(range2, 0.2f);
    for (size_t k = 0; k < n; ++k) {
        const Vec3& pk = rock.positions[k];
        const Vec3& nk = rock.normals[k];
        float v = 0.0f;
        for (uint32_t j : nb[k]) {
            const Vec3 d = pk - rock.positions[j];
            const float len = length(d);
            // Averages how far the vertex stands out from its neighbours along its normal:
            // positive on ridges, negative in hollows. Neighbours at the same spot add nothing but
            // still count in the mean.
            if (len >= 1e-7f) v += dot(nk, d / len);
        }
        if (!nb[k].empty()) v /= static_cast<float>(nb[k].size());
        // Ridges saturate at a mean of about 0.385; 0.2 gives 0.52, and hollows give 0.
        edge[k] = std::min(std::max(v, 0.0f) * 2.6f, 1.0f);
        // Brightness climbs from 0.52 at or below the ground to 1 at about 31% of the height.
        const float base = 0.52f + 0.48f * std::min(3.2f * std::clamp(pk.y / H, 0.0f, 1.0f), 1.0f);
        const float down = nk.y < 0.0f ? 1.0f - 0.38f * std::min(-nk.y, 1.0f) : 1.0f;
        // Hollows and downward faces darken further: a mean of −0.2 leaves 56%, and a face looking
        // straight down keeps 62%. The result never falls below 0.16.
        const float a = base * (1.0f - 2.2f * std::max(-v, 0.0f)) * down;
        ao[k] = a < 0.16f ? 0.16f : std::min(a, 1.0f);
    }
    // 8-9. The crease split.
    append_crease_split(rock, edge, ao, std::clamp(spec.crease_angle_deg, 1.0f, 89.0f) * kRockDegToRad, out);
    return out;
}

}  // namespace tw::procgen
