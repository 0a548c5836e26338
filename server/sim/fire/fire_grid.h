#pragma once
// The region's fire grid: 2 m cells of grass, groves, tar and ship decks that
// heat, burn, spread downwind and burn out; the flammable structures that burn
// as a whole; the groves fire or axes have felled; and the arson records that
// a fire set by a player leaves. Cells are made on demand (no dense array) and
// every list has a fixed cap, so every lookup is a linear search.
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "shared/base/ids.h"
#include "shared/base/math.h"
#include "shared/ecology/flammable_structure.h"
#include "shared/protocol/snapshot_projectiles_fire.h"
#include "shared/protocol/snapshot_props_ships.h"
#include "shared/world/island_content.h"

namespace tw {

// Value 3 is never produced; a cell given it burns at the common rate.
enum class FireFuelKind : uint8_t { None = 0, Grass = 1, Grove = 2, Tar = 4, ShipDeck = 5 };

inline constexpr uint8_t kFireCellCold = 0;
inline constexpr uint8_t kFireCellHeating = 1;
inline constexpr uint8_t kFireCellBurning = 2;
inline constexpr uint8_t kFireCellBurntOut = 3;

// One burning (or recently burning) cell. A cell (i, k) covers x in
// [2i, 2i + 2) and z in [2k, 2k + 2), in the ship's frame when ship_id is set.
struct FireCell {
    int16_t x = 0, z = 0;
    int16_t origin_x = 0, origin_z = 0;  // where this fire started; inherited by the cells it spreads to
    uint64_t ship_id = 0;                // 0 the world
    uint8_t state = kFireCellCold;
    FireFuelKind fuel = FireFuelKind::None;
    float heat = 0.0f;                   // 0..1.4; a heating cell starts to burn at 0.55
    float flame = 0.0f;                  // 0..1, the drawn flame size
    float fuel_left = 1.0f;              // 1 when lit, 0 burnt
    float surface_y = 0.0f;              // metres
    uint32_t burnt_tick = 0;             // at least 1 once burnt out or put out
    uint32_t state_tick = 0;             // last state change; refreshed every tick while burning
    int16_t grove = -1;                  // tree obstacle whose grove burns here, -1 none
    uint64_t player_id = 0;              // player held responsible
    uint64_t igniter_id = 0;             // combatant, projectile or trap that lit it
    uint8_t forced = 0;                  // tar: rain neither refuses nor quenches it
    uint8_t flora_scorched = 0;          // 1 once the region burnt the flora under it
};

// A fire set by a player on a structure someone else owns.
struct ArsonEvent {
    uint64_t arsonist_id = 0;
    uint64_t owner_id = 0;
    uint32_t owner_guild = 0;
    uint16_t structure_id = 0;
    Vec3 position{};   // the structure's centre
};

inline constexpr float kFireCell_m = 2.0f;
inline constexpr size_t kMaxFireCells = 128;
inline constexpr size_t kMaxFelledGroves = 64;
inline constexpr size_t kMaxFlammableStructures = 16;
// A burnt-out cell stays as a scorch mark, and a felled grove regrows, over this long.
inline constexpr uint32_t kFireScorchTicks = 36000;
inline constexpr uint32_t kGroveRegrowTicks = 36000;
// A grove regrown less than this does not burn.
inline constexpr float kGroveBurnableGrowth = 0.25f;
// Wetness at and above which an unforced ignition is refused.
inline constexpr float kFireRefuseWetness = 0.65f;
// While spread is limited, fire lights nothing farther than this from the centre of its origin cell.
inline constexpr float kFireSpreadLimit_m = 9.5f;

inline int16_t fire_cell_of(float v) { return static_cast<int16_t>(std::floor(v * 0.5f)); }
inline float fire_cell_centre(int16_t i) { return (static_cast<float>(i) + 0.5f) * kFireCell_m; }

// Fire may never burn at this point (crypts, the home fjord, island portals,
// the ocean safe zone, and the hub outside its few fire grounds).
bool is_fire_sanctuary_blocked(ArenaId arena, IslandBiome biome, uint64_t seed, const Vec3& point);

// The fuel of the ground at (x, z): None, Grass or Grove. grove gets the tree
// obstacle's index (else -1); height, when given, starts at 0 and gets the
// terrain height where the arena samples one (the hub's starter island and
// the biome islands).
FireFuelKind classify_terrain_fire_fuel(ArenaId arena, IslandBiome biome, uint64_t seed, float x, float z,
                                        const std::vector<IslandObstacle>& obstacles, int16_t& grove, float* height);

// Terrain material of a biome island: 0 grass, 1 rock, 2 sand, 3 trail.
uint8_t classify_terrain_material(IslandBiome biome, float x, float height, float z, const Vec3& normal);

// The region's standable barriers, which stop fire: covers(ctx, x, z, margin)
// is true when a barrier of kind 0 covers the point grown by the margin. Empty: none.
struct FireBarrierTest {
    const void* ctx = nullptr;
    bool (*covers)(const void* ctx, float x, float z, float margin) = nullptr;
    bool operator()(float x, float z, float margin) const { return covers != nullptr && covers(ctx, x, z, margin); }
};

// The wind the fire step hands the grid: direction (x, z) and strength factor.
struct FireWind {
    float dir_x = 0.0f;
    float dir_z = 0.0f;
    float strength = 1.0f;
};

// Where a fire operation happens: the arena, its biome and seed, the island's
// obstacles and the region's barriers.
struct FireLocation {
    ArenaId arena = ArenaId::ForestVoid;
    IslandBiome biome = IslandBiome::HomeFjord;
    uint64_t seed = 0;
    const std::vector<IslandObstacle>* obstacles = nullptr;   // null: none
    FireBarrierTest barriers{};
};

struct FireGridSim {
    using Cell = FireCell;

