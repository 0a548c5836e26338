/*
 * Checks the coarse boxes that stand in for warriors in shadow drawing, and the choice of the
 * nearest warriors for the hero list. Boxes go into shadow_proxy_vertices, apart from the drawn
 * vertices, at 36 vertices each up to a cap of 8,192. The warrior emitter adds its boxes to that
 * list and records one range over them, so the tests first settle a single box and the cap, then a
 * whole warrior. The hero selection is independent of the boxes: it takes pairs of squared
 * distance and id and fills a fixed list of ids.
 */
#include "client/mesh/characters/skeleton_body.h"

#include "mesh_test_support.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace tw {
namespace {

// Stacks the bones 0.1 apart, each turned further than the last, so a box on the wrong bone shows.
SkeletonPose proxy_pose() {
    SkeletonPose p;
    for (int i = 0; i < kBoneCount; ++i) {
        p.bones[i] = Transform{{0.0f, 0.1f * static_cast<float>(i), 0.0f}, Quat::from_axis_angle({0, 1, 0}, 0.2f * i)};
        p.bone_visible[i] = 1;
    }
    // Off the line of the bones, so a range centred on a bone instead of the chest point would
    // fail.
    p.chest_point = {0.0f, 1.25f, 0.3f};
    return p;
}

TEST(ShadowProxies, BoxIsThirtySixPlainVerticesOfTheTurnedBox) {
    MeshBatch b;
    const Transform f = mesh_test::test_frame();
    // Three different half extents make swapped axes visible.
    b.append_point_shadow_proxy_box(f, {0.1f, 0.2f, 0.3f});
    ASSERT_EQ(b.shadow_proxy_vertices.size(), 36u);
    EXPECT_TRUE(b.vertices.empty());
    // All faces share the same up normal and white colour, so only the winding tells which way a
    // face looks.
    for (const GpuVertex& v : b.shadow_proxy_vertices) {
        EXPECT_EQ(mesh_test::normal_of(v), (Vec3{0, 1, 0}));
        EXPECT_EQ(mesh_test::colour_of(v), (Vec3{1, 1, 1}));
        EXPECT_EQ(v.col[3], 1.0f);
        EXPECT_EQ(mesh_test::local_of(v), Vec3{});
    }
    // The first face is the +z face (corners 4, 5, 6, 7), wound outwards.
    EXPECT_EQ(mesh_test::pos_of(b.shadow_proxy_vertices[0]), f.transform_point({-0.1f, -0.2f, 0.3f}));
    EXPECT_EQ(mesh_test::pos_of(b.shadow_proxy_vertices[2]), f.transform_point({0.1f, 0.2f, 0.3f}));
    // The midpoint of two corners of a face lies on that face, so its offset from the box centre
    // must point the same way as an outward normal. For the first triangle the midpoint is (0, 0,
    // 0.3) in the box's frame.
    for (size_t t = 0; t < 12; ++t) {
        const Vec3 n = mesh_test::winding_normal(b.shadow_proxy_vertices, t);
        const Vec3 centre = (mesh_test::pos_of(b.shadow_proxy_vertices[3 * t]) +
                             mesh_test::pos_of(b.shadow_proxy_vertices[3 * t + 2])) * 0.5f;
        EXPECT_GT(dot(n, centre - f.pos), 0.0f) << "triangle " << t;
    }
}

// A box goes in whole or not at all: from 8,157 the list stays at 8,157 and is not filled up to
// 8,192.
TEST(ShadowProxies, TheListStopsAtItsCap) {
    struct Case {
        size_t before, after_one, after_two;
    };
    // 226 boxes (8,136 vertices) take one more and no second; 227 (8,172)
    // take none; a box fits while the list holds at most 8,156.
    const Case kCases[] = {{226 * 36, 8172, 8172}, {227 * 36, 8172, 8172}, {8156, 8192, 8192}, {8157, 8157, 8157}};
    for (const Case& c : kCases) {
        MeshBatch b;
        b.shadow_proxy_vertices.resize(c.before);
        b.append_point_shadow_proxy_box(Transform{}, {1, 1, 1});
        EXPECT_EQ(b.shadow_proxy_vertices.size(), c.after_one) << c.before;
        b.append_point_shadow_proxy_box(Transform{}, {1, 1, 1});
        EXPECT_EQ(b.shadow_proxy_vertices.size(), c.after_two) << c.before;
    }
}

// Eleven visible bones, the weapon and the shield make 13 boxes, or 468 vertices, in that order.
TEST(ShadowProxies, AWarriorGetsItsBoxesAndOneRange) {
    CombatantState state;
    SkeletonPose pose = proxy_pose();
    pose.bone_visible[3] = 0;  // a severed jaw casts nothing
    pose.weapon_attached = true;
    pose.weapon_length = 0.2f;  // shorter than the least proxy length
    pose.offhand_attached = true;
    pose.offhand_is_shield = true;
    struct Case {
        const char* name;
        uint8_t record;
        size_t proxies_before;
        float scale;
        size_t added;
        float radius;
    };
    // The radius is 1.85 times the body scale, with the scale held to at least 0.7, so a warrior
    // at 0.5 gets 1.295. Room is judged by a fixed threshold before the first box: 7,593 is
    // refused although 468 more vertices would still fit under the cap.
    const Case kCases[] = {
        {"recorded", 1, 0, 1.0f, 13 * 36, 1.85f},
        {"small warrior", 1, 0, 0.5f, 13 * 36, 1.85f * 0.7f},
        {"ranges not recorded", 0, 0, 1.0f, 0, 0.0f},
        {"room left at 7,592", 1, 7592, 3.0f, 13 * 36, 1.85f * 3.0f},
        {"no room past 7,592", 1, 7593, 1.0f, 0, 0.0f},
    };
    for (const Case& c : kCases) {
        MeshBatch b;
        b.record_shadow_ranges = c.record;
        b.shadow_proxy_vertices.resize(c.proxies_before);
        const SkeletonBodyInputs in{.pose = pose, .state = state, .body_scale = c.scale};
        emit_skeleton_shadow_proxies(b, in);
        EXPECT_EQ(b.shadow_proxy_vertices.size() - c.proxies_before, c.added) << c.name;
        // The lone range is read below, so a missing one has to end the test here.
        ASSERT_EQ(b.shadow_proxy_ranges.size(), c.added ? 1u : 0u) << c.name;
        if (c.added == 0) continue;
        const ShadowProxyRange& r = b.shadow_proxy_ranges[0];
        // The range starts after the vertices that were already there, 7,592 in the crowded case.
        EXPECT_EQ(r.first_vertex, static_cast<int32_t>(c.proxies_before)) << c.name;
        EXPECT_EQ(r.vertex_count, static_cast<int32_t>(c.added)) << c.name;
        EXPECT_EQ(r.center, pose.chest_point) << c.name;
        EXPECT_FLOAT_EQ(r.radius, c.radius) << c.name;
    }
    // The boxes: bones at 0.86 of their half extents, the weapon at least
    // 0.35 m long centred half way along it, the shield at 0.9.
    MeshBatch b;
    b.record_shadow_ranges = 1;
    emit_skeleton_shadow_proxies(b, SkeletonBodyInputs{.pose = pose, .state = state});
    // Vertex 2 of a box is its (+, +, +) corner, so one point checks both the frame and the half
    // extents.
    const auto corner = [&](size_t box) { return mesh_test::pos_of(b.shadow_proxy_vertices[box * 36 + 2]); };
    EXPECT_EQ(corner(0), pose.bones[0].transform_point(pose.bone_half_extents[0] * 0.86f));
    // The weapon's 0.2 is raised to 0.35, and half of that, 0.175, moves the box up so that it
    // starts at the grip.
    const Transform blade = pose.weapon_grip * Transform{{0.0f, 0.175f, 0.0f}, Quat{}};
    EXPECT_EQ(corner(11), blade.transform_point({0.035f, 0.175f, 0.025f}));
    EXPECT_EQ(corner(12), pose.offhand_frame.transform_point(pose.offhand_half_extents * 0.9f));
}

using Candidates = std::vector<std::pair<float, uint64_t>>;

// The distances are squared, so a radius of 28 admits up to 784. They are compared in thousandths:
// 4.0002, 3.9996 and 4.0001 all become 4.000, and the lower id wins.
TEST(HeroCandidates, NearestWithinTheRadiusByRoundedDistanceThenId) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        Candidates in;
        float radius;
        std::vector<uint64_t> heroes;
    };
    const Case kCases[] = {
        {"none", {}, 28.0f, {}},
        {"by distance", {{9.0f, 3}, {4.0f, 7}, {16.0f, 1}}, 28.0f, {7, 3, 1}},
        {"equal rounded distance goes by id", {{4.0002f, 9}, {3.9996f, 6}, {4.0001f, 5}}, 28.0f, {5, 6, 9}},
        {"a thousandth apart", {{4.001f, 2}, {4.0f, 8}}, 28.0f, {8, 2}},
        {"exactly at the radius stays", {{784.0f, 4}, {784.01f, 5}}, 28.0f, {4}},
        {"id 0 and non-finite never", {{1.0f, 0}, {kNaN, 2}, {kInf, 3}, {-kInf, 4}, {2.0f, 5}}, 1e30f, {5}},
        {"negative reads as 0", {{-5.0f, 12}, {0.0f, 11}}, 28.0f, {11, 12}},
        {"far distances clamp to 1e8 and then go by id",
         {{3e8f, 0xFFFF'FFFF'FFFF'FFF0ull}, {1e8f, 0x1'0000'0000ull}, {2e8f, 17}}, 1e6f,
         {17, 0x1'0000'0000ull, 0xFFFF'FFFF'FFFF'FFF0ull}},
        {"keys past 32 bits", {{3e6f, 1}, {1.0f, 2}}, 1e4f, {2, 1}},
        {"a late candidate displaces the eighth by id",
         {{1, 9}, {1, 8}, {1, 7}, {1, 6}, {1, 5}, {1, 4}, {1, 3}, {1, 2}, {1, 1}}, 28.0f, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"no more than eight",
         {{9, 9}, {1, 1}, {10, 10}, {5, 5}, {3, 3}, {8, 8}, {2, 2}, {7, 7}, {4, 4}, {6, 6}}, 28.0f,
         {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : kCases) {
        MeshBatch b;
        // Stale values show that a selection replaces the old list, even when it finds nobody.
        b.hero_lod0_count = 99;
        b.hero_lod0_ids.fill(77);
        b.select_hero_lod0_candidates(c.in, c.radius);
        EXPECT_EQ(b.hero_list_valid, 1) << c.name;
        ASSERT_EQ(b.hero_lod0_count, c.heroes.size()) << c.name;
        // Slots past the count must read 0, which cannot be mistaken for a hero because id 0 is
        // never selected.
        for (size_t i = 0; i < kHeroLod0Max; ++i)
            EXPECT_EQ(b.hero_lod0_ids[i], i < c.heroes.size() ? c.heroes[i] : 0u) << c.name << " slot " << i;
    }
}

}  // namespace
}  // namespace tw
