// The mesh anomaly scanner: counted faults, pins, z-fighting and exemptions.
#include "client/render/mesh_scan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace tw::render_diag {
namespace {

// One vertex is 13 floats: position at 0-2, normal at 3-5, colour at 6-8, material at 9 and the
// position again at 10-12. The hand-built vertex in the exemption test relies on the material
// sitting at index 9.
constexpr size_t kStride = 13;

// Appends one vertex. The tail repeats the position, so a NaN put into p shows up in both copies.
void vertex(std::vector<float>& v, Vec3 p, Vec3 n = {0, 1, 0}, float material = 1.0f, float red = 0.5f) {
    const float f[kStride] = {p.x, p.y, p.z, n.x, n.y, n.z, red, 0.5f, 0.5f, material, p.x, p.y, p.z};
    v.insert(v.end(), f, f + kStride);
}

// Corner order matters: (b - a) x (c - a) has to agree with n, or the triangle reads as inverted.
void tri(std::vector<float>& v, Vec3 a, Vec3 b, Vec3 c, Vec3 n = {0, 1, 0}, float red = 0.5f) {
    vertex(v, a, n, 1.0f, red);
    vertex(v, b, n, 1.0f, red);
    vertex(v, c, n, 1.0f, red);
}

// Only the exemption hook is set. Every other limit stays at its default, so the spans and scales
// below depend on those defaults.
MeshScanParams params() {
    MeshScanParams p;
    p.exempt = tarnwick_tri_span_and_zfight_exempt;
    return p;
}

TEST(MeshScan, CountsBrokenTriangles) {
    std::vector<float> v;
    // The cross product (0, 0, 1) x (1, 0, 0) is (0, 1, 0), which matches the default normal.
    tri(v, {0, 0, 0}, {0, 0, 1}, {1, 0, 0});                              // fine (counter-clockwise from above)
    tri(v, {0, 0, 0}, {0, 0, 0}, {0, 0, 0});                              // degenerate
    tri(v, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, -1, 0});                  // inverted normals
    // The longest edge is about 100 here and about 40 in the next triangle. Each counter must end
    // at 1, so a runaway triangle may not be counted as a long span too.
    tri(v, {0, 0, 0}, {0, 0, 1}, {100, 0, 0});                            // runaway
    tri(v, {0, 0, 0}, {0, 0, 1}, {40, 0, 0});                             // long span
    tri(v, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 3, 0});                   // normal too long
    std::vector<float> bad;
    tri(bad, {0, std::numeric_limits<float>::quiet_NaN(), 0}, {0, 0, 1}, {1, 0, 0});
    MeshAnomalyReport r;
    // The count is in vertices, not floats or triangles: 234 / 13 = 18, six triangles. Both scans
    // add to the same report, which gives the 7 below.
    scan_strided_triangle_soup(v.data(), v.size() / kStride, kStride, "StaticWorld", params(), r, false);
    scan_strided_triangle_soup(bad.data(), 3, kStride, "DynamicBatch", params(), r, false);
    EXPECT_EQ(r.scanned_tris, 7u);
    EXPECT_EQ(r.degenerate_tris, 1u);
    EXPECT_EQ(r.inverted_normal_tris, 1u);
    EXPECT_EQ(r.runaway_stretched_tris, 1u);
    EXPECT_EQ(r.long_span_tris, 1u);
    EXPECT_EQ(r.invalid_normal_tris, 1u);
    EXPECT_EQ(r.nan_or_inf_tris, 1u);
    // The NaN pin takes the probe's coordinate in place of the NaN.
    bool nan_pin = false;
    // The report holds pins from both scans, so the source is checked along with the kind.
    for (const GlitchPin& p : r.pins)
        if (p.kind == MeshGlitchKind::NanInf) nan_pin = std::isfinite(p.position.y) && std::strcmp(p.source, "DynamicBatch") == 0;
    EXPECT_TRUE(nan_pin);
    // A short stride or a null pointer scans nothing.
    scan_strided_triangle_soup(v.data(), 3, 9, "x", params(), r, false);
    scan_strided_triangle_soup(nullptr, 3, kStride, "x", params(), r, false);
    EXPECT_EQ(r.scanned_tris, 7u);
}

TEST(MeshScan, ZFightsAcrossSourcesButNotSharedEdges) {
    MeshAnomalyReport r;
    std::vector<float> a, b, c;
    tri(a, {0, 0, 0}, {0, 0, 1}, {1, 0, 0});
    // Same corners as the first triangle, with only red changed. The pair spans two scans, so both
    // must write to one report.
    tri(b, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, 0.9f);
    scan_strided_triangle_soup(a.data(), 3, kStride, "StaticWorld", params(), r, true);
    scan_strided_triangle_soup(b.data(), 3, kStride, "BuildingsVBO", params(), r, true);
    EXPECT_EQ(r.coplanar_zfight_pairs, 1u);
    // Stops the test here if there is no pin, since back() on an empty vector is undefined.
    ASSERT_FALSE(r.pins.empty());
    EXPECT_STREQ(r.pins.back().source, "BuildingsVBO/StaticWorld");
    EXPECT_STREQ(mesh_glitch_name(r.pins.back().kind), "Z_FIGHT");
    // Two coplanar neighbours sharing an edge are no z-fight.
    MeshAnomalyReport q;
    tri(c, {0, 0, 0}, {0, 0, 1}, {1, 0, 0});
    // Completes a unit square with the triangle before it. Both face up and share the corners (1,
    // 0, 0) and (0, 0, 1).
    tri(c, {1, 0, 0}, {0, 0, 1}, {1, 0, 1});
    scan_strided_triangle_soup(c.data(), 6, kStride, "StaticWorld", params(), q, true);
    EXPECT_EQ(q.coplanar_zfight_pairs, 0u);
}

