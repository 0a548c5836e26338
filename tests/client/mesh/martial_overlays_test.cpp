/*
 * Tests martial overlays at two depths: some tests fill a view by hand, others derive it from a
 * combatant record and a pose, and both draw it into a fresh batch to count boxes, measure
 * positions or compare digests. A hand-made view points at the test's pose, which has to outlive
 * the draw. Tests that work in steps derive the view again and clear earlier fields, so that only
 * the piece under test can draw.
 */
#include "client/mesh/characters/martial_overlays.h"
#include "client/mesh/batch/mesh_batch.h"
#include "mesh_test_support.h"
#include "shared/protocol/combatant_fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace tw::martial_overlays_test {
namespace {

SkeletonPose pose_all_visible() {
    SkeletonPose p;
    for (int i = 0; i < kBoneCount; ++i) {
        p.bone_visible[i] = 1;
        // Bones stand 0.1 apart along x, so a piece mounted on the wrong bone lands elsewhere:
        // bone 1 is at 0.1, bone 2 at 0.2.
        p.bones[i] = Transform{{0.1f * static_cast<float>(i), 1.0f, 0.0f}, Quat::from_axis_angle({0, 1, 0}, 0.2f)};
    }
    p.head_point = {0.0f, 1.62f, 0.0f};
    return p;
}

std::vector<GpuVertex> overlays_drawn(const vfx::MartialOverlayView& v, float time = 0.0f) {
    MeshBatch b;
    vfx::add_martial_overlays(b, v, time);
    return b.vertices;
}

TEST(MartialOverlays, ShatteredShowsNothing) {
    const SkeletonPose pose = pose_all_visible();
    vfx::MartialOverlayView v;
    v.pose = &pose;
    v.rune_count = 3;
    v.graft_level = 7;
    v.ranged_gear = true;
    v.weapon = 13;
    v.quiver_count = 9;
    v.shaft_count = 4;
    v.style_word = vfx::kStyleGroundDisc | vfx::kStyleHeadBar;
    v.has_a = v.has_b = true;
    // Proves that the view draws before the phase changes; otherwise the empty result below could
    // come from a view that shows nothing anyway.
    EXPECT_FALSE(overlays_drawn(v).empty());
    v.phase = CombatPhase::Shattered;
    EXPECT_TRUE(overlays_drawn(v).empty());
}

TEST(MartialOverlays, RuneStrokesAndGraftsByCount) {
    const SkeletonPose pose = pose_all_visible();
    struct Case {
        const char* name;
        uint8_t strokes, graft;
        size_t boxes;
    };
    // Strokes cost four boxes each plus one link between neighbours: 4 strokes give 4 x 4 + 3 =
    // 19, and 7 are cut to 4. Odd grafts build up: 1 box at level 1, 3 at level 3, 4 at level 5, 5
    // at level 7.
    for (const Case& c : std::initializer_list<Case>{
             {"one stroke: core, halo, two barbs", 1, 0, 4},
             {"two strokes and their link", 2, 0, 9},
             {"four strokes", 4, 0, 19},
             {"five or more draw four", 7, 0, 19},
             {"graft 1: the soul glow", 0, 1, 1},
             {"an even graft shows nothing", 0, 2, 0},
             {"graft 3 adds the breastplate and gem", 0, 3, 3},
             {"even at 4", 0, 4, 0},
             {"graft 5: the first bracer", 0, 5, 4},
             {"graft 7: both bracers", 0, 7, 5},
             {"graft 9 as 7", 0, 9, 5},
         }) {
        vfx::MartialOverlayView v;
        v.pose = &pose;
        v.rune_count = c.strokes;
        v.rune_dirs = 0xE4;
        v.graft_level = c.graft;
        EXPECT_EQ(overlays_drawn(v).size(), c.boxes * mesh_test::kBoxVertices) << c.name;
    }
    // One stroke sits at the row's centre: 0.78 ahead of and 0.24 above the head point.
    vfx::MartialOverlayView v;
    v.pose = &pose;
    v.rune_count = 1;
    const std::vector<GpuVertex> one = overlays_drawn(v);
    Vec3 sum{};
    // Averages the first box only. The head point is (0, 1.62, 0) and ahead is -z here, so the
    // centre is 1.62 + 0.24 = 1.86 up, at z = -0.78.
    for (size_t i = 0; i < mesh_test::kBoxVertices; ++i) sum = sum + mesh_test::pos_of(one[i]);
    EXPECT_NEAR(length(sum * (1.0f / mesh_test::kBoxVertices) - Vec3{0.0f, 1.86f, -0.78f}), 0.0f, 1e-5f);
}

TEST(MartialOverlays, QuiverArrowsAndBandolierShafts) {
    const SkeletonPose pose = pose_all_visible();
    const auto quiver = [&](uint8_t arrows) {
        vfx::MartialOverlayView v;
        v.pose = &pose;
        v.ranged_gear = true;
        v.weapon = 14;
        v.quiver_count = arrows;
        return overlays_drawn(v).size();
    };
    const size_t empty = quiver(0), per_arrow = quiver(1) - empty;
    ASSERT_GT(per_arrow, 0u);
    // Half the arrows show, rounded up, and at most eight: 3 gives 2, 15 gives 8, and 32 would
    // give 16 but stops at 8.
    for (const auto& [arrows, shown] : {std::pair{3, 2}, std::pair{14, 7}, std::pair{15, 8}, std::pair{32, 8}})
        EXPECT_EQ(quiver(static_cast<uint8_t>(arrows)), empty + static_cast<size_t>(shown) * per_arrow) << arrows;
    const auto shafts = [&](uint8_t count) {
        vfx::MartialOverlayView v;
        v.pose = &pose;
        v.shaft_count = count;
        return mesh_test::vertex_digest(overlays_drawn(v));
    };
    // Nine shafts match six and five do not, so six is the cap; digests compare where the shafts
    // stand as well as how many there are.
    EXPECT_EQ(shafts(9), shafts(6));
    EXPECT_NE(shafts(5), shafts(6));
}

// A warrior's record says what the overlays show: a bow in hand brings its
// quiver, a thrall's plating its grafts and soul glow, and the arrows stuck in
// it stand out of the body where they struck.
TEST(MartialOverlays, ViewReadsTheRecord) {
    SkeletonPose pose = pose_all_visible();
    CombatantState s;
    EXPECT_TRUE(overlays_drawn(vfx::martial_overlay_view(s, pose)).empty()) << "a plain warrior shows nothing";
    struct Case {
        const char* name;
        WeaponKind weapon;
        bool gear;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"arming sword", 0, false}, {"shortbow", 13, true}, {"warbow", 14, true}, {"sling", 15, true},
             {"war spear", 16, false}}) {
        // The gear follows the weapon in the pose, since the record stays untouched in this loop;
        // kinds 13 to 15 bring it and their neighbour 16 does not.
        pose.weapon_kind = c.weapon;
        const vfx::MartialOverlayView v = vfx::martial_overlay_view(s, pose);
        EXPECT_EQ(v.ranged_gear, c.gear) << c.name;
        EXPECT_EQ(overlays_drawn(v).empty(), !c.gear) << c.name;
    }
    pose.weapon_kind = 0;
    cf::thrall_plating(s) = cf::kThrallMark | (2u << 1);  // a thrall at plating level 2
    // Plating level 2 reads as graft 2 x 2 + 1 = 5, an odd level, which draws four boxes. The
    // weapon was reset first so that a quiver cannot add to them.
    EXPECT_EQ(vfx::martial_overlay_view(s, pose).graft_level, 5);
    EXPECT_EQ(overlays_drawn(vfx::martial_overlay_view(s, pose)).size(), 4 * mesh_test::kBoxVertices);
    cf::thrall_plating(s) = 0;
    s.stuck_arrow_count = 3;
    cf::stuck_arrow_flags(s) = cf::kStuckInShield;
    // No shield is attached to the pose here, so the strap layout comes from the record's flag
    // alone.
    const vfx::MartialOverlayView stuck = vfx::martial_overlay_view(s, pose);
    EXPECT_EQ(stuck.shaft_count, 3);
    EXPECT_EQ(stuck.shaft_layout, vfx::kShaftsOnStrap);
    EXPECT_FALSE(overlays_drawn(stuck).empty()) << "without the strap frame they stand in the chest";
}

