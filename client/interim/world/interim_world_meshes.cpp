// Interim set pieces and records of the frame batch (see
// interim_world_builders.h): ships, the open sea, generated levels, ladders,
// traps, ropes, slicks, struts, grapples, sea giants, mounts and pets as
// plain lit boxes, beams and triangles until the sculpted kits arrive.
#include "client/interim/world/interim_world_builders.h"

#include "client/session/playout.h"
#include "client/world/camera_matrices.h"
#include "shared/base/hashing.h"
#include "shared/character/mount_rig.h"
#include "shared/character/pose_state_fields.h"
#include "shared/collision/landmark.h"
#include "shared/collision/procgen_layout.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/ship_fields.h"
#include "shared/scene/arena_floor.h"
#include "shared/scene/arena_stations.h"
#include "shared/scene/marine_fauna.h"
#include "shared/scene/ocean_floor.h"
#include "shared/scene/sea_islands.h"
#include "shared/world/ocean_waves.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

constexpr Vec3 kHullColour{0.34f, 0.22f, 0.13f};
constexpr Vec3 kOwnHullColour{0.40f, 0.27f, 0.15f};
constexpr Vec3 kDeckColour{0.52f, 0.40f, 0.26f};
constexpr Vec3 kMastColour{0.30f, 0.21f, 0.12f};
constexpr Vec3 kSailColour{0.86f, 0.81f, 0.68f};
constexpr Vec3 kCrateColour{0.55f, 0.40f, 0.22f};
constexpr Vec3 kSeaColour{0.06f, 0.22f, 0.32f};
constexpr Vec3 kSeaFloorColour{0.16f, 0.20f, 0.22f};
constexpr Vec3 kIslandColour{0.30f, 0.36f, 0.20f};
constexpr Vec3 kIronColour{0.34f, 0.34f, 0.36f};
constexpr Vec3 kBoulderColour{0.46f, 0.43f, 0.39f};
constexpr Vec3 kRopeColour{0.60f, 0.50f, 0.32f};
constexpr Vec3 kPayloadColour{0.42f, 0.30f, 0.18f};
constexpr Vec3 kPaleSlick{0.70f, 0.66f, 0.52f};
constexpr Vec3 kDarkSlick{0.08f, 0.07f, 0.06f};
constexpr Vec3 kBurningSlick{0.95f, 0.45f, 0.12f};
constexpr Vec3 kStrutColour{0.50f, 0.38f, 0.24f};
constexpr Vec3 kWhaleColour{0.20f, 0.24f, 0.29f};
constexpr Vec3 kMantaColour{0.16f, 0.18f, 0.22f};
constexpr Vec3 kKrakenColour{0.42f, 0.12f, 0.14f};
constexpr Vec3 kPetColours[kPetSpeciesCount] = {{0.20f, 0.18f, 0.16f}, {0.62f, 0.58f, 0.52f}, {0.40f, 0.32f, 0.26f},
                                                {0.80f, 0.76f, 0.64f}, {0.20f, 0.62f, 0.30f}, {0.10f, 0.10f, 0.12f}};
constexpr Vec3 kSackHalf{0.26f, 0.3f, 0.22f};
constexpr Vec3 kSackColour{0.52f, 0.42f, 0.26f};
constexpr Vec3 kLoadHalf{0.2f, 0.16f, 0.16f};
constexpr Vec3 kQuestMarkerColour{1.0f, 0.82f, 0.25f};
constexpr float kMastHalf_m = 0.13f;
constexpr float kSailDepth_m = 0.05f;
constexpr float kCrateHalf_m = 0.42f;
constexpr float kRopeHalf_m = 0.035f;
constexpr float kGrappleHalf_m = 0.018f;
// The open sea: cells of this size out to this half extent around the player.
constexpr float kOceanCell_m = 8.0f;
constexpr int kOceanCells = 40;
constexpr float kOceanFloorLow_m = -60.0f;

