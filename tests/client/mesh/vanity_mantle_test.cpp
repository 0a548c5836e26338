// The mantle shroud: which parts each view draws, the helmet hood, the
// two-sided panels and the emitted bytes.
#include "client/mesh/batch/mesh_batch.h"
#include "client/mesh/characters/vanity_cosmetics.h"
#include "tests/client/mesh/mesh_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>

namespace tw {
namespace {

using mesh_test::colour_of;
using mesh_test::normal_of;
using mesh_test::pos_of;
using mesh_test::test_frame;
using mesh_test::vertex_digest;

constexpr size_t kPanelVerts = 12;  // two triangles a side

SkeletonPose shroud_pose() {
    SkeletonPose p;
    for (int i = 0; i < kBoneCount; ++i) {
        const float f = static_cast<float>(i);
        p.bones[i] = test_frame() * Transform{{0.05f * f, 0.1f * f, -0.03f * f}, Quat::from_yaw_pitch_roll(0.1f * f, 0.0f, 0.05f)};
        p.bone_visible[i] = 1;
    }
    return p;
}

TEST(VanityMantle, PartsByViewAndVisibility) {
    constexpr int kSkull = static_cast<int>(BoneId::Skull);
    constexpr int kPelvis = static_cast<int>(BoneId::Pelvis);
    constexpr int kRibcage = static_cast<int>(BoneId::Spine);
    struct Case {
        const char* name;
        uint8_t mantle;
        int hidden_bone;  // -1 none
        bool first_person, torso_flag;
        size_t panels;
    };
    // Hood 6, cape 4 + 2 x 5 strips, pads 2, skirt 2.
    for (const Case& c : std::initializer_list<Case>{
             {"no mantle", 0, -1, false, false, 0},
             {"unknown mantle", 2, -1, false, false, 0},
             {"whole shroud", 1, -1, false, false, 24},
             {"severed skull keeps the rest", 1, kSkull, false, false, 18},
             {"no ribcage, no cape", 1, kRibcage, false, false, 10},
             {"first person: skirt only", 1, -1, true, false, 2},
             {"first person, no pelvis: nothing", 1, kPelvis, true, false, 0},
             {"first-person torso: no hood", 1, -1, true, true, 18},
         }) {
        SkeletonPose pose = shroud_pose();
        if (c.hidden_bone >= 0) pose.bone_visible[c.hidden_bone] = 0;
        MeshBatch b;
        b.first_person_torso = c.torso_flag ? 1 : 0;
        b.add_vanity_mantle_shroud(pose, CombatantState{}, c.mantle, c.first_person, false, 1.0f, 0.3f);
        EXPECT_EQ(b.vertices.size(), c.panels * kPanelVerts) << c.name;
    }
}

TEST(VanityMantle, HelmetHoodAndTwoSidedPanels) {
    SkeletonPose pose = shroud_pose();
    const Transform skull = pose.bones[static_cast<int>(BoneId::Skull)];
    CombatantState helmeted;
    helmeted.worn_armor = 1u << static_cast<int>(BoneId::Skull);
    // The first hood panel starts at b = (0, 0.136 m, -0.015 m) in the skull frame.
    auto hood_b = [&](const CombatantState& s, bool hide) {
        MeshBatch b;
        b.add_vanity_mantle_shroud(pose, s, 1, false, hide, 1.0f, 0.0f);
        return skull.inverse().transform_point(pos_of(b.vertices[0]));
    };
    EXPECT_NEAR(hood_b(CombatantState{}, false).y, 0.136f, 1e-5f);
    EXPECT_NEAR(hood_b(helmeted, false).y, 0.136f * 1.18f, 1e-5f);
    EXPECT_NEAR(hood_b(helmeted, true).y, 0.136f, 1e-5f);

    MeshBatch b;
    b.add_vanity_mantle_shroud(pose, CombatantState{}, 1, false, false, 1.0f, 0.0f);
    for (size_t v = 0; v < 6; ++v) {
        EXPECT_EQ(colour_of(b.vertices[6 + v]).x, colour_of(b.vertices[v]).x * 0.55f) << v;
        EXPECT_EQ(normal_of(b.vertices[6 + v]).y, -normal_of(b.vertices[v]).y) << v;
    }
    // Back faces reverse the winding, so they face the other way.
    EXPECT_LT(dot(mesh_test::winding_normal(b.vertices, 0), mesh_test::winding_normal(b.vertices, 2)), 0.0f);
    // Still hood panels, then the fluttering tip.
    EXPECT_FLOAT_EQ(b.vertices[0].col[3], 8.84f);
    EXPECT_FLOAT_EQ(b.vertices[2 * kPanelVerts].col[3], 308.8f);
}

TEST(VanityMantle, DegeneratePanelFacesUp) {
    MeshBatch b;
    b.add_vanity_mantle_shroud(shroud_pose(), CombatantState{}, 1, false, false, 0.0f, 0.0f);
    ASSERT_FALSE(b.vertices.empty());
    for (size_t v = 0; v < b.vertices.size(); v += kPanelVerts) {
        EXPECT_EQ(normal_of(b.vertices[v]), (Vec3{0.0f, 1.0f, 0.0f}));
        EXPECT_EQ(normal_of(b.vertices[v + 6]), (Vec3{0.0f, -1.0f, 0.0f}));
    }
}

// The panels are written a whole panel at a time: the open bounds must still
// end as the smallest and largest of every position (a triangle before them
// included), and a filter that keeps nothing must get nothing.
TEST(VanityMantle, OpenBoundsAndFilterOverWholePanels) {
    MeshBatch b;
    b.record_shadow_ranges = 1;
    b.push_tri({-9, 4, 2}, {-8, 4, 2}, {-9, 5, 2}, {0, 0, 1}, {1, 1, 1}, 0.0f);  // west of the shroud
    b.add_vanity_mantle_shroud(shroud_pose(), CombatantState{}, 1, false, false, 1.1f, 0.3f);
    ASSERT_EQ(b.vertices.size(), 3 + 24 * kPanelVerts);
    Vec3 lo = kOpenBoundsMin, hi = kOpenBoundsMax;
    for (const GpuVertex& v : b.vertices) {
        const Vec3 p = pos_of(v);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    EXPECT_EQ(b.open_min, lo);
    EXPECT_EQ(b.open_max, hi);

    MeshBatch filtered;
    filtered.filter_mode = static_cast<uint8_t>(MeshFilterMode::DynamicOnly);  // outside any dynamic scope
    filtered.record_shadow_ranges = 1;
    filtered.add_vanity_mantle_shroud(shroud_pose(), CombatantState{}, 1, false, false, 1.0f, 0.3f);
    EXPECT_TRUE(filtered.vertices.empty());
    EXPECT_EQ(filtered.open_min, kOpenBoundsMin);
}

TEST(VanityMantle, GoldenBytesAndFrameUnchanged) {
    MeshBatch b;
    b.object_frame_active = 1;
    b.object_frame = Transform{{0.5f, 0.0f, 0.0f}, Quat{}};
    CombatantState s;
    s.worn_armor = 0x56;  // ribcage, skull, both upper arms
    s.yaw = 0.8f;
    b.add_vanity_mantle_shroud(shroud_pose(), s, 1, false, false, 1.15f, 2.25f);
    b.first_person_torso = 1;
    b.add_vanity_mantle_shroud(shroud_pose(), s, 1, true, false, 0.9f, 0.5f);
    EXPECT_EQ(b.object_frame_active, 1);
    EXPECT_EQ(b.object_frame, (Transform{{0.5f, 0.0f, 0.0f}, Quat{}}));
    EXPECT_EQ(vertex_digest(b.vertices), 7540865488277405373ull);
}

}  // namespace
}  // namespace tw
