#include "client/mesh/skeleton_attachments.h"

#include "mesh_test_support.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

constexpr int kPelvisBone = 0, kRibcageBone = 1, kShieldForearmBone = 5, kSwordForearmBone = 7;
constexpr size_t kCoilVertices = 3 * 3 * 40;                 // three capped 10-segment rings
constexpr size_t kHookVertices = 3 * 4 * (6 + 8 + 6 * 5);     // the hook head's eight tubes
constexpr size_t kRopeTubeVertices = 3 * 4 * 8;

// Bones in a loose column, each turned a little, all visible but the sword forearm.
SkeletonPose column_pose() {
    SkeletonPose p;
    for (int i = 0; i < kBoneCount; ++i) {
        p.bones[i] = Transform{{0.1f * static_cast<float>(i & 3), 0.12f * static_cast<float>(i), -0.1f},
                               Quat::from_axis_angle({0, 1, 0}, 0.15f * static_cast<float>(i))};
        p.bone_visible[i] = 1;
    }
    p.bone_visible[kSwordForearmBone] = 0;
    return p;
}

size_t attachment_vertices(MeshBatch& b, const SkeletonPose& pose, const CombatantState& s, bool lantern,
                           float scale = 1.0f) {
    const SkeletonBodyInputs in{.pose = pose, .state = s, .body_scale = scale};
    emit_attachments_before_weapon(b, in, lantern);
    emit_attachments_after_offhand(b, in);
    return b.vertices.size();
}

TEST(SkeletonAttachments, PiecesByState) {
    struct Case {
        const char* name;
        bool lantern;
        uint8_t shot;
        uint8_t whirl;
        uint16_t rope;
        bool sword_forearm;
        uint8_t hidden_bone;  // kBoneCount: none
        size_t vertices;
    } const cases[] = {
        {"nothing carried", false, 0, 0, 0, true, kBoneCount, 0},
        {"hip lantern", true, 0, 0, 0, true, kBoneCount, 3 * 36},
        {"hip lantern needs the pelvis", true, 0, 0, 0, true, kPelvisBone, 0},
        {"cannonball", false, kShotIronCannonball, 0, 0, true, kBoneCount, 3 * 80},
        {"chain-shot", false, kShotChainShot, 0, 0, true, kBoneCount, 3 * (48 + 48 + 20)},
        {"fire-pot", false, kShotPitchFirePot, 0, 0, true, kBoneCount, 3 * 80},
        {"shot needs the ribcage", false, kShotChainShot, 0, 0, true, kRibcageBone, 0},
        {"grapple out, no sword hand: coil", false, 0, 1, 0, false, kBoneCount, kCoilVertices},
        {"coil without the shield forearm", false, 0, 1, 0, false, kShieldForearmBone, kCoilVertices},
        {"grapple hanging", false, 0, 1, 0, true, kBoneCount, kCoilVertices + 5 * kRopeTubeVertices + kHookVertices},
        {"grapple whirling", false, 0, 200, 0, true, kBoneCount,
         kCoilVertices + 4 * kRopeTubeVertices + 3 * 4 * 7 + kHookVertices},
        {"a rope holds the warrior: coil only", false, 0, 200, 9, true, kBoneCount, kCoilVertices},
    };
    for (const Case& c : cases) {
        SkeletonPose pose = column_pose();
        pose.bone_visible[kSwordForearmBone] = c.sword_forearm ? 1 : 0;
        if (c.hidden_bone < kBoneCount) pose.bone_visible[c.hidden_bone] = 0;
        CombatantState s;
        s.carry_kind = c.shot;
        s.grapple_whirl_u8 = c.whirl;
        s.tethered_rope_id = c.rope;
        MeshBatch b;
        EXPECT_EQ(attachment_vertices(b, pose, s, c.lantern), c.vertices) << c.name;
    }
}

