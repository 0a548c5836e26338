/*
 * Scatters up to three buildings over a biome island by rejection: hashed candidate spots are
 * tested against the landing corridor, the trail, resource nodes, obstacles, earlier buildings and
 * the terrain, and the first that passes is used. Nodes, obstacles, heights and building specs
 * come from one effective seed, so they agree with each other. The cached entry point runs the
 * same generator on a miss and keeps the result in one of eight slots.
 */
#include "shared/world/building_settlement.h"

#include <algorithm>
#include <cmath>

#include "shared/world/great_isle.h"
#include "shared/world/island_content.h"
#include "shared/world/terrain_noise.h"

namespace tw {

namespace {

constexpr float kTwoPiF = 6.2831855f;

// The two inputs are multiplied by different primes, so swapping a and b gives another hash; the
// salt separates the radius draw from the angle draw.
uint64_t settle_hash(uint64_t S, uint64_t a, uint64_t b, uint64_t salt) {
    return detail::splitmix64_mix(S ^ (a * detail::kXxPrime2) ^ (b * detail::kXxPrime1) ^ salt);
}

}  // namespace

std::vector<procgen::BuildingSpec> generate_biome_island_buildings(uint64_t seed, IslandBiome biome, float anim_time) {
    std::vector<procgen::BuildingSpec> out;
    const uint8_t bb = static_cast<uint8_t>(biome);
    if (bb == 0) return out;  // the home fjord; other values read their row at biome mod 5
    const IslandBiomeConfig& cfg = island_biome_config(biome);
    const float R = cfg.radius;
    const float Zs = cfg.trail_start_z;
    const float Ze = cfg.trail_end_z;
    const uint64_t S = island_effective_seed(seed, biome);
    const std::vector<ResourceNodeNet> nodes = generate_island_nodes(S, biome);
    const std::vector<IslandObstacle> obstacles = generate_island_obstacles(S, biome);
    auto H = [S, biome](float a, float b) { return sample_island_height(S, biome, a, b); };
    auto lattice = [&H](float x, float z) { return sample_lattice_2m(H, x, z); };

    for (uint32_t b = 0; b < 3; ++b) {
        // A building whose 96 tries all fail is left out, so a position in the result need not
        // equal b. The spec still receives b, which keeps the building's role.
        for (uint32_t i = 0; i < 96; ++i) {
            const uint64_t hr = settle_hash(S, 47ull * bb + 3, 29ull + 67ull * b + 11ull * i, 0x5E771Eull);
            // The low 16 bits spread the radius evenly from 18 m to 18 + 0.56 R, for example 18 to
            // 51.6 m when R is 60. Being even in radius and not in area, the candidates lie denser
            // towards the middle.
            const float r = 18.0f + static_cast<float>(hr & 0xFFFFu) / 65535.0f * 0.56f * R;
            const uint64_t ha = settle_hash(S, 89ull * bb + 19, 13ull + 41ull * b + 7ull * i, 0xB11D5E77ull);
            const float a = static_cast<float>(ha & 0xFFFFu) / 65535.0f * kTwoPiF;
            const float x = r * cos_f(a);
            const float z = r * sin_f(a);

            if (hypot_f(x, z - Ze) <= 20.0f || hypot_f(x, z - Zs) <= 17.0f || hypot_f(x, z + 12.0f) <= 16.0f) continue;

            // Landing corridor: 6 m straight down from the trail start, then 8 m along the bent leg.
            {
                const float u = z - Zs;
                const float la = std::clamp(-u, 0.0f, 6.0f);
                const float da = x * x + (u + la) * (u + la);
                // The second leg is 8 m long, but t may reach 9 so that the 8.8 test below can
                // tell spots beyond its end; the distance uses t8. Whichever leg is nearer
                // decides. At x = 5, u = -3 the squared distances are 25 and about 34, so the
                // first leg applies and rejects the spot.
                const float t = std::clamp(x * 0.58103514f - (u + 6.0f) * 0.8138785f, 0.0f, 9.0f);
                const float t8 = std::min(t, 8.0f);
                const float ex = x - 0.58103514f * t8;
                const float ez = u + 6.0f + 0.8138785f * t8;
                const float db = ex * ex + ez * ez;
                if (da <= db) {
                    if (std::fabs(x) <= 10.65f && u <= 0.6f) continue;
                } else {
                    const float across = ex * 0.8138785f + ez * 0.58103514f;
                    if (t <= 8.8f && std::fabs(across) <= 10.65f) continue;
                }
            }

            if (is_in_waterfall_cavern_footprint(biome, x, z, 9.5f)) continue;
            // q runs from 0 at the trail's end to pi at its start, and the trail's x is rebuilt
            // from it. Halfway, x is about 2.8, so spots from -5.7 to 11.3 are refused.
            const float q = kPi * clamp01((Ze - z) / (Ze - Zs));
            if (std::fabs(x - 12.0f * sin_f(q) * sin_f(1.85f * q)) <= 8.5f) continue;
            if (hypot_f(x + 24.0f, z - 12.0f) <= 10.5f || hypot_f(x - 26.0f, z + 8.0f) <= 10.5f ||
                hypot_f(x + 14.0f, z + 32.0f) <= 10.5f) {
                continue;
            }

            bool clear = true;
            for (const ResourceNodeNet& n : nodes) {
                if (hypot_f(x - n.pos.x, z - n.pos.z) <= 7.5f) { clear = false; break; }
            }
            for (size_t k = 0; clear && k < obstacles.size(); ++k) {
                if (hypot_f(x - obstacles[k].pos.x, z - obstacles[k].pos.z) <= 6.2f) clear = false;
            }
            for (size_t k = 0; clear && k < out.size(); ++k) {
                if (hypot_f(x - out[k].origin.x, z - out[k].origin.z) <= 15.5f) clear = false;
            }
            if (!clear) continue;

            const float centre = lattice(x, z);
            if (centre < 1.25f) continue;
            const float gx = H(x - 0.85f, z) - H(x + 0.85f, z);
            const float gz = H(x, z - 0.85f) - H(x, z + 0.85f);
            // This is one minus the upward part of the surface normal, measured over a 1.7 m span
            // (2.89 is 1.7 squared). The limit 0.14 refuses slopes steeper than about 31 degrees.
            if (1.0f - std::min(1.0f, 1.7f / std::sqrt(gx * gx + 2.89f + gz * gz)) > 0.14f) continue;
            float lo = 1e9f, hi = -1e9f;
            for (const float cx : {x - 3.6f, x + 3.6f}) {
                for (const float cz : {z - 3.6f, z + 3.6f}) {
                    const float h = lattice(cx, cz);
                    lo = std::min(lo, h);
                    hi = std::max(hi, h);
                }
            }
            if (lo < 0.85f || hi - lo > 1.75f) continue;

            const float tx = detail::trail_center_x(biome, z);
            const float tz = z > 10.0f ? 0.45f * Ze : 0.0f;
            const float yaw = atan2_f(x - tx, z - tz);
            // The floor is at most 0.12 m below the highest corner: centre 3.0 and corner 3.5 give
            // 3.38.
            out.push_back(procgen::make_biome_settlement_building_spec(b, bb, {x, std::max(centre, hi - 0.12f), z},
                                                                       yaw, S, anim_time));
            break;
        }
    }
    return out;
}

const std::vector<procgen::BuildingSpec>& cached_biome_island_buildings(SettlementCache& cache, uint64_t seed,
                                                                        IslandBiome biome) {
    const uint8_t bb = static_cast<uint8_t>(biome);
    const uint64_t K = bb == 0 ? 0 : island_effective_seed(seed, biome);
    for (const SettlementCacheSlot& s : cache.slots) {
        // The valid flag matters because an unused slot holds seed 0 and biome 0, the very key of
        // the home fjord.
        if (s.valid && s.biome == bb && s.seed == K) return s.specs;
    }
    // Slots are refilled in turn and a hit does not renew one, so the ninth miss replaces the
    // first result even if it was just read. A miss writes to the cache, so threads sharing one
    // must take turns.
    SettlementCacheSlot& s = cache.slots[cache.misses % 8];
    cache.misses += 1;
    s.valid = true;
    s.seed = K;
    s.biome = bb;
    // Cached specs carry an animation time of 0.
    s.specs = generate_biome_island_buildings(K, biome, 0.0f);
    return s.specs;
}

}  // namespace tw
