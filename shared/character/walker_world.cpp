/*
 * Gives the mover and the prediction the walker's world rules as free functions that keep no state
 * of their own between calls. Barrier, lift and fall rules are plain arithmetic on the values
 * passed in, while the whale and building functions work through a list or cache the caller owns.
 * The ride and whale functions change the body in place; the others return a value for the caller
 * to apply. Static boxes come from the generated level when there is one, otherwise from the
 * arena's own builder, and are then adjusted for the arena. Both callers must pass the same seeds,
 * biome and lift bytes, or their worlds differ.
 */
#include "shared/character/walker_world.h"

#include <algorithm>
#include <cmath>

#include "shared/collision/arena_static_boxes.h"
#include "shared/collision/procgen_layout.h"
#include "shared/protocol/combatant_fields.h"

namespace tw {

namespace {

// Slowing fields: the factor on the horizontal velocity, and the height
// within which a body is inside the field.
constexpr float kSlowFieldFactor = 0.62f;
constexpr float kMireFieldFactor = 0.48f;
constexpr float kSlowFieldReachY_m = 1.25f;
// A barrier top holds a body this far beyond its sides and this far below it.
constexpr float kBarrierTopEdge_m = 0.28f;
constexpr float kBarrierTopBelow_m = 0.55f;

// The lifts: the personal crypt's shaft (rising from 0) and the hub's
// (sinking from 34 m), both travelling 3.2 m over the byte's 0..255.
constexpr float kLiftTravel_m = 3.2f;
constexpr float kCryptShaftHalf_m = 1.75f;
constexpr float kCryptShaftZ_m = 2.0f;
constexpr float kCryptShaftLowY_m = -0.6f;
constexpr float kCryptShaftHighY_m = 5.0f;
constexpr float kHubShaftX_m = -72.0f;
constexpr float kHubShaftZ_m = -9.5f;
constexpr float kHubShaftHalf_m = 1.58f;
constexpr float kHubLiftTop_y = 34.0f;
// A body rides a lift within this height of it, rising no faster than this.
constexpr float kLiftRideReach_m = 0.55f;
constexpr float kLiftRideAbove_m = 0.18f;
constexpr float kLiftRideMaxRise = 1.2f;

// The whales meet a body as a sphere of this radius.
constexpr float kWhaleBodyRadius_m = 0.45f;

// The personal island's four perimeter slabs: centre, half extents.
struct PerimeterBox {
    Vec3 center;
    Vec3 half;
};
// All four slabs have their top at y 0. The side pair covers x from 6.5 to 48.5 on either side,
// and the middle pair spans x -6.6 to 6.6, overlapping them by 0.1 m. The middle pair leaves z -26
// to -2 open between the sides.
constexpr PerimeterBox kPersonalIslandPerimeter[] = {
    {{-27.5f, -0.25f, 0.0f}, {21.0f, 0.25f, 48.0f}},
    {{27.5f, -0.25f, 0.0f}, {21.0f, 0.25f, 48.0f}},
    {{0.0f, -0.25f, 23.0f}, {6.6f, 0.25f, 25.0f}},
    {{0.0f, -0.25f, -37.0f}, {6.6f, 0.25f, 11.0f}},
};
constexpr Vec3 kPerimeterColor{0.24f, 0.3f, 0.2f};

float walker_lift_height(uint8_t level) { return static_cast<float>(level) / 255.0f * kLiftTravel_m; }

}  // namespace

// A point exactly on the ellipse counts as inside: at (92, 24) the sum is 1, which is not greater
// than 1. Height plays no part.
bool is_outside_harbour(const Vec3& pos) {
    const float ex = (pos.x - kHarbourCentreX_m) / kHarbourHalfX_m;
    const float ez = (pos.z - kHarbourCentreZ_m) / kHarbourHalfZ_m;
    return ex * ex + ez * ez > 1.0f;
}

// The reach is a circle whose radius is the x half extent; the z half extent is ignored.
bool is_in_ward_barrier(const TempBarrierNet& b, const Vec3& p) {
    return b.variant == kBarrierWardSigil && std::hypot(p.x - b.pos.x, p.z - b.pos.z) <= b.half_extents.x &&
           std::fabs(p.y - b.pos.y) <= kWardSigilReachY_m;
}

// The field is an upright box aligned to the axes, measured from the barrier's centre. Its height
// reach is the fixed 1.25 m both ways, not the barrier's own y half extent.
float slowing_barrier_factor(const TempBarrierNet& b, const Vec3& p, bool open_ocean) {
    const uint8_t v = b.variant;
    if (v != kBarrierSlowField && (open_ocean || v != kBarrierMireField)) return 1.0f;
    if (std::fabs(p.x - b.pos.x) <= b.half_extents.x && std::fabs(p.z - b.pos.z) <= b.half_extents.z &&
        std::fabs(p.y - b.pos.y) <= kSlowFieldReachY_m)
        return v == kBarrierMireField ? kMireFieldFactor : kSlowFieldFactor;
    return 1.0f;
}

// Meant to be folded over the barriers, passing each result on as the next best. With pos.y 1 and
// half height 1 the top is 2, so feet at 1.45 or higher find it. There is no upper limit, so a
// body far above gets the top too.
float barrier_top_under(const TempBarrierNet& b, const Vec3& p, float best) {
    if (b.variant != kBarrierStandable) return best;
    if (std::fabs(p.x - b.pos.x) <= kBarrierTopEdge_m + b.half_extents.x &&
        std::fabs(p.z - b.pos.z) <= kBarrierTopEdge_m + b.half_extents.z) {
        const float top = b.pos.y + b.half_extents.y;
        if (top > best && p.y >= top - kBarrierTopBelow_m) return top;
    }
    return best;
}

// The floor is written as soon as the body is inside a shaft, even when the function then returns
// false; outside a shaft, aboard a ship, mounted, or with both lift bytes 0, it is left untouched.
bool ride_walker_lift(ArenaId arena, uint8_t lift, uint8_t lift_prev, CombatantState& st, float& floor) {
    if ((lift == 0 && lift_prev == 0) || st.parent_ship_id != 0 || st.mount_id != 0) return false;
    float L = 0.0f;
    float Lp = 0.0f;
    // The crypt shaft is bounded in height as well, while the hub's test looks at x and z only.
    if (arena == ArenaId::PersonalCrypt && std::fabs(st.pos.x) <= kCryptShaftHalf_m &&
        std::fabs(st.pos.z - kCryptShaftZ_m) <= kCryptShaftHalf_m && st.pos.y >= kCryptShaftLowY_m &&
        st.pos.y <= kCryptShaftHighY_m) {
        L = walker_lift_height(lift);
        Lp = walker_lift_height(lift_prev);
    } else if (arena == ArenaId::GraveyardHub && std::fabs(st.pos.x - kHubShaftX_m) <= kHubShaftHalf_m &&
               std::fabs(st.pos.z - kHubShaftZ_m) <= kHubShaftHalf_m) {
        // The hub lift counts downward: byte 0 is 34 m and byte 255 is 30.8 m.
        L = kHubLiftTop_y - walker_lift_height(lift);
        Lp = kHubLiftTop_y - walker_lift_height(lift_prev);
    } else {
        return false;
    }
    floor = L;
    const bool grounded = (cf::status_flags(st) & cf::kStatusGrounded) != 0;
    // The first case compares the feet with the previous level, because a standing body is still
    // where the lift was a tick ago: with the lift going from 0 to 1 m, feet at 0 are carried up
    // although they are 1 m under the new level. The second catches a body arriving near the
    // current level, grounded or not.
    const bool rides = (grounded && std::fabs(st.pos.y - Lp) <= kLiftRideReach_m && st.vel.y <= kLiftRideMaxRise) ||
                       (st.pos.y >= L - kLiftRideReach_m && st.pos.y <= L + kLiftRideAbove_m &&
                        st.vel.y <= kLiftRideMaxRise);
    if (!rides) return false;
    st.pos.y = L;
    // Falling speed is dropped, but a rise of up to 1.2 is kept.
    st.vel.y = std::max(st.vel.y, 0.0f);
    cf::status_flags(st) |= cf::kStatusGrounded;
    return true;
}

uint64_t water_current_seed(ArenaId arena, uint64_t region_seed) {
    return arena == ArenaId::BiomeIsland && region_seed != 0 ? region_seed : kHubSeed;
}

// Graded drops up to 14 m have no impact and a severity capped at 5.5. A 23.5 m drop gives 9.5 /
// 19 * 5.15 + 2.55 = 5.125 for both, and 43 m gives 10 * 0.3 + 8.5 = 11.5.
FallGrade grade_fall(float drop_m, bool graded) {
    FallGrade g;
    if (!graded) {
        g.impact = g.severity = drop_m;
    } else if (drop_m <= 14.0f) {
        g.impact = 0.0f;
        g.severity = std::min(drop_m, 5.5f);
    } else if (drop_m < 33.0f) {
        g.impact = g.severity = (drop_m - 14.0f) / 19.0f * 5.15f + 2.55f;
    } else {
        g.impact = g.severity = (drop_m - 33.0f) * 0.3f + 8.5f;
    }
    return g;
}

bool is_walker_sea_arena(ArenaId a) {
    return a == ArenaId::GraveyardHub || a == ArenaId::BiomeIsland || a == ArenaId::GuildFortress ||
           a == ArenaId::PersonalIsland;
}

bool has_flora_trunks(ArenaId arena, bool layout_active) {
    return ((arena == ArenaId::GraveyardHub || arena == ArenaId::BiomeIsland) && !layout_active) ||
           arena == ArenaId::GuildFortress || arena == ArenaId::PersonalIsland;
}

// On the early return the whale list keeps whatever it held before, so it is current only after a
// call that passed these tests.
void collide_walker_with_whales(ArenaId arena, IslandBiome biome, uint64_t region_seed, float seconds,
                                const AquaticEnvSample& env, const std::vector<ShipState>* ships,
                                std::vector<procgen::GreatWhaleInstance>& whales, CombatantState& st) {
    if (!is_walker_sea_arena(arena) || st.parent_ship_id != 0 || env.submerged == 0 || !is_outside_harbour(st.pos))
        return;
    const uint64_t wseed = arena == ArenaId::BiomeIsland ? region_seed : kHubSeed;
    procgen::evaluate_great_whales(arena, biome, wseed, seconds, st.pos,
                                   GraphicsTier::Ultra, false, whales, nullptr, ships, false);
    if (!whales.empty()) procgen::collide_sphere_against_great_whales(st.pos, kWhaleBodyRadius_m, whales, &st.vel);
}

std::vector<ArenaBox> region_static_boxes(ArenaId arena, IslandBiome biome, uint64_t seed, const ProcgenLayout* layout,
                                          bool gates_open) {
    std::vector<ArenaBox> boxes;
    if (layout != nullptr) {
        boxes = layout->static_boxes(gates_open);
    } else if (arena != ArenaId::OpenOcean) {
        boxes = build_arena_static_boxes_ext(arena, biome, seed, false);
    }
    if (arena == ArenaId::PersonalIsland) {
        for (const PerimeterBox& p : kPersonalIslandPerimeter) {
            ArenaBox b;
            b.center = p.center;
            b.half_extents = p.half;
            b.color = kPerimeterColor;
            boxes.push_back(b);
        }
    }
    if ((arena == ArenaId::GraveyardHub || arena == ArenaId::BiomeIsland) && layout == nullptr) {
        const std::vector<IslandObstacle> obstacles = arena_island_obstacles(arena, biome, seed);
        // Runs only without a generated level, since the obstacles are the arena's own trees and
        // rocks.
        std::erase_if(boxes, [&](const ArenaBox& b) { return is_stood_in_tree_trunk(b, obstacles); });
    }
    return boxes;
}

const std::vector<procgen::BuildingColliderBox>& building_walker_parts(BuildingLayoutCache& cache,
                                                                       const DestructibleBuildingNet& b, ArenaId arena,
                                                                       IslandBiome biome, uint64_t region_seed) {
    // Static so that the returned reference to an empty list stays valid after the call.
    static const std::vector<procgen::BuildingColliderBox> kNone;
    if (b.material == kBuildingUndergroundMaterial) return kNone;
    const bool hub = arena == ArenaId::GraveyardHub;
    // The biome byte is wrapped into 0..4; other arenas use the zero biome, so their layouts do
    // not depend on the region's biome.
    const IslandBiome layout_biome =
        arena == ArenaId::BiomeIsland ? static_cast<IslandBiome>(static_cast<uint8_t>(biome) % 5) : IslandBiome{};
    return cached_building_layout_boxes(cache, b, arena, layout_biome, hub ? kHubSeed : region_seed);
}

WalkerShapeMark building_part_mark(const procgen::BuildingColliderBox& part) {
    // The part's walkable and ramp values go straight into kind and flags, which relies on 1
    // meaning walkable and bit 0 meaning pass-through.
    return WalkerShapeMark{part.walkable, part.ramp, part.center.y + part.half.y};
}

}  // namespace tw
