#pragma once
// Interim form of the building geometry's reads the struck-building rules
// need (replaced when the building geometry resolves door and roof materials
// and the part hit test): the two material bytes and the part hit test.
#include <cstdint>

#include "shared/world/building_spec.h"
#include "shared/protocol/structure_records.h"

namespace tw {

// The spec's two material bytes (the first governs part slot 4, the second
// slots 10, 11 and 14); the interim spec carries none, so both read 0.
void interim_building_material_bytes(const procgen::BuildingSpec& spec, uint8_t& first, uint8_t& second);

}  // namespace tw

namespace tw::procgen {

// Interim: the part slot (0-15) whose world centre lies nearest the point;
// -1 when the point is not finite.
int hit_test_building_part_slot(const BuildingSpec& spec, const Vec3& point, const Vec3& origin, float yaw);

}  // namespace tw::procgen
