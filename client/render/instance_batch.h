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

// The still pieces a warrior wears (jewellery groups, the still parts of a
// hat, armour and pet sculpts): each variant is built once in its own frame
// into the library, uploaded once, and placed each frame by one instance
// (the 3x4 frame and a tint the piece's colours are multiplied by).
constexpr size_t kPieceInstanceCapacity = 16384;   // instances a frame, the GPU buffer's size
constexpr size_t kPieceLibraryVertexCap = 262144;  // vertices of all pieces (13.6 MB)
constexpr size_t kPieceLibraryPieceCap = 4096;
// The key index: open addressing over twice the key cap (a power of two),
// so that a probe meets a free slot within a few steps at the fullest.
constexpr size_t kPieceIndexSlots = 2 * kPieceLibraryPieceCap;
static_assert((kPieceIndexSlots & (kPieceIndexSlots - 1)) == 0, "the index's slot count is a power of two");
// What find answers besides a piece index: the key was never built; its
// build cannot be instanced (drawn as triangles each frame); it built nothing.
constexpr uint32_t kNoPiece = 0xFFFFFFFFu;
constexpr uint32_t kRefusedPiece = 0xFFFFFFFEu;
constexpr uint32_t kEmptyPiece = 0xFFFFFFFDu;

struct PieceMesh {
    uint64_t key = 0;
    uint32_t first = 0;    // in library_vertices
    uint32_t count = 0;    // vertices, whole triangles
    float radius = 0.0f;   // of the piece about its origin, metres
};

struct PieceDrawRange {
    uint32_t piece = 0;
    uint32_t first = 0;    // in packed
    uint32_t count = 0;
    float centre[3] = {0, 0, 0};
    float radius = 0.0f;
};

struct PieceInstance {
    uint32_t piece = 0;
    GpuInstanceData data{};
};

class PieceInstanceBatch {
public:
    // The piece under key, or one of the three markers.
    uint32_t find(uint64_t key) const;
    // Whether another key can be recorded.
    bool has_library_room() const { return index_count_ < kPieceLibraryPieceCap; }
    // Stores a built piece (whole triangles only) under key and returns its
    // index; an empty one is recorded as kEmptyPiece; kNoPiece (nothing kept)
    // when the key is known or it would pass the library's caps.
    uint32_t add_piece(uint64_t key, const GpuVertex* verts, size_t count);
    // Records a key whose build cannot be instanced.
    void refuse(uint64_t key);
    // Drops the frame's instances; the library stays.
    void clear();
    // Whether another instance fits this frame's buffer.
    bool has_room(size_t n) const { return instances.size() + n <= instance_capacity; }
    // One placement of a stored piece: false (nothing added) when the frame's
    // buffer is full or the piece is unknown.
    bool add_instance(uint32_t piece, const Vec3& position, const Quat& rotation, float scale, const Vec3& tint);
    // Groups the frame's instances by piece into packed and ranges.
    void finalize();

    std::vector<GpuVertex> library_vertices;
    std::vector<PieceMesh> pieces;
    uint64_t library_version = 0;  // bumps with every piece added: the GPU copy is stale
    size_t instance_capacity = kPieceInstanceCapacity;
    std::vector<PieceInstance> instances;
    std::vector<GpuInstanceData> packed;
    std::vector<PieceDrawRange> ranges;

private:
    // One key of the index; `value` kNoPiece marks a free slot (no key is
    // ever stored with it).
    struct IndexSlot {
        uint64_t key = 0;
        uint32_t value = kNoPiece;
    };
    // The slot holding key, or the free slot where it would go.
    size_t slot_of(uint64_t key) const;
    // Records key with value unless it is known; false when it was.
    bool insert_key(uint64_t key, uint32_t value);

    // Every placement looks its piece up here (several times a warrior),
    // so a flat table, made once at its full size with the first key.
    std::vector<IndexSlot> index_;
    size_t index_count_ = 0;
    std::vector<uint32_t> order_;  // kept between frames for its storage
    std::vector<uint32_t> starts_;
};

// A piece instance's vertex moved by its instance: position and local
// position as the GPU places them, normal turned, colour tinted.
GpuVertex expand_piece_vertex(const GpuVertex& v, const GpuInstanceData& d);

// The three matrix rows of rotation x scale with the position as fourth column.
void pack_affine_rows(const Vec3& position, const Quat& rotation, const Vec3& scale, float m0[4], float m1[4],
                      float m2[4]);

}  // namespace tw
