// The procedural material atlas: eighteen tileable PBR material layers
// (albedo and roughness; tangent-space normal and ambient occlusion), each
// a 10-level mip chain of 512 × 512 RGBA8, synthesised on the CPU at
// start-up from periodic value noise and Voronoi cells, and uploaded as two
// 18-slice array images that the lit programs sample for textured detail;
// and the botanical foliage atlas (four plant sprites, one per quadrant)
// that the alpha-cut foliage cards sample for their cutout, normal,
// translucency and occlusion.
#pragma once

#include "client/platform/gfx.h"
#include "shared/base/math.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tw {

constexpr int kProcAtlasSize = 512;
constexpr int kProcAtlasMips = 10;
constexpr int kProcMatLayerCount = 18;
constexpr int kFoliageQuadrants = 4;         // one plant sprite each
constexpr int kFoliageQuadrantTexels = 256;  // a quadrant's side at level 0
constexpr int kProcAtlasJobs = kFoliageQuadrants + kProcMatLayerCount;

enum class ProcMatLayer : uint8_t {
    DarkGlassyStone = 0,
    PaleCrackedStone = 1,
    StreakedStone = 2,
    BandedStone = 3,
    DarkSlateStone = 4,
    RippledSand = 5,
    Moss = 6,
    FurrowedBark = 7,
    PlatedBark = 8,
    PaleBark = 9,
    TwistedRope = 10,
    WoodPlanks = 11,
    StraightGrainWood = 12,
    Bone = 13,
    HammeredMetal = 14,
    StoneBlockMasonry = 15,
    PebbledLeather = 16,
    WovenCloth = 17,
};

struct MipLevelRGBA8 {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba;  // width × height × 4, row 0 first
};

struct ProcPbrLayerMips {
    std::array<MipLevelRGBA8, kProcAtlasMips> albedo_rough;  // rgb albedo, a roughness
    std::array<MipLevelRGBA8, kProcAtlasMips> normal_ao;     // rgb normal × 0.5 + 0.5, a occlusion
};

// Quadrant q covers rows 256·(q >> 1) and columns 256·(q & 1) onwards of
// level 0; each plant stands on its quadrant's bottom edge.
struct ProcFoliageAtlasMips {
    std::array<MipLevelRGBA8, kProcAtlasMips> cutout;        // rgb albedo, a coverage
    std::array<MipLevelRGBA8, kProcAtlasMips> normal_trans;  // rg normal xy × 0.5 + 0.5, b translucency, a occlusion
};

struct ProcMaterialAtlasBundle {
    std::array<ProcPbrLayerMips, kProcMatLayerCount> layers;
    ProcFoliageAtlasMips foliage;
    double build_ms = 0.0;
};

// All 18 layers and the foliage atlas: 22 jobs (the four foliage quadrants
// first) spread over the caller and min(hardware threads, 16) − 1 workers;
// the thread that finishes the last quadrant builds the foliage mips. The
// result does not depend on the thread count. Every worker is joined before
// it returns, also when a job fails (the failure is then rethrown).
ProcMaterialAtlasBundle synthesize_proc_material_atlases();

// What one synthesis did, for tests: the workers it started, and the job
// numbers in the order they finished, with kFoliageMipsStep where the
// foliage mips were built.
constexpr uint8_t kFoliageMipsStep = 0xFF;
struct ProcAtlasRunTrace {
    unsigned workers_started = 0;
    std::array<uint8_t, kProcAtlasJobs + 1> steps{};
    unsigned step_count = 0;
};
// Faults a test can ask for: a job that fails as an allocation would, and
// a worker thread (counted from 0) that the system refuses to start.
struct ProcAtlasTestFaults {
    int failing_job = -1;
    int refused_thread = -1;
};
// The synthesis as a machine reporting `hardware_threads` runs it (the
// program's is std::thread::hardware_concurrency), with its steps traced
// when `trace` is given.
ProcMaterialAtlasBundle synthesize_proc_material_atlases_with(unsigned hardware_threads, ProcAtlasRunTrace* trace,
                                                              ProcAtlasTestFaults faults = {});

// The two array images (slice i = layer i), the two foliage images and the
// samplers that read them. Our graphics layer binds images directly, so
// there are no separate view objects.
struct ProcMaterialGpuHandles {
    gfx::Image albedo_rough_image;
    gfx::Image normal_ao_image;
    gfx::Image foliage_cutout_image;
    gfx::Image foliage_nta_image;
    gfx::Sampler repeat_sampler;
    gfx::Sampler clamp_sampler;
    // Releases the images (the arrays, then the foliage) and the samplers
    // (repeat, then clamp), skipping empty handles, and empties the record.
    void destroy();
};

