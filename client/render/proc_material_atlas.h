// The procedural material atlas: eighteen tileable PBR material layers
// (albedo and roughness; tangent-space normal and ambient occlusion), each
// a 10-level mip chain of 512 × 512 RGBA8, synthesised on the CPU at
// start-up from periodic value noise and Voronoi cells, and uploaded as two
// 18-slice array images that the lit programs sample for textured detail.
#pragma once

#include "client/platform/gfx.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tw {

constexpr int kProcAtlasSize = 512;
constexpr int kProcAtlasMips = 10;
constexpr int kProcMatLayerCount = 18;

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

struct ProcMaterialAtlasBundle {
    std::array<ProcPbrLayerMips, kProcMatLayerCount> layers;
    double build_ms = 0.0;
};

// All 18 layers, spread over up to 16 threads (the caller's included);
// the result does not depend on the thread count.
ProcMaterialAtlasBundle synthesize_proc_material_atlases();

// The two array images (slice i = layer i) and the samplers that read them.
struct ProcMaterialGpuHandles {
    gfx::Image albedo_rough_image;
    gfx::Image normal_ao_image;
    gfx::Sampler repeat_sampler;
    gfx::Sampler clamp_sampler;
    void destroy();
};
ProcMaterialGpuHandles upload_proc_material_atlases(const ProcMaterialAtlasBundle& bundle);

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
// One layer by its recipe (values above 16 make woven cloth with their own seed).
void synthesize_single_pbr_layer(ProcMatLayer layer, ProcPbrLayerMips& out);

}  // namespace proc_atlas_detail

}  // namespace tw
