// The mesh batch: the CPU triangle accumulator every mesh builder of the
// client appends to. Three full vertices a triangle and no index buffer, so
// a shadow-culling range or a rollback can cut the list at any triangle.
//
// Besides the vertex list the batch keeps the shadow-culling ranges, the
// point-shadow proxy lists, rollback checkpoints, an object frame for the
// procedural materials' local positions, a filter mode with two scope
// depths (one builder run in separate passes that each keep part of its
// output), and the asset libraries and instance batches through which kit
// meshes and skeleton bones are placed.
#pragma once

#include "client/assets/armor_sculpt_mesh.h"
#include "client/mesh/batch/combatant_lod.h"
#include "client/shapes/masonry_stones.h"
#include "client/render/gpu_types.h"
#include "client/render/instance_batch.h"
#include "client/render/world_kit_types.h"
#include "shared/base/ids.h"
#include "shared/base/math.h"
#include "shared/character/skeleton_pose.h"
#include "shared/character/weapons.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/snapshot_projectiles_fire.h"
#include "shared/protocol/snapshot_props_ships.h"
#include "shared/world/island_props.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

namespace tw {

struct ArenaBox;
struct QuintainArmCache;
struct HubKeptPieces;
struct DestructibleBuildingNet;
class FxBatch;
struct ProcgenDesc;
struct ProcgenLayout;
struct ResourceNodeNet;
struct LivingFloraSim;
struct PersonalIslandNet;
struct FriendlyVaultChestDef;
struct HingedDoorDef;
struct WhaleBellyStateNet;
struct VrAltarPairingState;
struct CaveMesh;
struct StudioIslandPreviewState;
namespace procgen {
struct LandmarkMeshAsset;
struct BuildingSpec;
struct GiantCrystalBeam;
}

// Which part of a builder's output the appending calls keep, from the
// dynamic depth d and the destructible depth s of the batch.
enum class MeshFilterMode : uint8_t {
    All = 0,               // always
    StaticOnly = 1,        // d < 1 and s < 1
    DynamicOnly = 2,       // d >= 1
    DestructibleOnly = 3,  // d < 1 and s >= 1
    NoDestructible = 4,    // d >= 1, or s <= 0 (static plus dynamic)
};

// Whether an appending call keeps its output under the mode and depths.
bool mesh_filter_accepts(MeshFilterMode mode, int32_t dynamic_depth, int32_t destructible_depth);

// Which cached parts of the arena the world builders emit (the static
// scene caches set it; EmitAll emits everything).
enum class CachePassMode : uint8_t {
    EmitAll = 0,
    BuildStaticScene = 1,
    StaticAndBuildingsCached = 2,
    BuildBuildings = 3,
    BuildingsCached = 4,
};

// The most warriors picked for full-detail bones each frame.
constexpr size_t kHeroLod0Max = 8;

// The open range's bounds after a reset: empty (min above max).
constexpr Vec3 kOpenBoundsMin{1e9f, 1e9f, 1e9f};
constexpr Vec3 kOpenBoundsMax{-1e9f, -1e9f, -1e9f};

// Material values the batch itself writes: a glowing (unlit) part.
constexpr float kGlowMaterial = 1.0f;
// The default band at full occlusion: a plain untextured surface, lit by its
// normals (or unlit with zero normals).
constexpr float kPlainMaterial = 1.0f;
// The doors whose opening angle the batch carries; doors up to 7 can be
// barred; any later slot is drawn closed and unbarred.
constexpr int kBatchDoorAngleCount = 4;
constexpr int kBatchDoorBarCount = 8;

// The still pieces' keys: FNV-1a 64 over a family and 32-bit words (floats
// by their bits), so a key changes whenever anything the piece is built
// from does. The glowing part of a piece lives under the key with the top
// bit flipped.
enum class StillPieceFamily : uint32_t {
    BlingHead = 1, BlingJaw, BlingNeck, BlingArmlet, BlingForearm, HatStill, Sculpt, HeldWeapon,
    CarriedCrate, CarriedShot, Instrument, GrappleCoil, GrappleHook, HatMoving, Box, Offhand, MantleHood, MantleCape,
    BoneArmor,
};
uint64_t still_piece_key(StillPieceFamily family, std::initializer_list<uint32_t> words);
uint32_t float_key_bits(float v);
constexpr uint64_t kGlowPieceKeyBit = 1ull << 63;
// What a placement passes when it changes nothing: a piece at the size it
// was built, its glowing parts in their own colours.
constexpr float kPieceBuiltScale = 1.0f;
constexpr float kUntintedGlowGain = 1.0f;
// An instance scale this close to 1 places instances unscaled.
constexpr float kInstanceScaleTolerance = 0.001f;
// The material rest values a piece may carry to be instanced: below the
// band the instanced program gives another meaning (35.6 up to 37.6), or
// the textured band after it (rope, haft, leather), which both programs
// shade from the same local position; and the object-space wildlife flex
// classes, which it cannot carry.
constexpr float kPieceMaterialLimit = 35.6f;
constexpr float kPieceTexturedBandFirst = 37.6f;
constexpr float kPieceTexturedBandEnd = 43.6f;
constexpr int kWingFlexClass = 4;
constexpr int kSwimFlexClass = 5;

// Kit templates that the batch places: ids 0-53 (others wrap modulo 54).
constexpr int kMeshKitCount = kWorldKitLibraryKits;

// A run of the batch's vertices: [first, first + count), or of the bound
// effect batch's when `effect_quads` is set.
struct BatchVertexRange {
    uint32_t first = 0;
    uint32_t count = 0;
    bool effect_quads = false;
};


class MeshBatch {
public:
    // A rollback point of the batch and of its attached instance batches.
    struct BatchCheckpoint {
        uint64_t vertex_count = 0;
        uint64_t range_count = 0;
        int32_t open_range_first = 0;
        Vec3 open_min = kOpenBoundsMin;
        Vec3 open_max = kOpenBoundsMax;
        uint8_t open_late_surface = 0;
        uint8_t has_instance_counts = 0;
        std::array<uint64_t, kMeshKitCount> instance_counts{};
        uint8_t has_bone_counts = 0;
        BoneListCounts bone_counts{};
        uint8_t has_piece_count = 0;
        uint64_t piece_count = 0;
    };

