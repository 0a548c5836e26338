/*
 * Checks the cavern's height landmarks, the projection onto its two-legged throat, the cove
 * footprint, and the anchors of the spiral tunnel and the reef wreck. Anchor positions are rebuilt
 * from the spline frames or the wreck's angles and compared with what the library returns, so
 * moving a spline or an anchor must move its dependants too.
 */
#include "shared/world/graveyard_cavern.h"

#include <cmath>

#include <gtest/gtest.h>

namespace tw {
namespace {

TEST(GraveyardCavern, HeightLandmarks) {
    EXPECT_EQ(sample_sub_graveyard_cavern_vertex_y(-200.0f, 200.0f), 16.0f);  // solid rock
    EXPECT_NEAR(sample_sub_graveyard_cavern_vertex_y(-76.5f, 13.5f), -1.45f, 1e-5f);  // spring pool centre
}

// The throat leaves its mouth along -z for 6 m (leg A) and then bends towards +x (leg B). A
// successful projection returns the distance along both legs, the distance from the centre line
// and the remaining offset.
TEST(GraveyardCavern, ThroatProjection) {
    const Vec3 o{-58.0f, 1.0f, 10.0f};
    float along = -1.0f, across = -1.0f;
    Vec3 off{9, 9, 9};
    for (float x : {-70.0f, -58.0f, -50.0f}) {
        // At x = -58 the point is 2 m down leg A and exactly on its line in plan, so the 5 m of
        // height alone must reject it.
        EXPECT_FALSE(project_dogleg_throat(o, {x, o.y + 5.0f, 8.0f}, along, across, &off, 0.0f));
    }
    ASSERT_TRUE(project_dogleg_throat(o, o + Vec3{0, 0, -3}, along, across, &off, 0.0f));
    EXPECT_EQ(along, 3.0f);
    EXPECT_EQ(across, 0.0f);
    EXPECT_EQ(off, (Vec3{0, 0, 0}));
    // Down leg B: along counts leg A's 6 m.
    const Vec3 onb = o + Vec3{4.0f * 0.58103514f, 0.5f, -6.0f - 4.0f * 0.8138785f};
    ASSERT_TRUE(project_dogleg_throat(o, onb, along, across, &off, 0.0f));
    EXPECT_NEAR(along, 10.0f, 1e-4f);
    EXPECT_NEAR(across, 0.0f, 1e-4f);
    EXPECT_NEAR(off.y, 0.5f, 1e-6f);
    // Behind the mouth and beyond the bent leg.
    EXPECT_FALSE(project_dogleg_throat(o, o + Vec3{0, 0, 0.8f}, along, across, nullptr, 0.0f));
    // Measured from the bend, this point is about 13.4 m along leg B and 1.5 m to its side, so its
    // length rules it out. Passing nullptr for the offset is allowed.
    EXPECT_FALSE(project_dogleg_throat(o, o + Vec3{9.0f, 0, -6.0f - 10.0f}, along, across, nullptr, 0.0f));
}

TEST(GraveyardCavern, CoveFootprintAndSpiralLandmarks) {
    EXPECT_TRUE(is_in_pirates_cove_footprint(-100.0f, 30.0f, 0.0f));
    EXPECT_FALSE(is_in_pirates_cove_footprint(100.0f, -100.0f, 0.0f));
    EXPECT_TRUE(is_in_pirates_cove_footprint(-58.0f, 6.0f, 0.0f));  // in the throat below the box
    const procgen::SplineFrame3D f15 = procgen::forest_spiral_tunnel_spline().sample_at_s(15.0f);
    EXPECT_EQ(procgen::spiral_boulder_cradle_world_pos(), f15.pos + Vec3(0, 4.15f, 0));
    EXPECT_EQ(kForestBoulderChutePos, procgen::spiral_boulder_cradle_world_pos());
    const procgen::SplineFrame3D f70 = procgen::forest_spiral_tunnel_spline().sample_at_s(70.5f);
    Vec3 side{};
    // The alcove lies 2.75 m to the left of the frame, yet the side vector handed back points
    // right, from the alcove towards the tunnel.
    EXPECT_EQ(procgen::spiral_boulder_alcove_world_pos(&side), f70.pos - f70.right * 2.75f);
    EXPECT_EQ(side, f70.right);
    EXPECT_TRUE(is_in_pirates_cove_footprint(f70.pos.x - f70.right.x * 2.75f, f70.pos.z - f70.right.z * 2.75f, 0.0f));
}

TEST(ReefWreck, YardarmEnds) {
    const VivudorReefWreckAnchors& a = kVivudorReefWreck;
    Vec3 ea, eb;
    vivudor_reef_wreck_yardarm_world(ea, eb, a);
    // A rigid transform keeps lengths, so the expected span of about 11.6 m (9.77 across, 6.26 in
    // height) holds wherever the wreck is anchored.
    EXPECT_NEAR(length(ea - eb), hypot_f(2.0f * 4.883026f, 7.5298662f - 1.2701342f), 1e-3f);
}

// The wreck's frame: at its anchor, turned by yaw, then pitch, then roll, as a ship's body is.
TEST(ReefWreck, TransformIsItsAnchorTurnedYawPitchRoll) {
    const VivudorReefWreckAnchors& a = kVivudorReefWreck;
    const Transform t = vivudor_reef_wreck_transform(a);
    EXPECT_EQ(t.pos, a.pos);
    const Quat qy = Quat::from_axis_angle({0.0f, 1.0f, 0.0f}, a.yaw);
    const Quat qp = Quat::from_axis_angle({1.0f, 0.0f, 0.0f}, a.pitch);
    const Quat qr = Quat::from_axis_angle({0.0f, 0.0f, 1.0f}, a.roll);
    const Vec3 p{1.35f, 19.22f, -3.05f};
    // The innermost rotation acts on the point first, so roll is applied before pitch and yaw.
    // Swapping the nesting gives a different frame once more than one angle is nonzero.
    const Vec3 want = a.pos + qy.rotate(qp.rotate(qr.rotate(p)));
    EXPECT_NEAR(length(t.transform_point(p) - want), 0.0f, 1e-4f);
}

}  // namespace
}  // namespace tw
