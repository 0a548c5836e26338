#pragma once
// The client's prediction of its own warrior's movement: one fixed tick of
// 1/60 s that picks the regime of the tick (riding a steed, seated at a
// tavern table, on a ladder, on a ship deck or the studio's preview island,
// pulling out of the water onto a ledge, swimming, or on land) and runs the
// same shared rules that the server's mover runs for that warrior. What it
// keeps from one tick to the next lives in a record the caller owns.
#include <cmath>
#include <cstdint>
#include <vector>

#include "shared/character/arena_collision.h"
#include "shared/character/equipment.h"
#include "shared/character/walker_sweep.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/records.h"
#include "shared/protocol/snapshot_pets_viewer.h"
#include "shared/protocol/snapshot_props_ships.h"
#include "shared/protocol/structure_records.h"
#include "shared/base/ids.h"
#include "shared/base/math.h"
#include "shared/scene/ladders_doors.h"
#include "shared/scene/marine_fauna.h"
#include "shared/scene/sea_islands.h"

namespace tw {

struct ProcgenLayout;
struct LivingFloraSim;
struct StudioIslandPreviewState;

inline constexpr float kPredictDt = 1.0f / 60.0f;
inline constexpr uint64_t kHubSeed = 0x86B4AA00D00D0001ull;
// Open-ocean swimmers never leave this square (metres from the origin in x and z).
inline constexpr float kOceanSwimBoundM = 12000.0f;

// What the client knows of its session, its latest snapshot and its local
// modes, as the prediction reads it. The client frame fills it once per frame.
struct ClientLocomotionContext {
    // Session.
    bool pocket_crypt = false;              // the --pocket-crypt companion mode
    bool welcomed = false;                  // a server's welcome has arrived
    ArenaId welcome_arena = ArenaId::GraveyardHub;
    uint8_t welcome_biome = 0;              // announced biome byte; read modulo 5 on the biome island
    uint8_t offline_arena = 0;              // arena index before a welcome; clamped to 0..2
    uint64_t world_seed = 0;
    uint64_t ocean_seed = kDefaultOceanSeed;
    // Latest snapshot; the bytes are ignored until one has arrived.
    bool have_snapshot = false;
    uint32_t snapshot_tick = 0;
    uint8_t mausoleum_lift = 0;
    uint8_t mausoleum_lift_prev = 0;        // lift byte of the snapshot before
    uint8_t colosseum_pit = 0;
    uint8_t colosseum_flood = 0;
    // The region's passage flag (snapshot first flags byte, bit 0): the
    // generated level's gates are open and its gate bars do not collide.
    bool layout_gates_open = false;
    const std::vector<ShipState>* snapshot_ships = nullptr;               // may be null
    const std::vector<DestructibleBuildingNet>* buildings = nullptr;     // live buildings, may be null
    // Local state.
    const ProcgenLayout* layout = nullptr;  // the current generated level, null when none
    const LivingFloraSim* flora = nullptr;  // may be null
    const StudioIslandPreviewState* studio = nullptr;  // may be null; counts when active
    float studio_island_radius_m = 0.0f;    // the preview island's radius
    uint8_t graphics_tier = 0;
    bool vr_active = false;
};

// What the prediction carries from one tick to the next, owned by the caller
// (the client's world keeps one for its own warrior). The frame's tick and
// every replayed tick of a reconciliation step the same record.
struct ClientLocomotionState {
    // The sprint bit of the previous mounted tick. No one resets it: it only
    // shapes the first tick of a sprint press, and it is not the steed's (a
    // steed mounted next sees a held press as held).
    bool mount_sprint_latch = false;
    // Scratch lists refilled every tick; kept here so that a warm tick does
    // not allocate.
    std::vector<LadderDef> ladders;
    std::vector<procgen::GreatWhaleInstance> whales;
    ArenaCollisionCache collision;  // what the arena collision step remembers
    // The hub's static boxes for the walker sweep (built on first use), with
    // the tree trunks of the flora refilled every tick as their tail.
    StaticBoxShapes walker_boxes;
    bool walker_boxes_ready = false;
};

// The arena, biome and island flag the prediction works in.
struct PredictionArena {
    ArenaId arena = ArenaId::TempleCourtyard;
    IslandBiome biome = IslandBiome::HomeFjord;
    bool biome_island = false;
};
PredictionArena prediction_arena(const ClientLocomotionContext& ctx);

// One predicted tick (always 1/60 s). ships: the latest snapshot's ships, may
// be null. mount: the client's predicted record of the steed ridden, may be null.
void predict_step_self_locomotion(const ClientLocomotionContext& ctx, ClientLocomotionState& memory,
                                  const ReraTuning& tuning, CombatantState& state, float strafe, float forward,
                                  uint16_t buttons, float fauna_time, const std::vector<ShipState>* ships, const CombatantBag* bag,
                                  uint8_t ring_law, SkeletalMountNet* mount);

// The client's collision step of its own warrior; always steps 1/60 s.
void predict_collide_arena(const ClientLocomotionContext& ctx, ClientLocomotionState& memory, CombatantState& state,
                           float dt);

// True when the prediction moves the warrior on land with the walker sweep
// (the region mover's capsule sweep against the arena's static boxes): in
// the hub, out of a generated level, the studio preview and a ship deck.
bool predicts_with_walker_sweep(const ClientLocomotionContext& ctx, const CombatantState& state);

// The impact value a predicted landing hands to the landing rule for a fall
// height h (v^2 / 37). The server grades falls from its tracked peak height
// with its own table; see the note in the source.
float predicted_landing_impact(ArenaId arena, bool ring_play, float fall_height_m);

namespace prediction_detail {

inline constexpr float kMantleProbesM[5] = {0.65f, 0.95f, 1.25f, 1.55f, 1.85f};

struct MantleSpot {
    bool found = false;
    float x = 0.0f, z = 0.0f;  // the ledge point
    float floor_y = 0.0f;      // top of the ledge
    float dir_x = 0.0f, dir_z = 0.0f;  // direction of the pass that found it
};

// The ledge a swimmer at pos can pull itself onto: first along the stick,
// then along the facing, at 0.65 to 1.85 m. floor(x, z, ceiling&) answers the
// floor under a probe asked from 1.8 m above the water (ceiling starts at
// 1000); dry(x, y, z) says the landing spot is out of the water.
template <class Floor, class Dry>
MantleSpot find_water_edge_mantle(const Vec3& pos, float yaw, float strafe, float forward, float surface_y,
                                  Floor&& floor, Dry&& dry) {
    float sy, cy;
    sincos_f(yaw, sy, cy);
    const float wx = strafe * cy - forward * sy;
    const float wz = -strafe * sy - forward * cy;
    const float wl = std::sqrt(wx * wx + wz * wz);
    const float fx = -sy;
    const float fz = -cy;
    const float dirs[2][2] = {{wl > 0.12f ? wx / wl : fx, wl > 0.12f ? wz / wl : fz}, {fx, fz}};
    for (const auto& d : dirs) {
        for (const float r : kMantleProbesM) {
            const float px = pos.x + r * d[0];
            const float pz = pos.z + r * d[1];
            float c = 1000.0f;
            const float F = floor(px, pz, c);
            const float lip = F - surface_y;
            if (!(lip >= 0.18f && lip <= 1.65f && F - pos.y >= 0.32f && c - F >= 1.75f)) continue;
            if (!dry(px, F + 0.04f, pz)) continue;
            return MantleSpot{true, px, pz, F, d[0], d[1]};
        }
    }
    return MantleSpot{};
}

}  // namespace prediction_detail

}  // namespace tw