    // Brackets a builder's output as one range with its own flags; the
    // destructor reopens with the flags that were open before, on every exit.
    class ScopedShadowRange {
    public:
        ScopedShadowRange(MeshBatch& batch, bool late_surface, bool sun_shadow_only);
        ~ScopedShadowRange();
        ScopedShadowRange(const ScopedShadowRange&) = delete;
        ScopedShadowRange& operator=(const ScopedShadowRange&) = delete;

    private:
        MeshBatch* batch_;
        uint8_t saved_late_surface_;
        uint8_t saved_sun_shadow_only_;
    };

    MeshBatch() = default;
    ~MeshBatch() = default;
    MeshBatch(MeshBatch&&) = default;
    MeshBatch& operator=(MeshBatch&&) = default;
    // A batch embeds both libraries: moved, never copied.
    MeshBatch(const MeshBatch&) = delete;
    MeshBatch& operator=(const MeshBatch&) = delete;

    // The lists the batch owns.
    std::vector<GpuVertex> vertices;
    std::vector<ShadowDrawRange> shadow_ranges;
    std::vector<GpuVertex> shadow_proxy_vertices;  // at most kShadowProxyVertexCap
    std::vector<ShadowProxyRange> shadow_proxy_ranges;

    // The open shadow range: its first vertex, world bounds and flags.
    int32_t open_range_first = 0;
    Vec3 open_min = kOpenBoundsMin;
    Vec3 open_max = kOpenBoundsMax;
    uint8_t open_late_surface = 0;
    uint8_t open_sun_shadow_only = 0;

    // The asset libraries and instance batches. A null library
    // pointer means the batch's own embedded copy; the batch never owns
    // what its pointers refer to.
    SkeletonAssetLibrary own_skeleton_library;
    WorldKitAssetLibrary own_kit_library;
    // Set once a builder has asked the own kit library to load on demand,
    // so that a load that fails is not retried every frame.
    uint8_t own_kit_load_tried = 0;
    const SkeletonAssetLibrary* skeleton_library = nullptr;
    const WorldKitAssetLibrary* kit_library = nullptr;
    InstanceBatch* instance_batch = nullptr;
    BoneInstanceBatch* bone_instance_batch = nullptr;
    PieceInstanceBatch* piece_instance_batch = nullptr;  // the still pieces warriors wear

    // A still piece (one that moves rigidly with one frame): with a piece
    // batch attached, one instance of the piece under `key` at `frame`, its
    // glowing parts tinted by `glow_gain`, the piece built once by
    // build(identity, 1) in its own frame; otherwise, or when the piece
    // cannot be instanced or the frame's instance buffer is full,
    // build(frame, glow_gain) appends its triangles as before. The key names
    // everything the build depends on besides the frame and the gain.
    template <class Build>
    void add_still_piece(uint64_t key, const Transform& frame, float glow_gain, Build&& build) {
        if (!filter_accepts()) return;
        if (piece_instance_batch != nullptr && piece_instance_batch->find(key) == kNoPiece &&
            piece_instance_batch->has_library_room()) {
            const PieceBuildState saved = begin_piece_build();
            build(Transform{}, kUntintedGlowGain);
            end_piece_build(key, saved);
        }
        if (!place_still_piece(key, frame, kPieceBuiltScale, glow_gain)) build(frame, glow_gain);
    }

    // add_box(frame, half_extents, colour, zero_normals, material) as a still
    // piece keyed by everything but the frame, for a box that moves as a
    // whole (an ornament, a glyph); its triangles without a piece batch.
    void add_still_box(const Transform& frame, const Vec3& half_extents, const Vec3& colour, bool zero_normals,
                       float material);

    // Level-of-detail inputs of the bones.
    Vec3 lod_origin{};          // where bone instances measure their distance from
    float bone_wetness = 0.0f;  // 0..1, of the warrior being drawn
    int32_t detail_tier = 0;    // below 1 forces the coarsest bone level

    // Rollbacks, the warriors picked for full-detail bones, and forced primitives.
    uint32_t rollback_count = 0;  // restore_checkpoint calls since the frame cleared it
    std::array<uint64_t, kHeroLod0Max> hero_lod0_ids{};
    uint64_t hero_lod0_count = 0;
    uint8_t hero_list_valid = 0;         // the hero list was picked this frame
    uint8_t force_primitive_meshes = 0;  // builders build primitives in place of kit meshes

    // Filter, range recording, object frame and instance scaling.
    uint8_t filter_mode = static_cast<uint8_t>(MeshFilterMode::All);
    int32_t dynamic_scope_depth = 0;
    int32_t destructible_scope_depth = 0;
    uint8_t record_shadow_ranges = 0;
    uint8_t object_frame_active = 0;
    Transform object_frame{};  // the inverse of the object's placement
    float instance_scale = 1.0f;
    Vec3 instance_pivot{};

