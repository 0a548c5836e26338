// The foliage atlas: each quadrant stays in its square with empty edges,
// the leaf shapes, colour dilation into transparent texels, and mips whose
// alpha scale keeps the cutout's coverage.
#include "client/render/proc_material_atlas.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tw {
namespace {

using namespace proc_atlas_detail;

MipLevelRGBA8 fol_level(int w, int h, uint8_t fill) {
    MipLevelRGBA8 l;
    l.width = w;
    l.height = h;
    l.rgba.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, fill);
    return l;
}
const uint8_t* fol_texel(const MipLevelRGBA8& l, int r, int c) {
    return &l.rgba[(static_cast<size_t>(r) * static_cast<size_t>(l.width) + static_cast<size_t>(c)) * 4];
}

// Every quadrant draws its plant inside its own square only; its two outer
// texel rows and columns are empty, and a texel no sample covers keeps the
// quadrant's background colour.
TEST(ProcFoliageAtlas, EachQuadrantDrawsOnlyItsSquareWithEmptyEdges) {
    struct Case { int q; uint8_t bg[3]; };
    for (const Case& k : {Case{0, {52, 98, 30}}, Case{1, {34, 78, 32}}, Case{2, {58, 102, 42}}, Case{3, {68, 118, 36}}}) {
        SCOPED_TRACE(k.q);
        MipLevelRGBA8 cut = fol_level(kProcAtlasSize, kProcAtlasSize, 7), nta = fol_level(kProcAtlasSize, kProcAtlasSize, 7);
        splat_botanical_quadrant_ssaa(k.q, cut, nta);
        const int r0 = 256 * (k.q >> 1), c0 = 256 * (k.q & 1);
        int covered = 0, untouched_outside = 0, outside = 0;
        for (int r = 0; r < kProcAtlasSize; ++r)
            for (int c = 0; c < kProcAtlasSize; ++c) {
                const bool inside = r >= r0 && r < r0 + 256 && c >= c0 && c < c0 + 256;
                const uint8_t* a = fol_texel(cut, r, c);
                const uint8_t* n = fol_texel(nta, r, c);
                if (!inside) {
                    ++outside;
                    untouched_outside += (a[0] == 7 && a[3] == 7 && n[0] == 7 && n[3] == 7) ? 1 : 0;
                    continue;
                }
                const int qr = r - r0, qc = c - c0;
                if (qr < 2 || qc < 2 || qr > 253 || qc > 253) {
                    ASSERT_EQ(a[3], 0);
                    ASSERT_EQ(a[0], k.bg[0]);
                    ASSERT_EQ(n[0], 128);
                    ASSERT_EQ(n[1], 128);
                    ASSERT_EQ(n[2], 0);
                    ASSERT_EQ(n[3], 255);
                }
                covered += a[3] > 106 ? 1 : 0;
            }
        EXPECT_EQ(untouched_outside, outside);
        // A plant, not a blot: between 3 % and 40 % of the square is solid.
        EXPECT_GT(covered, 256 * 256 * 3 / 100);
        EXPECT_LT(covered, 256 * 256 * 40 / 100);
        // The top corner is above every plant: background, transparent.
        const uint8_t* corner = fol_texel(cut, r0 + 8, c0 + 8);
        EXPECT_EQ(corner[3], 0);
        EXPECT_EQ(corner[1], k.bg[1]);
        // The stem's foot, mid-bottom of the square, is solid.
        EXPECT_GT(fol_texel(cut, r0 + 250, c0 + 128)[3], 200);
    }
    // A bad quadrant or a level of the wrong size writes nothing.
    MipLevelRGBA8 cut = fol_level(kProcAtlasSize, kProcAtlasSize, 7), nta = fol_level(kProcAtlasSize, kProcAtlasSize, 7);
    MipLevelRGBA8 small = fol_level(8, 8, 7);
    splat_botanical_quadrant_ssaa(4, cut, nta);
    splat_botanical_quadrant_ssaa(0, small, nta);
    EXPECT_EQ(cut.rgba, fol_level(kProcAtlasSize, kProcAtlasSize, 7).rgba);
    EXPECT_EQ(nta.rgba, cut.rgba);
}

