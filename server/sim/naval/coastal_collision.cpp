// A ship against a coastal arena: the piers (three circles of the hull
// pushed out of boxes), the shore (four probes pushed down the slope), the
// sea arch over the mast, and the waterfall curtains.
#include "server/sim/naval/coastal_collision.h"

#include <cmath>

#include "server/sim/naval/naval_rules.h"
#include "shared/martial/sling_shot.h"
#include "shared/scene/arena_floor.h"
#include "shared/scene/sea_islands.h"
#include "shared/world/great_isle.h"
#include "shared/world/terrain_noise.h"

namespace tw {

namespace {

// Piers as axis-aligned boxes (centre x, z; half extents x, z).
struct CcPierBox {
    float x, z, hx, hz;
};
constexpr CcPierBox kCcHubPiers[3] = {{4.4f, 75.5f, 2.45f, 10.5f}, {18.65f, 75.0f, 1.5f, 9.5f},
                                      {-69.5f, 29.5f, 2.25f, 5.5f}};
constexpr CcPierBox kCcIslandPier{0.0f, 22.0f, 3.2f, 8.0f};
constexpr float kCcBiomePierBack_m = 1.0f;
constexpr float kCcBiomePierHalfX_m = 2.45f;
constexpr float kCcBiomePierHalfZ_m = 11.0f;
constexpr float kCcBowAhead_m = 4.6f;
constexpr float kCcBowR_m = 1.65f;
constexpr float kCcSternAstern_m = 4.4f;
constexpr float kCcSternR_m = 1.75f;
constexpr float kCcCentreR_m = 2.65f;
constexpr float kCcIdleSpeed = 0.2f;

// Shore probes and the push down the slope.
constexpr float kCcProbeBow = 0.76f;        // of the half length
constexpr float kCcProbeStern = 0.722f;
constexpr float kCcProbeSide = 0.88f;       // of the half beam
constexpr float kCcSlopeStep_m = 1.2f;
constexpr float kCcPushGain = 1.35f;
constexpr float kCcPushMin_m = 0.05f;
constexpr float kCcPushMax_m = 1.6f;
constexpr float kCcHubProbeLift_m = 2.0f;   // the hub's floors are asked for just above the waterline
// The plain coast of a small island: a plateau round (0, -6), sloping to the sea floor.
constexpr float kCcPlateau_m = 38.0f;
constexpr float kCcShelf_m = 46.0f;
constexpr float kCcPlateauY_m = 1.0f;
constexpr float kCcSeaFloorY_m = -4.5f;
constexpr float kCcSlopeRate = 0.125f;
constexpr float kCcCentreZ_m = -6.0f;
constexpr float kCcOpenZ_m = 26.5f;         // beyond this z and off the channel it is open water
constexpr float kCcChannelHalfX_m = 5.5f;

// The biome island's sea arch west of the dock, near z = 18.
constexpr float kCcArchZ_m = 18.0f;
constexpr float kCcArchEdge = -0.6f;        // × R: the arch's outer edge
constexpr float kCcArchInner = -0.94f;      // × R: its inner line
constexpr float kCcArchInnerSlack_m = 1.5f;
constexpr float kCcArchReach_m = 17.0f;
constexpr float kCcArchBandOuter_m = 8.0f;
constexpr float kCcArchBandInner_m = 4.65f;
constexpr float kCcArchFlankClear_m = 6.2f;
constexpr float kCcArchCrownClear_m = 13.5f;
constexpr float kCcArchFlankFrom_m = 9.2f;
constexpr float kCcArchStopLine_m = 2.0f;   // tall masts stop at -2 - 0.94 R
constexpr float kCcArchLowStop_m = 8.5f;
constexpr float kCcArchSteerBand_m = 4.4f;
constexpr float kCcArchSteerDead_m = 0.1f;
constexpr float kCcNoClearance = 1000.0f;
// The hub's arch.
constexpr Vec3 kCcHubArch{-118.0f, 0.0f, 34.0f};
constexpr Vec3 kCcHubArchAxis{1.0f, 0.0f, 0.0f};

// Pushes a circle of the hull (centre c) out of a box; moves the ship by the push.
void cc_push_circle_out_of_box(ShipState& ship, const Vec3& c, float r, const CcPierBox& b) {
    const float nx = clampf(c.x, b.x - b.hx, b.x + b.hx);
    const float nz = clampf(c.z, b.z - b.hz, b.z + b.hz);
    float px = 0.0f;
    float pz = 0.0f;
    if (nx == c.x && nz == c.z) {
        // Inside: out along x on the side of its offset.
        const float side = c.x >= b.x ? 1.0f : -1.0f;
        px = (b.x + side * (b.hx + r)) - c.x;
    } else {
        const float dx = c.x - nx;
        const float dz = c.z - nz;
        const float d = std::sqrt(dx * dx + dz * dz);
        if (!(d < r) || d <= 1e-6f) return;
        px = dx / d * (r - d);
        pz = dz / d * (r - d);
    }
    ship.pos.x += px;
    ship.pos.z += pz;
    const float pl = std::sqrt(px * px + pz * pz);
    if (pl <= 1e-6f) return;
    const float nxu = px / pl;
    const float nzu = pz / pl;
    const float into = ship.vel.x * nxu + ship.vel.z * nzu;
    if (into < 0.0f) {
        ship.vel.x -= into * nxu;
        ship.vel.z -= into * nzu;
    }
}

// 1. The piers of the arena.
void cc_piers(ShipState& ship, ArenaId arena, IslandBiome biome) {
    const CcPierBox* boxes = nullptr;
    size_t count = 0;
    CcPierBox biome_pier{};
    if (arena == ArenaId::GraveyardHub) {
        boxes = kCcHubPiers;
        count = 3;
    } else if (arena == ArenaId::BiomeIsland) {
        biome_pier = CcPierBox{0.0f, biome_island_dock_z(biome) - kCcBiomePierBack_m, kCcBiomePierHalfX_m, kCcBiomePierHalfZ_m};
        boxes = &biome_pier;
        count = 1;
    } else if (arena == ArenaId::GuildFortress || arena == ArenaId::PersonalIsland) {
        boxes = &kCcIslandPier;
        count = 1;
    }
    for (size_t k = 0; k < count; ++k) {
        const Vec3 f = naval::bow_of(ship.yaw);
        cc_push_circle_out_of_box(ship, ship.pos + f * kCcBowAhead_m, kCcBowR_m, boxes[k]);
        cc_push_circle_out_of_box(ship, ship.pos - f * kCcSternAstern_m, kCcSternR_m, boxes[k]);
        cc_push_circle_out_of_box(ship, ship.pos, kCcCentreR_m, boxes[k]);
    }
}

// The ground under (x, z) as the shore probes see it.
float cc_terrain(ArenaId arena, IslandBiome biome, uint64_t seed, float x, float z, float ship_y) {
    if (arena == ArenaId::BiomeIsland) return sample_island_height(seed, biome, x, z);
    if (arena == ArenaId::GraveyardHub) return support_floor_y(x, z, ship_y + kCcHubProbeLift_m, nullptr, true);
    if (z > kCcOpenZ_m && std::fabs(x) > kCcChannelHalfX_m) return kCcSeaFloorY_m;
    const float d = std::sqrt(x * x + (z - kCcCentreZ_m) * (z - kCcCentreZ_m));
    if (d <= kCcPlateau_m) return kCcPlateauY_m;
    if (d <= kCcShelf_m) return kCcSeaFloorY_m * kCcSlopeRate * (d - kCcPlateau_m);
    return kCcSeaFloorY_m;
}

// 2. Four probes round the hull; where the ground stands above the keel the
// ship slides down the slope and loses its speed up it.
void cc_shore(ShipState& ship, ArenaId arena, IslandBiome biome, uint64_t seed) {
    const ShipHullSpec& spec = ship_hull_spec(ship.hull_class);
    const float keel = ship.pos.y + spec.keel_depth;
    const Vec3 f = naval::bow_of(ship.yaw);
    const Vec3 side{cos_f(ship.yaw), 0.0f, -sin_f(ship.yaw)};
    const Vec3 probes[4] = {f * (kCcProbeBow * spec.half_length), f * (-kCcProbeStern * spec.half_length),
                            side * (kCcProbeSide * spec.half_width), side * (-kCcProbeSide * spec.half_width)};
    for (const Vec3& off : probes) {
        const float x = ship.pos.x + off.x;
        const float z = ship.pos.z + off.z;
        const float ground = cc_terrain(arena, biome, seed, x, z, ship.pos.y);
        if (!(ground > keel)) continue;
        const float gx = cc_terrain(arena, biome, seed, x + kCcSlopeStep_m, z, ship.pos.y) -
                         cc_terrain(arena, biome, seed, x - kCcSlopeStep_m, z, ship.pos.y);
        const float gz = cc_terrain(arena, biome, seed, x, z + kCcSlopeStep_m, ship.pos.y) -
                         cc_terrain(arena, biome, seed, x, z - kCcSlopeStep_m, ship.pos.y);
        const float gl = std::sqrt(gx * gx + gz * gz);
        // Flat ground gives no way down: push back from the probe toward the hull.
        const float ux = gl > 1e-6f ? gx / gl : off.x / std::max(length(off), 1e-6f);
        const float uz = gl > 1e-6f ? gz / gl : off.z / std::max(length(off), 1e-6f);
        const float push = clampf((ground - keel) * kCcPushGain, kCcPushMin_m, kCcPushMax_m);
        ship.pos.x -= ux * push;
        ship.pos.z -= uz * push;
        const float up = ship.vel.x * ux + ship.vel.z * uz;
        if (up > 0.0f) {
            ship.vel.x -= up * ux;
            ship.vel.z -= up * uz;
        }
    }
}

// 3. The biome island's sea arch: a tall mast stops at its inner line, a
// short one at its outer flank or is steered under the crown.
void cc_biome_arch(ShipState& ship, IslandBiome biome) {
    const ShipHullSpec& spec = ship_hull_spec(ship.hull_class);
    const float R = island_biome_config(biome).radius;
    const Vec3 back{sin_f(ship.yaw), 0.0f, cos_f(ship.yaw)};
    const Vec3 m = ship.pos + back * spec.mast_z;
    const float e = m.z - kCcArchZ_m;
    const float top = ship.pos.y + spec.mast_height;
    const float g = kCcArchEdge * R;
    const float k = std::sqrt((m.x - g) * (m.x - g) + e * e);
    const float inner = -kCcArchInnerSlack_m + kCcArchInner * R;
    float clearance = kCcArchCrownClear_m;
    if (m.x >= inner && m.x <= g) {
        if (std::fabs(e) > kCcArchBandOuter_m && k > kCcArchReach_m) {
            clearance = kCcNoClearance;
        } else if ((std::fabs(e) > kCcArchBandInner_m && std::fabs(e) <= kCcArchBandOuter_m) ||
                   (k <= kCcArchReach_m && m.x > g + kCcArchFlankFrom_m)) {
            clearance = kCcArchFlankClear_m;
        }
    } else if (k > kCcArchReach_m) {
        clearance = kCcNoClearance;
    } else if (m.x > g + kCcArchFlankFrom_m) {
        clearance = kCcArchFlankClear_m;
    }
    if (top <= clearance) return;
    if (spec.mast_height > kCcArchCrownClear_m) {
        const float stop = -kCcArchStopLine_m + kCcArchInner * R;
        if (m.x > stop) {
            ship.pos.x -= m.x - stop;
            if (ship.vel.x > 0.0f) ship.vel.x = 0.0f;
        }
        return;
    }
    if (m.x > g + kCcArchLowStop_m) {
        ship.pos.x -= m.x - (g + kCcArchLowStop_m);
        if (ship.vel.x > 0.0f) ship.vel.x = 0.0f;
    } else if (std::fabs(e) > kCcArchSteerDead_m) {
        const float want = e > 0.0f ? kCcArchSteerBand_m : -kCcArchSteerBand_m;
        ship.pos.z += want - e;
        if ((e > 0.0f && ship.vel.z > 0.0f) || (e < 0.0f && ship.vel.z < 0.0f)) ship.vel.z = 0.0f;
    }
}

}  // namespace

float biome_island_dock_z(IslandBiome biome) { return island_biome_config(biome).trail_end_z; }

void collide_ship_with_coastal_island(ShipState& ship, ArenaId arena, IslandBiome biome, uint64_t seed) {
    if (naval::is_sinking(ship)) return;
    const float h = std::sqrt(ship.vel.x * ship.vel.x + ship.vel.z * ship.vel.z);
    if ((ship.flags & shipf::kFlagAnchored) != 0 && ship.helmsman_id == 0 && h < kCcIdleSpeed) return;
    cc_piers(ship, arena, biome);
    cc_shore(ship, arena, biome, seed);
    if (arena == ArenaId::GraveyardHub) {
        const ShipHullSpec& spec = ship_hull_spec(ship.hull_class);
        evaluate_ship_arch_clearance(ship, kCcHubArch, kCcHubArchAxis, 30.0f, 13.0f, 7.2f, 16.5f, 6.4f,
                                     spec.mast_height);
    } else if (arena == ArenaId::BiomeIsland && biome != IslandBiome::HomeFjord) {
        cc_biome_arch(ship, biome);
    }
}

// A hull stands in a curtain where the falling sheet meets the sea: the
// curtain's box at sea level, the same boxes that quench a blazing skull.
bool is_ship_in_any_waterfall_curtain(const ShipState& ship, ArenaId arena, IslandBiome biome, uint64_t /*seed*/) {
    return martial::is_point_under_waterfall_curtain(arena, biome, Vec3{ship.pos.x, 0.0f, ship.pos.z});
}

}  // namespace tw
