#pragma once
// Segment casts against the fixed triangle colliders of an arena: the
// colosseum, the hub's two landmark sets and the colosseum pit covers in the
// graveyard hub, the biome's dock set on the biome island, and the whale
// belly's interior. Used by the third-person camera and sound occlusion.
#include <cstdint>

#include "shared/base/ids.h"
#include "shared/base/math.h"

namespace tw {

// colosseum_pit: cover opening, 0 closed to 254 fully open; 255 leaves the
// covers out. t and normal are written only on a hit; the normal faces the
// segment's start. Arenas without fixed triangle colliders return false.
bool raycast_static_tri_colliders(ArenaId arena, const Vec3& from, const Vec3& to, float& t, Vec3* normal,
                                  bool walls_only, IslandBiome biome, uint8_t colosseum_pit);

}  // namespace tw
