#include "shared/character/walker_sweep.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "shared/collision/arena_static_boxes.h"
#include "shared/collision/colosseum.h"
#include "shared/collision/hub_landmarks.h"
#include "shared/collision/whale_belly_mesh.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/character/pose_state_fields.h"
#include "shared/world/island_content.h"

namespace tw {

namespace {

// Capsule of an unscaled body, metres.
constexpr float kWalkerFoot_m = 0.36f;
constexpr float kWalkerCapsuleRadius_m = 0.34f;
constexpr float kWalkerCapsuleTopStanding_m = 1.52f;
constexpr float kWalkerCapsuleTopCrouched_m = 1.15f;
constexpr float kWalkerCapsuleTopCrawling_m = 0.5f;
constexpr float kWalkerScaleMin = 0.8f;
constexpr float kWalkerScaleMax = 2.8f;

// Step-up: raise, and take it only when the raised cast frees this much more
// of the stride.
constexpr float kWalkerStepUp_m = 0.42f;
constexpr float kWalkerStepDown_m = 0.46f;
constexpr float kWalkerStepUpGain = 0.15f;
// The raised capsule reaches at least this share of its radius forward: from
// against a step's face that puts the foot's contact with the step's edge
// steep enough to stand on, even after the grounded probe's drop.
constexpr float kWalkerStepStride = 0.4f;
// A sweep blocked before this share of its move tries the step-up.
constexpr float kWalkerStepUpBelowShare = 0.95f;
constexpr float kWalkerStepUpMinMoveSq = 1e-6f;

// The grounded probe: the capsule this far below the feet, and a contact
// whose normal rises more steeply than this counts as ground.
constexpr float kWalkerGroundProbe_m = 0.05f;
constexpr float kWalkerGroundNormalY = 0.65f;

// Ground snapping: continuous terrain catches a body from this far below
// (from kTerrainSnapLow_y when the terrain is above kTerrainSnapShallow_y), a
// rising body only when more than the slack below; floors catch it from
// kFloorSnapBelow_m below, or kFloorStepDown_m above when it walked off a step.
constexpr float kTerrainSnapShallow_y = -8.0f;
constexpr float kTerrainSnapLow_y = -7.8f;
constexpr float kTerrainSnapDepth_m = 2.5f;
constexpr float kTerrainRiseSlack_m = 0.05f;
constexpr float kFloorSnapBelow_m = 0.65f;
constexpr float kFloorStepDown_m = 0.26f;
constexpr float kCeilingNone_y = 500.0f;
constexpr float kHeadRoom_m = 1.72f;
constexpr float kGroundedMaxRise = 0.5f;

// Landmark walls always use the unscaled body.
constexpr float kWalkerWallRadius_m = 0.34f;
constexpr float kWalkerWallHeight_m = 1.75f;
constexpr float kWalkerWallSkin_m = 0.44f;
constexpr int kWalkerWallPasses = 2;
constexpr float kWalkerWallNormalLimit = 0.52f;

// The walker grid's cells, metres, and the largest box (in x or z) a cell list holds.
constexpr float kWalkerCell_m = 8.0f;
constexpr float kWalkerLargeBox_m = 64.0f;

uint32_t plane_key_bits(float f) { return std::bit_cast<uint32_t>(f); }

// Lexicographic order over a plane's bits: any total order serves, as long
// as both worlds use the same one.
bool plane_before(const phys::CollisionPlane& a, float ay, const phys::CollisionPlane& b, float by) {
    const uint32_t ka[5] = {plane_key_bits(a.plane.normal.x), plane_key_bits(a.plane.normal.y), plane_key_bits(a.plane.normal.z),
                            plane_key_bits(a.plane.offset), plane_key_bits(ay)};
    const uint32_t kb[5] = {plane_key_bits(b.plane.normal.x), plane_key_bits(b.plane.normal.y), plane_key_bits(b.plane.normal.z),
                            plane_key_bits(b.plane.offset), plane_key_bits(by)};
    return std::lexicographical_compare(ka, ka + 5, kb, kb + 5);
}

Vec3 walker_capsule_lo(const Vec3& a, const Vec3& b, float r) {
    return Vec3{std::min(a.x, b.x) - r, std::min(a.y, b.y) - r, std::min(a.z, b.z) - r};
}
Vec3 walker_capsule_hi(const Vec3& a, const Vec3& b, float r) {
    return Vec3{std::max(a.x, b.x) + r, std::max(a.y, b.y) + r, std::max(a.z, b.z) + r};
}

}  // namespace

void sort_walker_contacts(WalkerContacts& c) {
    // Insertion sort: at most a handful of planes, no allocation.
    for (int i = 1; i < c.count; ++i) {
        const phys::CollisionPlane p = c.planes[i];
        const float y = c.point_y[i];
        int j = i;
        while (j > 0 && plane_before(p, y, c.planes[j - 1], c.point_y[j - 1])) {
            c.planes[j] = c.planes[j - 1];
            c.point_y[j] = c.point_y[j - 1];
            --j;
        }
        c.planes[j] = p;
        c.point_y[j] = y;
    }
}

bool walker_passes_low_shape(const WalkerShapeMark& mark, float foot_y) {
    if ((mark.flags & kWalkerShapePassThrough) != 0) return true;
    return mark.kind == kWalkerShapeWalkable && mark.top_y <= foot_y + kLowShapeStep_m;
}

WalkerShapeMark walker_shape_mark(const ArenaBox& box) {
    return WalkerShapeMark{box.is_floor, box.no_collide, box.center.y + box.half_extents.y};
}

float walker_scale(const CombatantState& state) {
    float s = pose_fields::body_scale(state);
    if (!(s > 0.1f)) s = 1.0f;  // also catches NaN
    return std::clamp(s, kWalkerScaleMin, kWalkerScaleMax);
}

phys::Capsule walker_capsule(const CombatantState& state) {
    const float s = walker_scale(state);
    const uint8_t f = cf::status_flags(state);
    float h = kWalkerCapsuleTopStanding_m;
    if ((f & cf::kStatusCrawling) != 0) h = kWalkerCapsuleTopCrawling_m;
    else if ((f & cf::kStatusCrouched) != 0) h = kWalkerCapsuleTopCrouched_m;
    phys::Capsule c;
    c.center1 = Vec3{0.0f, kWalkerFoot_m * s, 0.0f};
    c.center2 = Vec3{0.0f, h * s, 0.0f};
    c.radius = kWalkerCapsuleRadius_m * s;
    return c;
}

// The raised capsule is cast along a stride, not along the move the velocity
// makes this tick. A face that stopped the walker last tick has clipped that
// velocity to a few millimetres a tick, and a share of so short a move is won
// by the raised capsule's rounded foot against any face, a wall's top edge
// included; nor would so short a move carry the foot past the step's edge. A
// step is taken only where the walker would then stand (the grounded probe's
// test) on something no higher than the step: anything else leaves the
// capsule hung on an edge, and the rounded foot would rest on edges higher
// than the step.
bool walker_step_up(WalkerShapes& shapes, CombatantState& st, const phys::Capsule& cap, const Vec3& d, float f) {
    const float moved = std::sqrt(d.x * d.x + d.z * d.z);
    const float stride = kWalkerStepStride * cap.radius;
    const bool short_move = moved < stride;
    const float reach = short_move ? stride : moved;
    const Vec3 m = short_move ? Vec3{d.x / moved * reach, 0.0f, d.z / moved * reach} : Vec3{d.x, 0.0f, d.z};
    // The plain cast's free share of the stride.
    const float f_plain = short_move ? f * moved / reach : f;

    const float y0 = st.pos.y;
    const Vec3 raised{st.pos.x, y0 + kWalkerStepUp_m, st.pos.z};
    const float f2 = shapes.cast(cap, raised, m, y0 + kWalkerStepUp_m, true);
    if (!(f2 > f_plain + kWalkerStepUpGain)) return false;
    Vec3 p{raised.x + f2 * m.x, raised.y, raised.z + f2 * m.z};
    const float f3 = shapes.cast(cap, p, Vec3{0.0f, -kWalkerStepDown_m, 0.0f}, y0 + kWalkerStepUp_m, true);
    p.y = y0 + kWalkerStepUp_m - kWalkerStepDown_m * f3;
    if (f3 < 1.0f) {
        bool ground = false;
        const WalkerContacts& c = shapes.collide(cap, Vec3{p.x, p.y - kWalkerGroundProbe_m, p.z}, p.y, true);
        for (int i = 0; i < c.count && !ground; ++i)
            ground = c.planes[i].plane.normal.y > kWalkerGroundNormalY && c.point_y[i] <= y0 + kWalkerStepUp_m;
        if (!ground) return false;
    }
    st.pos = p;
    return true;
}

void walker_sweep_and_slide(WalkerShapes& shapes, CombatantState& st, const phys::Capsule& cap, const Vec3& d,
                            bool grounded, bool mantled) {
    // 1. Sweep, with the step-up when blocked early on the ground.
    if (!mantled) {
        const float f = shapes.cast(cap, st.pos, d, st.pos.y, true);
        const bool stepped = grounded && f < kWalkerStepUpBelowShare && d.x * d.x + d.z * d.z > kWalkerStepUpMinMoveSq &&
                             walker_step_up(shapes, st, cap, d, f);
        if (!stepped) st.pos = st.pos + d * f;
    }
    // 2. Collide and slide.
    const WalkerContacts& c = shapes.collide(cap, st.pos, st.pos.y, true);
    if (c.count >= 1) {
        WalkerContacts solved = c;
        const phys::PlaneSolverResult r = phys::solve_planes(Vec3{}, solved.planes, solved.count);
        st.pos = st.pos + r.translation;
        st.vel = phys::clip_vector(st.vel, solved.planes, solved.count);
    }
}

bool walker_ground_contact(WalkerShapes& shapes, const CombatantState& st) {
    const phys::Capsule cap = walker_capsule(st);
    const WalkerContacts& c = shapes.collide(cap, Vec3{st.pos.x, st.pos.y - kWalkerGroundProbe_m, st.pos.z}, st.pos.y, false);
    for (int i = 0; i < c.count; ++i) {
        if (c.planes[i].plane.normal.y > kWalkerGroundNormalY) return true;
    }
    return false;
}

bool walker_ground_snap(WalkerShapes& shapes, CombatantState& st, float floor, float ceiling, bool terrain,
                        bool ceiling_applies, bool grounded_after_velocity) {
    // 1. Terrain snap.
    bool snapped = false;
    if (terrain && floor > kWalkerNoSnapFloor_y) {
        const float low = floor >= kTerrainSnapShallow_y ? kTerrainSnapLow_y : floor - kTerrainSnapDepth_m;
        if (low < st.pos.y && st.pos.y <= floor && (st.vel.y <= 0.0f || st.pos.y < floor - kTerrainRiseSlack_m)) {
            st.pos.y = floor;
            st.vel.y = std::max(st.vel.y, 0.0f);
            snapped = true;
        }
    }
    // 2. Floor snap.
    if (!snapped && floor > kWalkerNoSnapFloor_y && st.vel.y <= 0.0f) {
        const bool below = floor - kFloorSnapBelow_m <= st.pos.y && st.pos.y <= floor;
        const bool step_down = grounded_after_velocity && floor < st.pos.y && st.pos.y <= floor + kFloorStepDown_m;
        if (below || step_down) {
            st.pos.y = floor;
            st.vel.y = 0.0f;
            snapped = true;
        }
    }
    // 3. Ceiling.
    if (ceiling_applies && ceiling < kCeilingNone_y) {
        const float head = kHeadRoom_m * walker_scale(st);
        if (ceiling < st.pos.y + head) {
            st.pos.y = std::max(floor, ceiling - head);
            st.vel.y = std::min(st.vel.y, 0.0f);
        }
    }
    // 4. Grounded probe.
    const bool grounded = (snapped || walker_ground_contact(shapes, st)) && st.vel.y <= kGroundedMaxRise;
    uint8_t& f = cf::status_flags(st);
    f = grounded ? static_cast<uint8_t>(f | cf::kStatusGrounded) : static_cast<uint8_t>(f & ~cf::kStatusGrounded);
    return grounded;
}

void resolve_walker_landmark_walls(ArenaId arena, IslandBiome biome, CombatantState& st) {
    if (st.parent_ship_id != 0) return;
    auto walls = [&](const procgen::TriColliderGrid& g) {
        g.resolve_capsule_walls(st.pos, kWalkerWallRadius_m, kWalkerWallHeight_m, kWalkerWallSkin_m, kWalkerWallPasses, kWalkerWallNormalLimit);
    };
    if (arena == ArenaId::GraveyardHub) {
        walls(procgen::hub_surface_landmarks().grid);
        if (st.pos.y < 23.0f && st.pos.x < -38.0f && st.pos.z > 15.0f) walls(procgen::hub_cove_landmarks().grid);
        const float ex = (st.pos.x - 68.0f) / 39.0f;
        const float ez = (st.pos.z - 24.0f) / 27.2f;
        if (st.pos.y >= -3.1f && ex * ex + ez * ez <= 1.0f) walls(procgen::colosseum_tri_collider());
    } else if (arena == ArenaId::BiomeIsland) {
        walls(procgen::biome_island_dock_landmarks(biome).grid);
    } else if (arena == ArenaId::WhaleBelly) {
        if (const procgen::TriColliderGrid* g = whale_belly_tri_collider()) walls(*g);
    }
}

// ------------------------------------------------------------ box world

void StaticBoxShapes::clear() {
    boxes_.clear();
    sealed_ = 0;
    cells_.clear();
    large_.clear();
    nx_ = nz_ = 0;
}

void StaticBoxShapes::add_box(const phys::OrientedBox& box, const WalkerShapeMark& mark) {
    Entry e;
    e.box = box;
    phys::oriented_box_bounds(box, e.lo, e.hi);
    e.mark = mark;
    boxes_.push_back(e);
}

void StaticBoxShapes::seal() {
    sealed_ = boxes_.size();
    build_grid();
}

void StaticBoxShapes::clear_tail() { boxes_.resize(sealed_); }

void StaticBoxShapes::build_grid() {
    cells_.clear();
    large_.clear();
    nx_ = nz_ = 0;
    if (sealed_ == 0) return;
    float lx = INFINITY, lz = INFINITY, hx = -INFINITY, hz = -INFINITY;
    for (size_t i = 0; i < sealed_; ++i) {
        lx = std::min(lx, boxes_[i].lo.x);
        lz = std::min(lz, boxes_[i].lo.z);
        hx = std::max(hx, boxes_[i].hi.x);
        hz = std::max(hz, boxes_[i].hi.z);
    }
    min_x_ = lx;
    min_z_ = lz;
    nx_ = static_cast<int>((hx - lx) / kWalkerCell_m) + 1;
    nz_ = static_cast<int>((hz - lz) / kWalkerCell_m) + 1;
    cells_.resize(static_cast<size_t>(nx_) * static_cast<size_t>(nz_));
    for (size_t i = 0; i < sealed_; ++i) {
        const Entry& e = boxes_[i];
        if (e.hi.x - e.lo.x > kWalkerLargeBox_m || e.hi.z - e.lo.z > kWalkerLargeBox_m) {
            large_.push_back(static_cast<uint32_t>(i));
            continue;
        }
        const int x0 = static_cast<int>((e.lo.x - min_x_) / kWalkerCell_m);
        const int x1 = static_cast<int>((e.hi.x - min_x_) / kWalkerCell_m);
        const int z0 = static_cast<int>((e.lo.z - min_z_) / kWalkerCell_m);
        const int z1 = static_cast<int>((e.hi.z - min_z_) / kWalkerCell_m);
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) cells_[static_cast<size_t>(z * nx_ + x)].push_back(static_cast<uint32_t>(i));
    }
}

