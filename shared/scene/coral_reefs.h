#pragma once
// Coral on the sea floor of the sea-bearing arenas: features placed from the
// world seed on a 7.25 m grid round the camera, on dense patches near the
// harbour and wherever a smooth noise field allows, in water 2.5 to 22 m
// deep. The reef fauna anchor on the same list and hash on the features'
// ids, so its order is fixed for the same inputs, frame after frame.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "shared/base/ids.h"
#include "shared/base/math.h"

namespace tw::procgen {

// Coral kinds.
enum : uint8_t {
    kCoralBranching = 0,
    kCoralBrainDome = 1,
    kCoralTable = 2,
    kCoralSeaFan = 3,
    kCoralBarrelTubes = 4,
};

struct CoralReefFeature {
    uint16_t id = 0;          // 1..32768; the reef fauna hash on it
    uint8_t kind = kCoralBranching;
    Vec3 position{};          // foot: the jittered cell point, y = sea floor - 0.04
    Quat rotation{};          // yaw with a small lean down the slope
    float scale = 1.0f;       // 0.78..1.40; every dimension of the mesh is a multiple
    Vec3 base_colour{};
    Vec3 tip_colour{};
    float spin = 0.0f;        // 0..2 pi; free for the fauna
    float water_depth = 0.0f; // surface - sea floor, 2.5..22 m
};

inline constexpr float kCoralCell_m = 7.25f;
inline constexpr float kCoralMinRadius_m = 18.0f;
inline constexpr float kCoralMaxRadius_m = 125.0f;
inline constexpr float kCoralMinDepth_m = 2.5f;
inline constexpr float kCoralMaxDepth_m = 22.0f;
// A cell grows coral where the noise reaches this.
inline constexpr float kCoralNoiseFloor = 0.36f;

// The most features kept: 32 at Low or in VR, else 64, 104 or 148 by tier.
size_t coral_feature_cap(GraphicsTier tier, bool vr_mode);

// Clears out and fills it with the features within radius (clamped to
// 18..125) of the camera in plan: in scan order, or when more than the cap
// were found the cap nearest the camera. Nothing outside the sea-bearing
// arenas. Seed 0 stands for the sunken wrecks' default seed.
// Each grid cell's features are kept per thread while the world (arena,
// biome, seed) stays, so a camera that moves re-places only the cells it
// newly reaches; the list is the same as a cold call's.
void generate_coral_reef_clusters(ArenaId arena, IslandBiome biome, uint64_t seed, const Vec3& camera, float radius,
                                  GraphicsTier tier, bool vr_mode, std::vector<CoralReefFeature>& out);
namespace coral_reefs_detail {
// The cells kept for one world.
struct CoralCellCache {
    bool valid = false;
    ArenaId arena{};
    IslandBiome biome{};
    uint64_t seed = 0;
    std::unordered_map<uint64_t, std::vector<CoralReefFeature>> cells;  // key: row << 32 | column
    uint64_t placed = 0;  // features placed anew since the thread started
};
// This thread's kept cells.
CoralCellCache& thread_coral_cells();
}  // namespace coral_reefs_detail

}  // namespace tw::procgen
