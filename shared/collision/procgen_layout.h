#pragma once
// A generated interior level: the record that server and client build from a
// 16-byte level descriptor (chamber graph, solid volumes, walking graph and
// anchor points) and the read-only queries over a finished layout. Every
// program holding the same descriptor builds the same layout bit for bit.
#include <cstdint>
#include <string>
#include <vector>

#include "shared/collision/arena_box.h"
#include "shared/protocol/records.h"
#include "shared/protocol/structure_records.h"
#include "shared/base/ids.h"
#include "shared/base/math.h"

namespace tw {

// Values of ProcgenDesc::kind. 3 and anything above 7 build the empty layout.
enum class ProcgenKind : uint8_t {
    None = 0,
    CryptDungeon = 1,
    KarstCavern = 2,
    RaidSanctum = 4,
    GuildFortress = 5,
    PersonalIsland = 6,
    WhaleBelly = 7,
};

// Bit 0 of ChamberNode::has_skylight: the chamber is open to the sky. The
// generators write the byte as 0 or this value.
constexpr uint8_t kChamberOpenToSky = 1u << 0;

// One chamber of the level graph; its index in ProcgenLayout::chambers is its id.
struct ChamberNode {
    uint16_t id = 0;
    // 0 entrance, 1 room, 2 bridge, 3 chasm, 4 hall, 5 gallery or rampart,
    // 6 linen vault, 7 chest vault, 8 altar vault, 9 boss hall, 10 tower
    uint8_t kind = 0;
    Vec3 center{};        // x and z of the centre; y is the floor height
    Vec3 half_extents{};  // (half size x, half the height, half size z)
    float floor_y = 0.0f;
    float ceiling_y = 0.0f;  // floor + height
    int8_t level = 0;        // floor_y / 4 rounded, halves away from zero
    uint8_t on_main_loop = 0;
    uint8_t side_room = 0;
    uint8_t over_water = 0;
    // 1 (kChamberOpenToSky) when the chamber is open to the sky. Crypt and
    // karst: a square skylight, and the chamber under it is overgrown (roots
    // in place of stalactites, the props' skylight ring); other layouts: no
    // ceiling.
    uint8_t has_skylight = 0;
    std::string name;
};

// One passage between two chambers.
struct GraphEdge {
    uint16_t from = 0;
    uint16_t to = 0;
    uint8_t kind = 0;      // 0 level corridor, 1 narrow door, 2 bridge, 3 stair passage, 4 sealed gate passage
    float width = 0.0f;    // walkable width, metres
    Vec3 port_a{};         // door point on A's wall at its floor; zero until volumes are built
    Vec3 port_b{};
    uint8_t bridge = 0;    // open deck bridge, no side walls
    uint8_t gate = 0;      // a gate closes the passage on A's side
};

// One solid or walkable box. The first seven fields have exactly the layout
// and meaning of ArenaBox, so static_boxes copies them as they stand.
struct ProcgenVolume {
    Vec3 center{};
    Vec3 half_extents{};                                    // along the box's own axes
    Vec3 color{};                                           // RGB
    ArenaObstacleKind obstacle_kind = ArenaObstacleKind::Block;
    Quat rotation{};
    uint8_t box_walkable = 0;  // ArenaBox::is_floor
    uint8_t box_ramp = 0;      // ArenaBox::no_collide: box consumers ignore sloped ramps
    uint16_t chamber_id = 0;
    uint8_t walkable = 0;       // top face is a floor
    uint8_t is_ramp = 0;        // floor height comes from the ramp fields
    uint8_t blocks_head = 0;    // deck: an overhead surface for the movement step
    uint8_t is_wall = 0;
    uint8_t is_ceiling = 0;
    uint8_t is_door_frame = 0;  // lintel over a door or gate, or the gate itself
    uint8_t floor_only = 0;     // deck that movement never pushes against
    uint8_t skip_when_open = 0; // gate bars, left out when gates are open
    uint8_t is_prop = 0;        // collider of a prop drawn elsewhere
    float ramp_low_y = 0.0f;    // height at the ramp's start end
    float ramp_high_y = 0.0f;   // height at its far end
    Vec3 ramp_dir{};            // horizontal unit direction start -> far end
    float ramp_length = 1.0f;   // horizontal length; 1 for anything that is not a ramp
    // Render marks (bit 0 each): a ramp left without treads in a karst
    // cavern, cave rock the isosurface cave replaces, a wall kept standing
    // beside that cave, and edge stones along the top's long sides.
    uint8_t bare_in_karst = 0;
    uint8_t cave_shell = 0;
    uint8_t keep_with_cave = 0;
    uint8_t coping = 0;