// Visits every box whose bounds meet [lo, hi]; a box in several cells may be
// visited more than once (the queries take a minimum or collect planes from
// the first visit only, see below).
template <class Visit>
void StaticBoxShapes::for_each_near(const Vec3& lo, const Vec3& hi, Visit&& visit) const {
    auto meets = [&](const Entry& e) {
        return e.lo.x <= hi.x && e.hi.x >= lo.x && e.lo.y <= hi.y && e.hi.y >= lo.y && e.lo.z <= hi.z &&
               e.hi.z >= lo.z;
    };
    for (uint32_t i : large_) {
        if (meets(boxes_[i])) visit(i, boxes_[i]);
    }
    for (size_t i = sealed_; i < boxes_.size(); ++i) {
        if (meets(boxes_[i])) visit(static_cast<uint32_t>(i), boxes_[i]);
    }
    if (nx_ == 0) return;
    const int x0 = std::max(0, static_cast<int>(std::floor((lo.x - min_x_) / kWalkerCell_m)));
    const int x1 = std::min(nx_ - 1, static_cast<int>(std::floor((hi.x - min_x_) / kWalkerCell_m)));
    const int z0 = std::max(0, static_cast<int>(std::floor((lo.z - min_z_) / kWalkerCell_m)));
    const int z1 = std::min(nz_ - 1, static_cast<int>(std::floor((hi.z - min_z_) / kWalkerCell_m)));
    for (int z = z0; z <= z1; ++z) {
        for (int x = x0; x <= x1; ++x) {
            for (uint32_t i : cells_[static_cast<size_t>(z * nx_ + x)]) {
                if (!meets(boxes_[i])) continue;
                // Visit a box only from the first cell of the query that holds it.
                const Entry& e = boxes_[i];
                const int bx0 = std::max(x0, static_cast<int>((e.lo.x - min_x_) / kWalkerCell_m));
                const int bz0 = std::max(z0, static_cast<int>((e.lo.z - min_z_) / kWalkerCell_m));
                if (x != bx0 || z != bz0) continue;
                visit(i, e);
            }
        }
    }
}

