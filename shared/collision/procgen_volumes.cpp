/*
 * Assembles the boxes and the navigation graph of a generated level by appending to containers the
 * caller owns. Each volume builder starts from a neutral volume, sets its pose and flags and
 * pushes a copy. Floor builders take the height of the walked surface and sink the box beneath it,
 * while wall builders take the centre of the box. Nav edges refer to nodes by index, so both nodes
 * must be in the graph before their edge is added. The prop colliders are derived from the
 * chambers and torch points, so those must be filled in first.
 */
#include "shared/collision/procgen_volumes.h"

#include <cmath>

namespace tw::procgen {

namespace {

// A volume with every field at its neutral value: identity rotation, flags
// clear, ramp fields zero and ramp_length 1.
ProcgenVolume blank_volume(uint16_t chamber, const Vec3& center, const Vec3& half, const Vec3& color) {
    ProcgenVolume v;
    v.center = center;
    v.half_extents = half;
    v.color = color;
    v.chamber_id = chamber;
    return v;
}

}  // namespace

// A positive yaw turns local +z towards +x, so the atan2 of a direction's x and z is the yaw that
// points a box's z axis along it.
Quat yaw_quat(float yaw) { return Quat{0.0f, sin_f(yaw / 2.0f), 0.0f, cos_f(yaw / 2.0f)}; }

namespace karst_detail {

void add_rotated_floor_slab(std::vector<ProcgenVolume>& vols, uint16_t chamber, const Vec3& top, float half_x,
                            float half_y, float half_z, float yaw, const Vec3& color, bool flag_a, bool flag_b) {
    ProcgenVolume v = blank_volume(chamber, Vec3{top.x, top.y - half_y, top.z}, Vec3{half_x, half_y, half_z}, color);
    v.rotation = yaw_quat(yaw);
    v.box_walkable = 1;
    v.walkable = 1;
    v.blocks_head = flag_a ? 1 : 0;
    v.floor_only = flag_b ? 1 : 0;
    vols.push_back(v);
}

void add_rotated_wall_obb(std::vector<ProcgenVolume>& vols, uint16_t chamber, const Vec3& center,
                          const Vec3& half_extents, const Quat& rotation, const Vec3& color, bool ceiling,
                          bool door_frame, bool skip_when_open, bool prop) {
    ProcgenVolume v = blank_volume(chamber, center, half_extents, color);
    v.rotation = rotation;
    // A box is either wall or ceiling, never both, and it is not walkable in either case.
    v.is_wall = ceiling ? 0 : 1;
    v.is_ceiling = ceiling ? 1 : 0;
    v.is_door_frame = door_frame ? 1 : 0;
    v.skip_when_open = skip_when_open ? 1 : 0;
    v.is_prop = prop ? 1 : 0;
    vols.push_back(v);
}

void add_karst_ramp_slab(std::vector<ProcgenVolume>& vols, uint16_t chamber, const Vec3& a, const Vec3& b,
                         float width, const Vec3& color, bool flag_a, bool flag_b) {
    // The ends are sorted by height, so callers may pass them in either order and ramp_dir points
    // uphill.
    const Vec3& lo = a.y <= b.y ? a : b;
    const Vec3& hi = a.y <= b.y ? b : a;
    const Vec3 d = hi - lo;
    const float h = hypot_f(d.x, d.z);
    // Also keeps the divisions by h below away from zero.
    if (h < 0.25f) return;
    // A small rise is levelled at the mean height: ends at 2.0 and 2.1 give a flat top at 2.05,
    // which leaves a 0.05 step at each end. The slab reaches 0.3 m past both ends.
    if (std::fabs(d.y) <= 0.12f) {
        add_rotated_floor_slab(vols, chamber, (a + b) / 2.0f, width / 2.0f, 0.28f, h / 2.0f + 0.3f,
                               atan2_f(d.x, d.z), color, flag_a, flag_b);
        return;
    }
    const Vec3 f{d.x / h, 0.0f, d.z / h};
    const float slope_len = hypot_f(h, d.y);
    // Sine and cosine of the slope. A run of 4 with a rise of 3 gives slope_len 5, s = 0.6 and c =
    // 0.8; heading along +z, forward is (0, 0.6, 0.8) and up is (0, 0.8, -0.6).
    const float s = d.y / slope_len;
    const float c = h / slope_len;
    const Vec3 forward = normalize_or_zero(Vec3{f.x * c, s, f.z * c});
    const Vec3 up = normalize_or_zero(Vec3{-f.x * s, c, -f.z * s});
    // The order up x forward makes the basis right-handed, which quat_from_basis needs to return a
    // true rotation.
    const Vec3 right = normalize_or_zero(cross(up, forward));
    // The centre moves half the thickness along the slope's normal, not straight down, so that the
    // tilted top face holds the line between the ends.
    ProcgenVolume v = blank_volume(chamber, (lo + hi) / 2.0f - 0.28f * up,
                                   Vec3{width / 2.0f, 0.28f, slope_len / 2.0f + 0.24f}, color);
    v.rotation = quat_from_basis(right, up, forward);
    v.box_ramp = 1;
    v.walkable = 1;
    v.is_ramp = 1;
    v.blocks_head = flag_a ? 1 : 0;
    v.floor_only = flag_b ? 1 : 0;
    v.ramp_low_y = lo.y;
    v.ramp_high_y = hi.y;
    v.ramp_dir = f;
    // The horizontal run, 4 in the example above, and not the slope length 5.
    v.ramp_length = h;
    vols.push_back(v);
}

Quat quat_from_basis(const Vec3& xa, const Vec3& ya, const Vec3& za) {
    // The given axes are the columns of the rotation matrix.
    const float m00 = xa.x, m10 = xa.y, m20 = xa.z;
    const float m01 = ya.x, m11 = ya.y, m21 = ya.z;
    const float m02 = za.x, m12 = za.y, m22 = za.z;
    float x, y, z, w;
    const float trace = m00 + m11 + m22;
    // Each branch solves first for a component that is large enough to divide by, so for a true
    // rotation s is at least 2. A half turn about y has trace -1 and m11 = 1: the third branch
    // gets s = 4 and y = 1, the rest 0.
    if (trace > 0.0f) {
        const float s = 2.0f * std::sqrt(trace + 1.0f);
        w = s / 4.0f;
        x = (m21 - m12) / s;
        y = (m02 - m20) / s;
        z = (m10 - m01) / s;
    } else if (m00 > m11 && m00 > m22) {
        const float s = 2.0f * std::sqrt(1.0f + m00 - m11 - m22);
        x = s / 4.0f;
        y = (m01 + m10) / s;
        z = (m02 + m20) / s;
        w = (m21 - m12) / s;
    } else if (m11 > m22) {
        const float s = 2.0f * std::sqrt(1.0f + m11 - m00 - m22);
        y = s / 4.0f;
        x = (m01 + m10) / s;
        z = (m12 + m21) / s;
        w = (m02 - m20) / s;
    } else {
        const float s = 2.0f * std::sqrt(1.0f + m22 - m00 - m11);
        z = s / 4.0f;
        x = (m02 + m20) / s;
        y = (m12 + m21) / s;
        w = (m10 - m01) / s;
    }
    const float len = std::sqrt(x * x + y * y + z * z + w * w);
    // A degenerate basis can give NaN through a zero divisor; it falls back too.
    if (!(len > 1e-6f)) return Quat{};
    return Quat{x / len, y / len, z / len, w / len};
}

void push_nav_edge(ProcgenNavGraph& graph, uint16_t from, uint16_t to, NavEdgeKind kind, bool bidirectional) {
    if (from >= graph.nodes.size() || to >= graph.nodes.size()) return;
    const float dist = length(graph.nodes[from].position - graph.nodes[to].position);
    ProcgenNavEdge e;
    e.from = from;
    e.to = to;
    e.kind = kind;
    // The minimum keeps a hop between coinciding nodes from being free. Equal edges are not
    // merged; a second call appends a second edge.
    e.cost = std::fmax(dist, 0.5f);
    e.bidirectional = bidirectional;
    graph.edges.push_back(e);
}

}  // namespace karst_detail

uint16_t add_nav_node(ProcgenNavGraph& graph, uint16_t chamber, const Vec3& position) {
    ProcgenNavNode n;
    // Taken before the push, so it equals the node's position in the vector; 16 bits hold this for
    // up to 65536 nodes.
    n.index = static_cast<uint16_t>(graph.nodes.size());
    n.chamber_id = chamber;
    n.position = position;
    graph.nodes.push_back(n);
    return n.index;
}

void add_floor_slab(std::vector<ProcgenVolume>& vols, uint16_t chamber, float x, float top_y, float z, float half_x,
                    float half_y, float half_z, const Vec3& color, bool blocks_head, bool floor_only) {
    ProcgenVolume v = blank_volume(chamber, Vec3{x, top_y - half_y, z}, Vec3{half_x, half_y, half_z}, color);
    v.box_walkable = 1;
    v.walkable = 1;
    v.blocks_head = blocks_head ? 1 : 0;
    v.floor_only = floor_only ? 1 : 0;
    vols.push_back(v);
}

void add_ramp_slab(std::vector<ProcgenVolume>& vols, uint16_t chamber, const Vec3& from, const Vec3& to, float width,
                   const Vec3& color) {
    // Unlike add_karst_ramp_slab this does not sort the ends, so ramp_low_y is the lower height
    // only if the caller passes the lower end first.
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    const float dz = to.z - from.z;
    const float e = hypot_f(dx, dz);
    if (e < 0.25f) return;
    const float length3d = hypot_f(e, dy);
    const Vec3 h{dx / e, 0.0f, dz / e};
    const float s = dy / length3d;
    const float c = e / length3d;
    const Vec3 forward = normalize_or_zero(Vec3{h.x * c, s, h.z * c});
    const Vec3 up = normalize_or_zero(Vec3{-h.x * s, c, -h.z * s});
    const Vec3 right = normalize_or_zero(cross(up, forward));
    // A rise of 0.1 or less still tilts the box, but it is marked as plain floor, so box consumers
    // keep it instead of ignoring it as a ramp.
    const bool sloped = std::fabs(dy) > 0.1f;
    ProcgenVolume v = blank_volume(chamber, (from + to) / 2.0f - 0.25f * up,
                                   Vec3{width / 2.0f, 0.25f, length3d / 2.0f + 0.18f}, color);
    v.rotation = karst_detail::quat_from_basis(right, up, forward);
    v.box_walkable = sloped ? 0 : 1;
    v.box_ramp = sloped ? 1 : 0;
    v.walkable = 1;
    v.is_ramp = sloped ? 1 : 0;
    v.ramp_low_y = from.y;
    v.ramp_high_y = to.y;
    v.ramp_dir = h;
    v.ramp_length = e;
    vols.push_back(v);
}

void add_wall_box(std::vector<ProcgenVolume>& vols, uint16_t chamber, const Vec3& center, const Vec3& half_extents,
                  const Vec3& color, ArenaObstacleKind kind, bool door_frame, bool skip_when_open, bool prop) {
    ProcgenVolume v = blank_volume(chamber, center, half_extents, color);
    v.obstacle_kind = kind;
    // Set for props and door frames too; their own flags only add to it.
    v.is_wall = 1;
    v.is_door_frame = door_frame ? 1 : 0;
    v.skip_when_open = skip_when_open ? 1 : 0;
    v.is_prop = prop ? 1 : 0;
    vols.push_back(v);
}

// Appends without looking for earlier props, so a second call on the same layout would double
// them.
void emit_prop_colliders(ProcgenLayout& layout, const Palette& palette) {
    for (const ChamberNode& c : layout.chambers) {
        const float x = c.center.x;
        const float z = c.center.z;
        const float fl = c.floor_y;
        // Each box is raised by its own half height so that it stands on the chamber floor: fl +
        // 0.5 with half height 0.5 puts its bottom at fl.
        switch (c.kind) {
            case 8:
                add_wall_box(layout.volumes, c.id, Vec3{x, fl + 0.5f, z}, Vec3{0.85f, 0.5f, 0.65f}, palette.trim,
                             ArenaObstacleKind::Block, false, false, true);
                break;
            case 7:
                add_wall_box(layout.volumes, c.id, Vec3{x, fl + 0.36f, z}, Vec3{0.85f, 0.36f, 0.65f}, palette.trim,
                             ArenaObstacleKind::Block, false, false, true);
                break;
            case 6:
                add_wall_box(layout.volumes, c.id, Vec3{x, fl + 0.4f, z}, Vec3{0.78f, 0.4f, 1.32f}, palette.trim,
                             ArenaObstacleKind::Block, false, false, true);
                break;
            default:
                break;
        }
    }
    for (size_t i = 0; i < layout.torch_points.size(); ++i) {
        const Vec3 p = layout.torch_points[i];
        // Torch points carry no chamber, so it is looked up by position; a point outside all
        // chambers is booked to chamber 0.
        const int found = layout.find_chamber_at(p);
        const uint16_t id = found >= 0 ? layout.chambers[static_cast<size_t>(found)].id : 0;
        add_wall_box(layout.volumes, id, Vec3{p.x, p.y + 0.55f, p.z}, Vec3{0.32f, 0.55f, 0.32f}, palette.trim,
                     ArenaObstacleKind::Post, false, false, true);
    }
}

}  // namespace tw::procgen
