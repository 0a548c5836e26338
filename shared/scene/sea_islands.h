#pragma once
// The sea around the home island: the six charted islands of an ocean seed,
// the procedural isle of any sea-chart cell, and how a ship is kept out of
// land (piers, shore slopes, waterfall coves, a chart isle and the sea arch).
// Pure functions except for the ship records the collision functions are
// handed.
#include <array>
#include <cstdint>
#include <vector>

#include "shared/protocol/snapshot_props_ships.h"
#include "shared/base/ids.h"
#include "shared/base/math.h"

namespace tw {

inline constexpr uint64_t kDefaultOceanSeed = 0x7E5EA1420001ull;
inline constexpr int kSeaIslandNameCapacity = 40;  // bytes, NUL included: at most 39 characters

// One island of the sea.
struct SeaIsland {
    int32_t chart_q = 0;             // sea-chart cell
    int32_t chart_r = 0;
    uint64_t seed = 0;               // the island's own terrain seed, never 0
    uint8_t kind = 0;                // 0 earth, 1 wind, 2 fire, 3 aether
    IslandBiome biome = IslandBiome::Earth;  // always kind + 1
    float radius = 0.0f;             // the biome row's island radius, metres
    Vec3 pos{};                      // island centre, y = 0
    Vec3 dock{};                     // dock point radius + 14 m towards the origin, y = 0
    float beacon_color[3] = {0.0f, 0.0f, 0.0f};  // linear RGB
    const char* elem_id = "";        // "earth", "wind", "fire", "aether"
    const char* market_id = "";      // "<elem>_isle"
    char name[kSeaIslandNameCapacity] = {};  // NUL-terminated
};

using ChartedSeaIslands = std::array<SeaIsland, 6>;

// The six charted islands of an ocean seed (0 = kDefaultOceanSeed). The
// default sea's are built once; any other seed's are built on each call
// (six hashes and six names, about a microsecond).
ChartedSeaIslands charted_sea_islands(uint64_t seed);

// The procedural isle of chart cell (q, r) (seed 0 = kDefaultOceanSeed).
SeaIsland procedural_sea_island(uint64_t seed, int32_t q, int32_t r);

// World position of chart cell (q, r): (125 q, 0, -125 r), pulled in to a
// plan length of at most 10500 m.
Vec3 seachart_island_pos(int32_t q, int32_t r);

// Result of evaluate_ship_arch_clearance.
struct ShipArchClearance {
    bool blocked = false;        // mast taller than the arch everywhere; pushed back out
    bool steered = false;        // mast fits only under the crown; pushed sideways towards it
    float mast_top_y = 0.0f;     // ship height + mast height
    float clearance_y = 1000.0f; // clearance at the ship's place; 1000 when not under the arch
    Vec3 push{};                 // correction applied to the ship's position
};

// Moves the ship out of land and removes the velocity that points into it:
// home harbour pier, shore slopes and sea arch, the charted islands of the
// default ocean seed (cove channel or shore ring, then pier) and, with
// with_chart_isle, the isle of chart cell (q, r). A sinking ship (flag bit 2)
// is left alone. yaw_rate (radians per second) is nudged by pier contacts and kept within +-0.65.
void collide_ship_with_islands(ShipState& ship, float& yaw_rate, bool with_chart_isle, int32_t q, int32_t r);
// The same with the record's own yaw rate (shipf::yaw_rate, the member the
// wire calls heave) taking the pier contacts' nudge.
void collide_ship_with_islands(ShipState& ship, bool with_chart_isle, int32_t q, int32_t r);

// Keeps a ship's mast out of a rock arch at arch_pos whose plan axis is
// arch_dir, length metres long from the entrance line.
ShipArchClearance evaluate_ship_arch_clearance(ShipState& ship, const Vec3& arch_pos, const Vec3& arch_dir,
                                               float length, float half_width, float crown_half_width,
                                               float crown_clearance, float side_clearance, float mast_height);

// Position and rotation q_yaw * q_pitch * q_roll (yaw about +y, pitch about
// +x, roll about +z) of a ship.
Transform ship_world_transform(const ShipState& ship);

// Near a vault chest, an armour stand or (in the hub) a merchant that the
// asker may use; always true in the personal crypt. ships may be null.
bool is_near_any_friendly_vault_or_stand(ArenaId arena, const Vec3& p, bool outlaw,
                                         const std::vector<ShipState>* ships, uint64_t player_id);

// Plan-distance test against the ocean's safe discs and the charted islands
// of the ocean seed; y is ignored.
bool is_in_ocean_safe_zone(const Vec3& p, uint64_t ocean_seed);

// Whether carried goods are banked automatically at p. `restricted` removes
// the safe zones of the open sea, the biome island and one corner of the hub.
// second_id is not read.
bool is_in_safe_auto_bank_zone(ArenaId arena, const Vec3& p, bool restricted, const std::vector<ShipState>* ships,
                               uint64_t player_id, uint64_t second_id, IslandBiome biome);

namespace sea_detail {

// Low 32 bits of the two hashes of a chart or hex cell (a, b) under ocean seed s.
uint32_t cell_hash_a(uint64_t s, int32_t a, int32_t b);
uint32_t cell_hash_b(uint64_t s, int32_t a, int32_t b);

// Pushes the ship's three hull probes out of a pier rectangle (centre c, plan
// axis, half-width across, half-length along, centre-probe radius rc).
void push_ship_out_of_rect(ShipState& ship, float& yaw_rate, float cx, float cz, float axis_x, float axis_z,
                           float half_width, float half_length, float centre_radius);

}  // namespace sea_detail
}  // namespace tw
