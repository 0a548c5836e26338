// The frame's dynamic point lights: the light record, the manager that
// gathers them each frame (the fixed lights of the arena, its layout and its
// ships, and the lights that moving things carry), the choice of the four
// point-shadow slots that survive from frame to frame, the per-tile light
// lists and the light data image the lit and grass shaders read.
//
// Per frame, in this order: clear; add_world_lights and add_megafauna_lights
// (not in the offline pocket); the entity builders while the world's meshes
// are built; select_focus_torch, finalize_and_cull and, with point shadows
// on, evaluate_slot_dirty_flags; then the ripples go into row 15 and the
// texels are uploaded. Lights keep the order they were added in and the
// list stops at 128, so that order decides which lights are lost.
#pragma once

#include "client/render/render_math.h"
#include "shared/base/ids.h"
#include "shared/base/math.h"
#include "shared/scene/karst_metadata_cache.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tw {

struct ProcgenLayout;
struct ProcgenDesc;
struct ShipState;
struct FlotsamCrateNet;
struct RoamingKrakenNet;
struct ElderWhaleOceanNet;
struct LoosePropNet;
struct ProjectileNet;
struct TempBarrierNet;

// A slab bound at or beyond these means unbounded.
constexpr float kLightUnboundedLow = -100000.0f;
constexpr float kLightUnboundedHigh = 100000.0f;
constexpr float kSlabUnboundedTest = 90000.0f;
constexpr float kMinSoftRadius = 0.12f;

struct DynamicLight {
    Vec3 position;
    float radius = 0.0f;        // reach: nothing at or beyond
    Vec3 color;                 // linear RGB 0..1
    float intensity = 0.0f;
    float soft_radius = 0.0f;   // falloff softening (at least 0.12 in use)
    float flicker_phase = 0.0f; // radians
    float flicker_amount = 0.0f;  // 0.001 or less: steady
    float shadow_weight = 0.0f;   // 0.01 or less: never a point shadow
    float y_min = kLightUnboundedLow;
    float y_max = kLightUnboundedHigh;
    uint8_t carried_flame = 0;  // carried flames: at most two take shadow slots
};

constexpr Vec3 kTorchColour{1.0f, 0.56f, 0.19f};

// A light record from the builders' table columns.
DynamicLight point_light(Vec3 position, float radius, Vec3 colour, float intensity, float soft, float phase,
                         float flicker, float shadow, float y_min = kLightUnboundedLow,
                         float y_max = kLightUnboundedHigh, uint8_t carried_flame = 0);
// The flicker phase of an entity: its 64-bit id as an unsigned number, times k.
inline float light_phase_from_id(uint64_t id, float k) { return static_cast<float>(id) * k; }

constexpr int kMaxLights = 128;
constexpr float kMinLightRadius = 0.05f;
constexpr float kMinLightIntensity = 0.001f;
constexpr int kPointShadowSlots = 4;
constexpr float kClearedSlotRange = 22.0f;
// The ocean's crate lights stop once the list holds more than this, so the
// ships and moving things keep 16 places.
constexpr int kCrateLightRoom = 111;
// Bit of a ship's state flags that lights its bow lantern.
constexpr uint8_t kShipFlagBowLantern = 0x01;
// The stern lantern of a ship flying the skull mark, and the glow of a brig
// cannon's burning fuse above its ship-local touch-hole (height y).
constexpr Vec3 kSkullMarkColour{1.0f, 0.18f, 0.16f};
constexpr Vec3 kBrigFuseColour{1.0f, 0.56f, 0.16f};
constexpr float kBrigFuseLightY_m = 0.62f;

// The light data image: 160 x 16 RGBA32F texels, rows top first.
constexpr int kLightTexWidth = 160;
constexpr int kLightTexHeight = 16;
constexpr int kLightRowPosition = 0;
constexpr int kLightRowColour = 1;
constexpr int kLightRowSlab = 2;
constexpr int kLightRowTileFirst = 3;
constexpr int kLightRowLast = 15;  // ripples (0-63) and slot face matrices (64-159)
constexpr int kRippleColumnsA = 0;
constexpr int kRippleColumnsB = 32;
constexpr int kSlotMatrixColumn = 64;
constexpr int kTilesX = 16;
constexpr int kTilesY = 9;
constexpr int kTileCount = kTilesX * kTilesY;
constexpr int kLightsPerTile = 48;
constexpr size_t kLightTexelFloats = static_cast<size_t>(kLightTexWidth) * kLightTexHeight * 4;
constexpr size_t kLightTexelBytes = kLightTexelFloats * sizeof(float);
static_assert(kLightTexelBytes == 40960);

