// The material atlas: the synthesis's jobs and threads and its bytes
// (pinned by digests), the upload's images and samplers, and the layers'
// blocks and recipes: the finishing step's flat and smallest levels,
// clamped cell counts, tiling, and layers that repeat exactly and differ by
// seed.
#include "client/render/proc_material_atlas.h"

#include "shared/base/sha256.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <new>
#include <string>

namespace tw {
namespace {

using namespace proc_atlas_detail;
constexpr size_t kTexels = static_cast<size_t>(kProcAtlasSize) * kProcAtlasSize;

// The first 16 hex digits of the SHA-256 of a chain pair's levels 0-9 (the
// albedo/roughness chain, then the normal/AO chain; the cutout, then the
// normal/translucency chain).
std::string chains_digest(const std::array<MipLevelRGBA8, kProcAtlasMips>& a,
                          const std::array<MipLevelRGBA8, kProcAtlasMips>& b) {
    Sha256State st;
    for (const auto* chain : {&a, &b})
        for (const MipLevelRGBA8& l : *chain) sha256_update(st, l.rgba.data(), l.rgba.size());
    const Sha256Digest d = sha256_finish(st);
    char hex[17];
    for (int i = 0; i < 8; ++i) std::snprintf(hex + 2 * i, 3, "%02x", d[static_cast<size_t>(i)]);
    return hex;
}

// One row per layer, then the foliage atlas: the same bytes in every build.
constexpr const char* kAtlasGolden[kProcMatLayerCount + 1] = {
    "62dfb04c73fb20d8", "4cd320e15dfd846a", "1fafb173c7b9ad76", "e2ebfa256113a2a9", "70f68eb22dc68ade",
    "86f34e04d09cdbc0", "464bb0be3967ef0f", "352152c494bcdb74", "1374e07ec5c2728a", "2595e08666f8bb19",
    "dd8f7ce67bdd828d", "a5fce580428a878f", "623b50ff2ea8af18", "d7626c8fb8b0bce4", "1fa43c547d717d4f",
    "517f55b03e17b3ea", "6ea5c2bafdd754a6", "b95ae7bb554d5d9c",
    "c245a2cbaae4b23c",  // the foliage atlas
};

void expect_golden_bundle(const ProcMaterialAtlasBundle& b) {
    for (int i = 0; i < kProcMatLayerCount; ++i) {
        SCOPED_TRACE(::testing::Message() << "layer " << i);
        const ProcPbrLayerMips& l = b.layers[static_cast<size_t>(i)];
        size_t chain_bytes = 0;
        for (int k = 0; k < kProcAtlasMips; ++k) {
            const int side = std::max(kProcAtlasSize >> k, 1);
            for (const MipLevelRGBA8* m : {&l.albedo_rough[static_cast<size_t>(k)], &l.normal_ao[static_cast<size_t>(k)]}) {
                ASSERT_EQ(m->width, side);
                ASSERT_EQ(m->height, side);
                ASSERT_EQ(m->rgba.size(), static_cast<size_t>(side) * static_cast<size_t>(side) * 4);
            }
            chain_bytes += l.albedo_rough[static_cast<size_t>(k)].rgba.size();
        }
        EXPECT_EQ(chain_bytes, 1398100u);
        EXPECT_EQ(chains_digest(l.albedo_rough, l.normal_ao), kAtlasGolden[i]);
    }
    for (int k = 0; k < kProcAtlasMips; ++k) {
        ASSERT_EQ(b.foliage.cutout[static_cast<size_t>(k)].width, std::max(kProcAtlasSize >> k, 1));
        ASSERT_EQ(b.foliage.normal_trans[static_cast<size_t>(k)].height, std::max(kProcAtlasSize >> k, 1));
    }
    EXPECT_EQ(chains_digest(b.foliage.cutout, b.foliage.normal_trans), kAtlasGolden[kProcMatLayerCount]);
}

// The hardware's thread count decides how many workers start (none below
// 2, at most 15; when the system refuses one, no more); a single thread
// runs jobs 0-21 in order with the foliage mips right after quadrant 3; any
// number of threads builds the foliage mips once, after all four
// quadrants, and gives the same bytes.
TEST(ProcAtlasSynthesis, ThreadsChangeNeitherTheJobsNorTheBytes) {
    struct Case { unsigned hardware; int refused_thread; unsigned workers; };
    for (const Case& c : {Case{0, -1, 0}, Case{1, -1, 0}, Case{8, -1, 7}, Case{32, -1, 15}, Case{8, 3, 3}}) {
        SCOPED_TRACE(::testing::Message() << c.hardware << " hardware threads, refused " << c.refused_thread);
        ProcAtlasRunTrace trace;
        ProcAtlasTestFaults faults;
        faults.refused_thread = c.refused_thread;
        const ProcMaterialAtlasBundle b = synthesize_proc_material_atlases_with(c.hardware, &trace, faults);
        EXPECT_EQ(trace.workers_started, c.workers);
        ASSERT_EQ(trace.step_count, static_cast<unsigned>(kProcAtlasJobs + 1));
        int mips_at = -1, quadrants_before = 0, mips_builds = 0;
        for (unsigned i = 0; i < trace.step_count; ++i) {
            if (trace.steps[i] == kFoliageMipsStep) {
                ++mips_builds;
                mips_at = static_cast<int>(i);
            } else if (mips_at < 0 && trace.steps[i] < kFoliageQuadrants) {
                ++quadrants_before;
            }
        }
        EXPECT_EQ(mips_builds, 1);
        EXPECT_EQ(quadrants_before, kFoliageQuadrants);
        if (c.workers == 0) {
            const std::array<uint8_t, kProcAtlasJobs + 1> in_order = {0, 1, 2, 3, kFoliageMipsStep, 4, 5, 6, 7, 8, 9, 10,
                                                                      11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};
            EXPECT_EQ(trace.steps, in_order);
        }
        EXPECT_GE(b.build_ms, 0.0);
        expect_golden_bundle(b);
    }
}

// A job that fails (an allocation) reaches the caller only after every
// worker has been joined, on one thread or many.
TEST(ProcAtlasSynthesis, AFailedJobIsRethrownAfterTheJoins) {
    for (unsigned hardware : {1u, 8u})
        for (int job : {2, 9}) {
            SCOPED_TRACE(::testing::Message() << hardware << " threads, job " << job);
            ProcAtlasTestFaults faults;
            faults.failing_job = job;
            EXPECT_THROW(synthesize_proc_material_atlases_with(hardware, nullptr, faults), std::bad_alloc);
        }
}

// A bundle whose level m of layer i is filled with byte 10·i + m (the
// normal/AO chain with 200 − that), and the foliage levels with m.
ProcMaterialAtlasBundle marked_bundle() {
    ProcMaterialAtlasBundle b;
    const auto fill = [](MipLevelRGBA8& l, int k, uint8_t v) {
        l.width = l.height = std::max(kProcAtlasSize >> k, 1);
        l.rgba.assign(static_cast<size_t>(l.width) * static_cast<size_t>(l.height) * 4, v);
    };
    for (int i = 0; i < kProcMatLayerCount; ++i)
        for (int k = 0; k < kProcAtlasMips; ++k) {
            fill(b.layers[static_cast<size_t>(i)].albedo_rough[static_cast<size_t>(k)], k, static_cast<uint8_t>(10 * i + k));
            fill(b.layers[static_cast<size_t>(i)].normal_ao[static_cast<size_t>(k)], k, static_cast<uint8_t>(200 - 10 * i - k));
        }
    for (int k = 0; k < kProcAtlasMips; ++k) {
        fill(b.foliage.cutout[static_cast<size_t>(k)], k, static_cast<uint8_t>(k));
        fill(b.foliage.normal_trans[static_cast<size_t>(k)], k, static_cast<uint8_t>(k + 50));
    }
    return b;
}

TEST(ProcAtlasUpload, ArraySliceIIsLayerIAtEveryLevel) {
    const ProcMaterialAtlasBundle b = marked_bundle();
    ProcMaterialUploadPlan plan;
    plan_proc_material_upload(b, plan);
    struct Image { const gfx::ImageDesc* d; gfx::ImageType type; int slices; const char* label; };
    for (const Image& im : {Image{&plan.albedo_rough, gfx::ImageType::Array, 18, "proc_pbr_albedo_rough_array"},
                            Image{&plan.normal_ao, gfx::ImageType::Array, 18, "proc_pbr_normal_ao_array"},
                            Image{&plan.foliage_cutout, gfx::ImageType::Tex2D, 1, "proc_foliage_cutout_atlas"},
                            Image{&plan.foliage_nta, gfx::ImageType::Tex2D, 1, "proc_foliage_normal_trans_atlas"}}) {
        SCOPED_TRACE(im.label);
        EXPECT_EQ(im.d->type, im.type);
        EXPECT_EQ(im.d->width, 512);
        EXPECT_EQ(im.d->height, 512);
        EXPECT_EQ(im.d->num_slices, im.slices);
        EXPECT_EQ(im.d->num_mipmaps, 10);
        EXPECT_EQ(im.d->format, gfx::PixelFormat::RGBA8);
        EXPECT_EQ(im.d->usage, gfx::Usage::Immutable);
        EXPECT_FALSE(im.d->render_target);
        EXPECT_EQ(im.d->sample_count, 1);
        EXPECT_STREQ(im.d->label, im.label);
        for (int k = 0; k < kProcAtlasMips; ++k) {
            const size_t side = static_cast<size_t>(std::max(kProcAtlasSize >> k, 1));
            EXPECT_EQ(im.d->levels[static_cast<size_t>(k)].size, side * side * 4 * static_cast<size_t>(im.slices));
        }
    }
    // The smallest level: one texel per layer, 72 bytes.
    EXPECT_EQ(plan.albedo_rough.levels[9].size, 72u);
    for (int k = 0; k < kProcAtlasMips; ++k) {
        const size_t n = plan.albedo_rough.levels[static_cast<size_t>(k)].size / kProcMatLayerCount;
        const auto* ar = static_cast<const uint8_t*>(plan.albedo_rough.levels[static_cast<size_t>(k)].ptr);
        const auto* na = static_cast<const uint8_t*>(plan.normal_ao.levels[static_cast<size_t>(k)].ptr);
        for (int i = 0; i < kProcMatLayerCount; ++i) {
            const size_t first = n * static_cast<size_t>(i), last = first + n - 1;
            ASSERT_EQ(ar[first], 10 * i + k) << "level " << k << " slice " << i;
            ASSERT_EQ(ar[last], 10 * i + k) << "level " << k << " slice " << i;
            ASSERT_EQ(na[first], 200 - 10 * i - k) << "level " << k << " slice " << i;
        }
        EXPECT_EQ(plan.foliage_cutout.levels[static_cast<size_t>(k)].ptr, b.foliage.cutout[static_cast<size_t>(k)].rgba.data());
        EXPECT_EQ(plan.foliage_nta.levels[static_cast<size_t>(k)].ptr, b.foliage.normal_trans[static_cast<size_t>(k)].rgba.data());
    }
}

// Both samplers are trilinear; the clamp one differs from the repeat one
// only in wrap U/V and in anisotropy (4 instead of 8). For a software
// renderer neither is anisotropic.
TEST(ProcAtlasUpload, TheTwoSamplersDifferOnlyInWrapAndAnisotropy) {
    const ProcMaterialAtlasBundle b = marked_bundle();
    ProcMaterialUploadPlan plan, software;
    plan_proc_material_upload(b, plan);
    plan_proc_material_upload(b, software, ProcSamplerFilter::TrilinearOnly);
    struct Sampler { const gfx::SamplerDesc* d; gfx::Wrap wrap; int anisotropy; const char* label; };
    for (const Sampler& s : {Sampler{&plan.repeat, gfx::Wrap::Repeat, 8, "proc_repeat_trilinear_smp"},
                             Sampler{&plan.clamp, gfx::Wrap::ClampToEdge, 4, "proc_clamp_trilinear_smp"},
                             Sampler{&software.repeat, gfx::Wrap::Repeat, 1, "proc_repeat_trilinear_smp"},
                             Sampler{&software.clamp, gfx::Wrap::ClampToEdge, 1, "proc_clamp_trilinear_smp"}}) {
        SCOPED_TRACE(s.label);
        EXPECT_EQ(s.d->min_filter, gfx::Filter::Linear);
        EXPECT_EQ(s.d->mag_filter, gfx::Filter::Linear);
        EXPECT_EQ(s.d->mip_filter, gfx::MipFilter::Linear);
        EXPECT_EQ(s.d->wrap_u, s.wrap);
        EXPECT_EQ(s.d->wrap_v, s.wrap);
        EXPECT_EQ(s.d->wrap_w, gfx::SamplerDesc{}.wrap_w);
        EXPECT_EQ(s.d->compare, gfx::CompareFunc::Never);
        EXPECT_EQ(s.d->max_anisotropy, s.anisotropy);
        EXPECT_STREQ(s.d->label, s.label);
    }
}

TEST(ProcAtlasBlocks, AFlatHeightGivesAnUpNormalAndFullOcclusion) {
    ProcPbrLayerMips out;
    const Field flat(kTexels, 0.3f);
    std::vector<uint8_t> image(kTexels * 4, 200);
    finalize_pbr_layer_from_height_and_fields(out, flat, 6.0f, 4.0f, image);
    for (size_t t = 0; t < kTexels; t += 997) {
        EXPECT_EQ(out.normal_ao[0].rgba[t * 4 + 0], 128);
        EXPECT_EQ(out.normal_ao[0].rgba[t * 4 + 1], 128);
        EXPECT_EQ(out.normal_ao[0].rgba[t * 4 + 2], 255);
        EXPECT_EQ(out.normal_ao[0].rgba[t * 4 + 3], 255);
    }
    for (int k = 0; k < kProcAtlasMips; ++k) {
        EXPECT_EQ(out.albedo_rough[static_cast<size_t>(k)].width, std::max(kProcAtlasSize >> k, 1));
        EXPECT_EQ(out.normal_ao[static_cast<size_t>(k)].height, std::max(kProcAtlasSize >> k, 1));
    }
    // The 1 × 1 level is the average of the 2 × 2 above it: equal bytes stay.
    EXPECT_EQ(out.albedo_rough[9].rgba.size(), 4u);
    EXPECT_EQ(out.albedo_rough[9].rgba[0], 200);
    // A pit darkens, but never below byte(0.16) = 41; a peak keeps 255.
    Field bumpy = flat;
    bumpy[1000] = -5.0f;
    bumpy[5000] = 5.0f;
    finalize_pbr_layer_from_height_and_fields(out, bumpy, 6.0f, 4.0f, image);
    EXPECT_EQ(out.normal_ao[0].rgba[1000 * 4 + 3], 41);
    EXPECT_EQ(out.normal_ao[0].rgba[5000 * 4 + 3], 255);
}

// Normals that disagree inside a 2 × 2 block shorten their mean and raise
// the coarser level's roughness: height steps of 0.05 every two columns at
// normal strength 6 give level-0 normal bytes (164 | 91, 128, 250); their
// mean has length 0.9608, so roughness byte 128 (m = 512/1020) becomes
// byte(√(m² + 0.65·(1 − 0.9608))) = 134, and the normal comes out straight up.
TEST(ProcAtlasBlocks, RoughnessRisesWhereNormalsDisagree) {
    Field h(kTexels);
    for (size_t t = 0; t < kTexels; ++t) h[t] = ((t % kProcAtlasSize) / 2) % 2 == 1 ? 0.05f : 0.0f;
    const std::vector<uint8_t> image(kTexels * 4, 128);
    ProcPbrLayerMips out;
    finalize_pbr_layer_from_height_and_fields(out, h, 6.0f, 0.0f, image);
    const uint8_t* n0 = &out.normal_ao[0].rgba[0];
    EXPECT_EQ(n0[0], 164);
    EXPECT_EQ(n0[4], 91);
    EXPECT_EQ(n0[2], 250);
    const uint8_t* a1 = &out.albedo_rough[1].rgba[0];
    const uint8_t* n1 = &out.normal_ao[1].rgba[0];
    EXPECT_EQ(a1[0], 128);
    EXPECT_EQ(a1[3], 134);
    EXPECT_EQ(n1[0], 128);
    EXPECT_EQ(n1[1], 128);
    EXPECT_EQ(n1[2], 255);
}

TEST(ProcAtlasBlocks, CellCountsAreClampedAndFieldsTile) {
    Field a, b;
    fbm_512(a, 0, -3, 1, 9, 0.5f, false);  // one cell: a constant field
    for (size_t t = 0; t < kTexels; t += 4099) EXPECT_EQ(a[t], a[0]);
    Field over(kTexels, 0.0f), most(kTexels, 0.0f);
    add_periodic_octave_512(over.data(), 600, 9000, 9, 1.0f, true);
    add_periodic_octave_512(most.data(), 512, 512, 9, 1.0f, true);
    EXPECT_EQ(over, most);
    fbm_512(a, 4, 4, 3, 9, 0.5f, false);
    float worst = 0.0f;
    for (int r = 0; r < kProcAtlasSize; ++r) {
        const size_t row = static_cast<size_t>(r) * kProcAtlasSize;
        worst = std::max(worst, std::fabs(a[row + 511] - a[row]));
        EXPECT_GE(a[row], 0.0f);
        EXPECT_LT(a[row], 1.0f);
    }
    for (int c = 0; c < kProcAtlasSize; ++c)
        worst = std::max(worst, std::fabs(a[static_cast<size_t>(511) * kProcAtlasSize + static_cast<size_t>(c)] - a[static_cast<size_t>(c)]));
    EXPECT_LT(worst, 0.05f);  // across the edge the field runs on
    Field f1, edge, id, f1b, edgeb, idb;
    build_voronoi_512(1, 200, 5, 0.9f, f1, edge, id);
    build_voronoi_512(2, 64, 5, 0.9f, f1b, edgeb, idb);
    EXPECT_EQ(f1, f1b);
    EXPECT_EQ(id, idb);
    for (size_t t = 0; t < kTexels; t += 313) {
        EXPECT_GE(edge[t], 0.0f);
        EXPECT_LE(f1[t], 1.0f);
    }
}

TEST(ProcAtlasLayers, ALayerRepeatsExactlyAndClothPastTheListTakesItsOwnSeed) {
    ProcPbrLayerMips a, b, past;
    synthesize_single_pbr_layer(ProcMatLayer::WovenCloth, a);
    synthesize_single_pbr_layer(ProcMatLayer::WovenCloth, b);
    synthesize_single_pbr_layer(static_cast<ProcMatLayer>(18), past);
    for (int k = 0; k < kProcAtlasMips; ++k) {
        EXPECT_EQ(a.albedo_rough[static_cast<size_t>(k)].rgba, b.albedo_rough[static_cast<size_t>(k)].rgba);
        EXPECT_EQ(a.normal_ao[static_cast<size_t>(k)].rgba, b.normal_ao[static_cast<size_t>(k)].rgba);
    }
    EXPECT_NE(a.albedo_rough[0].rgba, past.albedo_rough[0].rgba);
    // 48 threads each way: the height (the normal's x) repeats every 512/48 texels.
    const std::vector<uint8_t>& n0 = a.normal_ao[0].rgba;
    int crossings = 0;
    for (int c = 1; c < kProcAtlasSize; ++c) {
        const int prev = n0[static_cast<size_t>(c - 1) * 4] - 128, cur = n0[static_cast<size_t>(c) * 4] - 128;
        if ((prev < -20 && cur >= -20)) ++crossings;
    }
    EXPECT_NEAR(crossings, 48, 6);
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

using namespace proc_atlas_detail;

// The seed and the finishing strengths of every layer, as listed; values
// past the list take cloth's strengths and their own seed.
TEST(ProcAtlasLayers, SeedsAndFinishingStrengthsFollowTheLayerTable) {
    struct Row { ProcMatLayer layer; float normal, ao; };
    const Row rows[] = {
        {ProcMatLayer::DarkGlassyStone, 4.2f, 2.2f},   {ProcMatLayer::PaleCrackedStone, 6.8f, 3.8f},
        {ProcMatLayer::StreakedStone, 7.8f, 4.6f},     {ProcMatLayer::BandedStone, 6.2f, 3.8f},
        {ProcMatLayer::DarkSlateStone, 6.8f, 4.0f},    {ProcMatLayer::RippledSand, 5.5f, 3.2f},
        {ProcMatLayer::Moss, 6.8f, 4.2f},              {ProcMatLayer::FurrowedBark, 8.5f, 4.8f},
        {ProcMatLayer::PlatedBark, 7.8f, 4.5f},        {ProcMatLayer::PaleBark, 6.2f, 3.8f},
        {ProcMatLayer::TwistedRope, 9.2f, 5.2f},       {ProcMatLayer::WoodPlanks, 7.2f, 4.2f},
        {ProcMatLayer::StraightGrainWood, 5.2f, 3.0f}, {ProcMatLayer::Bone, 6.4f, 3.8f},
        {ProcMatLayer::HammeredMetal, 8.2f, 2.4f},     {ProcMatLayer::StoneBlockMasonry, 7.6f, 4.4f},
        {ProcMatLayer::PebbledLeather, 5.8f, 3.5f},    {ProcMatLayer::WovenCloth, 6.0f, 3.8f},
        {static_cast<ProcMatLayer>(18), 6.0f, 3.8f},   {static_cast<ProcMatLayer>(255), 6.0f, 3.8f},
    };
    for (const Row& r : rows) {
        const int v = static_cast<int>(r.layer);
        SCOPED_TRACE(v);
        EXPECT_EQ(proc_layer_finish(r.layer).normal_strength, r.normal);
        EXPECT_EQ(proc_layer_finish(r.layer).ao_strength, r.ao);
        EXPECT_EQ(proc_layer_seed(r.layer), 104729u + 7919u * static_cast<uint32_t>(v));
    }
}

uint8_t roughness_at(const ProcPbrLayerMips& m, int r, int c) {
    return m.albedo_rough[0].rgba[(static_cast<size_t>(r) * kProcAtlasSize + static_cast<size_t>(c)) * 4 + 3];
}

// Masonry: four courses of two blocks in running bond (odd courses shifted
// by half a block); the mortar's roughness is 0.96 (byte 245), a block
// face's 0.86 (byte 219). Planks: four boards with dark seams between them
// (roughness 0.42, byte 107) and their ends staggered by 0.37 of the tile.
TEST(ProcAtlasLayers, MasonryCoursesAndPlankBoardsLieWhereTheRecipesPutThem) {
    ProcPbrLayerMips masonry, planks;
    synthesize_single_pbr_layer(ProcMatLayer::StoneBlockMasonry, masonry);
    synthesize_single_pbr_layer(ProcMatLayer::WoodPlanks, planks);
    struct Course { int row; int joints[2]; int faces[2]; };
    for (const Course& c : {Course{64, {0, 256}, {128, 384}}, Course{192, {128, 384}, {0, 256}},
                            Course{320, {0, 256}, {128, 384}}, Course{448, {128, 384}, {0, 256}}}) {
        SCOPED_TRACE(c.row);
        for (int j : c.joints) EXPECT_GE(roughness_at(masonry, c.row, j), 244);
        for (int f : c.faces) EXPECT_LE(roughness_at(masonry, c.row, f), 221);
        EXPECT_GE(roughness_at(masonry, c.row - 64, c.faces[0]), 244);  // the bed joint above the course
    }
    struct Board { int col; int end_row; };
    for (const Board& b : {Board{64, 0}, Board{192, 323}, Board{320, 133}, Board{448, 456}}) {
        SCOPED_TRACE(b.col);
        for (int r = 0; r < kProcAtlasSize; r += 37) EXPECT_EQ(roughness_at(planks, r, b.col - 64), 107);  // the seam
        EXPECT_EQ(roughness_at(planks, b.end_row, b.col), 107);
        EXPECT_GT(roughness_at(planks, (b.end_row + 40) % kProcAtlasSize, b.col), 150);
    }
}

// Every layer runs on across the tile's edges: the step from column 511 to
// column 0 (and from row 511 to row 0) is no larger than the largest step
// between two neighbouring columns (rows) inside the tile.
TEST(ProcAtlasLayers, EveryLayerTilesSeamlessly) {
    const ProcMaterialAtlasBundle b = synthesize_proc_material_atlases();
    for (int i = 0; i < kProcMatLayerCount; ++i) {
        SCOPED_TRACE(::testing::Message() << "layer " << i);
        for (const MipLevelRGBA8* l : {&b.layers[static_cast<size_t>(i)].albedo_rough[0], &b.layers[static_cast<size_t>(i)].normal_ao[0]}) {
            const auto at = [&](int r, int c, int ch) {
                return static_cast<int>(l->rgba[(static_cast<size_t>(r) * kProcAtlasSize + static_cast<size_t>(c)) * 4 + static_cast<size_t>(ch)]);
            };
            // Step m: between columns (rows) m and m + 1, wrapped.
            const auto column_step = [&](int m) {
                int sum = 0;
                for (int k = 0; k < kProcAtlasSize; ++k)
                    for (int ch = 0; ch < 4; ++ch) sum += std::abs(at(k, m, ch) - at(k, (m + 1) % kProcAtlasSize, ch));
                return sum;
            };
            const auto row_step = [&](int m) {
                int sum = 0;
                for (int k = 0; k < kProcAtlasSize; ++k)
                    for (int ch = 0; ch < 4; ++ch) sum += std::abs(at(m, k, ch) - at((m + 1) % kProcAtlasSize, k, ch));
                return sum;
            };
            int worst_column = 0, worst_row = 0;
            for (int m = 0; m + 1 < kProcAtlasSize; ++m) {
                worst_column = std::max(worst_column, column_step(m));
                worst_row = std::max(worst_row, row_step(m));
            }
            EXPECT_LE(column_step(kProcAtlasSize - 1), worst_column);
            EXPECT_LE(row_step(kProcAtlasSize - 1), worst_row);
        }
    }
}

}  // namespace
}  // namespace tw
