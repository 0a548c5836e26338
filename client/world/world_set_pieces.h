// The per-frame world geometry that no cache holds: the arena's own mesh
// for the frame (the open sea, a generated level, the courtyard), the ships
// of the arenas that have them, the climbable ladders near the player, the
// sea giants, and the ageing of cut kelp.
#pragma once

#include "client/mesh/sea/sunken_wreck_mesh.h"
#include "client/mesh/land/open_ocean.h"
#include "client/mesh/sea/ship_assembly.h"
#include "client/session/playout.h"
#include "client/session/reconcile.h"
#include "shared/scene/kelp_forest.h"
#include "shared/scene/ladders_doors.h"
#include "shared/scene/marine_fauna.h"
#include "shared/scene/bow_dolphins.h"
#include "shared/scene/reef_fauna.h"
#include "shared/scene/reef_fish.h"
#include "shared/protocol/world_snapshot.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tw {

struct ProcgenLayout;

// Cut kelp: the severed piece rises 1.45 m/s until it floats 0.15 m under
// the surface; a record older than 90 s is dropped (the stalk is whole).
constexpr float kKelpRiseRate_mps = 1.45f;
constexpr float kKelpFloatDepth_m = 0.15f;
constexpr float kKelpSeveredMidShare = 0.35f;
constexpr float kKelpRegrow_s = 90.0f;
constexpr float kMaxWorldStep_s = 0.05f;
// Ages every record by d (clamped to 0..0.05 s; nothing happens for 0).
void age_cut_kelp(procgen::CuttableKelpField& field, float d);

// The hub's two quintains: the arm angles the hub draws and the spin rates
// that struck shield blocks set (rad/s; the second quintain turns the other
// way). Each frame, with d the frame step clamped to 0..0.05 s: while a
// rate's magnitude is above 0.001 the angle turns by rate x d (wrapped into
// -pi..pi) and the rate falls by the factor max(1 - 2.4 d, 0); a smaller
// rate is 0.
constexpr int kQuintainCount = 2;
constexpr float kQuintainRestRate = 0.001f;
constexpr float kQuintainSpinDrag = 2.4f;
struct QuintainSpin {
    std::array<float, kQuintainCount> angle{};
    std::array<float, kQuintainCount> rate{};
};
void step_quintain_spin(QuintainSpin& q, float d);

// The hub's high ground (above 22 m and at z below -4): the harbour, its
// ships, wrecks and sea giants are not drawn from there.
constexpr float kHubHighGroundY_m = 22.0f;
constexpr float kHubHighGroundZ_m = -4.0f;
bool on_hub_high_ground(ArenaId arena, const Vec3& p);
// The arenas with ships are the session's (arena_has_ships, reconcile.h).

// The arenas whose region biome is the descriptor's palette modulo 5: the
// open ocean, the biome islands, the guild fortress and the personal islands.
constexpr int kRegionBiomeCount = 5;
bool island_biome_arena(ArenaId arena);

// A ladder is drawn when it is at least 0.45 m tall and its foot lies within
// 68 m of the reference point.
constexpr float kLadderMinHeight_m = 0.45f;
constexpr float kLadderDrawRange_m = 68.0f;
constexpr float kLadderWidthScale = 1.8f;
constexpr float kLadderMinWidth_m = 0.48f;
bool ladder_drawn(const LadderDef& ladder, const Vec3& reference);
// The metal style is the hub's high ground's (a foot above 20 m); every
// other ladder, a ship's too, is wooden.
constexpr float kHubMetalLadderFoot_m = 20.0f;
bool ladder_is_metal(ArenaId arena, const LadderDef& ladder);

// The ship the own warrior steers (standing on it at its helm), else 0.
uint64_t own_helm_ship(const std::vector<ShipState>& ships, const CombatantState* own);

// The arenas the frame draws through the dispatcher: the temple courtyard,
// the forest void, the hub, the two crypts, the dungeon rooms, and every
// other value as the hub's scene over that arena's own boxes (the legacy
// ruins, a generated level's arena before its layout arrives, a value no
// builder knows: the physics collides with the hub's boxes there). The biome
// island and the open ocean have passes of their own; a generated level with
// its layout is drawn by the level's builder before this is asked.
bool courtyard_arena(ArenaId arena);
// The arenas the dispatcher draws with the hub's builder: the hub itself
// and every value without a small builder of its own (the ruins, a
// generated level's arena before its layout, an unknown value). Their scene
// is far past the per-frame vertex capacity, so it comes from the static
// world mesh and the building mesh as the hub's does.
bool hub_scene_arena(ArenaId arena);
// A fixed arena through the dispatcher (add_arena_courtyard) under the
// pass's filter, the level flag lighting a dungeon room's portal; the filter
// returns to 0 afterwards. False, with nothing drawn, for any other arena.
bool add_arena_courtyard_for_pass(MeshBatch& b, ArenaId arena, float time_s, bool level_flag,
                                  const std::vector<ResourceNodeNet>& nodes);

