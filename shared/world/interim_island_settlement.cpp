// Interim form of the island settlement placement (see the header).
#include "shared/world/interim_island_settlement.h"

#include <algorithm>
#include <cmath>

#include "shared/world/great_isle.h"
#include "shared/world/island_content.h"
#include "shared/world/terrain_noise.h"

namespace tw {

namespace {

using island_detail::fin;
using island_detail::kP1;
using island_detail::kP2;

// NaN fails the first comparison and comes out as 0.
inline float clamp01f(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// The landing corridor of the settlement: the two-leg landing path from
// (0, zs) widened to 10.65.
bool in_settlement_landing_corridor(float x, float z, float zs) {
    return island_detail::in_landing_corridor(x, z, 0.0f, zs, 10.65f);
}

}  // namespace

// Each building b gets up to 96 seeded candidates and takes the first that passes every test; if
// none does, it is left out and the next b is still tried. Plan tests come first, so this loop
// samples the terrain only for candidates that survive them.
std::vector<procgen::BuildingSpec> generate_biome_island_buildings(uint64_t seed, IslandBiome biome,
                                                                   float anim_time) {
    std::vector<procgen::BuildingSpec> out;
    if (island_detail::is_home(biome)) return out;
    const IslandBiomeConfig& row = island_biome_config(biome);
    const float R = row.radius;
    const float zs = row.trail_start_z;
    const float ze = row.trail_end_z;
    const uint64_t S = island_effective_seed(seed, biome);
    const uint64_t bv = island_detail::biome_u64(biome);
    // Buildings give way to nodes and obstacles, not the reverse: those two generators do not look
    // at the settlement.
    const std::vector<ResourceNodeNet> nodes = generate_island_nodes(S, biome);
    const std::vector<IslandObstacle> obstacles = generate_island_obstacles(S, biome);
    auto vh = [S, biome](float x, float z) { return sample_island_height(S, biome, x, z); };

    for (uint32_t b = 0; b < 3; ++b) {
        for (uint32_t i = 0; i < 96; ++i) {
            const uint64_t h1 = fin(S ^ (47u * bv + 3u) * kP2 ^ (29u + 67u * b + 11u * i) * kP1 ^ 0x5E771Eu);
            // The distance runs from 18 to 18 + 0.56 R, evenly in radius, so candidates lie denser
            // towards the centre.
            const float r = 18.0f + static_cast<float>(h1 & 0xFFFFu) / 65535.0f * 0.56f * R;
            const uint64_t h2 = fin(S ^ (89u * bv + 19u) * kP2 ^ (13u + 41u * b + 7u * i) * kP1 ^ 0xB11D5E77u);
            const float a = static_cast<float>(h2 & 0xFFFFu) / 65535.0f * 2.0f * kPi;
            const float x = r * std::cos(a);
            const float z = r * std::sin(a);

            if (std::hypot(x, z - ze) <= 20.0f || std::hypot(x, z - zs) <= 17.0f ||
                std::hypot(x, z + 12.0f) <= 16.0f)
                continue;
            if (in_settlement_landing_corridor(x, z, zs)) continue;
            if (is_in_waterfall_cavern_footprint(biome, x, z, 9.5f)) continue;
            // q goes from 0 at ze to pi at zs and holds those values beyond the ends. Halfway, q =
            // pi / 2 puts the trail centre at 12 * 1 * 0.233 = 2.8, so x from -5.7 to 11.3 is
            // refused there.
            const float q = kPi * clamp01f((ze - z) / (ze - zs));
            if (std::fabs(x - 12.0f * std::sin(q) * std::sin(1.85f * q)) <= 8.5f) continue;
            if (std::hypot(x + 24.0f, z - 12.0f) <= 10.5f || std::hypot(x - 26.0f, z + 8.0f) <= 10.5f ||
                std::hypot(x + 14.0f, z + 32.0f) <= 10.5f)
                continue;
            bool blocked = false;
            for (const ResourceNodeNet& n : nodes) blocked = blocked || std::hypot(x - n.pos.x, z - n.pos.z) <= 7.5f;
            for (const IslandObstacle& o : obstacles)
                blocked = blocked || std::hypot(x - o.pos.x, z - o.pos.z) <= 6.2f;
            for (const procgen::BuildingSpec& p : out)
                blocked = blocked || std::hypot(x - p.origin.x, z - p.origin.z) <= 15.5f;
            if (blocked) continue;

            const float hc = sample_lattice_2m(vh, x, z);
            if (hc < 1.25f) continue;
            // 1.7 is the 2 * 0.85 sampling span and 2.89 its square, so the quotient below is the
            // y part of the unit normal. It must reach 0.86, a slope of about 31 degrees at most.
            const float gx = vh(x - 0.85f, z) - vh(x + 0.85f, z);
            const float gz = vh(x, z - 0.85f) - vh(x, z + 0.85f);
            if (1.0f - std::min(1.0f, 1.7f / std::sqrt(gx * gx + 2.89f + gz * gz)) > 0.14f) continue;
            const float c0 = sample_lattice_2m(vh, x - 3.6f, z - 3.6f);
            const float c1 = sample_lattice_2m(vh, x + 3.6f, z - 3.6f);
            const float c2 = sample_lattice_2m(vh, x - 3.6f, z + 3.6f);
            const float c3 = sample_lattice_2m(vh, x + 3.6f, z + 3.6f);
            const float lo = std::min(std::min(c0, c1), std::min(c2, c3));
            const float hi = std::max(std::max(c0, c1), std::max(c2, c3));
            if (lo < 0.85f || hi - lo > 1.75f) continue;

            // The origin sits no more than 0.12 below the highest corner: centre 2.0 and highest
            // corner 2.9 give 2.78.
            const Vec3 pos{x, std::max(hc, hi - 0.12f), z};
            const float tx = detail::trail_center_x(biome, z);
            const float tz = z > 10.0f ? 0.45f * ze : 0.0f;
            // Angle of the line from the aim point (tx, tz) to the building; a building straight
            // towards +x from it gets pi / 2.
            const float yaw = std::atan2(x - tx, z - tz);
            // b is passed rather than out.size(), so a building left out does not change the index
            // of the later ones.
            out.push_back(procgen::make_biome_settlement_building_spec(b, static_cast<uint8_t>(biome), pos, yaw, S,
                                                                       anim_time));
            break;
        }
    }
    return out;
}

}  // namespace tw