float StaticBoxShapes::cast(const phys::Capsule& cap, Vec3 origin, Vec3 translation, float foot_y, bool skip_low) {
    if (!finite3(origin) || !finite3(translation)) return 0.0f;
    if (translation == Vec3{}) return 1.0f;
    const float r = std::max(cap.radius, 0.0f);
    const Vec3 a = origin + cap.center1;
    const Vec3 b = origin + cap.center2;
    const float reach = r + phys::kMoverSkin_m;
    const Vec3 lo0 = walker_capsule_lo(a, b, reach);
    const Vec3 hi0 = walker_capsule_hi(a, b, reach);
    const Vec3 lo1 = walker_capsule_lo(a + translation, b + translation, reach);
    const Vec3 hi1 = walker_capsule_hi(a + translation, b + translation, reach);
    const Vec3 lo{std::min(lo0.x, lo1.x), std::min(lo0.y, lo1.y), std::min(lo0.z, lo1.z)};
    const Vec3 hi{std::max(hi0.x, hi1.x), std::max(hi0.y, hi1.y), std::max(hi0.z, hi1.z)};
    float best = 1.0f;
    for_each_near(lo, hi, [&](uint32_t, const Entry& e) {
        const float t = phys::sweep_capsule_box(e.box, a, b, r, translation, best);
        if (t >= 0.0f && t < best && !(skip_low && walker_passes_low_shape(e.mark, foot_y))) best = t;
    });
    return best;
}

