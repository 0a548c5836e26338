// The guild fortress's buildings (see fortress_buildings.h).
#include "client/mesh/buildings/fortress_buildings.h"

#include <algorithm>

namespace tw {
namespace {

// Builds specs for the fortress's slot buildings and gatehouse and hands them to the destructible
// building emitter. Each building is matched by id with a network record, which decides its state
// and, for a slot, whether it is still drawn. Slots also take a fire share from a second list,
// used as weathering. The last function draws the slots and then the other recorded buildings,
// while the gatehouse has an entry point of its own.
constexpr float kFortressFirePercent = 100.0f;

// The gatehouse's fixed look: two storeys of a gate wing plan under a flat
// walkable roof, masonry walls, no stairs, sign or windows.
constexpr uint8_t kGatehouseStyle = 9;
constexpr float kGatehouseHalfWidth_m = 4.2f, kGatehouseHalfDepth_m = 1.55f;
constexpr uint8_t kGatehouseWingLayout = 5, kFlatRoof = 5, kMasonryWalls = 2, kTwoStoreys = 2;
constexpr uint8_t kTimberWalls = 3;
constexpr uint8_t kWindowsShown = 1, kWindowsNone = 0;

}  // namespace

procgen::BuildingSpec fortress_slot_building_spec(uint16_t slot, const Vec3& position, const Vec3& size, bool large,
                                                  float floor_y, float state_fraction, float time) {
    procgen::BuildingSpec s;
    // The large flag wins over the slot number, so a large building in slot 1 still gets the
    // keep's style.
    s.style = large ? kFortressKeepStyle : (slot == 1 ? kFortressFirstTowerStyle : kFortressTowerStyle);
    // The position's height is an offset on top of the floor's height.
    s.origin = {position.x, floor_y + position.y, position.z};
    s.yaw = 0.0f;
    // Sizes are half-extents, raised to a minimum so that a tiny or zero size still gives a
    // building.
    s.half_width = std::max(size.x, kFortressMinHalfSize_m);
    s.half_depth = std::max(size.z, kFortressMinHalfSize_m);
    s.storey_height = kFortressStoreyHeight_m;
    s.weathering = state_fraction;
    s.anim_time = time;
    // Depends on the slot alone, so a building keeps its variant from one call to the next. The
    // arithmetic is unsigned and may wrap.
    s.variant_seed = kFortressSeedPerSlot * static_cast<uint32_t>(slot) + kFortressSeedBase;
    if (large) {
        // The keep: two storeys, open at the front, a flat roof on masonry.
        s.storeys = kTwoStoreys;
        s.roof_style = kFlatRoof;
        s.wall_style = kMasonryWalls;
        s.open_front = 1;
        s.window_style = kWindowsNone;
    } else {
        s.wall_style = kTimberWalls;
        s.roof_pitch_deg = kFortressTowerPitch_deg;
        s.window_style = kWindowsShown;
    }
    return s;
}

// Only the floor height and the time vary; the place, size and seed are fixed.
procgen::BuildingSpec fortress_gatehouse_spec(float floor_y, float time) {
    procgen::BuildingSpec s;
    s.style = kGatehouseStyle;
    s.origin = {0.0f, floor_y, kFortressGatehouseZ_m};
    s.half_width = kGatehouseHalfWidth_m;
    s.half_depth = kGatehouseHalfDepth_m;
    s.storey_height = kFortressStoreyHeight_m;
    s.interior_stairs = 0;
    s.signboard = 0;
    s.anim_time = time;
    s.variant_seed = kFortressGatehouseSeed;
    s.wing_layout = kGatehouseWingLayout;
    s.roof_style = kFlatRoof;
    s.wall_style = kMasonryWalls;
    s.storeys = kTwoStoreys;
    s.window_style = kWindowsNone;
    return s;
}

// Returns the first match, or null for a missing list or id. The pointer refers into the list, so
// it must not be kept once the list changes.
const DestructibleBuildingNet* find_building_record(const std::vector<DestructibleBuildingNet>* list, uint16_t id) {
    if (list == nullptr) return nullptr;
    for (const DestructibleBuildingNet& r : *list)
        if (r.id == id) return &r;
    return nullptr;
}

// Turns a percentage into a fraction, so a share of 35 gives 0.35. No list or no entry means no
// fire.
float structure_fire_fraction(const std::vector<StructureFireNet>* fires, uint16_t id) {
    if (fires == nullptr) return 0.0f;
    for (const StructureFireNet& f : *fires)
        if (f.structure_id == id) return static_cast<float>(f.share_pct) / kFortressFirePercent;
    return 0.0f;
}

// Returns false only when the building is gone. With a record, the emitter makes the body from
// that record, and the spec built here serves just to place the fires; without one, this spec is
// what gets drawn.
bool emit_fortress_building(MeshBatch& b, uint16_t slot, const Vec3& position, const Vec3& size, bool large,
                            float floor_y, uint64_t layout_seed, float time) {
    // 1. The slot's record; a list that holds others but not this one means
    // the building is gone.
    const DestructibleBuildingNet* record = find_building_record(b.destructible_buildings, slot);
    // A missing or empty list says nothing about any building, so the slot is then drawn from its
    // own spec instead of being taken as destroyed.
    const bool listed = b.destructible_buildings != nullptr && !b.destructible_buildings->empty();
    if (listed && record == nullptr) return false;
    // 2-5. The spec, charred by the slot's fire.
    const procgen::BuildingSpec spec = fortress_slot_building_spec(
        slot, position, size, large, floor_y, structure_fire_fraction(b.structure_fires, slot), time);
    // 6.
    b.emit_destructible_building_with_vfx(spec, record, ArenaId::GuildFortress, IslandBiome::HomeFjord, layout_seed,
                                          time);
    return true;
}

void add_fortress_gatehouse(MeshBatch& b, float floor_y, uint64_t layout_seed, float time) {
    // Unlike the slots, a gatehouse with no record is drawn from its fixed spec even when the list
    // holds others.
    b.emit_destructible_building_with_vfx(fortress_gatehouse_spec(floor_y, time),
                                          find_building_record(b.destructible_buildings, kFortressGatehouseRecordId),
                                          ArenaId::GuildFortress, IslandBiome::HomeFjord, layout_seed, time);
}

void add_fortress_slot_and_live_buildings(MeshBatch& b, float floor_y, uint64_t layout_seed, float time) {
    // The result is ignored: a building that is gone leaves its slot empty and the loop goes on.
    for (const FortressSlotBuilding& f : kFortressSlotBuildings)
        emit_fortress_building(b, f.slot, f.offset, f.half_size, f.large, floor_y, layout_seed, time);
    if (b.destructible_buildings == nullptr) return;
    for (const DestructibleBuildingNet& rec : *b.destructible_buildings) {
        // Compares the upper four bits of the kind, so 0x53 would count as 5. Without this skip, a
        // slot building's record of that kind would be drawn a second time.
        if ((rec.kind >> 4) == kFortressStructureKindNibble) continue;
        const procgen::BuildingSpec spec =
            make_destructible_building_spec(rec, ArenaId::GuildFortress, IslandBiome::HomeFjord, layout_seed, time);
        // The emitter builds the spec again from the record for the body; the one passed here
        // gives it the origin and yaw for the fires.
        b.emit_destructible_building_with_vfx(spec, &rec, ArenaId::GuildFortress, IslandBiome::HomeFjord, layout_seed,
                                              time);
    }
}

}  // namespace tw
