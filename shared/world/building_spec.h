#pragma once
// The plain description of one procedural building and the makers that fill
// it. A spec holds no geometry: the layout solver, the support floor and the
// client's mesh builder all read the same record, so both programs see the
// same building from the same inputs.
#include <cstdint>

#include "shared/protocol/structure_records.h"
#include "shared/base/ids.h"
#include "shared/base/math.h"

namespace tw::procgen {

// One explicit wing (wing layout 6), building-local metres.
struct BuildingWingSpec {
    float center_x = 0.0f;
    float center_z = 0.0f;
    float half_x = 3.0f;        // raised to at least 1.1 when resolved
    float half_z = 2.6f;
    uint8_t storeys = 0;        // 0 = the building's
    uint8_t door_mask = 0;      // bit per side: 0 front -z, 1 back +z, 2 left -x, 3 right +x
    uint8_t ridge_along_x = 0;
    uint8_t ridge_given = 0;    // 0: ridge along x when half_x > 1.18 half_z
    uint8_t open_front = 0;
    uint8_t gate_passage = 0;
};

// Part health of a building as the building simulation keeps it; read only here.
struct BuildingDamageState {
    uint32_t part_levels = 0xFFFFFFFFu;  // sixteen 2-bit levels, slot n in bits 2n..2n+1; 3 intact .. 0 destroyed
    uint16_t burning_mask = 0;           // bit n set: part slot n is on fire
    uint16_t integrity_hp = 0;
    uint8_t build_progress = 255;        // 255 complete
    uint8_t weathering_byte = 0;         // burn level 0-255: blackens the whole building
};

constexpr int kBuildingMaxWings = 4;

// Style kinds that house guards: a guard trained in the region musters at the first.
inline constexpr uint8_t kBuildingStyleStoneWatchtower = 8;
inline constexpr uint8_t kBuildingStyleGuardBarracks = 10;
constexpr int kBuildingMaterialCodeCount = 10;

// What is left of a building's upper works. A roofless building keeps its
// walls; a cut-down one also loses the storeys above the cut.
enum BuildingRuinState : uint8_t {
    kRuinRoofed = 0,
    kRuinRoofless = 1,
    kRuinCutToOneStorey = 2,
    kRuinCutToTwoStoreys = 3,
};

// Local axes: x to the building's right, z to its back, y up; side 0 is the front at -z.
struct BuildingSpec {
    uint8_t style = 3;                    // style kind 0-14
    Vec3 origin{};                        // world position of the ground centre
    float yaw = 0.0f;                     // radians about +y
    float half_width = 3.0f;              // main footprint half size along x
    float half_depth = 2.6f;              // along z
    float wall_half_thickness = 0.25f;    // the solver clamps to 0.18-0.45
    float storey_height = 3.5f;           // the solver uses at least 3.15
    float foundation_height = 0.72f;      // mesh builder only: the stone course under the ground storey
    float window_half_width = 0.72f;      // mesh builder only
    float roof_pitch_deg = 28.0f;         // mesh builder caps at 42
    float door_half_width = 0.8f;         // the solver uses at least 0.72
    float door_height = 2.44f;
    uint8_t open_front = 0;               // 1: no ground front wall and no front door
    uint8_t interior_stairs = 1;
    uint8_t signboard = 1;
    Vec3 accent_color{0.54f, 0.36f, 0.18f};
    float weathering = 0.0f;              // 0-1
    float anim_time = 0.0f;               // seconds, passed in by the caller
    uint32_t variant_seed = 0;
    float material_codes[kBuildingMaterialCodeCount] = {0, 2, 4, 8, 30, 36, 38, 42, 44, 300};
    uint8_t wing_layout = 0;              // 0 single, 1-5 fixed plans, 6 explicit wings
    uint8_t roof_style = 0;               // 0 from the style; 1-7 (5 flat walkable, 7 roofless)
    uint8_t wall_style = 0;               // 0 from the style; 1-3
    uint8_t condition = 1;                // 0 under construction, 1 standing, 2 ruin
    uint8_t storeys = 1;                  // 1-3 (0 reads 1, above 3 reads 3)
    float jetty = 0.0f;                   // upper-storey overhang, clamped to 0-0.42
    float plinth_height = 0.0f;           // 0.02 or less: no plinth
    uint8_t porch_style = 0;              // 0-4
    uint8_t window_style = 1;             // 0-2
    uint8_t shutters = 0;
    uint8_t back_door = 0;                // 1: every wing also gets a door on side 1
    uint8_t yard_block = 0;               // styles 2 and 6: a low stone block by the entrance
    uint8_t eaves_option = 0;
    uint8_t dormers = 2;                  // mesh builder only: dormers on the first wing's roof, 0-4
    uint8_t chimneys = 1;                 // mesh builder only: chimneys of the first wing, at most 2 drawn
    uint8_t ruin_state = kRuinRoofed;     // mesh builder only: BuildingRuinState
    uint8_t wing_count = 0;               // 0-4 explicit wings
    BuildingWingSpec wings[kBuildingMaxWings]{};
    BuildingDamageState damage{};
    uint16_t max_hp = 1000;
};

// 32-bit integer finaliser used for building variation.
constexpr uint32_t building_hash32(uint32_t h) {
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

// Seed of a biome island when its seed is 0.
constexpr uint64_t default_island_seed(uint8_t biome_mod5) {
    return static_cast<uint64_t>(biome_mod5) * 977u + 0x7E860001u;
}

BuildingSpec make_starter_tavern_spec(const Vec3& position, float anim_time);
BuildingSpec make_starter_townhouse_spec(const Vec3& position, float anim_time);
BuildingSpec make_pirate_refuge_inn_spec(const Vec3& position, float anim_time);
BuildingSpec make_biome_settlement_building_spec(uint32_t index, uint8_t biome, const Vec3& position,
                                                 float yaw, uint64_t seed, float anim_time);
BuildingSpec make_personal_island_building_spec(uint8_t kind, bool state_one, bool under_construction,
                                                const Vec3& position, const Vec3& size, float weathering,
                                                float anim_time, uint16_t building_id, float yaw);

}  // namespace tw::procgen

namespace tw {
// Largest half size a live building record may claim, metres. Records come
// from the wire: a non-finite size reads as 0 and a huge one is cut here, so
// one bad record cannot make every floor and collision query consider it.
inline constexpr float kMaxLiveBuildingHalfExtent = 32.0f;
Vec3 bounded_building_half_extents(const DestructibleBuildingNet& net);

// Spec of a live destructible building; `arena` is not used.
procgen::BuildingSpec make_destructible_building_spec(const DestructibleBuildingNet& net, ArenaId arena,
                                                      IslandBiome biome, uint64_t seed, float anim_time);
}  // namespace tw
