// Grass on the graveyard hub and the biome islands, in two stages. The tile
// cache keeps the anchors of the 8 m world tiles around the camera (each
// tile generated once, deterministically from the world seed) and assembles
// a patch within the tier's radius, thinned to its budget by a fixed key so
// the kept set never flickers. Blade expansion then spreads the visible
// anchors, nearest first, into individual blades on a small disk, up to the
// blade budget. Tier 0, VR and every other arena have no grass.
#pragma once

#include "client/render/gpu_types.h"
#include "shared/base/ids.h"
#include "shared/base/math.h"

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace tw {

struct IslandBiomeConfig;
struct LivingFloraSim;

using GpuGrassInstance = GrassInstance;

constexpr float kGrassTile_m = 8.0f;
constexpr uint64_t kHubWorldSeed = 0x86B4AA00D00D0001ull;

struct GrassTierLimits {
    int anchor_budget = 0;
    float patch_radius = 0.0f;
    int blade_budget = 0;
    float blade_radius = 0.0f;
    float blades_base = 0.0f;
    float blades_bonus = 0.0f;
    float disk_spread = 0.0f;
};
// The tier's limits; all zero for tier 0, tiers above 3 and VR.
GrassTierLimits grass_tier_limits(GraphicsTier tier, bool vr_mode);
// Anchor spacing of a tier: clamp(sqrt(R^2 pi 0.65 / budget), 0.34, 0.9).
float grass_anchor_spacing(const GrassTierLimits& limits);
// The world seed grass and paving use: the given seed, else the hub's, else
// the biome island's default.
uint64_t grass_world_seed(ArenaId arena, uint64_t seed, IslandBiome biome);

struct GrassTileCandidate {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float yaw = 0.0f;
    float height = 0.0f;
    float width = 0.0f;
    float variation = 0.0f;
    float phase = 0.0f;
    float slope_x = 0.0f, slope_z = 0.0f;
    float disk_radius = 0.0f;
    float blade_seed = 0.0f;  // a u32 stored in a float slot
    float thin_key = 0.0f;    // a u32 stored in a float slot
};
static_assert(sizeof(GrassTileCandidate) == 52);

struct GrassAnchorMeta {
    float slope_x = 0.0f, slope_z = 0.0f;
    float disk_radius = 0.0f;
    float blade_seed = 0.0f;  // a u32 stored in a float slot
};
static_assert(sizeof(GrassAnchorMeta) == 16);

struct GrassTile {
    std::vector<GrassTileCandidate> candidates;
};

struct GrassTrampleSphere {
    float x = 0.0f, y = 0.0f, z = 0.0f, radius = 0.0f;
    uint8_t priority = 0;
};

// The rendered ground of the hub (starter vertex heights) and the islands
// (island heights) on the 2 m split grid; w is the world seed.
float rendered_ground_height(ArenaId arena, uint64_t w, IslandBiome biome, float x, float z);

// A u32 kept bit for bit in a float slot, and back.
float u32_in_float(uint32_t v);
uint32_t u32_from_float(float f);

class GrassTileCache {
public:
    // The patch around the camera; false when tile building was cut short
    // by max_new_tiles (the rest follow on later calls).
    bool update_patch(ArenaId arena, uint64_t seed, IslandBiome biome, const Vec3& camera, GraphicsTier tier,
                      bool vr_mode, std::vector<GpuGrassInstance>& anchors, int max_new_tiles,
                      std::vector<GrassAnchorMeta>* meta);
    size_t cached_tiles() const { return tiles_.size(); }
    uint64_t tiles_built() const { return tiles_built_; }

private:
    struct Key {
        ArenaId arena = ArenaId::TempleCourtyard;
        uint64_t seed = 0;
        IslandBiome biome{};
        GraphicsTier tier = GraphicsTier::Low;
        bool vr = false;
        bool operator==(const Key&) const = default;
    };
    struct MissingTile {
        int x = 0, z = 0;
        float dist_sq = 0.0f;
    };
    Key key_;
    bool keyed_ = false;
    std::unordered_map<uint64_t, GrassTile> tiles_;
    std::vector<GrassTileCandidate> patch_;
    std::vector<MissingTile> missing_;
    uint64_t tiles_built_ = 0;
};

void build_grass_world_tile(ArenaId arena, uint64_t seed, IslandBiome biome, const IslandBiomeConfig& row,
                            const Vec3& keep_out_a, const Vec3& keep_out_b, float spacing, int tile_x, int tile_z,
                            std::vector<GrassTileCandidate>& out);

// The hub's grass mask; on true the ground height (and normal when asked).
bool is_grass_eligible_graveyard_point(float x, float z, float& height, Vec3* normal);
// Whether paving keeps grass from a hub point.
bool is_starter_road_blocking_grass(float x, float z);

void expand_frustum_grass_blades(ArenaId arena, const std::vector<GpuGrassInstance>& anchors,
                                 const std::vector<GrassAnchorMeta>& meta, const Vec3& camera, const Vec3& forward,
                                 float cone_cos, const Vec3& player, GraphicsTier tier, bool vr_mode,
                                 float height_scale, std::vector<GpuGrassInstance>& blades,
                                 const LivingFloraSim* flora, uint32_t now_tick, int budget_override);

// The eight trample spheres nearest the reference, priority ones first.
int collect_grass_trample_spheres(const Vec3& reference, const std::vector<GrassTrampleSphere>& spheres,
                                  std::array<std::array<float, 4>, 8>& out);

// The 64 sunflower disk offsets (x, z, r) the blades spread on.
const std::array<std::array<float, 3>, 64>& grass_disk_lut();

}  // namespace tw
