#pragma once
// Fixed places of the world that the region asks about: the home island's
// ground, two protected zones of the graveyard hub, the spiral tunnel under
// the graveyard with its trip stone, and the hub's surface landmarks. Pure
// functions; the only state is constant geometry built once on first use,
// so any thread (the main thread or an island worker) may call them.
#include "shared/collision/hub_landmarks.h"
#include "shared/world/home_island.h"
#include "shared/base/ids.h"
#include "shared/base/math.h"

namespace tw {

// Ground height of the home island's 2 m triangle mesh at (x, z): the region's
// name for sample_starter_island_height, which it forwards to unchanged.
float terrain_height_at(float x, float z);

// Unit ground normal of an island of (seed, biome) by central differences of
// its height, 0.85 m either side; (0, 0, 0) when the difference vector is
// degenerate or not finite.
Vec3 sample_island_normal(uint64_t seed, IslandBiome biome, float x, float z);

// Inside the pirates' cove torch ring: within 7.5 m (plan) of (-59, 31.5) and
// within 3.2 m of height 0.8. No arena test: callers make it.
bool is_in_pirates_cove_torch_ring(const Vec3& p);

// Inside the graveyard wake sanctuary: hub only, within 6.5 m of height 34
// and within 24 + margin metres (plan) of (-72, -24). A negative margin
// shrinks it; a non-finite margin or point is never inside.
bool is_in_graveyard_wake_sanctuary(ArenaId arena, const Vec3& p, float margin);

namespace procgen {

// Projects p onto the spiral tunnel under the graveyard. Always writes the
// nearest tunnel point's arc length, p's signed plan offset along the
// tunnel's side axis there, and the tunnel floor height there; returns
// whether p is inside the tunnel (its boulder alcove included).
bool project_onto_sub_graveyard_tunnel(const Vec3& p, float& arc_length, float& lateral, float& floor_y);

// False only when project_onto_sub_graveyard_tunnel(p, ...) cannot write an
// arc length in [s_lo, s_hi]; costs a fraction of the projection, so a caller
// that acts only on arc lengths there can pass over the rest.
bool sub_graveyard_tunnel_arc_may_fall_in(const Vec3& p, float s_lo, float s_hi);

// Bounds (a centimetre wider) of the floor heights project_onto_sub_graveyard_tunnel
// writes together with an arc length in [s_lo, s_hi]; unbounded for an empty
// or NaN interval.
struct TunnelFloorSpan {
    float lo = 0.0f;
    float hi = 0.0f;
};
TunnelFloorSpan sub_graveyard_tunnel_floor_span(float s_lo, float s_hi);

// The trip stone of the tunnel's boulder trap, on the tunnel at arc length
// 58. heading_out (may be null) gets the yaw that faces along the tunnel's
// horizontal forward there.
Vec3 sub_graveyard_trip_stone_world_pos(float* heading_out);

// The tunnel at arc length s (clamped to the tunnel by the spline): its floor
// point, its horizontal forward (the heading axis) and its side axis.
struct SubGraveyardTunnelSample {
    Vec3 point{};
    Vec3 heading_axis{};
    Vec3 side_axis{};
};
SubGraveyardTunnelSample sample_sub_graveyard_tunnel_at_s(float s);

// hub_surface_landmarks() (the hub's docks, walkway, ramp, steps and shrine
// collider, built once) is declared in shared/collision/hub_landmarks.h.

}  // namespace procgen
}  // namespace tw
