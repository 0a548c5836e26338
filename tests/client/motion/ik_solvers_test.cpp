#include "client/motion/ik_solvers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "client/motion/morphology_presets.h"

namespace motion {
namespace {

Vec3 bone_dir(const Quat& q, float rest_y) { return rotate(q, vec3(0, rest_y, 0)); }

void expect_near(const Vec3& a, const Vec3& b, float tol, const char* what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

TEST(TwoBoneIk, ReachableTargetsAreMetWithTheKneeTowardsThePole) {
    struct Case { const char* name; Vec3 root, target, pole; float a, b; };
    const Case cases[] = {
        {"straight down, knee forward", vec3(0, 1, 0), vec3(0, 0.3f, 0), vec3(0, 0, -1), 0.43f, 0.42f},
        {"diagonal", vec3(1, 2, 3), vec3(1.3f, 1.5f, 3.2f), vec3(0, 1, 0), 0.4f, 0.5f},
        {"unequal and close", vec3(0, 0, 0), vec3(0.1f, -0.15f, 0), vec3(0, 0, 1), 0.3f, 0.2f},
    };
    for (const Case& c : cases) {
        const TwoBoneIkResult r = solve_two_bone_ik(c.root, c.target, c.pole, c.a, c.b);
        EXPECT_FALSE(r.out_of_reach) << c.name;
        expect_near(r.end, c.target, 1e-5f, c.name);
        EXPECT_EQ(r.upper.position, c.root) << c.name;
        EXPECT_NEAR(length(r.lower.position - c.root), c.a, 1e-5f) << c.name;
        // Each rotation takes the rest axis (0, -1, 0) onto its bone.
        expect_near(bone_dir(r.upper.rotation, -1) * c.a + c.root, r.lower.position, 1e-5f, c.name);
        expect_near(bone_dir(r.lower.rotation, -1) * c.b + r.lower.position, r.end, 1e-5f, c.name);
        // The knee sits on the pole's side of the root-target line.
        const Vec3 e = normalize_or(c.target - c.root, vec3(0, -1, 0));
        const Vec3 off = (r.lower.position - c.root) - e * dot(e, r.lower.position - c.root);
        EXPECT_GT(dot(off, c.pole), 0.0f) << c.name;
    }
}

TEST(TwoBoneIk, OutOfReachRootTargetAndDegeneratePoles) {
    const TwoBoneIkResult far = solve_two_bone_ik(vec3(0, 0, 0), vec3(0, -3, 0), vec3(0, 0, 1), 0.43f, 0.42f);
    EXPECT_TRUE(far.out_of_reach);
    EXPECT_FLOAT_EQ(far.target_distance, 3.0f);
    EXPECT_NEAR(far.end.y, -(0.85f - 0.0001f), 1e-6f);
    EXPECT_LT(std::fabs(far.lower.position.z), 0.01f);  // barely bent

    // Target at the root with a zero pole: direction down, shortest reach, bend towards +z.
    const TwoBoneIkResult here = solve_two_bone_ik(vec3(0, 0, 0), vec3(0, 0, 0), vec3(0, 0, 0), 0.43f, 0.42f);
    EXPECT_NEAR(here.end.y, -(0.01f + 0.0001f), 1e-6f);
    EXPECT_GT(here.lower.position.z, 0.05f);
    EXPECT_EQ(here.target_distance, 0.0f);

    // Lengths 0 count as 0.01.
    const TwoBoneIkResult tiny = solve_two_bone_ik(vec3(0, 0, 0), vec3(0, -1, 0), vec3(0, 0, 1), 0.0f, -1.0f);
    EXPECT_TRUE(tiny.out_of_reach);
    EXPECT_NEAR(tiny.end.y, -0.0199f, 1e-6f);

    // A pole along the line falls back to e x (1, 0, 0): down x X = (0, 0, 1).
    const TwoBoneIkResult along = solve_two_bone_ik(vec3(0, 0, 0), vec3(0, -0.6f, 0), vec3(0, -5, 0), 0.43f, 0.42f);
    EXPECT_GT(along.lower.position.z, 0.1f);
    EXPECT_NEAR(along.lower.position.x, 0.0f, 1e-6f);
}

TEST(HydrostatFabrik, StretchReachAndVolume) {
    const MorphologyDesc trunk = make_hydrostat_morphology(8, 1.0f);  // 8 bones of 0.125
    Pose poses[kMaxBones];
    float radii[kMaxBones];
    const Vec3 root = vec3(0, 0, 0);
    // Far beyond 1.18 of the chain: straight at the target, every bone 1.18 long, thinner.
    solve_hydrostat_fabrik(trunk, root, vec3(0, 5, 0), 3, poses, radii);
    for (int k = 0; k < 8; ++k) {
        expect_near(rotate(poses[k].rotation, vec3(0, 1, 0)), vec3(0, 1, 0), 1e-5f, "points at target");
        EXPECT_NEAR(poses[k].position.y, 0.125f * 1.18f * k, 1e-5f);
        EXPECT_NEAR(radii[k], trunk.bones[k].radius * std::sqrt(1.0f / 1.18f), 1e-6f);
    }
    // Sideways, the chain bends round towards the far target and is clamped to 1.18 of its length.
    solve_hydrostat_fabrik(trunk, root, vec3(5, 0, 0), 6, poses, radii);
    EXPECT_GT(rotate(poses[7].rotation, vec3(0, 1, 0)).x, 0.9f);
    // Reachable target: the end of the chain lands on it.
    solve_hydrostat_fabrik(trunk, root, vec3(0.4f, 0.6f, 0.1f), 6, poses, radii);
    const Vec3 tip = poses[7].position + rotate(poses[7].rotation, vec3(0, 1, 0)) * (length(vec3(0.4f, 0.6f, 0.1f)) / 8.0f);
    expect_near(tip, vec3(0.4f, 0.6f, 0.1f), 0.02f, "tip");
    // Short spans: only that many poses and radii are written.
    Pose few[3];
    float two[2] = {-1, -1};
    Pose sentinel[kMaxBones];
    sentinel[3].position = vec3(9, 9, 9);
    solve_hydrostat_fabrik(trunk, root, vec3(0, 0.9f, 0), 0, std::span<Pose>(few, 3), std::span<float>(two, 2));
    EXPECT_GT(two[1], 0.0f);
    solve_hydrostat_fabrik(trunk, root, vec3(0, 0.9f, 0), 0, std::span<Pose>(sentinel, 3), std::span<float>());
    EXPECT_EQ(sentinel[3].position.x, 9.0f);
}

TEST(HydrostatFabrik, IterationCountClampsAndTargetAtRoot) {
    const MorphologyDesc trunk = make_hydrostat_morphology(6, 1.0f);
    Pose a[kMaxBones], b[kMaxBones];
    float r[kMaxBones];
    const Vec3 target = vec3(0.5f, 0.3f, -0.2f);
    solve_hydrostat_fabrik(trunk, vec3(0, 0, 0), target, 0, a, r);
    solve_hydrostat_fabrik(trunk, vec3(0, 0, 0), target, 1, b, r);
    EXPECT_EQ(std::memcmp(a, b, sizeof(Pose) * 6), 0);
    solve_hydrostat_fabrik(trunk, vec3(0, 0, 0), target, 200, a, r);
    solve_hydrostat_fabrik(trunk, vec3(0, 0, 0), target, 6, b, r);
    EXPECT_EQ(std::memcmp(a, b, sizeof(Pose) * 6), 0);
    // At the root: stretch 0.82, the chain folds back on itself.
    solve_hydrostat_fabrik(trunk, vec3(0, 0, 0), vec3(0, 0, 0), 6, a, r);
    for (int k = 0; k < 6; ++k) EXPECT_GT(r[k], trunk.bones[k].radius) << k;  // compressed: thicker
}

}  // namespace
}  // namespace motion
