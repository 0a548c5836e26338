#pragma once
// The small builders from which every generated level is assembled: floor
// slabs (flat, turned about y, or tilted along a slope), solid boxes, nav
// nodes and edges, and the colliders of furniture and torch posts. Each volume
// builder fills every field of the volume it appends, so nothing carries over
// from an earlier volume.
#include <cstdint>
#include <vector>

#include "shared/collision/procgen_layout.h"

namespace tw::procgen {

// The five colours of a level's palette.
struct Palette {
    Vec3 floor{};
    Vec3 deck{};
    Vec3 wall{};
    Vec3 trim{};
    Vec3 abyss{};
};

namespace karst_detail {

// Flat walkable slab whose top face lies at top.y, turned by yaw about +y.
// flag_a is blocks_head, flag_b floor_only.
void add_rotated_floor_slab(std::vector<ProcgenVolume>& vols, uint16_t chamber, const Vec3& top, float half_x,
                            float half_y, float half_z, float yaw, const Vec3& color, bool flag_a, bool flag_b);

// Solid oriented box: a wall, or a ceiling that blocks from below.
void add_rotated_wall_obb(std::vector<ProcgenVolume>& vols, uint16_t chamber, const Vec3& center,
                          const Vec3& half_extents, const Quat& rotation, const Vec3& color, bool ceiling,
                          bool door_frame, bool skip_when_open, bool prop);

// Walkable passage floor from a to b: flat when the rise is 0.12 m or less,
// else a tilted ramp whose top face runs along the line between the ends.
// Nothing when the ends are closer than 0.25 m horizontally.
void add_karst_ramp_slab(std::vector<ProcgenVolume>& vols, uint16_t chamber, const Vec3& a, const Vec3& b,
                         float width, const Vec3& color, bool flag_a, bool flag_b);

// Rotation that turns the world axes onto the given (unit, orthogonal) axes;
// identity when degenerate.
Quat quat_from_basis(const Vec3& x_axis, const Vec3& y_axis, const Vec3& z_axis);

// Appends one edge with cost max(distance, 0.5); nothing when an index is
// not a node of the graph.
void push_nav_edge(ProcgenNavGraph& graph, uint16_t from, uint16_t to, NavEdgeKind kind, bool bidirectional);

}  // namespace karst_detail

// The same operation under the name the chamber-graph builder uses.
inline void add_nav_edge(ProcgenNavGraph& graph, uint16_t from, uint16_t to, NavEdgeKind kind, bool bidirectional) {
    karst_detail::push_nav_edge(graph, from, to, kind, bidirectional);
}

// Quaternion of a yaw about +y: (0, sin(a/2), 0, cos(a/2)).
Quat yaw_quat(float yaw);

// Appends {index = node count, chamber, position}; returns the index.
uint16_t add_nav_node(ProcgenNavGraph& graph, uint16_t chamber, const Vec3& position);

// Axis-aligned walkable slab whose top face lies at top_y.
void add_floor_slab(std::vector<ProcgenVolume>& vols, uint16_t chamber, float x, float top_y, float z, float half_x,
                    float half_y, float half_z, const Vec3& color, bool blocks_head, bool floor_only);

// Floor between two points (the lower end first), tilted along the segment;
// read as a ramp only when the rise is above 0.1 m. Nothing when the points
// are closer than 0.25 m horizontally.
void add_ramp_slab(std::vector<ProcgenVolume>& vols, uint16_t chamber, const Vec3& from, const Vec3& to, float width,
                   const Vec3& color);

// Axis-aligned solid box.
void add_wall_box(std::vector<ProcgenVolume>& vols, uint16_t chamber, const Vec3& center, const Vec3& half_extents,
                  const Vec3& color, ArenaObstacleKind kind, bool door_frame, bool skip_when_open, bool prop);

// Side-room furniture and torch posts of a finished chamber layout.
void emit_prop_colliders(ProcgenLayout& layout, const Palette& palette);

}  // namespace tw::procgen
