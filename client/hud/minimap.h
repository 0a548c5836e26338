#pragma once
// The overhead minimap in the top-right corner: a framed map (circle,
// square or octagon) of the ground around the warrior from a cached height
// grid, a range ring, compass letters, the facing wedge and the warrior's
// arrow, north-up or turning with the travel heading. Distances in metres,
// screen lengths in pixels, angles in radians unless named _deg.
#include <array>
#include <cstdint>
#include <string>

#include "client/input/keymap.h"
#include "client/platform/imgui_compat.h"
#include "shared/base/ids.h"
#include "shared/base/math.h"

namespace tw {
struct ProcgenLayout;
struct WorldSnapshotMsg;
}

namespace tw::minimap {

enum MinimapShape : uint8_t { kShapeCircle = 0, kShapeSquare = 1, kShapeOctagon = 2 };

struct MinimapSettings {
    uint8_t minimap_shape = kShapeCircle;  // 0 circle, 1 square, any other octagon
    float minimap_radius = 68.0f;          // 44..116 px
    float minimap_alpha = 0.72f;           // 0.15..1
    float minimap_zoom = 1.0f;             // 0.5..2.2
    bool minimap_north_up = false;
};

inline constexpr float kRadiusMin_px = 44.0f, kRadiusMax_px = 116.0f;
inline constexpr float kZoomMin = 0.5f, kZoomMax = 2.2f;
inline constexpr float kAlphaMin = 0.15f;
inline constexpr float kViewLand_m = 78.0f, kViewOcean_m = 850.0f;
inline constexpr int kGridSamples = 29;  // per side; 28 cells
inline constexpr float kResampleMove_m = 2.8f, kResampleSpan_m = 0.5f;
inline constexpr float kWedgeMinTurn = 0.06f;

// "N", "NE", ... "NW" for a bearing in degrees (0 north, 90 east).
const char* bearing_octant_label(float degrees);
float clamp_radius(float radius_px);
float clamp_zoom(float zoom);
// The view radius in metres for the arena and zoom.
float view_radius_m(ArenaId arena, float zoom);
// Whether a point (dx, dy) from the centre lies inside the inner radius less
// a margin, by the frame's shape.
bool inside(uint8_t shape, float dx, float dy, float inner_radius, float margin);
// The point at distance e along the unit direction q on the frame's edge.
ImVec2 edge_point(uint8_t shape, ImVec2 centre, ImVec2 q, float e);
// The turning map shows the facing wedge once facing and heading differ by more than 0.06.
bool facing_wedge_shown(bool north_up, float facing, float heading);

// The island heightfield between the points of a 2 m lattice, split along
// the cell's diagonal (the shape the ground mesh is drawn with).
float interpolated_island_height(uint64_t seed, IslandBiome biome, float x, float z);
// The island ground the map samples: the floor of the biome's dock
// landmarks where a column meets one (never raised: a floor at -1.4 or
// lower stays undrawn), else the heightfield above raised to -0.65.
float island_ground_height(uint64_t seed, IslandBiome biome, float x, float z);

// The height grid behind the ground layer, resampled only when the
// observer moved 2.8 m or more, the span changed by 0.5 m or more, or the
// arena, biome or seed changed. Arenas without terrain leave it invalid.
struct MinimapTerrainCache {
    bool valid = false;
    ArenaId arena = ArenaId::TempleCourtyard;
    IslandBiome biome = IslandBiome::HomeFjord;
    uint64_t seed = 0;
    float centre_x = 0.0f, centre_z = 0.0f;  // metres
    float span = 0.0f;                       // metres, the side of the sampled square
    std::array<float, kGridSamples * kGridSamples> heights{};  // row i at z, column j at x
    uint32_t samplings = 0;                  // how often the grid was sampled (for tests)

