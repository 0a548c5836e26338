// The world-kit vertex and reduced mesh records: what the kit and paving
// stone builders produce before the renderer converts them to lit vertices.
#pragma once

#include "client/render/gpu_types.h"

#include "shared/base/math.h"
#include "shared/character/skeleton_pose.h"
#include "shared/world/island_props.h"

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

// The pairs of a kit's `gpu_ranges` (first index, index count), in order.
enum class KitGpuRange : uint8_t { Full = 0, Level0 = 1, Level1 = 2, Level2 = 3, Shadow = 4 };
constexpr int kKitGpuRangeValues = 10;

// One world kit: its full mesh (16-bit indices, so at most 65,535 vertices),
// the triangle soup CPU consumers copy, two reduced meshes for procedural
// kits, and the ranges the renderer writes back on upload.
struct WorldKitMeshTemplate {
    std::vector<WorldKitVert> verts;
    std::vector<uint16_t> indices;  // three per triangle, into verts
    std::vector<WorldKitVert> soup;  // the vertex each index names, in index order
    std::array<WorldKitLodSubMesh, kKitReducedMeshes> lods;  // levels 1 and 2
    bool has_lods = false;  // both reduced meshes have indices
    std::array<uint32_t, kKitGpuRangeValues> gpu_ranges{};  // pairs by KitGpuRange; the renderer's
    Vec3 bounds_min{};
    Vec3 bounds_max{};
};

MeshIndexRange kit_gpu_range(const WorldKitMeshTemplate& k, KitGpuRange r);
void set_kit_gpu_range(WorldKitMeshTemplate& k, KitGpuRange r, MeshIndexRange range);

struct GlbModel;  // a parsed glTF-binary model (client/assets/glb_reader.h)
struct GlbMesh;
struct StudioNatureTuning;  // client/assets/nature_kits.h

struct WorldKitAssetLibrary {
    // The mesh name `load` looks up for each kit id.
    static constexpr const char* kKitNames[kWorldKitLibraryKits] = {
        "tree_gnarled_deadwood", "tree_highland_pine", "tree_crag_oak", "rock_cliff_boulder",
        "rock_monolith", "fern_shrub_clump", "ship_argonaut_hull", "ship_skiff_hull",
        "ship_trireme_hull", "tombstone_gothic", "tombstone_cross", "ruined_arch",
        "brazier_gargoyle", "armor_greathelm", "armor_kettle_helm", "armor_rib_cuirass",
        "armor_pauldron_r", "armor_greave_r", "shield_round", "shield_heater",
        "relic_soul_censer", "relic_elemental_staff", "wildlife_crow", "wildlife_seagull",
        "wildlife_cave_bat", "wildlife_coastal_crab", "wildlife_cove_fish", "wildlife_jelly",
        "prop_devevivuzavi", "rock_strata_slab", "rock_sea_stack", "rock_karst_crag",
        "rock_stalagmite", "prop_sarcophagus", "flora_arrow_reed", "flora_shroud_flax",
        "flora_wildflower", "flora_sun_herb", "flora_thorn_bramble", "flora_crypt_mushroom",
        "flora_cut_stump", "flora_charred_snag", "flora_bracken_fern", "flora_nightshade",
        "flora_stump_fungus", "steed_skull", "steed_torso", "hound_skull",
        "hound_torso", "building_tavern_hall", "building_timber_cottage", "building_stone_watchtower",
        "building_ruined_cottage", "building_market_stall",
    };

    std::array<WorldKitMeshTemplate, kWorldKitLibraryKits> kits;
    bool loaded = false;  // true only after a load that filled all 54 kits

    // Reads the kit model (assets folder, its parent's, else the built-in
    // copy) into all 54 kits; returns and stores `loaded`. May run again on
    // any library object.
    bool load();
    bool load_from_bytes(const uint8_t* data, size_t size);
    // One parsed mesh into a template; true when it ends with an index.
    static bool extract_cgltf_mesh(const GlbModel& model, const GlbMesh& mesh, WorldKitMeshTemplate& out);

