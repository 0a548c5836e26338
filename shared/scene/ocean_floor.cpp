/*
 * Answers how high the ground is under a point of a sea arena, from piers and stairs down to the
 * deep floor. The arena form is the widest entry: it sends open ocean to the seeded form, then
 * prefers a given layout, then picks island, hub or general support. The seeded form blends hub
 * ground, island ground and noise by distance, while two simpler queries give a walkable floor and
 * a coarse seabed. In these chains the first matching case returns, so the order of the tests is
 * part of the result.
 */
#include "shared/scene/ocean_floor.h"

#include <cmath>

#include "shared/world/building_spec.h"
#include "shared/collision/building_support.h"
#include "shared/collision/colosseum.h"
#include "shared/collision/procgen_layout.h"
#include "shared/collision/ship_structural.h"
#include "shared/world/graveyard_cavern.h"
#include "shared/world/great_isle.h"
#include "shared/scene/sea_deps.h"
#include "shared/scene/sea_islands.h"
#include "shared/world/terrain_noise.h"

#include "shared/world/arena_anchors.h"

namespace tw {
namespace {


// v^2 (3 - 2v) for v already in [0, 1].
inline float smooth01(float v) { return v * v * (3.0f - 2.0f * v); }

// Both bathymetry paths over an island go through this lattice, while ocean_floor_height and
// ocean_seabed_height call sample_island_height directly, so their heights need not match exactly
// at the same point.
template <class H>
float island_lattice(const H& height, float x, float z) {
    return sample_lattice_2m(height, x, z);
}

// Lattice cell and fraction; the cell saturates outside the int32 range (and
// NaN reads cell 0, fraction 0), so no conversion overflows.
inline float lattice_split(float u, uint32_t& cell) {
    if (u >= -2147483648.0f && u < 2147483648.0f) {
        int32_t i = static_cast<int32_t>(u);
        // The cast truncates toward zero, so a negative fraction needs one step down: -0.25 gives
        // 0, then cell -1 with fraction 0.75.
        if (static_cast<float>(i) > u) --i;
        // Unsigned, so that the callers' i + 1 wraps instead of overflowing: cell -1 is 0xFFFFFFFF
        // and its neighbour is 0.
        cell = static_cast<uint32_t>(i);
        return u - static_cast<float>(i);
    }
    cell = u > 0.0f ? 0x7FFFFFFFu : (u < 0.0f ? 0x80000000u : 0u);
    return 0.0f;
}

// Adds value noise on a 40 m lattice to a broader fbm, around -41 m. With v = 0.5 and n = 0.7 the
// floor is -41 + 1.7 = -39.3; the result is then held within -45.5 to -31.5.
float deep_sea_floor(float x, float z, uint64_t s) {
    const float n = detail::fbm4_det(x * 0.0085f, z * 0.0085f, s ^ 0xAB155A1ull);
    uint32_t i = 0;
    uint32_t j = 0;
    const float fx = lattice_split(x * 0.025f, i);
    const float fz = lattice_split(z * 0.025f, j);
    const uint64_t vs = 0x77E4C4ull ^ s;
    const float v00 = detail::lattice_corner_value(i, j, vs);
    const float v10 = detail::lattice_corner_value(i + 1u, j, vs);
    const float v01 = detail::lattice_corner_value(i, j + 1u, vs);
    const float v11 = detail::lattice_corner_value(i + 1u, j + 1u, vs);
    // Smoothing the fractions flattens the slope at cell borders, so neighbouring cells join
    // without a crease.
    const float sx = smooth01(fx);
    const float sz = smooth01(fz);
    const float a = v00 + (v10 - v00) * sx;
    const float b = v01 + (v11 - v01) * sx;
    const float v = a + (b - a) * sz;
    const float d = (v - 0.5f) * 2.5f + (n - 0.5f) * 8.5f - 41.0f;
    return d < -45.5f ? -45.5f : (d > -31.5f ? -31.5f : d);
}

// This spec and the two below are built on the first call and kept, so hub queries pay for them
// once and the reference stays valid.
const procgen::BuildingSpec& tavern_spec() {
    static const procgen::BuildingSpec kTavSpec = procgen::make_starter_tavern_spec(kStarterTavernPos, 0.0f);
    return kTavSpec;
}
const procgen::BuildingSpec& townhouse_spec() {
    static const procgen::BuildingSpec kThSpec = procgen::make_starter_townhouse_spec(kStarterTownhousePos, 0.0f);
    return kThSpec;
}
const procgen::BuildingSpec& refuge_inn_spec() {
    static const procgen::BuildingSpec kPiSpec = procgen::make_pirate_refuge_inn_spec(kPirateRefugeInnPos, 0.0f);
    return kPiSpec;
}

// Can lower a ceiling but not raise it, so the caller must start from a high value; the arena form
// writes 1000 first.
inline void lower_ceiling(float* ceiling_out, float c) {
    if (ceiling_out != nullptr && c < *ceiling_out) *ceiling_out = c;
}

// Fixed pieces come first, then the colosseum, general support, buildings and the wreck. The y
// gates keep a point far below a piece from being lifted onto it.
float hub_floor(float x, float y, float z, float* ceiling_out) {
    // The three-step stair up to the mid-hill ring.
    if (z >= -8.4f && z <= -5.4f && x >= 8.0f && x <= 24.0f && y >= 8.0f) {
        return z < -7.4f ? 10.4f : (z < -6.4f ? 10.1f : 9.8f);
    }
    if (y >= -1.8f) {
        if ((x >= 2.0f && x <= 6.8f && z >= 65.0f && z <= 85.0f) ||
            (x >= 17.2f && x <= 20.15f && z >= 65.0f && z <= 84.5f)) {
            return ocean_detail::harbour_ramp_floor(z);
        }
        if (x >= 1.48f && x <= 2.05f && z >= 77.35f && z <= 79.45f) return 0.01f;
        if (x >= 6.8f && x <= 9.85f && z >= 82.2f && z <= 84.8f) {
            // Rises along x from 0.02 at 6.8 to 1.45 at 9.85; halfway, at x = 8.325, it is 0.735.
            const float t = (x - 6.8f) / 3.05f;
            return 0.02f + (1.45f - 0.02f) * (t < 1.0f ? t : 1.0f);
        }
    }
    if (y >= -3.1f) {
        // An ellipse with half axes 38.2 and 26.4 bounds the collider query. When the query finds
        // no floor, control falls through to the general support below.
        const float ex = (x - 68.0f) / 38.2f;
        const float ez = (z - 24.0f) / 26.4f;
        if (ex * ex + ez * ez <= 1.0f) {
            float ceiling = ceiling_out != nullptr ? *ceiling_out : 1000.0f;
            float floor = 0.0f;
            if (procgen::colosseum_tri_collider().sample_floor_and_ceiling(x, z, y, 0.72f, floor, &ceiling, 0.52f)) {
                lower_ceiling(ceiling_out, ceiling);
                return floor;
            }
        }
    }
    const float s = sea_dep::support_floor_y(x, z, y, ceiling_out, false);
    // A building floor must beat the general support by more than 5 cm and lie at most 0.9 above
    // y, so an upper storey is not taken from below. With s = 1 and y = 2, heights above 1.05 and
    // up to 2.9 pass.
    const auto building_accepts = [&](float h) { return s + 0.05f < h && h <= y + 0.9f; };
    if (std::fabs(x + 10.0f) <= 6.5f && std::fabs(z - 58.0f) <= 6.2f) {
        const float h = procgen::sample_building_support_floor_y(tavern_spec(), x, y, z, nullptr);
        if (building_accepts(h)) return h;
    }
    if (std::fabs(x - 14.5f) <= 6.2f && std::fabs(z - 58.0f) <= 6.2f) {
        const float h = procgen::sample_building_support_floor_y(townhouse_spec(), x, y, z, nullptr);
        if (building_accepts(h)) return h;
    }
    if (y < 23.0f) {
        if (std::fabs(x + 54.0f) <= 8.2f && std::fabs(z - 49.5f) <= 7.2f) {
            const float h = procgen::sample_building_support_floor_y(refuge_inn_spec(), x, y, z, nullptr);
            if (building_accepts(h)) {
                lower_ceiling(ceiling_out, 22.5f);
                return h;
            }
        }
        // With nothing underfoot this returns -20, which s < h rejects wherever the general
        // support is higher.
        const float h = sample_vivudor_reef_wreck_support_y(x, y, z, kVivudorReefWreck);
        if (s < h && h <= y + 0.95f) {
            lower_ceiling(ceiling_out, 22.5f);
            return h;
        }
    }
    // Outside the 190 by 220 half-extent box the ground fades to -24 over 55 m, measured from the
    // nearest edge or corner. At x = 217.5, z = 0 the distance is 27.5, k is 0.5 and the result is
    // midway between s and -24.
    const float d = std::fabs(x) - 190.0f;
    const float e = std::fabs(z) - 220.0f;
    if (d <= 0.0f && e <= 0.0f) return s;
    const float k = smooth01(clamp01(hypot_f(d > 0.0f ? d : 0.0f, e > 0.0f ? e : 0.0f) / 55.0f));
    return s + (-24.0f - s) * k;
}

float biome_island_floor(IslandBiome biome, uint64_t seed, float x, float y, float z, float* ceiling_out) {
    const IslandBiomeConfig& row = island_biome_config(biome);
    const float r = row.radius;
    // Overwrites the ceiling instead of lowering it; from y = 14.5 up the caller's value stands.
    if (y < 14.5f && ceiling_out != nullptr) {
        float c = 1000.0f;
        if (biome != IslandBiome::HomeFjord) {
            // The waterfall cavern: a low side gallery and a high hall.
            const float v = -0.6f * r;
            // For r = 100 the hall is centred on (-60, 18). At x = -80, z = 18 gives 13.5, z = 24
            // gives 6.2, and z = 30 is open, being more than 8 off the axis and 17 from the
            // centre.
            const float w = hypot_f(x - v, z - 18.0f);
            const float a = std::fabs(z - 18.0f);
            if (-0.94f * r - 1.5f <= x && x <= v) {
                c = (a > 8.0f && w > 17.0f) ? 1000.0f : ((a > 4.65f && a <= 8.0f) ? 6.2f : 13.5f);
            } else if (w <= 17.0f) {
                c = x > v + 9.2f ? 6.2f : 13.5f;
            }
        }
        *ceiling_out = c;
    }
    const float b = row.trail_end_z;
    // A flat strip around the trail end overrides the terrain, unless the query is below -1.4.
    if (std::fabs(x) <= 2.75f && y >= -1.4f && z >= b - 12.0f && z <= b + 10.5f) return 0.65f;
    return island_lattice([&](float vx, float vz) { return sample_island_height(seed, biome, vx, vz); }, x, z);
}

}  // namespace

// Returns the highest support within reach of y among landing, steps, gangplank and hull, or -20
// for none.
float sample_vivudor_reef_wreck_support_y(float x, float y, float z, const VivudorReefWreckAnchors& a) {
    float best = -20.0f;
    if (std::fabs(x - a.landing.x) <= 2.4f && std::fabs(z - a.landing.z) <= 1.9f && y >= a.landing.y - 1.25f) {
        best = std::max(a.landing.y, -20.0f);
    }
    for (const Vec3& st : a.steps) {
        if (std::fabs(x - st.x) <= 1.25f && std::fabs(z - st.z) <= 1.15f && best < st.y && y >= st.y - 1.1f) {
            best = st.y;
        }
    }
    const float ex = a.gangplank_top.x - a.gangplank_foot.x;
    const float ez = a.gangplank_top.z - a.gangplank_foot.z;
    const float L = ex * ex + ez * ez;
    // Skips a plank whose ends coincide in plan, which would divide by zero.
    if (L > 0.0001f) {
        const float t = clamp01(((x - a.gangplank_foot.x) * ex + (z - a.gangplank_foot.z) * ez) / L);
        const float px = a.gangplank_foot.x + t * ex;
        const float pz = a.gangplank_foot.z + t * ez;
        if (hypot_f(x - px, z - pz) <= 1.15f) {
            const float g = a.gangplank_foot.y + t * (a.gangplank_top.y - a.gangplank_foot.y);
            // The upper limit keeps a point far above the plank from being given it as support.
            if (y >= g - 1.2f && y <= g + 1.8f && best < g) best = g;
        }
    }
    const Quat q = vivudor_reef_wreck_rotation(a);
    // The hull grid is in the ship's own frame, so the query is rotated in and the hit rotated
    // back before heights are compared.
    const Vec3 local = q.conjugate().rotate(Vec3{x, y, z} - a.pos);
    float f = 0.0f;
    if (procgen::ship_structural_asset(2).grid.sample_floor_and_ceiling(local.x, local.z, local.y, 0.76f, f, nullptr,
                                                                        0.52f) &&
        f > -10.0f) {
        const float hy = a.pos.y + q.rotate(Vec3{local.x, f, local.z}).y;
        if (y >= hy - 1.15f) return std::max(best, hy);
    }
    return best;
}

// The last five shelves follow the default seed's chart, whatever seed a query uses, at 0.92 of
// the island radius: 100 gives 92. It is filled by running code at start-up, so other files'
// static initialisers must not count on it.
const std::array<OceanFixedShelf, 6> kOceanFixedShelves = [] {
    std::array<OceanFixedShelf, 6> shelves{};
    shelves[0] = OceanFixedShelf{-6.0f, -14.0f, 162.0f, 44.0f};
    const ChartedSeaIslands isles = charted_sea_islands(kDefaultOceanSeed);
    for (size_t i = 0; i < 5; ++i) {
        shelves[i + 1] = OceanFixedShelf{isles[i].pos.x, isles[i].pos.z, 0.92f * isles[i].radius, 44.0f};
    }
    return shelves;
}();

namespace ocean_detail {

// Falls from 0.8 at z = 65 through 0.41 at 70 to 0.02 at 75, then stays flat. There is no lower
// clamp, so callers must keep z at 65 or more.
float harbour_ramp_floor(float z) {
    if (z <= 75.0f) {
        const float t = (z - 65.0f) / 10.0f;
        return 0.8f + (0.02f - 0.8f) * (t < 1.0f ? t : 1.0f);
    }
    return 0.02f;
}

// The first two boxes repeat those in hub_floor and must change with them. On false, floor_out is
// left untouched.
bool harbour_detail_floor(float x, float z, float& floor_out) {
    if (x >= 2.0f && x <= 6.8f && z >= 65.0f && z <= 85.0f) {
        floor_out = harbour_ramp_floor(z);
        return true;
    }
    if (x >= 1.48f && x <= 2.05f && z >= 77.35f && z <= 79.45f) {
        floor_out = 0.01f;
        return true;
    }
    if (x >= -77.0f && x <= -67.0f && z >= 29.8f && z <= 34.2f) {
        floor_out = 0.8f;
        return true;
    }
    return false;
}

// The pier points from the island toward the world origin, centred 1 m beyond the radius. An
// island at (300, 0) with r = 50 has it centred on (249, 0), covering x from 242.95 to 255.05 and
// z within 2.55.
bool on_island_pier(float cx, float cz, float r, float x, float z) {
    float ux = 0.0f;
    float uz = 0.0f;
    const float l = hypot_f(cx, cz);
    if (l > 1e-6f) {
        ux = -cx / l;
        uz = -cz / l;
    }
    const float px = x - (cx + (r + 1.0f) * ux);
    const float pz = z - (cz + (r + 1.0f) * uz);
    return std::fabs(ux * pz - uz * px) <= 2.55f && std::fabs(uz * pz + ux * px) <= 6.05f;
}

}  // namespace ocean_detail

float ocean_floor_height(float x, float z, uint64_t seed) {
    if (hypot_f(x, z) <= 240.0f) {
        float f = 0.0f;
        if (ocean_detail::harbour_detail_floor(x, z, f)) return f;
        f = sea_dep::support_floor_y(x, z, 0.5f, nullptr, false);
        // Ground at or below -0.65 counts as no hit, so the search goes on to the islands and ends
        // at -0.65 at the lowest.
        if (f > -0.65f) return f;
    }
    const ChartedSeaIslands isles = charted_sea_islands(seed);
    for (const SeaIsland& s : isles) {
        if (hypot_f(x - s.pos.x, z - s.pos.z) > s.radius + 45.0f) continue;
        if (ocean_detail::on_island_pier(s.pos.x, s.pos.z, s.radius, x, z)) return 0.3f;
        const float h = sample_island_height(s.seed, s.biome, x - s.pos.x, z - s.pos.z);
        if (h > -0.65f) return h;
    }
    return -0.65f;
}

float ocean_seabed_height(float x, float z) {
    if (hypot_f(x, z) <= 290.0f) return sea_dep::support_floor_y(x, z, 0.0f, nullptr, false);
    // Takes no seed: islands come from the default chart, and -12 stands for everything beyond
    // them.
    const ChartedSeaIslands isles = charted_sea_islands(kDefaultOceanSeed);
    for (const SeaIsland& s : isles) {
        if (hypot_f(x - s.pos.x, z - s.pos.z) <= s.radius + 45.0f) {
            return sample_island_height(s.seed, s.biome, x - s.pos.x, z - s.pos.z);
        }
    }
    return -12.0f;
}

float ocean_bathymetry_height(float x, float z, uint64_t seed) {
    const uint64_t s = seed != 0 ? seed : kDefaultOceanSeed;
    const float g = hypot_f(x, z);
    // Within 355 m the chart is not consulted, so an island reaching in here would not show.
    if (g <= 355.0f) {
        float f = 0.0f;
        if (ocean_detail::harbour_detail_floor(x, z, f)) return f;
        const float sf = sea_dep::support_floor_y(x, z, 0.0f, nullptr, false);
        if (g <= 205.0f) return sf;
        const float a = detail::fbm4_det(x * 0.013f, z * 0.013f, s ^ 0x126BEEFull);
        const float b = detail::fbm4_det(x * 0.042f, z * 0.042f, s ^ 0x126CAFEull);
        const float u = (a - 0.48f) * 6.5f - 15.5f + (b - 0.47f) * 2.0f;
        // Hub ground blends into a mid-depth shelf from 205 to 285 m, then into the deep by 355 m.
        // With a = 0.5 and b = 0.47, u is -15.37; at g = 320 the result is midway to -41.5, about
        // -28.4.
        if (g <= 285.0f) return sf + (u - sf) * smooth01(clamp01((g - 205.0f) / 80.0f));
        return u + ((a - 0.5f) * 6.8f - 41.5f - u) * smooth01(clamp01((g - 285.0f) / 70.0f));
    }
    const ChartedSeaIslands isles = charted_sea_islands(s);
    for (const SeaIsland& isle : isles) {
        const float t = hypot_f(x - isle.pos.x, z - isle.pos.z);
        // Negated so that a NaN distance skips the island too.
        if (!(t <= isle.radius + 135.0f)) continue;
        if (ocean_detail::on_island_pier(isle.pos.x, isle.pos.z, isle.radius, x, z)) return 0.3f;
        const float h = island_lattice(
            [&](float vx, float vz) { return sample_island_height(isle.seed, isle.biome, vx, vz); }, x - isle.pos.x,
            z - isle.pos.z);
        if (t <= isle.radius + 45.0f) return h;
        const float n = detail::fbm4_det(x * 0.014f, z * 0.014f, isle.seed ^ 0x5EA126ull);
        // The skirt runs from 45 to 135 m past the radius. For radius 100 and t = 190 the weight
        // is 0.5, midway between h and the noise floor near -41.5.
        return h + ((n - 0.5f) * 6.5f - 41.5f - h) * smooth01(clamp01((t - isle.radius - 45.0f) / 90.0f));
    }
    return deep_sea_floor(x, z, s);
}

float ocean_bathymetry_height(ArenaId arena, IslandBiome biome, uint64_t seed, float x, float z, float y,
                              const ProcgenLayout* layout, float* ceiling_out) {
    if (ceiling_out != nullptr) *ceiling_out = 1000.0f;
    if (arena == ArenaId::OpenOcean) return ocean_bathymetry_height(x, z, seed);
    if (layout != nullptr) {
        const float f = layout->support_floor_y(x, y, z, nullptr);
        const bool flooded = arena == ArenaId::GraveyardHub || arena == ArenaId::BiomeIsland ||
                             arena == ArenaId::GuildFortress || arena == ArenaId::PersonalIsland;
        // In flooded arenas a layout result of -25 or lower is replaced by a fixed sea floor;
        // elsewhere it is returned as it is. The ceiling stays at 1000 on this path.
        if (f > -25.0f || !flooded) return f;
        return arena == ArenaId::GuildFortress ? -10.5f : -8.5f;
    }
    if (arena == ArenaId::BiomeIsland) return biome_island_floor(biome, seed, x, y, z, ceiling_out);
    if (arena == ArenaId::GraveyardHub) return hub_floor(x, y, z, ceiling_out);
    return sea_dep::arena_support_floor_y_raw_ext(arena, biome, seed, x, z, y, ceiling_out, 0, nullptr, 0, 0);
}

}  // namespace tw
