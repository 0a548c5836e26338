/*
 * Assembles the level from literal coordinates: four chambers, three passages, box volumes, then
 * torch, mob and nav points. The helpers slab, beam and wall feed the volume list in call order.
 * Chamber ids are the row indices 0 to 3, and the passages and the floor and beam volumes refer to
 * chambers by those numbers, so the rows can't be reordered alone. The descriptor is stored and
 * otherwise has no influence on the result. Deck and beam coordinates are repeated in the mesh
 * builder, so a deck moved here has to move there too.
 */
#include "shared/collision/whale_belly_layout.h"

#include <cmath>

#include "shared/collision/procgen_volumes.h"

namespace tw {
namespace {

constexpr Vec3 kBone{0.72f, 0.67f, 0.56f};
constexpr Vec3 kWood{0.31f, 0.2f, 0.12f};
constexpr Vec3 kFlesh{0.22f, 0.09f, 0.13f};

// Half extents arrive as x, z, then thickness, and are reordered to x, y, z for add_floor_slab.
// The mesh's add_slab takes the same order, so the numbers of a call match between the two files.
void slab(ProcgenLayout& l, uint16_t chamber, const Vec3& top, float hx, float hz, float hy, const Vec3& color) {
    procgen::add_floor_slab(l.volumes, chamber, top.x, top.y, top.z, hx, hy, hz, color, false, false);
}

// Sloped walkway from a to b; a ramp even when level.
void beam(ProcgenLayout& l, uint16_t chamber, const Vec3& a, const Vec3& b, float half_width, const Vec3& color) {
    // The horizontal run is kept at 0.5 or more so the divisions below can't hit zero. For a
    // shorter run, dx and dz come out shorter than a unit vector.
    const float h = std::fmax(hypot_f(b.x - a.x, b.z - a.z), 0.5f);
    const float dx = (b.x - a.x) / h;
    const float dz = (b.z - a.z) / h;
    // Yaw is measured from +z towards +x, because the box's long axis is its local z.
    const float yaw = atan2_f(dx, dz);
    const float pitch = atan2_f(b.y - a.y, h);
    const float length3d = hypot_f(h, b.y - a.y);
    const Quat qy{0.0f, sin_f(yaw / 2.0f), 0.0f, cos_f(yaw / 2.0f)};
    // The pitch is negated because a positive turn about x would tip the +z end down; this way the
    // b end rises when b is higher.
    const Quat qp{sin_f(-pitch / 2.0f), 0.0f, 0.0f, cos_f(-pitch / 2.0f)};
    ProcgenVolume v;
    // The centre sits half the 0.32 thickness below the midpoint, so the walking surface rather
    // than the box's core follows a to b. For the gullet beam, from y 2.4 to 4.2, the centre is at
    // 3.3 - 0.16 = 3.14; its run of about 6.23 and rise of 1.8 give a length of about 6.48.
    v.center = Vec3{(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f - 0.16f, (a.z + b.z) / 2.0f};
    v.half_extents = Vec3{half_width, 0.16f, length3d / 2.0f};
    v.color = color;
    v.rotation = quat_mul(qy, qp);
    v.box_walkable = 1;
    v.box_ramp = 1;
    v.chamber_id = chamber;
    v.walkable = 1;
    v.is_ramp = 1;
    // Low and high are taken from a and b without sorting, so callers pass the lower end first, as
    // the four calls below do.
    v.ramp_low_y = a.y;
    v.ramp_high_y = b.y;
    v.ramp_dir = Vec3{dx, 0.0f, dz};
    v.ramp_length = h;
    l.volumes.push_back(v);
}

void wall(ProcgenLayout& l, const Vec3& center, const Vec3& half) {
    ProcgenVolume v;
    v.center = center;
    v.half_extents = half;
    v.color = kFlesh;
    v.is_wall = 1;
    v.is_prop = 1;
    l.volumes.push_back(v);
}

}  // namespace

ProcgenLayout build_whale_belly_procgen_layout(const ProcgenDesc& desc) {
    ProcgenLayout l;
    l.desc = desc;
    l.spawn_pos = kWhaleBellySpawnPos;
    l.spawn_yaw = 0.0f;
    l.exit_portal_pos = kWhaleBellyBlowholeDeckCenter;
    l.boss_spawn_pos = Vec3{0.0f, 8.45f, -10.4f};
    l.void_floor_y = -12.0f;

    struct Row {
        const char* name;
        uint8_t kind;
        Vec3 center;
        Vec3 half;
        int8_t level;
        uint8_t m, s, w, k;
    };
    // The position in this table becomes the chamber id.
    static const Row rows[4] = {
        {"The Baleen Gullet", 0, {0.0f, 2.4f, 24.5f}, {12.5f, 9.0f, 7.5f}, 0, 1, 0, 0, 0},
        {"Cathedral Ribcage & Sunken Argo", 1, {-1.0f, 4.2f, 7.8f}, {13.5f, 9.5f, 9.5f}, 1, 1, 0, 1, 0},
        {"Swallowed Crow's-Nest", 5, {-0.8f, 8.4f, -12.2f}, {13.0f, 9.5f, 8.5f}, 2, 1, 0, 1, 0},
        {"The Blowhole Valve & Uvula", 9, {0.0f, 10.4f, -24.2f}, {11.5f, 9.5f, 6.5f}, 3, 1, 0, 1, 1},
    };
    l.chambers.reserve(4);
    for (uint16_t i = 0; i < 4; ++i) {
        const Row& r = rows[i];
        ChamberNode c;
        c.id = i;
        c.kind = r.kind;
        c.center = r.center;
        c.half_extents = r.half;
        // A chamber's centre lies at floor height, not halfway up, so it doubles as floor_y.
        c.floor_y = r.center.y;
        c.ceiling_y = 19.6f;
        c.level = r.level;
        c.on_main_loop = r.m;
        c.side_room = r.s;
        c.over_water = r.w;
        c.has_skylight = r.k;
        c.name = r.name;
        l.chambers.push_back(std::move(c));
    }
    struct Passage {
        uint16_t from, to;
        uint8_t kind;
        float width;
        Vec3 pa, pb;
    };
    // The middle passage is one edge although its route takes two beams, 4.2 to 6.6 and 6.6 to
    // 8.4, with the rib catwalk between them.
    static const Passage passages[3] = {
        {0, 1, 3, 3.6f, {0.0f, 2.4f, 19.8f}, {-0.6f, 4.2f, 13.4f}},
        {1, 2, 2, 3.2f, {3.2f, 4.2f, 2.4f}, {-0.8f, 8.4f, -8.0f}},
        {2, 3, 3, 3.2f, {-0.4f, 8.4f, -16.2f}, {0.0f, 10.4f, -20.2f}},
    };
    for (const Passage& p : passages) {
        GraphEdge e;
        e.from = p.from;
        e.to = p.to;
        e.kind = p.kind;
        e.width = p.width;
        e.port_a = p.pa;
        e.port_b = p.pb;
        e.bridge = 1;
        e.gate = 0;
        l.edges.push_back(e);
    }

    slab(l, 1, {0.0f, -2.4f, 0.0f}, 14.5f, 33.0f, 0.4f, kFlesh);
    slab(l, 0, {-2.2f, 0.45f, 16.8f}, 1.8f, 1.8f, 0.35f, kBone);
    slab(l, 1, {2.4f, 0.55f, 0.5f}, 1.9f, 2.0f, 0.35f, kBone);
    slab(l, 2, {-2.6f, 0.5f, -10.0f}, 1.9f, 1.9f, 0.35f, kBone);
    slab(l, 0, {0.0f, 2.4f, 24.5f}, 4.6f, 5.2f, 0.28f, kWood);
    beam(l, 0, {0.0f, 2.4f, 19.6f}, {-0.6f, 4.2f, 13.4f}, 1.75f, kWood);
    slab(l, 1, kWhaleBellyWreckADeckCenter, 4.8f, 5.8f, 0.28f, kWood);
    beam(l, 1, {2.8f, 4.2f, 2.4f}, {4.2f, 6.6f, -2.2f}, 1.55f, kBone);
    slab(l, 1, kWhaleBellyRibCatwalkCenter, 2.5f, 4.2f, 0.26f, kBone);
    beam(l, 2, {3.2f, 6.6f, -8.2f}, {0.6f, 8.4f, -11.0f}, 1.55f, kWood);
    slab(l, 2, kWhaleBellyCrowsNestCenter, 4.4f, 4.4f, 0.28f, kWood);
    beam(l, 3, {-0.4f, 8.4f, -16.2f}, {0.0f, 10.4f, -20.2f}, 1.65f, kBone);
    slab(l, 3, kWhaleBellyBlowholeDeckCenter, 5.2f, 4.2f, 0.28f, kBone);
    // The side walls cover x from 14.0 to 15.2 on either side and y from -4 to 21. They reach z
    // 33.5, into the end walls at 32.4 to 33.6, so the corners overlap without a gap.
    wall(l, {-14.6f, 8.5f, 0.0f}, {0.6f, 12.5f, 33.5f});
    wall(l, {14.6f, 8.5f, 0.0f}, {0.6f, 12.5f, 33.5f});
    wall(l, {0.0f, 8.5f, 33.0f}, {14.6f, 12.5f, 0.6f});
    wall(l, {0.0f, 8.5f, -33.0f}, {14.6f, 12.5f, 0.6f});

    l.torch_points = {{-2.8f, 2.4f, 22.5f}, {2.8f, 2.4f, 22.5f},   {-3.6f, 4.2f, 9.5f},    {2.4f, 4.2f, 5.8f},
                      {4.4f, 6.6f, -5.8f},  {-2.8f, 8.4f, -12.2f}, {-3.4f, 10.4f, -24.2f}, {3.4f, 10.4f, -24.2f}};
    // Mob points float 0.05 above their deck (4.25 over 4.2), as the boss and player spawns do;
    // torch points and nav nodes sit exactly at deck height.
    l.mob_spawn_points = {{-1.8f, 4.25f, 9.2f}, {1.4f, 4.25f, 6.0f}, {4.2f, 6.65f, -5.5f}, {1.6f, 8.45f, -11.4f}};
    static const ProcgenNavNode nodes[6] = {
        {0, 0, {0.0f, 2.4f, 24.0f}},  {1, 1, {-0.8f, 4.2f, 12.0f}},  {2, 1, {1.8f, 4.2f, 3.5f}},
        {3, 1, {4.2f, 6.6f, -5.5f}},  {4, 2, {-0.6f, 8.4f, -12.2f}}, {5, 3, {0.0f, 10.4f, -23.5f}},
    };
    l.nav.nodes.assign(std::begin(nodes), std::end(nodes));
    // Links each node to the next, giving five edges 0-1 to 4-5. The bound repeats the node count,
    // so a node added to the table also needs this 6 changed.
    for (uint16_t i = 0; i + 1 < 6; ++i) {
        l.nav.edges.push_back(ProcgenNavEdge{i, static_cast<uint16_t>(i + 1), NavEdgeKind::Slope, 8.0f, true});
    }
    return l;
}

}  // namespace tw