Transform ship_frame_of(uint64_t carrier, const std::vector<ShipState>& ships, bool& found) {
    for (const ShipState& s : ships)
        if (s.ship_id == carrier && carrier != 0) {
            found = true;
            return ship_world_transform(s);
        }
    found = false;
    return Transform{};
}

Vec3 carried_point(const Transform& t, bool on_ship, const Vec3& p) { return on_ship ? t.transform_point(p) : p; }

}  // namespace

void interim_beam(MeshBatch& b, const Vec3& from, const Vec3& to, float half, const Vec3& colour) {
    const Vec3 d = to - from;
    const float len = length(d);
    if (!(len > 1e-3f)) return;
    // The rotation taking +y onto the beam's direction.
    const Vec3 dir = d / len;
    const Vec3 axis = cross(Vec3{0.0f, 1.0f, 0.0f}, dir);
    const float s = length(axis);
    Quat q{};
    if (s > 1e-6f) q = Quat::from_axis_angle(axis / s, std::atan2(s, dir.y));
    else if (dir.y < 0.0f) q = Quat::from_axis_angle({1.0f, 0.0f, 0.0f}, kPi);
    interim_box(b, (from + to) * 0.5f, {half, 0.5f * len, half}, q, colour);
}

void interim_add_coastal_ships(MeshBatch& b, const std::vector<ShipState>& ships, const std::vector<FlotsamCrateNet>& crates,
                                  uint64_t own_ship, float time) {
    (void)time;
    for (const ShipState& s : ships) {
        const ShipHullSpec& spec = ship_hull_spec(s.hull_class);
        const Transform t = ship_world_transform(s);
        const float deck = spec.deck_height;
        const float keel = spec.keel_depth;
        const Vec3 hull_c = t.transform_point({0.0f, 0.5f * (deck + keel), 0.0f});
        interim_box(b, hull_c, {spec.half_width, 0.5f * (deck - keel), spec.half_length}, t.rot,
                s.ship_id == own_ship ? kOwnHullColour : kHullColour);
        // The bow narrows: a shorter, narrower block ahead of the hull.
        interim_box(b, t.transform_point({0.0f, 0.5f * (deck + keel) + 0.1f, -spec.half_length - 0.6f}),
                {0.55f * spec.half_width, 0.45f * (deck - keel), 0.6f}, t.rot, kHullColour);
        interim_box(b, t.transform_point({0.0f, deck + 0.03f, 0.0f}), {spec.half_width - 0.1f, 0.03f, spec.half_length - 0.1f},
                t.rot, kDeckColour);
        const Vec3 mast_foot{0.0f, deck, spec.mast_z};
        interim_box(b, t.transform_point(mast_foot + Vec3{0.0f, 0.5f * spec.mast_height, 0.0f}),
                {kMastHalf_m, 0.5f * spec.mast_height, kMastHalf_m}, t.rot, kMastColour);
        const bool furled = s.sail_state == shipf::kSailFurled || s.sail_state >= 4;
        if (!furled) {
            const float drop = (s.sail_state == shipf::kSailFull ? 0.62f : 0.36f) * spec.yard_height;
            interim_box(b, t.transform_point({0.0f, deck + spec.yard_height - 0.5f * drop, spec.mast_z - 0.15f}),
                    {spec.yard_half_span, 0.5f * drop, kSailDepth_m}, t.rot, kSailColour);
        }
        interim_box(b, t.transform_point({0.0f, deck + spec.yard_height, spec.mast_z}), {spec.yard_half_span, 0.06f, 0.06f},
                t.rot, kMastColour);
        interim_close_range(b, 0, 0);
    }
    for (const FlotsamCrateNet& c : crates) {
        const Quat q = Quat::from_axis_angle({0.0f, 1.0f, 0.0f}, c.yaw);
        interim_box(b, {c.pos.x, 0.1f, c.pos.z}, {kCrateHalf_m, kCrateHalf_m, kCrateHalf_m}, q, kCrateColour);
    }
    interim_close_range(b, 0, 0);
}