// The altar's VR pairing tablet is drawn in the hub (not in a generated
// level there, nor over the island studio's preview, which takes the hub's
// place) while either VR mode is on.
bool pairing_tablet_drawn(ArenaId arena, bool in_generated_level, bool studio_preview, bool vr);

struct SetPieceInputs {
    ArenaId arena = ArenaId::GraveyardHub;
    IslandBiome biome{};
    uint64_t seed = 0;
    const ProcgenLayout* layout = nullptr;
    bool in_generated_level = false;
    bool gates_open = false;
    bool portal_unsealed = false;  // the last loot notice announced the dungeon cleared
    const std::vector<ShipState>* ships = nullptr;
    const WorldSnapshotMsg* drawn = nullptr;
    const WorldSnapshotMsg* previous = nullptr;  // the snapshot the drawn one is blended from
    float alpha = 1.0f;                          // its blend weight toward the drawn one
    OceanWindState wind;
    float time_s = 0.0f;
    Vec3 player;       // the own warrior's render (or predicted) position
    bool player_known = false;
    Vec3 camera;       // last frame's eye, the ladders' reference without a warrior
    uint64_t own_ship = 0;
    std::vector<ShipDrawnParts>* ship_parts = nullptr;  // tests: where each ship's parts were drawn
    bool kraken = true;                      // the roaming kraken drawn when the snapshot has it
    KrakenDrawnSpan* kraken_span = nullptr;  // tests: where its body and arms were drawn
    bool ocean_islands_in_buffer = false;  // the open ocean's islands are drawn from their own buffer
    SeaFloorKeep* sea_floor = nullptr;  // the last frames' coral and wrecks, copied where the same records come back
    std::array<float, kQuintainCount> quintain_yaw{};  // the hub's quintain arms, radians
};

// The mesh filter under which the real world builders keep what a pass of
// the cache pass mode needs: the static rebuild keeps static pieces, the
// building rebuild building bodies, the frame with both caches in use only
// dynamic pieces and with the building cache alone everything else.
MeshFilterMode filter_for_cache_pass(CachePassMode mode);
// The biome island (add_biome_island: ground, coast, lava strip, dock, sea
// cavern with its spring and river, settlement buildings, scatter, cave
// mouth and `nodes`) for the batch's island and pass; the filter returns to
// 0 afterwards.
void add_island_ground_for_pass(MeshBatch& batch, const std::vector<ResourceNodeNet>& nodes, float time_s);
// A generated level (add_procgen_dungeon) under the pass's filter; the filter
// returns to 0 afterwards.
void add_dungeon_for_pass(MeshBatch& batch, const SetPieceInputs& in);

// The hub's moving pieces from the snapshot pair, written into the batch
// before the hub is built. The lift is blended from the previous record to
// the drawn one by alpha (clamped to 0..1, 1 when not finite), rounded and
// clamped to 0..255; the rest come from the drawn record: the colosseum's
// water byte and wave setting, its decks slid open as far as its floor doors
// stand open, its north gate lowered while a match runs, and the tourney
// station's flag. Without a drawn snapshot every input is 0.
constexpr uint8_t kRegionTourneyStation = 0x02;  // the snapshot's region flags: tourney rules on the mid-hill
constexpr uint8_t kColosseumMatchRunning = 1;    // the colosseum record's match state while a match runs
void copy_hub_inputs(MeshBatch& batch, const WorldSnapshotMsg* previous, const WorldSnapshotMsg* drawn, float alpha);
// The hinged doors' inputs from the drawn snapshot: each of the first four
// doors' angle blended linearly from the previous snapshot's by `alpha`
// (clamped to 0..1; a non-finite alpha takes the drawn angle), the barred
// doors from the drawn snapshot's door flags; zeros without a snapshot.
void copy_door_inputs(MeshBatch& batch, const WorldSnapshotMsg* previous, const WorldSnapshotMsg* drawn, float alpha);
// The frame's door swing values: each of the first four doors' angle blended
// from the previous snapshot's by `alpha` as above (zeros without a drawn
// snapshot). The doors' mesh, their shadow stamps and the warriors' nudge
// all read these.
std::array<float, kSnapshotDoorCount> blend_door_swings(const WorldSnapshotMsg* previous, const WorldSnapshotMsg* drawn,
                                                        float alpha);
// The graveyard hub through the dispatcher with these resource nodes under
// the pass's filter, its port town drawing the batch's live buildings (the
// filter keeps their bodies for the building rebuild); the filter returns to
// 0 afterwards.
void add_graveyard_hub_for_pass(MeshBatch& batch, const std::vector<ResourceNodeNet>& nodes, float time_s);