TEST(MeshScan, ExemptionsAndInstances) {
    const Vec3 probe{0, 0, 0};
    EXPECT_TRUE(tarnwick_tri_span_and_zfight_exempt(probe, {200, 0, 0}, {0, 1, 0}, 100.0f, nullptr));
    EXPECT_FALSE(tarnwick_tri_span_and_zfight_exempt(probe, {200, 0, 0}, {0, 1, 0}, 700.0f, nullptr));
    float water[13] = {};
    // 106.5 splits into 100 for flex 1 and a rest of 6.5, which is band 3 (2 * 3) plus shade 0.5.
    water[9] = 106.5f;  // flex class 1, water
    EXPECT_TRUE(tarnwick_tri_span_and_zfight_exempt(probe, {0, 0, 0}, {0, 1, 0}, 2000.0f, water));
    // Flat deep floors with short edges, and the sea and floor drawn out to
    // the horizon, at or below the sea level; nothing tilted or above it.
    struct Case {
        Vec3 centroid, normal;
        float edge;
        bool exempt;
    };
    // The rows bracket the limits: height -0.35 passes and -0.3 fails, edge 17500 passes and 17700
    // fails.
    const Case flat_cases[] = {{{0, -24, 0}, {0, 1, 0}, 120.0f, true},      {{0, -24, 0}, {0.3f, 0.95f, 0}, 120.0f, false},
                               {{0, -0.35f, 0}, {0, 1, 0}, 13800.0f, true}, {{0, -24, 0}, {0, 1, 0}, 17500.0f, true},
                               {{0, -0.3f, 0}, {0, 1, 0}, 13800.0f, false}, {{0, -0.35f, 0}, {0, 1, 0}, 17700.0f, false},
                               {{0, -10, 0}, {0, 0.9f, 0.43f}, 13800.0f, false}};
    for (const Case& c : flat_cases)
        EXPECT_EQ(tarnwick_tri_span_and_zfight_exempt(probe, c.centroid, c.normal, c.edge, nullptr), c.exempt)
            << c.centroid.y << " " << c.edge;
    // Scales sit at indices 0, 5 and 10, and the four values left out are zero. The second matrix
    // has a zero middle axis, and the third's scale of 80 exceeds the limit of 64 passed below.
    float m[3][16] = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0},
                      {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0},
                      {80, 0, 0, 0, 0, 80, 0, 0, 0, 0, 80, 0}};
    MeshAnomalyReport r;
    scan_strided_instance_matrices(&m[0][0], 3, 16, "KitInstances", params(), r, 64.0f);
    EXPECT_EQ(r.scanned_instances, 3u);
    EXPECT_EQ(r.degenerate_instances, 1u);
    EXPECT_EQ(r.runaway_stretched_instances, 1u);
    EXPECT_FLOAT_EQ(r.max_inst_scale, 80.0f);
}

TEST(MeshScan, PinsMergeAndKeepToTheirLimit) {
    MeshAnomalyReport r;
    const Vec3 probe{0, 0, 0};
    detail::push_glitch_pin(r, 24, probe, MeshGlitchKind::DegenTri, {1, 0, 0}, 1, "a");
    detail::push_glitch_pin(r, 24, probe, MeshGlitchKind::DegenTri, {1.2f, 0, 0}, 1, "a");  // within 0.35 m
    EXPECT_EQ(r.pins.size(), 1u);
    // These lie 1 apart, too far to merge, so eleven candidates compete for four places.
    for (int i = 0; i < 10; ++i)
        detail::push_glitch_pin(r, 24, probe, MeshGlitchKind::DegenTri, {10.0f + i, 0, 0}, 1, "a");
    size_t degen = 0;
    for (const GlitchPin& p : r.pins) degen += p.kind == MeshGlitchKind::DegenTri;
    EXPECT_EQ(degen, 4u);  // ceil(24 / 6)
    // A nearer pin replaces the farthest of its kind.
    detail::push_glitch_pin(r, 24, probe, MeshGlitchKind::DegenTri, {2, 0, 0}, 1, "a");
    // The pin at 2 is 1 away from the one at 1, beyond the merge distance, so it needs a place of
    // its own.
    bool near = false;
    for (const GlitchPin& p : r.pins) near = near || (p.position.x == 2.0f);
    EXPECT_TRUE(near);
    // The shared corners (0, 0, 0) and (0, 1, 0) sit in different slots of each triangle, so the
    // count can't depend on corner order.
    EXPECT_EQ(detail::count_shared_vertices({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}, {0, 0, 0}, {5, 5, 5}), 2);
}

}  // namespace
}  // namespace tw::render_diag