void interim_add_open_ocean(MeshBatch& b, InterimWorldCache& cache, const std::vector<ShipState>& ships, const std::vector<FlotsamCrateNet>& crates,
                               float time, const Vec3& player, const OceanWindState& wind, uint64_t seed,
                               uint64_t own_ship) {
    const float half = 0.5f * kOceanCell_m * static_cast<float>(kOceanCells);
    const Vec3 centre = std::isfinite(player.x) && std::isfinite(player.z) ? player : Vec3{};
    const int i0 = static_cast<int>(std::floor(std::clamp(centre.x - half, -1e6f, 1e6f) / kOceanCell_m));
    const int j0 = static_cast<int>(std::floor(std::clamp(centre.z - half, -1e6f, 1e6f) / kOceanCell_m));
    const int n = kOceanCells + 1;
    const auto corner = [&](int i, int j) {
        return Vec3{static_cast<float>(i0 + i) * kOceanCell_m, 0.0f, static_cast<float>(j0 + j) * kOceanCell_m};
    };
    // The floor and islands only change when the grid steps on.
    if (!cache.ocean_floor_valid || cache.ocean_floor_i != i0 || cache.ocean_floor_j != j0 || cache.ocean_floor_seed != seed) {
        cache.ocean_floor.assign(static_cast<size_t>(n * n), 0.0f);
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const Vec3 p = corner(i, j);
                // The isles' ground where it stands above the sea, else the sea floor.
                const float isle = arena_floor_height(ArenaId::OpenOcean, p.x, p.z);
                const float h = std::isfinite(isle) && isle > kSeaFloorClamp + 0.01f ? isle
                                                                                    : ocean_bathymetry_height(p.x, p.z, seed);
                cache.ocean_floor[static_cast<size_t>(j * n + i)] = std::isfinite(h) ? std::max(h, kOceanFloorLow_m) : kOceanFloorLow_m;
            }
        cache.ocean_floor_i = i0, cache.ocean_floor_j = j0, cache.ocean_floor_seed = seed;
        cache.ocean_floor_valid = true;
    }
    const auto floor_at = [&](int i, int j) { return cache.ocean_floor[static_cast<size_t>(j * n + i)]; };
    for (int j = 0; j < kOceanCells; ++j) {
        for (int i = 0; i < kOceanCells; ++i) {
            const int q[4][2] = {{i, j}, {i, j + 1}, {i + 1, j + 1}, {i + 1, j}};
            Vec3 p[4];
            for (int k = 0; k < 4; ++k) p[k] = corner(q[k][0], q[k][1]) + Vec3{0.0f, floor_at(q[k][0], q[k][1]), 0.0f};
            const Vec3 nrm = normalize_or_zero(cross(p[1] - p[0], p[3] - p[0]));
            const float top = std::max({p[0].y, p[1].y, p[2].y, p[3].y});
            const Vec3 c = top > 0.2f ? kIslandColour : kSeaFloorColour;
            b.push_tri(p[0], p[1], p[2], nrm, c, kInterimFlatMaterial);
            b.push_tri(p[0], p[2], p[3], nrm, c, kInterimFlatMaterial);
        }
        if ((j + 1) % 8 == 0) interim_close_range(b, 0, 1);
    }
    interim_close_range(b, 0, 1);
    // The wave surface, sampled at the corners each frame.
    for (int j = 0; j < kOceanCells; ++j) {
        for (int i = 0; i < kOceanCells; ++i) {
            const int q[4][2] = {{i, j}, {i, j + 1}, {i + 1, j + 1}, {i + 1, j}};
            Vec3 p[4], nr[4];
            bool above_land = true;
            for (int k = 0; k < 4; ++k) {
                const Vec3 c = corner(q[k][0], q[k][1]);
                const OceanWaveSample w = sample_ocean_wave(c.x, c.z, time, wind.dir, wind.strength);
                p[k] = c + w.displacement + Vec3{0.0f, w.height, 0.0f};
                nr[k] = w.normal;
                above_land = above_land && floor_at(q[k][0], q[k][1]) > 1.0f;
            }
            if (above_land) continue;
            const Vec3 sea[4] = {kSeaColour, kSeaColour, kSeaColour, kSeaColour};
            interim_corner_quad(b, p, nr, sea, kInterimFlatMaterial);
        }
        if ((j + 1) % 8 == 0) interim_close_range(b, 1, 1);
    }
    interim_close_range(b, 1, 1);
    interim_add_coastal_ships(b, ships, crates, own_ship, time);
}

