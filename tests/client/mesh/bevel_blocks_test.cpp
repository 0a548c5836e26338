// Bevel blocks, coursed stone runs and part tints: the insets and clamps,
// the stone counts and stagger, the slope, the tints, and goldens.
#include "client/mesh/batch/bevel_blocks.h"
#include "mesh_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tw::procgen {
namespace {

using building_detail::emit_bevel_block;
using building_detail::emit_coursed_stone_run;
using building_detail::tint_for_part_slot;
using mesh_test::normal_of;
using mesh_test::pos_of;
using mesh_test::vertex_digest;

TEST(UnitHash, IsTheMixOfSeedAndSaltInTwentyFourBits) {
    EXPECT_EQ(unit_hash(0, 0), 0.0f);
    EXPECT_EQ(unit_hash(5, 3), unit_hash(6, 0));  // only seed ^ salt counts
    float lo = 1.0f, hi = 0.0f;
    for (uint32_t s = 0; s < 2000; ++s) {
        const float u = unit_hash(s * 2654435761u, 0x9E3779B9u);
        lo = std::fmin(lo, u), hi = std::fmax(hi, u);
        ASSERT_LT(u, 1.0f);
        ASSERT_EQ(u * 16777216.0f, std::floor(u * 16777216.0f));
    }
    EXPECT_LT(lo, 0.01f);
    EXPECT_GT(hi, 0.99f);
    EXPECT_EQ(unit_hash(1, 0), 0x8990c0 / 16777216.0f);  // worked by hand
}

TEST(BevelBlock, TheTopIsInsetAtMost36PercentAndOcclusionsClamp) {
    struct Case {
        float bevel, top_occ, side_occ;
        bool bottom;
        float top_x, top_m, side_m, bottom_m;
    };
    const Case cases[] = {{5.0f, 0.5f, 0.5f, true, 0.64f, 44.5f, 44.5f, 44.36f},
                          {0.1f, 0.0f, 2.0f, true, 0.9f, 44.08f, 44.99f, 44.99f},
                          {0.0f, 1.5f, 0.05f, false, 1.0f, 44.99f, 44.08f, 0.0f}};
    for (const Case& c : cases) {
        MeshBatch b;
        emit_bevel_block(b, Transform{}, {0, 0, 0}, {1.0f, 0.5f, 2.0f}, c.bevel, {0.5f, 0.5f, 0.5f}, 44.0f, c.top_occ,
                         c.side_occ, Quat{}, c.bottom);
        ASSERT_EQ(b.vertices.size(), c.bottom ? 36u : 30u);
        float top_x = 0.0f;
        for (int i = 0; i < 6; ++i) top_x = std::fmax(top_x, pos_of(b.vertices[static_cast<size_t>(i)]).x);
        EXPECT_FLOAT_EQ(top_x, c.top_x) << c.bevel;
        EXPECT_FLOAT_EQ(b.vertices[0].col[3], c.top_m);
        EXPECT_FLOAT_EQ(b.vertices[6].col[3], c.side_m);
        if (c.bottom) {
            EXPECT_FLOAT_EQ(b.vertices[30].col[3], c.bottom_m);
        }
        // Side normals keep their 13.5 degree tilt even on a straight box.
        EXPECT_FLOAT_EQ(b.vertices[6].normal[1], 0.23337294f);
        EXPECT_FLOAT_EQ(b.vertices[0].col[0], 0.5f * 1.05f);
        for (size_t t = 0; t < b.vertices.size() / 3; ++t)
            EXPECT_GT(dot(mesh_test::winding_normal(b.vertices, t), normal_of(b.vertices[3 * t])), 0.0f) << t;
    }
}

TEST(CoursedStoneRun, RejectsShortRunsAndLaysAtLeastOneCourse) {
    struct Case {
        float length, height;
        int courses;
        size_t vertices;
    };
    // One course of one stone: top, two sides and both ends, 10 triangles.
    const Case cases[] = {{0.07f, 1.0f, 1, 0}, {1.0f, 0.03f, 1, 0}, {0.4f, 1.0f, 0, 30}, {0.4f, 1.0f, -3, 30}};
    for (const Case& c : cases) {
        MeshBatch b;
        emit_coursed_stone_run(b, Transform{}, {0, 0, 0}, {c.length, 0, 0}, 0.0f, c.height, 0.4f, c.courses, {0.5f, 0.5f, 0.5f},
                               44.0f, 7, 1.0f);
        EXPECT_EQ(b.vertices.size(), c.vertices) << c.length << " " << c.height;
    }
}

// The stones' lengths along z of their own frame: the spans of the side faces.
std::vector<float> stone_lengths(const MeshBatch& b, float course_y) {
    std::vector<float> out;
    for (size_t t = 0; t + 2 < b.vertices.size(); t += 6) {
        const GpuVertex& v = b.vertices[t];
        if (v.normal[0] < 0.99f) continue;  // the +x side of each stone
        float lo = 1e9f, hi = -1e9f, y = 0.0f;
        for (size_t k = t; k < t + 6; ++k) lo = std::fmin(lo, b.vertices[k].pos[2]), hi = std::fmax(hi, b.vertices[k].pos[2]), y += b.vertices[k].pos[1] / 6.0f;
        if (std::fabs(y - course_y) < 0.1f) out.push_back(hi - lo + 0.014f);
    }
    return out;
}

TEST(CoursedStoneRun, TenMetresOfOnePointThreeMetreStonesStaggerByHalfAStone) {
    MeshBatch b;
    // Along +z, so each stone's own z runs along the wall in world z.
    emit_coursed_stone_run(b, Transform{}, {0, 0, 0}, {0, 0, 10}, 0.0f, 1.0f, 0.4f, 2, {0.5f, 0.5f, 0.5f}, 44.0f, 99, 1.3f);
    // Course 0: 8 stones of two sides, the two ends; course 1 (the top):
    // 9 stones of top and two sides, the two ends.
    EXPECT_EQ(b.vertices.size(), 3u * (8 * 4 + 4 + 9 * 6 + 4));
    const std::vector<float> even = stone_lengths(b, 0.25f), odd = stone_lengths(b, 0.75f);
    ASSERT_EQ(even.size(), 8u);
    ASSERT_EQ(odd.size(), 9u);
    for (float l : even) EXPECT_NEAR(l, 1.25f, 1e-4f);
    EXPECT_NEAR(odd.front(), 0.625f, 1e-4f);
    EXPECT_NEAR(odd.back(), 0.625f, 1e-4f);
    for (size_t i = 1; i + 1 < odd.size(); ++i) EXPECT_NEAR(odd[i], 1.25f, 1e-4f);
    // Below 0.45 m a stone is counted as 0.45 m; the stagger still takes the given length.
    MeshBatch small;
    emit_coursed_stone_run(small, Transform{}, {0, 0, 0}, {0, 0, 2}, 0.0f, 1.0f, 0.4f, 2, {0.5f, 0.5f, 0.5f}, 44.0f, 1, 0.3f);
    EXPECT_EQ(stone_lengths(small, 0.25f).size(), 5u);
    EXPECT_EQ(stone_lengths(small, 0.75f).size(), 6u);
    // 0.35 m: one stone of the counted 0.45 m, but staggered by the given 0.3 m.
    MeshBatch tiny;
    emit_coursed_stone_run(tiny, Transform{}, {0, 0, 0}, {0, 0, 0.35f}, 0.0f, 1.0f, 0.4f, 2, {0.5f, 0.5f, 0.5f}, 44.0f, 1, 0.3f);
    EXPECT_EQ(stone_lengths(tiny, 0.25f).size(), 1u);
    EXPECT_EQ(stone_lengths(tiny, 0.75f).size(), 2u);
}

TEST(CoursedStoneRun, ASlopingFootRaisesLevelStones) {
    MeshBatch b;
    emit_coursed_stone_run(b, Transform{}, {0, 0, 0}, {0, 2, 4}, 0.5f, 0.4f, 0.3f, 1, {0.5f, 0.5f, 0.5f}, 44.0f, 3, 1.0f);
    // One course of four stones; each top is level, and rises by 0.5 per metre.
    float prev = -1e9f;
    for (size_t t = 0; t < b.vertices.size(); t += 6) {
        if (b.vertices[t].normal[1] < 0.99f) continue;
        const float y = b.vertices[t].pos[1];
        for (size_t k = t; k < t + 6; ++k) EXPECT_EQ(b.vertices[k].pos[1], y);
        EXPECT_GT(y, prev + 0.4f);
        prev = y;
    }
    EXPECT_NEAR(prev, 0.5f * 3.5f + 0.5f + 0.4f - 0.007f, 1e-4f);
}

TEST(PartTint, DamageLevelsAndFire) {
    const Vec3 c{0.6f, 0.5f, 0.4f};
    struct Case {
        uint32_t levels;
        uint16_t burning;
        uint8_t slot;
        Vec3 want;
    };
    const auto lerp = [](const Vec3& a, const Vec3& t, float k) { return a + (t - a) * k; };
    const Case cases[] = {
        {0xFFFFFFFFu, 0, 3, c},
        {0xFFFFFFFFu & ~(1u << 6), 0, 3, lerp(c, {0.14f, 0.12f, 0.10f}, 0.14f)},
        {0xFFFFFFFFu & ~(2u << 6), 0, 3, lerp(c, {0.11f, 0.09f, 0.08f}, 0.30f)},
        {0xFFFFFFFFu & ~(3u << 6), 0, 3, lerp(c, {0.09f, 0.07f, 0.06f}, 0.44f)},
        {0u, 0xFFFF, 16, c},
        {0u, 0xFFFF, 200, c},
    };
    for (const Case& k : cases) {
        BuildingDamageState d;
        d.part_levels = k.levels;
        d.burning_mask = k.burning;
        const Vec3 got = tint_for_part_slot(c, d, k.slot, 0.0f);
        EXPECT_NEAR(got.x, k.want.x, 1e-6f) << k.levels;
        EXPECT_NEAR(got.z, k.want.z, 1e-6f) << k.levels;
    }
    BuildingDamageState burning;
    burning.burning_mask = 1u << 5;
    const float t = 0.75f;
    const float e = 0.78f + 0.22f * std::sin(6.4f * t + 1.3f * 5.0f);
    const Vec3 want = lerp(lerp(c, {0.07f, 0.05f, 0.04f}, 0.55f), {0.46f * e, 0.16f * e, 0.05f}, 0.42f);
    const Vec3 got = tint_for_part_slot(c, burning, 5, t);
    EXPECT_NEAR(got.x, want.x, 1e-5f);
    EXPECT_NEAR(got.y, want.y, 1e-5f);
    EXPECT_EQ(tint_for_part_slot(c, burning, 4, t), c);
}

TEST(BevelBlocksAndRuns, Goldens) {
    MeshBatch b;
    const Transform parent{{3, 1, -2}, Quat::from_yaw_pitch_roll(0.4f, 0.0f, 0.1f)};
    emit_bevel_block(b, parent, {0.5f, 0.2f, 0}, {0.8f, 0.3f, 0.6f}, 0.12f, {0.4f, 0.35f, 0.3f}, 44.0f, 0.9f, 0.7f,
                     Quat::from_yaw_pitch_roll(0.2f, 0.0f, 0.0f), true);
    emit_coursed_stone_run(b, parent, {-2, 0, 0}, {3, 0.5f, 1}, 0.1f, 1.2f, 0.5f, 3, {0.45f, 0.42f, 0.4f}, 44.0f, 1234,
                           0.9f);
    EXPECT_EQ(vertex_digest(b.vertices), 0xec3dc065dccdea25ull);
}

}  // namespace
}  // namespace tw::procgen