// The pose carries the two mounting frames: arrows stuck in a held shield
// stand out of the shield, and a braced spear lays its disc on the ground
// under the weapon with the glint at its point.
TEST(MartialOverlays, ShieldShaftsAndTheBracedDiscRideThePosesAttachments) {
    SkeletonPose pose = pose_all_visible();
    pose.weapon_kind = 16;  // war spear
    pose.offhand_attached = true;
    // Set well apart from the bones: the ribcage, bone 1, is at (0.1, 1, 0), about 1.19 away, so
    // the 0.7 limit below tells a shield mount from a chest mount.
    pose.offhand_frame = Transform{{-1.0f, 1.2f, -0.4f}, Quat::from_axis_angle({0, 1, 0}, 0.7f)};
    CombatantState s;
    s.pos = {0.0f, 0.0f, 0.0f};
    s.stuck_arrow_count = 3;
    cf::stuck_arrow_flags(s) = cf::kStuckInShield;
    const vfx::MartialOverlayView shield = vfx::martial_overlay_view(s, pose);
    EXPECT_TRUE(shield.has_b);
    const std::vector<GpuVertex> shafts = overlays_drawn(shield);
    ASSERT_FALSE(shafts.empty());
    float farthest = 0.0f;
    for (const GpuVertex& g : shafts)
        farthest = std::max(farthest, length(mesh_test::pos_of(g) - pose.offhand_frame.pos));
    EXPECT_LT(farthest, 0.7f) << "every shaft stands out of the shield, none out of the chest";
    pose.offhand_attached = false;
    EXPECT_FALSE(vfx::martial_overlay_view(s, pose).has_b) << "a shield no longer held carries nothing";

    // With the shafts cleared, the disc and its glint are the only vertices left to count.
    s.stuck_arrow_count = 0;
    cf::stuck_arrow_flags(s) = 0;
    s.martial_flags = vfx::kStyleGroundDisc;
    pose.weapon_attached = true;
    // No rotation, so the grip's z is the world's z and the disc's centre falls at -0.3 + 0.32 =
    // 0.02.
    pose.weapon_grip = Transform{{0.3f, 1.0f, -0.3f}, Quat{}};
    pose.blade_points[kBladePointCount - 1] = {0.3f, 2.8f, -0.3f};
    const std::vector<GpuVertex> braced = overlays_drawn(vfx::martial_overlay_view(s, pose), 0.4f);
    int on_ground = 0, at_point = 0;
    for (const GpuVertex& g : braced) {
        const Vec3 p = mesh_test::pos_of(g);
        // The disc: 0.32 along the grip's z, on the ground under the feet.
        if (p.y < 0.06f && length(Vec3{p.x, 0.0f, p.z} - Vec3{0.3f, 0.0f, 0.02f}) <= 0.23f) ++on_ground;
        if (length(p - pose.blade_points[kBladePointCount - 1]) < 0.12f) ++at_point;
    }
    EXPECT_GT(on_ground, 0);
    EXPECT_EQ(at_point, static_cast<int>(mesh_test::kBoxVertices)) << "the glint box at the spear's point";
    // The two groups cannot overlap, one lying below 0.06 and the other near 2.8 up, so a matching
    // sum means no stray vertex.
    EXPECT_EQ(on_ground + at_point, static_cast<int>(braced.size()));
    pose.weapon_attached = false;
    EXPECT_TRUE(overlays_drawn(vfx::martial_overlay_view(s, pose)).empty()) << "no weapon in hand, no disc";
}