// Everything the upload hands the graphics layer: per mip level, the 18
// layers' bytes laid end to end (slice i = layer i) for each array image,
// the two foliage images' levels, and the two samplers. The image
// descriptions point into the staging buffers and into the bundle.
struct ProcMaterialUploadPlan {
    std::array<std::vector<uint8_t>, kProcAtlasMips> albedo_rough_staging;
    std::array<std::vector<uint8_t>, kProcAtlasMips> normal_ao_staging;
    gfx::ImageDesc albedo_rough;
    gfx::ImageDesc normal_ao;
    gfx::ImageDesc foliage_cutout;
    gfx::ImageDesc foliage_nta;
    gfx::SamplerDesc repeat;
    gfx::SamplerDesc clamp;
};
// How the two samplers filter: anisotropically (8 and 4 samples), or only
// trilinearly, for a software renderer, whose anisotropic filter takes
// minutes over one frame of the ground seen at a low angle.
enum class ProcSamplerFilter : uint8_t { Anisotropic, TrilinearOnly };
// Fills `plan` from the bundle (which must outlive the plan's use).
void plan_proc_material_upload(const ProcMaterialAtlasBundle& bundle, ProcMaterialUploadPlan& plan,
                               ProcSamplerFilter filter = ProcSamplerFilter::Anisotropic);
// Makes the four images and two samplers on the graphics thread; the
// bundle may be destroyed as soon as it returns.
ProcMaterialGpuHandles upload_proc_material_atlases_to_sokol(const ProcMaterialAtlasBundle& bundle,
                                                             ProcSamplerFilter filter = ProcSamplerFilter::Anisotropic);

namespace proc_atlas_detail {

// A 512 × 512 float field, row 0 first.
using Field = std::vector<float>;

// The two lattice primes of the layer hashes.
constexpr uint32_t kHashP3 = 668265263u;
constexpr uint32_t kHashP5 = 374761393u;

// 0 below 0, else min(v, 1) × 255 rounded.
uint8_t unit_byte(float v);

// The hash of the layer blocks: a float in [0, 1).
float proc_hash(uint32_t n);
// One octave of periodic value noise (cells clamped to 1..512) added to the field.
void add_periodic_octave_512(float* field, int cells_x, int cells_y, uint32_t seed, float amplitude, bool ridged);
// The octave sum: octave o has cells × 2^o, seed + 977·o and amplitude
// gain^o; the sum is normalised by the amplitudes.
void fbm_512(Field& field, int cells_x, int cells_y, int octaves, uint32_t seed, float gain, bool ridged);
// A periodic Voronoi pattern (cells clamped to 2..64): the distance to the
// nearest point, the gap to the second nearest, and the nearest point's id.
void build_voronoi_512(int cells_x, int cells_y, uint32_t seed, float jitter, Field& f1, Field& edge, Field& cell_id);
// Level 0 of both chains from the height field and the albedo/roughness
// bytes, then the nine smaller levels (roughness rising where normals disagree).
void finalize_pbr_layer_from_height_and_fields(ProcPbrLayerMips& out, const Field& height, float normal_strength,
                                               float ao_strength, const std::vector<uint8_t>& albedo_rough);
// A layer's seed: 104729 + 7919 × layer; its fields take seed + k.
uint32_t proc_layer_seed(ProcMatLayer layer);
// How strongly the finishing step turns a layer's height into normals and
// occlusion (values past the list take woven cloth's).
struct ProcLayerFinish {
    float normal_strength = 0.0f;
    float ao_strength = 0.0f;
};
ProcLayerFinish proc_layer_finish(ProcMatLayer layer);
// One layer by its recipe (values above 16 make woven cloth with their own seed).
void synthesize_single_pbr_layer(ProcMatLayer layer, ProcPbrLayerMips& out);

// Draws foliage quadrant 0-3 (2 × 2 supersampled) into its 256 × 256
// texels of the two level-0 images, which must be 512 × 512 already; writes
// nothing outside the quadrant (and nothing at all for a bad quadrant or
// size). Its outer two texel rows and columns stay empty.
void splat_botanical_quadrant_ssaa(int quadrant, MipLevelRGBA8& cutout, MipLevelRGBA8& normal_trans);
// The supersample columns (or rows counted from the top) that a drawing
// step examines for a box from `lo` to `hi` in quadrant units: those whose
// centres (k + 0.5)/512 lie inside it, within the drawable 4..507; `first`
// > `last` when there are none.
void foliage_sample_span(float lo, float hi, int& first, int& last);
// Dilates level 0 of the cutout, then builds levels 1-9 of both chains,
// scaling each level's alpha so that the share of texels past the cut
// stays that of level 0.
void finalize_botanical_foliage_mips(ProcFoliageAtlasMips& foliage);
// Grows colour into transparent texels (alpha 20 or less), one ring per
// pass, from the mean of filled neighbours; alpha and the outer row and
// column are never written; nothing happens at 2 texels or fewer a side.
void dilate_cutout_rgb_into_transparent(MipLevelRGBA8& level, int passes);
// A leaf of kind 0 (lobed), 1 (narrow, serrated) or 2 (round, notched) at
// leaf-local u (across, in widths) and v (along: 0 base, 1 tip); true when
// the point is on the leaf, with all four outputs written.
bool eval_broad_leaf_local(int kind, float u, float v, float tint, Vec3& colour, Vec3& normal, float& coverage,
                           float& translucency);

}  // namespace proc_atlas_detail

}  // namespace tw
