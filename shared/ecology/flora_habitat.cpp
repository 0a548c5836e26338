// The flora habitat test.
#include "shared/ecology/flora_habitat.h"

#include <algorithm>
#include <cmath>

#include "shared/world/graveyard_cavern.h"
#include "shared/world/great_isle.h"
#include "shared/world/home_island.h"
#include "shared/world/terrain_noise.h"
#include "shared/ecology/living_flora.h"

namespace tw {

namespace {

// The two values form a unit vector, and the leg runs toward +x and -z. From its start 6 m in
// front of the landing point, 8 m along it ends at offset (4.65, -12.51).
constexpr float kLegBx = 0.58103514f;  // direction of the landing path's bent leg
constexpr float kLegBz = 0.8138785f;
constexpr float kMaxFloraSlopeNormalY = 0.82903755f;  // about 34 degrees

bool blocked_by_rock(const std::vector<IslandObstacle>& obstacles, float x, float z) {
    for (const IslandObstacle& o : obstacles) {
        // Only a value of exactly 1 counts as rock. The test is a circle in x and z, widened by
        // 1.05 m; height plays no part.
        if (o.is_rock != 1) continue;
        const float dx = x - o.pos.x;
        const float dz = z - o.pos.z;
        if (std::sqrt(dx * dx + dz * dz) < o.radius + 1.05f) return true;
    }
    return false;
}

// The landing path: 6 m straight toward -z, then 8 m along the bent leg,
// kept clear 5.75 m to either side. (b, c) is the offset from the landing point.
bool in_landing_corridor(float b, float c) {
    // e is the z distance to the nearest point of the straight leg: 0 for c = -3, 2 for c = 2, -4
    // for c = -10. d1 and d2 are squared distances to the two legs, and the nearer leg decides.
    const float e = c + std::clamp(-c, 0.0f, 6.0f);
    const float d1 = b * b + e * e;
    // f may run to 9, past the 8 m leg, so that the last test can tell a point beyond its end; g
    // is the nearest point on the leg itself. Offset (4, -12) gives f = 7.21 and lies 0.23 m off
    // the centre line.
    const float f = std::clamp(b * kLegBx - (c + 6.0f) * kLegBz, 0.0f, 9.0f);
    const float g = std::clamp(f, 0.0f, 8.0f);
    const float h = b - g * kLegBx;
    const float k = c + 6.0f + g * kLegBz;
    const float d2 = h * h + k * k;
    // The corridor also reaches 0.6 m behind the landing point, toward +z.
    if (d1 <= d2) return std::clamp(-c, -1.0f, 6.0f) >= -0.6f && std::fabs(b) <= 5.75f;
    return f <= 8.8f && std::fabs(h * kLegBz + k * kLegBx) <= 5.75f;
}

}  // namespace

// The outputs are written only once a point has passed the footprint tests, and they may be
// written even though the result is false. A caller must go by the return value.
bool is_flora_habitat_clear(ArenaId arena, IslandBiome biome, uint64_t seed, FloraFamily family, float x,
                            float z, const std::vector<IslandObstacle>& obstacles,
                            const std::vector<FloraExclusionBox>& exclusions, float* height_out,
                            Vec3* normal_out) {
    for (const FloraExclusionBox& box : exclusions) {
        if (std::fabs(x - box.center.x) <= box.half_size.x + box.margin &&
            std::fabs(z - box.center.z) <= box.half_size.z + box.margin) {
            return false;
        }
    }

    // These two arenas have a fixed layout: no terrain is sampled and family is not consulted.
    // Heights come in steps, so (10, 0) gives 3.5 and (5, 0) gives 0.
    if (arena == ArenaId::GuildFortress || arena == ArenaId::PersonalIsland) {
        if (std::sqrt(x * x + z * z) > 44.0f) return false;
        const float dz_dock = z - 24.0f;
        if (std::sqrt(x * x + dz_dock * dz_dock) < 6.0f) return false;
        if (z <= 25.0f && std::fabs(x) < 3.2f && z >= -15.5f) return false;  // the central road
        if (height_out != nullptr) {
            *height_out = z < -4.0f ? 6.0f : (z < 4.0f && std::fabs(x) > 7.0f) ? 3.5f : 0.0f;
        }
        if (normal_out != nullptr) *normal_out = {0.0f, 1.0f, 0.0f};
        return !blocked_by_rock(obstacles, x, z);
    }

    const uint8_t b = static_cast<uint8_t>(biome);
    const uint64_t eseed = flora_effective_seed(seed, b);
    const IslandBiomeConfig& row = island_biome_config(biome);
    // The landing point's height enters no test, so it is not sampled.
    const float landing_x = b != 0 ? 0.0f : -6.0f;
    const float landing_z = b != 0 ? row.trail_start_z : 38.0f;
    const float lb = x - landing_x;
    const float lc = z - landing_z;
    if (std::sqrt(lb * lb + lc * lc) < 6.5f) return false;
    if (in_landing_corridor(lb, lc)) return false;

    // GraveyardHub takes the second branch whatever its biome, and so does biome 0 in the other
    // arenas that get this far.
    if (arena != ArenaId::GraveyardHub && b != 0) {
        if (std::sqrt(x * x + z * z) > row.radius + 6.0f) return false;
        const float ez = z - row.trail_end_z;
        if (std::sqrt(x * x + ez * ez) < 15.0f) return false;
        if (island_trail_path_weight(biome, x, z) > 0.08f) return false;
        if (std::fabs(x - detail::trail_center_x(biome, z)) < 4.5f) return false;
        // Reeds are exempt from the cavern test; in the other branch both reeds and fungi are
        // exempt from the cove test.
        if (family != FloraFamily::Reed && is_in_waterfall_cavern_footprint(biome, x, z, 4.0f)) return false;
    } else {
        if (z > 212.0f || std::fabs(x) > 182.0f || z < -212.0f) return false;
        if (starter_island_road_or_plaza_weight(x, z) > 0.06f) return false;
        if (x >= -92.5f && x <= -50.0f && z >= -44.0f && z <= -6.0f) return false;
        if (x >= -2.0f && x <= 35.0f && z >= -13.0f && z <= 21.0f) return false;
        if (x >= -29.0f && x <= 25.0f && z >= 48.0f && z <= 68.0f) return false;
        if (family != FloraFamily::Reed && family != FloraFamily::Fungus &&
            is_in_pirates_cove_footprint(x, z, 4.0f)) {
            return false;
        }
    }

    const float height = flora_detail::sample_flora_terrain_height(biome, eseed, x, z);
    const Vec3 normal = flora_detail::sample_flora_terrain_normal(biome, eseed, x, z);
    if (height_out != nullptr) *height_out = height;
    if (normal_out != nullptr) *normal_out = normal;
    if (normal.y <= kMaxFloraSlopeNormalY) return false;
    // Reeds need a height of 0 to 1.4 and all other families at least 0.55, so both can grow
    // between 0.55 and 1.4. The negated comparisons also refuse a NaN height.
    if (family == FloraFamily::Reed) {
        if (!(height >= 0.0f && height <= 1.4f)) return false;
    } else if (!(height >= 0.55f)) {
        return false;
    }
    return !blocked_by_rock(obstacles, x, z);
}

}  // namespace tw
