// The guild fortress's buildings in its generated level
// (fortress_buildings.cpp): the gatehouse, the three numbered slot buildings
// and every other live building of the region, each through the
// destructible emitter so that damage, fire and the building pass treat
// them like any other building. Positions are in the layout's frame, on the
// floor of its first chamber.
#pragma once

#include "client/mesh/batch/mesh_batch.h"
#include "shared/base/math.h"
#include "shared/protocol/structure_records.h"
#include "shared/world/building_spec.h"

#include <cstdint>
#include <vector>

namespace tw {

// One numbered building of the fortress: its building id (the live record
// with this id draws it), its base offset from the floor centre, its half
// size and whether it is the large keep.
struct FortressSlotBuilding {
    uint16_t slot;
    Vec3 offset;
    Vec3 half_size;
    bool large;
};
// The two timber towers either side of the yard and the keep behind the
// banner, where the server seeds their records.
constexpr FortressSlotBuilding kFortressSlotBuildings[] = {
    {1, {-7.5f, 0.0f, -2.0f}, {2.2f, 1.5f, 2.2f}, false},
    {2, {7.5f, 0.0f, -2.0f}, {2.2f, 1.5f, 2.2f}, false},
    {3, {0.0f, 0.0f, -15.5f}, {3.6f, 2.4f, 3.6f}, true},
};

// Style kinds of the slot buildings: the keep, the first tower, the others.
constexpr uint8_t kFortressKeepStyle = 8;
constexpr uint8_t kFortressFirstTowerStyle = 2;
constexpr uint8_t kFortressTowerStyle = 10;
// Least footprint half size, storey height and the towers' roof pitch.
constexpr float kFortressMinHalfSize_m = 1.85f;
constexpr float kFortressStoreyHeight_m = 3.2f;
constexpr float kFortressTowerPitch_deg = 27.0f;
// A slot building's variation seed: 19 x slot + 840 (the seed its live
// record's kind gives it, so a record changes nothing of its look).
constexpr uint32_t kFortressSeedPerSlot = 19;
constexpr uint32_t kFortressSeedBase = 840;

// The gatehouse over the fortress gate: its live record's id and its place.
constexpr uint16_t kFortressGatehouseRecordId = 4;
constexpr float kFortressGatehouseZ_m = 10.0f;
constexpr uint32_t kFortressGatehouseSeed = 835;

// Live records whose kind has this high nibble are the fortress's own gate
// and structures, drawn by the steps above, never again as plain records.
constexpr uint8_t kFortressStructureKindNibble = 0xD;

// The spec of a slot building without a live record: at the floor height
// plus the position, the state fraction (0-1) as its char, the time as its
// clock.
procgen::BuildingSpec fortress_slot_building_spec(uint16_t slot, const Vec3& position, const Vec3& size, bool large,
                                                  float floor_y, float state_fraction, float time);
// The gatehouse's spec on a floor at this height.
procgen::BuildingSpec fortress_gatehouse_spec(float floor_y, float time);

// The first record with this id, none when the list is missing or has none.
const DestructibleBuildingNet* find_building_record(const std::vector<DestructibleBuildingNet>* list, uint16_t id);
// The heat share (0-1) of the burning structure with this id, 0 when the
// list is missing or has none.
float structure_fire_fraction(const std::vector<StructureFireNet>* fires, uint16_t id);

// One slot building from the batch's live records and fires: with its
// record; intact without a list (or an empty one); not at all when a list
// holds records but not this one. True when drawn.
bool emit_fortress_building(MeshBatch& batch, uint16_t slot, const Vec3& position, const Vec3& size, bool large,
                            float floor_y, uint64_t layout_seed, float time);

// The gatehouse, then the three slot buildings and then every other live
// record, in the fortress's order around its gate bars, banner and treasury.
void add_fortress_gatehouse(MeshBatch& batch, float floor_y, uint64_t layout_seed, float time);
void add_fortress_slot_and_live_buildings(MeshBatch& batch, float floor_y, uint64_t layout_seed, float time);

}  // namespace tw