    void ensure(ArenaId a, IslandBiome b, uint64_t s, float x, float z, float span_m);
};

// A filled disc of one radius and segment count drawn at many centres (the
// ground layer's dots): its rim offsets are worked out once, and each disc
// hands the draw list the same rim points, in the same order, as the list's
// own filled circle of that radius and count, so the same vertices and
// indices, without a sine and a cosine per point.
class DiscStamp {
public:
    static constexpr int kMaxSegments = 12;
    // `segments` is clamped to 3..kMaxSegments; a radius of 0 or less draws nothing.
    DiscStamp(float radius, int segments);
    void draw(ImDrawList* list, ImVec2 centre, ImU32 colour) const;

private:
    int points_ = 0;
    std::array<ImVec2, kMaxSegments> offsets_{};
};

void draw_minimap_frame_shape(ImDrawList* list, uint8_t shape, ImVec2 centre, float radius, ImU32 fill, ImU32 inner,
                              ImU32 rim);

// The active quest's waypoint as the map and the line under it show it.
struct QuestWaypointInfo {
    bool valid = false;
    Vec3 target{};
    Vec3 offset{};           // target - observer, y = 0
    bool offset_valid = false;
    bool chart_target = false;
    std::string label;       // what to do there
    float bearing_deg = 0.0f;  // 0 north (-z), 90 east (+x)
    std::string octant;
    float distance_m = 0.0f;
    float relative = 0.0f;   // signed angle from the heading, negative to port
};

// The snapshot's tracked quest and what the resolver reads of the world
// around it.
struct TrackedQuest {
    bool present = false;    // a snapshot holds a tracked quest (id and status not 0)
    uint32_t quest_id = 0;
    uint8_t step = 0;
    uint8_t status = 0;
    uint8_t flags = 0;       // kQuestFlagBasecamp, kQuestFlagBarrow
    Vec3 basecamp{};
    Vec3 barrow{};
    bool has_own_ship = false;
    Vec3 own_ship{};         // the first ship the player owns
    bool has_ship = false;
    Vec3 first_ship{};       // the snapshot's first ship
    bool has_boss = false;
    Vec3 boss{};             // the first living Skitter-Maw
    bool has_chambers = false;
    Vec3 first_chamber{}, last_chamber{};  // the layout's chamber centres
    bool chart_pinned = false;
    int32_t pin_q = 0, pin_r = 0;          // the pinned sea-chart cell
};
inline constexpr uint32_t kGuidedQuestId = 1;  // the Weaver's Crag quest
inline constexpr uint8_t kQuestStatusActive = 2;
inline constexpr uint8_t kQuestFlagBasecamp = 1u << 0;  // the basecamp position is known
inline constexpr uint8_t kQuestFlagBarrow = 1u << 2;    // the barrow position is known
inline constexpr uint8_t kSkitterMawBody = 9;
// Gathers the tracked quest from a snapshot (null: none) and a dungeon's
// layout (null: none) for the player.
TrackedQuest tracked_quest_from(const WorldSnapshotMsg* snapshot, uint64_t player_id, const ProcgenLayout* layout);
// The waypoint of the guided quest by its step and the arena (the hub's
// people and skiff, the sea route to the quest island and home, the
// basecamp, the barrow and its broodmother), else the pinned sea chart at
// sea; every other case is not valid.
QuestWaypointInfo resolve_active_quest_waypoint(ArenaId arena, const Vec3& position, float heading, bool aboard,
                                                const TrackedQuest& quest);
// "label  |  octant bearing°  |  distancem".
std::string waypoint_line(const QuestWaypointInfo& w);

// What the map reads beyond its settings and cache.
struct MinimapView {
    ArenaId arena = ArenaId::GraveyardHub;
    IslandBiome biome = IslandBiome::HomeFjord;
    uint64_t seed = 0;
    Vec3 position{};
    float heading = 0.0f;  // the travel heading the turning map follows
    float facing = 0.0f;   // where the warrior looks
    const input::Keymap* keymap = nullptr;
    const QuestWaypointInfo* waypoint = nullptr;
    uint64_t player_id = 0;
    uint64_t entity_id = 0;                      // the own warrior, left off the map
    const WorldSnapshotMsg* snapshot = nullptr;  // ships, corpses and warriors; null without one
    const ProcgenLayout* layout = nullptr;       // a dungeon's chambers and passages; null without one
};

// The ocean layer's discs: the home harbour, the six charted islands and
// the quest island, in world metres.
struct OceanDisc {
    float x = 0.0f, z = 0.0f, radius_m = 0.0f;
    ImU32 colour = 0;  // RGB; the layer's alpha is added when drawn
};
std::array<OceanDisc, 8> ocean_discs();
// Whether a corpse summary still holds loot for the viewer.
bool corpse_holds_loot(uint16_t gold, uint8_t claimable_slots);

// The helm banner's line and its colour: the ship's compass heading, and
// with a waypoint its steering hint (port below -10 degrees, starboard above
// 10, else on course).
struct HelmBanner {
    std::string text;
    ImU32 colour = 0;
};
HelmBanner ship_helm_heading_banner(float ship_yaw, const QuestWaypointInfo* waypoint, const std::string& map_key);
// The banner centred at the top of a display W pixels wide.
void draw_ship_helm_heading_banner(ImDrawList* list, float W, float ship_yaw, const QuestWaypointInfo* waypoint,
                                   const input::Keymap* keymap);

// Draws the map at `centre`; returns the y of the lowest thing drawn (the
// waypoint line's box when it shows).
float draw_overhead_minimap_hud(ImDrawList* list, ImVec2 centre, const MinimapSettings& settings,
                                MinimapTerrainCache& cache, const MinimapView& v);

}  // namespace tw::minimap
