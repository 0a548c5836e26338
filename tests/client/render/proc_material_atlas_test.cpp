// The material layers' blocks and recipes: the finishing step's flat and
// smallest levels, clamped cell counts, tiling, and layers that repeat
// exactly and differ by seed.
#include "client/render/proc_material_atlas.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tw {
namespace {

using namespace proc_atlas_detail;
constexpr size_t kTexels = static_cast<size_t>(kProcAtlasSize) * kProcAtlasSize;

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

TEST(ProcAtlasBlocks, CellCountsAreClampedAndFieldsTile) {
    Field a, b;
    fbm_512(a, 0, -3, 1, 9, 0.5f, false);  // one cell: a constant field
    for (size_t t = 0; t < kTexels; t += 4099) EXPECT_EQ(a[t], a[0]);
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
