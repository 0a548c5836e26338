/*
 * Checks how terrain-shaping operations are stored and how the clear space around them is derived.
 * Each add call either appends an operation to ops or ignores input with too few points; tubes and
 * ramps with a real path also append capsule-like segments to envelope, which
 * is_inside_clearance_envelope consults. The later tests look at the fjord's shared stack built
 * from such operations, then at its named anchor points, which have to agree with the cove
 * constants and with frames sampled from the tunnel spline.
 */
#include "shared/world/terraform.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "shared/world/graveyard_cavern.h"
#include "shared/world/spline.h"
#include "support/same_bits.h"

namespace tw {
namespace {

using procgen::TerraformStack;

TEST(TerraformStack, AddRulesAndStoredFields) {
    TerraformStack s;
    std::vector<Vec3> one{{1, 2, 3}};
    // A tube or ramp needs at least two points. With one point the call leaves both lists
    // untouched instead of storing an operation without length.
    s.add_carve_tube(one, 2, 3, 4);
    s.add_smooth_ramp(std::vector<Vec3>{{1, 2, 3}}, 2, 1, true, 5, 0.5f);
    EXPECT_TRUE(s.ops.empty());
    EXPECT_TRUE(s.envelope.empty());
    // A ledge is less strict: only an empty path is ignored, and a single point is stored as an
    // operation.
    s.add_raise_ledge(std::vector<Vec3>{}, 2, 0.5f, true, 3);
    EXPECT_TRUE(s.ops.empty());

    s.add_raise_ledge(std::vector<Vec3>{{0, 0, 0}}, 2, 0.5f, false, 3);  // one point: op, no segment
    ASSERT_EQ(s.ops.size(), 1u);
    EXPECT_TRUE(s.envelope.empty());
    EXPECT_EQ(s.ops[0].kind, procgen::kTerraformRaiseLedge);
    EXPECT_EQ(s.ops[0].flag, 0);
    // The stored outer radius is wider than the argument: 2 becomes 2.8 for this ledge and 3.2 for
    // the tube below.
    EXPECT_EQ(s.ops[0].outer_radius, 2.8f);
    EXPECT_EQ(s.ops[0].aux[2], 0.5f);

    std::vector<Vec3> path{{0, 0, 0}, {10, 1, 0}, {10, 2, 10}};
    s.add_carve_tube(std::move(path), 2, 4, 3.5f);
    // Shows that the points were taken over, not copied; a caller that moves its path in must not
    // expect to read it afterwards.
    EXPECT_TRUE(path.empty());  // moved into the op
    ASSERT_EQ(s.ops.size(), 2u);
    const procgen::TerraformOp& tube = s.ops[1];
    EXPECT_EQ(tube.kind, procgen::kTerraformCarveTube);
    EXPECT_EQ(tube.flag, 1);
    EXPECT_EQ(tube.outer_radius, 3.2f);
    EXPECT_EQ(tube.aux_scalar, 3.5f);
    EXPECT_EQ(tube.extent[0], 8.0f);
    EXPECT_EQ(tube.aux[0], 1000.0f);
    EXPECT_EQ(tube.points.size(), 3u);
    // Three points make two segments. Each is 0.4 wider than the tube's radius of 2, and the
    // tube's height of 4 carries over to the segment.
    ASSERT_EQ(s.envelope.size(), 2u);
    EXPECT_EQ(s.envelope[0].radius, 2.4f);
    EXPECT_EQ(s.envelope[1].height, 4.0f);

    // Two arguments are out of range here. The extra of -1 would shrink the outer radius to 1, so
    // the lower limit of 2.1 applies, and 3.0 is cut to 1. The ramp's envelope adds 0.3 to the
    // width, not the tube's 0.4.
    s.add_smooth_ramp(std::vector<Vec3>{{0, 0, 0}, {5, 0, 0}}, 2, -1, true, 6, 3.0f);
    EXPECT_EQ(s.ops.back().outer_radius, 2.1f);  // max(w + 0.1, w + extra)
    EXPECT_EQ(s.ops.back().aux[3], 1.0f);        // clamp01(c)
    EXPECT_EQ(s.envelope.back().radius, 2.3f);

    // The arguments 4 and 5 land in extent[0] and extent[2], with extent[1] set to 1. The 0.01 is
    // raised to a minimum of 0.1, so the outer radius cannot reach zero.
    s.add_flatten_box({1, 2, 3}, 4, 5, 0.01f, 7, true, 8);
    const procgen::TerraformOp& box = s.ops.back();
    EXPECT_EQ(box.kind, procgen::kTerraformFlattenBox);
    EXPECT_EQ(box.center, (Vec3{1, 2, 3}));
    EXPECT_EQ(box.extent[0], 4.0f);
    EXPECT_EQ(box.extent[1], 1.0f);
    EXPECT_EQ(box.extent[2], 5.0f);
    EXPECT_EQ(box.outer_radius, 0.1f);
    EXPECT_EQ(box.base, 7.0f);
    EXPECT_EQ(box.height, 8.0f);
    // The total is two segments from the tube and one from the ramp.
    EXPECT_EQ(s.envelope.size(), 3u);  // no segment for the box
}

TEST(FjordStack, OperationsAndEnvelope) {
    const TerraformStack& s = twin_horn_fjord_terraform_stack();
    EXPECT_EQ(&s, &twin_horn_fjord_terraform_stack());
    ASSERT_EQ(s.ops.size(), 5u);
    // Pins the order of the operations as well as their kinds; the indices used below depend on
    // it.
    const uint8_t kinds[] = {1, 3, 2, 0, 4};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(s.ops[i].kind, kinds[i]) << i;
    const size_t tunnel_frames = procgen::forest_spiral_tunnel_spline().frames.size();
    EXPECT_EQ(s.ops[0].points.size(), tunnel_frames);
    // The tunnel's path is its spline frames, so n frames give n - 1 segments. With 205 frames
    // that is 204, then one, one and two more, 208 in all. Index tunnel_frames - 1 is therefore
    // the first segment after the tunnel, and tunnel_frames is the arch.
    ASSERT_EQ(s.envelope.size(), (tunnel_frames - 1) + 1 + 1 + 2);
    EXPECT_EQ(s.envelope[0].radius, 2.55f + 0.4f);
    EXPECT_EQ(s.envelope[tunnel_frames - 1].radius, 2.35f + 0.3f);
    EXPECT_EQ(s.envelope[tunnel_frames - 1].height, 3.2f);
    const procgen::ClearanceSegment& arch = s.envelope[tunnel_frames];
    EXPECT_EQ(arch.radius, 13.5f);
    EXPECT_EQ(arch.a.y, -7.0f);
    EXPECT_EQ(arch.height, 23.5f);
    EXPECT_EQ(s.envelope.back().radius, 2.1f + 0.3f);
    EXPECT_EQ(s.envelope.back().height, 16.5f);
    EXPECT_EQ(s.ops[2].points[0], (Vec3{-122, 0, 34}));
    EXPECT_EQ(s.ops[3].center, (Vec3{-43.5f, 12, 34}));

    struct Case { const char* name; float x, y, z, margin; bool want; };
    const procgen::SplineFrame3D fr = procgen::forest_spiral_tunnel_spline().sample_at_s(30.0f);
    // 3.3 m to the side is outside the tunnel's envelope radius of 2.95 but inside it once a
    // margin of 2 widens it to 4.95. The two tunnel cases below differ in nothing but that margin.
    const Vec3 off = fr.pos + fr.right * 3.3f;
    // The arch segment starts at y = -7 and is 23.5 high, so it tops out at 16.5. That 16.8 is
    // inside and 17 is not shows a vertical slack of at least 0.3 but less than 0.5. The overlook
    // pad is outside because a flatten box adds no segment.
    const Case cases[] = {
        {"1 m above the arch floor line", -104.0f, -6.0f, 40.0f, 0.0f, true},
        {"arch band top, 16.8", -104.0f, 16.8f, 34.0f, 0.0f, true},
        {"above the arch band, 17", -104.0f, 17.0f, 34.0f, 0.0f, false},
        {"below the arch band", -104.0f, -7.7f, 34.0f, 0.0f, false},
        {"3.3 m beside the tunnel, margin 2", off.x, fr.pos.y + 1.0f, off.z, 2.0f, true},
        {"3.3 m beside the tunnel, margin 0", off.x, fr.pos.y + 1.0f, off.z, 0.0f, false},
        {"overlook pad centre", -43.5f, 12.5f, 34.0f, 0.0f, false},
        {"ramp leg", -63.5f, 7.0f, 59.5f, 0.0f, true},
    };
    for (const Case& c : cases) EXPECT_EQ(s.is_inside_clearance_envelope(c.x, c.y, c.z, c.margin), c.want) << c.name;
}

TEST(FjordAnchors, CoveLandmarksAreTheNamedConstants) {
    // The fjord's cove anchors are the cove's named landmarks, so a moved
    // landmark moves the carved clear space with it.
    const TwinHornFjordAnchors a = twin_horn_fjord_anchors();
    EXPECT_EQ(a.cove_overlook, kPiratesCoveOverlookPos);
    EXPECT_EQ(a.grapple_cliff, kGrappleCliffPos);
    EXPECT_EQ(a.cove_wreck, kPiratesCoveWreckPos);
    EXPECT_EQ(a.cove_arch_mouth, kPiratesCoveArchMouthPos);
    // The literals pin where the landmarks stand. The checks above would still pass if a constant
    // and its anchor moved together.
    EXPECT_EQ(kPiratesCoveOverlookPos, (Vec3{-43.5f, 12.0f, 34.0f}));
    EXPECT_EQ(kGrappleCliffPos, (Vec3{-68.0f, 6.0f, 59.5f}));
    EXPECT_EQ(kPiratesCoveWreckPos, (Vec3{-82.0f, 0.8f, 52.6f}));
    EXPECT_EQ(kPiratesCoveArchMouthPos, (Vec3{-118.0f, 0.0f, 34.0f}));
}

TEST(FjordAnchors, StableAndOnTheTunnel) {
    const TwinHornFjordAnchors a = twin_horn_fjord_anchors();
    const TwinHornFjordAnchors b = twin_horn_fjord_anchors();
    // The chain below names the eleven anchors one by one, so a twelfth would go uncompared if the
    // size were not checked here.
    static_assert(sizeof(TwinHornFjordAnchors) == 11 * sizeof(Vec3), "compare the new anchor below");
    EXPECT_TRUE(testing::FieldBits{}
                    .field("boulder_cradle", a.boulder_cradle, b.boulder_cradle)
                    .field("boulder_latch", a.boulder_latch, b.boulder_latch)
                    .field("boulder_alcove", a.boulder_alcove, b.boulder_alcove)
                    .field("cove_overlook", a.cove_overlook, b.cove_overlook)
                    .field("grapple_cliff", a.grapple_cliff, b.grapple_cliff)
                    .field("cove_wreck", a.cove_wreck, b.cove_wreck)
                    .field("cove_shore_point", a.cove_shore_point, b.cove_shore_point)
                    .field("cove_arch_mouth", a.cove_arch_mouth, b.cove_arch_mouth)
                    .field("tarn_center", a.tarn_center, b.tarn_center)
                    .field("refuge_point", a.refuge_point, b.refuge_point)
                    .field("mid_hill_point", a.mid_hill_point, b.mid_hill_point));
    const procgen::CatmullRomSpline3D& t = procgen::forest_spiral_tunnel_spline();
    // These anchors are tunnel frames sampled at set arc lengths, 58, 15 and 70.5, so a change to
    // the curve moves them. The comparisons are exact, which requires the anchors to come from the
    // same sampling and arithmetic.
    EXPECT_EQ(a.boulder_latch, t.sample_at_s(58.0f).pos);
    EXPECT_EQ(a.boulder_cradle, t.sample_at_s(15.0f).pos + Vec3(0, 4.15f, 0));
    const procgen::SplineFrame3D al = t.sample_at_s(70.5f);
    EXPECT_EQ(a.boulder_alcove, al.pos - al.right * 2.75f);
    Vec3 side{};
    // The function returns the alcove position and also writes the frame's right vector to side.
    // The alcove is 2.75 m from the tunnel line, against that vector.
    EXPECT_EQ(procgen::spiral_boulder_alcove_world_pos(&side), a.boulder_alcove);
    EXPECT_EQ(side, al.right);
    EXPECT_EQ(a.tarn_center, Vec3(-78, 35, 16));
    EXPECT_EQ(a.cove_arch_mouth, Vec3(-118, 0, 34));
    EXPECT_EQ(a.mid_hill_point, Vec3(3.5f, 9.5f, 17.5f));
}

}  // namespace
}  // namespace tw
