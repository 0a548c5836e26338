// Interim form of the frame's mesh batch until the mesh subsystems arrive:
// the world and the warriors as plain lit boxes. The hub and the islands are
// a height-field of the real terrain heights plus the arena's own static
// boxes (the colliders carry their render colours); a warrior is one box per
// bone of its evaluated skeleton pose plus its weapon. The real batch
// replaces this file with textured kits, sculpted bodies and armour.
#pragma once

#include "client/interim/world/interim_pocket_scene.h"
#include "client/render/masonry_stones.h"
#include "client/render/gpu_types.h"
#include "shared/base/ids.h"
#include "shared/base/math.h"
#include "shared/character/skeleton_pose.h"
#include "shared/collision/arena_box.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/snapshot_flora_creatures.h"
#include "shared/protocol/snapshot_pets_viewer.h"
#include "shared/protocol/snapshot_props_ships.h"
#include "shared/protocol/snapshot_ropes_crew.h"
#include "shared/protocol/snapshot_wildlife_traps.h"
#include "shared/protocol/structure_records.h"

#include <cstdint>
#include <vector>

namespace tw {

// What a build of the batch emits (the static caches set it; 0 emits all).
enum class CachePassMode : uint8_t {
    EmitAll = 0,
    BuildStaticScene = 1,
    StaticAndBuildingsCached = 2,
    BuildBuildings = 3,
    BuildingsCached = 4,
};

// The interim batch draws none of the rocks, cliffs and covers that the
// arenas' triangle colliders stand for, so the camera leaves them out too
// (it would be pulled in by things nobody sees).
constexpr bool kInterimDrawsTriangleColliders = false;

// The interim terrain: cells of this size out to this half extent.
constexpr float kInterimTerrainCell_m = 8.0f;
constexpr float kInterimTerrainHalf_m = 200.0f;
constexpr int kInterimTerrainChunkCells = 5;  // cells per side of one culled range

struct OceanWindState;
struct ProcgenLayout;
namespace procgen {
struct GreatWhaleInstance;
struct MantaRayInstance;
struct LandmarkMeshAsset;
}  // namespace procgen

class MeshBatch {
public:
    std::vector<GpuVertex> vertices;
    std::vector<ShadowDrawRange> shadow_ranges;
    // Settings the caches key on.
    bool high_detail = false;
    int tier = 2;
    int dynamic_capacity = 0;
    bool island_terrain = false;
    CachePassMode cache_pass_mode = CachePassMode::EmitAll;
    // The biome island the ground is built for (BiomeIsland only): its biome
    // and its seed (0: the biome's default).
    IslandBiome island_biome = IslandBiome::HomeFjord;
    uint64_t island_seed = 0;
    // The region's live destructible buildings (the drawn snapshot's, else
    // the latest received): in the hub, the biome islands, the guild
    // fortress and the personal islands the buildings are drawn from these
    // records, solved into their parts, not from the arena's fixed boxes.
    const std::vector<DestructibleBuildingNet>* live_buildings = nullptr;

    // The sunken wrecks placed for one (arena, biome, seed), kept across
    // frames (append_sunken_wrecks_to_mesh).
    struct SunkenWreck {
        Vec3 pos{};  // on the sea floor
        float yaw = 0.0f, list = 0.0f;
    };
    struct SunkenWreckPlacement {
        bool valid = false;
        ArenaId arena = ArenaId::TempleCourtyard;
        IslandBiome biome{};
        uint64_t seed = 0;
        std::vector<SunkenWreck> wrecks;
    } sunken_wrecks;