TEST(SkeletonAttachments, BossMarksAndCore) {
    constexpr uint8_t kTalos = 5, kHydra = 6, kLich = 7;
    constexpr size_t kBox = mesh_test::kBoxVerts;
    struct Case {
        const char* name;
        uint8_t kind;
        uint8_t boss_phase;
        bool skull;
        size_t vertices;
        bool core_unlit;  // when a core is drawn, it is the last box
    } const cases[] = {
        {"lich crown and four spikes", kLich, 0, true, 5 * kBox, false},
        {"lich without a skull", kLich, 0, false, 0, false},
        {"lich with a lit core", kLich, 2, true, 6 * kBox, false},
        {"talos kneeling: plug, crest, unlit core", kTalos, 1, true, 3 * kBox, true},
        {"talos standing: plug and crest", kTalos, 0, true, 2 * kBox, false},
        {"hydra core", kHydra, 3, true, kBox, false},
        {"kind 4 has no boss core", 4, 1, true, 0, false},
    };
    for (const Case& c : cases) {
        SkeletonPose pose = column_pose();
        pose.bone_visible[static_cast<int>(BoneId::Skull)] = c.skull ? 1 : 0;
        CombatantState s;
        s.body_kind = c.kind;
        s.boss_phase = c.boss_phase;
        MeshBatch b;
        ASSERT_EQ(attachment_vertices(b, pose, s, false), c.vertices) << c.name;
        if (c.boss_phase == 0 || c.vertices == 0) continue;
        const GpuVertex& core = b.vertices.back();
        EXPECT_EQ(core.col[3], 44.92f) << c.name;
        EXPECT_EQ(mesh_test::normal_of(core) == Vec3{}, c.core_unlit) << c.name;
        EXPECT_EQ(mesh_test::colour_of(core), c.core_unlit ? Vec3(1.0f, 0.84f, 0.22f) : Vec3(0.92f, 0.48f, 0.18f))
            << c.name;
    }
    // The kneeling Talos's ichor plug burns red-orange, the standing one's gold.
    for (uint8_t phase : {0, 1}) {
        CombatantState s;
        s.body_kind = kTalos;
        s.boss_phase = phase;
        MeshBatch b;
        attachment_vertices(b, column_pose(), s, false);
        EXPECT_EQ(mesh_test::colour_of(b.vertices.front()),
                  phase == 1 ? Vec3(1.0f, 0.28f, 0.08f) : Vec3(1.0f, 0.72f, 0.18f));
    }
}

// The sack's upper body tube runs up to its height H in the sack's own frame.
float sack_height(const MeshBatch& b) {
    float top = 0.0f;
    for (size_t v = 3 * 36; v < 3 * 72; ++v) top = std::max(top, b.vertices[v].local_pos[1]);
    return top;
}

TEST(SkeletonAttachments, SackGrowsClosesAndRestoresTheObjectFrame) {
    struct Case {
        float timer_s;
        float scale;
        float height;  // H
        bool glow;     // closed past c = 0.15, else the open mouth
    } const cases[] = {
        {-1.0f, 1.0f, 0.24f, false},         // a negative timer reads as 0
        {0.0f, 2.0f, 0.48f, false},
        {4.5f / 1.18f, 1.0f, 1.38f, true},   // full height at a = 1/1.18, already closing
        {3.15f, 1.0f, 0.24f + 1.14f * 1.18f * 0.7f, false},  // closing, c = 0.133
        {3.2f, 1.0f, 0.24f + 1.14f * 1.18f * (3.2f / 4.5f), true},  // c = 0.151
        {9.0f, 1.0f, 1.38f, true},           // past the channel
    };
    const Transform outer{{9.0f, 0.0f, 0.0f}, Quat{}};
    for (const Case& c : cases) {
        CombatantState s;
        s.phase = kSackPhase;
        s.phase_timer = c.timer_s;
        s.yaw = 0.4f;
        MeshBatch b;
        b.object_frame = outer;
        const size_t n = attachment_vertices(b, column_pose(), s, false, c.scale);
        EXPECT_EQ(n, 3u * (36 + 36 + 36 + 48 + (c.glow ? 24 : 36))) << c.timer_s;
        EXPECT_NEAR(sack_height(b), c.height, 1e-5f) << c.timer_s;
        const GpuVertex& last = b.vertices.back();
        EXPECT_EQ(last.col[3], c.glow ? kGlowMaterial : 8.28f) << c.timer_s;
        EXPECT_EQ(b.object_frame_active, 0);
        EXPECT_EQ(b.object_frame, outer);
    }
}

TEST(SkeletonAttachments, GoldenVertexBytes) {
    SkeletonPose pose = column_pose();
    pose.bone_visible[kSwordForearmBone] = 1;
    CombatantState s;
    s.yaw = 0.7f;
    s.pitch = -0.3f;
    s.phase = kSackPhase;
    s.phase_timer = 2.4f;
    s.carry_kind = kShotChainShot;
    s.body_kind = 5;
    s.boss_phase = 1;
    MeshBatch b;
    b.clock = 1.3f;
    for (uint8_t whirl : {1, 255}) {
        s.grapple_whirl_u8 = whirl;
        attachment_vertices(b, pose, s, true, 1.2f);
    }
    const uint64_t got = mesh_test::vertex_digest(b.vertices);
    EXPECT_EQ(got, 0x7cb19288220f7e3full) << "0x" << std::hex << got;
}

}  // namespace
}  // namespace tw