    // Builder context, refilled by the frame every frame.
    uint64_t vertex_budget = 0;
    uint8_t hero_override = 0;
    int32_t override_detail_tier = 0;
    int32_t override_hero_count = 0;
    uint8_t kit_detail = 0;  // kit meshes allowed on warriors (tier and budget test)
    float clock = 0.0f;      // seconds, the frame's animation time
    uint8_t first_person_torso = 0;    // the first-person view shows the warrior's own torso
    uint8_t warrior_in_safe_zone = 0;  // the warrior being drawn stands in a safe zone
    uint8_t hide_other_cosmetics = 0;  // hide other players' cosmetics
    // The world builders' settings, set by the frame and the static caches.
    bool high_detail = false;
    CachePassMode cache_pass_mode = CachePassMode::EmitAll;
    // The biome island the ground is built for: its biome and its seed (0:
    // the biome's default).
    IslandBiome island_biome = IslandBiome::HomeFjord;
    uint64_t island_seed = 0;
    // The region's live destructible buildings (may be null).
    const std::vector<DestructibleBuildingNet>* destructible_buildings = nullptr;
    // Bound by the frame (none elsewhere): where each live building's
    // flames went, for test captures: a range of `vertices` for its mesh
    // flames and one of the effect batch for its plumes.
    std::vector<BatchVertexRange>* building_fire_ranges = nullptr;
    // The region's burning structures (may be null): a building's heat
    // share chars it while no live record stands for it.
    const std::vector<StructureFireNet>* structure_fires = nullptr;
    // The whale belly's delve record, bound by the frame while one came (none: local clocks).
    const WhaleBellyStateNet* whale_belly_state = nullptr;
    // Not 0 while the megadungeon blood lever is thrown.
    uint8_t blood_lever_thrown = 0;
    // The frame's effect batch (none in the static caches) and the view's
    // right and up vectors for camera-facing effect quads.
    FxBatch* fx_batch = nullptr;
    Vec3 fx_right{1.0f, 0.0f, 0.0f};
    Vec3 fx_up{0.0f, 1.0f, 0.0f};
    // The isosurface cave mesh supplies cave rock, so cave throats leave
    // their own rock walls out.
    bool cave_surface_active = false;
    // What the island scatter reads of the snapshot, bound by the frame (none
    // when absent, never owned): the living flora, the felled trees (obstacle
    // index and felling tick), the regrowth override (negative: none), the
    // server tick and the flora clock (tick / 60 + 100000).
    const LivingFloraSim* living_flora = nullptr;
    const std::vector<FelledGroveNet>* felled_groves = nullptr;
    float regrowth_override = -1.0f;
    uint32_t snapshot_tick = 0;
    uint32_t flora_clock = 0;
    // Above 0: skulls may use the sculpted bones of the skeleton library.
    int32_t sculpted_bones = 0;
    // The homestead's island record, bound by the frame (none when absent).
    const PersonalIslandNet* personal_island = nullptr;

    // The start of a frame (or of a fresh model): empties the four lists and
    // the open range, turns the object frame off, and returns the filter,
    // the bone wetness and the rollback count to 0.
    void reset();

    // The actor builders' context. The frame's combatant pass fills the
    // detail fields above (hero_override marks that it ran) and keeps its
    // hysteresis here across frames; force_primitive_meshes is set around a
    // far warrior to keep its weapon and armour off the kit meshes.
    int32_t heroes_drawn = 0;  // full-detail remote bodies drawn so far this frame
    CombatantLodHysteresis combatant_lod{};
    // The drawn snapshot's warriors (a hook's rope finds its thrower there);
    // may be absent.
    const std::vector<CombatantState>* snapshot_combatants = nullptr;

    // Whether the filter keeps what an appending call would emit now.
    bool filter_accepts() const;

    // One triangle sharing a normal, colour and material; the local
    // positions are frame-local while the object frame is active.
    void push_tri(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& normal, const Vec3& colour,
                  float material);
    // push_tri for a builder that has tested the filter once for all its
    // triangles (the filter cannot change inside one builder call).
    void emit_tri(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& normal, const Vec3& colour,
                  float material);
    // One triangle with a normal and colour per vertex. It ignores the
    // object frame: the local positions are always the world positions.
    void push_tri_n(const Vec3& p0, const Vec3& n0, const Vec3& c0, const Vec3& p1, const Vec3& n1, const Vec3& c1,
                    const Vec3& p2, const Vec3& n2, const Vec3& c2, float material);
    // push_tri(p0, p1, p2), then push_tri(p0, p2, p3).
    void push_quad(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, const Vec3& normal,
                   const Vec3& colour, float material);

    // n more vertices at the end of the list for a builder that has tested
    // the filter and writes them itself (its own prebuilt triangles); then
    // grow_open_bounds(first) grows the open bounds by each vertex from
    // `first` on, in order, as the triangle calls would have.
    GpuVertex* append_open_vertices(size_t n) { return append_vertices(n); }
    void grow_open_bounds(size_t first);

    // Closes the open range (when it holds vertices) and opens the next with
    // the given flags. Does nothing while ranges are not recorded.
    void flush_shadow_range(bool late_surface, bool sun_shadow_only);
    // Closes the open range (when it holds vertices) with the given flags,
    // whatever it was opened with, and opens the next with none. Does
    // nothing while ranges are not recorded.
    void close_range(bool late_surface, bool sun_shadow_only);
    // Appends a prebuilt list unchanged as one range of its own.
    void append_cached_range(const std::vector<GpuVertex>& list, const Vec3& center, float radius, bool late_surface,
                             bool sun_shadow_only);
    // The same for the first `count` vertices of a prebuilt list.
    void append_cached_range(const GpuVertex* list, size_t count, const Vec3& center, float radius, bool late_surface,
                             bool sun_shadow_only);

    BatchCheckpoint capture_checkpoint() const;
    // Drops everything appended since cp, here and in the attached instance
    // batches. The open sun-shadow-only flag keeps its current value.
    void restore_checkpoint(const BatchCheckpoint& cp);

    // Primitives, flat-shaded per facet.
    // The 12 triangles of a box centred on the frame; zero_normals makes it unlit.
    void add_box(const Transform& frame, const Vec3& half_extents, const Vec3& colour, bool zero_normals,
                 float material);
    // add_box(parent ∘ (offset, rotation), half_extents, colour, false, material).
    void add_child_box(const Transform& parent, const Vec3& offset, const Vec3& half_extents, const Vec3& colour,
                       const Quat& rotation, float material);
    // A tapered tube from local a to local b, radii in world units; rope and
    // haft materials take the UV-mapped modes.
    void add_local_tube(const Transform& frame, const Vec3& a, const Vec3& b, float r0, float r1, const Vec3& colour,
                        int segments, float material, float v_offset, bool capped);
    // A capped cylinder along the frame's y from -half_height to +half_height.
    void add_cylinder_y(const Transform& frame, float radius, float half_height, const Vec3& colour, int segments,
                        float material);
    // A latitude-longitude ellipsoid about a local centre.
    void add_local_ellipsoid(const Transform& frame, const Vec3& centre, const Vec3& radii, const Vec3& colour,
                             int rings, int segments, float material);

