#pragma once
// The region's destructible buildings as the building rules see them: the
// plan every rule builds from a live record (with the arena's seed and
// biome), and the island buildings the records stand for.
#include <cstddef>
#include <cstdint>

#include "shared/character/walker_world.h"
#include "shared/protocol/snapshot_island.h"
#include "shared/protocol/structure_records.h"
#include "shared/world/building_spec.h"

namespace tw {

class ArenaSim;

inline constexpr uint64_t kHubBuildingSeed = kHubSeed;
inline constexpr uint8_t kUndergroundMaterial = kBuildingUndergroundMaterial;
inline constexpr uint8_t kUndergroundBunkerKind = 7;
// Kind code of the fortress gate's building.
inline constexpr uint8_t kFortressGateKindCode = 208;
// Kind codes of a biome island's settlement (224 + its index) and of the
// graveyard hub's five buildings (240-244, the tavern first).
inline constexpr uint8_t kSettlementKindCode = 224;
inline constexpr size_t kMaxSettlementBuildings = 16;
inline constexpr uint8_t kHubTavernKindCode = 240;
inline constexpr size_t kMaxIslandFlammableStructures = 16;

// Flag bits of a live building record.
inline constexpr uint8_t kBuildingFlagOnFire = 1u << 0;
inline constexpr uint8_t kBuildingFlagDamaged = 1u << 1;
inline constexpr uint8_t kBuildingFlagUnfinished = 1u << 3;
inline constexpr uint8_t kBuildingFlagRuined = 1u << 4;
// The flag bits a building's solid parts depend on: unfinished, ruined, masonry.
inline constexpr uint8_t kBuildingLayoutFlags = 0x38;

// Island construction stages.
inline constexpr uint8_t kIslandStageFoundation = 0;
inline constexpr uint8_t kIslandStageConstructed = 1;
inline constexpr uint8_t kIslandStageRuined = 2;

// Plan of a live building in this region: the hub's buildings use the fixed
// hub seed, a biome island its biome (mod 5) and seed, elsewhere biome 0 and
// the region's seed.
procgen::BuildingSpec region_building_spec(const ArenaSim& sim, const DestructibleBuildingNet& b);

// The arena's rule for damaging its buildings: the hub's only while its
// switch is on; a fortress's only during a siege and never by a player of the
// defending guild; elsewhere always.
bool building_damage_allowed(const ArenaSim& sim, uint64_t attacker_player_id);

// The live record an island building stands as: same id, the plan's style,
// kind, material (underground for the bunker), flags with the unfinished and
// ruined bits from the stage, and its damage state (a fresh foundation's
// idle repair progress starts at 40).
DestructibleBuildingNet destructible_record_of_island_building(const IslandBuildingNet& b);

}  // namespace tw
