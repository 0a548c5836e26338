// The paving-stone variants, the kelp stalk and reef fish templates, the
// stone noise and the combined upload lists.
#include "client/shapes/paver_stone_variants.h"
#include "client/shapes/rock_noise.h"
#include "client/shapes/template_meshes.h"
#include "client/shapes/underwater_templates.h"
#include "client/render/material_value.h"
#include "client/render/render_pipeline.h"
#include "tests/support/mesh_digest.h"
#include "tests/support/same_bits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace tw {
namespace {

// Two kit vertex lists alike bit for bit, field by field (a vertex's padding
// bytes are never compared: no compiler promises what they hold).
::testing::AssertionResult same_kit_verts(const std::vector<WorldKitVert>& a, const std::vector<WorldKitVert>& b) {
    if (a.size() != b.size()) return ::testing::AssertionFailure() << a.size() << " vertices against " << b.size();
    for (size_t i = 0; i < a.size(); ++i) {
        const ::testing::AssertionResult r = testing::FieldBits{}
                                                 .field("pos", a[i].pos, b[i].pos)
                                                 .field("normal", a[i].normal, b[i].normal)
                                                 .field("rgba", a[i].rgba, b[i].rgba)
                                                 .field("mat_kind", a[i].mat_kind, b[i].mat_kind)
                                                 .field("mat_aux", a[i].mat_aux, b[i].mat_aux)
                                                 .field("local_pos", a[i].local_pos, b[i].local_pos)
                                                 .field("has_local_pos", a[i].has_local_pos, b[i].has_local_pos);
        if (!r) return ::testing::AssertionFailure() << "vertex " << i << ": " << r.message();
    }
    return ::testing::AssertionSuccess();
}

void expect_sequential(const std::vector<uint32_t>& idx) {
    for (size_t i = 0; i < idx.size(); ++i) ASSERT_EQ(idx[i], i);
}

TEST(UnderwaterTemplates, StalkAndFishShapes) {
    UnderwaterAssetLibrary lib;
    lib.build();
    ASSERT_TRUE(lib.built);
    EXPECT_EQ(lib.kelp.indices.size(), 3 * kKelpTemplateTriangles);
    EXPECT_EQ(lib.kelp.verts.size(), 390u);
    EXPECT_EQ(lib.fish.indices.size(), 3 * kFishTemplateTriangles);
    expect_sequential(lib.kelp.indices);
    expect_sequential(lib.fish.indices);
    // The holdfast rim on y = 0; the top ring at y = 1; materials 612..613.
    for (int v = 0; v < 18; v += 3) EXPECT_EQ(lib.kelp.verts[static_cast<size_t>(v)].pos[1], 0.0f);
    float top = 0.0f, min_m = 1e9f, max_m = -1e9f;
    for (size_t v = 18; v < 18 + 180; ++v) top = std::fmax(top, lib.kelp.verts[v].pos[1]);
    for (const GpuVertex& g : lib.kelp.verts) min_m = std::fmin(min_m, g.col[3]), max_m = std::fmax(max_m, g.col[3]);
    EXPECT_FLOAT_EQ(top, 1.0f);
    EXPECT_GE(min_m, 612.0f);
    EXPECT_LE(max_m, 613.0f);
    // Local position = position; the holdfast faces are flat-shaded.
    for (const GpuVertex& g : lib.kelp.verts) EXPECT_EQ(std::memcmp(g.pos, g.local_pos, sizeof g.pos), 0);
    // The fish: nose at -z, body then fins; a fin written twice with opposite normals.
    EXPECT_FLOAT_EQ(lib.fish.verts[0].pos[2], -0.52f);
    EXPECT_FLOAT_EQ(lib.fish.verts[0].col[3], kFishBodyMaterial);
    EXPECT_FLOAT_EQ(lib.fish.verts[8 * 3].col[3], kFishFinMaterial);
    EXPECT_FLOAT_EQ(lib.fish.verts[8 * 3].normal[0], -lib.fish.verts[9 * 3].normal[0]);
    EXPECT_NE(lib.fish.verts[8 * 3].normal[0], 0.0f);
    // A second build leaves both as they are.
    lib.kelp.verts[0].pos[0] = 42.0f;
    lib.build();
    EXPECT_EQ(lib.kelp.verts[0].pos[0], 42.0f);
    // A degenerate triangle gets the up normal.
    UnderwaterSubmeshTemplate t;
    const Vec3 p{1, 2, 3}, c{0.5f, 0.5f, 0.5f};
    UnderwaterAssetLibrary::push_tri_idx(t, p, p, p, c, c, c, 1, 2, 3, p, p, p);
    EXPECT_EQ(t.verts[1].normal[1], 1.0f);
    EXPECT_EQ(t.verts[2].col[3], 3.0f);
}

TEST(PaverStoneVariants, TrianglesCracksCornersAndMaterial) {
    WorldKitLodSubMesh m[8];
    for (int v = 0; v < 8; ++v) {
        RoadPaverMeshLibrary::build_single_variant(static_cast<uint8_t>(v), 1.0f, 1.0f, m[v]);
        SCOPED_TRACE(v);
        // 26 triangles, 28 with a crack (none degenerate at scale 1).
        EXPECT_EQ(m[v].verts.size(), v >= kFirstCrackedPaverVariant ? 84u : 78u);
        expect_sequential(m[v].indices);
        float lo_x = 1e9f, hi_x = -1e9f, lo_y = 1e9f, hi_y = -1e9f;
        for (const WorldKitVert& k : m[v].verts) {
            lo_x = std::fmin(lo_x, k.pos[0]), hi_x = std::fmax(hi_x, k.pos[0]);
            lo_y = std::fmin(lo_y, k.pos[1]), hi_y = std::fmax(hi_y, k.pos[1]);
            EXPECT_EQ(k.mat_kind, kPaverStoneMaterialKind);
            EXPECT_EQ(k.has_local_pos, 1);
            EXPECT_FLOAT_EQ(k.local_pos[2], 0.72f);
            EXPECT_NEAR(std::hypot(k.normal[0], k.normal[1], k.normal[2]), 1.0f, 1e-5f);
        }
        // About 0.63 m across (skirt at 1.03 × 0.305 each side), the skirt at -0.054.
        EXPECT_NEAR(hi_x - lo_x, 2 * 1.03f * 0.305f, 0.03f);
        EXPECT_FLOAT_EQ(lo_y, -0.054f);
        EXPECT_NEAR(hi_y, 0.032f, 0.008f);
        // The first top triangle faces up.
        EXPECT_GT(m[v].verts[0].normal[1], 0.9f);
    }
    // Variants differ in colour and shape (the dipped corners: below).
    EXPECT_NE(m[0].verts[0].rgba[0], m[1].verts[0].rgba[0]);
    EXPECT_NE(m[0].verts[0].pos[0], m[3].verts[0].pos[0]);
    // The same variant twice is the same mesh; the shape values are clamped.
    WorldKitLodSubMesh again, wild, clamped;
    RoadPaverMeshLibrary::build_single_variant(4, 1.0f, 1.0f, again);
    EXPECT_TRUE(same_kit_verts(again.verts, m[4].verts));
    RoadPaverMeshLibrary::build_single_variant(6, 50.0f, -3.0f, wild);
    RoadPaverMeshLibrary::build_single_variant(6, 2.0f, 0.2f, clamped);
    EXPECT_TRUE(same_kit_verts(wild.verts, clamped.verts));
    // Conversion: class 17 puts the shade in the 36 band, the local position kept.
    const GpuVertex g = gpu_vertex_from_kit(m[0].verts[0]);
    EXPECT_FLOAT_EQ(g.col[3], 36.0f + m[0].verts[0].rgba[3]);
    EXPECT_FLOAT_EQ(g.local_pos[0], m[0].verts[0].local_pos[0]);
}

// The emitted bytes, pinned: the same in every build.
TEST(UnderwaterTemplates, GoldenDigests) {
    UnderwaterAssetLibrary lib;
    lib.build();
    const uint64_t kelp = golden::MeshDigest{}.verts(lib.kelp.verts).indices(lib.kelp.indices).h;
    const uint64_t fish = golden::MeshDigest{}.verts(lib.fish.verts).indices(lib.fish.indices).h;
    EXPECT_EQ(kelp, 0xa5debaf7bbedb095ull) << std::hex << kelp;
    EXPECT_EQ(fish, 0x649729b7ff9507a6ull) << std::hex << fish;
}

// The corner a variant dips and the one it chamfers strongly, read from the
// bevel sides (Tk, R2k, R2k+1), which follow the top's two or four triangles.
struct PaverCorners {
    Vec3 T[4];
    Vec3 R_odd[4];  // R1, R3, R5, R7: the chamfer ck's deepest ring point
};
PaverCorners paver_corners(const WorldKitLodSubMesh& m, bool cracked) {
    PaverCorners c{};
    const size_t first = cracked ? 4 : 2;
    for (size_t k = 0; k < 4; ++k) {
        const WorldKitVert* t = &m.verts[3 * (first + 2 * k)];
        c.T[k] = {t[0].pos[0], t[0].pos[1], t[0].pos[2]};
        c.R_odd[k] = {t[2].pos[0], t[2].pos[1], t[2].pos[2]};
    }
    return c;
}

TEST(PaverStoneVariants, DipChamferCrackAndIrregularityByVariant) {
    struct Case { int variant; float o; int dipped; bool crack; uint64_t digest; };
    const Case cases[] = {
        {0, 0.35f, 0, false, 0xb26cacfce5ec9649ull},
        {1, 0.442857f, 1, false, 0xe69545af86872980ull},
        {2, 0.535714f, 2, false, 0x252d1f27fe635893ull},
        {3, 0.628571f, 3, false, 0xaba2b8ee864844cull},
        {4, 0.721429f, 0, false, 0x70e5b99193d612e6ull},
        {5, 0.814286f, 1, true, 0xe71331854ba20860ull},
        {6, 0.907143f, 2, true, 0xc7971ce4901c155cull},
        {7, 1.0f, 3, true, 0x43bc4ff5af88d506ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        WorldKitLodSubMesh one, two;
        RoadPaverMeshLibrary::build_single_variant(static_cast<uint8_t>(c.variant), 1.0f, 1.0f, one);
        RoadPaverMeshLibrary::build_single_variant(static_cast<uint8_t>(c.variant), 2.0f, 1.0f, two);
        EXPECT_EQ(one.verts.size(), c.crack ? 84u : 78u);
        const PaverCorners a = paver_corners(one, c.crack), b = paver_corners(two, c.crack);
        // Doubling the jitter scale doubles o: only the dipped corner sinks
        // further, by 0.007·o (the noise term is the same in both).
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(b.T[k].y - a.T[k].y, k == c.dipped ? -0.007f * c.o : 0.0f, 2e-6f) << k;
        // The strong chamfer 0.14·o sits at the corner after the dipped one:
        // its ring point lies 0.025·0.14·o below the ring height.
        const float yr = 0.019f - static_cast<float>(c.variant) / 7.0f * 0.004f;
        for (int k = 0; k < 4; ++k) {
            if (k == c.dipped) EXPECT_NEAR(a.R_odd[k].y, yr - 0.025f * 0.14f * c.o, 1e-6f) << k;
            else EXPECT_GE(a.R_odd[k].y, yr - 0.025f * 0.04f * c.o - 1e-6f) << k;
        }
        const uint64_t d = golden::MeshDigest{}.verts(one.verts).indices(one.indices).h;
        EXPECT_EQ(d, c.digest) << std::hex << d;
    }
    // Out-of-range shape values act as the range's ends.
    WorldKitLodSubMesh wild, clamped;
    RoadPaverMeshLibrary::build_single_variant(3, 5.0f, 0.0f, wild);
    RoadPaverMeshLibrary::build_single_variant(3, 2.0f, 0.2f, clamped);
    EXPECT_EQ(golden::MeshDigest{}.verts(wild.verts).h, golden::MeshDigest{}.verts(clamped.verts).h);
}

TEST(RockNoise, LatticeZerosRangeAndSeeds) {
    const procgen::ProcRockNoise3D a(7), b(7), c(8);
    EXPECT_EQ(a.perm, b.perm);
    EXPECT_NE(a.perm, c.perm);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(a.perm[static_cast<size_t>(i)], a.perm[static_cast<size_t>(i + 256)]);
    EXPECT_EQ(a.eval(3.0f, -4.0f, 17.0f), 0.0f);
    EXPECT_EQ(a.eval(NAN, 0.5f, 0.5f), 0.0f);
    float lo = 0.0f, hi = 0.0f;
    for (int i = 0; i < 2000; ++i) {
        const float v = a.eval(0.137f * static_cast<float>(i), 0.071f * static_cast<float>(i % 97), -0.53f * static_cast<float>(i % 13));
        lo = std::fmin(lo, v), hi = std::fmax(hi, v);
    }
    EXPECT_LT(lo, -0.3f);
    EXPECT_GT(hi, 0.3f);
    EXPECT_GE(lo, -1.1f);
    EXPECT_LE(hi, 1.1f);
}

TEST(TemplateMeshesUpload, EightStonesThenKelpAndFish) {
    TemplateMeshes m;
    UnderwaterAssetLibrary lib;
    build_template_meshes(m, lib);
    ASSERT_EQ(m.paver_ranges.size(), static_cast<size_t>(kPaverTemplates));
    ASSERT_EQ(m.underwater_ranges.size(), static_cast<size_t>(kUnderwaterTemplates));
    uint32_t next = 0;
    for (const TemplateRange& r : m.paver_ranges) {
        EXPECT_EQ(r.first_index, next);
        next += r.index_count;
    }
    EXPECT_EQ(next, m.paver_indices.size());
    // Each variant's indices are offset by its base vertex: the last index is the last vertex.
    EXPECT_EQ(m.paver_indices.back(), m.paver_verts.size() - 1);
    EXPECT_EQ(lib.kelp.gpu_first_index, 0u);
    EXPECT_EQ(lib.kelp.gpu_index_count, 390u);
    EXPECT_EQ(lib.fish.gpu_first_index, 390u);
    EXPECT_EQ(lib.fish.gpu_index_count, 54u);
    EXPECT_EQ(m.underwater_indices.back(), m.underwater_verts.size() - 1);
    EXPECT_FLOAT_EQ(m.paver_verts[0].col[3], 36.98f);
}

}  // namespace
}  // namespace tw