    // Templates from the asset libraries.
    // An armour sculpt, scaled uniformly and placed (no tint, no object frame).
    void add_sculpted_armor_template(const procgen::ArmorSculptMesh& mesh, const Transform& frame, float scale);
    // One world-kit mesh (kit modulo 54): an instance when both instance
    // batches are attached and it is not mirrored, else its triangles.
    void add_sculpted_kit_mesh(WorldKitId kit, const Transform& frame, const Vec3& scale, const Vec3& tint,
                               bool mirror);
    // One rigid skeleton bone: an instance at a level of detail when a bone
    // batch is attached and the library is loaded, else its triangles; the
    // skull gets two glowing eye boxes when asked.
    void add_sculpted_glb_bone(const Transform& frame, BoneId bone, const Vec3& tint, bool glow_eyes,
                               const Vec3& eye_colour, bool reduced, float scale, bool full_detail);

    // A climbable ladder from `bottom` to `top` (climbable_ladder.cpp): two
    // rails running 0.22 m past the top with hooks back to the wall, two wall
    // brackets each, and rungs about every 0.36 m (2-30); `facing` points from
    // the ladder to the climber. Nothing for a ladder under 0.25 m; wooden,
    // or the metal ship ladder.
    void add_climbable_ladder(const Vec3& bottom, const Vec3& top, const Vec3& facing, float width, bool ship);

    // One destructible building (destructible_building.cpp): with a live
    // record the spec is made from it and carries its damage; the body in a
    // destructible scope and a shadow range of its own, then, with a record,
    // its fires in a dynamic scope (flames on burning parts, plumes on a
    // battered building's roof and floor). Both scopes close on every way out.
    void emit_destructible_building_with_vfx(const procgen::BuildingSpec& spec, const DestructibleBuildingNet* record,
                                             ArenaId arena, IslandBiome biome, uint64_t seed, float time);

    // One stone of the masonry bank: the variant picked by a hash of the
    // seed, scaled by the half extents (at least 0.1 mm), placed by the
    // transform; worn edges lighten, moss (capped at 1.5) greens upward
    // faces; the material band plus the cavity term in the fourth colour.
    void add_masonry_stone(procgen::MasonryStoneKind kind, const Transform& frame, const Vec3& half_extents,
                           const Vec3& tint, uint32_t variant_seed, float moss, float material_band);

    // Procedural bones in the bone's own frame (skeleton_bone_shapes.cpp):
    // x across the body, y along the bone (up for skull, ribcage and
    // pelvis), the face towards -z. Bone material values, no filter test of
    // their own (each primitive tests it).
    void add_skull(const Transform& frame, const Vec3& bone_colour, bool glow_eyes, const Vec3& eye_colour);
    void add_jaw(const Transform& frame, const Vec3& bone_colour);
    void add_ribcage(const Transform& frame, const Vec3& bone_colour);
    void add_pelvis(const Transform& frame, const Vec3& bone_colour);
    // An arm or leg bone running +-0.88 x the y half extent; bones that are
    // not arms or thighs take the shin shape.
    void add_anatomical_limb(const Transform& frame, BoneId bone, const Vec3& half_extents, const Vec3& bone_colour);

    // Armour worn on bones (bone_armor.cpp); both open the object frame of
    // the frame they are given.
    void add_helmet(const Transform& head_frame, LoadoutId loadout);
    void add_bone_armor(const Transform& bone_frame, BoneId bone, uint8_t kind, LoadoutId loadout, uint8_t condition);
    // The primitive piece's triangles, always (below the sculpt detail an
    // armour piece at unit scale goes in as a still piece through
    // add_bone_armor when a piece batch is bound).
    void emit_primitive_bone_armor(const Transform& bone_frame, BoneId bone, uint8_t kind, LoadoutId loadout,
                                   bool damaged);

    // Vanity cosmetics (vanity_*.cpp); ids and shared values in
    // vanity_cosmetics.h. `time` is the warrior's clock, seconds.
    // The shroud over skull, ribcage, upper arms and pelvis (mantle id 1).
    void add_vanity_mantle_shroud(const SkeletonPose& pose, const CombatantState& state, uint8_t mantle_id,
                                  bool first_person, bool hide_head_gear, float body_scale, float time);
    // One crown or hat in a hat frame on the skull frame.
    void add_vanity_crown_hat(const Transform& skull, uint8_t crown_id, bool over_helmet, float time);
    // The jewellery a bling mask selects (bits 0-14), in the frames of the
    // skull, jaw, ribcage, upper arms and forearms.
    void add_vanity_bling(const SkeletonPose& pose, const CombatantState& state, uint32_t mask, bool first_person,
                          bool hide_head_gear, float body_scale, float time);

    // One loose prop of the snapshot in its own frame (loose_props.cpp):
    // sculpted bones when the detail allows, else primitives and the other
    // builders; nothing when it would pass the vertex budget or a float of
    // the record is not finite.
    void add_loose_prop(const LoosePropNet& prop);

    // Props on a posed skeleton (worker_loads_vr_props.cpp), drawn after its body.
    // An island worker's load: 1 timber, 2 cut stone, 3 ore, 4 a sloshing
    // water bucket; nothing for kind or amount 0, a kind above 4, or a
    // shattered worker. `time` is the client clock, seconds.
    void add_rts_worker_carried_prop(const SkeletonPose& pose, const CombatantState& state, uint8_t kind,
                                     uint8_t amount, float time);
    // The VR forearm gauge; nothing within 360 vertices of the budget or
    // when its layout is not visible.
    void add_vr_ulna_hud(const SkeletonPose& pose, const CombatantState& state, float max_health,
                         const Vec3& eye_position);
    // The VR sea-chart scroll in the hand, its marker on the pinned target;
    // nothing within 480 vertices of the budget.
    void add_vr_seachart_scroll(const Transform& hand_frame, int32_t target_a, int32_t target_b, bool pinned,
                                float time);
    // Hub and dungeon props (hub_props.cpp). An armour mannequin on a stone
    // plinth, turned by `yaw`, wearing `armour_kind`.
    void add_armory_stand_prop(const Vec3& position, float yaw, uint8_t armour_kind);
    // A tapering stone lighthouse with a green soul fire, every length
    // scaled by `scale` (its ladder only from 0.85). The fire is a dynamic
    // piece: the static and building rebuilds leave it out.
    void add_soul_fire_lighthouse(const Vec3& base, float time, float scale);
    // A map table with two glowing markers, all of it a dynamic piece.
    void add_rts_war_table_prop(const Vec3& position, float time);
    // A glowing hexagonal crystal from the beam's start to its end (a
    // walkable span flattened under its walkway line), with its glow boxes;
    // nothing for a beam shorter than 0.5 m.
    void add_giant_hexagonal_crystal_beam(const procgen::GiantCrystalBeam& beam, float time);
    // The pairing tablet on the hub's altar (vr_pairing_pedestal.cpp): code
    // slots from the ritual pairing record and a keypad, in a range of its
    // own (sun shadows only); nothing within 360 vertices of the budget.
    void add_vr_account_pairing_pedestal(const VrAltarPairingState& state, float time);