    void clear();
    // One box (rotation about its centre); flat colour, lit.
    void add_box(const Vec3& centre, const Vec3& half, const Quat& rot, const Vec3& colour);
    // One triangle with a zero normal (unlit by the sun's direction).
    void push_tri(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& colour);
    // One stone of the masonry bank: the variant picked by a hash of the
    // seed, scaled by the half extents (at least 0.1 mm), placed by the
    // transform; worn edges lighten, moss (capped at 1.5) greens upward
    // faces; the material band plus the cavity term in the fourth colour.
    void add_masonry_stone(procgen::MasonryStoneKind kind, const Transform& xf, const Vec3& half_extents,
                           const Vec3& tint, uint32_t variant_seed, float moss, float material_band);
    // Closes the vertices since the last flush into one culled range.
    void flush_shadow_range(uint8_t water, uint8_t no_point_or_sky);
    // Keeps the first n vertices (the open run restarts at n).
    void truncate_vertices(int n);
    // The arena's ground and fixed boxes, as the cache pass mode allows.
    void add_arena_courtyard(ArenaId arena);
    // The live buildings' solved parts (underground records skipped).
    // Returns how many buildings were drawn.
    int add_live_buildings(ArenaId arena);
    // A warrior: the visible bones of its pose and its weapon; skipped for
    // the local warrior in first person. A far warrior leaves out its jaw
    // and its lower limbs. A struck warrior's bones glow by its hit flash.
    void add_skeleton(const SkeletonPose& pose, const CombatantState& state, bool first_person, bool local,
                      bool far = false, float hit_flash = 0.0f);

    // The boxes, closed into culled ranges of 24.
    void add_boxes(const std::vector<ArenaBox>& boxes);
    // One lit triangle with its own normal and material value.
    void add_lit_tri(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& n, const Vec3& colour, float material);
    // A square beam from a to b with the given half thickness (nothing for a
    // segment shorter than 1 mm).
    void add_beam(const Vec3& a, const Vec3& b, float half, const Vec3& colour);

