// The procedural nature kits: the world-kit library's tree, fern and rock
// kits rebuilt from the procedural generators and fitted to the authored
// kits' sizes, nine flora kits given two reduced levels ranked by triangle
// area, and the stone of four masonry kits re-tagged with a code of its own.
// The library's `load` runs the rebuild once, with the default tuning, after
// all 54 kits have loaded.
#pragma once

#include "client/shapes/proc_rock.h"
#include "client/shapes/proc_tree.h"
#include "client/assets/world_kit_library.h"
#include "client/render/world_kit_types.h"
#include "shared/world/island_props.h"

#include <array>
#include <cstdint>

namespace tw {

// Each value is clamped into its range before use.
struct StudioNatureTuning {
    float rock_scrape_scale = 1.0f;      // 0.2-2.2: each species' planar-scrape value
    float rock_weathering_scale = 1.0f;  // 0-2.2: edge wear, thermal and hydraulic erosion
    float rock_shading_scale = 0.58f;    // 0-1: each rock kit's shading amount
    float tree_shape_scale = 1.0f;       // 0.2-2.5: the four shape values of each tree preset
    float tree_foliage_scale = 1.0f;     // 0.4-1.8: the foliage value of each tree preset
};

namespace nature_kits {

// Material codes the rebuild writes.
constexpr uint8_t kLeafMatKind = 8;
constexpr uint8_t kWoodMatAux = 1;
constexpr uint8_t kLeafMatAux = 2;
constexpr uint8_t kMasonryPlainMatKind = 0;
constexpr uint8_t kMasonryStoneMatKind = 21;

constexpr size_t kMinRockIndices = 120;     // 40 triangles
constexpr size_t kMinRankedIndices = 48;    // 16 triangles
constexpr size_t kMinRankedTriangles = 6;
constexpr float kMinTriangleCross = 2e-7f;  // twice the area below which a triangle is dropped
constexpr float kMaxThermalErosion = 0.65f;

constexpr WorldKitId kKitPropSarcophagus = static_cast<WorldKitId>(33);

struct TreeKitRow {
    WorldKitId kit;
    procgen::ProcTreePreset preset;
    uint8_t bark_code;  // GlbMatKind of the bark
    float height_m;
    float base_y_m;
};
constexpr TreeKitRow kTreeKits[] = {
    {WorldKitId::TreeCragOak, procgen::ProcTreePreset{0}, 9, 5.5f, -0.16f},
    {WorldKitId::TreeHighlandPine, procgen::ProcTreePreset{1}, 10, 7.1f, -0.14f},
    {WorldKitId::TreeGnarledDeadwood, procgen::ProcTreePreset{4}, 9, 5.65f, -0.18f},
    {WorldKitId::FernShrubClump, procgen::ProcTreePreset{5}, 9, 0.84f, 0.01f},
};

struct RockKitRow {
    WorldKitId kit;
    procgen::ProcRockSpecies species;
    uint8_t stone_code;  // GlbMatKind of the stone
    uint64_t seed;
    int32_t detail;
    float shading;        // the kit's shading amount before the tuning
    float colour[3];      // base colour RGB
};
constexpr RockKitRow kRockKits[] = {
    {WorldKitId::RockCliffBoulder, procgen::ProcRockSpecies{1}, 12, 101, 3, 1.0f, {0.50f, 0.49f, 0.48f}},
    {WorldKitId::RockMonolith, procgen::ProcRockSpecies{1}, 12, 202, 3, 0.65f, {0.44f, 0.45f, 0.48f}},
    {WorldKitId::RockStrataSlab, procgen::ProcRockSpecies{6}, 14, 303, 3, 0.9f, {0.48f, 0.46f, 0.42f}},
    {WorldKitId::RockSeaStack, procgen::ProcRockSpecies{8}, 15, 404, 2, 0.38f, {0.34f, 0.35f, 0.38f}},
    {WorldKitId::RockKarstCrag, procgen::ProcRockSpecies{2}, 13, 505, 3, 0.92f, {0.52f, 0.51f, 0.48f}},
    {WorldKitId::RockStalagmite, procgen::ProcRockSpecies{3}, 14, 606, 3, 0.25f, {0.48f, 0.45f, 0.40f}},
};

constexpr WorldKitId kRankedFloraKits[] = {
    WorldKitId::FloraArrowReed,    WorldKitId::FloraShroudFlax,   WorldKitId::FloraWildflower,
    WorldKitId::FloraSunHerb,      WorldKitId::FloraThornBramble, WorldKitId::FloraCryptMushroom,
    WorldKitId::FloraBrackenFern,  WorldKitId::FloraNightshade,   WorldKitId::FloraStumpFungus,
};
constexpr WorldKitId kMasonryKits[] = {WorldKitId::TombstoneGothic, WorldKitId::TombstoneCross, WorldKitId::RuinedArch,
                                       kKitPropSarcophagus};

// One box per kit id, metres: all minimum x values, then minimum y, minimum
// z, maximum x, maximum y, maximum z. Only the rock kits read it.
struct KitReferenceBounds {
    std::array<float, kWorldKitLibraryKits> min_x, min_y, min_z, max_x, max_y, max_z;
};
extern const KitReferenceBounds kKitReferenceBounds;

// The preset's row of the tree record (presets 0-4 have their own, every
// other value the default row), with the preset number asked for.
procgen::ProcTreeSpec tree_preset_row(procgen::ProcTreePreset preset);
// The four shape values and the foliage value the tuning scales.
float* tree_shape_values(procgen::ProcTreeSpec& spec);   // four values
float& tree_foliage_value(procgen::ProcTreeSpec& spec);
// The species' row of the rock record (species 0-6 and 8 have their own,
// 7 and every other value the default row), with the species asked for.
procgen::ProcRockSpec rock_species_row(procgen::ProcRockSpecies species);
float rock_species_constant(const procgen::ProcRockSpec& spec);

StudioNatureTuning clamp_tuning(const StudioNatureTuning& t);
// The generator records a kit is built from, the tuning applied.
procgen::ProcTreeSpec tree_spec_for(const TreeKitRow& row, const StudioNatureTuning& clamped);
procgen::ProcRockSpec rock_spec_for(const RockKitRow& row, const StudioNatureTuning& clamped);

// The steps of the rebuild on one kit, given what the generator returned.
// Each returns false, the kit untouched, when the kit keeps its authored mesh.
bool apply_tree_kit(WorldKitMeshTemplate& kit, const std::array<procgen::ProcTreeMesh, procgen::kProcTreeLods>& levels,
                    const procgen::ProcTreeSpec& spec, const TreeKitRow& row);
bool apply_rock_kit(WorldKitMeshTemplate& kit, const procgen::ProcRockMesh& rock, const RockKitRow& row,
                    float shading, float species_constant, const Vec3& ref_min, const Vec3& ref_max);
// Levels 1 and 2 keep the largest 14/25 and 7/25 of the triangles (at least
// 6 each); a kit under 16 triangles, or without vertices, is skipped.
void rank_flora_kit(WorldKitMeshTemplate& kit);
// Every vertex of `verts` and `soup` with material code 0 takes code 21.
void retag_masonry_kit(WorldKitMeshTemplate& kit);

}  // namespace nature_kits
}  // namespace tw