void interim_add_trap(MeshBatch& b, const TrapNet& trap, float time) {
    const Vec3 p = trap.pos;
    const Quat q = Quat::from_axis_angle({0.0f, 1.0f, 0.0f}, trap.yaw);
    // A plate on the ground, its jaws raised while sprung (state above 0).
    interim_box(b, p + Vec3{0.0f, 0.04f, 0.0f}, {0.55f, 0.04f, 0.55f}, q, kIronColour);
    const float jaw = trap.state != 0 ? 0.28f : 0.08f;
    interim_box(b, p + q.rotate({0.45f, jaw, 0.0f}), {0.04f, jaw, 0.5f}, q, kIronColour);
    interim_box(b, p + q.rotate({-0.45f, jaw, 0.0f}), {0.04f, jaw, 0.5f}, q, kIronColour);
    // A trap's moving part (a rolling stone) where it has got to.
    if (trap.linked != 0)
        interim_box(b, trap.link_pos, {1.1f, 1.1f, 1.1f}, Quat::from_axis_angle({1.0f, 0.0f, 0.0f}, 2.0f * time), kBoulderColour);
    interim_close_range(b, 0, 0);
}

void interim_add_action_rope(MeshBatch& b, const ActionRopeNet& rope, const std::vector<ShipState>& ships, float time,
                                ArenaId arena, float floor_y) {
    (void)time, (void)arena;
    bool on_ship = false;
    const Transform t = ship_frame_of(rope.carrier_id, ships, on_ship);
    const Vec3 anchor = carried_point(t, on_ship, rope.anchor);
    const Vec3 payload = carried_point(t, on_ship, rope.payload);
    interim_beam(b, anchor, payload, kRopeHalf_m, kRopeColour);
    if (rope.kind == 0 && rope.carrier_id == 0) {
        // A tie-off: the slack runs from the payload to its cleat, and a post stands on the floor.
        const Vec3 tie = rope.tie_off;
        interim_beam(b, payload, tie, kRopeHalf_m, kRopeColour);
        if (floor_y > -900.0f && tie.y > floor_y) interim_beam(b, {tie.x, floor_y, tie.z}, tie + Vec3{0.0f, 0.2f, 0.0f}, 0.09f, kStrutColour);
    } else {
        const Vec3 h{std::clamp(rope.payload_half_extents.x, 0.05f, 3.0f), std::clamp(rope.payload_half_extents.y, 0.05f, 3.0f),
                     std::clamp(rope.payload_half_extents.z, 0.05f, 3.0f)};
        interim_box(b, payload, h, on_ship ? t.rot : Quat{}, kPayloadColour);
    }
    interim_close_range(b, 0, 0);
}

