#pragma once
// One fixed step of a combatant against the static world of an arena that is
// not a generated level: integrate, drift with water and the hub's lift, snap
// to the support floor (or a ship deck), respect the ceiling, and push the
// body's capsule horizontally out of the arena's pillars, walls, props,
// landmark grids, living plants and live destructible buildings.
#include <cstdint>
#include <vector>

#include "shared/collision/arena_static_boxes.h"
#include "shared/collision/building_layout_cache.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/snapshot_props_ships.h"
#include "shared/protocol/structure_records.h"
#include "shared/base/ids.h"

namespace tw {

struct LivingFloraSim;

// What the collision step remembers from one call to the next, owned by the
// caller (a region for its combatants, the client's world for its own
// warrior) and handed to every step.
struct ArenaCollisionCache {
    ScatterBoxCache scatter;       // the scatter colliders of the arenas stepped in
    BuildingLayoutCache layouts;   // the solved layouts of the live buildings met
};

// flora may be null; flora_clock is the plant clock the flora is evaluated
// at. The hub bytes and buildings mean what they mean to the support floor;
// mausoleum_lift_prev is the lift byte of the tick before. ships may be null.
void predict_arena_collision_ext(ArenaCollisionCache& cache, ArenaId arena, IslandBiome biome, uint64_t seed,
                                 CombatantState& state, float dt, const LivingFloraSim* flora, uint32_t flora_clock,
                                 uint8_t mausoleum_lift, uint8_t mausoleum_lift_prev,
                                 const std::vector<DestructibleBuildingNet>* buildings, uint8_t colosseum_pit,
                                 uint8_t colosseum_flood, const std::vector<ShipState>* ships);

// Pushes the body out of the solved parts of the live buildings around it
// (walls) and stops a rising head under their floor slabs. Updates x, z, y
// and the vertical velocity; nothing happens for an empty list. Layouts are
// solved through the caller's cache.
void resolve_live_buildings_collision(BuildingLayoutCache& layouts, CombatantState& state, ArenaId arena,
                                      IslandBiome biome, uint64_t seed,
                                      const std::vector<DestructibleBuildingNet>& buildings);

namespace arena_collision_detail {

// Moves (x, z) radially to distance r from (cx, cz) when strictly inside and
// not within 1e-3 m of the centre (squared distance above 1e-6).
void push_out_of_circle(float& x, float& z, float cx, float cz, float r);
// Moves (x, z) to the nearer face of the box padded by pad; ties go to z.
void push_out_of_box(float& x, float& z, float bx, float bz, float hx, float hz, float pad);

}  // namespace arena_collision_detail
}  // namespace tw
