#pragma once
// The floor a warrior can stand on inside one building, read straight from
// its spec and wings without solving the layout: ground floor, stair tread,
// upper floors, walkable roof decks and gate tops, with the ceiling above.
#include "shared/world/building_spec.h"

namespace tw::procgen {

constexpr float kNoBuildingFloor = -1e9f;

// World point (x, y, z). Returns the highest floor the building offers the
// point, or kNoBuildingFloor. `ceiling`, when given, is only ever lowered.
float sample_building_support_floor_y(const BuildingSpec& spec, float x, float y, float z, float* ceiling);

}  // namespace tw::procgen
