// Bevel blocks, coursed stone runs, part tints, and the smithy and trestle
// table built from them.
#include "client/mesh/batch/bevel_blocks.h"

#include "client/mesh/buildings/building_furniture.h"
#include "tests/client/mesh/mesh_test_support.h"

#include <gtest/gtest.h>

namespace tw::procgen {
namespace {

using building_detail::emit_bevel_block;
using building_detail::emit_coursed_stone_run;
using building_detail::tint_for_part_slot;

using mesh_test::test_frame;
using mesh_test::vertex_digest;

std::vector<GpuVertex> block(const Vec3& half, float bevel, bool bottom, float top_occ = 0.9f, float side_occ = 0.8f) {
    MeshBatch b;
    emit_bevel_block(b, Transform{}, {0, 0, 0}, half, bevel, {0.5f, 0.4f, 0.3f}, 44.0f, top_occ, side_occ, Quat{},
                     bottom);
    return b.vertices;
}

std::vector<GpuVertex> run(const Vec3& a, const Vec3& e, float height, int courses, float stone_length) {
    MeshBatch b;
    emit_coursed_stone_run(b, Transform{}, a, e, 0.0f, height, 0.4f, courses, {0.4f, 0.4f, 0.4f}, 44.0f, 77,
                           stone_length);
    return b.vertices;
}

TEST(BuildingBlocks, UnitHashIsTheStatedMix) {
    // x = 5 ^ 3 = 6 through the finaliser, low 24 bits over 2^24.
    uint32_t x = 6u;
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    EXPECT_EQ(unit_hash(5, 3), static_cast<float>(x & 0xFFFFFFu) / 16777216.0f);
    EXPECT_LT(unit_hash(0xFFFFFFFFu, 0), 1.0f);
}

TEST(BuildingBlocks, BevelBlockInsetFacesAndMaterials) {
    EXPECT_EQ(block({1, 1, 1}, 0.1f, false).size(), 30u);
    const auto v = block({0.5f, 0.2f, 1.0f}, 0.4f, true, 1.5f, 0.01f);
    ASSERT_EQ(v.size(), 36u);
    // The top is inset by 36 % of each half extent at most.
    float top_x = 0.0f, top_z = 0.0f;
    for (int i = 0; i < 6; ++i) top_x = std::max(top_x, v[i].pos[0]), top_z = std::max(top_z, v[i].pos[2]);
    EXPECT_FLOAT_EQ(top_x, 0.5f - 0.36f * 0.5f);
    EXPECT_FLOAT_EQ(top_z, 1.0f - 0.36f);
    // Occlusions clamped to 0.08-0.99 before the base is added.
    EXPECT_FLOAT_EQ(v[0].col[3], 44.99f);
    EXPECT_FLOAT_EQ(v[6].col[3], 44.08f);
    EXPECT_FLOAT_EQ(v[35].col[3], 44.08f);
    // Side normals lean 13.5 degrees up whatever the taper.
    EXPECT_FLOAT_EQ(v[6].normal[1], 0.23337294f);
    for (size_t t = 0; t < v.size() / 3; ++t)
        EXPECT_GT(dot(mesh_test::winding_normal(v, t), mesh_test::normal_of(v[3 * t])), 0.0f) << t;
}

TEST(BuildingBlocks, CoursedStoneRejectsAndStagger) {
    EXPECT_TRUE(run({0, 0, 0}, {0.07f, 0, 0}, 1.0f, 2, 1.3f).empty());
    EXPECT_TRUE(run({0, 0, 0}, {2, 0, 0}, 0.03f, 2, 1.3f).empty());
    // Courses 0 lays one course: 8 stones with a top, the end faces on the
    // first and last stone: 8 x 3 + 2 quads.
    EXPECT_EQ(run({0, 0, 0}, {10, 0, 0}, 0.5f, 0, 1.3f).size(), (8u * 3u + 2u) * 6u);
    // Two courses: 8 stones below (sides only), 9 slots above (0.625, 7 x 1.25, 0.625).
    const auto two = run({0, 0, 0}, {10, 0, 0}, 1.0f, 2, 1.3f);
    EXPECT_EQ(two.size(), (8u * 2u + 2u + 9u * 3u + 2u) * 6u);
    // Below 0.45 the count uses 0.45 (23 stones), the stagger the given length.
    const auto short_stones = run({0, 0, 0}, {10, 0, 0}, 0.5f, 1, 0.3f);
    EXPECT_EQ(short_stones.size(), (23u * 3u + 2u) * 6u);
}

TEST(BuildingBlocks, CoursedStoneFollowsASlopeStonesStayLevel) {
    const auto v = run({0, 0, 0}, {4, 2, 0}, 0.5f, 1, 1.3f);
    ASSERT_FALSE(v.empty());
    // The top faces of every stone are level, higher along the run.
    float last = -1.0f;
    for (size_t t = 0; t < v.size(); t += 3) {
        if (v[t].normal[1] > 0.999f) {
            EXPECT_FLOAT_EQ(v[t].pos[1], v[t + 1].pos[1]);
            EXPECT_GE(v[t].pos[1], last - 1e-6f);
            last = v[t].pos[1];
        }
    }
}

TEST(BuildingBlocks, PartTintByLevelAndFire) {
    const Vec3 c{0.6f, 0.5f, 0.4f};
    struct Row {
        uint8_t level;
        Vec3 target;
        float t;
    };
    const Row rows[] = {{3, c, 0.0f}, {2, {0.14f, 0.12f, 0.10f}, 0.14f}, {1, {0.11f, 0.09f, 0.08f}, 0.30f},
                        {0, {0.09f, 0.07f, 0.06f}, 0.44f}};
    for (const Row& r : rows) {
        BuildingDamageState d;
        d.part_levels = (0xFFFFFFFFu & ~(3u << 10)) | (uint32_t(r.level) << 10);
        const Vec3 got = tint_for_part_slot(c, d, 5, 2.0f);
        EXPECT_NEAR(got.x, c.x + (r.target.x - c.x) * r.t, 1e-6f) << int(r.level);
        EXPECT_NEAR(got.z, c.z + (r.target.z - c.z) * r.t, 1e-6f) << int(r.level);
        // Another slot stays whole.
        EXPECT_EQ(tint_for_part_slot(c, d, 4, 2.0f).x, c.x);
    }
    BuildingDamageState burning;
    burning.burning_mask = 1u << 7;
    const Vec3 lit = tint_for_part_slot(c, burning, 7, 0.0f);
    const Vec3 charred = c + (Vec3{0.07f, 0.05f, 0.04f} - c) * 0.55f;
    const float e = 0.78f + 0.22f * sin_f(1.3f * 7.0f);
    EXPECT_NEAR(lit.x, charred.x + (0.46f * e - charred.x) * 0.42f, 1e-6f);
    EXPECT_EQ(tint_for_part_slot(c, burning, 16, 0.0f).x, c.x);
    EXPECT_EQ(tint_for_part_slot(c, burning, 6, 0.0f).x, c.x);
}

TEST(BuildingFurniture, TrestleTableTrestlesAndPieces) {
    auto table = [](float L, bool laid) {
        MeshBatch b;
        emit_trestle_table(b, {}, 0.0f, L, 0.4f, {0.3f, 0.2f, 0.1f}, BuildingMatCodes{}, 9, laid);
        return b.vertices;
    };
    // L = 0.2: trestles at +-0.22 (the foot bars' outer faces 0.068 beyond).
    const auto small = table(0.2f, false);
    float xmax = 0.0f;
    for (const GpuVertex& g : small) xmax = std::max(xmax, g.pos[0]);
    EXPECT_NEAR(xmax, 0.22f + 0.12f, 1e-6f);  // the stretcher runs r + 0.12 each way
    // 3 planks + 2 x (2 blocks, 2 legs, strap) + stretcher; laid adds five more, the last unlit.
    const auto laid = table(0.6f, true);
    EXPECT_GT(laid.size(), table(0.6f, false).size());
    EXPECT_EQ(laid.back().normal[0], 0.0f);
    EXPECT_EQ(laid.back().normal[1], 0.0f);
    EXPECT_EQ(laid.back().col[3], 1.0f);
}

TEST(BuildingFurniture, SmithyHeights) {
    MeshBatch b;
    emit_smithy_anvil_and_barrel(b, {0, 1, 0}, 0.0f, BuildingMatCodes{});
    float face_top = 0.0f, barrel_top = 0.0f;
    for (const GpuVertex& g : b.vertices) {
        if (std::abs(g.col[3] - 2.98f) < 1e-5f && g.normal[1] > 0.999f) face_top = std::max(face_top, g.pos[1]);
        if (g.pos[0] > 0.5f) barrel_top = std::max(barrel_top, g.pos[1]);
    }
    EXPECT_NEAR(face_top, 1.8f, 1e-6f);
    EXPECT_NEAR(barrel_top, 1.72f, 1e-6f);
}

TEST(BuildingBlocks, Goldens) {
    MeshBatch b;
    emit_bevel_block(b, test_frame(), {0.2f, 0.3f, -0.1f}, {0.4f, 0.25f, 0.3f}, 0.05f, {0.5f, 0.4f, 0.3f}, 4.0f, 0.95f,
                     0.88f, Quat::from_axis_angle({0, 1, 0}, 0.3f), true);
    EXPECT_EQ(vertex_digest(b.vertices), 14076514193070433405u);
    MeshBatch r;
    emit_coursed_stone_run(r, test_frame(), {-2, 0, 1}, {3, 0.5f, -1}, 0.1f, 1.4f, 0.4f, 3, {0.45f, 0.44f, 0.41f},
                           44.0f, 1234, 1.2f);
    EXPECT_EQ(vertex_digest(r.vertices), 1224221739117591633u);
    MeshBatch s;
    emit_smithy_anvil_and_barrel(s, {1, 2, 3}, 0.8f, BuildingMatCodes{});
    EXPECT_EQ(vertex_digest(s.vertices), 15906607846621478933u);
    MeshBatch t;
    emit_trestle_table(t, {1, 2, 3}, -0.6f, 0.68f, 0.44f, {0.33f, 0.22f, 0.14f}, BuildingMatCodes{}, 1047, true);
    EXPECT_EQ(vertex_digest(t.vertices), 11138495584088425189u);
}

}  // namespace
}  // namespace tw::procgen
