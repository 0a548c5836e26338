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
#include "shared/character/walker_world.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/records.h"
#include "shared/protocol/snapshot_pets_viewer.h"
#include "shared/protocol/snapshot_props_ships.h"
#include "shared/protocol/snapshot_ropes_crew.h"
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
    uint64_t region_seed = 0;               // the level descriptor's seed as the region keeps it (0 none)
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
    const std::vector<TempBarrierNet>* barriers = nullptr;               // temporary barriers, may be null
    const std::vector<WeakStrutNet>* weak_struts = nullptr;              // the snapshot's struts, may be null
    // The quest site's sealed portcullis, when the snapshot shows where it stands.
    bool portcullis_standing = false;
    Vec3 portcullis_point{};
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
    // The sprint bit of the previous mounted tick. Only a new region resets
    // it (with the rest of the prediction): it only shapes the first tick of
    // a sprint press, and it is not the steed's (a steed mounted next sees a
    // held press as held).
    bool mount_sprint_latch = false;
    // Scratch lists refilled every tick; kept here so that a warm tick does
    // not allocate.
    std::vector<LadderDef> ladders;
    std::vector<procgen::GreatWhaleInstance> whales;
    ArenaCollisionCache collision;  // what the arena collision step remembers
    // The static boxes of the arena or generated level and the live
    // buildings' parts for the walker sweep, rebuilt when the world they
    // come from changes; the tree trunks of the flora and the standing
    // pillar barriers are refilled every tick as their tail.
    StaticBoxShapes walker_boxes;
    bool walker_boxes_ready = false;
    struct WalkerWorldKey {
        ArenaId arena = ArenaId::TempleCourtyard;
        IslandBiome biome = IslandBiome::HomeFjord;
        uint64_t seed = 0;
        bool layout = false;
        ProcgenDesc layout_desc{};
        bool gates_open = false;
        bool operator==(const WalkerWorldKey&) const = default;
    } walker_key;
    std::vector<ArenaBox> walker_arena_boxes;               // the arena's or level's, as last built
    std::vector<DestructibleBuildingNet> walker_buildings;  // the buildings whose parts the boxes hold
    BuildingLayoutCache walker_building_layouts;
    // The highest the warrior has been since it last stood (the region's
    // fall peak): a landing's drop is this less the height it lands at. The
    // input history keeps it per input so that a replay starts from it.
    float fall_peak_y = 0.0f;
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
// No prediction while the warrior lies dead or downed: the server's state stands.
bool predicts_locomotion(const CombatantState& state);

void predict_step_self_locomotion(const ClientLocomotionContext& ctx, ClientLocomotionState& memory,
                                  const ReraTuning& tuning, CombatantState& state, float strafe, float forward,
                                  uint16_t buttons, float fauna_time, const std::vector<ShipState>* ships, const CombatantBag* bag,
                                  uint8_t ring_law, SkeletalMountNet* mount);

// The client's collision step of its own warrior; always steps 1/60 s.
void predict_collide_arena(const ClientLocomotionContext& ctx, ClientLocomotionState& memory, CombatantState& state,
                           float dt);

// True when the prediction moves the warrior with the region mover's walker
// step (its capsule sweep against the arena's or the generated level's static
// boxes): everywhere but the open ocean, the studio preview and a ship deck.
bool predicts_with_walker_sweep(const ClientLocomotionContext& ctx, const CombatantState& state);

// The impact value a predicted landing hands to the landing rule for a fall
// height h (v^2 / 37). The server grades falls from its tracked peak height
// with its own table; see the note in the source.
float predicted_landing_impact(ArenaId arena, bool ring_play, float fall_height_m);

}  // namespace tw