    struct StepResult {
        uint32_t ignited = 0;    // cells that started to burn this step
        uint32_t quenched = 0;   // cells and structures the weather put out this step
        bool burning = false;    // a grove burnt, or a structure burnt in dry weather
    };

    // -1: limited only in the GraveyardHub; 0 never; positive always.
    int32_t spread_limit_mode = -1;
    // Burning and burnt cells in order of creation, at most kMaxFireCells.
    std::vector<FireCell> cells;
    // The region's flammable-structure list, at most kMaxFlammableStructures.
    std::vector<FlammableStructure> structures;
    // Groves that fire or axes felled: grove (tree obstacle index) and the
    // tick it fell (at least 1). At most kMaxFelledGroves.
    std::vector<FelledGroveNet> felled_groves;
    std::vector<ArsonEvent> arson_events;
    std::function<void(const ArsonEvent&)> on_arson;
    // The region's wetness (eased rain 0..1) and storm intensity, written by
    // the fire step every tick; every fire operation reads them.
    float weather = 0.0f;
    float storm = 0.0f;

    // Clears cells, structures, felled groves and arson records; keeps the
    // arson handler and the spread mode.
    void reset();

    bool ignite_cell_direct(int16_t x, int16_t z, uint64_t ship_id, FireFuelKind fuel, float surface_y,
                            uint32_t tick, float wetness, bool force, int16_t grove, uint64_t igniter,
                            uint64_t player);
    // True when a structure or the cell under the point caught fire in this call.
    bool ignite_world_point(const FireLocation& at, const Vec3& point, uint32_t tick, float wetness,
                            uint64_t igniter, uint64_t player, bool force, bool may_ignite_structures);
    bool ignite_tar_patch(ArenaId arena, IslandBiome biome, uint64_t seed, const Vec3& centre, float radius,
                          uint32_t tick, float wetness, uint64_t igniter, uint64_t player);
    // Burning world cells within radius leap 2 and 4 m downwind; returns the cells newly lit.
    int fan_flames_with_wind(const FireLocation& at, const Vec3& origin, const Vec3& wind, float radius,
                             uint32_t tick, float wetness, uint64_t igniter, uint64_t player,
                             bool may_ignite_structures);
    StepResult step(const FireLocation& at, uint32_t tick, float dt, const FireWind& wind, float wetness,
                    float storm_intensity);
    // Puts out the cells of one ship (0: the world) within radius, and for the
    // world the burning structures in reach; returns how many.
    uint32_t douse_area(const Vec3& point, float radius, uint64_t ship_id, uint32_t tick);
    // How far a felled grove has grown back, 0..1; 1 when it is not felled.
    float grove_growth(uint16_t grove, uint32_t tick) const;
    void mark_grove_felled(uint16_t grove, uint32_t tick);
    size_t burning_cells_on_ship(uint64_t ship_id) const;
    // Cells (a deck cell names its ship's place in `ships`, left out when that
    // ship is not there), felled groves and structures as clients draw them.
    void export_snapshot_data(const std::vector<ShipState>& ships, std::vector<FireCellNet>& cells_out,
                              std::vector<FelledGroveNet>& groves_out,
                              std::vector<StructureFireNet>& structures_out) const;

private:
    struct PendingHeat {
        int16_t x = 0, z = 0;
        int16_t origin_x = 0, origin_z = 0;
        uint64_t ship_id = 0;
        float heat = 0.0f;
        float surface_y = 0.0f;
        FireFuelKind fuel = FireFuelKind::None;
        int16_t grove = -1;
        uint64_t player_id = 0;
        uint64_t igniter_id = 0;
    };
    FireCell* find_cell(int16_t x, int16_t z, uint64_t ship_id);
    bool spread_limited(ArenaId arena) const;
    void queue_spread(const FireLocation& at, const FireCell& src, float dir_x, float dir_z, float gust, float dt,
                      bool limited);
    void apply_pending(uint32_t tick, StepResult& r);
    void step_structures(bool dry, float wetness, float dt, StepResult& r);
    std::vector<PendingHeat> pending_;   // the spread queue of one step, reused
};

}  // namespace tw
