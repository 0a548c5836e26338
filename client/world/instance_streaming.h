// Grass blades, paving stones and underwater kelp and fish generated around
// the camera each frame: when each set is rebuilt, with which keys, and how
// much of it goes up into its capped instance buffer.
#pragma once

#include "client/render/grass_tiles.h"
#include "client/render/road_pavers.h"
#include "client/render/underwater_instances.h"
#include "client/world/studio_preview_levels.h"
#include "shared/protocol/combatant_state.h"
#include "shared/scene/kelp_forest.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace tw {

constexpr float kGrassConeMargin_rad = 0.22f;
constexpr float kPaverConeMargin_rad = 0.25f;
constexpr float kMaxStreamCone_rad = 2.8902655f;
constexpr float kVrStreamTanHalf = 1.28f;
constexpr float kVrStreamAspect = 1.15f;
constexpr int kGrassTilesPerCall = 12;
constexpr int kGrassUploadCap = 56320;
constexpr int kPaverUploadCap = 1800;
constexpr int kUnderwaterUploadCap = 1408;
constexpr float kReexpandMoveSq_m2 = 0.0004f;
constexpr float kReexpandForwardDot = 0.9999f;
constexpr float kReexpandConeSlack = 0.0001f;
constexpr float kReexpandScaleSlack = 0.001f;
constexpr float kSwimmerMaxY_m = 0.8f;
constexpr float kSwimmerLift_m = 0.85f;

// The cosine of the streaming cone: atan(t sqrt(1 + a^2)) plus the margin,
// at most 2.8902655 rad (NaN counts as that); VR uses t 1.28 and a 1.15.
float streaming_cone_cos(float tan_half_fov_y, float aspect, float margin, bool vr);

struct GrassPatchKey {
    bool valid = false;
    int cell_x = 0, cell_z = 0;  // the centre's x and z halved and rounded
    ArenaId arena = ArenaId::TempleCourtyard;
    uint64_t seed = 0;
    IslandBiome biome{};
    GraphicsTier tier = GraphicsTier::Low;
    bool vr = false;
    bool same_place(const GrassPatchKey& o) const {
        return cell_x == o.cell_x && cell_z == o.cell_z && arena == o.arena && seed == o.seed && biome == o.biome &&
               tier == o.tier && vr == o.vr;
    }
};
GrassPatchKey grass_patch_key(const Vec3& centre, ArenaId arena, uint64_t seed, IslandBiome biome, GraphicsTier tier,
                              bool vr);

// The inputs of the last blade expansion.
struct GrassExpansion {
    Vec3 eye, forward, centre;
    float cone_cos = 0.0f;
    float scale = 1.0f;
};
// Whether the blades must be expanded again: a dirty cache, or the eye or
// centre moved more than 2 cm, the view turned (dot below 0.9999), the cone
// or the blade scale changed.
bool grass_needs_expansion(bool dirty, const GrassExpansion& last, const GrassExpansion& now);

// The underwater draw numbers for an upload of min(count, cap) instances.
struct UnderwaterDraw {
    uint32_t uploaded = 0, kelp = 0, fish_first = 0, fish = 0;
};
UnderwaterDraw underwater_draw_counts(const UnderwaterInstanceBatch& b, uint32_t cap);

// The swimmers that push kelp aside: each combatant not shattered and not
// aboard below 0.8 m (the own warrior at its predicted position while
// prediction holds), lifted 0.85 m; without a snapshot only the predicted
// own warrior.
void collect_swimmer_points(const std::vector<CombatantState>* combatants, uint64_t local_entity,
                            const CombatantState* predicted, std::vector<Vec3>& out);

// Where underwater life is drawn, with its biome and seed; false elsewhere.
bool underwater_site(ArenaId arena, IslandBiome region_biome, uint64_t region_seed, IslandBiome& biome,
                     uint64_t& seed);
// Whether the arena has grass or pavers (the hub and the biome islands).
bool streamed_ground_arena(ArenaId arena);

// What a frame asks of the streaming.
struct StreamingInputs {
    bool world_hidden = false;
    ArenaId arena = ArenaId::GraveyardHub;
    IslandBiome region_biome{};
    uint64_t region_seed = 0;
    GraphicsTier tier = GraphicsTier::Low;
    bool vr = false;
    Vec3 eye, target;
    float fov_y = 1.0f, aspect = 1.0f;
    bool local_known = false;
    Vec3 local_position;
    const std::vector<CombatantState>* combatants = nullptr;
    uint64_t local_entity = 0;
    const CombatantState* predicted = nullptr;
    float time_s = 0.0f;
    bool pavers_ready = false, underwater_ready = false;  // the template buffers exist
    const procgen::CuttableKelpField* kelp_cuts = nullptr;  // laid over the stalks when given
    // The island's living flora and the flora time of the drawn tick: a
    // freshly felled stump keeps the grass off around it for a while.
    const LivingFloraSim* flora = nullptr;
    uint32_t flora_time = 0;
    StudioPreviewLevels studio_levels;  // the tuner's growth preview resizes the grass
    // Run between the grass and the pavers (the frame's batch closes there);
    // its time counts to the pavers' and underwater life's share.
    std::function<void()> close_batch;
};

// The three sets and what the frame uploads of them this frame.
struct InstanceStreaming {
    GrassTileCache grass_cache;
    std::vector<GpuGrassInstance> grass_anchors, grass_blades;
    std::vector<GrassAnchorMeta> grass_meta;
    GrassPatchKey grass_key;
    bool grass_dirty = true;
    GrassExpansion grass_last;
    // The growth preview as the patch was last built for it.
    bool growth_applied_on = false;
    float growth_applied = 0.0f;
    int grass_blade_count = 0;     // uploaded and drawn
    bool grass_upload = false;     // blades to upload this frame
    Vec3 grass_centre;
    RoadPaverBatch pavers;
    uint64_t paver_builds_seen = 0;
    bool pavers_changed = false;   // upload this frame
    bool pavers_active = false;
    UnderwaterInstanceBatch underwater;
    procgen::KeptKelpStalks kelp;  // the stalks around the camera, generated once per cell
    std::vector<Vec3> swimmers;
    UnderwaterDraw underwater_draw;
    uint64_t grass_expansions = 0;
    float pavers_underwater_ms = 0.0f;  // of the last update: the pavers' and underwater life's share
};

// The CPU side of a frame: the grass patch and its blades, the pavers and
// the underwater life; the caller uploads what the flags and counts say.
void update_instance_streaming(InstanceStreaming& s, const StreamingInputs& in);

}  // namespace tw
