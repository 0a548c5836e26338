/*
 * Answers spatial questions about a finished layout: the floor under a point, the chamber around
 * it, stacked levels and the exit portal. Most queries are linear scans over the volumes or
 * chambers, with two footprint helpers shared between them: a rotated rectangle for flat volumes
 * and a sloped strip for ramps. The queries change nothing in the layout. It also moves layouts,
 * exports their boxes for collision and picks the default generator settings of an arena.
 */
#include "shared/collision/procgen_layout.h"

#include <cmath>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "shared/world/building_spec.h"
#include "shared/collision/building_support.h"
#include "shared/collision/whale_belly_mesh.h"
#include "shared/collision/tri_collider_grid.h"

namespace tw {

// These seven fields must sit at the same offsets in both structs. Reordering them, or inserting
// one ahead of them on one side only, stops the build here.
static_assert(offsetof(ProcgenVolume, center) == offsetof(ArenaBox, center));
static_assert(offsetof(ProcgenVolume, half_extents) == offsetof(ArenaBox, half_extents));
static_assert(offsetof(ProcgenVolume, color) == offsetof(ArenaBox, color));
static_assert(offsetof(ProcgenVolume, obstacle_kind) == offsetof(ArenaBox, kind));
static_assert(offsetof(ProcgenVolume, rotation) == offsetof(ArenaBox, rotation));
static_assert(offsetof(ProcgenVolume, box_walkable) == offsetof(ArenaBox, is_floor));
static_assert(offsetof(ProcgenVolume, box_ramp) == offsetof(ArenaBox, no_collide));

ProcgenLayout::ProcgenLayout(ProcgenLayout&& o) noexcept { *this = std::move(o); }

// Scalars are copied and vectors are taken, so the source keeps its description and positions but
// ends with empty lists. Every field is named by hand: one added to the layout must be added here
// too, or a move will drop it. Without the self check, take would clear the object's own data.
ProcgenLayout& ProcgenLayout::operator=(ProcgenLayout&& o) noexcept {
    if (this == &o) return *this;
    desc = o.desc;
    spawn_pos = o.spawn_pos;
    spawn_yaw = o.spawn_yaw;
    exit_portal_pos = o.exit_portal_pos;
    boss_spawn_pos = o.boss_spawn_pos;
    void_floor_y = o.void_floor_y;
    // Release our vectors first, then take the source's and leave it empty.
    auto take = [](auto& dst, auto& src) {
        std::remove_reference_t<decltype(dst)>().swap(dst);
        dst.swap(src);
    };
    take(chambers, o.chambers);
    take(edges, o.edges);
    take(volumes, o.volumes);
    take(nav.nodes, o.nav.nodes);
    take(nav.edges, o.nav.edges);
    take(mob_spawn_points, o.mob_spawn_points);
    take(torch_points, o.torch_points);
    take(side_room_points, o.side_room_points);
    return *this;
}

// Levels are 4 apart: a floor at 1.9 is level 0, at 2.0 level 1 and at -2.0 level -1.
int8_t procgen_level_of_floor(float floor_y) {
    // std::round rounds halves away from zero, which is the rule here.
    return static_cast<int8_t>(std::round(floor_y / 4.0f));
}

// A world_seed of 0 means unset and selects a fixed seed. Arena values 5 to 8 give depth 1 to 4
// and palette 0 to 3, so value 7 yields depth 3 and palette 2, and each has its own fallback seed.
// They become a crypt unless KarstCavern is asked for. Other arenas ignore both world_seed and
// kind.
ProcgenDesc default_procgen_for_arena(ArenaId arena, uint64_t world_seed, ProcgenKind kind) {
    ProcgenDesc d{0, 1, 0, 0, 0, 0};
    const uint8_t a = static_cast<uint8_t>(arena);
    if (arena == ArenaId::WhaleBelly) {
        d.kind = static_cast<uint8_t>(ProcgenKind::WhaleBelly);
        d.depth = 4;
        d.palette = 3;
        d.seed = world_seed != 0 ? world_seed : 0x7E127E1DE4ull;
    } else if (a >= 5 && a <= 8) {
        d.kind = static_cast<uint8_t>(kind == ProcgenKind::KarstCavern ? ProcgenKind::KarstCavern
                                                                        : ProcgenKind::CryptDungeon);
        d.depth = static_cast<uint8_t>(a - 4);
        d.palette = static_cast<uint8_t>(a - 5);
        d.seed = world_seed != 0 ? world_seed
                                 : 0x7E700001ull + static_cast<uint64_t>(a - 5) * 0x9E3779B97F4A7C15ull;
    }
    return d;
}

namespace procgen_detail {

bool footprint_contains(const ProcgenVolume& v, float px, float pz, float margin) {
    // d turned by the inverse rotation: t = 2 (d x q), local = d + w t + t x q.
    const Vec3 d{px - v.center.x, 0.0f, pz - v.center.z};
    const Quat& q = v.rotation;
    const Vec3 qv{q.x, q.y, q.z};
    const Vec3 c = cross(d, qv);
    const Vec3 t{2.0f * c.x, 2.0f * c.y, 2.0f * c.z};
    const Vec3 tq = cross(t, qv);
    const float lx = (d.x + q.w * t.x) + tq.x;
    const float lz = (d.z + q.w * t.z) + tq.z;
    return std::fabs(lx) <= v.half_extents.x + margin && std::fabs(lz) <= v.half_extents.z + margin;
}

// Expects ramp_dir to be a horizontal unit vector pointing uphill. height is written only when the
// result is true.
bool ramp_height_at(const ProcgenVolume& v, float px, float pz, float margin, float& height) {
    const float ox = px - v.center.x;
    const float oz = pz - v.center.z;
    const float along = ox * v.ramp_dir.x + oz * v.ramp_dir.z;
    const float across = oz * v.ramp_dir.x - ox * v.ramp_dir.z;
    if (!(std::fabs(along) <= v.ramp_length / 2.0f + margin) || !(std::fabs(across) <= v.half_extents.x + margin)) {
        return false;
    }
    // t runs from 0 at the low end to 1 at the high end. For a length of 4 rising from 0 to 2,
    // along = 1 gives t = 0.75 and height 1.5. The clamp holds points in the margin at the end
    // heights, and the lower bound on the divisor prevents a division by zero.
    float t = (along + v.ramp_length / 2.0f) / std::fmax(v.ramp_length, 0.25f);
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    height = v.ramp_low_y + t * (v.ramp_high_y - v.ramp_low_y);
    return true;
}

}  // namespace procgen_detail

float ProcgenLayout::support_floor_y(float x, float y, float z,
                                     const std::vector<DestructibleBuildingNet>* buildings) const {
    // This kind takes its floor from the triangle mesh alone; volumes and buildings are not
    // consulted.
    if (desc.kind == static_cast<uint8_t>(ProcgenKind::WhaleBelly)) {
        float floor = kProcgenNoFloorY;
        const procgen::TriColliderGrid* grid = whale_belly_tri_collider();
        if (grid != nullptr && grid->sample_floor_and_ceiling(x, z, y, 0.72f, floor, nullptr, 0.52f)) return floor;
        return kProcgenNoFloorY;
    }
    float best = kProcgenNoFloorY;
    for (const ProcgenVolume& v : volumes) {
        if (!v.walkable) continue;
        float cand;
        if (v.is_ramp) {
            if (!procgen_detail::ramp_height_at(v, x, z, 0.25f, cand)) continue;
        } else {
            if (!procgen_detail::footprint_contains(v, x, z, 0.22f)) continue;
            cand = v.center.y + v.half_extents.y;
        }
        // The highest surface no more than 0.65 above y wins, which allows a step up but not a
        // jump to the storey above. At y = 1, among floors at 0, 1.5 and 1.7, the answer is 1.5.
        if (cand > best && cand <= y + 0.65f) best = cand;
    }
    if (buildings != nullptr) {
        const ArenaId arena = desc.kind == static_cast<uint8_t>(ProcgenKind::GuildFortress) ? ArenaId::GuildFortress
                                                                                           : ArenaId::PersonalIsland;
        for (const DestructibleBuildingNet& b : *buildings) {
            // The record's material byte 2 is the gone/underground state: never sampled.
            if (b.material == 2) continue;
            const Vec3 ext = bounded_building_half_extents(b);
            // This cheap square test comes first so that a full building spec is made only for
            // buildings near the point.
            const float r = std::fmax(ext.x, ext.z) + 4.5f;
            if (!(std::fabs(x - b.position.x) <= r) || !(std::fabs(z - b.position.z) <= r)) continue;
            const procgen::BuildingSpec spec =
                make_destructible_building_spec(b, arena, IslandBiome::HomeFjord, desc.seed, 0.0f);
            const float f = procgen::sample_building_support_floor_y(spec, x, y, z, nullptr);
            // Building floors may be up to 0.9 above y, but must beat the best so far by more than
            // 0.05, so a nearly level volume floor keeps its place.
            if (f <= y + 0.9f && f > best + 0.05f) best = f;
        }
    }
    return best;
}

// Boxes keep the order of the volumes. With the gate bars left out, a box's index no longer
// matches its volume's after the first one skipped.
std::vector<ArenaBox> ProcgenLayout::static_boxes(bool leave_out_gate_bars) const {
    std::vector<ArenaBox> out;
    out.reserve(volumes.size());
    for (const ProcgenVolume& v : volumes) {
        if (leave_out_gate_bars && v.skip_when_open) continue;
        ArenaBox b;
        b.center = v.center;
        b.half_extents = v.half_extents;
        b.color = v.color;
        b.kind = v.obstacle_kind;
        b.rotation = v.rotation;
        b.is_floor = v.box_walkable;
        b.no_collide = v.box_ramp;
        out.push_back(b);
    }
    return out;
}

bool ProcgenLayout::is_in_exit_portal(const Vec3& p) const {
    const float h = hypot_f(p.x - exit_portal_pos.x, p.z - exit_portal_pos.z);
    return h <= 1.65f && std::fabs(p.y - exit_portal_pos.y) < 1.8f;
}

// Same height band as is_in_exit_portal with a wider radius, so a point inside the portal is also
// near it.
bool ProcgenLayout::is_near_exit_portal(const Vec3& p) const {
    const float h = hypot_f(p.x - exit_portal_pos.x, p.z - exit_portal_pos.z);
    return h <= 2.9f && std::fabs(p.y - exit_portal_pos.y) < 1.8f;
}

int ProcgenLayout::find_chamber_at(const Vec3& p) const {
    int best = -1;
    float best_score = 0.0f;
    for (size_t i = 0; i < chambers.size(); ++i) {
        const ChamberNode& c = chambers[i];
        const float dy = std::fabs(p.y - c.floor_y);
        const float dx = p.x - c.center.x;
        const float dz = p.z - c.center.z;
        if (!(dy <= 2.4f) || !(std::fabs(dx) <= c.half_extents.x + 1.4f) || !(std::fabs(dz) <= c.half_extents.z + 1.4f)) {
            continue;
        }
        // Height weighs against squared distance when chambers overlap. A point 2 above one floor
        // at that chamber's centre scores 8; another chamber level with it and 2.5 off centre
        // scores 6.25 and wins. Equal scores keep the earlier chamber.
        const float score = 4.0f * dy + dx * dx + dz * dz;
        if (best < 0 || score < best_score) {
            best = static_cast<int>(i);
            best_score = score;
        }
    }
    return best;
}

// Compares the highest and lowest flat tops under the point, not neighbouring ones, and leaves
// ramps out. Tops at 0, 1 and 2 satisfy a min_gap of 2.
bool ProcgenLayout::has_stacked_walkable_levels_at(float x, float z, float min_gap) const {
    int count = 0;
    float hi = 0.0f;
    float lo = 0.0f;
    for (const ProcgenVolume& v : volumes) {
        if (!v.walkable || v.is_ramp) continue;
        if (!procgen_detail::footprint_contains(v, x, z, 0.0f)) continue;
        const float top = v.center.y + v.half_extents.y;
        if (count == 0) {
            hi = top;
            lo = top;
        } else {
            hi = std::fmax(hi, top);
            lo = std::fmin(lo, top);
        }
        ++count;
    }
    return count >= 2 && hi - lo >= min_gap;
}

bool ProcgenLayout::is_point_over_walkable(float x, float y, float z, float margin) const {
    for (const ProcgenVolume& v : volumes) {
        if (!v.walkable) continue;
        if (v.is_ramp) {
            float h;
            // h is set only when the ramp test succeeds, so that test must come first. The height
            // band is symmetric: a point slightly below the surface counts as well.
            if (procgen_detail::ramp_height_at(v, x, z, margin, h) && std::fabs(h - y) < 1.8f) return true;
        } else {
            const float top = v.center.y + v.half_extents.y;
            if (std::fabs(top - y) < 1.5f && procgen_detail::footprint_contains(v, x, z, margin)) return true;
        }
    }
    return false;
}

}  // namespace tw
