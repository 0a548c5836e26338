#pragma once
// The RTS command card's foundation preview spec of a blueprint; the rules
// that validate it are shared with the client (shared/collision/rts_placement.h).
#include <cstdint>

#include "shared/collision/rts_placement.h"
#include "shared/world/building_spec.h"

namespace tw {

procgen::BuildingSpec make_foundation_preview_spec(uint8_t kind, uint8_t material, const Vec3& pos, float yaw,
                                                   uint8_t repair_progress, float time);

}  // namespace tw
