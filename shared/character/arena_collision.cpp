/*
 * Advances one character by a time step and keeps it on floors, under ceilings and outside walls
 * in the arena it occupies. predict_arena_collision_ext integrates the velocity, adds water
 * current and lift motion, settles the body on a floor or ship deck, applies the ceiling and then
 * calls arena_walls, which selects the obstacles for that arena. The hub and the islands finish
 * with another terrain check, because wall pushes can move the body over higher ground. Obstacles
 * edit the position in place, one after another, so each sees the result of those before it and
 * their order affects the outcome. Scatter boxes and building layouts come through a cache that
 * the caller owns.
 */
#include "shared/character/arena_collision.h"

#include <algorithm>
#include <cmath>

#include "shared/protocol/combatant_fields.h"
#include "shared/scene/water_column.h"
#include "shared/scene/ground_queries.h"
#include "shared/character/locomotion_world.h"
#include "shared/character/pose_state_fields.h"
#include "shared/scene/ship_decks.h"
#include "shared/scene/support_floor.h"
#include "shared/collision/arena_static_boxes.h"
#include "shared/collision/building_layout.h"
#include "shared/world/building_spec.h"
#include "shared/collision/colosseum.h"
#include "shared/collision/hub_landmarks.h"
#include "shared/ecology/flora_plant_state.h"
#include "shared/ecology/living_flora.h"
#include "shared/scene/arena_floor.h"
#include "shared/world/graveyard_cavern.h"
#include "shared/scene/ground_queries.h"
#include "shared/world/great_isle.h"
#include "shared/world/spline.h"
#include "shared/world/terrain_noise.h"

