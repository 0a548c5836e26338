#pragma once
// Interim form of the region's fire grid cells (replaced when the fire grid
// is built): 2 m cells lit directly, by tar, at a world point or fanned by a
// gust, a sanctuary test, and a step that burns fuel out. Grass spreading,
// flammable structures, obstacles and groves are not modelled yet.
#include <cmath>
#include <cstdint>

#include "shared/base/ids.h"
#include "shared/base/math.h"

namespace tw {

enum class FireFuelKind : uint8_t { None = 0, Grass = 1, Grove = 2, Tar = 4, ShipDeck = 5 };

inline constexpr uint8_t kFireCellCold = 0;
inline constexpr uint8_t kFireCellHeating = 1;
inline constexpr uint8_t kFireCellBurning = 2;
inline constexpr uint8_t kFireCellBurntOut = 3;

// One burning (or recently burning) cell. A cell (i, k) covers x in
// [2i, 2i + 2) and z in [2k, 2k + 2), in the ship's frame when ship_id is set.
struct FireCell {
    int16_t x = 0, z = 0;
    int16_t origin_x = 0, origin_z = 0;  // where this fire started
    uint64_t ship_id = 0;                // 0 the world
    uint8_t state = kFireCellCold;
    FireFuelKind fuel = FireFuelKind::None;
    float heat = 0.0f;                   // 0..1.4
    float flame = 0.0f;                  // 0..1
    float fuel_left = 1.0f;              // 1 when lit, 0 burnt
    float surface_y = 0.0f;              // metres
    uint32_t burnt_tick = 0;             // at least 1 once burnt out
    uint32_t state_tick = 0;
    int16_t grove = -1;
    uint64_t player_id = 0;
    uint64_t igniter_id = 0;
    uint8_t forced = 0;                  // tar: rain does not refuse or quench it
};

inline constexpr float kFireCell_m = 2.0f;
inline constexpr size_t kMaxFireCells = 128;
// A burnt-out cell stays as a scorch mark this long.
inline constexpr uint32_t kFireScorchTicks = 36000;

inline int16_t fire_cell_of(float v) { return static_cast<int16_t>(std::floor(v * 0.5f)); }
inline float fire_cell_centre(int16_t i) { return (static_cast<float>(i) + 0.5f) * kFireCell_m; }

// Fire may never burn at this point (crypts, the home fjord, island portals,
// the ocean safe zone, and the hub outside its few fire grounds).
bool is_fire_sanctuary_blocked(ArenaId arena, IslandBiome biome, uint64_t seed, const Vec3& point);

// The fuel of the ground at (x, z): grass where the arena has open ground that
// burns, none elsewhere.
FireFuelKind classify_terrain_fire_fuel(ArenaId arena, float x, float z);

// The region's standable barriers, which stop fire: covers(ctx, x, z, margin)
// is true when one covers the point grown by the margin. Empty: none.
struct FireBarrierTest {
    const void* ctx = nullptr;
    bool (*covers)(const void* ctx, float x, float z, float margin) = nullptr;
    bool operator()(float x, float z, float margin) const { return covers != nullptr && covers(ctx, x, z, margin); }
};

}  // namespace tw