    // Point-shadow proxies and the hero list (skeleton_shadow_proxies.cpp).
    // One box of 36 vertices on the proxy list, nothing past the list's cap.
    void append_point_shadow_proxy_box(const Transform& frame, const Vec3& half_extents);
    // The nearest warriors within radius (squared distance, entity id),
    // at most kHeroLod0Max, by rounded distance then id.
    void select_hero_lod0_candidates(std::span<const std::pair<float, uint64_t>> candidates, float radius);

    // The combatant pass and the skeleton bodies (combatant_actor.cpp).
    // The frame's start: the pass's outputs back to what the tier and the
    // budget give without it, no hero list, nobody drawn yet.
    void reset_combatant_pass();
    // Once per frame before any warrior: the hero list from (squared
    // distance, entity id) pairs within radius, then the detail level, hero
    // slots and kit switch from the tier, the budget and the warriors drawn.
    void begin_combatant_pass(int drawn_count, bool local_present,
                              std::span<const std::pair<float, uint64_t>> candidates, float radius);
    // One warrior's body in a sun-shadow-only range of its own, at the detail
    // the pass allows, falling back to cheaper bodies when one would pass
    // the budget; a shattered warrior draws nothing.
    void add_skeleton(const SkeletonPose& pose, const CombatantState& state, bool first_person, float hit_flash,
                      bool local_player);
    // Whether bones go to the bone instance batch.
    bool bones_instanced() const { return bone_instance_batch != nullptr && skeletons().loaded != 0; }

    // Projectiles and barriers (projectile_meshes.cpp). `time` is the
    // client clock, `age_s` how long the record has flown or stood (the
    // martial shots spin, burn and pulse by it), both seconds. A record with
    // a non-finite position, velocity, size or extent draws nothing.
    void add_projectile(const ProjectileNet& projectile, float time, float age_s);
    void add_temp_barrier(const TempBarrierNet& barrier, float age_s);
    // A sagging rope of tube segments whose twist runs on without a seam.
    void add_catenary_hemp_rope(const Vec3& start, const Vec3& end, float sag, const Vec3& colour, int segments,
                                float radius);

    // Carried and held items (harbor_crate_hook.cpp, held_weapons.cpp,
    // offhand_items.cpp); each keeps its local positions in its own frame
    // and leaves the batch's object frame as it found it.
    // The three-pronged hook head of size x, shank along the frame's z.
    void add_grappling_hook_head(const Transform& frame, float size);
    // A held, racked or dropped weapon: the martial builder first, then the
    // classic weapons here; a-h and attack pass through to the martial one.
    void add_weapon(const Transform& frame, WeaponKind kind, float sheen, ElementKind element, uint8_t a, uint8_t b,
                    uint8_t c, uint8_t d, uint8_t e, uint8_t f, uint16_t g, uint8_t h, AttackKind attack);
    // Its triangles, always (a rigid weapon at unit scale goes in as a still
    // piece through add_weapon).
    void emit_weapon(const Transform& frame, WeaponKind kind, float sheen, ElementKind element, uint8_t a, uint8_t b,
                     uint8_t c, uint8_t d, uint8_t e, uint8_t f, uint16_t g, uint8_t h, AttackKind attack);
    // An off-hand item: shields, grimoire, lantern; kind 0 touches nothing.
    void add_offhand(const Transform& frame, OffhandKind kind, ElementKind element);

    // Water (coastal_water.cpp, coastal_water.h). One water triangle: per
    // vertex a position, normal and colour, then the depth, the seabed
    // height and a third shader value; the colour takes the water band
    // 6.5 and the local position carries (seabed, depth, third).
    void push_ocean_tri(const Vec3& p0, const Vec3& n0, const Vec3& c0, float depth0, float seabed0, float third0,
                        const Vec3& p1, const Vec3& n1, const Vec3& c1, float depth1, float seabed1, float third1,
                        const Vec3& p2, const Vec3& n2, const Vec3& c2, float depth2, float seabed2, float third2);
    // A flat water surface at `level` over a square grid of `cells` per side
    // (4 below 5) on [-half_extent, half_extent], leaving out the cells
    // whose four corners all stand at least 2 cm above the water.
    // Defined in coastal_water.h.
    template <typename HeightFn>
    void add_coastal_water_grid(float level, float half_extent, int cells, HeightFn&& height_fn, const Vec3& colour);