// One point-shadow slot of the atlas, refilled every frame.
struct ShadowAtlasSlot {
    int32_t light_index = -1;  // negative: unused this frame
    Vec3 light_pos;
    float light_range = kClearedSlotRange;
    float strength = 0.0f;     // 0..1
    uint8_t dirty = 1;         // redraw the faces this frame
    TorchCubeVps faces;        // +X, -X, +Y, -Y, +Z, -Z
};

// What a slot held last frame, kept between frames.
struct ShadowSlotHistory {
    uint8_t valid = 0;
    Vec3 position;
    float range = 0.0f;
    uint64_t occluder_hash = 0;
};

// A shadow caster near the lights, built by the frame: its state hash changes
// whenever it moves or changes shape.
struct ShadowOccluderStamp {
    Vec3 position;
    float radius = 0.0f;
    uint64_t state_hash = 0;
};

// The occluder hash's start value and fold (FNV-1a 64 over 32-bit words).
constexpr uint64_t kOccluderHashStart = 0xcbf29ce484222325ull;
constexpr uint64_t kOccluderHashPrime = 0x100000001b3ull;
constexpr float kOccluderReachMargin_m = 1.5f;
constexpr float kOccluderGrid = 50.0f;  // positions folded in 2 cm steps

// The vertical slab factor of a light at height y (1 inside, fading 0.05 to
// 0.55 m beyond either bound).
float light_slab_factor(const DynamicLight& l, float y);

// What the entity builders read of a combatant: the frame fills it from the
// combatant's record and its evaluated pose.
struct CombatantLightInputs {
    uint64_t id = 0;
    float yaw = 0.0f;
    float pitch = 0.0f;
    uint8_t combat_phase = 0;
    uint8_t element = 0;
    uint8_t torch_flags = 0;       // bit 1: a lit hand torch
    uint8_t held_charges = 0;
    bool weapon_override = false;
    uint8_t weapon = 0;
    uint8_t weapon_charge = 0;
    uint8_t martial_overlay = 0;   // bit 0: rib glow
    uint8_t skull_oil_fuel = 0;
    uint8_t lineage = 0;
    uint16_t severed_mask = 0;     // bit 2: the skull
    uint8_t carried_ordnance = 0;  // 3: lit
    // Pose.
    bool main_hand_present = false;
    Transform main_hand;
    bool off_hand_present = false;
    uint8_t off_hand_kind = 0;     // 3 grimoire, 4 lantern
    Transform off_hand;
    bool pelvis_visible = false;
    Transform pelvis;
    bool skull_visible = false;
    Transform skull;
    Vec3 chest_point;
    Vec3 skull_anchor;
};

// The frustum the tile lists are cut with: the camera's own, or in VR a wide
// fixed one that holds both eyes' views.
constexpr float kVrLightCullTanHalfFovY = 1.4f;
constexpr float kVrLightCullAspect = 1.15f;
struct LightCullView {
    float tan_half_fov_y = 0.0f;
    float aspect = 0.0f;
};
LightCullView light_cull_view(float fov_y, float aspect, bool vr);

struct CombatantState;
struct SkeletonPose;
// The inputs of a combatant as its snapshot record and evaluated pose carry
// them: the lineage from the skull variant, the carried ordnance from the
// thing in hand. No record carries a torch flags byte or a held-charge count;
// both stay 0 (docs/client.md).
CombatantLightInputs combatant_light_inputs(const CombatantState& c, const SkeletonPose& pose);

// The light colour of an element byte (3 and above share the violet).
Vec3 element_light_colour(uint8_t element);

class LightManager {
public:
    LightManager();

    // Starts a frame: no lights, counters 0, every slot reset and dirty.
    // Keeps the history, its arena and the texels.
    void clear();
    // Appends a light; -1 (nothing added) for radius 0.05 or less,
    // intensity 0.001 or less or a full list.
    int add_light(const DynamicLight& light);

    // The fixed lights of the arena, its layout (may be null) and its ships.
    void add_world_lights(ArenaId arena, const ProcgenLayout* layout, const ProcgenDesc& desc,
                          const std::vector<ShipState>& ships, const std::vector<FlotsamCrateNet>& crates,
                          bool red_light_on);