void interim_add_surface_slick(MeshBatch& b, const SurfaceSlickNet& slick, const std::vector<ShipState>& ships, float time) {
    bool on_ship = false;
    const Transform t = ship_frame_of(slick.carrier_id, ships, on_ship);
    const Vec3 c = carried_point(t, on_ship, slick.center) + Vec3{0.0f, 0.025f, 0.0f};
    const float r = std::clamp(slick.radius, 0.5f, 6.0f);
    const Vec3 colour = slick.ignited != 0 ? kBurningSlick * (0.85f + 0.15f * std::sin(9.0f * time))
                        : slick.kind == static_cast<uint8_t>(SlickKind::Dark) ? kDarkSlick
                                                                               : kPaleSlick;
    // A flat fan of eight triangles stretched along the spread direction.
    const Vec3 along = normalize_or_zero(Vec3{slick.spread_dir[0], 0.0f, slick.spread_dir[1]});
    const Vec3 a = length_sq(along) > 0.0f ? along : Vec3{1.0f, 0.0f, 0.0f};
    const Vec3 across{-a.z, 0.0f, a.x};
    constexpr int kFan = 8;
    for (int k = 0; k < kFan; ++k) {
        const float u0 = 2.0f * kPi * static_cast<float>(k) / kFan, u1 = 2.0f * kPi * static_cast<float>(k + 1) / kFan;
        const Vec3 p0 = c + (a * (1.25f * std::cos(u0)) + across * std::sin(u0)) * r;
        const Vec3 p1 = c + (a * (1.25f * std::cos(u1)) + across * std::sin(u1)) * r;
        const Vec3 up = on_ship ? t.rot.rotate({0.0f, 1.0f, 0.0f}) : Vec3{0.0f, 1.0f, 0.0f};
        b.push_tri(c, p1, p0, up, colour, kInterimFlatMaterial);
    }
    interim_close_range(b, 0, 1);
}

void interim_add_weak_strut(MeshBatch& b, const WeakStrutNet& strut) {
    if (strut.shattered != 0) {
        // Splinters lying where the post stood.
        interim_box(b, strut.position + Vec3{0.0f, 0.12f, 0.0f}, {0.5f, 0.12f, 0.3f},
                Quat::from_axis_angle({0.0f, 1.0f, 0.0f}, 0.6f), kStrutColour);
    } else {
        interim_box(b, strut.position + Vec3{0.0f, strut.post_half_extents.y, 0.0f}, strut.post_half_extents, Quat{},
                kStrutColour);
    }
    interim_box(b, strut.body_position, strut.deck_half_extents, Quat{}, kDeckColour);
    interim_close_range(b, 0, 0);
}

void interim_add_verlet_grapple(MeshBatch& b, const martial::VerletGrappleNet& grapple, const std::vector<ShipState>& ships) {
    (void)ships;  // the nodes travel in world metres
    if (grapple.phase == 0) return;
    for (int i = 1; i < kGrappleNodeCount; ++i)
        interim_beam(b, grapple.nodes[i - 1], grapple.nodes[i], kGrappleHalf_m, kRopeColour);
    interim_box(b, grapple.nodes[kGrappleNodeCount - 1], {0.09f, 0.09f, 0.09f}, Quat{}, kIronColour);
    interim_close_range(b, 0, 0);
}

void interim_add_great_whale(MeshBatch& b, const procgen::GreatWhaleInstance& w) {
    const float L = std::clamp(w.length, 4.0f, 40.0f);
    for (const procgen::marine_detail::WhaleHullPoint& h : procgen::marine_detail::kWhaleHull) {
        const Vec3 c = w.pos + w.rot.rotate({0.0f, 0.0f, h.axial * L});
        const float r = h.radius * L;
        interim_box(b, c, {r, 0.8f * r, 0.1f * L}, w.rot, kWhaleColour);
    }
    // The flukes.
    interim_box(b, w.pos + w.rot.rotate({0.0f, 0.0f, 0.47f * L}), {0.14f * L, 0.012f * L, 0.04f * L}, w.rot, kWhaleColour);
    interim_close_range(b, 0, 0);
}