    // Interim set pieces and records (interim_world_meshes.cpp): boxes and
    // beams in place of the sculpted kits.
    // Each ship: hull, deck house, mast and (unless furled) its sail; the
    // flotsam crates at the sea surface.
    void add_coastal_ships(const std::vector<ShipState>& ships, const std::vector<FlotsamCrateNet>& crates,
                           uint64_t own_ship, float time);
    // The open sea around the player: the sea floor and islands (cached per
    // 8 m step of the centre) and the wave surface, then the ships.
    void add_open_ocean(const std::vector<ShipState>& ships, const std::vector<FlotsamCrateNet>& crates, float time,
                        const Vec3& player, const OceanWindState& wind, uint64_t seed, uint64_t own_ship);
    // A generated level: its volumes as boxes (gate bars left out while the
    // gates stand open); the whale belly's own triangles.
    void add_procgen_dungeon(const ProcgenLayout& layout, bool gates_open);
    void add_landmark_mesh(const procgen::LandmarkMeshAsset& asset);
    // Two rails and rungs every 0.3 m from bottom to top, facing the climber.
    void add_climbable_ladder(const Vec3& bottom, const Vec3& top, const Vec3& facing, float width, bool high);
    void add_trap(const TrapNet& trap, float time);
    void add_action_rope(const ActionRopeNet& rope, const std::vector<ShipState>& ships, float time, ArenaId arena,
                         float floor_y);
    void add_surface_slick(const SurfaceSlickNet& slick, const std::vector<ShipState>& ships, float time);
    void add_weak_strut(const WeakStrutNet& strut);
    void add_verlet_grapple(const martial::VerletGrappleNet& grapple, const std::vector<ShipState>& ships);
    void add_great_whale(const procgen::GreatWhaleInstance& whale);
    void add_manta_ray(const procgen::MantaRayInstance& ray);
    void add_kraken(const RoamingKrakenNet& kraken);
    // A skeletal mount: body, neck and head, and four legs from the rig.
    void add_skeletal_mount(const SkeletalMountNet& mount, ArenaId arena, IslandBiome biome, uint64_t seed);
    void add_pet_roamer(const GroundPetRoamerNet& pet, const Vec3& world_position, float heading);
    // An arachnid's body: cephalothorax, abdomen and eight legs stepping
    // with its gait; the brood mother (body form 9) twice the spiderling's size.
    void add_sculpted_arachnid(const CombatantState& s, float time);
    // A barrow hound: a long low body, neck and head, a tail and four legs
    // trotting with its gait.
    void add_sculpted_barrow_hound(const CombatantState& s, float time);
    // A bird (or bat) as two wing triangles flapping about its body.
    void add_flock_bird(const Vec3& p, float heading, float flap, float half_span, const Vec3& colour);
    // A worker's load before its chest, and the burlap sack a warrior shifts into.
    void add_rts_worker_carried_prop(const Vec3& centre, float yaw, const Vec3& colour);
    void add_sculpted_sack(const Transform& at);
    // The pocket crypt's scrying room (interim_pocket_scene.cpp): the basin,
    // the placed toys (the hanging skull swinging on its cord) and the
    // companions where their samples put them.
    void add_pocket_crypt_scrying_scene(const std::vector<PlacedPocketToy>& toys,
                                        const std::vector<PocketToyWobble>& jiggles,
                                        const std::vector<PocketPetDrawn>& pets, bool any_pounce, float time);
    // The tracked goal's two marks as golden posts (none without a goal).
    void add_quest_markers(const Vec3& marker_a, const Vec3& marker_b, uint32_t goal_id, float clock);

private:
    void add_terrain(ArenaId arena);
    void add_biome_island_terrain();
    // The open sea's floor heights, kept while the grid's corner stays.
    std::vector<float> ocean_floor_;
    int ocean_floor_i_ = 0, ocean_floor_j_ = 0;
    uint64_t ocean_floor_seed_ = 0;
    bool ocean_floor_valid_ = false;
    int range_start_ = 0;
    Vec3 bmin_{1e9f, 1e9f, 1e9f}, bmax_{-1e9f, -1e9f, -1e9f};
};

// Interim sunken wrecks: up to four hulls lying on the sea floor where it is
// at least 3 m deep, at spots drawn from the seed within 60-260 m of the
// arena's centre; those within 200 m of the reference point are drawn.
// Returns how many were drawn.
constexpr int kInterimWreckCandidates = 16;
constexpr int kInterimMaxWrecks = 4;
constexpr float kInterimWreckMinDepth_m = -3.0f;
constexpr float kInterimWreckDrawRange_m = 200.0f;
int append_sunken_wrecks_to_mesh(MeshBatch& batch, ArenaId arena, IslandBiome biome, uint64_t seed,
                                 const Vec3& reference);

// The hit flash of a struck warrior: above 0.01 its body colour moves
// towards ember red by the flash (at most all the way); below, unchanged.
constexpr Vec3 kHitFlashColour{1.0f, 0.38f, 0.20f};
constexpr float kHitFlashVisible = 0.01f;
Vec3 hit_flash_body_colour(const Vec3& body, float hit_flash);

// Body forms 8 (brood spiderling) and 9 (brood mother) are drawn as
// arachnids; always when `always` is set.
constexpr uint8_t kBodyFormSpiderling = 8;
constexpr uint8_t kBodyFormBroodmother = 9;
bool is_arachnid_combatant(const CombatantState& s, bool always);
// Body kind 3 (read modulo 10) is drawn as a barrow hound; always when `always` is set.
constexpr uint8_t kBodyKindCount = 10;
constexpr uint8_t kBodyFormBarrowHound = 3;
bool is_barrow_hound_combatant(const CombatantState& s, bool always);

// The material value of a biome island's ground: the island terrain kind
// with its trail, occlusion 0.94.
constexpr float kIslandGroundMaterial = 14.94f;

// The colour of a biome island's ground at a corner of height y and position
// (x, z): low to high ground by height, sand on the beach, the trail blended
// in along its centre line.
Vec3 biome_island_ground_colour(IslandBiome biome, float x, float y, float z);

// One vertex at p (its local position p too) with normal n, colour c and material value.
void put_world_vertex(std::vector<GpuVertex>& out, const Vec3& p, const Vec3& n, const Vec3& c, float material);

// The bank variant a stone's seed picks (0-5).
int masonry_variant_of(uint32_t variant_seed);

// The arena's fixed boxes split into the static part and the buildings
// (boxes that only the with-buildings list holds). A biome island's are its
// own, from its biome and seed (0 standing for the biome's default), as the
// server and the camera collide with them.
void split_arena_boxes(ArenaId arena, std::vector<ArenaBox>& fixed, std::vector<ArenaBox>& buildings,
                       IslandBiome biome = IslandBiome::HomeFjord, uint64_t seed = 0);

// The arenas whose buildings are live destructible records (the server
// seeds them there and collides with the records, not with fixed boxes).
bool live_building_arena(ArenaId arena);

}  // namespace tw
