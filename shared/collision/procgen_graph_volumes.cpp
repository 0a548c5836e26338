/*
 * Builds a layout's solid volumes and walking graph from its chambers and passages in one fixed
 * sequence. Two scratch tables, both indexed by chamber id, tie the steps together: node_of holds
 * the nav node at each chamber centre, and open collects the doorways cut in each of a chamber's
 * four walls. The chamber pass fills node_of before the passages, throat and ledge link to it, and
 * the passage and throat passes must record their openings before the wall pass cuts the walls
 * around them. Chambers are looked up by id as a vector index, so an id must equal its position in
 * the list.
 */
#include "shared/collision/procgen_graph_volumes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "shared/collision/arena_box_builders.h"

namespace tw::procgen {
namespace {

// One door opening in a chamber wall.
struct OpeningSpan {
    float offset = 0.0f;      // centre along the wall, from the chamber centre
    float half_width = 0.0f;
    float height = 0.0f;
    uint8_t kind = 0;         // passage kind
    uint8_t gate = 0;
};

using SideOpenings = std::array<std::vector<OpeningSpan>, 4>;  // 0 -z, 1 +z, 2 -x, 3 +x

// Sets only the box, colour and owner. The other flags keep their defaults, so each caller marks
// the result as wall, ceiling, door frame or gate before pushing it.
ProcgenVolume direct_volume(uint16_t chamber, const Vec3& c, const Vec3& h, const Vec3& color) {
    ProcgenVolume v;
    v.center = c;
    v.half_extents = h;
    v.color = color;
    v.chamber_id = chamber;
    return v;
}

bool is_open_kind(uint8_t kind) { return kind == 2 || kind == 3; }  // bridge or chasm: no walls

// Returns the lowest edge index that touches the chamber, or -1 when it has none. Only this first
// passage decides which way a chasm walkway or bridge deck runs, so reordering the edges can turn
// one.
int first_passage_at(const ProcgenLayout& l, uint16_t id) {
    for (size_t j = 0; j < l.edges.size(); ++j) {
        if (l.edges[j].from == id || l.edges[j].to == id) return static_cast<int>(j);
    }
    return -1;
}

// The edge must touch id: if neither end matches, this returns the from chamber.
const ChamberNode& other_end(const ProcgenLayout& l, const GraphEdge& e, uint16_t id) {
    return l.chambers[e.from == id ? e.to : e.from];
}

// Chamber floors, chasms, bridge decks and ceilings.
void build_chambers(ProcgenLayout& l, const Palette& pal, std::vector<uint16_t>& node_of) {
    const Vec3 ceil_color = pal.wall * 0.86f;
    const bool square_skylight = l.desc.kind == 1 || l.desc.kind == 2;
    for (const ChamberNode& c : l.chambers) {
        const float x = c.center.x, z = c.center.z, fl = c.floor_y, hx = c.half_extents.x, hz = c.half_extents.z;
        // Nav nodes sit 0.05 above the floor height, here as at the ports. The later passes read
        // this entry to connect their own nodes to the chamber.
        node_of[c.id] = add_nav_node(l.nav, c.id, Vec3{x, fl + 0.05f, z});
        const int pj = first_passage_at(l, c.id);
        if (c.kind == 3) {
            // The walkway spans the chamber along x by default, 4.5 wide. It turns to z only when
            // the first neighbour lies farther off in z than in x, so a tie or a chamber without
            // passages keeps x.
            float wx = hx, wz = 2.25f;
            if (pj >= 0) {
                const ChamberNode& o = other_end(l, l.edges[static_cast<size_t>(pj)], c.id);
                if (!(std::fabs(o.center.z - z) <= std::fabs(o.center.x - x))) {
                    wx = 2.25f;
                    wz = hz;
                }
            }
            add_floor_slab(l.volumes, c.id, x, fl, z, wx, 0.35f, wz, pal.floor, false, false);
            // The chasm bottom lies at least 8.5 below the walkway and never above -8.5. With fl =
            // 4 it stays at -8.5; with fl = -4 it drops to -12.5, and the void floor is then
            // lowered to at most -14, below the slab.
            const float b = std::fmin(fl - 8.5f, -8.5f);
            add_floor_slab(l.volumes, c.id, x, b, z, hx + 1.5f, 0.35f, hz + 1.5f, pal.abyss, false, false);
            l.void_floor_y = std::fmin(l.void_floor_y, b - 1.5f);
        } else if (c.kind == 2) {
            // The deck's longer half extent is laid along the direction of the first neighbour,
            // whichever axis held it in the chamber record. Here a tie goes to z, unlike the chasm
            // walkway.
            bool along_z = true;
            if (pj >= 0) {
                const ChamberNode& o = other_end(l, l.edges[static_cast<size_t>(pj)], c.id);
                along_z = std::fabs(o.center.x - x) <= std::fabs(o.center.z - z);
            }
            const float big = std::fmax(hx, hz), small = std::fmin(hx, hz);
            add_floor_slab(l.volumes, c.id, x, fl, z, along_z ? small : big, 0.25f, along_z ? big : small, pal.deck,
                           true, true);
        } else {
            add_floor_slab(l.volumes, c.id, x, fl, z, hx, 0.4f, hz, pal.floor, false, false);
            // Half the slab's thickness is added so that its underside lies exactly at ceiling_y.
            // The 0.56 added to the half extents reaches the outer face of the walls, which are
            // 0.56 thick.
            const float cy = c.ceiling_y + 0.25f;
            if (!c.has_skylight) {
                ProcgenVolume v = direct_volume(c.id, Vec3{x, cy, z}, Vec3{hx + 0.56f, 0.25f, hz + 0.56f}, ceil_color);
                v.is_ceiling = 1;
                l.volumes.push_back(v);
            } else if (square_skylight) {
                // Four slabs frame a square hole of half side e: two run the full depth at the x
                // sides, two fill the gaps between them. With hx = hz = 6, e is 2.7 and p is 1.93,
                // so the +x slab is centred at 4.63 and covers 2.7 to 6.56. A skylight chamber in
                // any other layout kind gets no ceiling volume at all.
                const float e = 0.45f * std::fmin(hx, hz);
                const float p = std::fmax((hx + 0.56f - e) / 2.0f, 0.25f);
                const float q = std::fmax((hz + 0.56f - e) / 2.0f, 0.25f);
                const Vec3 pieces[4][2] = {
                    {{x - (e + p), cy, z}, {p, 0.25f, hz + 0.56f}},
                    {{x + (e + p), cy, z}, {p, 0.25f, hz + 0.56f}},
                    {{x, cy, z - (e + q)}, {e, 0.25f, q}},
                    {{x, cy, z + (e + q)}, {e, 0.25f, q}},
                };
                for (const auto& pc : pieces) {
                    ProcgenVolume v = direct_volume(c.id, pc[0], pc[1], ceil_color);
                    v.is_ceiling = 1;
                    l.volumes.push_back(v);
                }
            }
        }
    }
}

// Ports, openings, corridor floors and walls, and the passage nav nodes.
void build_passages(ProcgenLayout& l, const Palette& pal, const std::vector<uint16_t>& node_of,
                    std::vector<SideOpenings>& open) {
    for (GraphEdge& e : l.edges) {
        const ChamberNode& a = l.chambers[e.from];
        const ChamberNode& b = l.chambers[e.to];
        const float dx = b.center.x - a.center.x;
        const float dz = b.center.z - a.center.z;
        int side_a, side_b;
        // The passage leaves through the walls that face each other on the axis with the larger
        // centre distance, and a tie goes to x. Each port is the midpoint of its wall at that
        // chamber's own floor height, and side_b is the wall opposite side_a.
        if (std::fabs(dz) > std::fabs(dx)) {
            const float s = dz > 0.0f ? 1.0f : -1.0f;
            e.port_a = Vec3{a.center.x, a.floor_y, a.center.z + s * a.half_extents.z};
            e.port_b = Vec3{b.center.x, b.floor_y, b.center.z - s * b.half_extents.z};
            side_a = dz > 0.0f ? 1 : 0;
            side_b = 1 - side_a;
        } else {
            const float s = dx > 0.0f ? 1.0f : -1.0f;
            e.port_a = Vec3{a.center.x + s * a.half_extents.x, a.floor_y, a.center.z};
            e.port_b = Vec3{b.center.x - s * b.half_extents.x, b.floor_y, b.center.z};
            side_a = dx > 0.0f ? 3 : 2;
            side_b = side_a == 3 ? 2 : 3;
        }
        const float oh = (e.kind == 1 || e.kind == 4) ? 2.8f : 3.4f;
        // Only the from chamber's opening carries the gate flag. Passing it to both ends would
        // hang two gate panels in one passage.
        if (!is_open_kind(a.kind)) open[e.from][side_a].push_back({0.0f, e.width / 2.0f, oh, e.kind, e.gate});
        if (!is_open_kind(b.kind)) open[e.to][side_b].push_back({0.0f, e.width / 2.0f, oh, e.kind, 0});

        const float m = hypot_f(e.port_b.x - e.port_a.x, e.port_b.z - e.port_a.z);
        const float rise = std::fabs(b.floor_y - a.floor_y);
        // A rise of up to 0.25 is bridged by a flat slab at the mean height, at most 0.125 off
        // either floor. A larger rise, or passage kind 3, gets a ramp, and the same flag picks the
        // nav edge kind below.
        const bool ramp = rise > 0.25f || e.kind == 3;
        // Ports this close need no floor between them, but their nav nodes and edges are still
        // added, so the graph stays connected.
        if (m > 0.2f) {
            const float mx = (e.port_a.x + e.port_b.x) / 2.0f;
            const float mz = (e.port_a.z + e.port_b.z) / 2.0f;
            const bool along_x = std::fabs(dz) <= std::fabs(dx);
            if (ramp) {
                // The ramp slab is given its lower end first, whichever chamber that belongs to.
                const bool a_low = b.floor_y >= a.floor_y;
                add_ramp_slab(l.volumes, e.from, a_low ? e.port_a : e.port_b, a_low ? e.port_b : e.port_a, e.width,
                              pal.deck);
            } else {
                // The slab runs 0.35 past each port so that it overlaps the chamber floors and
                // leaves no seam at the doorway.
                const float along = m / 2.0f + 0.35f;
                const float across = e.width / 2.0f;
                add_floor_slab(l.volumes, e.from, mx, (a.floor_y + b.floor_y) / 2.0f, mz, along_x ? along : across,
                               0.28f, along_x ? across : along, e.bridge ? pal.deck : pal.floor, e.bridge != 0,
                               e.bridge != 0);
            }
            if (m > 1.2f && e.bridge == 0) {
                const float hl = std::fmax(m / 2.0f - 0.15f, 0.4f);
                // The side walls start at the lower floor and end 3.6 above the higher one: a rise
                // of 2 gives walls 5.6 tall. Their offset adds the 0.26 half thickness to half the
                // width, so the inner faces stand flush with the corridor's edges.
                const float hh = (rise + 3.6f) / 2.0f;
                const float cy = std::fmin(a.floor_y, b.floor_y) + hh;
                const float o = e.width / 2.0f + 0.26f;
                for (int k = 0; k < 2; ++k) {
                    const float sgn = k == 0 ? -1.0f : 1.0f;
                    ProcgenVolume v = along_x ? direct_volume(e.from, Vec3{mx, cy, mz + sgn * o}, Vec3{hl, hh, 0.26f}, pal.wall)
                                              : direct_volume(e.from, Vec3{mx + sgn * o, cy, mz}, Vec3{0.26f, hh, hl}, pal.wall);
                    v.is_wall = 1;
                    l.volumes.push_back(v);
                }
            }
        }
        const uint16_t pa = add_nav_node(l.nav, e.from, e.port_a + Vec3{0.0f, 0.05f, 0.0f});
        const uint16_t pb = add_nav_node(l.nav, e.to, e.port_b + Vec3{0.0f, 0.05f, 0.0f});
        add_nav_edge(l.nav, node_of[e.from], pa, NavEdgeKind::Walk, true);
        add_nav_edge(l.nav, pb, node_of[e.to], NavEdgeKind::Walk, true);
        // A gate passage is marked Gate even when it slopes, so the slope is not visible in its
        // edge kind.
        const NavEdgeKind k = e.kind == 4 ? NavEdgeKind::Gate : (ramp ? NavEdgeKind::Slope : NavEdgeKind::Walk);
        add_nav_edge(l.nav, pa, pb, k, true);
    }
}

// Adds the entrance throat for layout kinds 1, 2, 5 and 6, at a fixed chamber and anchor for each.
// The size checks make sure that chamber exists; in all other cases nothing is added, not even an
// opening.
void build_throat(ProcgenLayout& l, const Palette& pal, const std::vector<uint16_t>& node_of,
                  std::vector<SideOpenings>& open) {
    uint16_t c;
    int side;
    Vec3 anchor;
    bool opts[3];
    bool has_node = false;
    Vec3 node;
    const size_t n = l.chambers.size();
    if (l.desc.kind == 5 && n > 4) {
        c = 4, side = 0, anchor = Vec3{11.5f, 4.2f, -11.0f};
        opts[0] = false, opts[1] = true, opts[2] = true;
        has_node = true, node = Vec3{11.5f, 4.25f, -10.1f};
    } else if (l.desc.kind == 6 && n > 2) {
        c = 2, side = 0, anchor = Vec3{-11.0f, 3.5f, -7.5f};
        opts[0] = false, opts[1] = true, opts[2] = true;
        has_node = true, node = Vec3{-11.0f, 3.55f, -6.6f};
    } else if ((l.desc.kind == 1 || l.desc.kind == 2) && n >= 1) {
        c = 0, side = 1, anchor = Vec3{-4.648281f, 0.0f, 17.111029f};
        opts[0] = true, opts[1] = true, opts[2] = false;
    } else {
        return;
    }
    // The opening goes into the same table as the passage doorways, so the wall pass leaves a gap
    // 4.3 wide here.
    open[c][static_cast<size_t>(side)].push_back({0.0f, 2.15f, 3.8f, 0, 0});
    std::vector<ArenaBox> boxes;
    append_dogleg_throat_boxes(boxes, anchor, pal.wall, opts[0], opts[1], opts[2]);
    for (const ArenaBox& b : boxes) {
        ProcgenVolume v = direct_volume(c, b.center, b.half_extents, b.color);
        v.obstacle_kind = b.kind;
        v.rotation = b.rotation;
        v.box_walkable = b.is_floor;
        v.box_ramp = b.no_collide;
        v.walkable = b.is_floor;
        if (!b.is_floor) {
            // Boxes that are not floor are sorted by the height of their centre against the
            // opening's 3.8. With the anchor at y = 4.2, a box centred at 7 becomes a wall and one
            // centred at 9 a ceiling.
            if (b.center.y < anchor.y + 3.8f) {
                v.is_wall = 1;
            } else {
                v.is_ceiling = 1;
            }
        }
        l.volumes.push_back(v);
    }
    if (has_node) {
        const uint16_t t = add_nav_node(l.nav, c, node);
        add_nav_edge(l.nav, node_of[c], t, NavEdgeKind::Walk, true);
    }
}

// Walls each side by sweeping a cursor from one end to the other: solid wall up to an opening, a
// lintel over it, a gate panel if it has one, then on from its far edge. Chasm and bridge chambers
// are skipped.
void build_walls(ProcgenLayout& l, const Palette& pal, std::vector<SideOpenings>& open) {
    for (const ChamberNode& c : l.chambers) {
        if (is_open_kind(c.kind)) continue;
        const float x = c.center.x, z = c.center.z, fl = c.floor_y, hx = c.half_extents.x, hz = c.half_extents.z;
        const float H = std::fmax(c.ceiling_y - fl, 3.6f);
        for (int side = 0; side < 4; ++side) {
            const bool along_x = side < 2;
            float plane;
            switch (side) {
                // The wall's centre lies one half thickness, 0.28, outside the floor edge, so its
                // inner face is flush with that edge.
                case 0: plane = z - hz - 0.28f; break;
                case 1: plane = z + hz + 0.28f; break;
                case 2: plane = x - hx - 0.28f; break;
                default: plane = x + hx + 0.28f; break;
            }
            // The extra 0.56 carries each wall past the corner by the full thickness of its
            // neighbour, which closes the corners.
            const float J = (along_x ? hx : hz) + 0.56f;
            // A box centred at `along` on the wall plane with the given half length and height.
            auto piece = [&](float along, float half_len, float cy, float half_h, float thick, const Vec3& color) {
                return along_x ? direct_volume(c.id, Vec3{x + along, cy, plane}, Vec3{half_len, half_h, thick}, color)
                               : direct_volume(c.id, Vec3{plane, cy, z + along}, Vec3{thick, half_h, half_len}, color);
            };
            auto wall = [&](float a, float b) {
                ProcgenVolume v = piece((a + b) / 2.0f, (b - a) / 2.0f, fl + H / 2.0f, H / 2.0f, 0.28f, pal.wall);
                v.is_wall = 1;
                l.volumes.push_back(v);
            };
            std::vector<OpeningSpan>& ops = open[c.id][static_cast<size_t>(side)];
            if (ops.empty()) {
                wall(-J, J);
                continue;
            }
            // The sweep needs openings in ascending order. A stable sort keeps equal offsets in
            // the order they were recorded, so the volumes come out in the same order every time.
            std::stable_sort(ops.begin(), ops.end(),
                             [](const OpeningSpan& p, const OpeningSpan& q) { return p.offset < q.offset; });
            float cur = -J;
            for (const OpeningSpan& o : ops) {
                // An opening is clipped to stay 0.2 inside both wall ends. For hx = 5 and
                // half_width = 1.5, J is 5.56 and the two wall pieces cover -5.56 to -1.5 and 1.5
                // to 5.56.
                const float K = std::fmax(0.2f - J, o.offset - o.half_width);
                const float L = std::fmin(o.offset + o.half_width, J - 0.2f);
                // Slivers of 0.08 or less are not built; the lintel reaches 0.08 past the opening
                // on both sides.
                if (K > cur + 0.08f) wall(cur, K);
                // The opening is lowered if needed to keep 0.35 of lintel: with H = 3.6 a 3.4
                // doorway becomes 3.25 tall.
                const float M = std::fmin(H - 0.35f, o.height);
                if (H - M > 0.15f) {
                    ProcgenVolume v = piece(o.offset, (L - K) / 2.0f + 0.08f, fl + M + (H - M) / 2.0f, (H - M) / 2.0f,
                                            0.28f, pal.trim);
                    v.is_wall = 1;
                    v.is_door_frame = (o.kind == 1 || o.kind == 4) ? 1 : 0;
                    l.volumes.push_back(v);
                }
                // The panel fills the opening up to the lintel's underside. skip_when_open is what
                // lets static_boxes leave it out.
                if (o.gate == 1) {
                    ProcgenVolume v = piece(o.offset, (L - K) / 2.0f, fl + M / 2.0f, M / 2.0f, 0.12f,
                                            Vec3{0.26f, 0.22f, 0.24f});
                    v.is_wall = 1;
                    v.is_door_frame = 1;
                    v.skip_when_open = 1;
                    l.volumes.push_back(v);
                }
                // Taking the maximum keeps a narrower opening that overlaps an earlier one from
                // moving the cursor back and walling up part of the gap.
                cur = std::fmax(cur, L);
            }
            if (cur < J - 0.08f) wall(cur, J);
        }
    }
}

// Puts a raised ledge in a corner of chamber 8, at the end away from chamber 4, with a ramp along
// the far wall. It reads both chambers without a check, so the caller must make sure index 8
// exists.
void build_crypt_ledge(ProcgenLayout& l, const Palette& pal, const std::vector<uint16_t>& node_of) {
    const ChamberNode& c8 = l.chambers[8];
    const ChamberNode& c4 = l.chambers[4];
    const float x8 = c8.center.x, z8 = c8.center.z, f8 = c8.floor_y, hx8 = c8.half_extents.x, hz8 = c8.half_extents.z;
    const float vx = x8 - c4.center.x, vz = z8 - c4.center.z;
    const float dist = hypot_f(vx, vz);
    // (J, K) is the unit direction from chamber 4 to chamber 8, or +z when the centres coincide.
    const float J = dist > 0.001f ? vx / dist : 0.0f;
    const float K = dist > 0.001f ? vz / dist : 1.0f;
    const bool along_z = std::fabs(K) > 0.5f;
    const float a = (along_z ? hz8 : hx8) - 1.15f;
    const float s = along_z ? hx8 : hz8;
    const float b = s - 1.45f;
    // a steps toward the far wall and b sideways. With (J, K) = (0, 1) and half extents of 6, the
    // ledge lies at x + 4.55, z + 4.85 from the centre.
    const float lx = x8 + J * a + K * b;
    const float lz = z8 + K * a - J * b;
    const float ly = f8 + 2.2f;
    add_floor_slab(l.volumes, 8, lx, ly, lz, along_z ? 1.25f : 1.05f, 0.22f, along_z ? 1.05f : 1.25f, pal.trim, false,
                   true);
    const float s2 = s - 0.65f;
    // In the same example the foot is at x - 5.35 and the top at x + 3.4, so the ramp climbs 2.2
    // over a run of 8.75. The top ends 0.1 inside the ledge, whose near edge is at 3.3, so the two
    // overlap.
    const Vec3 foot{x8 + J * a - K * s2, f8, z8 + K * a + J * s2};
    const Vec3 top{lx - 1.15f * K, ly, lz + 1.15f * J};
    add_ramp_slab(l.volumes, 8, foot, top, 1.65f, pal.deck);
    const uint16_t F = add_nav_node(l.nav, 8, foot + Vec3{0.0f, 0.05f, 0.0f});
    const uint16_t T = add_nav_node(l.nav, 8, Vec3{lx, ly + 0.05f, lz});
    add_nav_edge(l.nav, node_of[8], F, NavEdgeKind::Walk, true);
    add_nav_edge(l.nav, F, T, NavEdgeKind::Slope, true);
    add_nav_edge(l.nav, T, node_of[8], NavEdgeKind::Drop, false);
}

// Stands two full-height columns in opposite corners of chambers of kind 1, 4 or 9. Chambers under
// 4.4 in either half extent get none.
void build_pillars(ProcgenLayout& l, const Palette& pal) {
    for (const ChamberNode& c : l.chambers) {
        if (!(c.kind == 1 || c.kind == 4 || c.kind == 9)) continue;
        const float hx = c.half_extents.x, hz = c.half_extents.z;
        if (!(hx >= 4.4f && hz >= 4.4f)) continue;
        const float hh = std::fmax(c.ceiling_y - c.floor_y, 3.6f) / 2.0f;
        const float a = hx - 1.15f, b = hz - 1.15f;
        const bool odd = (c.id & 1u) != 0;
        for (int k = 0; k < 2; ++k) {
            const float s = k == 0 ? -1.0f : 1.0f;
            // Even ids use the corners (-x, -z) and (+x, +z), odd ids the other diagonal.
            const float pz = odd == (s > 0.0f) ? c.center.z - b : c.center.z + b;
            ProcgenVolume v = direct_volume(c.id, Vec3{c.center.x + s * a, c.floor_y + hh, pz}, Vec3{0.38f, hh, 0.38f},
                                            pal.trim);
            v.obstacle_kind = ArenaObstacleKind::Column;
            v.is_wall = 1;
            l.volumes.push_back(v);
        }
    }
}

}  // namespace

void build_volumes_from_graph(ProcgenLayout& layout, const Palette& palette, bool with_crypt_ledge) {
    std::vector<uint16_t> node_of(layout.chambers.size(), 0);
    // A chamber's four lists start empty, and a side still empty in the wall pass becomes one
    // unbroken wall.
    std::vector<SideOpenings> open(layout.chambers.size());
    build_chambers(layout, palette, node_of);
    build_passages(layout, palette, node_of, open);
    build_throat(layout, palette, node_of, open);
    build_walls(layout, palette, open);
    if (with_crypt_ledge && layout.chambers.size() > 8) build_crypt_ledge(layout, palette, node_of);
    build_pillars(layout, palette);
}

}  // namespace tw::procgen
