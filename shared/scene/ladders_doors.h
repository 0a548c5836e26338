#pragma once
// Climbable ladders (fixed ones of piers and set pieces, and those every ship
// carries) and the hinged doors of the arenas that have them. Pure functions
// of their arguments, identical in client and server.
#include <cstdint>
#include <vector>

#include "shared/base/ids.h"
#include "shared/base/math.h"

namespace tw {

struct ShipState;

// No mount-height limit.
inline constexpr float kLadderNoMountLimitY = 100000.0f;

struct LadderDef {
    Vec3 base{};                              // foot of the ladder
    float top_y = 0.0f;                       // where a climber tops out
    Vec3 normal{};                            // horizontal unit vector towards the climber's side (y 0)
    float half_width = 0.0f;
    uint64_t ship_id = 0;                     // carrying ship; 0 for a fixed ladder
    float max_mount_y = kLadderNoMountLimitY; // highest foot height that can mount it
};

struct HingedDoorDef {
    uint8_t id = 0;          // 0-3 within its arena; the region keeps its swing angle under it
    Vec3 hinge{};            // pivot at the foot of the hinge edge
    float yaw = 0.0f;        // heading of the closed door, radians
    float width = 0.0f;      // the closed door extends along its local +x
    float height = 0.0f;
    float thickness = 0.0f;
    float swing = 1.0f;      // open at +-swing * pi/2, sign by the opening side
    bool auto_open = false;  // moved by the region itself, never offered to the interact key
    Vec3 color{};            // RGB tint of the planks
};

// Fresh list in table order; empty for arenas without doors.
std::vector<HingedDoorDef> arena_hinged_doors(ArenaId arena);

// Clears out, then appends the arena's fixed ladders and, when ships is given,
// two side ladders per ship (and the galley's upper ladder). Reuses out's
// storage, so a kept list stops allocating after the first call.
void collect_arena_ladders(ArenaId arena, IslandBiome biome, const std::vector<ShipState>* ships,
                           std::vector<LadderDef>& out);

}  // namespace tw