// The snapshot's ships and flotsam, then its roaming kraken when it shows,
// each in a shadow range of its own.
void add_coastal_ships(MeshBatch& batch, const std::vector<ShipState>& ships, const std::vector<FlotsamCrateNet>& crates,
                       const SetPieceInputs& in);

// The open ocean's inputs from the frame's: the snapshot's pinned chart
// cell and sky beacon, its kraken and its elder whale when a snapshot is
// drawn (the kraken only while `kraken` is set).
OpenOceanInputs open_ocean_inputs(const std::vector<ShipState>& ships, const std::vector<FlotsamCrateNet>& crates,
                                  const SetPieceInputs& in);

// Step 4 of the world build: the arena's mesh for the frame and its ships.
void add_frame_world_mesh(MeshBatch& batch, const SetPieceInputs& in);
// Step 6: the sunken wrecks' biome and seed for the arena: the region biome
// and seed (biome x 977 + 0x7E860001 for seed 0) in the open ocean, the biome
// islands, the guild fortress and the personal islands; the home island's seed
// with biome 0; false where no wrecks lie.
bool sunken_wreck_params(ArenaId arena, IslandBiome region_biome, uint64_t region_seed, IslandBiome& biome,
                         uint64_t& seed);
// The wrecks near the warrior (skipped on the hub's high ground). Returns how many were drawn.
int add_sunken_wrecks(MeshBatch& batch, const SetPieceInputs& in);
// Step 6: the ladders near the player. Returns how many were drawn.
int add_world_ladders(MeshBatch& batch, const SetPieceInputs& in, std::vector<LadderDef>& scratch);

// The sea life of the sea-bearing arenas: the dolphins, manta rays and
// great whales near the camera (the whales also into `whales`, for their
// song), then the reef life and the uncommon reef fish. The hub from its
// high ground draws none.
struct MegafaunaInputs {
    ArenaId arena = ArenaId::GraveyardHub;
    IslandBiome biome{};
    uint64_t seed = 0;
    float time_s = 0.0f;
    Vec3 camera;
    const std::vector<ShipState>* ships = nullptr;
    const WorldSnapshotMsg* drawn = nullptr;
    GraphicsTier tier = GraphicsTier::High;
    bool vr = false;
    const std::vector<Vec3>* swimmers = nullptr;  // the frame's cached swimmers (may be null)
};
// The uncommon reef fish get a full mesh while the camera is below 14 m:
// species 1-4 within 38 m of it, at most 18, in list order. The camera
// itself counts as a swimmer below 1.2 m.
constexpr float kReefFishCameraCeiling_m = 14.0f;
constexpr float kReefFishCameraSwimmer_m = 1.2f;
constexpr float kDistinctReefFishRange_m = 38.0f;
constexpr int kMaxDistinctReefFish = 18;
constexpr float kDistinctReefFishBoundShare = 1.15f;
bool megafauna_drawn(ArenaId arena, const Vec3& camera);
struct MegafaunaScratch {
    std::vector<procgen::GreatWhaleInstance> whales;
    std::vector<procgen::MantaRayInstance> rays;
    std::vector<GpuVertex> verts;  // one creature's triangles, reused
    std::vector<procgen::ReefFishInstance> fish;
    std::vector<Vec3> fish_swimmers;
    std::vector<procgen::DolphinInstance> dolphins;
    std::vector<procgen::ReefBivalveInstance> bivalves;
    std::vector<procgen::ReefOctopusInstance> octopuses;
    std::vector<procgen::MedusaJellyInstance> jellies;
    std::vector<procgen::BenthicCrustaceanInstance> crustaceans;
    std::vector<procgen::SeahorseInstance> seahorses;
};
int add_marine_megafauna(MeshBatch& batch, const MegafaunaInputs& in, MegafaunaScratch& scratch);
// The uncommon reef fish near an underwater camera, each as its own cached
// range; biome and seed are the underwater site's. Returns the fish drawn.
int add_distinct_reef_fish(MeshBatch& batch, const MegafaunaInputs& in, IslandBiome biome, uint64_t seed,
                           MegafaunaScratch& scratch);
// The reef life near a camera below 28 m, each animal its own cached range:
// clams, octopuses and jellyfish, then (above tier Low, outside VR) crabs,
// shrimps and seahorses; the clams, octopuses and crustaceans react to the
// frame's swimmers and to the camera itself below 1.2 m. Returns the animals
// drawn.
int add_reef_life(MeshBatch& batch, const MegafaunaInputs& in, IslandBiome biome, uint64_t seed,
                  MegafaunaScratch& scratch);

}  // namespace tw
