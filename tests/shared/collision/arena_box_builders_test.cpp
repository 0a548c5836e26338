/*
 * Checks the builders that turn tunnels, crypt cells, placed props and building layouts into
 * collision boxes. Tunnel and crypt boxes are checked by index, because the builders append in a
 * fixed order. Props first become scatter boxes by a rule for their kind, and those boxes are then
 * appended to the arena list with the flags and kind that collision reads. Lists that already hold
 * boxes must keep them in front.
 */
#include "shared/collision/arena_box_builders.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

TEST(DoglegThroat, OptionsAndOrder) {
    std::vector<ArenaBox> none;
    append_dogleg_throat_boxes(none, Vec3{1, 2, 3}, Vec3{1, 1, 1}, false, false, false);
    // Six boxes are there without options; the three options together add four more, so the
    // indices used below hold only with all of them on.
    ASSERT_EQ(none.size(), 6u);
    std::vector<ArenaBox> all;
    append_dogleg_throat_boxes(all, Vec3{1, 2, 3}, Vec3{1, 1, 1}, true, true, true);
    ASSERT_EQ(all.size(), 10u);
    // walls, ceiling, floor of each leg, then the mouth cap and the far cap.
    const float want_z[10] = {0.0f, 0.0f, 0.0f, 0.0f, -7.766205f, -4.7448226f, -6.255514f, -6.255514f, 3.35f,
                              -9.795885f};
    const uint8_t want_floor[10] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0};
    for (int i = 0; i < 10; ++i) {
        EXPECT_FLOAT_EQ(all[i].center.z, want_z[i]) << i;
        EXPECT_EQ(all[i].is_floor, want_floor[i]) << i;
        EXPECT_EQ(all[i].no_collide, 0) << i;
        // The bent leg fills 4 to 7, and the far cap at 9 closes that leg, so it shares the
        // rotation. The mouth cap at 8 belongs to the straight leg.
        const bool bent = (i >= 4 && i <= 7) || i == 9;
        EXPECT_EQ(all[i].rotation, bent ? Quat(0.0f, -0.3050586f, 0.0f, 0.9523336f) : Quat{}) << i;
    }
    // With a colour of 1 passed in, the results read directly as shade factors: floor 0.85,
    // ceiling 0.9, cap 0.65.
    EXPECT_FLOAT_EQ(all[3].color.x, 0.85f);
    EXPECT_FLOAT_EQ(all[2].color.x, 0.9f);
    EXPECT_FLOAT_EQ(all[8].color.x, 0.65f);
    // The bent leg's rotation turns local -z onto its direction.
    const Vec3 dir = all[4].rotation.rotate(Vec3{0, 0, -1});
    // The rotation is about 35.5 degrees around y, whose sine and cosine are the 0.581 and 0.814
    // expected here.
    EXPECT_NEAR(dir.x, 0.581035f, 1e-5f);
    EXPECT_NEAR(dir.z, -0.813878f, 1e-5f);
}

TEST(CryptShell, EmptyCellDimensions) {
    std::vector<ArenaBox> b(3);  // existing boxes are left alone
    append_crypt_shell_boxes(b, 3, 3, 4, 1.1f, 2.6f, Vec3{0.1f, 0, 0}, Vec3{1, 1, 1}, Vec3{0, 0, 0.5f});
    ASSERT_EQ(b.size(), 18u);
    // Taken after the append, since growing the vector may move its storage. From here on, index 0
    // is the shell's own first box.
    const ArenaBox* s = b.data() + 3;
    // The floor reaches 0.4 m past the inner half size of 3 on both axes.
    EXPECT_EQ(s[0].half_extents, (Vec3{3.4f, 0.5f, 3.4f}));
    EXPECT_EQ(s[0].is_floor, 1);
    // Lintel from 2.6 m to 4 m.
    EXPECT_FLOAT_EQ(s[7].center.y - s[7].half_extents.y, 2.6f);
    EXPECT_FLOAT_EQ(s[7].center.y + s[7].half_extents.y, 4.0f);
    // The doorway between the two front walls is 2 x 1.1 wide.
    EXPECT_FLOAT_EQ(s[5].center.x + s[5].half_extents.x, -1.1f);
    EXPECT_FLOAT_EQ(s[6].center.x - s[6].half_extents.x, 1.1f);
    const float step_z[3] = {3.3f, 3.7f, 4.1f};
    const float step_top[3] = {0.18f, 0.36f, 0.54f};
    // Each step is 0.4 m further out and its top 0.18 m higher than the one before. The steps
    // carry the last colour argument and don't collide.
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(s[12 + k].center.z, step_z[k]);
        EXPECT_FLOAT_EQ(s[12 + k].center.y + s[12 + k].half_extents.y, step_top[k]);
        EXPECT_EQ(s[12 + k].no_collide, 1);
        EXPECT_EQ(s[12 + k].color, (Vec3{0, 0, 0.5f}));
    }
}

PlacedWorldProp prop(uint8_t kind, Vec3 pos, Quat rot = Quat{}, Vec3 scale = Vec3{1, 1, 1}) {
    PlacedWorldProp p;
    // The cast lets tests use bare kind numbers, including ones that have no rule of their own.
    p.kind = static_cast<WorldKitId>(kind);
    p.pos = pos;
    p.rot = rot;
    p.scale = scale;
    // Three different channels, so a swapped or dropped one shows up in the colour check.
    p.tint = Vec3{0.5f, 0.6f, 0.7f};
    return p;
}

