#pragma once
// The vocabulary every island operation shares: building kinds with their
// display names and backend keys, the per-kind rule record (tech stage,
// material, footprint, price, units to deliver, prerequisite, shore flag),
// the seven blueprints of the RTS command card, the worker roles, and the
// pure functions over a building list (supply cap, effective tech stage).
#include <cstdint>
#include <string_view>
#include <vector>

#include "shared/base/math.h"
#include "shared/protocol/snapshot_island.h"

namespace tw {

// Building materials of an island building.
inline constexpr uint8_t kIslandMaterialTimber = 0;
inline constexpr uint8_t kIslandMaterialCutStone = 1;
inline constexpr uint8_t kIslandMaterialCrypt = 2;

// The prerequisite byte that names no kind.
inline constexpr uint8_t kNoPrerequisite = kIslandBuildingKindCount;
// The prerequisite byte met by any standing keep: Driftwood Shack, Stone Keep or Guild Bastion.
inline constexpr uint8_t kAnyKeepPrerequisite = static_cast<uint8_t>(IslandBuildingKind::DriftwoodShack);

inline constexpr uint8_t kIslandMaxTechStage = 4;
inline constexpr uint8_t kIslandMaxSupplyCap = 32;

// Island building flag bits (the building record's status flags).
inline constexpr uint8_t kIslandFlagOnFire = 1u << 0;
inline constexpr uint8_t kIslandFlagHalted = 1u << 1;       // production halted; a Gatehouse: gate shut
inline constexpr uint8_t kIslandFlagScaffolding = 1u << 3;
inline constexpr uint8_t kIslandFlagRuined = 1u << 4;
inline constexpr uint8_t kIslandFlagCutStoneUpgrade = 1u << 5;

// Price of an island building or blueprint: Timber, Cut Stone, Iron, Vault Gold.
struct IslandCost {
    uint32_t timber = 0;
    uint32_t cut_stone = 0;
    uint32_t iron = 0;
    uint32_t gold = 0;
    bool operator==(const IslandCost&) const = default;
};

struct IslandBuildingRule {
    uint8_t min_tech_stage = 1;
    uint8_t material = kIslandMaterialTimber;
    Vec3 half_extents{};
    IslandCost cost{};
    uint8_t required_units = 0;
    uint8_t prerequisite = kNoPrerequisite;
    bool waterfront = false;
};

// Display name of a kind; above 25 "Workshop".
const char* island_building_display_name(uint8_t kind);
// Rule of a kind; any kind above 24 gives the War Standard Sanctum's row.
IslandBuildingRule island_rts_building_rule(uint8_t kind);
// Default half extents of a kind (RTS build command and foundation preview);
// above 24 (3.6, 3.2, 3.5).
Vec3 default_island_building_half_extents(uint8_t kind);

// A building stands when constructed and not ruined.
bool island_building_stands(const IslandBuildingNet& b);
// Whether a standing building of `kind` exists; the keep prerequisite (8) is
// met by a Driftwood Shack, Stone Keep or Guild Bastion.
bool island_prerequisite_stands(uint8_t prerequisite, const std::vector<IslandBuildingNet>& buildings);
bool is_island_keep_kind(uint8_t kind);

// 1 + 4 per standing Ossuary Pit + 2 per standing Stone Keep or Guild Bastion, at most 32.
uint8_t compute_island_worker_supply_cap(const std::vector<IslandBuildingNet>& buildings);
// The stored stage (0 read as 1), raised by standing buildings: Stone Keep 2,
// Bank, Auction House or Lighthouse 3, Guild Bastion 4. Above 4 unchanged.
uint8_t compute_island_effective_tech_stage(uint8_t stored_stage, const std::vector<IslandBuildingNet>& buildings);

// ---- workers ----
enum class IslandWorkerRole : uint8_t {
    Blacksmith = 0,
    LoomWeaver = 1,
    Alchemist = 2,
    Dockhand = 3,
    RampartGuard = 4,
    SkeletonPeon = 5,
};
const char* island_worker_default_name(uint8_t role);
// Whether a building of `kind` houses workers of `role`.
bool island_building_houses_role(uint8_t kind, uint8_t role);

// Island worker states.
inline constexpr uint8_t kWorkerIdle = 0;
inline constexpr uint8_t kWorkerFleeing = 1;
inline constexpr uint8_t kWorkerSheltered = 2;
inline constexpr uint8_t kWorkerLost = 3;
inline constexpr uint8_t kWorkerGuarding = 4;
inline constexpr uint8_t kWorkerChopping = 5;
inline constexpr uint8_t kWorkerQuarrying = 6;
inline constexpr uint8_t kWorkerMining = 7;
inline constexpr uint8_t kWorkerConstructing = 8;
inline constexpr uint8_t kWorkerWalking = 9;
// The order kind a new worker carries.
inline constexpr uint8_t kWorkerNewOrderKind = 6;

namespace rts {

inline constexpr uint8_t kBlueprintCount = 7;

struct RtsBuildCatalogEntry {
    uint8_t index = 0;
    uint8_t second = 0;
    const char* name = "";
    const char* short_name = "";
    const char* description = "";
    char32_t key = U'?';
    IslandCost cost{};
    Vec3 half_extents{};
    uint8_t always_cut_stone = 0;
};

// The blueprint of an index 0-6, or null.
const RtsBuildCatalogEntry* find_blueprint(uint8_t index);
// Price of a blueprint; an index above 6 costs 10 / 4 / 2 / 30.
IslandCost find_blueprint_cost(uint8_t index);

}  // namespace rts
}  // namespace tw
