#pragma once
// The character mover's pieces that live outside the region record: the
// capsule and query filter it builds each tick, the two callbacks it hands to
// the physics layer, and the deck-floor and climb-aid queries of the deck path.
#include <cstdint>
#include <vector>

#include "server/physics/physics.h"
#include "shared/character/walker_sweep.h"
#include "shared/character/walker_world.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/snapshot_props_ships.h"
#include "shared/base/math.h"

namespace tw {

// Every collide keeps at most this many contact planes; later ones are dropped.
inline constexpr int kMoverMaxPlanes = kWalkerMaxPlanes;

// Context of mover_cast_filter.
struct MoverCastContext {
    float foot_y = 0.0f;   // reference height for the low-shape rule, metres
    uint8_t skip_low = 0;  // 1 = pass over low obstacles and pass-through shapes
};

// Context of mover_plane_cb (the planes found, and the low-shape rule's
// reference); zeroed before each collide.
struct MoverPlaneContext : WalkerContacts {
    float foot_y = 0.0f;
    uint8_t skip_low = 0;
};

// The mover capsule of a combatant, local to its feet: (0, 0.36 s)–(0, h s),
// radius 0.34 s, with s the body scale (0.1 or less reads 1) clamped to
// 0.8..2.8 and h 0.5 crawling, 1.15 crouched, else 1.52.
phys::Capsule mover_capsule(const CombatantState& state);
// The filter of every mover query: category 8, sees only the static world.
phys::QueryFilter mover_query_filter();

// True when the low-shape rule lets the mover pass over a shape whose user
// data is meta_ptr (a StaticShapeMeta, or null = always counts).
bool mover_passes_low_shape(const void* meta_ptr, float foot_y);

// true = the shape blocks the cast.
bool mover_cast_filter(phys::ShapeId shape, void* context);
// Keeps each touching shape's planes (up to 32 in all); always true.
bool mover_plane_cb(phys::ShapeId shape, const phys::PlaneResult* planes, int count, void* context);

// The deck floor of a hull class under a deck-local point, -20 when none.
float evaluate_solid_ship_deck_floor(uint8_t hull_class, const Vec3& local, float y);
// The helm position of a hull class, deck-local.
Vec3 ship_helm_position(uint8_t hull_class);


}  // namespace tw
