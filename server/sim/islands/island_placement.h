#pragma once
// Where an island building may stand: the island's fixed landmarks (harbour
// dock, bunker door, starter-mine entrance), the building cap, the spacing
// between buildings and the walkable network that must stay connected.
#include <cstdint>
#include <vector>

#include "shared/base/ids.h"
#include "shared/base/math.h"
#include "shared/collision/procgen_layout.h"
#include "shared/protocol/snapshot_island.h"

namespace tw {

enum class IslandPlacementReject : uint8_t {
    Accepted = 0,
    NonFinite = 1,
    OutOfBounds = 2,
    TooCloseToLandmark = 3,
    Overlaps = 4,
    BlocksWalkability = 5,
    BuildingCap = 6,
};

// The island radius the placement action validates against.
inline constexpr float kIslandPlacementRadius_m = 46.0f;

// The refusal text of a reject reason ("" for accepted).
const char* island_placement_refusal_text(IslandPlacementReject reason);

// The fixed landmarks of an island; a fortress (or a fortress layout) has its own.
struct IslandLandmarks {
    float dock_z = 0.0f;
    float bunker_door_z = 0.0f;
    float mine_x = 0.0f;
    float mine_z = 0.0f;
    float mine_y = 0.0f;
};
IslandLandmarks island_landmarks_for(ArenaId arena, const ProcgenLayout* layout);

// Whether the segment a-b, seen from above, crosses the rectangle of half
// sizes hx, hz about centre turned by yaw.
bool segment_hits_oriented_footprint_xz(const Vec3& a, const Vec3& b, const Vec3& centre, float hx, float hz,
                                        float yaw);

// The nav nodes and edges of `layout` under `buildings` (their footprints
// grown by a body's width, within the height band a walker uses; gatehouses
// are passable), written into `out` with the graph's sizes.
void close_nav_under_buildings(const std::vector<IslandBuildingNet>& buildings, const ProcgenLayout& layout,
                               NavClosures& out);

// Validates a building of `kind` at `pos` with the footprint `half_extents`
// and `yaw` against the island's `buildings`, the region's `layout` (null
// when none), the island `radius` and the region's arena.
IslandPlacementReject validate_island_rts_building_placement(uint8_t kind, const Vec3& pos, const Vec3& half_extents,
                                                             float yaw, const std::vector<IslandBuildingNet>& buildings,
                                                             const ProcgenLayout* layout, float radius, ArenaId arena);

}  // namespace tw
