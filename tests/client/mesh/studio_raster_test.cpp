#include "client/mesh/batch/studio_raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "mesh_test_support.h"

namespace tw::detail_icon {
namespace {

constexpr int kSide = 96;
constexpr size_t kStride = kSide * 4;

struct Raster {
    std::vector<float> depth;
    std::vector<Vec3> color;
    std::vector<uint8_t> coverage;
    std::vector<uint8_t> out = std::vector<uint8_t>(kStride * kSide, 0);
    void draw(const std::vector<GpuVertex>& v, bool transparent, bool outline, bool pedestal = false,
              float zoom = 0.0f, Quat rot = Quat{}) {
        rasterize_studio_mesh_ssaa2x(v, rot, zoom, kSide, kSide, out.data(), kStride, transparent, outline, pedestal,
                                     depth, color, coverage);
    }
    const uint8_t* px(int x, int y) const { return &out[static_cast<size_t>(y) * kStride + static_cast<size_t>(x) * 4]; }
};

// A face-on square of side 1 in the z = 0 plane as two triangles.
std::vector<GpuVertex> square(const Vec3& colour, float material, const Vec3& normal = {0, 0, -1}) {
    const Vec3 p[4] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    std::vector<GpuVertex> v;
    for (const int i : {0, 1, 2, 0, 2, 3}) v.push_back(make_gpu_vertex(p[i], normal, colour, material, p[i]));
    return v;
}

TEST(StudioRaster, MaterialScale) {
    struct Case { float m, response, metalness; };
    for (const Case& c : std::initializer_list<Case>{
             {2.96f, 0.96f, 0.88f}, {4.94f, 0.94f, 0.12f}, {102.5f, 0.5f, 0.88f}, {-0.5f, 0.5f, 0.15f},
             {1.5f, 0.92f, 0.12f}, {-2.0f, 0.92f, 0.15f}, {2.01f, 0.92f, 0.88f}}) {
        SCOPED_TRACE(c.m);
        const StudioMaterial s = studio_material_of(c.m);
        EXPECT_NEAR(s.response, c.response, 1e-4f);
        EXPECT_EQ(s.metalness, c.metalness);
    }
}

TEST(StudioRaster, EmptyMeshClearsTheBlockWithOrWithoutBackdrop) {
    for (const bool transparent : {true, false}) {
        Raster r;
        std::fill(r.out.begin(), r.out.end(), 0xAB);
        r.draw({}, transparent, true, true);
        EXPECT_TRUE(std::all_of(r.out.begin(), r.out.end(), [](uint8_t b) { return b == 0; })) << transparent;
    }
}

TEST(StudioRaster, FitFramingFillsEightyTwoPercent) {
    Raster r;
    r.draw(square({0.5f, 0.5f, 0.5f}, 4.9f), true, false);
    int full_columns = 0, full_rows = 0;
    for (int i = 0; i < kSide; ++i) {
        if (r.px(i, kSide / 2)[3] == 255) ++full_columns;
        if (r.px(kSide / 2, i)[3] == 255) ++full_rows;
    }
    // 0.82 x 96 = 78.7 pixels, of which the two edge pixels are part-covered.
    EXPECT_GE(full_columns, 77);
    EXPECT_LE(full_columns, 79);
    EXPECT_EQ(full_rows, full_columns);
    EXPECT_EQ(r.px(1, 1)[3], 0);
}

TEST(StudioRaster, UnlitWhenMaterialOrNormalsAreZero) {
    const Vec3 c{0.4f, 0.8f, 0.1f};
    // min(c x 1.25 + 0.12, 1) = (0.62, 1, 0.245)
    for (const auto& v : {square(c, 0.0f), square(c, 4.9f, Vec3{})}) {
        Raster r;
        r.draw(v, true, false);
        const uint8_t* p = r.px(kSide / 2, kSide / 2);
        EXPECT_EQ(p[0], 158);
        EXPECT_EQ(p[1], 255);
        EXPECT_EQ(p[2], 62);
        EXPECT_EQ(p[3], 255);
    }
}

TEST(StudioRaster, BackFacingTriangleIsLitWithItsNormalFlipped) {
    const Vec3 c{0.6f, 0.6f, 0.6f};
    Raster front, back;
    front.draw(square(c, 4.9f, {0, 0, -1}), true, false);
    back.draw(square(c, 4.9f, {0, 0, 1}), true, false);
    const uint8_t* f = front.px(kSide / 2, kSide / 2);
    const uint8_t* b = back.px(kSide / 2, kSide / 2);
    EXPECT_GT(f[0], 60);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(f[k], b[k]) << k;
}

TEST(StudioRaster, EdgeOnTriangleIsSkippedAndLeavesTheBlock) {
    std::vector<GpuVertex> v;
    for (const Vec3& p : {Vec3{0, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}})
        v.push_back(make_gpu_vertex(p, {1, 0, 0}, {1, 1, 1}, 4.9f, p));
    Raster r;
    std::fill(r.out.begin(), r.out.end(), 0x5A);
    // The triangle's plane x = 0 holds the view direction.
    r.draw(v, true, true);
    EXPECT_TRUE(std::all_of(r.out.begin(), r.out.end(), [](uint8_t b) { return b == 0x5A; }));
}

TEST(StudioRaster, NonFiniteAndFarCornersAreSkipped) {
    // A triangle with a NaN corner neither draws nor moves the framing: the
    // picture is the one without it.
    const std::vector<GpuVertex> v = square({0.5f, 0.5f, 0.5f}, 4.9f);
    std::vector<GpuVertex> with_nan = v;
    with_nan.insert(with_nan.end(), v.begin(), v.begin() + 3);
    with_nan.back().pos[0] = NAN;
    Raster clean, mixed;
    clean.draw(v, false, false, true, 1.0f);
    mixed.draw(with_nan, false, false, true, 1.0f);
    EXPECT_EQ(mixed.out, clean.out);
    // A corner far past any int: the framing shrinks the mesh to a point
    // (nothing left to draw) and no box is cast out of the int range.
    std::vector<GpuVertex> far = v;
    far[4].pos[1] = 1e30f;
    Raster r;
    r.draw(far, true, true);
    EXPECT_TRUE(std::all_of(r.out.begin(), r.out.end(), [](uint8_t b) { return b == 0; }));
}

TEST(StudioRaster, CoverageAlphaAndOutline) {
    // A square at fixed framing whose left edge runs through a pixel's middle.
    for (const bool outline : {true, false}) {
        Raster r;
        r.draw(square({0.5f, 0.5f, 0.5f}, 4.9f), true, outline, false, 1.0f);
        int ring = 0, full = 0;
        for (int y = 1; y < kSide - 1; ++y)
            for (int x = 1; x < kSide - 1; ++x) {
                const uint8_t* p = r.px(x, y);
                if (p[3] == 255) ++full;
                if (p[0] == 10 && p[1] == 13 && p[2] == 18 && p[3] == 165) ++ring;
                else EXPECT_TRUE(p[3] == 0 || p[3] == 63 || p[3] == 127 || p[3] == 191 || p[3] == 255) << int(p[3]);
            }
        EXPECT_GT(full, 0);
        if (outline) EXPECT_GT(ring, 0);
        else EXPECT_EQ(ring, 0);
    }
}

TEST(StudioRaster, TransparentCallLeavesTheCoverageEmpty) {
    Raster r;
    r.draw(square({0.5f, 0.5f, 0.5f}, 4.9f), true, true);
    EXPECT_TRUE(std::all_of(r.coverage.begin(), r.coverage.end(), [](uint8_t b) { return b == 0; }));
    // A second, smaller model on the same scratch draws as on a fresh one.
    std::vector<GpuVertex> small = square({0.9f, 0.2f, 0.2f}, 4.9f);
    for (GpuVertex& v : small) v.pos[0] *= 0.25f;
    Raster fresh;
    std::fill(r.out.begin(), r.out.end(), 0);
    r.draw(small, true, true);
    fresh.draw(small, true, true);
    EXPECT_EQ(r.out, fresh.out);
}

TEST(StudioRaster, BackdropCentreColour) {
    // Two specks far to either side: the framing centres between them and
    // both fall off the picture, leaving the backdrop.
    std::vector<GpuVertex> specks;
    for (const float x : {-10.0f, 10.0f})
        for (GpuVertex v : square({1, 1, 1}, 4.9f)) {
            v.pos[0] = v.pos[0] * 0.01f + x;
            v.pos[1] *= 0.01f;
            specks.push_back(v);
        }
    Raster r;
    r.draw(specks, false, false, false, 3.0f);
    const uint8_t* p = r.px(kSide / 2, kSide / 2);
    EXPECT_EQ(p[0], 19);
    EXPECT_EQ(p[1], 23);
    EXPECT_EQ(p[2], 31);
    EXPECT_EQ(p[3], 255);
}

TEST(StudioNormals, RepairRules) {
    std::vector<GpuVertex> v = square({1, 1, 1}, 4.9f, {0, 0, 0});
    // One missing normal, one kept (within 22 degrees), one bent too far.
    v[0].normal[2] = -1.0f;  // face normal of the winding is +z: bent too far
    v[1].normal[2] = 0.0f;
    v[2].normal[0] = 0.3f;
    v[2].normal[2] = 1.0f;
    std::vector<GpuVertex> zero = square({1, 1, 1}, 4.9f, {0, 0, 0});
    ensure_studio_normals(v);
    ensure_studio_normals(zero);
    const Vec3 face = normalize_or_zero(mesh_test::winding_normal(v, 0));
    EXPECT_EQ(mesh_test::normal_of(v[0]), face);
    EXPECT_EQ(mesh_test::normal_of(v[1]), face);
    EXPECT_NEAR(mesh_test::normal_of(v[2]).x, 0.3f / std::sqrt(1.09f), 1e-6f);
    for (const GpuVertex& z : zero) EXPECT_EQ(mesh_test::normal_of(z), Vec3{});
}

}  // namespace
}  // namespace tw::detail_icon
