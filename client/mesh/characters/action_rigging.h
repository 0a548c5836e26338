// The world's action-physics records as meshes: oil and ice slicks lying on
// the water or a deck, weak timber struts standing or broken, and a
// combatant's thrown grapple rope with its hook.
#pragma once

#include "client/mesh/batch/mesh_batch.h"
#include "shared/protocol/snapshot_flora_creatures.h"
#include "shared/protocol/snapshot_ropes_crew.h"

#include <vector>

namespace tw {

// Where a land tie-off rope's winch post stands beside its anchor, at the
// anchor's height: the hub's tower rope at a fixed spot, else the anchor
// moved sideways in x by the arena's offset.
Vec3 rope_floor_query_point(ArenaId arena, const Vec3& anchor);

// A rope from its anchor to its payload: a swing rope (pendulum, handle, or a
// grapple-hooked slack line), else a hanging line with its payload and, for a
// land fire-pot rope, the winch post beside the anchor standing on
// floor_height (-25 or lower: missing). Riding its carrier ship; not drawn
// when the ship has left the list.
void add_action_rope(MeshBatch& b, const ActionRopeNet& rope, const std::vector<ShipState>& ships, float time,
                     ArenaId arena, float floor_height);

// The slick's disc: kind 1 pale, burning, or dark; riding its carrier ship
// (not drawn when the ship has left the list).
void add_surface_slick(MeshBatch& b, const SurfaceSlickNet& slick, const std::vector<ShipState>& ships, float time);

// A strut: two posts, a diagonal brace and the top beam, or two fallen planks.
void add_weak_strut(MeshBatch& b, const WeakStrutNet& strut);

// A thrown grapple from phase 3 on: the rope through its nodes and the hook
// head at the last node. The ships are not read (the nodes are world metres).
void add_verlet_grapple(MeshBatch& b, const martial::VerletGrappleNet& grapple, const std::vector<ShipState>& ships);

// The carrier frame of a record: the identity for carrier 0, the ship's
// placement when it is in the list; false when it is not.
bool carrier_frame(uint64_t carrier, const std::vector<ShipState>& ships, Transform& out);

}  // namespace tw
