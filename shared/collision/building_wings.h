#pragma once
// A building as up to four rectangular wings, and the small geometric helpers
// the layout solver, the support floor and the mesh builder share: wing
// stairs, exposed wall spans, the main chimney and part-slot centres.
// Building-local coordinates: x right, y up, z back; side 0 is the front (-z).
#include <cstdint>
#include <vector>

#include "shared/world/building_spec.h"

namespace tw::procgen {

struct ResolvedBuildingWing {
    float center_x = 0.0f;
    float center_z = 0.0f;
    float half_x = 3.0f;
    float half_z = 2.6f;
    uint8_t storeys = 1;        // 1-3
    uint8_t door_mask = 0;      // bit 0 front -z, 1 back +z, 2 left -x, 3 right +x
    uint8_t open_front = 0;
    uint8_t gate_passage = 0;
    uint8_t ridge_along_x = 0;
    uint8_t has_stair = 0;
    uint8_t roof_style = 1;
};

struct ResolvedBuildingWings {
    ResolvedBuildingWing wings[kBuildingMaxWings]{};
    uint8_t count = 1;          // 1-4; only the first `count` entries mean anything
};

// Damage part slots of a building.
enum BuildingPartSlot : uint8_t {
    kPartGroundWall0 = 0,       // 0-3 ground walls of the first wing by side
    kPartMainDoor = 4,
    kPartUpperWall0 = 5,        // 5-8 upper walls of the first wing by side
    kPartFloors = 9,            // floors, stairs, gate bridge
    kPartRoofFirstHalf = 10,
    kPartRoofSecondHalf = 11,
    kPartOtherWalls02 = 12,
    kPartOtherWalls13 = 13,
    kPartOtherRoofs = 14,
    kPartChimney = 15,
};

// 2-bit level of a part slot: 3 intact, 2 damaged, 1 badly damaged, 0 destroyed.
constexpr uint8_t building_part_level(uint32_t part_levels, unsigned slot) {
    return static_cast<uint8_t>((part_levels >> (2 * (slot & 15u))) & 3u);
}

ResolvedBuildingWings resolve_building_wings_fixed(const BuildingSpec& spec);

// The main door: the wing and side that carry it (side -1 when none).
struct MainDoorChoice {
    int wing = 0;
    int side = -1;
};
MainDoorChoice choose_main_door(const ResolvedBuildingWings& wings);

// World centre of part slot `slot` (16 and above read as 0).
Vec3 building_part_world_center(const BuildingSpec& spec, uint8_t slot, const Vec3& origin, float yaw);

namespace building_detail {

struct Span1D {
    float begin = 0.0f;
    float end = 0.0f;
};

struct WingStair {
    uint8_t valid = 0;
    uint8_t along_x = 0;        // the run goes along x, else along z
    float center_x = 0.0f;      // stair centre line on the cross axis / wing centre on the run axis
    float center_z = 0.0f;
    float run_begin = 0.0f;     // along the run axis; the stair rises toward run_end
    float run_end = 0.0f;
    float base_y = 0.0f;
    float top_y = 0.0f;
    float half_width = 0.58f;
    float angle = 0.48f;        // radians
    float slope_length = 4.0f;
    float well_min_z = 0.0f;    // opening the stair needs in the floor above
    float well_max_z = 0.0f;
    float well_min_x = 0.0f;
    float well_max_x = 0.0f;
};

// The stair that leaves storey `storey` of a wing.
WingStair compute_wing_stair(const ResolvedBuildingWing& wing, float storey_height, uint8_t storey,
                             float wall_half_thickness);

// Parts of one side of one storey of a wing that no other wing covers.
std::vector<Span1D> exposed_edge_spans(const ResolvedBuildingWings& wings, int wing_index, uint8_t storey,
                                       int side, float margin);

// The spans with [a, b] cut out; cut-offs of 0.06 or less vanish.
std::vector<Span1D> subtract_span(const std::vector<Span1D>& spans, float a, float b);

// Local position and top height of the main chimney of a wing.
Vec3 compute_primary_chimney_local(const BuildingSpec& spec, const ResolvedBuildingWing& wing,
                                   float storey_height, float wall_half_thickness, float& top_y);

}  // namespace building_detail
}  // namespace tw::procgen