TEST(ProcFoliageAtlas, LeavesHaveAPetioleABladeAndFoldTowardsTheirMargins) {
    struct Case { int kind; float u, v; bool on; };
    for (const Case& k : {Case{0, 0.0f, 0.5f, true}, Case{1, 0.0f, 0.5f, true}, Case{2, 0.0f, 0.5f, true},
                          Case{0, 0.0f, -0.06f, true},  // the petiole below the blade
                          Case{0, 0.05f, -0.06f, false}, Case{0, 0.0f, 1.1f, false}, Case{1, 0.4f, 0.5f, false},
                          Case{2, 0.6f, 0.5f, false}}) {
        SCOPED_TRACE(::testing::Message() << k.kind << " " << k.u << " " << k.v);
        Vec3 colour{-1, -1, -1}, normal;
        float coverage = -1.0f, trans = -1.0f;
        EXPECT_EQ(eval_broad_leaf_local(k.kind, k.u, k.v, 0.0f, colour, normal, coverage, trans), k.on);
        if (!k.on) continue;
        EXPECT_GT(coverage, 0.01f);
        EXPECT_GE(trans, 0.05f);
        EXPECT_NEAR(length(normal), 1.0f, 1e-4f);
    }
    // Either side of the midrib the blade tilts its normal outward.
    Vec3 c, left, right;
    float cov = 0.0f, tr = 0.0f;
    ASSERT_TRUE(eval_broad_leaf_local(0, 0.15f, 0.5f, 0.0f, c, right, cov, tr));
    ASSERT_TRUE(eval_broad_leaf_local(0, -0.15f, 0.5f, 0.0f, c, left, cov, tr));
    EXPECT_GT(right.x, 0.05f);
    EXPECT_LT(left.x, -0.05f);
    // The tint shifts the colour.
    Vec3 pale, dark;
    eval_broad_leaf_local(2, 0.1f, 0.5f, 0.7f, pale, right, cov, tr);
    eval_broad_leaf_local(2, 0.1f, 0.5f, -0.35f, dark, right, cov, tr);
    EXPECT_GT(pale.y, dark.y);
}

TEST(ProcFoliageAtlas, DilationGrowsColourOnlyIntoTransparentTexels) {
    MipLevelRGBA8 l = fol_level(7, 7, 0);
    // Two filled texels side by side in the middle: (3, 2) and (3, 3).
    for (int c : {2, 3}) {
        uint8_t* t = &l.rgba[(3 * 7 + static_cast<size_t>(c)) * 4];
        t[0] = c == 2 ? 10 : 11, t[1] = 200, t[2] = 30, t[3] = 255;
    }
    MipLevelRGBA8 once = l;
    dilate_cutout_rgb_into_transparent(once, 1);
    // (2, 2) sees both: the truncated mean of 10 and 11 is 10.
    EXPECT_EQ(fol_texel(once, 2, 2)[0], 10);
    EXPECT_EQ(fol_texel(once, 2, 2)[1], 200);
    EXPECT_EQ(fol_texel(once, 2, 2)[3], 0);  // alpha is never changed
    EXPECT_EQ(fol_texel(once, 3, 5)[1], 0);  // two rings away: not in one pass
    MipLevelRGBA8 many = l;
    dilate_cutout_rgb_into_transparent(many, 6);
    EXPECT_EQ(fol_texel(many, 3, 5)[1], 200);
    EXPECT_EQ(fol_texel(many, 1, 1)[1], 200);
    // The outer row and column are never written.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(fol_texel(many, 0, i)[1], 0);
        EXPECT_EQ(fol_texel(many, i, 6)[1], 0);
    }
    // Two texels a side: nothing happens.
    MipLevelRGBA8 tiny = fol_level(2, 2, 0);
    tiny.rgba[3] = 255, tiny.rgba[0] = 90;
    const MipLevelRGBA8 before = tiny;
    dilate_cutout_rgb_into_transparent(tiny, 3);
    EXPECT_EQ(tiny.rgba, before.rgba);
}

