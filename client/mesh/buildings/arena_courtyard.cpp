// The fixed arenas' dispatcher and the two small arenas it draws itself
// (see arena_courtyard.h).
#include "client/mesh/buildings/arena_courtyard.h"

#include "shared/base/float_math.h"
#include "shared/collision/arena_box.h"
#include "shared/collision/arena_static_boxes.h"
#include "shared/protocol/resource_node_net.h"
#include "shared/world/arena_props.h"

#include <algorithm>

namespace tw {
namespace arena_courtyard_detail {

// Chooses the builder for an arena and draws two of the arenas here, a courtyard with a barred
// gate and a round forest floor ringed by floating stones. The dispatcher takes the arena's
// collision boxes from a cache held per thread and hands them to the builder, which places
// columns, trees and torches by the kind of each box. Movement comes from the time argument alone,
// so nothing is advanced from one frame to the next. The forest floor is computed from ring
// tables, not from boxes.
constexpr float kBoxMaterial = 44.92f;
constexpr Vec3 kFlameColour{1.0f, 0.62f, 0.18f};
constexpr Vec3 kGateColumn{0.34f, 0.31f, 0.28f};
// The gate column's colour times 1.06, worked out by hand: 0.34 becomes 0.3604. Change both
// together.
constexpr Vec3 kGateArch{0.3604f, 0.3286f, 0.2968f};
constexpr Vec3 kIron{0.22f, 0.23f, 0.25f};
constexpr Vec3 kGateGlow{0.06f, 0.14f, 0.11f};
constexpr Vec3 kGlowSlab{0.65f, 0.18f, 0.06f};
constexpr float kBarMaterial = 2.9f;
constexpr float kGateZ = -14.75f;
constexpr Vec3 kForestGround{0.22f, 0.20f, 0.16f};
constexpr Vec3 kStoneTint{0.1312f, 0.123f, 0.1394f};

Transform at(const Vec3& p, const Quat& q = Quat{}) { return Transform{p, q}; }

void temple_courtyard(MeshBatch& b, const std::vector<ArenaBox>& boxes, float time) {
    for (const ArenaBox& box : boxes) {
        if (box.kind == ArenaObstacleKind::Column) {
            const Vec3& c = box.center;
            // Height and position come from the box, but the radius is fixed at 0.52, so a box of
            // another width doesn't change the drawn column.
            b.add_column_with_capital(c, 0.52f, box.half_extents.y, box.color, 12, 0.28f);
            const Quat spin = Quat::from_axis_angle({0.0f, 1.0f, 0.0f}, 2.5f * time);
            // The half height swings between 0.16 and 0.28 around a centre 0.22 above the column,
            // so the lower end moves from 0.06 above the top to 0.06 inside it. The column's x
            // shifts the phase, and columns with equal x flicker together.
            b.add_box(at({c.x, c.y + box.half_extents.y + 0.22f, c.z}, spin),
                      {0.2f, 0.22f + 0.06f * sin_f(14.0f * time + c.x), 0.2f}, kFlameColour, true, kGlowMaterial);
        } else {
            b.add_box(at(box.center, box.rotation), box.half_extents, box.color, false, kBoxMaterial);
        }
    }
    for (const float x : {-1.7f, 1.7f}) b.add_column_with_capital({x, 1.8f, kGateZ}, 0.38f, 1.8f, kGateColumn, 8, 0.28f);
    b.add_gothic_arch({0.0f, 0.0f, kGateZ}, 0.0f, 1.72f, 3.45f, 1.45f, 0.36f, 0.85f, kGateArch, 5, 0.32f);
    b.add_box(at({0.0f, 1.75f, -14.92f}), {1.25f, 1.75f, 0.08f}, kGateGlow, true, kGlowMaterial);
    // The bars' backs are at z = -14.755 and the glowing slab's front is at -14.84, so the slab
    // shows between them without touching.
    for (const float x : {-0.96f, -0.48f, 0.0f, 0.48f, 0.96f})
        b.add_box(at({x, 1.75f, -14.72f}), {0.035f, 1.75f, 0.035f}, kIron, false, kBarMaterial);
    if (b.high_detail) {
        // At z = -14.25 the chains hang just in front of the arch's side stones, whose faces reach
        // about -14.32.
        b.add_hanging_chain({-1.5f, 3.45f, -14.25f}, {-0.3f, 3.95f, -14.25f}, 5, kIron);
        b.add_hanging_chain({0.3f, 3.95f, -14.25f}, {1.5f, 3.45f, -14.25f}, 5, kIron);
    }
    b.add_box(at({0.0f, -2.4f, 11.85f}), {4.2f, 0.1f, 2.35f}, kGlowSlab, true, kGlowMaterial);
}

// The factors 7 and 13 are whole numbers, so the wave repeats exactly after a full turn and the
// rim closes without a step. The value stays within ±0.68.
float bump(float a) { return 0.42f * sin_f(7.0f * a + 1.1f) + 0.26f * cos_f(13.0f * a - 0.7f); }

struct RingPoint {
    Vec3 p, n;
};

// bound runs from 0 to kForestRings inclusive, since a ring needs its outer edge too, so the
// radius and height tables need one entry more than there are rings.
RingPoint ring_point(int bound, float a) {
    const float ca = cos_f(a), sa = sin_f(a);
    float r = kRingR[bound], y = kRingY[bound];
    if (bound >= kForestBumpFrom) r += bump(a);
    // The ripple reads the table radius and not the bumped r, which keeps its strength constant
    // around a bound. It moves the ground by 0.035 at most.
    if (bound == 4 || bound == 5) y += 0.035f * sin_f(9.0f * a) * cos_f(0.9f * kRingR[bound]);
    if (bound >= kForestRimFrom) y += 0.25f * bump(a);
    const Vec3 n = bound >= kForestRimFrom ? normalize_or_zero(Vec3{0.85f * ca, 0.28f, 0.85f * sa}) : Vec3{0.0f, 1.0f, 0.0f};
    return {{ca * r, y, sa * r}, n};
}

void forest_ground(MeshBatch& b) {
    constexpr float kStep = 2.0f * kPi / static_cast<float>(kForestRingSegments);
    for (int e = 0; e < kForestRings; ++e) {
        const float material = 0.5f * (kRingAO[e] + kRingAO[e + 1]);
        for (int s = 0; s < kForestRingSegments; ++s) {
            // The modulo brings the last segment back to angle 0 itself rather than to a rounded
            // full turn, so its edge matches the first segment's bit for bit.
            const float a0 = kStep * static_cast<float>(s), a1 = kStep * static_cast<float>((s + 1) % kForestRingSegments);
            const RingPoint i0 = ring_point(e, a0), o0 = ring_point(e + 1, a0);
            const RingPoint i1 = ring_point(e, a1), o1 = ring_point(e + 1, a1);
            const Vec3 n = normalize_or_zero(i0.n + o0.n + i1.n + o1.n);
            b.push_tri(i0.p, o0.p, o1.p, n, kForestGround, material);
            // The innermost ring gets one triangle per segment, a fan that fills it only if the
            // first table radius is 0. The second triangle would have no area there.
            if (e > 0) b.push_tri(i0.p, o1.p, i1.p, n, kForestGround, material);
        }
    }
}

void forest_void(MeshBatch& b, const std::vector<ArenaBox>& boxes, float time) {
    forest_ground(b);
    // Boxes past this limit get no dressing, so the order of the list decides which trees and
    // torches appear.
    const size_t n = std::min(boxes.size(), static_cast<size_t>(kForestMaxDressing));
    int trees = 0, torches = 0;
    for (size_t i = 0; i < n; ++i) {
        const ArenaBox& box = boxes[i];
        const Vec3 foot{box.center.x, 0.0f, box.center.z};
        if (box.kind == ArenaObstacleKind::TreeTrunk) {
            // Trees are counted apart from the box index, so a box of another kind between them
            // shifts neither size nor seed. Sizes cycle through 1, 1.14 and 1.28.
            b.add_gnarled_tree(foot, 1.0f + 0.14f * static_cast<float>(trees % 3), trees + 1, true);
            ++trees;
        } else if (box.kind == ArenaObstacleKind::Post) {
            b.add_cresset_torch(foot, time, torches++);
        }
    }
    std::vector<PlacedWorldProp> props;
    scatter_forest_void_props(props);
    for (const PlacedWorldProp& p : props) b.emit_placed_world_prop(p);
    for (int i = 0; i < kForestStones; ++i) {
        const float P = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(kForestStones) + 0.09f;
        // Three radii in turn, 20.8, 22.2 and 23.6, break up the even spacing of the angles.
        const float rho = 20.8f + 1.4f * static_cast<float>(i % 3);
        const Quat rot = Quat::from_axis_angle({0.0f, 1.0f, 0.0f}, 1.7f * P) *
                         Quat::from_axis_angle({1.0f, 0.0f, 0.0f}, 0.4f) * Quat::from_axis_angle({0.0f, 0.0f, 1.0f}, 0.3f);
        const Vec3 pos{rho * cos_f(P + 0.2f), forest_void_stone_y(i, time), rho * sin_f(P + 0.2f)};
        // The variant depends on the index only, so a stone keeps its shape while time moves it up
        // and down.
        b.add_masonry_stone(procgen::MasonryStoneKind::Crag, at(pos, rot), {0.68f, 0.34f, 0.54f}, kStoneTint,
                            700u + static_cast<uint32_t>(i), 0.32f, 36.0f);
    }
}

}  // namespace arena_courtyard_detail

// Height from index and time alone, between -2.08 and -1.52 with a period of about 7 seconds if
// time is in seconds. The 1.3 rad per index keeps neighbours from rising together.
float forest_void_stone_y(int i, float time) { return -1.8f + 0.28f * sin_f(0.9f * time + 1.3f * static_cast<float>(i)); }

// The reference points into this thread's cache: a later call on the same thread with another
// arena replaces the contents, so use it before asking for a different one.
const std::vector<ArenaBox>& courtyard_boxes(ArenaId arena) {
    // The physics' own list of the arena drawn last, kept while the arena
    // stays, so that a frame builds none.
    thread_local ArenaId s_arena = ArenaId::GraveyardHub;
    thread_local std::vector<ArenaBox> s_boxes;
    // Needed because s_arena starts as a real arena. Without it, a first request for GraveyardHub
    // would match and return the empty list.
    thread_local bool s_built = false;
    if (!s_built || s_arena != arena) {
        s_boxes = build_arena_static_boxes(arena, true);
        s_arena = arena;
        s_built = true;
    }
    return s_boxes;
}

// Each case returns true, the default included. flag reaches only the dungeon rooms, and nodes
// only the graveyard hub.
bool MeshBatch::add_arena_courtyard(ArenaId arena, float time, bool flag, const std::vector<ResourceNodeNet>& nodes) {
    namespace d = arena_courtyard_detail;
    switch (arena) {
        case ArenaId::TempleCourtyard: d::temple_courtyard(*this, courtyard_boxes(arena), time); return true;
        case ArenaId::ForestVoid: d::forest_void(*this, courtyard_boxes(arena), time); return true;
        // The hub gets an empty list here, unlike the default case, which passes the arena's boxes
        // to the same builder.
        case ArenaId::GraveyardHub: add_graveyard_hub({}, nodes, time); return true;
        case ArenaId::EmptyCryptCell: add_empty_crypt_cell(courtyard_boxes(arena), time); return true;
        case ArenaId::PersonalCrypt: add_personal_crypt(courtyard_boxes(arena), time); return true;
        case ArenaId::DungeonEarth:
        case ArenaId::DungeonWind:
        case ArenaId::DungeonFire:
        case ArenaId::DungeonAether: add_dungeon_room(arena, courtyard_boxes(arena), time, flag); return true;
        default:
            // Every other value (the legacy ruins, which the sandbox may load
            // into the hub region, collide with the hub's boxes) is the hub
            // builder's with the arena's own list. The frame calls the open
            // ocean's, the biome island's and the generated levels' own
            // builders instead.
            add_graveyard_hub(courtyard_boxes(arena), nodes, time);
            return true;
    }
}

}  // namespace tw
