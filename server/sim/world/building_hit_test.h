#pragma once
// Which part slot of a building a world point strikes, and the material
// codes of its door and roof that decide what may burn on cut stone.
#include <cstdint>

#include "shared/world/building_spec.h"

namespace tw::procgen {

// Material code of a door that does not burn (an iron-bound door), and of
// roofs that do not burn (a flat walkable roof, no roof).
inline constexpr uint8_t kUnburntDoorCode = 5;
inline constexpr uint8_t kFlatRoofCode = 5;
inline constexpr uint8_t kNoRoofCode = 7;

// Styles 6 and 9 (modulo 15) hang an iron-bound door: it does not burn and is
// mended with Iron.
bool building_style_has_iron_door(uint8_t style);
// The door's code: iron-bound (5) on those styles, else 0.
uint8_t building_door_material_code(const BuildingSpec& spec);
// The roof's code: the main wing's resolved roof style (5 flat, 7 none).
uint8_t building_roof_material_code(const BuildingSpec& spec);

// The part slot (0-15) the point strikes; 0 when the plan has no wings, -1
// when the point is not finite.
int hit_test_building_part_slot(const BuildingSpec& spec, const Vec3& point, const Vec3& origin, float yaw);

}  // namespace tw::procgen
