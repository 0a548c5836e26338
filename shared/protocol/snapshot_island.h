#pragma once
// Personal-island section of the world snapshot: the island (or guild
// fortress) the viewer stands on, the region's own island record copied
// whole every tick. A presence byte, the island scalars and four lists.
#include <cstdint>
#include <string_view>
#include <vector>

#include "shared/protocol/snapshot_io.h"
#include "shared/base/math.h"

namespace tw {

struct WorldSnapshotMsg;

constexpr size_t kMaxIslandBuildings = 48;
constexpr size_t kMaxIslandWorkers = 32;
constexpr size_t kMaxIslandTerraformPads = 48;
constexpr size_t kMaxIslandSlateRoads = 64;
constexpr int kIslandNameCapacity = 20;  // bytes, NUL included: at most 19 characters
// What a reset island record holds in its status byte and in the starter
// mine's vein.
constexpr uint8_t kIslandStatusOnReset = 4;
constexpr uint16_t kStarterMineIron = 25;

// Building kinds of an island; the reader folds the byte modulo 26.
enum class IslandBuildingKind : uint8_t {
    HarborDock = 0,
    MasterForge = 1,
    ShroudLoom = 2,
    StoneWatchtower = 3,
    WarningBell = 4,
    Gatehouse = 5,
    GuardBarracks = 6,
    UndergroundBunker = 7,
    DriftwoodShack = 8,
    OssuaryPit = 9,
    LumberMill = 10,
    QuarryShed = 11,
    Smithy = 12,
    SkiffJetty = 13,
    Storehouse = 14,
    TimberPalisade = 15,
    StoneKeep = 16,
    TavernInn = 17,
    DuelingRing = 18,
    DeepWaterShipyard = 19,
    IslandBank = 20,
    AuctionHouse = 21,
    SoulFireLighthouse = 22,
    GuildBastion = 23,
    WarRoomTable = 24,
    WarStandardSanctum = 25,
};
constexpr uint8_t kIslandBuildingKindCount = 26;
constexpr uint8_t kIslandMaterialCount = 3;      // 0 timber, 1 cut stone, 2 underground crypt
constexpr uint8_t kIslandWorkerRoleCount = 6;
constexpr uint8_t kIslandWorkerStateCount = 10;
constexpr uint8_t kIslandOrderKindCount = 7;

// The key the island record uses for a building kind ("harbor_dock", ...);
// a kind byte out of range is folded modulo 26 first.
const char* island_building_key(uint8_t kind);

// One building of the island (51 bytes on the wire).
struct IslandBuildingNet {
    uint16_t id = 0;                  // unique within the island
    uint8_t kind = 0;                 // IslandBuildingKind, 0-25
    uint8_t material = 0;             // 0 timber, 1 cut stone, 2 underground crypt
    uint8_t construction_stage = 0;   // 1 constructed, 2 ruined
    uint8_t status_flags = 0;         // destructible flags: bit 3 not finished, bit 4 ruined
    uint8_t integrity_pct = 100;      // 10-100, derived from hit_points
    uint8_t building_byte_7 = 0;      // carried unchanged
    uint8_t building_level = 1;       // at least 1 for a placed building
    uint16_t building_word_10 = 0;    // carried unchanged
    uint16_t building_word_12 = 0;    // carried unchanged
    Vec3 position{};                  // footprint centre, world metres
    Vec3 half_extents{};              // footprint half sizes, metres
    float yaw = 0.0f;                 // radians
    uint32_t destructible_value = 0;  // copies of the destructible record's values
    uint16_t destructible_word = 0;
    uint8_t destructible_byte = 0;
    uint8_t layout_fraction = 0;      // 0-255 of 1, a floor when the layout is solved
    uint16_t hit_points = 1000;       // 1000 when placed
    bool operator==(const IslandBuildingNet&) const = default;
};

// One island worker (41 bytes on the wire).
struct IslandWorkerNet {
    uint16_t id = 0;
    uint64_t entity_id = 0;
    uint8_t role = 0;             // 0-5
    uint8_t state = 0;            // 0-9; 3 no longer counts against the supply cap, 5-9 order kinds 1-5
    uint16_t worker_word_18 = 0;  // carried unchanged
    Vec3 position{};              // world metres
    uint8_t order_kind = 0;       // RTS unit order 0-6
    uint16_t order_value = 0;     // argument of the order
    Vec3 order_target{};          // world metres
    bool operator==(const IslandWorkerNet&) const = default;
};

// Ground levelled under a placed building (28 bytes on the wire).
struct IslandTerraformPadNet {
    Vec3 center{};             // world metres
    float half_size_x = 0.0f;  // the building's half size + 0.75, metres
    float half_size_z = 0.0f;
    float yaw = 0.0f;          // radians
    float blend_depth = 0.0f;  // metres; 1.8 for a building pad
    bool operator==(const IslandTerraformPadNet&) const = default;
};

// One paved slate road (28 bytes on the wire).
struct IslandSlateRoadNet {
    Vec3 from{};          // world metres
    Vec3 to{};
    float width = 0.0f;   // metres; 2.2 for a road paved by command
    bool operator==(const IslandSlateRoadNet&) const = default;
};

// The personal island a region carries (active only on a configured island):
// owner, status, vault, name, tech stage, stockpile, workers and the four
// lists. The region keeps it and the snapshot copies it whole; the wire
// carries every field but `active` (the section's presence byte stands for it).
struct PersonalIslandNet {
    uint8_t active = 0;                     // 1 while the region is a configured personal island
    uint64_t owner_id = 0;                  // 0 unowned
    uint8_t bunker_sealed = 0;
    uint8_t alarm_raised = 0;               // the warning bell has rung since the last reset
    uint8_t intruder_count = 0;             // hostile players on the island
    uint8_t status = kIslandStatusOnReset;  // travels to clients; no island rule reads it
    uint16_t dock_skull_trophies = 0;
    uint32_t vault_gold = 0;
    char name[kIslandNameCapacity] = {};    // NUL-terminated, at most 19 bytes
    uint8_t tech_stage = 1;                 // stored; the effective stage is derived
    uint8_t dueling_ring_law = 1;           // 1 melee-only tourney rules, 0 all martial arts
    uint16_t starter_mine_iron = kStarterMineIron;  // iron left in the starter mine's vein
    uint16_t timber = 0;                    // the island stockpile; training a worker draws from timber
    uint16_t cut_stone = 0;
    uint16_t iron = 0;
    uint8_t worker_count = 0;
    uint8_t worker_supply_cap = 1;                      // at most 32
    std::vector<IslandBuildingNet> buildings;           // at most 48
    std::vector<IslandWorkerNet> workers;               // at most 32
    std::vector<IslandTerraformPadNet> terraform_pads;  // at most 48
    std::vector<IslandSlateRoadNet> slate_roads;        // at most 64
    bool operator==(const PersonalIslandNet&) const = default;
};

// The island's name from a text: its first 19 bytes, NUL-terminated, the
// rest of the array cleared.
void set_personal_island_name(PersonalIslandNet& island, std::string_view name);

struct SnapshotIslandBlock {
    // Not 0: the island below travels (the server sets 1 while its record is
    // active). 0: one byte on the wire, and the decoder leaves
    // personal_island as it was; the record's own `active` never travels.
    uint8_t has_personal_island = 0;
    PersonalIslandNet personal_island;
    bool operator==(const SnapshotIslandBlock&) const = default;
};

void write_island_section(SnapWriter& w, const WorldSnapshotMsg& m);
SectionRead read_island_section(ByteReader& r, WorldSnapshotMsg& m);

}  // namespace tw
