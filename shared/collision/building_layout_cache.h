#pragma once
// Solved layouts of live destructible buildings, remembered by the record
// they were solved from. The collision steps ask for the parts of every
// building near every combatant every tick, while a record changes only when
// the building is hit, repaired or grows; solving it (three lists) each time
// was most of the cost of a step among buildings. The cache is owned by its
// caller (a region for its combatants, the client's world for its own
// warrior) and does not allocate once every building in view has an entry.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "shared/collision/building_layout.h"
#include "shared/protocol/structure_records.h"
#include "shared/base/ids.h"

namespace tw {

// Entries a cache holds before it replaces them round robin; more than the
// live buildings a snapshot carries.
inline constexpr size_t kBuildingLayoutCacheEntries = 64;

struct BuildingLayoutCacheEntry {
    DestructibleBuildingNet record{};  // the record as solved
    ArenaId arena = ArenaId::TempleCourtyard;
    IslandBiome biome = IslandBiome::HomeFjord;
    uint64_t seed = 0;
    std::vector<procgen::BuildingColliderBox> boxes;  // the solved layout's boxes
    bool valid = false;                                // false while (re)solving
};

struct BuildingLayoutCache {
    std::vector<BuildingLayoutCacheEntry> entries;  // at most kBuildingLayoutCacheEntries
    size_t next_victim = 0;  // the entry the next miss replaces once full
    uint64_t solves = 0;     // misses: layouts solved
    uint64_t hits = 0;
};

// The collider boxes of the solved layout of make_destructible_building_spec(
// record, arena, biome, seed, 0) (the very bits a solve gives). A building has
// no revision number, so the key is the whole record, its float fields by bit
// pattern (a -0 yaw is not a +0 one; a NaN matches only the same bits), with the
// arena, biome and seed: any change of damage, progress, hit points,
// material, size or place solves again. The reference stays valid until the
// next call on the same cache.
const std::vector<procgen::BuildingColliderBox>& cached_building_layout_boxes(BuildingLayoutCache& cache,
                                                                              const DestructibleBuildingNet& record,
                                                                              ArenaId arena, IslandBiome biome,
                                                                              uint64_t seed);

}  // namespace tw
