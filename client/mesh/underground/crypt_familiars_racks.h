// The starter familiars on their perches and the loadout racks
// (crypt_familiars_racks.cpp, through MeshBatch methods): the placements
// and loadout pieces their tests name.
#pragma once

#include "client/mesh/batch/mesh_batch.h"

#include <cstdint>

namespace tw {

// Where the two familiars sit in an arena; false for an arena without them.
struct FamiliarSpot {
    Vec3 pos{};
    float yaw = 0.0f;  // radians
};
bool familiar_spots(ArenaId arena, FamiliarSpot& first, FamiliarSpot& second);

// The highest loadout with a rack of its own; any above it racks as it.
constexpr LoadoutId kLastRackLoadout = 4;

}  // namespace tw