const WalkerContacts& StaticBoxShapes::collide(const phys::Capsule& cap, Vec3 origin, float foot_y, bool skip_low) {
    contacts_.count = 0;
    if (!finite3(origin)) return contacts_;
    const float r = std::max(cap.radius, 0.0f);
    const Vec3 a = origin + cap.center1;
    const Vec3 b = origin + cap.center2;
    const float reach = r + phys::kMoverSkin_m;
    for_each_near(walker_capsule_lo(a, b, reach), walker_capsule_hi(a, b, reach), [&](uint32_t, const Entry& e) {
        if (contacts_.count >= kWalkerMaxPlanes) return;
        if (skip_low && walker_passes_low_shape(e.mark, foot_y)) return;
        phys::CollisionPlane& p = contacts_.planes[contacts_.count];
        Vec3 point{};
        if (!phys::capsule_box_plane(e.box, a, b, r, p.plane.normal, p.plane.offset, point)) return;
        p.push_limit = 1000000.0f;
        p.push = 0.0f;
        p.clip_velocity = true;
        contacts_.point_y[contacts_.count] = point.y;
        ++contacts_.count;
    });
    sort_walker_contacts(contacts_);
    return contacts_;
}

// ------------------------------------------------------------ arena boxes

bool is_stood_in_tree_trunk(const ArenaBox& box, const std::vector<IslandObstacle>& obstacles) {
    if (box.kind != ArenaObstacleKind::TreeTrunk) return false;
    for (const IslandObstacle& o : obstacles) {
        if (o.is_rock != 0) continue;
        if (std::hypot(o.pos.x - box.center.x, o.pos.z - box.center.z) < kStoodInTrunkReach_m) return true;
    }
    return false;
}

std::vector<IslandObstacle> arena_island_obstacles(ArenaId arena, IslandBiome biome, uint64_t seed) {
    if (arena == ArenaId::GraveyardHub) return generate_island_obstacles(arena_box_detail::kHubIslandPropSeed, IslandBiome::HomeFjord);
    if (arena == ArenaId::BiomeIsland) {
        if (seed == 0) seed = static_cast<uint64_t>(biome) * 977u + 0x7E860001ull;
        return generate_island_obstacles(seed, biome);
    }
    return {};
}

}  // namespace tw