void interim_add_manta_ray(MeshBatch& b, const procgen::MantaRayInstance& r) {
    const float s = std::clamp(r.span, 1.0f, 8.0f);
    const float flap = 0.12f * s * std::sin(r.flap_phase);
    const Vec3 c = r.pos;
    const Vec3 nose = c + r.rot.rotate({0.0f, 0.0f, -0.35f * s});
    const Vec3 tail = c + r.rot.rotate({0.0f, 0.0f, 0.3f * s});
    const Vec3 left = c + r.rot.rotate({-0.5f * s, flap, 0.05f * s});
    const Vec3 right = c + r.rot.rotate({0.5f * s, flap, 0.05f * s});
    const Vec3 up = r.rot.rotate({0.0f, 1.0f, 0.0f});
    b.push_tri(nose, left, tail, up, kMantaColour, kInterimFlatMaterial);
    b.push_tri(nose, tail, right, up, kMantaColour, kInterimFlatMaterial);
    b.push_tri(nose, tail, left, up * -1.0f, kMantaColour, kInterimFlatMaterial);
    b.push_tri(nose, right, tail, up * -1.0f, kMantaColour, kInterimFlatMaterial);
    interim_close_range(b, 0, 0);
}

void interim_add_kraken(MeshBatch& b, const RoamingKrakenNet& k) {
    if (k.visible == 0) return;
    const Vec3 body = k.position + Vec3{0.0f, k.depth, 0.0f};
    const Quat q = Quat::from_axis_angle({0.0f, 1.0f, 0.0f}, k.heading);
    interim_box(b, body, {3.2f, 2.6f, 4.2f}, q, kKrakenColour);
    for (const KrakenTentacleNet& t : k.tentacles) {
        if (t.joints == 0) continue;
        const float half = 0.45f * static_cast<float>(std::min<int>(t.joints, 8)) / 8.0f + 0.12f;
        interim_beam(b, body, t.tip, half, kKrakenColour);
    }
    interim_close_range(b, 0, 0);
}

void interim_add_pet_roamer(MeshBatch& b, const GroundPetRoamerNet& pet, const Vec3& p, float heading) {
    const Vec3 colour = kPetColours[pet.species < kPetSpeciesCount ? pet.species : 0];
    const Quat q = Quat::from_axis_angle({0.0f, 1.0f, 0.0f}, heading);
    interim_box(b, p + Vec3{0.0f, 0.16f, 0.0f}, {0.12f, 0.1f, 0.22f}, q, colour);
    interim_box(b, p + Vec3{0.0f, 0.26f, 0.0f} + q.rotate({0.0f, 0.0f, -0.24f}), {0.08f, 0.08f, 0.09f}, q, colour);
    interim_close_range(b, 0, 0);
}

void interim_add_flock_bird(MeshBatch& b, const Vec3& p, float heading, float flap, float half_span, const Vec3& colour) {
    const Vec3 fwd{-std::sin(heading), 0.0f, -std::cos(heading)};
    const Vec3 side{std::cos(heading), 0.0f, -std::sin(heading)};
    const Vec3 lift{0.0f, half_span * 0.6f * std::sin(flap), 0.0f};
    const Vec3 nose = p + fwd * (0.5f * half_span), tail = p - fwd * (0.5f * half_span);
    b.push_tri(nose, tail, p - side * half_span + lift, {0.0f, 1.0f, 0.0f}, colour, kInterimFlatMaterial);
    b.push_tri(nose, p + side * half_span + lift, tail, {0.0f, 1.0f, 0.0f}, colour, kInterimFlatMaterial);
}

void interim_add_sculpted_sack(MeshBatch& b, const Transform& at) {
    interim_box(b, at.pos + at.rot.rotate({0.0f, kSackHalf.y, 0.0f}), kSackHalf, at.rot, kSackColour);
}

