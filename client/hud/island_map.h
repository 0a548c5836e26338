#pragma once
// The map modal's terrain view: a north-up 64 x 64-cell height map of the
// current biome island (or of the home harbour) with its named landmarks,
// the snapshot's ships, the quest waypoint and the player's arrow. World
// +x is right and +z down, so north (-z) is up.
#include <cstdint>

#include "client/hud/minimap.h"
#include "client/platform/imgui_compat.h"
#include "shared/base/ids.h"
#include "shared/base/math.h"

namespace tw {
struct WorldSnapshotMsg;
}

namespace tw::minimap {

inline constexpr int kIslandMapCells = 64;
inline constexpr float kHomeMapSpan_m = 340.0f;
inline constexpr float kIslandMapSpan_m = 230.0f;
inline constexpr float kIslandMapMargin_px = 56.0f;

// Where the map sits in its canvas.
struct IslandMapFrame {
    bool home = false;     // the home harbour (hub or open ocean)
    float span_m = 0.0f;   // world units across the map
    float k = 0.0f;        // pixels per world unit
    ImVec2 centre{};
};
IslandMapFrame island_map_frame(ArenaId arena, ImVec2 origin, ImVec2 size);
// The snapshot carries the quest island's basecamp record.
bool snapshot_has_basecamp(const WorldSnapshotMsg* snapshot);
// The island's seed: the given one, or biome * 977 + 0x7E860001 for seed 0.
uint64_t island_map_seed(uint64_t seed, IslandBiome biome);
// The colour of a cell of height h by the bands; false for h <= -1.4 (not drawn).
bool height_band_colour(float h, ImU32& out);
// A biome-island cell: a landmark floor takes the bands; otherwise the
// island's interpolated height, painted as water below -0.65.
bool island_cell_colour(bool landmark_floor, float h, ImU32& out);
// The landing pier's and the barrow entrance's world points of a biome: on
// biomes 1-4 the pier at the trail's +z end, the barrow at its -z end.
Vec3 island_pier_point(IslandBiome biome);
Vec3 island_barrow_point(IslandBiome biome);

void draw_overhead_island_map_canvas(ImDrawList* list, ImVec2 origin, ImVec2 size, ArenaId arena,
                                     IslandBiome biome, uint64_t seed, const Vec3& position, float heading,
                                     uint64_t player_id, const WorldSnapshotMsg* snapshot,
                                     const QuestWaypointInfo& waypoint);

}  // namespace tw::minimap
