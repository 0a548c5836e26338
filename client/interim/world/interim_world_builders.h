// Interim world builders of the frame's mesh batch, until the world,
// structure and actor mesh subsystems arrive: the world and the warriors as
// plain lit boxes drawn with the batch's primitives. An arena without a
// builder of its own is its static boxes (the colliders carry their render
// colours); a warrior is one box per bone of its evaluated skeleton pose
// plus its weapon. Later work replaces these functions with textured kits,
// sculpted bodies and armour.
#pragma once

#include "client/mesh/mesh_batch.h"
#include "shared/base/ids.h"
#include "shared/base/math.h"
#include "shared/character/skeleton_pose.h"
#include "shared/collision/arena_box.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/snapshot_flora_creatures.h"
#include "shared/protocol/snapshot_pets_viewer.h"
#include "shared/protocol/snapshot_props_ships.h"
#include "shared/protocol/snapshot_ropes_crew.h"
#include "shared/protocol/snapshot_wildlife_traps.h"
#include "shared/protocol/structure_records.h"

#include <cstdint>
#include <vector>

namespace tw {

// The interim batch draws none of the rocks, cliffs and covers that the
// arenas' triangle colliders stand for, so the camera leaves them out too
// (it would be pulled in by things nobody sees).
constexpr bool kInterimDrawsTriangleColliders = false;

struct OceanWindState;

// The material value of every interim box, beam and triangle: the plain
// class with full occlusion.
constexpr float kInterimFlatMaterial = 1.0f;

// One lit box (rotation about its centre) in the flat interim material.
void interim_box(MeshBatch& b, const Vec3& centre, const Vec3& half, const Quat& rot, const Vec3& colour);
// A square beam from `from` to `to` with the given half thickness (nothing
// for a segment shorter than 1 mm).
void interim_beam(MeshBatch& b, const Vec3& from, const Vec3& to, float half, const Vec3& colour);
// Closes what the builder appended since the last close into one culled
// range with these flags; the next range opens with none.
void interim_close_range(MeshBatch& b, uint8_t late_surface, uint8_t sun_shadow_only);

// The arena's ground and fixed boxes, as the batch's cache pass mode allows.
void interim_add_arena_courtyard(MeshBatch& b, ArenaId arena);
// The boxes, closed into culled ranges of 24.
void interim_add_boxes(MeshBatch& b, const std::vector<ArenaBox>& boxes);

// The arena's fixed boxes split into the static part and the buildings
// (boxes that only the with-buildings list holds). A biome island's are its
// own, from its biome and seed (0 standing for the biome's default), as the
// server and the camera collide with them.
void split_arena_boxes(ArenaId arena, std::vector<ArenaBox>& fixed, std::vector<ArenaBox>& buildings,
                       IslandBiome biome = IslandBiome::HomeFjord, uint64_t seed = 0);

// The arenas whose buildings are live destructible records (the server
// seeds them there and collides with the records, not with fixed boxes).
bool live_building_arena(ArenaId arena);

}  // namespace tw