TEST(PropColliders, RulesByKind) {
    std::vector<ScatterColliderBox> out;
    PlacedWorldProp ns = prop(3, Vec3{});
    ns.non_solid = 1;
    emit_prop_scatter_boxes(ns, out);
    EXPECT_TRUE(out.empty());

    // Tree kind 0: rotation ignored.
    emit_prop_scatter_boxes(prop(0, Vec3{10, 1, 5}, Quat{0.3f, 0.5f, 0.1f, 0.8f}, Vec3{2, 3, 1.5f}), out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FLOAT_EQ(out[0].center.x, 10.0f);
    EXPECT_FLOAT_EQ(out[0].center.y, 5.8f);
    EXPECT_FLOAT_EQ(out[0].center.z, 5.0f);
    EXPECT_FLOAT_EQ(out[0].half_extents.x, 0.748f);
    EXPECT_FLOAT_EQ(out[0].half_extents.y, 4.8f);
    EXPECT_FLOAT_EQ(out[0].half_extents.z, 0.748f);
    EXPECT_EQ(out[0].kind, ArenaObstacleKind::TreeTrunk);
    EXPECT_EQ(out[0].color, (Vec3{0.5f, 0.6f, 0.7f}));

    // A kind without a row: the unit box shrunk to 88%.
    out.clear();
    emit_prop_scatter_boxes(prop(60, Vec3{}), out);
    ASSERT_EQ(out.size(), 1u);
    // Shrinking happens around the centre, so the box spans 0.06 to 0.94 and no longer touches the
    // ground.
    EXPECT_NEAR(out[0].center.y, 0.5f, 1e-6f);
    EXPECT_NEAR(out[0].half_extents.x, 0.44f, 1e-6f);
    EXPECT_NEAR(out[0].half_extents.y, 0.44f, 1e-6f);
    EXPECT_EQ(out[0].kind, ArenaObstacleKind::Block);

    // A 45 degree turn grows the x and z half sizes to 0.6223.
    out.clear();
    // A quaternion holds half the angle, hence pi/8 for 45 degrees. The upright box around the
    // turned one has half size 0.44 * (sin 45 + cos 45) = 0.6223.
    const float s = sin_f(kPi / 8.0f), c = cos_f(kPi / 8.0f);
    emit_prop_scatter_boxes(prop(60, Vec3{}, Quat{0, s, 0, c}), out);
    EXPECT_NEAR(out[0].half_extents.x, 0.6223f, 1e-4f);
    EXPECT_NEAR(out[0].half_extents.z, 0.6223f, 1e-4f);

    // Column-like rocks get kind 1; the archway three parts.
    out.clear();
    // Each of these kinds yields one box, so the result index follows the order of this list.
    for (uint8_t k : {4, 30, 32, 3, 53}) emit_prop_scatter_boxes(prop(k, Vec3{}), out);
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[0].kind, ArenaObstacleKind::Column);
    EXPECT_EQ(out[1].kind, ArenaObstacleKind::Column);
    EXPECT_EQ(out[2].kind, ArenaObstacleKind::Column);
    EXPECT_EQ(out[3].kind, ArenaObstacleKind::Block);
    EXPECT_NEAR(out[4].half_extents.y, 2.95f * 0.5f * 0.88f, 1e-6f);
    out.clear();
    emit_prop_scatter_boxes(prop(11, Vec3{}), out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].kind, ArenaObstacleKind::Column);
    EXPECT_EQ(out[2].kind, ArenaObstacleKind::Block);
    EXPECT_FLOAT_EQ(out[2].center.y, (2.55f + 3.88f) / 2.0f);
}

TEST(PropColliders, AppendToArenaBoxes) {
    std::vector<ArenaBox> boxes(1);
    append_scatter_props_to_arena_boxes({}, boxes);
    EXPECT_EQ(boxes.size(), 1u);
    append_building_layout_to_arena_boxes(procgen::GeneratedBuildingLayout{}, boxes);
    EXPECT_EQ(boxes.size(), 1u);
    append_scatter_props_to_arena_boxes({prop(11, Vec3{1, 0, 1}), prop(1, Vec3{}), prop(9, Vec3{})}, boxes);
    // One box was there already, the archway adds three and the other two props one each: 1 + 3 +
    // 1 + 1 = 6. Index 4 is therefore the prop of kind 1.
    ASSERT_EQ(boxes.size(), 6u);
    for (size_t i = 1; i < 6; ++i) {
        EXPECT_EQ(boxes[i].is_floor, 0);
        EXPECT_EQ(boxes[i].no_collide, 0);
    }
    EXPECT_EQ(boxes[4].kind, ArenaObstacleKind::TreeTrunk);

    procgen::GeneratedBuildingLayout layout;
    procgen::BuildingColliderBox part;
    part.center = Vec3{1, 2, 3};
    part.post = 1;
    part.walkable = 1;
    part.ramp = 1;
    layout.boxes.push_back(part);
    // push_back stored a copy, so the same part can be changed and added again without touching
    // the first.
    part.post = 0;
    part.walkable = 0;
    part.ramp = 0;
    layout.boxes.push_back(part);
    std::vector<ArenaBox> b2;
    append_building_layout_to_arena_boxes(layout, b2);
    ASSERT_EQ(b2.size(), 2u);
    EXPECT_EQ(b2.capacity(), 2u);
    // Post becomes the column kind, walkable the floor flag and ramp the no-collide flag.
    EXPECT_EQ(b2[0].kind, ArenaObstacleKind::Column);
    EXPECT_EQ(b2[0].is_floor, 1);
    EXPECT_EQ(b2[0].no_collide, 1);
    EXPECT_EQ(b2[1].is_floor, 0);
}

}  // namespace
}  // namespace tw