void interim_add_quest_markers(MeshBatch& b, const Vec3& marker_a, const Vec3& marker_b, uint32_t goal_id, float clock) {
    if (goal_id == 0) return;
    for (const Vec3& m : {marker_a, marker_b}) {
        if (length_sq(m) <= 0.0f || !std::isfinite(length_sq(m))) continue;
        const Vec3 top = m + Vec3{0.0f, 2.2f + 0.15f * std::sin(2.0f * clock), 0.0f};
        interim_box(b, top, {0.16f, 0.16f, 0.16f}, Quat::from_axis_angle({0.0f, 1.0f, 0.0f}, 1.4f * clock), kQuestMarkerColour);
        interim_beam(b, m, top, 0.02f, kQuestMarkerColour);
    }
    interim_close_range(b, 0, 0);
}

namespace {

constexpr float kWreckRingInner_m = 60.0f;
constexpr float kWreckRingOuter_m = 260.0f;
constexpr Vec3 kWreckHullColour{0.22f, 0.17f, 0.12f};
constexpr Vec3 kWreckRibColour{0.30f, 0.25f, 0.18f};

uint64_t wreck_hash(uint64_t x) { return detail::splitmix64_mix(x); }

float wreck_unit(uint64_t h) { return static_cast<float>(h >> 40) / static_cast<float>(1ull << 24); }

void place_sunken_wrecks(InterimWorldCache::SunkenWreckPlacement& p, ArenaId arena, IslandBiome biome, uint64_t seed) {
    p.valid = true;
    p.arena = arena;
    p.biome = biome;
    p.seed = seed;
    p.wrecks.clear();
    for (int i = 0; i < kInterimWreckCandidates && static_cast<int>(p.wrecks.size()) < kInterimMaxWrecks; ++i) {
        const uint64_t h = wreck_hash(seed ^ wreck_hash(static_cast<uint64_t>(i) + 0x5EA5EA5Eull));
        const float a = wreck_unit(h) * 6.2831853f;
        const float r = kWreckRingInner_m + (kWreckRingOuter_m - kWreckRingInner_m) * wreck_unit(wreck_hash(h));
        const float x = r * std::sin(a), z = r * std::cos(a);
        const float floor = ocean_bathymetry_height(arena, biome, seed, x, 0.0f, z, nullptr, nullptr);
        if (!std::isfinite(floor) || floor > kInterimWreckMinDepth_m) continue;
        const float list = (wreck_unit(wreck_hash(h + 1)) - 0.5f) * 0.8f;
        p.wrecks.push_back({{x, floor, z}, wreck_unit(wreck_hash(h + 2)) * 6.2831853f, list});
    }
}

}  // namespace

int append_sunken_wrecks_to_mesh(MeshBatch& batch, InterimWorldCache& cache, ArenaId arena, IslandBiome biome, uint64_t seed,
                                 const Vec3& reference) {
    InterimWorldCache::SunkenWreckPlacement& p = cache.sunken_wrecks;
    if (!p.valid || p.arena != arena || p.biome != biome || p.seed != seed) place_sunken_wrecks(p, arena, biome, seed);
    int drawn = 0;
    for (const InterimWorldCache::SunkenWreck& w : p.wrecks) {
        const float dx = w.pos.x - reference.x, dz = w.pos.z - reference.z;
        if (!(dx * dx + dz * dz <= kInterimWreckDrawRange_m * kInterimWreckDrawRange_m)) continue;
        const Quat rot = Quat::from_axis_angle({0.0f, 1.0f, 0.0f}, w.yaw) * Quat::from_axis_angle({0.0f, 0.0f, 1.0f}, w.list);
        interim_box(batch, w.pos + rot.rotate(Vec3{0.0f, 0.9f, 0.0f}), {1.6f, 0.9f, 6.5f}, rot, kWreckHullColour);
        for (float z : {-3.5f, 0.0f, 3.5f})
            interim_box(batch, w.pos + rot.rotate(Vec3{0.0f, 2.2f, z}), {1.7f, 0.12f, 0.15f}, rot, kWreckRibColour);
        interim_close_range(batch, 0, 0);
        ++drawn;
    }
    return drawn;
}

}  // namespace tw