// A one-texel checkerboard of solid and empty covers half of level 0; at
// level 1 every texel holds coverage 0.5, and the scale search brings its
// alpha down to just past the cut (107, not 128). Levels 7-9 take scale 1:
// the plain mean of the level above. A wholly transparent atlas stays so.
TEST(ProcFoliageAtlas, MipAlphaKeepsTheCutoutCoverage) {
    ProcFoliageAtlasMips f;
    f.cutout[0] = fol_level(kProcAtlasSize, kProcAtlasSize, 0);
    f.normal_trans[0] = fol_level(kProcAtlasSize, kProcAtlasSize, 128);
    for (int r = 0; r < kProcAtlasSize; ++r)
        for (int c = 0; c < kProcAtlasSize; ++c) {
            uint8_t* t = &f.cutout[0].rgba[(static_cast<size_t>(r) * kProcAtlasSize + static_cast<size_t>(c)) * 4];
            t[1] = 100;
            if ((r + c) % 2 == 0) t[3] = 255;
        }
    finalize_botanical_foliage_mips(f);
    for (int k = 1; k < kProcAtlasMips; ++k) {
        ASSERT_EQ(f.cutout[static_cast<size_t>(k)].width, kProcAtlasSize >> k);
        ASSERT_EQ(f.normal_trans[static_cast<size_t>(k)].height, kProcAtlasSize >> k);
    }
    EXPECT_EQ(fol_texel(f.cutout[1], 10, 10)[3], 107);
    EXPECT_EQ(fol_texel(f.cutout[1], 10, 10)[1], 100);
    const MipLevelRGBA8& l6 = f.cutout[6];
    float sum = 0.0f;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) sum += static_cast<float>(fol_texel(l6, r, c)[3]) / 255.0f;
    EXPECT_EQ(fol_texel(f.cutout[7], 0, 0)[3], unit_byte(0.25f * sum));
    ProcFoliageAtlasMips empty;
    empty.cutout[0] = fol_level(kProcAtlasSize, kProcAtlasSize, 0);
    empty.normal_trans[0] = fol_level(kProcAtlasSize, kProcAtlasSize, 0);
    finalize_botanical_foliage_mips(empty);
    for (int k = 1; k < kProcAtlasMips; ++k)
        for (size_t t = 3; t < empty.cutout[static_cast<size_t>(k)].rgba.size(); t += 4)
            ASSERT_EQ(empty.cutout[static_cast<size_t>(k)].rgba[t], 0);
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// A drawing step examines exactly the samples whose centres (k + 0.5)/512
// lie in its box, never one beside it, and nothing outside 4..507.
TEST(ProcFoliageAtlas, ADrawingStepExaminesOnlyTheSamplesInsideItsBox) {
    struct Case { float lo, hi; int first, last; };
    for (const Case& c : {Case{0.1f, 0.2f, 51, 101},           // centres 51.5/512 .. 101.5/512
                          Case{51.5f / 512, 101.5f / 512, 51, 101},  // centres on the edges count
                          Case{0.10f, 0.1001f, 52, 50},        // no centre inside
                          Case{-0.3f, 0.01f, 4, 4},            // clamped to the drawable samples
                          Case{0.99f, 1.4f, 507, 507},
                          Case{-0.3f, 0.004f, 4, 3},           // only centres outside 4..507
                          Case{-1.0f, 2.0f, 4, 507},
                          Case{0.6f, 0.4f, 508, 507}}) {       // an empty box
        SCOPED_TRACE(::testing::Message() << c.lo << " .. " << c.hi);
        int first = -1, last = -1;
        proc_atlas_detail::foliage_sample_span(c.lo, c.hi, first, last);
        if (c.first > c.last) {
            EXPECT_GT(first, last);
            continue;
        }
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
    }
}

}  // namespace
}  // namespace tw