namespace tw {

namespace arena_collision_detail {

// Treats the body as a point and moves it along the ray from the centre out to the rim, so r must
// already include any body clearance. With centre (0, 0) and r = 0.9, the point (0.3, 0.4) lies at
// 0.5 and moves to (0.54, 0.72). A point within 1 mm of the centre has no usable direction and
// stays where it is.
void push_out_of_circle(float& x, float& z, float cx, float cz, float r) {
    const float dx = x - cx;
    const float dz = z - cz;
    const float d2 = dx * dx + dz * dz;
    if (d2 > 1e-6f && d2 < r * r) {
        const float d = std::sqrt(d2);
        x = cx + dx / d * r;
        z = cz + dz / d * r;
    }
}

// Pushes a point out of an axis-aligned box, grown by pad on all sides, through the nearest face.
// Callers pass kBodyRadius for bare half sizes and 0 for sizes used as they stand.
void push_out_of_box(float& x, float& z, float bx, float bz, float hx, float hz, float pad) {
    const float gx = std::fabs(x - bx);
    const float gz = std::fabs(z - bz);
    const float ex = hx + pad;
    const float ez = hz + pad;
    // Negated so that a NaN coordinate also leaves here, unchanged.
    if (!(gx < ex && gz < ez)) return;
    // Compares the depth left to each face. With half sizes 1, pad 0.34 and an offset of (1.2,
    // 0.5), the depths are 0.14 and 0.84, so the point leaves along x at 1.34. A tie goes to z.
    if (ex - gx < ez - gz) {
        x = x >= bx ? bx + ex : bx - ex;
    } else {
        z = z >= bz ? bz + ez : bz - ez;
    }
}

}  // namespace arena_collision_detail

namespace {

using arena_collision_detail::push_out_of_box;
using arena_collision_detail::push_out_of_circle;

constexpr float kBodyRadius = 0.34f;
constexpr float kBodyHeight = 1.75f;
constexpr float kGridStepHeight = 0.44f;
constexpr float kWallMaxNormalY = 0.52f;
constexpr int kWallPasses = 2;
// Smallest gap kept between the feet and a ceiling, where the floor leaves room for it.
constexpr float kHeadClearance = 1.72f;

// r is the distance at which the body's centre stops: circles() adds no body radius, so a new
// entry must include it.
struct Circle {
    float x, z, r;
};
struct PadBox {
    float x, z, hx, hz;
};

bool grounded(const CombatantState& s) { return (cf::status_flags(s) & cf::kStatusGrounded) != 0; }
// Sets one bit and keeps the rest of the byte, which also holds the crouch and crawl flags.
void set_grounded(CombatantState& s) { cf::status_flags(s) = static_cast<uint8_t>(cf::status_flags(s) | cf::kStatusGrounded); }
void clear_grounded(CombatantState& s) {
    cf::status_flags(s) = static_cast<uint8_t>(cf::status_flags(s) & ~cf::kStatusGrounded);
}

void circles(CombatantState& s, const Circle* c, size_t n) {
    for (size_t i = 0; i < n; ++i) push_out_of_circle(s.pos.x, s.pos.z, c[i].x, c[i].z, c[i].r);
}
template <size_t N>
void circles(CombatantState& s, const Circle (&c)[N]) {
    circles(s, c, N);
}

// Every triangle grid goes through this call, so all of them use the same body size, step height,
// pass count and wall slope limit.
void grid_walls(CombatantState& s, const procgen::TriColliderGrid& g) {
    g.resolve_capsule_walls(s.pos, kBodyRadius, kBodyHeight, kGridStepHeight, kWallPasses, kWallMaxNormalY);
}

// Maps the lift byte linearly onto a height: 0 gives 34.0 and 255 gives 30.8.
float lift_height(uint8_t lift) { return 34.0f - 3.2f * static_cast<float>(lift) / 255.0f; }

// ----------------------------------------------------------- fixed rooms

constexpr Circle kCourtyardColumns[] = {{-5.2f, -5.2f, 0.9f}, {5.2f, -5.2f, 0.9f}, {-5.2f, 4.0f, 0.9f}, {5.2f, 4.0f, 0.9f}};
constexpr Circle kClosedDungeonColumns[] = {
    {-4.4f, -4.2f, 0.82f}, {-4.4f, 4.2f, 0.82f}, {4.4f, -4.2f, 0.82f}, {4.4f, 4.2f, 0.82f}};
constexpr Circle kWindDungeonColumns[] = {
    {-1.75f, -2.2f, 0.7f}, {1.75f, -2.2f, 0.7f}, {-1.75f, 2.2f, 0.7f}, {1.75f, 2.2f, 0.7f}};
constexpr Circle kPersonalCryptColumns[] = {
    {-3.6f, -2.4f, 0.76f}, {3.6f, -2.4f, 0.76f}, {-3.6f, 2.6f, 0.76f}, {3.6f, 2.6f, 0.76f}};
// Padded half sizes: the body radius is already in them.
constexpr PadBox kPersonalCryptFittings[] = {
    {-3.8f, -4.8f, 0.96f, 0.68f}, {-2.0f, -4.8f, 0.96f, 0.68f}, {3.6f, -4.8f, 0.96f, 0.68f},
    {-4.5f, 0.1f, 0.96f, 0.68f},  {-4.5f, 4.2f, 0.96f, 0.68f},  {3.9f, 4.2f, 0.89f, 0.72f}};

// A crypt room of half sizes X, Z whose door of half width W opens at +z
// into a passage that ends 1.35 m beyond the far wall.
void crypt_room(CombatantState& s, float X, float Z, float W) {
    const float r = kBodyRadius;
    s.pos.x = std::clamp(s.pos.x, r - X, X - r);
    s.pos.z = std::max(s.pos.z, r - Z);
    // Only a body whose full width fits the door may go past the far wall. For the 3 x 3 room with
    // W = 1.1 that means |x| below 0.76: elsewhere z stops at 2.66, in the doorway at 4.35.
    if (std::fabs(s.pos.x) >= W - r) {
        s.pos.z = std::min(s.pos.z, Z - r);
    } else {
        s.pos.z = std::min(s.pos.z, Z + 1.35f);
        // Past the wall line the passage's own sides take over from the room's.
        if (s.pos.z > Z) s.pos.x = std::clamp(s.pos.x, r - W, W - r);
    }
}

void clamp_xz(CombatantState& s, float lx, float lz) {
    // The limits apply to the body's centre; no radius is subtracted here.
    s.pos.x = std::clamp(s.pos.x, -lx, lx);
    s.pos.z = std::clamp(s.pos.z, -lz, lz);
}

// ------------------------------------------------- scatter and flora pass

void scatter_and_flora(ArenaCollisionCache& cache, CombatantState& s, ArenaId arena, IslandBiome biome,
                       uint64_t seed, const LivingFloraSim* flora, uint32_t flora_clock) {
    // Read once for all boxes, since the pushes change only x and z.
    const float feet = s.pos.y;
    // With living plants present, a trunk box may give way to the plant growing at the same spot.
    const bool plants_stand_in = flora != nullptr && !flora->plants.empty();
    for (const ScatterColliderBox& b : cached_arena_scatter_boxes(cache.scatter, arena, biome, seed)) {
        // The push is in plan only, so boxes wholly above the head or below the feet have to be
        // skipped first.
        if (feet + kBodyHeight < b.center.y - b.half_extents.y || feet > b.center.y + b.half_extents.y) continue;
        if (plants_stand_in && b.kind == ArenaObstacleKind::TreeTrunk) {
            bool replaced = false;
            for (const IslandObstacle& o : flora->obstacles) {
                // A rock near the trunk does not count as its plant.
                if (o.is_rock != 0) continue;
                const float dx = o.pos.x - b.center.x;
                const float dz = o.pos.z - b.center.z;
                // Squared distances save the root. An offset of (0.5, 0.5) gives 0.5 and matches
                // against 0.5625; (0.6, 0.5) gives 0.61 and does not.
                if (dx * dx + dz * dz <= 0.75f * 0.75f) {
                    replaced = true;
                    break;
                }
            }
            // Collision here is left to the plant loop below, so a plant that is not solid stops
            // blocking. A trunk without a matching obstacle keeps its box.
            if (replaced) continue;
        }
        push_out_of_box(s.pos.x, s.pos.z, b.center.x, b.center.z, b.half_extents.x, b.half_extents.z, kBodyRadius);
    }
    if (flora == nullptr) return;
    // Daughter plants collide by the same rules as the first list.
    for (const std::vector<FloraPlantSlot>* list : {&flora->plants, &flora->daughters}) {
        for (const FloraPlantSlot& slot : *list) {
            if (slot.alive != 1) continue;
            // Size and solidity are evaluated from the slot and the clock at the moment of use,
            // not stored in the slot.
            const FloraPlantState st =
                evaluate_flora_plant_state(slot, flora_clock, flora->fast_growth != 0, flora->time_scale);
            // The negated comparison also rejects a NaN radius.
            if (!st.solid || !(st.trunk_radius > 0.0f)) continue;
            const float base = slot.position.y;
            if (s.pos.y < base - kBodyHeight || s.pos.y > base + st.trunk_height) continue;
            // The trunk is handled as a square with the body radius already added, hence the pad
            // of 0: a trunk radius of 0.3 gives a half width of 0.64.
            const float h = st.trunk_radius + kBodyRadius;
            push_out_of_box(s.pos.x, s.pos.z, slot.position.x, slot.position.z, h, h, 0.0f);
        }
    }
}

// ------------------------------------------------------------- hub walls

constexpr Circle kMidHillPosts[] = {
    {9.7f, -2.3f, 0.66f}, {22.3f, -2.3f, 0.66f}, {9.7f, 10.3f, 0.66f}, {22.3f, 10.3f, 0.66f}};
constexpr Circle kMidHillArmorStand{28.0f, 1.8f, 0.82f};
constexpr Circle kMidHillTourneyBanner{24.6f, 5.8f, 0.58f};
constexpr Circle kGraveyardLighthouse{21.5f, 62.5f, 2.05f};
constexpr Circle kPortTownArmorStand{-16.2f, 54.2f, 0.82f};
constexpr Circle kPiratesCoveArmorStand{-52.4f, 43.5f, 0.82f};
// A ring of radius 7.5 around the second pit at (-59, 31.5).
constexpr Circle kPitRingPosts[] = {
    {-51.680771f, 33.136723f, 0.52f}, {-54.981861f, 37.832817f, 0.52f}, {-60.636723f, 38.819229f, 0.52f},
    {-65.332817f, 35.518139f, 0.52f}, {-66.319229f, 29.863277f, 0.52f}, {-63.018143f, 25.167185f, 0.52f},
    {-57.363281f, 24.180769f, 0.52f}, {-52.667183f, 27.481861f, 0.52f}};

// The boulder alcove beside the spiral tunnel and the direction from it back
// into the tunnel; fixed, so computed once.
struct SpiralAlcove {
    Vec3 pos;
    Vec3 out_dir;
};
const SpiralAlcove& spiral_alcove() {
    static const SpiralAlcove a = [] {
        SpiralAlcove r{};
        // The call returns the position and fills out_dir through the pointer.
        r.pos = procgen::spiral_boulder_alcove_world_pos(&r.out_dir);
        return r;
    }();
    return a;
}

// Holds a body inside the spiral tunnel, within 2.21 m to either side of the centre line, or
// within 2.01 m of the alcove's centre. All tests use the position on entry; only x and z are
// changed.
void spiral_tunnel(CombatantState& s) {
    const float x = s.pos.x;
    const float z = s.pos.z;
    const float y = s.pos.y;
    const procgen::CatmullRomSpline3D& sp = procgen::forest_spiral_tunnel_spline();
    const procgen::SplineProjection3D pr = sp.project_point_3d(s.pos, 0.08f);
    const float arc = pr.frame.s;
    const float lat = pr.lateral;
    const float sy = pr.frame.pos.y;
    const SpiralAlcove& alcove = spiral_alcove();
    // The alcove applies for arc lengths 68.15 to 72.85, near its own height, and only on the
    // negative lateral side, beyond 1.25 m.
    const bool alcove_span = std::fabs(arc - 70.5f) <= 2.35f && std::fabs(y - alcove.pos.y) <= 2.8f && lat < -1.25f;
    // Nothing below can move the body: skip the terrain lookup.
    if (!alcove_span && !(std::fabs(lat) > 2.21f)) return;
    const float terrain = starter_lattice_height(x, z);
    // Being more than 1.6 m under the surface tells a body in the alcove from one walking on the
    // ground above it.
    if (y < terrain - 1.6f && alcove_span) {
        const float dx = x - alcove.pos.x;
        const float dz = z - alcove.pos.z;
        const float d = std::sqrt(dx * dx + dz * dz);
        // Unlike push_out_of_circle this pulls the body inward, back to the rim. The rim stays
        // open toward out_dir: once the offset along it reaches 0.35, the body may leave for the
        // tunnel.
        if (d > 2.01f && dx * alcove.out_dir.x + dz * alcove.out_dir.z < 0.35f) {
            s.pos.x = alcove.pos.x + dx / d * 2.01f;
            s.pos.z = alcove.pos.z + dz / d * 2.01f;
        }
        // The tunnel limit below must not run here, since it would drag a body deep in the alcove
        // back to 2.21 m from the centre line.
        return;
    }
    // Over the first 6.5 m the depth test of the inside case may not hold yet, so the mouth is
    // recognised by a height limit above the centre line and by terrain lying above that line.
    const bool mouth = arc >= 0.0f && arc <= 6.5f && std::fabs(lat) < 3.05f && y < sy + 3.4f && terrain > sy + 0.1f;
    // Requires depth below the terrain as well as closeness to the centre line, so that bodies on
    // the surface above are left alone.
    const bool inside = arc >= 0.0f && arc <= sp.length - 0.35f && y < terrain - 1.6f && pr.dy >= -0.8f &&
                        pr.dy <= 4.7f && pr.plan_distance < 5.4f;
    if ((mouth || inside) && std::fabs(lat) > 2.21f) {
        // Signed correction along the frame's right vector: lat = 2.5 gives -0.29 and lat = -2.6
        // gives +0.39.
        const float move = (lat > 0.0f ? 2.21f : -2.21f) - lat;
        s.pos.x += pr.frame.right.x * move;
        s.pos.z += pr.frame.right.z * move;
    }
}

void hub_walls(ArenaCollisionCache& cache, CombatantState& s, const LivingFloraSim* flora, uint32_t flora_clock,
               uint64_t seed, const std::vector<DestructibleBuildingNet>* buildings) {
    // The hub has walkable places at several heights over one plan, so fixed obstacles are guarded
    // by a height band; this box acts between 30.4 and 37.6. Without the band it would also stop
    // bodies far above or below.
    if (std::fabs(s.pos.y - 34.0f) < 3.6f) push_out_of_box(s.pos.x, s.pos.z, -86.0f, -24.0f, 0.85f, 1.15f, kBodyRadius);
    grid_walls(s, procgen::hub_surface_landmarks().grid);
    // The cove grid is consulted only for low bodies in its corner of the map.
    if (s.pos.y < 23.0f && s.pos.x < -38.0f && s.pos.z > 15.0f) grid_walls(s, procgen::hub_cove_landmarks().grid);
    if (std::fabs(s.pos.y - 9.5f) < 2.5f) {
        circles(s, kMidHillPosts);
        push_out_of_box(s.pos.x, s.pos.z, 29.35f, -2.5f, 0.6f, 1.85f, kBodyRadius);
        circles(s, &kMidHillArmorStand, 1);
        push_out_of_box(s.pos.x, s.pos.z, 24.6f, 2.0f, 0.42f, 0.88f, kBodyRadius);
        circles(s, &kMidHillTourneyBanner, 1);
        push_out_of_box(s.pos.x, s.pos.z, 26.2f, 3.4f, 0.55f, 0.38f, kBodyRadius);
    }
    if (s.pos.y >= -3.1f) {
        // An ellipse around (68, 24) with half axes 39 and 27.2 decides whether the colosseum's
        // grid is queried at all. The point (107, 24) gives exactly 1 and still counts.
        const float ex = (s.pos.x - 68.0f) / 39.0f;
        const float ez = (s.pos.z - 24.0f) / 27.2f;
        if (ex * ex + ez * ez <= 1.0f) grid_walls(s, procgen::colosseum_tri_collider());
    }
    if (s.pos.y < 10.8f) circles(s, &kGraveyardLighthouse, 1);
    if (std::fabs(s.pos.y - 0.8f) < 2.2f) {
        push_out_of_box(s.pos.x, s.pos.z, -1.2f, 59.2f, 1.65f, 0.55f, kBodyRadius);
        push_out_of_box(s.pos.x, s.pos.z, 11.0f, 59.2f, 1.65f, 0.55f, kBodyRadius);
        circles(s, &kPortTownArmorStand, 1);
        push_out_of_box(s.pos.x, s.pos.z, -6.2f, 54.6f, 0.55f, 0.38f, kBodyRadius);
    }
    if (std::fabs(s.pos.y - 0.8f) < 2.4f) {
        circles(s, kPitRingPosts);
        push_out_of_box(s.pos.x, s.pos.z, -47.25f, 34.5f, 0.6f, 1.65f, kBodyRadius);
        circles(s, &kPiratesCoveArmorStand, 1);
        push_out_of_box(s.pos.x, s.pos.z, -47.2f, 41.6f, 0.55f, 0.38f, kBodyRadius);
    }
    // Runs after the fixed obstacles and before scatter, plants and live buildings, which
    // therefore act on the position the tunnel leaves.
    spiral_tunnel(s);
    scatter_and_flora(cache, s, ArenaId::GraveyardHub, IslandBiome::HomeFjord, seed, flora, flora_clock);
    if (buildings != nullptr && !buildings->empty()) {
        resolve_live_buildings_collision(cache.layouts, s, ArenaId::GraveyardHub, IslandBiome::HomeFjord, seed,
                                         *buildings);
    }
}

// ---------------------------------------------------- biome island walls

// The cave throat's mouth (x, floor height, z) at the trail head.
Vec3 island_throat_mouth(IslandBiome biome, uint64_t seed) {
    // Biomes whose number is a multiple of 5 have a fixed mouth. The others start at x = 0 on
    // their trail head, with the floor height sampled from the seeded terrain.
    if (static_cast<uint8_t>(biome) % 5 == 0) return Vec3{-6.0f, 13.6f, 38.0f};
    const float z0 = island_biome_config(biome).trail_start_z;
    return Vec3{0.0f, sample_island_height(seed, biome, 0.0f, z0), z0};
}

void island_walls(ArenaCollisionCache& cache, CombatantState& s, IslandBiome biome, uint64_t seed,
                  const LivingFloraSim* flora, uint32_t flora_clock,
                  const std::vector<DestructibleBuildingNet>* buildings) {
    const Vec3 mouth = island_throat_mouth(biome, seed);
    // Bodies more than 3.7 m above the mouth's floor are not held by the throat.
    if (s.pos.y <= mouth.y + 3.7f) {
        float along = 0.0f;
        float across = 0.0f;
        Vec3 off{};
        // The probe takes the mouth's height instead of the body's, so jumping does not alter the
        // projection.
        const Vec3 probe{s.pos.x, mouth.y, s.pos.z};
        if (project_dogleg_throat(mouth, probe, along, across, &off, 1.25f) && along >= 0.0f &&
            std::fabs(across) > 1.81f) {
            // off is the probe minus the throat's centre-line (floor) point.
            const float d = std::sqrt(off.x * off.x + off.z * off.z);
            // Guards the divisions below against an offset with no direction.
            if (d > 1e-5f) {
                // Subtracting the offset recovers the centre-line point; the body is then set 1.81
                // m from it on the same side. An offset of 2.5 m is thus shortened by 0.69 m.
                const float fx = s.pos.x - off.x;
                const float fz = s.pos.z - off.z;
                s.pos.x = fx + off.x / d * 1.81f;
                s.pos.z = fz + off.z / d * 1.81f;
            }
        }
    }
    scatter_and_flora(cache, s, ArenaId::BiomeIsland, biome, seed, flora, flora_clock);
    grid_walls(s, procgen::biome_island_dock_landmarks(biome).grid);
    if (buildings != nullptr && !buildings->empty()) {
        resolve_live_buildings_collision(cache.layouts, s, ArenaId::BiomeIsland, biome, seed, *buildings);
    }
}

// Returns false for arenas without walls (the step ends there).
bool arena_walls(ArenaCollisionCache& cache, ArenaId arena, IslandBiome biome, uint64_t seed, CombatantState& s,
                 const LivingFloraSim* flora, uint32_t flora_clock,
                 const std::vector<DestructibleBuildingNet>* buildings) {
    // Room limits come before columns and fittings in the cases that have them, so an obstacle's
    // push has the last word.
    switch (arena) {
        case ArenaId::TempleCourtyard:
            clamp_xz(s, 14.45f, 14.45f);
            circles(s, kCourtyardColumns);
            return true;
        case ArenaId::ForestVoid:
            // Eight equal circles at radius 9.4, 45 degrees apart, the first at 22.5 degrees.
            for (int k = 0; k < 8; ++k) {
                const float a = (22.5f + 45.0f * static_cast<float>(k)) * (kPi / 180.0f);
                push_out_of_circle(s.pos.x, s.pos.z, 9.4f * cos_f(a), 9.4f * sin_f(a), 0.55f);
            }
            // Twelve circles 30 degrees apart, turned by 0.18 radians; even ones stand at radius
            // 12.35 and odd ones at 13.35.
            for (int k = 0; k < 12; ++k) {
                const float a = kTwoPi * static_cast<float>(k) / 12.0f + 0.18f;
                const float r = (k % 2 == 0) ? 12.35f : 13.35f;
                push_out_of_circle(s.pos.x, s.pos.z, r * cos_f(a), r * sin_f(a), 0.92f);
            }
            scatter_and_flora(cache, s, arena, biome, seed, flora, flora_clock);
            return true;
        case ArenaId::GraveyardHub:
            hub_walls(cache, s, flora, flora_clock, seed, buildings);
            return true;
        case ArenaId::EmptyCryptCell:
            crypt_room(s, 3.0f, 3.0f, 1.1f);
            push_out_of_box(s.pos.x, s.pos.z, 1.25f, -1.1f, 0.96f, 1.49f, 0.0f);
            return true;
        case ArenaId::PersonalCrypt:
            crypt_room(s, 5.5f, 6.5f, 1.3f);
            circles(s, kPersonalCryptColumns);
            for (const PadBox& b : kPersonalCryptFittings) push_out_of_box(s.pos.x, s.pos.z, b.x, b.z, b.hx, b.hz, 0.0f);
            return true;
        case ArenaId::DungeonEarth:
        case ArenaId::DungeonFire:
        case ArenaId::DungeonAether:
            clamp_xz(s, 8.16f, 9.16f);
            circles(s, kClosedDungeonColumns);
            return true;
        case ArenaId::DungeonWind:
            clamp_xz(s, 8.16f, 9.16f);
            circles(s, kWindDungeonColumns);
            return true;
        case ArenaId::BiomeIsland:
            island_walls(cache, s, biome, seed, flora, flora_clock, buildings);
            return true;
        default:
            return false;
    }
}

}  // namespace

// Runs the whole step in place on state. The stage order matters: floors are looked up at the
// moved position, the ceiling respects the chosen floor, and walls come after the height is
// settled. Null flora, buildings or ships simply leave those obstacles out.
void predict_arena_collision_ext(ArenaCollisionCache& cache, ArenaId arena, IslandBiome biome, uint64_t seed,
                                 CombatantState& state, float dt, const LivingFloraSim* flora, uint32_t flora_clock,
                                 uint8_t mausoleum_lift, uint8_t mausoleum_lift_prev,
                                 const std::vector<DestructibleBuildingNet>* buildings, uint8_t colosseum_pit,
                                 uint8_t colosseum_flood, const std::vector<ShipState>* ships) {
    // Kept from before the step, because the lift below may set the flag and the floor snap needs
    // the earlier answer.
    const bool g0 = grounded(state);
    const bool hub = arena == ArenaId::GraveyardHub;
    const bool island = arena == ArenaId::BiomeIsland;
    Vec3& p = state.pos;
    Vec3& v = state.vel;

    // 1-3: integrate, drift, lift.
    p += v * dt;
    // The current acts only while ship_id is 0, and is sampled at the already integrated position.
    if ((hub || island) && cf::ship_id(state) == 0) {
        p += sample_unified_island_water_current(arena, biome, seed, p, 0) * dt;
    }
    // A rider is a body over the platform that was grounded or is within 0.5 m of the platform's
    // previous height, which is where the last step left it. Rising faster than 1.2 breaks
    // contact, so a jump can leave the lift.
    if (hub && std::fabs(p.x + 72.0f) <= 1.58f && std::fabs(p.z + 9.5f) <= 1.58f &&
        (g0 || std::fabs(p.y - lift_height(mausoleum_lift_prev)) <= 0.5f) && v.y <= 1.2f) {
        p.y = lift_height(mausoleum_lift);
        if (v.y < 0.0f) v.y = 0.0f;
        set_grounded(state);
    }

    // 4-8: floor, deck, terrain pop-up, grounding, ceiling.
    float c = 1000.0f;
    // The query can lower c from 1000, which stands for no ceiling; the later test treats only
    // values under 500 as real.
    const float t = arena_support_floor_y_raw_ext(arena, biome, seed, p.x, p.z, p.y, &c, mausoleum_lift, buildings,
                                                  colosseum_pit, colosseum_flood);
    float f = t;
    bool on_deck = false;
    if (ships != nullptr && !ships->empty()) {
        float deck = -100000.0f;
        // The deck query shares c, so it can supply the ceiling as well. A deck replaces the floor
        // only when it is higher.
        if (sample_ships_world_floor_and_ceiling(*ships, p.x, p.z, p.y, 0.72f, deck, &c, nullptr) && deck > t) {
            f = deck;
            on_deck = true;
        }
    }
    bool popped = false;
    // Lifts a body that ended below the heightmap, beyond the 0.65 m reach of the ordinary snap if
    // need be. One that is moving upward is lifted only when more than 0.05 m deep, so the start
    // of a jump is not cancelled.
    if (!on_deck && is_continuous_heightmap_terrain(arena, biome, p.x, p.z, p.y) && t > -9.0f &&
        p.y > -8.8f && p.y <= t && (v.y <= 0.0f || p.y < t - 0.05f)) {
        p.y = t;
        if (v.y < 0.0f) v.y = 0.0f;
        set_grounded(state);
        popped = true;
    }
    if (!popped) {
        // A body not moving upward snaps up from as much as 0.65 m below the floor. It snaps down,
        // by at most 0.26 m, only if it began the step grounded, which holds it to descending
        // ground. For a floor at 10, 9.4 always snaps, while 10.2 needs g0.
        if (v.y <= 0.0f && ((f - 0.65f <= p.y && p.y <= f) || (g0 && f < p.y && p.y <= f + 0.26f))) {
            p.y = f;
            v.y = 0.0f;
            set_grounded(state);
        } else if (p.y > f + 0.05f) {
            // Between the floor and 0.05 m above it, the flag keeps its value when no snap
            // occurred.
            clear_grounded(state);
        }
    }
    if (c < 500.0f && c < p.y + kHeadClearance) {
        // The floor wins where the gap is too low. With the floor at 10, a ceiling at 12 allows
        // feet up to 10.28, while one at 11.5 leaves them at 10.
        p.y = std::max(f, c - kHeadClearance);
        if (v.y > 0.0f) v.y = 0.0f;
    }

    // 9: walls.
    if (!arena_walls(cache, arena, biome, seed, state, flora, flora_clock, buildings)) return;

    // 10: final terrain pop-up.
    if ((hub || island) && is_continuous_heightmap_terrain(arena, biome, p.x, p.z, p.y)) {
        // Looked up again because the walls may have shifted x and z. No ceiling is requested, and
        // the colosseum values are passed only for the hub.
        const float d = arena_support_floor_y_raw_ext(arena, biome, seed, p.x, p.z, p.y, nullptr, mausoleum_lift,
                                                      buildings, hub ? colosseum_pit : 0, hub ? colosseum_flood : 0);
        // This pass only raises the body; one above the terrain keeps its height and its grounded
        // flag.
        if (d > -9.0f && p.y > -8.8f && d > p.y) {
            p.y = d;
            if (v.y < 0.0f) v.y = 0.0f;
            set_grounded(state);
        }
    }
}

// Pushes the body out of the walls of each building record and stops its head under walkable
// slabs. Sizes follow the body's scale and stance, unlike the fixed capsule used for the landmark
// grids.
void resolve_live_buildings_collision(BuildingLayoutCache& layouts, CombatantState& state, ArenaId arena,
                                      IslandBiome biome, uint64_t seed,
                                      const std::vector<DestructibleBuildingNet>& buildings) {
    if (buildings.empty()) return;
    const float scale = pose_fields::body_scale(state);
    // A scale of 0.1 or less, or NaN, counts as 1; the rest is limited to 0.8..2.8, so 0.5 becomes
    // 0.8.
    const float k = std::clamp(scale > 0.1f ? scale : 1.0f, 0.8f, 2.8f);
    const float rr = kBodyRadius * k;
    const uint8_t flags = cf::status_flags(state);
    // Crawling takes precedence when both stance bits are set.
    const float stature = (flags & cf::kStatusCrawling) != 0   ? 0.5f
                          : (flags & cf::kStatusCrouched) != 0 ? 1.15f
                                                               : 1.52f;
    Vec3& p = state.pos;
    // A standing body of scale 1 reaches 1.52 + 0.34 = 1.86 m above its feet.
    const float head = p.y + k * stature + rr;
    // Walls whose top is at or below this height do not block.
    const float knee = p.y + 0.42f * k;
    for (const DestructibleBuildingNet& b : buildings) {
        if (b.material == 2) continue;  // gone
        // A coarse range check ahead of the layout lookup; the larger half extent serves both
        // axes, whichever way the building faces.
        const Vec3 ext = bounded_building_half_extents(b);
        const float reach = std::max(ext.x, ext.z) + 10.5f;
        // Written so that a non-finite record position is skipped too.
        if (!(std::fabs(p.x - b.position.x) <= reach) || !(std::fabs(p.z - b.position.z) <= reach)) continue;
        if (p.y > b.position.y + 18.0f || head < b.position.y - 4.0f) continue;
        for (const procgen::BuildingColliderBox& box : cached_building_layout_boxes(layouts, b, arena, biome, seed)) {
            // Ramps take no part in wall or head collision.
            if (box.ramp != 0) continue;
            const float bottom = box.center.y - box.half.y;
            const float top = box.center.y + box.half.y;
            const Quat inv = box.rotation.conjugate();
            // The conjugate undoes a unit rotation, bringing the plan offset into the box's own
            // axes, where plain half sizes can be compared.
            Vec3 local = inv.rotate(Vec3{p.x - box.center.x, 0.0f, p.z - box.center.z});
            if (box.walkable != 0) {
                // A slab stops only a rising body whose feet are more than 0.35 m below its
                // underside, so someone stepping onto it is not pushed down. Half the body radius
                // is used here, which lets the body's edge overlap the rim.
                if (head > bottom && state.vel.y > 0.0f && p.y < bottom - 0.35f &&
                    std::fabs(local.x) < rr / 2.0f + box.half.x && std::fabs(local.z) < rr / 2.0f + box.half.z) {
                    // Lowers the body by the overlap, which brings the head level with the
                    // underside.
                    p.y -= head - bottom;
                    state.vel.y = 0.0f;
                }
                continue;
            }
            // Blocks only where the span from knee to head overlaps the wall's height.
            if (!(head > bottom && knee < top)) continue;
            const float ex = rr + box.half.x;
            const float ez = rr + box.half.z;
            const float gx = std::fabs(local.x);
            const float gz = std::fabs(local.z);
            if (!(gx < ex && gz < ez)) continue;
            // The same nearest-face rule as push_out_of_box, applied in the box's turned axes.
            if (ex - gx < ez - gz) {
                local.x = local.x >= 0.0f ? ex : -ex;
            } else {
                local.z = local.z >= 0.0f ? ez : -ez;
            }
            // Turns the corrected offset back to world axes; only x and z are taken, so a wall
            // does not change the height.
            const Vec3 w = box.rotation.rotate(local);
            p.x = box.center.x + w.x;
            p.z = box.center.z + w.z;
        }
    }
}

}  // namespace tw