TEST(MartialOverlays, HiddenRibcageKeepsOnlyStrapShafts) {
    SkeletonPose pose = pose_all_visible();
    pose.bone_visible[1] = 0;
    vfx::MartialOverlayView v;
    v.pose = &pose;
    v.graft_level = 3;
    v.ranged_gear = true;
    v.weapon = 13;
    v.quiver_count = 6;
    v.shaft_count = 3;
    EXPECT_TRUE(overlays_drawn(v).empty()) << "front shafts, quiver and grafts ride the ribcage";
    v.shaft_layout = vfx::kShaftsOnBack;
    EXPECT_TRUE(overlays_drawn(v).empty());
    // The strap layout hangs on attach_b, not on a bone, so it still draws with the ribcage
    // hidden. has_b must be set with it, as shafts without that frame fall back to the chest.
    v.shaft_layout = vfx::kShaftsOnStrap;
    v.has_b = true;
    v.attach_b = Transform{{0.2f, 1.3f, 0.1f}, {}};
    EXPECT_FALSE(overlays_drawn(v).empty()) << "the strap layout still shows";
}

TEST(MartialOverlays, GoldenBytesAndTheObjectFrameKept) {
    const SkeletonPose pose = pose_all_visible();
    vfx::MartialOverlayView v;
    v.pose = &pose;
    v.ground_y = 0.2f;
    v.yaw = 0.6f;
    v.pitch = -0.2f;
    v.rune_count = 3;
    v.rune_dirs = 0x39;
    v.graft_level = 7;
    v.quiver_count = 11;
    v.shaft_count = 5;
    v.shaft_layout = vfx::kShaftsOnStrap | vfx::kShaftsOnBack;
    v.style_word = vfx::kStyleGroundDisc | vfx::kStyleHeadBar;
    v.has_a = v.has_b = true;
    v.attach_a = Transform{{0.3f, 1.1f, -0.2f}, Quat::from_axis_angle({1, 0, 0}, 0.5f)};
    v.attach_b = Transform{{-0.2f, 1.3f, 0.1f}, Quat::from_axis_angle({0, 0, 1}, 0.3f)};
    v.follow_a = {0.35f, 1.5f, -0.6f};
    MeshBatch b;
    b.object_frame_active = 1;
    b.object_frame = Transform{{0.5f, 1.0f, -2.0f}, Quat::from_axis_angle({0, 1, 0}, 0.4f)};
    const Transform saved = b.object_frame;
    // Two draws share the batch: a bow, then a sling with its skull, at different times. The
    // digest covers both in that order, so a deliberate change to an overlay drawn here needs a
    // new constant.
    v.ranged_gear = true;
    v.weapon = 13;
    vfx::add_martial_overlays(b, v, 1.7f);
    v.weapon = 15;
    v.sling_skull = true;
    vfx::add_martial_overlays(b, v, 0.3f);
    EXPECT_EQ(b.object_frame_active, 1);
    EXPECT_EQ(b.object_frame, saved);
    EXPECT_EQ(mesh_test::vertex_digest(b.vertices), 386956794394904935ull);
}

}  // namespace
}  // namespace tw::martial_overlays_test
