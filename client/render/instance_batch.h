// The per-frame collectors of instanced draws: world-kit instances and rigid
// skeleton bones. finalize packs each into one list that fits its GPU buffer
// and cuts it into draw ranges (one mesh at one level of detail each, with a
// bounding sphere for culling).
#pragma once

#include "client/render/gpu_types.h"
#include "shared/base/math.h"
#include "shared/character/skeleton_pose.h"
#include "shared/world/island_props.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tw {

constexpr int kWorldKitCount = 54;
constexpr int kBoneLevels = 3;
constexpr float kKitRangeMargin_m = 8.5f;
constexpr float kBoneRangeMargin_m = 1.25f;
constexpr float kInstanceCell_m = 24.0f;
// Distance levels of detail: level 1 from 30 m, level 2 from 80 m (squared).
constexpr float kLevel1DistanceSq = 900.0f;
constexpr float kLevel2DistanceSq = 6400.0f;
constexpr uint8_t kMaxLevel = 2;
// The instance buffers' capacities (instances).
constexpr size_t kDefaultKitInstanceCapacity = 4096;
constexpr size_t kBoneInstanceCapacity = 8192;

struct InstanceDrawRange {
    uint8_t kit = 0;
    uint32_t first = 0;
    uint32_t count = 0;
    float centre[3] = {0, 0, 0};
    float radius = 0.0f;
    uint8_t level = 0;
};

struct BoneDrawRange {
    uint8_t bone = 0;
    uint8_t level = 0;
    uint32_t first = 0;
    uint32_t count = 0;
    float centre[3] = {0, 0, 0};
    float radius = 0.0f;
};

// Whether a kit switches its level of detail by distance (trees, fern and
// the flora kits, not the cut stump and the charred snag).
bool kit_uses_distance_levels(int kit);

// The level of detail at a squared distance from the camera.
uint8_t distance_level(float distance_sq);

class InstanceBatch {
public:
    void clear();
    void add_instance(WorldKitId kit, const Vec3& position, const Quat& rotation, const Vec3& scale, const Vec3& tint,
                      float material);
    void finalize(size_t capacity, const Vec3& camera, bool distance_levels);

    std::array<std::vector<GpuInstanceData>, kWorldKitCount> per_kit;
    std::vector<GpuInstanceData> packed;
    std::vector<InstanceDrawRange> run_ranges;
    std::vector<InstanceDrawRange> cell_ranges;

private:
    struct SpatialEntry {
        uint8_t level;
        int32_t cell_x, cell_z;
        uint64_t source;
    };
    std::vector<SpatialEntry> entries_;  // kept between frames for its storage
};

using StaticBoneSet = std::array<std::array<std::vector<GpuBoneInstance>, kBoneLevels>, kBoneCount>;
// The lengths of the bone lists, bone-major, three levels of detail each.
using BoneListCounts = std::array<uint64_t, static_cast<size_t>(kBoneCount) * kBoneLevels>;

class BoneInstanceBatch {
public:
    void seed_from_static(const StaticBoneSet& set);
    void add_bone(BoneId bone, const Vec3& position, const Quat& rotation, const Vec3& scale, const Vec3& tint,
                  float glow, uint8_t level);
    size_t total_instances() const;
    BoneListCounts capture_checkpoint() const;
    void finalize(size_t capacity);

    StaticBoneSet lists;
    std::vector<GpuBoneInstance> packed;
    std::vector<BoneDrawRange> level_ranges;
    std::vector<BoneDrawRange> bone_ranges;
};

// The three matrix rows of rotation x scale with the position as fourth column.
void pack_affine_rows(const Vec3& position, const Quat& rotation, const Vec3& scale, float m0[4], float m1[4],
                      float m2[4]);

}  // namespace tw
