// The small interior arenas' scenes (crypt_rooms.cpp, through
// MeshBatch::add_dungeon_room): the four elemental dungeon rooms drawn from
// the same boxes the physics collides with, with four braziers and the exit
// portal at the far wall.
#pragma once

#include "client/mesh/mesh_batch.h"

namespace tw {

// The room's exit portal stands at the far wall.
constexpr float kDungeonRoomPortalZ_m = -8.35f;
// The braziers stand at (+-6.8, +-6.8).
constexpr float kDungeonRoomBrazier_m = 6.8f;
constexpr int kDungeonRoomFirstFlameSeed = 40;

// The element's colour of a dungeon room's embers (earth for any arena that
// is not wind, fire or aether).
Vec3 dungeon_room_element_colour(ArenaId arena);
// Whether the arena is one of the four dungeon rooms.
bool dungeon_room_arena(ArenaId arena);

}  // namespace tw
