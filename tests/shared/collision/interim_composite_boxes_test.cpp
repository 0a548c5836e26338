/*
 * Checks the collision boxes built for dogleg throats and placed props, and the repeatability of
 * cave prop scattering. The emitters append to a vector the caller owns, so box order and running
 * indices are part of what is checked.
 */
#include "shared/collision/interim_composite_boxes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tw {
namespace {

TEST(InterimThroat, BoxCountsAndOrder) {
    std::vector<ArenaBox> none, all;
    append_dogleg_throat_boxes(none, Vec3{}, Vec3{1, 1, 1}, false, false, false);
    EXPECT_EQ(none.size(), 6u);
    // The three flags add four boxes to the six that come without them. Positions are relative to
    // the first vector: the cap at (1, 3.9, 3.35) is (1, 2, 3) plus (0, 1.9, 0.35).
    append_dogleg_throat_boxes(all, Vec3{1, 2, 3}, Vec3{1, 1, 1}, true, true, true);
    ASSERT_EQ(all.size(), 10u);
    EXPECT_EQ(all[3].is_floor, 1);
    EXPECT_EQ(all[7].is_floor, 1);
    EXPECT_EQ(all[8].center, (Vec3{1, 3.9f, 3.35f}));  // the mouth cap
    EXPECT_EQ(all[9].rotation, (Quat{0, -0.3050586f, 0, 0.9523336f}));
    // The leg rotation turns local -z onto the second leg's direction.
    const Vec3 d = all[4].rotation.rotate(Vec3{0, 0, -1});
    // Box 4 has the same turn as the quaternion expected of box 9: 2 * 0.3050586 * 0.9523336 =
    // 0.581035.
    EXPECT_NEAR(d.x, 0.581035f, 1e-5);
    EXPECT_NEAR(d.z, -0.813878f, 1e-5);
}

TEST(InterimPropColliders, Rules) {
    std::vector<ScatterColliderBox> out;
    PlacedWorldProp p;
    p.kind = 60;
    p.no_collider = 1;
    emit_prop_scatter_boxes(p, out);
    EXPECT_TRUE(out.empty());
    p.no_collider = 0;
    emit_prop_scatter_boxes(p, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0].center.y, 0.5f, 1e-6);
    EXPECT_NEAR(out[0].half_extents.x, 0.44f, 1e-6);
    EXPECT_NEAR(out[0].half_extents.y, 0.44f, 1e-6);
    // 45 degrees about y grows the shrunk unit box's plan half sizes to 0.6223.
    p.rotation = Quat{0, std::sin(kPi / 8.0f), 0, std::cos(kPi / 8.0f)};
    emit_prop_scatter_boxes(p, out);
    // out is not cleared between props, so this is the second prop's box. Its half size is 0.44 *
    // (cos 45 + sin 45) = 0.6223.
    EXPECT_NEAR(out[1].half_extents.x, 0.6223f, 1e-4);
    // A tree ignores the rotation.
    PlacedWorldProp t;
    t.kind = 0;
    t.position = Vec3{10, 1, 5};
    t.scale = Vec3{2, 3, 1.5f};
    t.rotation = p.rotation;
    emit_prop_scatter_boxes(t, out);
    // The trunk box stands on the prop's position: 1 + 4.8 = 5.8.
    EXPECT_NEAR(out[2].center.y, 5.8f, 1e-5);
    EXPECT_NEAR(out[2].half_extents.x, 0.748f, 1e-6);
    EXPECT_NEAR(out[2].half_extents.y, 4.8f, 1e-5);
    EXPECT_EQ(out[2].kind, ArenaObstacleKind::TreeTrunk);
    PlacedWorldProp arch;
    arch.kind = 11;
    emit_prop_scatter_boxes(arch, out);
    // An arch gives three boxes, at indices 3 to 5.
    EXPECT_EQ(out.size(), 6u);
    EXPECT_EQ(out[3].kind, ArenaObstacleKind::Column);
    EXPECT_EQ(out[5].kind, ArenaObstacleKind::Block);
}

TEST(InterimCaveProps, Deterministic) {
    std::vector<PlacedWorldProp> a, b, none;
    scatter_procgen_cave_chamber_props(5, 1, false, 2, Vec3{}, Vec3{8, 10, 8}, true, true, none);
    EXPECT_TRUE(none.empty());
    scatter_procgen_cave_chamber_props(5, 1, true, 2, Vec3{}, Vec3{8, 10, 8}, true, true, a);
    scatter_procgen_cave_chamber_props(5, 1, true, 2, Vec3{}, Vec3{8, 10, 8}, true, true, b);
    // Equal sizes must hold first, since the loop below indexes b by a's length.
    ASSERT_EQ(a.size(), b.size());
    EXPECT_GE(a.size(), 6u);
    EXPECT_LE(a.size(), 12u);
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].position, b[i].position);
}

}  // namespace
}  // namespace tw