    // Springs, rivers and boil domes (spring_river_water.cpp). A biome
    // island's spring pool with its shore props, welling dome and the river
    // to the cliff, moved by `offset`; nothing for the home fjord. Seed bit 2
    // bends the river the other way; tier 3 is the detailed form.
    void emit_biome_spring_and_river_water(uint64_t seed, IslandBiome biome, const Vec3& offset);
    // A low dome of welling water (`calm`) or white foam, `rings` by
    // `segments`; nothing when either is 0 or less.
    void emit_water_boil_dome(const Vec3& centre, float radius_x, float radius_z, float height, bool calm,
                              int segments, int rings);
    // One dome triangle: per vertex a position, normal, colour and the three
    // shader floats, stored as they are in the local position.
    void push_water_boil_tri(const Vec3& p0, const Vec3& n0, const Vec3& c0, const Vec3& f0, const Vec3& p1,
                             const Vec3& n1, const Vec3& c1, const Vec3& f1, const Vec3& p2, const Vec3& n2,
                             const Vec3& c2, const Vec3& f2);
    // A waterfall as a thick curved sheet (volumetric_waterfall.cpp): lip
    // cap, bulging front and back, two sides, a foam dome where it lands and
    // rising mist quads in the effect batch. The hub's fall for arena 2 (and
    // the open ocean at a near-zero offset), else a biome island's sea-cavern
    // fall moved by `offset` (nothing for the home fjord); `full_detail` for
    // the island placement.
    void emit_volumetric_3d_waterfall(ArenaId arena, IslandBiome biome, const Vec3& offset, float water_level,
                                      float time, bool full_detail);
    // A biome island's waterfall sea cavern (waterfall_sea_cavern.cpp): the
    // ladder, two sconces, the spring, river and waterfall; moved out to sea
    // (offset past 1 m) also a stone frame round the mouth and a timber dock.
    // Nothing for the home fjord.
    void add_waterfall_sea_cavern(IslandBiome biome, const Vec3& offset, float time);
    // The cavern's two halves, in its own order: the still pieces (the
    // stone frame and the dock at sea, the ladder), then the moving ones
    // (the sconces' flames, the water and the fall). The open ocean keeps a
    // charted island's still pieces with its cached mesh and draws only the
    // moving ones each frame.
    void add_sea_cavern_still_pieces(IslandBiome biome, const Vec3& offset);
    void add_sea_cavern_moving_pieces(IslandBiome biome, const Vec3& offset, float time);
    // One sheet triangle: per vertex a position, normal, colour and the
    // local vector (across, down, side), stored as it is.
    void push_waterfall_nappe_tri(const Vec3& p0, const Vec3& n0, const Vec3& c0, const Vec3& l0, const Vec3& p1,
                                  const Vec3& n1, const Vec3& c1, const Vec3& l1, const Vec3& p2, const Vec3& n2,
                                  const Vec3& c2, const Vec3& l2);

    // Spatial chunks, cave vertices and landmark assets (spatial_chunks.cpp).
    // One square chunk of a large mesh with its bounding sphere.
    struct SpatialMeshChunk {
        Vec3 center{};
        float radius = 0.0f;
        std::vector<GpuVertex> vertices;
    };
    // Splits whole triangles by centroid into n x n chunks (n clamped to
    // 2..16) over the bounds, in grid order, empty chunks dropped.
    static std::vector<SpatialMeshChunk> partition_mesh_into_spatial_chunks(const std::vector<GpuVertex>& vertices,
                                                                            float x_min, float x_max, float z_min,
                                                                            float z_max, int n);
    // Appends a cave mesh's vertices at an offset in the cave rock band.
    static void convert_subterranean_cave_verts(const CaveMesh& cave, std::vector<GpuVertex>& out,
                                                const Vec3& offset);
    // The render triangles of a landmark asset at an offset.
    void add_landmark_mesh_asset(const procgen::LandmarkMeshAsset& asset, const Vec3& offset);

    // Stone and iron furniture of islands, courtyards, crypts and caverns
    // (architectural_props.cpp). None raises a scope itself; flames open
    // their own dynamic scope, and the cresset torch is a shadow range of
    // its own (sun shadows, no point-light shadows).
    // A fluted column standing on a plinth under a capital, centred on
    // `centre` (the middle of its height); at least 16 flutes. The last
    // float is taken and has no effect.
    void add_column_with_capital(const Vec3& centre, float radius, float half_height, const Vec3& colour, int segments,
                                 float unused);
    // A pointed arch of dressed stones with its foot centre at `base`, its
    // span across local x turned by `yaw` about +y.
    void add_gothic_arch(const Vec3& base, float yaw, float half_span, float spring_height, float rise,
                         float thickness, float depth, const Vec3& colour, int segments, float moss);
    // A hillside cave mouth: arch, columns and throat away from x = 0, and
    // its wall sconces.
    void add_hillside_cave_mouth(const Vec3& pos, IslandBiome biome, float time);
    // The dog-legged passage behind a cave mouth: its rock walls when
    // `solid_walls`, and three arched stations with a sconce each.
    void add_dogleg_cave_throat(const Vec3& mouth, const Vec3& colour, float time, bool solid_walls);
    // An iron bracket from the wall point with a bronze cup of embers and a
    // flame; `facing` points away from the wall.
    void add_crypt_sconce(const Vec3& pos, const Vec3& facing, float time, int seed);
    // A standing tripod torch with a basket of embers and a flame.
    void add_cresset_torch(const Vec3& foot, float time, int seed);
    // A sagging chain of box links from a to b (half the links, at least
    // three, below tier 1).
    void add_hanging_chain(const Vec3& a, const Vec3& b, int links, const Vec3& colour);

    // Trees and scattered props (gnarled_tree.cpp). Both take the kit
    // route when the kit library is loaded (making the filter test
    // themselves), else draw a procedural stand-in.
    // A gnarled tree: roots, trunk and branches of tubes, leaf cards when
    // `leafy`; the seed turns it about its trunk.
    void add_gnarled_tree(const Vec3& position, float scale, int seed, bool leafy);
    // One scattered prop: its kit, else a tree, a fern or masonry stones.
    void emit_placed_world_prop(const PlacedWorldProp& prop);

    // The continent's mountains closing the horizon, built once per tier
    // (horizon_vista.cpp); nothing below tier 1 or a budget of 900000.
    void add_horizon_vista_ring();

    // Fire (fire_meshes.cpp): flames go to the bound effect batch
    // (`fx_batch`, facing `fx_right` and `fx_up`) when there is one.
    // A low glowing cone of embers of `segments` sides (nothing below 1).
    void add_ember_mound(const Vec3& centre, float radius, float height, const Vec3& colour, int segments);
    // A flame: a plume in the bound effect batch, else six solid tongues;
    // a dynamic piece (nothing in the static and building rebuilds unless
    // a dynamic scope is open).
    void add_flame_cluster(const Vec3& base, float size, float time, int seed);

