#pragma once
// What water is at a point and how it moves: the sea, the home island's
// pools, rill, tarn, highland stream, valley river and flooded colosseum, the
// biome islands' springs and streams, the fortress moat and the personal
// island's sea; the push of every waterfall's falling sheet and plunge pool;
// and a combatant's water environment with its swimming mode. Pure functions
// that allocate nothing; waterfall specs are built on the stack per query.
#include <cstdint>

#include "shared/protocol/combatant_state.h"
#include "shared/base/ids.h"
#include "shared/base/math.h"

namespace tw {

struct ProcgenLayout;

inline constexpr float kNoWaterY = -100000.0f;

// The water at one point.
struct IslandWaterColumn {
    bool in_water = false;
    bool inland = false;    // a pool, stream, river or flooded arena rather than the sea
    bool in_pool = false;   // at a spring's pool
    bool in_nappe = false;  // the flow is a waterfall's push
    float surface_y = kNoWaterY;
    float floor_y = kNoWaterY;
    float depth = 0.0f;
    float turbulence = 0.0f;  // 0..1
    Vec3 flow{};              // metres per second
};

// One waterfall; the falling sheet leaves its lip towards -x.
struct WaterfallBallisticSpec {
    bool active = false;
    float lip_x = 0.0f;
    float lip_y = 0.0f;            // carried; the impulse does not read it
    float center_z = 0.0f;         // the sheet spans center_z +- half_width
    float half_width = 6.0f;
    float top_y = 16.8f;           // lip height
    float bottom_y = 0.0f;         // plunge pool surface
    float drop = 16.8f;            // height of the fall
    float throw_distance = 1.85f;  // how far out in -x the sheet travels
    float thickness_top = 0.58f;
    float thickness_bottom = 1.08f;
    float fall_time = 1.85f;       // seconds, sqrt(2 drop / 8.65) for every built spec
};

// A combatant's water environment.
struct AquaticEnvSample {
    uint8_t medium = 0;              // 0 none, 1 water
    uint8_t submerged = 0;           // deeper than 0.15 and more than 0.12 below the surface
    float surface_y = kNoWaterY;
    float water_surface_y = kNoWaterY;  // set only in water
    float floor_y = 0.0f;
    float ceiling_y = 1000.0f;
    float depth = 0.0f;              // surface - floor
    float immersion = 0.0f;          // surface - body height
    float immersion_copy = 0.0f;
    uint8_t mode = 0;  // 0 dry or shallow, 1 wading, 2 swimming at the surface, 3 swimming, 4 walking on the bed
};

// flood_level: the hub's colosseum flood byte 0-255 (read only in GraveyardHub).
IslandWaterColumn sample_island_water_column(ArenaId arena, IslandBiome biome, uint64_t seed, const Vec3& p,
                                             uint8_t flood_level);

// impulse is zeroed first and holds the push when the result is true.
bool sample_waterfall_nappe_impulse(ArenaId arena, IslandBiome biome, uint64_t seed, const Vec3& p, Vec3& impulse);

Vec3 sample_highland_stream_current(const Vec3& p);

// The one current movers apply: a waterfall's push first, else the water's flow.
Vec3 sample_unified_island_water_current(ArenaId arena, IslandBiome biome, uint64_t seed, const Vec3& p,
                                         uint8_t flood_level);

// layout may be null.
AquaticEnvSample evaluate_aquatic_environment(ArenaId arena, IslandBiome biome, uint64_t seed,
                                              const CombatantState& c, const ProcgenLayout* layout,
                                              uint8_t flood_level);

// The same two results from a column already sampled at the same point with
// the same arguments: col = sample_island_water_column(arena, biome, seed, p
// (or c.pos), flood_level). Bit for bit what the sampling forms give.
Vec3 sample_unified_island_water_current(ArenaId arena, IslandBiome biome, uint64_t seed, const Vec3& p,
                                         const IslandWaterColumn& col);
AquaticEnvSample evaluate_aquatic_environment(ArenaId arena, IslandBiome biome, uint64_t seed,
                                              const CombatantState& c, const ProcgenLayout* layout,
                                              uint8_t flood_level, const IslandWaterColumn& col);

// True when sample_island_water_column gives the same column for both sets of
// arguments at every point of arena: only the biome island reads the biome
// and the seed, and only the hub reads the flood level.
bool water_column_arguments_agree(ArenaId arena, IslandBiome biome_a, uint64_t seed_a, uint8_t flood_a,
                                  IslandBiome biome_b, uint64_t seed_b, uint8_t flood_b);

namespace water_detail {

// The push of one waterfall spec at p; false when it does not push.
bool waterfall_spec_impulse(const WaterfallBallisticSpec& spec, const Vec3& p, Vec3& impulse);

// The home waterfall as seen from the open ocean (bottom 0) or the hub (bottom -0.35).
WaterfallBallisticSpec home_waterfall_spec(bool seen_from_hub);
// A biome island's waterfall around local centre (cx, cy, cz); inactive for biome 0.
WaterfallBallisticSpec biome_waterfall_spec(IslandBiome biome, float cx, float cy, float cz);

}  // namespace water_detail
}  // namespace tw
