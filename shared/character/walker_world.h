#pragma once
// What the walker meets besides the sweep: the static boxes a region's world
// holds for its arena or generated level, the live buildings' parts and the
// standing pillar barriers, the slowing fields and barrier tops, the lifts,
// the water current's seed and the great whales outside the harbour. The
// region's mover and the client's prediction both take these rules from here,
// so the two step a walker through the same world.
#include <cmath>
#include <cstdint>
#include <vector>

#include "shared/base/ids.h"
#include "shared/base/math.h"
#include "shared/character/swimming.h"
#include "shared/character/walker_sweep.h"
#include "shared/collision/arena_box.h"
#include "shared/collision/building_layout_cache.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/records.h"
#include "shared/protocol/snapshot_projectiles_fire.h"
#include "shared/protocol/structure_records.h"
#include "shared/scene/marine_fauna.h"

namespace tw {

struct ProcgenLayout;

// The harbour of the sea arenas: an ellipse around (68, 24) with half axes
// 24 by 14 m. The great whales never swim into it.
inline constexpr float kHarbourCentreX_m = 68.0f;
inline constexpr float kHarbourCentreZ_m = 24.0f;
inline constexpr float kHarbourHalfX_m = 24.0f;
inline constexpr float kHarbourHalfZ_m = 14.0f;
bool is_outside_harbour(const Vec3& pos);

// A quest site's sealed portcullis: a static box of these half extents at
// the site's portcullis point while the contraption holds it shut.
inline constexpr Vec3 kQuestPortcullisHalf_m{2.45f, 2.05f, 0.42f};

// The starter mine's seal on a fortress or a personal island: a static box
// while the island's starter mine still has charges (which no snapshot shows).
inline constexpr Vec3 kFortressMineSealCentre_m{11.5f, 6.1f, -11.85f};
inline constexpr Vec3 kIslandMineSealCentre_m{-11.0f, 5.4f, -8.35f};
inline constexpr Vec3 kMineSealHalf_m{2.5f, 2.15f, 0.45f};

// Temporary barriers by their variant byte.
inline constexpr uint8_t kBarrierStandable = 0;   // a pillar: a static box, its top a platform
inline constexpr uint8_t kBarrierWardSigil = 1;   // an ossuary ward sigil
inline constexpr uint8_t kBarrierSlowField = 2;   // a slowing field
inline constexpr uint8_t kBarrierMireField = 3;   // a stronger slowing field (not on the open ocean)
// A ward sigil shelters a body within its half extent x (horizontally) and this height.
inline constexpr float kWardSigilReachY_m = 2.4f;
bool is_in_ward_barrier(const TempBarrierNet& b, const Vec3& p);
// The factor a slowing field puts on the horizontal velocity of a body at p,
// or 1 when the barrier does not slow it.
float slowing_barrier_factor(const TempBarrierNet& b, const Vec3& p, bool open_ocean);
// No barrier top under a body.
inline constexpr float kNoBarrierTop_y = -100000.0f;
// The top of a standable barrier the body at p stands on or over (best when
// higher), else best.
float barrier_top_under(const TempBarrierNet& b, const Vec3& p, float best);

// The lift shafts: a body in one stands on the lift's floor (floor is set to
// it) and rides it when it stands on it or stood on it the tick before. True
// when it rides (the caller resets its fall peak to the lift).
bool ride_walker_lift(ArenaId arena, uint8_t lift, uint8_t lift_prev, CombatantState& state, float& floor);

// The seed of the island water current that carries a walker.
uint64_t water_current_seed(ArenaId arena, uint64_t region_seed);

// The great whales push a body under the sea outside the harbour out of their
// way (their clock the region tick / 60 in seconds, where the client draws
// them; the highest tier, no VR).
void collide_walker_with_whales(ArenaId arena, IslandBiome biome, uint64_t region_seed, float seconds,
                                const AquaticEnvSample& env, const std::vector<ShipState>* ships,
                                std::vector<procgen::GreatWhaleInstance>& whales, CombatantState& state);

// Graded fall table: impact and severity of a drop in metres (ungraded: the
// drop itself).
struct FallGrade {
    float impact = 0.0f;
    float severity = 0.0f;
};
FallGrade grade_fall(float drop_m, bool graded);

// The land mantle: a swimmer holding jump pulls itself onto a ledge found
// first along the stick, then along the facing, at these distances.
inline constexpr float kMantleProbes_m[5] = {0.65f, 0.95f, 1.25f, 1.55f, 1.85f};
// The ledge lies this far above the water, this far above the swimmer's
// feet at least, with this much head room.
inline constexpr float kMantleLipMin_m = 0.18f;
inline constexpr float kMantleLipMax_m = 1.65f;
inline constexpr float kMantleRiseMin_m = 0.32f;
inline constexpr float kMantleHeadRoom_m = 1.75f;
// The floor under a probe is asked from this far above the water; the
// landing spot is probed this far above the ledge.
inline constexpr float kMantleAskAbove_m = 1.8f;
inline constexpr float kMantleProbeLift_m = 0.06f;
// A landing spot the walls push aside by more than this is refused.
inline constexpr float kMantleMaxPush_m = 0.36f;
inline constexpr float kMantleStickDead = 0.12f;

struct WalkerMantleSpot {
    bool found = false;
    float x = 0.0f, z = 0.0f;          // the probe point
    float floor_y = 0.0f;              // top of the ledge
    float push_x = 0.0f, push_z = 0.0f;  // the walls' push at the landing spot
    float dir_x = 0.0f, dir_z = 0.0f;  // direction of the pass that found it
};

// The ledge a swimmer at pos can pull itself onto. floor(x, z, ceiling&)
// answers the floor under a probe asked from kMantleAskAbove_m over the
// water (ceiling starts at 1000); accept(x, floor_y, z, push_x&, push_z&)
// says the landing spot is dry and free, with the walls' push there.
template <class Floor, class Accept>
WalkerMantleSpot find_walker_mantle(const Vec3& pos, float yaw, float move_x, float move_z, float surface_y,
                                    Floor&& floor, Accept&& accept) {
    float sn, cs;
    sincos_f(yaw, sn, cs);
    const float ix = cs * move_x - sn * move_z;
    const float iz = -sn * move_x - cs * move_z;
    const float il = std::sqrt(ix * ix + iz * iz);
    const float fx = -sn;
    const float fz = -cs;
    const float dirs[2][2] = {{il > kMantleStickDead ? ix / il : fx, il > kMantleStickDead ? iz / il : fz}, {fx, fz}};
    for (const auto& u : dirs) {
        for (const float d : kMantleProbes_m) {
            const float px = pos.x + u[0] * d;
            const float pz = pos.z + u[1] * d;
            float ceil = 1000.0f;
            const float L = floor(px, pz, ceil);
            const float lip = L - surface_y;
            if (!(lip >= kMantleLipMin_m && lip <= kMantleLipMax_m && L - pos.y >= kMantleRiseMin_m &&
                  ceil - L >= kMantleHeadRoom_m))
                continue;
            float push_x = 0.0f;
            float push_z = 0.0f;
            if (!accept(px, L, pz, push_x, push_z)) continue;
            return WalkerMantleSpot{true, px, pz, L, push_x, push_z, u[0], u[1]};
        }
    }
    return WalkerMantleSpot{};
}

// The sea arenas whose walkers meet ship hulls.
bool is_walker_sea_arena(ArenaId arena);
// The arenas whose living flora stands as tree-trunk boxes (hub and biome
// island only without a generated level).
bool has_flora_trunks(ArenaId arena, bool layout_active);

// The static boxes a region builds its world from: the generated level's
// (its gate bars left out when gates_open) or the arena's, the personal
// island's perimeter slabs, less the tree-trunk boxes that a generated tree
// stands in for.
std::vector<ArenaBox> region_static_boxes(ArenaId arena, IslandBiome biome, uint64_t seed, const ProcgenLayout* layout,
                                          bool gates_open);

// The part boxes of a live building as the region gives them bodies: none
// for one gone underground; solved with the hub's own seed in the hub, else
// the region's, and the biome only on the biome island.
inline constexpr uint8_t kBuildingUndergroundMaterial = 2;  // never struck, never given bodies
const std::vector<procgen::BuildingColliderBox>& building_walker_parts(BuildingLayoutCache& cache,
                                                                       const DestructibleBuildingNet& b, ArenaId arena,
                                                                       IslandBiome biome, uint64_t region_seed);
// A building part's mark: walkable parts are slabs, ramps pass through.
WalkerShapeMark building_part_mark(const procgen::BuildingColliderBox& part);

}  // namespace tw
