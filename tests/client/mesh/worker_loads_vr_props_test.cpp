// Worker loads, the VR forearm gauge's boxes and the VR sea-chart scroll.
#include <gtest/gtest.h>

#include "client/mesh/batch/mesh_batch.h"
#include "tests/client/mesh/mesh_test_support.h"

namespace tw {
namespace {

using mesh_test::kBoxVertices;
using mesh_test::normal_of;
using mesh_test::pos_of;

SkeletonPose posed(bool ribcage, bool forearm) {
    SkeletonPose p;
    p.bone_visible[static_cast<int>(BoneId::Spine)] = ribcage ? 1 : 0;
    p.bones[static_cast<int>(BoneId::Spine)] = Transform{{0, 1.3f, 0}, Quat{}};
    p.bone_visible[static_cast<int>(BoneId::LowerArmL)] = forearm ? 1 : 0;
    p.bones[static_cast<int>(BoneId::LowerArmL)] = Transform{{-0.3f, 1.0f, 0}, Quat{}};
    return p;
}

size_t glowing(const MeshBatch& b) {
    size_t n = 0;
    for (const GpuVertex& v : b.vertices) n += length_sq(normal_of(v)) == 0.0f && v.col[3] == kGlowMaterial;
    return n;
}

TEST(WorkerLoads, KindsAmountsAndRefusals) {
    struct Case { const char* name; uint8_t kind, amount; CombatPhase phase; bool drawn; };
    const Case cases[] = {
        {"timber", 1, 3, CombatPhase::Ready, true},   {"cut stone", 2, 1, CombatPhase::Ready, true},
        {"ore", 3, 1, CombatPhase::Ready, true},      {"water", 4, 1, CombatPhase::Ready, true},
        {"nothing", 0, 1, CombatPhase::Ready, false}, {"amount 0", 1, 0, CombatPhase::Ready, false},
        {"kind 5", 5, 1, CombatPhase::Ready, false},  {"shattered", 1, 1, CombatPhase::Shattered, false},
    };
    for (const Case& c : cases) {
        CombatantState s;
        s.phase = c.phase;
        MeshBatch b;
        b.add_rts_worker_carried_prop(posed(true, true), s, c.kind, c.amount, 0.0f);
        EXPECT_EQ(!b.vertices.empty(), c.drawn) << c.name;
    }
}

// A bucket held in the hand while the forearm holds, on the back once it is
// severed; the timber on the ribcage, else at 1.15 x scale over the feet.
TEST(WorkerLoads, WhereTheLoadHangs) {
    const auto centre = [](const SkeletonPose& pose, uint8_t kind, float scale) {
        CombatantState s;
        s.pose_rate = scale;
        MeshBatch b;
        b.add_rts_worker_carried_prop(pose, s, kind, 1, 0.0f);
        Vec3 sum{};
        float low = 1e9f;
        for (const GpuVertex& v : b.vertices) sum = sum + pos_of(v), low = std::min(low, v.pos[1]);
        const Vec3 mean = sum / static_cast<float>(b.vertices.size());
        return Vec3{mean.x, low, mean.z};  // the bottom, and the middle across
    };
    // Entity 0 at time 0: no slosh, the bucket hangs upright 0.14 below its frame.
    const Vec3 hand = centre(posed(true, true), 4, 1.0f);
    EXPECT_NEAR(hand.y, 1.0f - 0.22f - 0.14f, 1e-4f);
    EXPECT_NEAR(hand.x, -0.3f, 1e-3f);
    EXPECT_NEAR(hand.z, -0.1f, 1e-3f);
    const Vec3 back = centre(posed(true, false), 4, 1.0f);
    EXPECT_NEAR(back.y, 1.3f - 0.14f - 0.14f, 1e-4f);
    EXPECT_NEAR(back.x, -0.26f, 1e-3f);
    EXPECT_NEAR(back.z, -0.18f, 1e-3f);
    // No ribcage: the carrying frame sits 1.15 a over the feet (scale 3 held to 2.5).
    const Vec3 timber = centre(posed(false, false), 1, 3.0f);
    // (The log is tilted, so its lowest point lies a little below its radius.)
    EXPECT_GT(timber.y, 2.9f);
    EXPECT_LT(timber.y, (1.15f + 0.26f - 0.095f) * 2.5f);
}

TEST(VrForearmPlate, BarsShownAndBudget) {
    struct Case { const char* name; float hp, ward, stamina; size_t bars; };
    const Case cases[] = {
        {"all three", 50, 10, 50, 3},
        {"health 0 hides its bar", 0, 10, 50, 2},
        {"ward 0.4 (0.008) hides its bar", 50, 0.4f, 50, 2},
        {"ward 0.6 (0.012) shows", 50, 0.6f, 50, 3},
    };
    for (const Case& c : cases) {
        CombatantState s;
        s.hp = c.hp;
        s.ward_points = c.ward;
        s.stamina = c.stamina;
        MeshBatch b;
        b.vertex_budget = 100000;
        b.add_vr_ulna_hud(posed(true, true), s, 100, {0, 1.6f, 0.5f});
        EXPECT_EQ(glowing(b), c.bars * kBoxVertices) << c.name;
        // Plate, backing, two grooves, the bars and three ridges.
        EXPECT_EQ(b.vertices.size(), (4 + c.bars + 3) * kBoxVertices) << c.name;
    }
    CombatantState s;
    MeshBatch full;
    full.vertex_budget = 359;
    full.add_vr_ulna_hud(posed(true, true), s, 100, {0, 1.6f, 0.5f});
    EXPECT_TRUE(full.vertices.empty());
    full.vertex_budget = 360;
    full.add_vr_ulna_hud(posed(true, true), s, 100, {0, 1.6f, 0.5f});
    EXPECT_FALSE(full.vertices.empty());
    MeshBatch severed;
    severed.vertex_budget = 100000;
    severed.add_vr_ulna_hud(posed(true, false), s, 100, {0, 1.6f, 0.5f});
    EXPECT_TRUE(severed.vertices.empty());
}

// The marker: the pinned target scaled by 0.00018 and held to the sheet's
// corner, else the fixed point; two crossed glowing bars.
TEST(VrSeaChartScroll, MarkerAndBudget) {
    const auto marker = [](int32_t a, int32_t b, bool pinned) {
        MeshBatch batch;
        batch.vertex_budget = 100000;
        batch.add_vr_seachart_scroll(Transform{}, a, b, pinned, 0.0f);
        const Transform sheet = Transform{{0.04f, 0.08f, -0.1f}, Quat{-0.2821f, -0.1310f, 0.0232f, 0.9501f}};
        Vec3 sum{};
        size_t n = 0;
        for (const GpuVertex& v : batch.vertices)
            if (length_sq(normal_of(v)) == 0.0f) sum = sum + pos_of(v), ++n;
        EXPECT_EQ(n, 2 * kBoxVertices);
        return sheet.inverse().transform_point(sum / static_cast<float>(n));
    };
    struct Case { int32_t a, b; bool pinned; float x, y; };
    for (const Case& c : {Case{1000, -1000, true, 0.075f, -0.052f}, Case{100, 50, true, 0.018f, 0.009f},
                          Case{100, 50, false, 0.038f, 0.022f}}) {
        const Vec3 m = marker(c.a, c.b, c.pinned);
        EXPECT_NEAR(m.x, c.x, 2e-4f) << c.a;
        EXPECT_NEAR(m.y, c.y, 2e-4f) << c.a;
    }
    MeshBatch tight;
    tight.vertex_budget = 479;
    tight.add_vr_seachart_scroll(Transform{}, 0, 0, false, 0.0f);
    EXPECT_TRUE(tight.vertices.empty());
}

TEST(WorkerLoads, GoldenDigest) {
    MeshBatch b;
    b.vertex_budget = 100000;
    CombatantState s;
    s.entity_id = 17;
    s.yaw = 0.4f;
    const SkeletonPose pose = posed(true, true);
    for (uint8_t kind = 1; kind <= 4; ++kind) b.add_rts_worker_carried_prop(pose, s, kind, 1, 2.5f);
    b.add_vr_ulna_hud(pose, s, 100, {0.3f, 1.7f, 0.6f});
    b.add_vr_seachart_scroll(mesh_test::test_frame(), 120, -40, true, 1.25f);
    EXPECT_EQ(mesh_test::vertex_digest(b.vertices), 0x33c79fcac3ba1997ull) << std::hex << mesh_test::vertex_digest(b.vertices);
}

}  // namespace
}  // namespace tw