    // Bone and crystal props (ossuary_props.cpp). A skull with its jaw:
    // sculpted bones while the library is loaded, sculpted bones are on
    // and the budget has room, else the procedural skull in its own object
    // frame.
    void add_pedestal_skull(const Transform& frame, const Vec3& tint, bool glowing_eyes, const Vec3& eye_colour,
                            bool with_jaw);
    // Three cobbles, five bones and a skull, turned by the variant.
    void add_bone_pile(const Vec3& position, int variant);
    // A rock ring round a dark core with seven crystals and a glowing heart
    // (`glow` scales the heart), the stones' variants from the seed.
    void add_ossuary_geode_node(const Transform& frame, const Vec3& crystal_colour, float glow, uint32_t seed);
    // A friendly vault chest (vault_chest.cpp), in `parent`'s frame when one
    // is given; its lid opens while a warrior of `snapshot_combatants` bursts from it
    // within reach, and its lock glows green where it binds the hearth.
    void add_friendly_vault_chest(const FriendlyVaultChestDef& def, float time, const Transform* parent);
    // Two pet familiars on perch stones (crypt_familiars_racks.cpp) in the
    // hub, the open ocean and the crypts; the pets are dynamic.
    void add_starter_familiars_for_arena(ArenaId arena, float time);
    // A weapon rack showing one starting loadout (above 4 as 4).
    void add_loadout_rack(const Vec3& position, LoadoutId loadout);

    // Island scatter and resource nodes (island_scatter_nodes.cpp). The
    // scatter's trees, boulders and props, cached per (seed, biome, detail);
    // trees regrow from their felling in a dynamic scope, or come from the
    // living flora when it owns the island.
    void scatter_island_instances(IslandBiome biome, uint64_t seed);
    // One harvestable node in a dynamic scope, never in the static caches:
    // its set piece by kind, or three rubble stones once spent.
    void add_resource_node(const ResourceNodeNet& node, float time);

    // The biome island's ground and coast (biome_island_mesh.cpp).
    void add_biome_island(const ProcgenDesc& desc, const std::vector<ResourceNodeNet>& nodes, float time);
    // Its first steps alone: terrain and cave, vista, water and skirt, lava.
    void add_biome_island_ground(const ProcgenDesc& desc, float time);

    // A fixed arena's render scene (arena_courtyard.cpp): the temple
    // courtyard and the forest void drawn here from their static boxes, the
    // crypt cells and dungeon rooms (3-8) by their builders from theirs, the
    // hub (an empty box list) and every arena from 9 on by the hub builder
    // (the frame calls the open ocean's, the biome island's and the
    // generated levels' own builders instead). Always true (every arena has
    // a scene). `flag` is the dungeon room's flag. The box list is the
    // physics' own, built once while the arena stays.
    bool add_arena_courtyard(ArenaId arena, float time, bool flag, const std::vector<ResourceNodeNet>& nodes);
    // The graveyard hub (graveyard_hub_mesh.cpp): terrain, fresh water, the
    // colosseum with its flood machinery, the hub's landmarks and its sea.
    // `boxes` is not read; `nodes` and `time` go to the pieces that use them.
    void add_graveyard_hub(const std::vector<ArenaBox>& boxes, const std::vector<ResourceNodeNet>& nodes, float time);
    // The hub's moving pieces, copied in by the frame from the drawn
    // snapshot before the hub is built (zeros in a fresh batch).
    uint8_t mausoleum_lift_pos = 0;     // 0 the top stop .. 255 3.2 m lower
    uint8_t colosseum_flood_level = 0;  // water level = value / 255 x 7.8 - 1.6 m
    uint8_t colosseum_gate_flag = 0;    // 1 lowers the north gate leaf
    uint8_t colosseum_sluice_open = 0;  // 0 decks over the pits .. 255 slid fully open
    uint8_t colosseum_wave_mode = 0;    // used modulo 3
    uint8_t tourney_station_flag = 0;
    std::array<float, 2> quintain_yaw{};  // radians
    // The frame's kept quintain arms (graveyard_hub_mesh.h): with one bound
    // an arm whose yaw and pass match the kept one is copied in, not built;
    // none builds every arm.
    QuintainArmCache* quintain_arm_cache = nullptr;
    // The frame's kept mausoleum lift and blood lever (graveyard_hub_mesh.h),
    // copied in while their state matches; none builds them.
    HubKeptPieces* hub_kept_pieces = nullptr;

    // A generated interior level (procgen_dungeon_mesh.cpp): its volumes,
    // the fortress sea, braziers, vault furniture, the exit portal (lit when
    // `portal_unsealed`) and the arena's fixed furniture. `gates_open` hides
    // grates and gate bars; `time` is the animation clock, seconds (0 in the
    // building rebuild). It raises no scope itself.
    void add_procgen_dungeon(const ProcgenLayout& layout, ArenaId arena, float time, bool portal_unsealed,
                             bool gates_open);
    // The hall inside the elder whale (whale_belly_cathedral.cpp): shell,
    // ribs, fangs, two wreck sections, grapple spans, the layout's torches,
    // uvula, blowhole and braziers, the acid sea and its debris; `state` may
    // be null (local clocks). Plumes and spray go to the effect batch.
    void add_whale_belly_cathedral(const ProcgenLayout& layout, const WhaleBellyStateNet* state, float time);

    // The pirates' cove on the hub island's west side (pirates_cove_cavern.cpp):
    // from the sea (`hub_interior` false) the sea gate, waterfall, wreck stones,
    // the wrecked galley and its lanterns; inside the hub the cavern shell in
    // place of the gate, the spring grotto, docks and hoist, then the cavern
    // under the graveyard. The shell and floor are built once and kept.
    void add_pirates_cove_cavern(float time, bool hub_interior);
    // The cavern under the graveyard (sub_graveyard_cavern.cpp): floor,
    // refuge inn and shanty by their live records (ids 4 and 5), tap room,
    // tunnel sconces, boulder chute, stall, torch ring, summon plate, cave
    // mouth, megadungeon lift and the blood lever (`blood_lever_thrown`).
    void add_sub_graveyard_cavern(float time);