    bool operator==(const ProcgenVolume&) const = default;
};

enum class NavEdgeKind : uint8_t {
    Walk = 0,
    Slope = 1,  // ramp, stair or walkable beam
    Drop = 2,   // one-way drop from a ledge
    Gate = 3,   // through a sealed gate; searched only on request
};

struct ProcgenNavNode {
    uint16_t index = 0;  // own position in nodes
    uint16_t chamber_id = 0;
    Vec3 position{};     // floor point raised by 0.05
};

struct ProcgenNavEdge {
    uint16_t from = 0;
    uint16_t to = 0;
    NavEdgeKind kind = NavEdgeKind::Walk;
    float cost = 0.5f;          // node distance, at least 0.5
    bool bidirectional = true;  // false: only from -> to
};

struct ProcgenNavGraph {
    std::vector<ProcgenNavNode> nodes;
    std::vector<ProcgenNavEdge> edges;
};

// Parts of a nav graph a route must not use because something stands on
// them (an island's buildings). Lists shorter than the graph's leave the rest
// open; empty lists close nothing.
struct NavClosures {
    std::vector<uint8_t> nodes;  // by node index: 1 closed
    std::vector<uint8_t> edges;  // by edge index: 1 closed
};

inline constexpr float kProcgenNoFloorY = -30.0f;

struct ProcgenLayout {
    ProcgenDesc desc{0, 0, 0, 0, 0, 0};  // the descriptor it was built from
    std::vector<ChamberNode> chambers;
    std::vector<GraphEdge> edges;
    std::vector<ProcgenVolume> volumes;
    ProcgenNavGraph nav;
    Vec3 spawn_pos{0.0f, 0.05f, 2.0f};
    float spawn_yaw = 0.0f;
    Vec3 exit_portal_pos{0.0f, 0.0f, -8.35f};
    Vec3 boss_spawn_pos{0.0f, 0.05f, -4.5f};
    std::vector<Vec3> mob_spawn_points;  // guardian mobs, priority order
    std::vector<Vec3> torch_points;      // foot points of torch and lantern posts
    std::vector<Vec3> side_room_points;
    float void_floor_y = -11.5f;         // lowest height of the level

    ProcgenLayout() = default;
    ProcgenLayout(const ProcgenLayout&) = default;
    ProcgenLayout& operator=(const ProcgenLayout&) = default;
    ProcgenLayout(ProcgenLayout&& o) noexcept;
    // Copies the descriptor and scalar anchors, takes over every vector and
    // leaves the source's vectors empty.
    ProcgenLayout& operator=(ProcgenLayout&& o) noexcept;
    ~ProcgenLayout() = default;

    // Highest floor at or below y + 0.65 (volumes) or y + 0.9 (live
    // buildings); -30 when nothing carries the point. buildings may be null.
    float support_floor_y(float x, float y, float z, const std::vector<DestructibleBuildingNet>* buildings) const;
    // Every volume as an ArenaBox, in volume order; gate bars left out on request.
    std::vector<ArenaBox> static_boxes(bool leave_out_gate_bars) const;
    bool is_in_exit_portal(const Vec3& p) const;
    bool is_near_exit_portal(const Vec3& p) const;
    // Index of the chamber around p, weighing height 4 per metre; -1 when none.
    int find_chamber_at(const Vec3& p) const;
    bool has_stacked_walkable_levels_at(float x, float z, float min_gap) const;
    bool is_point_over_walkable(float x, float y, float z, float margin) const;

    // Next point to walk to on the way from `from` to `goal` over the nav
    // graph; drop says the hop is a one-way drop. False when there is no path.
    // With closures, closed nodes are neither start, goal nor stop on the way,
    // and closed edges are not walked.
    bool find_next_nav_waypoint(const Vec3& from, const Vec3& goal, bool allow_gates, Vec3& waypoint,
                                bool& drop, const NavClosures* closed = nullptr) const;
};

ProcgenDesc default_procgen_for_arena(ArenaId arena, uint64_t world_seed, ProcgenKind kind);

// floor_y / 4 rounded to the nearest integer, halves away from zero.
int8_t procgen_level_of_floor(float floor_y);

namespace procgen_detail {

// The point (px, pz) lies on the volume's turned footprint grown by margin.
bool footprint_contains(const ProcgenVolume& v, float px, float pz, float margin);
// The point lies on the ramp grown by margin; writes its height there.
bool ramp_height_at(const ProcgenVolume& v, float px, float pz, float margin, float& height);

}  // namespace procgen_detail
}  // namespace tw
