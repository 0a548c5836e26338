// The camera rig, its collision easing and the matrices.
#include "client/world/camera_matrices.h"
#include "client/world/client_camera.h"
#include "shared/world/home_island.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tw {
namespace {

TEST(ClientCamera, HelmAndFootOffsets) {
    struct Row {
        float helm;
        bool mounted;
        float back, up, ahead;
    };
    const Row rows[] = {{1.0f, false, 9.2f, 5.4f, 12.0f}, {0.0f, false, 3.35f, 0.45f, 2.0f}, {0.0f, true, 4.4f, 0.79f, 2.0f}};
    for (const Row& r : rows) {
        ThirdPersonInputs in;
        in.position = {3, 10, -4};
        in.helm = r.helm;
        in.mounted = r.mounted;
        Vec3 pivot, eye, target;
        third_person_rig(in, pivot, eye, target);  // yaw 0, pitch 0: forward is -z
        EXPECT_NEAR(eye.z - pivot.z, r.back, 1e-4f) << r.helm;
        EXPECT_NEAR(eye.y - pivot.y, r.up, 1e-4f) << r.helm;
        EXPECT_NEAR(pivot.z - target.z, r.ahead, 1e-4f) << r.helm;
        EXPECT_NEAR(target.y - pivot.y, 2.15f * r.helm, 1e-4f);
    }
}

TEST(ClientCamera, AWallPullsInFastAndLetsOutSlowlyNeverCloserThanTheMinimum) {
    ClientCameraState st;
    st.boxes_valid = true;  // a fixed wall 1 m behind the pivot, nothing else
    st.boxes_arena = ArenaId::EmptyCryptCell;
    ArenaBox wall;
    wall.center = {0, 1.5f, 1.2f + 0.24f};
    wall.half_extents = {5, 5, 0.2f};
    st.boxes = {wall};
    ThirdPersonInputs in;
    in.arena = ArenaId::EmptyCryptCell;  // level ground at the origin
    in.position = {0, 0, 0};
    in.dt = 0.01f;
    st.distance = kCameraDistanceFoot_m;
    const float start = st.distance;
    third_person_camera(st, in);
    const float pulled = start - st.distance;
    // 28 /s over 0.01 s: 28 % of the way in.
    EXPECT_GT(pulled, 0.2f * (start - 1.0f));
    st.boxes.clear();
    const float before = st.distance;
    third_person_camera(st, in);
    const float let_out = st.distance - before;
    const float full = std::sqrt(kCameraDistanceFoot_m * kCameraDistanceFoot_m + kCameraRiseFoot_m * kCameraRiseFoot_m);
    EXPECT_NEAR(let_out / (full - before), 0.07f, 1e-3f);
    // A wall 0.3 m behind the pivot: never nearer than 0.55 m.
    wall.center = {0, 1.5f, 0.3f + 0.24f + 0.2f};
    st.boxes = {wall};
    for (int i = 0; i < 200; ++i) third_person_camera(st, in);
    EXPECT_NEAR(st.distance, kCameraMinDistance_m, 1e-3f);
}

// In a generated level the camera's floor is the level's own floor, not the
// arena's open ground below it: looking up from a raised slab, the eye is
// pulled in along its ray before it would sink through the slab, and stays
// above it.
TEST(ClientCamera, TheLevelsFloorPullsTheEyeIn) {
    ProcgenLayout level;
    ProcgenVolume slab;
    slab.center = {0.0f, 1.9f, 0.0f};
    slab.half_extents = {20.0f, 0.1f, 20.0f};  // thin: no collision box, a floor only
    slab.walkable = 1;
    level.volumes = {slab};
    ThirdPersonInputs in;
    in.arena = ArenaId::DungeonEarth;
    in.position = {0.0f, 2.0f, 0.0f};  // standing on the slab
    in.camera_pitch = 1.0f;             // looking up: the desired eye is below the slab's top
    in.swimming = true;                 // no floor at the warrior's feet, only the ground's
    in.dt = 1.0f;
    Vec3 pivot, e0, t1;
    third_person_rig(in, pivot, e0, t1);
    ASSERT_LT(e0.y, 2.0f);
    in.layout = &level;
    ClientCameraState st;
    CameraPose pose;
    for (int i = 0; i < 20; ++i) pose = third_person_camera(st, in);
    EXPECT_LT(st.distance, 0.6f * length(e0 - pivot));
    EXPECT_GE(pose.eye.y, 2.0f + kCameraFloorClearance_m - 1e-4f);
}

TEST(CameraMatrices, FieldOfViewAndFarDistance) {
    EXPECT_FLOAT_EQ(vertical_fov_deg(70.0f), 55.0f);
    EXPECT_FLOAT_EQ(vertical_fov_deg(150.0f), 92.0f);
    EXPECT_NEAR(vertical_fov_deg(104.0f), 70.72f, 1e-4f);
    EXPECT_FLOAT_EQ(vertical_fov_deg(NAN), 55.0f);
    EXPECT_FLOAT_EQ(camera_far_distance(ArenaId::EmptyCryptCell, false, 0, false), 90.0f);
    EXPECT_FLOAT_EQ(camera_far_distance(ArenaId::EmptyCryptCell, false, 0, true), 260.0f);
    EXPECT_FLOAT_EQ(camera_far_distance(ArenaId::GraveyardHub, false, 0, true), 6500.0f);
    EXPECT_FLOAT_EQ(camera_far_distance(ArenaId::DungeonEarth, true, kLayoutKarstCavern, false), 175.0f);
    EXPECT_FLOAT_EQ(camera_far_distance(ArenaId::WhaleBelly, true, kLayoutWhaleBelly, false), 175.0f);
}

// The account panel pulls the camera toward its stage view by the
// smoothstep of its blend: half way at blend 0.5, all the way at 1, not at
// all at 0.001 or with the tome open.
TEST(CameraMatrices, TheAccountPanelPullsTheCameraToItsStage) {
    const Vec3 e0{10.0f, 4.0f, 20.0f}, t0{10.0f, 3.0f, 15.0f};
    struct Row {
        float blend;
        bool tome;
        float share;
    };
    for (const Row& r : {Row{0.5f, false, 0.5f}, Row{1.0f, false, 1.0f}, Row{0.25f, false, 0.15625f},
                         Row{0.001f, false, 0.0f}, Row{1.0f, true, 0.0f}, Row{NAN, false, 0.0f}}) {
        Vec3 e = e0, t = t0;
        apply_account_panel_pull(e, t, r.blend, r.tome, ArenaId::PersonalCrypt);
        const Vec3 want_e = e0 + (kAccountPanelEye - e0) * r.share, want_t = t0 + (kAccountPanelTarget - t0) * r.share;
        EXPECT_NEAR(e.x, want_e.x, 1e-4f) << r.blend;
        EXPECT_NEAR(e.y, want_e.y, 1e-4f) << r.blend;
        EXPECT_NEAR(e.z, want_e.z, 1e-4f) << r.blend;
        EXPECT_NEAR(t.y, want_t.y, 1e-4f) << r.blend;
        EXPECT_NEAR(t.z, want_t.z, 1e-4f) << r.blend;
    }
}

// In the hub the stage view stands on the hilltop's ground, not inside the
// hill: both points keep their heights above the ground there.
TEST(CameraMatrices, TheAccountPanelsStageViewStandsOnTheHubsGround) {
    Vec3 e, t;
    account_panel_stage_view(ArenaId::GraveyardHub, e, t);
    const float ground_eye = sample_starter_island_height(e.x, e.z);
    const float ground_target = sample_starter_island_height(t.x, t.z);
    EXPECT_GT(ground_target, 5.0f) << "the hub's hilltop stands there";
    EXPECT_NEAR(t.y - ground_target, kAccountPanelTarget.y, 1e-3f);
    EXPECT_GT(e.y - ground_eye, 1.0f) << "the eye stands above the ground it looks over";
    EXPECT_EQ(e.x, kAccountPanelEye.x);
    EXPECT_EQ(e.z, kAccountPanelEye.z);
    // Elsewhere the view is the one given, over a floor at 0.
    account_panel_stage_view(ArenaId::PersonalCrypt, e, t);
    EXPECT_EQ(e, kAccountPanelEye);
    EXPECT_EQ(t, kAccountPanelTarget);
    Vec3 pe{10.0f, 4.0f, 20.0f}, pt{10.0f, 3.0f, 15.0f};
    apply_account_panel_pull(pe, pt, 1.0f, false, ArenaId::GraveyardHub);
    EXPECT_NEAR(pe.y, kAccountPanelEye.y + ground_target, 1e-3f) << "the pull ends on the raised view";
}

TEST(CameraMatrices, DepthConventionsAndTheBillboardBasis) {
    const float n = 0.1f, f = 6500.0f;
    const Mat4 gl = camera_projection(1.0f, 16.0f / 9.0f, n, f, false);
    const Mat4 zo = camera_projection(1.0f, 16.0f / 9.0f, n, f, true);
    EXPECT_FLOAT_EQ(gl[10], (n + f) / (n - f));
    EXPECT_FLOAT_EQ(gl[14], 2 * n * f / (n - f));
    EXPECT_FLOAT_EQ(zo[10], f / (n - f));
    EXPECT_FLOAT_EQ(zo[14], n * f / (n - f));
    EXPECT_FLOAT_EQ(gl[11], -1.0f);
    // A point on the near plane lands at clip depth -1 (GL) and 0 (0..1).
    const auto ndc_z = [&](const Mat4& p) {
        const auto c = transform_point(p, {0, 0, -n});
        return c[2] / c[3];
    };
    EXPECT_NEAR(ndc_z(gl), -1.0f, 1e-4f);
    EXPECT_NEAR(ndc_z(zo), 0.0f, 1e-4f);
    const CameraMatrices m = build_camera_matrices({0, 2, 5}, {0, 2, 0}, 104.0f, 1280, 720, 6500.0f, false, false);
    EXPECT_FLOAT_EQ(m.near_plane, 0.1f);
    EXPECT_NEAR(m.billboard_right.x, 1.0f, 1e-5f);
    EXPECT_NEAR(m.billboard_up.y, 1.0f, 1e-5f);
    Vec3 r, u;
    billboard_basis({0, 5, 0}, {0, 0, 0}, r, u);  // straight down: the fallback right
    EXPECT_EQ(r, (Vec3{1, 0, 0}));
    EXPECT_FLOAT_EQ(build_camera_matrices({}, {0, 0, -1}, 104, 10, 10, 90, false, false).near_plane, 0.07f);
}

}  // namespace
}  // namespace tw