    // The builders of moving things.
    void add_megafauna_lights(const RoamingKrakenNet* kraken, const ElderWhaleOceanNet* whale);
    void add_combatant_lights(const CombatantLightInputs& c, bool local_player);
    void add_loose_prop_light(const LoosePropNet& prop);
    void add_projectile_light(const ProjectileNet& projectile);
    void add_barrier_light(const TempBarrierNet& barrier);

    // Scores the lights, keeps the four point-shadow slots, fills the
    // per-light rows, the tile lists and the slot matrices.
    void finalize_and_cull(const Vec3& focus, const Vec3& eye, const Mat4& view, float tan_half_fov_y, float aspect,
                           float time_s, bool point_shadows, bool clip_depth_zero_to_one);
    // Which slots must be redrawn; true when any is.
    bool evaluate_slot_dirty_flags(ArenaId arena, const std::vector<ShadowOccluderStamp>& stamps, bool force);

    // The ripple arrays go into row 15, columns 0-63.
    void write_ripple_texels(const std::array<float, 128>& a, const std::array<float, 128>& b);

    const std::vector<DynamicLight>& lights() const { return lights_; }
    size_t capacity() const { return lights_.capacity(); }
    const std::vector<ShadowAtlasSlot>& slots() const { return slots_; }
    const std::array<ShadowSlotHistory, kPointShadowSlots>& slot_history() const { return history_; }
    int active_slot_count() const { return active_slot_count_; }
    int flame_slot_count() const { return flame_slot_count_; }
    int tile_overflow_count() const { return tile_overflow_count_; }
    const float* texels() const { return texels_.data(); }
    // Texel (column, row), four floats.
    const float* texel(int column, int row) const {
        return texels_.data() + (static_cast<size_t>(row) * kLightTexWidth + static_cast<size_t>(column)) * 4;
    }

private:
    struct ShadowCand {
        int32_t light = 0;
        float score = 0.0f;
    };
    struct PerTileCand {
        int32_t light = 0;
        float priority = 0.0f;
    };

    void choose_shadow_slots(const Vec3& focus, const Vec3& eye, bool clip_depth_zero_to_one);
    void write_light_rows(float time_s);
    void build_tile_lists(const Mat4& view, float tan_half_fov_y, float aspect);
    // The tiles a light's screen bounds cover, inclusive.
    struct TileRect {
        int tx0, tx1, ty0, ty1;
    };
    bool write_tile_by_rank(int tile, const std::vector<PerTileCand>& list);
    void add_to_tile_rows(int light, const Vec3& view_pos, const TileRect& rect, bool inside, float reach_sq,
                          float boost, float power, float soft_sq);
    void add_ship_lanterns(const ShipState& ship);
    void add_arena_set(ArenaId arena, const ProcgenLayout* layout, const ProcgenDesc& desc,
                       const std::vector<FlotsamCrateNet>& crates, bool red_light_on);
    void add_layout_torches(ArenaId arena, const ProcgenLayout& layout);
    void add_karst_lights(const ProcgenDesc& desc);
    void add_graveyard_lights(bool red_light_on);
    void add_biome_island_lights(const ProcgenDesc& desc);
    void add_default_torches(ArenaId arena, const ProcgenLayout* layout);
    float* texel_mut(int column, int row) {
        return texels_.data() + (static_cast<size_t>(row) * kLightTexWidth + static_cast<size_t>(column)) * 4;
    }

    std::vector<DynamicLight> lights_;
    std::vector<ShadowAtlasSlot> slots_;
    std::array<ShadowSlotHistory, kPointShadowSlots> history_{};
    ArenaId history_arena_ = ArenaId::TempleCourtyard;
    int active_slot_count_ = 0;
    int flame_slot_count_ = 0;
    int tile_overflow_count_ = 0;
    std::array<int8_t, kMaxLights> light_slot_{};
    std::array<float, kMaxLights> light_strength_{};
    std::vector<float> texels_;
    // Working lists, kept so a warm frame allocates nothing.
    std::vector<ShadowCand> cands_;
    std::array<std::vector<PerTileCand>, kTileCount> tiles_;
    // The frame's unit view ray through each tile's centre, by component
    // (flat arrays a light's row loop reads four tiles at a time).
    std::array<float, kTileCount> ray_x_{}, ray_y_{}, ray_z_{};
    procgen::KarstMetadataCache karst_cache_;
};

// The torch nearest the focus for the shaders' torch-focus term: the point
// and a range.
std::array<float, 4> select_focus_torch(ArenaId arena, const Vec3& focus, const ProcgenLayout* layout);

}  // namespace tw