    // The hub's altar and market props (hub_altar_props.cpp). The closed
    // tome at `frame` (its kit body when the library is loaded; straps,
    // bosses, clasps and emblem always); a tallow candle whose height and
    // turn follow `index`; a summon plate whose glow ring is dynamic; a
    // market stall (the building emitter's style 5) with two weapons, a
    // shield and a flame, its footprint swapped when `turned`.
    void add_shadowed_devevivuzavi_tome(const Transform& frame);
    void add_altar_tallow_candle(const Vec3& position, float scale, float time, int index);
    void add_argonaut_summon_plate(const Vec3& centre, bool warm, float time);
    void add_merchant_armory_stall(const Vec3& position, const Vec3& half_size, bool turned,
                                   const Vec3& stripe_colour, float time, int seed);
    // The island studio's preview (studio_island_preview.cpp): the edited
    // height field as terrain, its water and a dock with a torch; nothing
    // while it is inactive or has fewer than two samples a row.
    void add_studio_island_preview(const StudioIslandPreviewState& preview, float time);
    // A dungeon room of arenas 5-8 (crypt_rooms.cpp): its collision boxes
    // (columns as fluted columns), four braziers and the exit portal, green
    // once `portal_unsealed`, else red.
    void add_dungeon_room(ArenaId arena, const std::vector<ArenaBox>& boxes, float time, bool portal_unsealed);
    // The empty crypt cell of arena 3 (crypt_cells.cpp): its collision boxes
    // but the sarcophagus block, low side walls, the sarcophagus (its kit when
    // loaded), the door frame and door, two sconces and the familiars.
    void add_empty_crypt_cell(const std::vector<ArenaBox>& boxes, float time);
    // A player's own crypt, arena 4 (crypt_cells.cpp): columns and coursed
    // walls from its boxes, arches and cornices, five loadout racks, the vault
    // chest, two skull totems, the lift's lower end at `mausoleum_lift_pos`,
    // the door frame and door, six sconces and the familiars.
    void add_personal_crypt(const std::vector<ArenaBox>& boxes, float time);
    // The columned, arched entrance of both crypts, with its dark back panel.
    void add_crypt_door_frame(float z, float half_width, float height, float back_z, const Vec3& colour);
    // The arena's hinged doors (crypt_doors.cpp) in one dynamic scope, each at
    // its slot's `door_angles` and `door_barred_mask` bit; nothing under a
    // static-only filter with no scope open.
    void add_arena_hinged_doors(ArenaId arena);
    // One door leaf turned about its hinge edge by `angle`, with its straps,
    // handles and, when `barred`, a bar and a red glowing strip.
    void add_hinged_door(const HingedDoorDef& def, float angle, bool barred);
    // The hinged doors' inputs, copied in by the frame from the drawn
    // snapshot (zeros in a fresh batch): the first four doors' opening angles,
    // radians, and the doors drawn barred (bit i: door i).
    std::array<float, kBatchDoorAngleCount> door_angles{};
    uint8_t door_barred_mask = 0;

    // The libraries in use: the pointed-to one, else the embedded copy.
    const SkeletonAssetLibrary& skeletons() const { return skeleton_library ? *skeleton_library : own_skeleton_library; }
    const WorldKitAssetLibrary& kits() const { return kit_library ? *kit_library : own_kit_library; }

    // Grows the open bounds by p while ranges are recorded.
    void track_bounds(const Vec3& p) {
        if (record_shadow_ranges != 1) return;
        open_min = {std::min(open_min.x, p.x), std::min(open_min.y, p.y), std::min(open_min.z, p.z)};
        open_max = {std::max(open_max.x, p.x), std::max(open_max.y, p.y), std::max(open_max.z, p.z)};
    }
    // A piece built in place at the end of the vertex list, then moved to
    // the piece library (its glowing triangles apart) and cut off again.
    struct PieceBuildState {
        size_t first = 0;
        Vec3 open_min{}, open_max{};
        uint8_t object_frame_active = 0;
        Transform object_frame{};
    };
    PieceBuildState begin_piece_build();
    void end_piece_build(uint64_t key, const PieceBuildState& saved);
    // The piece under key (and its glowing part) placed: false when it is not
    // in the library as instanceable or the frame's buffer is full.
    bool place_still_piece(uint64_t key, const Transform& frame, float scale, float glow_gain);
    // Room for n more vertices: doubling, or what is needed when more.
    void reserve_more(size_t n) {
        const size_t need = vertices.size() + n;
        if (need > vertices.capacity()) vertices.reserve(std::max(need, vertices.capacity() * 2));
    }
    // n more vertices at the end of the list, for the caller to fill (the
    // list zeroes them first: the per-vertex builders push whole vertices).
    GpuVertex* append_vertices(size_t n);
    // Pushes one triangle sharing a normal, colour and material (the local
    // positions frame-local while the object frame is active) into room the
    // caller reserved, without the bounds. A primitive reserves room for all
    // its vertices, pushes them whole, then grows the bounds over them
    // (appending them first would zero each vertex before it is written).
    void put_tri(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& normal, const Vec3& colour,
                 float material);
};

// One vertex as the lit shaders read it.
inline GpuVertex make_gpu_vertex(const Vec3& p, const Vec3& n, const Vec3& c, float material, const Vec3& local) {
    return GpuVertex{{p.x, p.y, p.z}, {n.x, n.y, n.z}, {c.x, c.y, c.z, material}, {local.x, local.y, local.z}};
}

inline void MeshBatch::put_tri(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& normal,
                               const Vec3& colour, float material) {
    if (object_frame_active == 1) {
        vertices.push_back(make_gpu_vertex(p0, normal, colour, material, object_frame.transform_point(p0)));
        vertices.push_back(make_gpu_vertex(p1, normal, colour, material, object_frame.transform_point(p1)));
        vertices.push_back(make_gpu_vertex(p2, normal, colour, material, object_frame.transform_point(p2)));
    } else {
        vertices.push_back(make_gpu_vertex(p0, normal, colour, material, p0));
        vertices.push_back(make_gpu_vertex(p1, normal, colour, material, p1));
        vertices.push_back(make_gpu_vertex(p2, normal, colour, material, p2));
    }
}

// |v| truncated to an unsigned 32-bit integer, the variant base of a stone
// from a position; 0 when |v| is NaN or not below 2^32 (no integer value).
uint32_t truncate_to_u32(float v);

// The bank variant a masonry stone's seed picks (0-5).
int masonry_variant_of(uint32_t variant_seed);

// A template vertex's material value.
// An armour sculpt vertex: band 8 (soft), 4 (wood) or 2 (hard) plus the
// clamped shade, and the wind class in the hundreds.
float armor_sculpt_material(const procgen::ArmorSculptVert& v);

}  // namespace tw
