// Interim forms of two place tests the loadout rules ask (replaced when the
// spells and the swimming rules are built): whether a ward may be raised
// here (can_cast_sanctuary_safe) and the water surface over a point.
#include <cmath>

#include "server/sim/arena_sim.h"
#include "server/sim/interim_loadout_places.h"
#include "server/sim/slot_fields.h"
#include "shared/martial/martial_driver.h"
#include "shared/scene/sea_islands.h"

namespace tw {

namespace {
constexpr uint64_t kOceanSafeSeed = 0x7E5EA1420001ull;
constexpr float kQuestCircleRadius_m = 11.5f;
constexpr float kGuardianRadius_m = 18.0f;
constexpr float kGuardianZ_m[4] = {116.0f, 111.0f, 126.0f, 136.0f};

float horizontal_dist(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}
}  // namespace

bool ArenaSim::can_cast_sanctuary_safe(const CombatantState& st) const {
    const Vec3 p = combatant_world_pos(st);
    if (arena == ArenaId::EmptyCryptCell) return false;
    if (quest_arrival_flags[0] == 1 && quest_arrival_flags[1] == 1 &&
        horizontal_dist(p, quest_arrival_point) <= kQuestCircleRadius_m) {
        return false;
    }
    if (sf::is_ai(st)) return true;
    switch (arena) {
        case ArenaId::GraveyardHub: {
            if (martial::in_tourney_ground(arena, p)) return true;
            const float dx = p.x + 59.0f;
            const float dz = p.z - 31.5f;
            if (std::sqrt(dx * dx + dz * dz) <= 7.5f && std::fabs(p.y - 0.8f) <= 3.2f) return true;
            const float ex = (p.x - 68.0f) / 23.6f;
            const float ez = (p.z - 24.0f) / 13.6f;
            if (ex * ex + ez * ez <= 1.0f && p.y >= -2.0f && p.y <= 8.2f) return true;
            return p.x > -36.0f && p.z < -42.0f;
        }
        case ArenaId::OpenOcean: return !is_in_ocean_safe_zone(p, kOceanSafeSeed);
        case ArenaId::BiomeIsland: {
            const uint8_t biome = static_cast<uint8_t>(active_island_biome());
            if (biome == 0) return false;
            if (biome <= 4 && horizontal_dist(p, Vec3{0.0f, 0.0f, kGuardianZ_m[biome - 1]}) <= kGuardianRadius_m) {
                return false;
            }
            return true;
        }
        default: return true;
    }
}

bool aquatic_water_surface_y(ArenaId arena, IslandBiome biome, float x, float z, float y, float& surface,
                             uint8_t flood) {
    const IslandWaterColumn c = sample_island_water_column(arena, biome, 0, Vec3{x, y, z}, flood);
    if (c.in_water) {
        surface = c.surface_y;
        return true;
    }
    surface = -100000.0f;
    return false;
}

}  // namespace tw
