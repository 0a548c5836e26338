// The creature pieces: material shading, ellipsoid and tube detail limits,
// the tube's reference axis and normals, the long bone, the two-bone solver,
// and a golden digest of every piece.
#include <gtest/gtest.h>

#include <cmath>

#include "client/mesh/creatures/sculpted_creature.h"
#include "tests/client/mesh/mesh_test_support.h"

namespace tw {
namespace {

using namespace sculpted_creature_detail;
using mesh_test::normal_of;
using mesh_test::pos_of;

TEST(SculptedCreature, MaterialShading) {
    struct Case { const char* name; float m, q, want; };
    const Case cases[] = {
        {"bone scales", -0.5f, 1.08f, -0.54f},
        {"bone floor", -0.05f, 1.0f, -0.12f},
        {"bone cap", -0.95f, 1.08f, -1.0f},
        {"family and sub-kind kept", 212.5f, 1.0f, 212.5f},
        {"small fraction raised twice", 212.02f, 1.0f, 212.1f},
        {"odd sub-kind: a fraction past 1 held to 1", 43.5f, 0.5f, 42.5f},
        {"fraction cap", 8.94f, 1.08f, 9.0f},
    };
    for (const Case& c : cases) EXPECT_NEAR(shade_material(c.m, c.q), c.want, 1e-4f) << c.name;
}

// Rings 4-12 and segments 6-20: R rings of S quads, one triangle each in
// the two pole bands.
TEST(SculptedCreature, EllipsoidDetailLimits) {
    struct Case { int rings, segs, want_r, want_s; };
    for (const Case& c : {Case{2, 40, 4, 20}, Case{6, 12, 6, 12}, Case{30, 3, 12, 6}}) {
        MeshBatch b;
        emit_smooth_ellipsoid(b, Transform{}, {0, 0, 0}, {0.3f, 0.2f, 0.5f}, {1, 1, 1}, c.rings, c.segs, -0.9f);
        EXPECT_EQ(b.vertices.size(), static_cast<size_t>(3 * 2 * c.want_s * (c.want_r - 1))) << c.rings;
    }
    // Normals point outward and lie on the ellipsoid's gradient; the top is lighter.
    MeshBatch b;
    const Transform f = mesh_test::test_frame();
    emit_smooth_ellipsoid(b, f, {0.1f, 0, 0}, {0.3f, 0.2f, 0.5f}, {0.5f, 0.5f, 0.5f}, 6, 12, -0.9f);
    for (const GpuVertex& v : b.vertices) {
        const Vec3 local = f.rot.conjugate().rotate(pos_of(v) - f.pos) - Vec3{0.1f, 0, 0};
        const Vec3 grad{local.x / 0.09f, local.y / 0.04f, local.z / 0.25f};
        EXPECT_NEAR(dot(f.rot.conjugate().rotate(normal_of(v)), grad / length(grad)), 1.0f, 1e-4f);
        EXPECT_LE(v.col[0], 0.5f * 1.02f + 1e-6f);
        EXPECT_GE(v.col[0], 0.5f * 0.94f - 1e-6f);
        EXPECT_LT(v.col[3], 0.0f);
    }
}

TEST(SculptedCreature, TubeRefusalsReferenceAndNormals) {
    const auto tube = [](MeshBatch& b, const Transform& f, Vec3 a, Vec3 e, float r0, float r1, int segs, bool cap) {
        emit_smooth_tube(b, f, a, e, r0, r0, r1, r1, {1, 1, 1}, {0.5f, 0.5f, 0.5f}, segs, -0.9f, 42.94f, cap);
    };
    MeshBatch none;
    tube(none, Transform{}, {0, 0, 0}, {0, 1, 0}, 0.1f, 0.1f, 2, true);
    tube(none, Transform{}, {0, 0, 0}, {0, 0, 0.000001f}, 0.1f, 0.1f, 8, true);
    EXPECT_TRUE(none.vertices.empty());
    // 40 sides and 40 caps at most.
    MeshBatch big;
    tube(big, Transform{}, {0, 0, 0}, {0, 1, 0}, 0.1f, 0.1f, 64, true);
    EXPECT_EQ(big.vertices.size(), 3u * 80u);
    // Along the frame's Z the reference is (0, 1, 0): u1 = d x r lies along -X.
    MeshBatch z;
    tube(z, Transform{}, {0, 0, 0}, {0, 0, 1}, 0.1f, 0.1f, 4, false);
    // Triangle 0 is (s1, s0, e0): s0 is the ring entry at angle 0, P + u1 r.
    EXPECT_NEAR(pos_of(z.vertices[1]).x, -0.1f, 1e-6f);
    // Vertical in the identity frame keeps (0, 0, 1): u1 = (0, 1, 0) x (0, 0, 1) = (1, 0, 0).
    MeshBatch y;
    tube(y, Transform{}, {0, 0, 0}, {0, 1, 0}, 0.1f, 0.1f, 4, false);
    EXPECT_NEAR(pos_of(y.vertices[1]).x, 0.1f, 1e-6f);
    // Equal radii: the normals are purely radial; a taper tilts them toward the narrow end.
    for (const GpuVertex& v : y.vertices) EXPECT_NEAR(normal_of(v).y, 0.0f, 1e-6f);
    MeshBatch cone;
    tube(cone, Transform{}, {0, 0, 0}, {0, 1, 0}, 0.2f, 0.1f, 4, true);
    const float k = 0.1f, g = 1.0f / 0.15f;
    EXPECT_NEAR(normal_of(cone.vertices[0]).y, k / std::sqrt(k * k + g * g), 1e-6f);
    // Caps: the start cap faces -d with the fixed shade 0.84, the end cap +d with 0.88.
    const size_t first_cap = 3 * 2 * 4;
    EXPECT_EQ(normal_of(cone.vertices[first_cap]).y, -1.0f);
    EXPECT_NEAR(cone.vertices[first_cap].col[3], shade_material(-0.9f, 0.84f), 1e-6f);
    EXPECT_NEAR(cone.vertices[first_cap].col[0], 0.92f, 1e-6f);
    EXPECT_EQ(normal_of(cone.vertices[first_cap + 3]).y, 1.0f);
    EXPECT_NEAR(cone.vertices[first_cap + 3].col[3], shade_material(42.94f, 0.88f), 1e-6f);
    EXPECT_NEAR(cone.vertices[first_cap + 3].col[0], 0.5f * 0.94f, 1e-6f);
}

// Four tubes, capped at the two heads only; the sections 1.08 times as deep.
TEST(SculptedCreature, LongBonePieces) {
    MeshBatch b;
    emit_anatomical_long_bone(b, {0, 0, 0}, {0, 1, 0}, 0.05f, 0.03f, 0.04f, {1, 1, 1}, {0.5f, 0.5f, 0.5f}, 8);
    EXPECT_EQ(b.vertices.size(), 3u * (4 * 16 + 2 * 16));
    float max_x = 0, max_z = 0;
    for (const GpuVertex& v : b.vertices)
        if (pos_of(v).y < 1e-6f) {
            max_x = std::max(max_x, std::fabs(pos_of(v).x));
            max_z = std::max(max_z, std::fabs(pos_of(v).z));
        }
    EXPECT_NEAR(max_x, 1.18f * 0.05f, 1e-6f);
    EXPECT_NEAR(max_z, 1.08f * 1.18f * 0.05f, 1e-6f);
}

TEST(SculptedCreature, TwoBoneSolver) {
    struct Case { const char* name; Vec3 target, pole; float upper, lower; float want_reach; };
    const Case cases[] = {
        {"within reach", {0, -0.8f, -0.2f}, {0, 0, -1}, 0.5f, 0.5f, std::sqrt(0.68f)},
        {"beyond reach: 0.985 of the chain", {0, -3, 0}, {0, 0, -1}, 0.5f, 0.5f, 0.985f},
        {"too close: |u - l| + 0.04", {0, -0.05f, 0}, {0, 0, -1}, 0.6f, 0.4f, 0.24f},
        {"at the root: down, minimum reach", {0, 0, 0}, {0, 0, -1}, 0.6f, 0.4f, 0.24f},
    };
    for (const Case& c : cases) {
        Vec3 end;
        const Vec3 mid = solve_two_bone_ik({0, 0, 0}, c.target, c.pole, c.upper, c.lower, end);
        EXPECT_NEAR(length(mid), c.upper, 1e-5f) << c.name;
        EXPECT_LT(mid.z, 0.0f) << c.name << ": bends toward the pole";
        if (length(c.target) > 0.3f) EXPECT_NEAR(length(end - mid), c.lower, 1e-5f) << c.name;
        // The middle joint sits where the two bones meet at the held reach.
        const Vec3 dir = length(c.target) < 1e-4f ? Vec3{0, -1, 0} : c.target / length(c.target);
        const float along = dot(mid, dir);
        const float cos_t = (c.upper * c.upper + c.want_reach * c.want_reach - c.lower * c.lower) /
                            (2.0f * c.upper * c.want_reach);
        EXPECT_NEAR(along, c.upper * cos_t, 1e-5f) << c.name;
    }
    // A pole along the reach bends toward (0, 0, -1).
    Vec3 end;
    const Vec3 mid = solve_two_bone_ik({0, 0, 0}, {0, -0.8f, 0}, {0, -1, 0}, 0.5f, 0.5f, end);
    EXPECT_LT(mid.z, -0.1f);
}

// The proxy card goes in only while recording shadow ranges and only while
// its six vertices fit: the list may fill up to its cap exactly.
TEST(SculptedCreature, ProxyCardFillsTheListToItsCap) {
    struct Row {
        const char* name;
        uint8_t recording;
        size_t already;
        size_t want;
    };
    for (const Row& r : {Row{"room to spare", 1, 0, 6}, Row{"fills it exactly", 1, kShadowProxyVertexCap - 6,
                                                             kShadowProxyVertexCap},
                         Row{"one vertex short", 1, kShadowProxyVertexCap - 5, kShadowProxyVertexCap - 5},
                         Row{"not recording", 0, 0, 0}}) {
        MeshBatch b;
        b.record_shadow_ranges = r.recording;
        b.shadow_proxy_vertices.resize(r.already);
        add_creature_proxy_card(b, {0, 1, 0}, {0.3f, 0, 0}, {0, 0, -0.6f}, {0, 0, 0.6f}, 1.2f);
        EXPECT_EQ(b.shadow_proxy_vertices.size(), r.want) << r.name;
    }
}

// Every piece, in a turned frame under an object frame: the same bytes in every build.
TEST(SculptedCreature, GoldenDigest) {
    MeshBatch b;
    b.object_frame_active = 1;
    b.object_frame = mesh_test::test_frame().inverse();
    const Transform f = mesh_test::test_frame();
    emit_smooth_ellipsoid(b, f, {0.1f, 0.02f, -0.05f}, {0.26f, 0.22f, 0.56f}, {0.87f, 0.83f, 0.73f}, 7, 14, -0.9f);
    emit_smooth_tube(b, f, {0, 0, 0}, {0.2f, -0.3f, -0.1f}, 0.04f, 0.05f, 0.02f, 0.03f, {0.69f, 0.64f, 0.53f},
                     {0.87f, 0.83f, 0.73f}, 12, -0.88f, 42.94f, true);
    emit_anatomical_long_bone(b, {0.3f, 1.0f, 0.1f}, {0.35f, 0.5f, 0.0f}, 0.044f, 0.034f, 0.04f,
                              {0.87f, 0.83f, 0.73f}, {0.69f, 0.64f, 0.53f}, 12);
    Vec3 end;
    const Vec3 mid = solve_two_bone_ik({0, 1, 0}, {0.1f, 0.1f, -0.2f}, {0, 0, -1}, 0.56f, 0.54f, end);
    emit_smooth_tube(b, Transform{}, mid, end, 0.03f, 0.03f, 0.02f, 0.02f, {1, 1, 1}, {1, 1, 1}, 10, 2.97f, 2.97f,
                     false);
    EXPECT_EQ(mesh_test::vertex_digest(b.vertices), 0x4111c5cada679596ull) << std::hex << mesh_test::vertex_digest(b.vertices);
}

}  // namespace
}  // namespace tw
