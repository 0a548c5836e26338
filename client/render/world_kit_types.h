// The world-kit vertex and reduced mesh records: what the kit and paving
// stone builders produce before the renderer converts them to lit vertices.
#pragma once

#include "client/render/gpu_types.h"
#include "shared/base/math.h"

#include "shared/character/skeleton_pose.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tw {

struct WorldKitVert {
    float pos[3] = {0, 0, 0};
    float normal[3] = {0, 1, 0};
    float rgba[4] = {0, 0, 0, 1};  // albedo; alpha is the vertex's shading value
    uint8_t mat_kind = 0;          // the material class
    uint8_t mat_aux = 0;           // the wind-flex class (0 = none)
    float local_pos[3] = {0, 0, 0};
    uint8_t has_local_pos = 0;     // 0: the shaders use pos
};

struct WorldKitLodSubMesh {
    std::vector<WorldKitVert> verts;
    std::vector<uint32_t> indices;  // three per triangle
};

// An index range of a shared kit or bone index buffer.
struct MeshIndexRange {
    uint32_t first_index = 0;
    uint32_t index_count = 0;
    bool operator==(const MeshIndexRange&) const = default;
};

constexpr int kWorldKitLibraryKits = 54;
constexpr int kKitDetailLevels = 3;
constexpr int kKitReducedMeshes = 2;

// One world kit: its full mesh (16-bit indices), two reduced meshes for
// procedural kits, and the ranges the renderer writes back on upload.
struct WorldKitMeshTemplate {
    std::vector<WorldKitVert> verts;
    std::vector<uint16_t> indices;
    std::vector<WorldKitVert> soup;  // the vertex each index names, in index order
    bool has_lods = false;
    std::array<WorldKitLodSubMesh, kKitReducedMeshes> lods;
    MeshIndexRange full;
    std::array<MeshIndexRange, kKitDetailLevels> level;
    MeshIndexRange shadow;  // equal to level 2
    Vec3 bounds_min{};
    Vec3 bounds_max{};
};

struct StudioNatureTuning;  // client/assets/nature_kits.h

struct WorldKitAssetLibrary {
    std::array<WorldKitMeshTemplate, kWorldKitLibraryKits> kits;
    uint8_t loaded = 0;  // 1 once the kit model has loaded

    // The tree, fern and rock kits rebuilt from the procedural generators and
    // fitted to the authored sizes, the flora kits' reduced levels ranked by
    // triangle area, the masonry stone re-tagged; `loaded` is left alone.
    void rebuild_procedural_nature_kits(const StudioNatureTuning& tuning);

    // The asset cache folder: TARNWICK_ASSET_CACHE_DIR when set and not
    // empty; else $HOME/.cache/TarnWick/assets; else ".tarnwick-asset-cache"
    // in the working folder.
    static std::filesystem::path default_asset_cache_dir();
    // Cached kit files replacing built-in kits; returns how many replaced.
    static size_t load_cached_world_assets_from_dir(const std::filesystem::path& folder,
                                                    const std::vector<std::pair<uint32_t, std::string>>& pairs);
};

// One skeleton bone mesh vertex: position, normal, RGB colour, shade.
struct BoneMeshVertex {
    float pos[3] = {0, 0, 0};
    float normal[3] = {0, 1, 0};
    float rgb[3] = {1, 1, 1};
    float shade = 1.0f;
};

// One bone's mesh at three levels of detail.
struct BoneMeshTemplate {
    struct Level {
        std::vector<BoneMeshVertex> verts;
        std::vector<uint32_t> indices;
        MeshIndexRange range;  // written by the renderer
    };
    std::array<Level, kKitDetailLevels> levels;
};

// The skeleton model's bone meshes, matched to bones by kSkeletonBoneNodeNames.
constexpr int kSkeletonLibraryBones = kBoneCount;
struct SkeletonAssetLibrary {
    std::array<BoneMeshTemplate, kSkeletonLibraryBones> bones;
    uint8_t loaded = 0;  // 1 once the skeleton model has loaded
};

// The kits in id order onto one vertex list and one 32-bit index list
// (each kit's indices offset by its base vertex), the ranges written back:
// the full mesh, levels 0-2 (the full mesh unless the kit's reduced meshes
// are present and non-empty: the first is level 1, the second level 2) and
// the shadow range (level 2). Indices past the kit's own vertices refuse
// the whole library (false, lists and ranges untouched).
bool pack_world_kits(WorldKitAssetLibrary& lib, std::vector<GpuVertex>& verts, std::vector<uint32_t>& indices);
// Bones 0-11 by level 0-2 the same way, bone vertices with the bone material.
bool pack_skeleton_meshes(SkeletonAssetLibrary& lib, std::vector<GpuVertex>& verts, std::vector<uint32_t>& indices);

// A kit vertex as the lit programs read it: the material value from the
// shade, class and flex bytes, the local position when set.
GpuVertex gpu_vertex_from_kit(const WorldKitVert& v);

}  // namespace tw
