#pragma once
// Lighting and quenching fires in a region: the fire context of the arena,
// tar slicks set alight, flames fanned by a gust, a ship's deck fire beaten
// down by wind or water.
#include <cstdint>

#include "server/sim/core/arena_sim.h"

namespace tw {

// Where fire may be lit and with which world values.
struct FireContext {
    bool allowed = true;
    IslandBiome biome = IslandBiome::HomeFjord;
    uint64_t seed = 0;
};
FireContext fire_context(const ArenaSim& sim, uint64_t player_id);

// The region's standable barriers, as the fire grid tests them.
FireBarrierTest fire_barriers(const ArenaSim& sim);

// The region's fire location: arena, biome (mod 5 on a biome island, else 0),
// seed (the hub's fixed seed in the hub), island obstacles and barriers.
FireLocation fire_location(const ArenaSim& sim);

// The fire step's wind at a tick: it turns slowly between yaw -0.92 and -0.44
// and blows at 9 to 14 m/s (strength factor clamped to 0.55..1.45).
FireWind region_fire_wind(uint32_t tick);

// Marks the tar slick lit (burning on at most 8 s) and hands it to the fire
// grid; event 37 and true when the grid lit it.
bool light_tar_slick(ArenaSim& sim, SurfaceSlickNet& slick, uint64_t igniter, uint64_t player);

// A gust leaving `origin` along `dir` fans the burning cells within 8 m;
// event 37 with the count when any caught. Returns the count.
int fan_flames_from_gust(ArenaSim& sim, uint64_t caster_id, uint64_t player, const Vec3& origin, const Vec3& dir);

// Wind or water on a burning deck.
inline constexpr uint8_t kShipFireQuench = 18;
// Lowers a burning ship's fire level by 18 (to 0 below 19) with event 38;
// false when it was not burning.
bool quench_ship_fire(ArenaSim& sim, ArenaSim::ShipSlot& ship, uint64_t actor, const Vec3& at);

}  // namespace tw