    // The tree, fern and rock kits rebuilt from the procedural generators and
    // fitted to the authored sizes, the flora kits' reduced levels ranked by
    // triangle area, the masonry stone re-tagged; `loaded` is left alone.
    void rebuild_procedural_nature_kits(const StudioNatureTuning& tuning);

    // The asset cache folder: TARNWICK_ASSET_CACHE_DIR when set and not
    // empty; else $HOME/Library/Caches/TarnWick/assets; else
    // ".tarnwick-asset-cache" in the working folder. Neither made nor tested.
    static std::filesystem::path default_asset_cache_dir();
    // Verified cached kit files in place of single kits; how many replaced.
    unsigned load_cached_world_assets_from_dir(const std::filesystem::path& dir,
                                               const std::vector<std::pair<WorldKitId, std::string>>& overrides);
    // 1 when kit (id mod 54) was replaced by the file, else 0 (kit untouched).
    int override_kit_from_glb(WorldKitId id, const uint8_t* data, size_t size, const std::string* expected_hex,
                              std::string* error_out);
    // The override file's checks in order; `out` is filled only on success.
    static bool validate_and_parse_zero_bitmap_glb(const uint8_t* data, size_t size, WorldKitMeshTemplate& out,
                                                   std::string* error_out);
};

// One skeleton bone vertex, in the bone's own frame (node scale applied).
struct BoneMeshVert {
    float pos[3] = {0, 0, 0};
    float normal[3] = {0, 1, 0};  // unit, or zero where the source had no usable length
    float rgba[4] = {1, 1, 1, 1};  // bone colour; alpha the shading value
};

// One bone at three levels of detail: triangle soups, their welded forms,
// the ranges the renderer writes back, and the level-0 bounding sphere.
struct BoneMeshTemplate {
    std::array<std::vector<BoneMeshVert>, kKitDetailLevels> lod_soups;
    std::array<std::vector<BoneMeshVert>, kKitDetailLevels> lod_verts;
    std::array<std::vector<uint32_t>, kKitDetailLevels> lod_indices;
    std::array<uint32_t, kKitDetailLevels> gpu_first_index{};  // the renderer's
    std::array<uint32_t, kKitDetailLevels> gpu_index_count{};  // the renderer's
    Vec3 bounds_center{};
    float bounds_radius = 0.0f;
};

// The skeleton model's bone meshes, matched to bones by the mesh names of
// kBoneNames.
constexpr int kSkeletonLibraryBones = kBoneCount;
struct SkeletonAssetLibrary {
    // Mesh (and node) names of the skeleton model, in BoneId order.
    static constexpr const char* kBoneNames[kSkeletonLibraryBones] = {
        "pelvis",      "spine",       "skull",       "jaw",         "upper_arm_l", "lower_arm_l",
        "upper_arm_r", "lower_arm_r", "upper_leg_l", "lower_leg_l", "upper_leg_r", "lower_leg_r",
    };

    bool loaded = false;  // true once a load found all 12 bones with geometry
    std::array<BoneMeshTemplate, kSkeletonLibraryBones> bones;

    // Reads the skeleton model (assets folder, its parent's, else the
    // built-in copy); returns and stores `loaded`.
    bool load();
    bool load_from_bytes(const uint8_t* data, size_t size);

    static void build_clustered_lod(const std::vector<BoneMeshVert>& src, std::vector<BoneMeshVert>& dst, float cells,
                                    size_t min_verts);
    static void mirror_tri_soup_x(const std::vector<BoneMeshVert>& src, std::vector<BoneMeshVert>& dst);
    static void build_indexed_submesh(const std::vector<BoneMeshVert>& soup, std::vector<BoneMeshVert>& verts,
                                      std::vector<uint32_t>& indices);
    static void finalize_indexed_lods(BoneMeshTemplate& t);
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
