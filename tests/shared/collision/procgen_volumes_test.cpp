/*
 * Checks the helpers that build layouts piece by piece: each appends volumes to a vector, or nodes
 * and edges to a nav graph, owned by the caller. The ramp helpers choose between three results, a
 * tilted ramp, a flat walkable slab when the rise is small, or nothing when the run is too short,
 * and the tests cover each choice. Because they append, the expected sizes and indices depend on
 * the earlier calls in the same test. Expected positions are worked out by hand from the end
 * points and the slab thickness.
 */
#include "shared/collision/procgen_volumes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "golden_util.h"
#include "procgen_digest.h"

namespace tw::procgen {
namespace {

using namespace karst_detail;

TEST(KarstHelpers, FlatRampWhenRiseSmall) {
    std::vector<ProcgenVolume> v;
    // A rise of 0.1 over 3 is treated as level, so the slab is not rotated and its centre sits
    // 0.28 below the mean height: 0.05 - 0.28 = -0.23. Lengthwise it reaches 0.3 past each end,
    // 1.5 + 0.3 = 1.8. The ramp length stays at 1, as it does for a wall.
    add_karst_ramp_slab(v, 3, Vec3{0, 0, 0}, Vec3{0, 0.1f, 3}, 2.0f, Vec3{1, 0, 0}, false, true);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_FLOAT_EQ(v[0].center.x, 0);
    EXPECT_FLOAT_EQ(v[0].center.y, -0.23f);
    EXPECT_FLOAT_EQ(v[0].center.z, 1.5f);
    EXPECT_FLOAT_EQ(v[0].half_extents.z, 1.8f);
    EXPECT_EQ(v[0].half_extents.x, 1.0f);
    EXPECT_EQ(v[0].rotation, (Quat{0, 0, 0, 1}));
    EXPECT_EQ(v[0].walkable, 1);
    EXPECT_EQ(v[0].box_walkable, 1);
    EXPECT_EQ(v[0].is_ramp, 0);
    EXPECT_EQ(v[0].floor_only, 1);
    EXPECT_EQ(v[0].chamber_id, 3);
    EXPECT_EQ(v[0].ramp_length, 1.0f);
}

TEST(KarstHelpers, TiltedRampAndSymmetry) {
    std::vector<ProcgenVolume> v;
    add_karst_ramp_slab(v, 0, Vec3{0, 0, 0}, Vec3{0, 3, 4}, 2.0f, Vec3{}, false, false);
    add_karst_ramp_slab(v, 0, Vec3{0, 3, 4}, Vec3{0, 0, 0}, 2.0f, Vec3{}, false, false);
    ASSERT_EQ(v.size(), 2u);
    // This reference points into v and would dangle if a later append moved the storage, so it
    // must not be used after the next add call.
    const ProcgenVolume& r = v[0];
    EXPECT_EQ(r.is_ramp, 1);
    EXPECT_EQ(r.box_ramp, 1);
    EXPECT_EQ(r.box_walkable, 0);
    EXPECT_EQ(r.ramp_low_y, 0.0f);
    EXPECT_EQ(r.ramp_high_y, 3.0f);
    EXPECT_EQ(r.ramp_dir, (Vec3{0, 0, 1}));
    EXPECT_EQ(r.ramp_length, 4.0f);
    // The midpoint of the segment is (0, 1.5, 2), and the centre lies 0.28 from it against the
    // slab's up axis (0, 0.8, -0.6): y = 1.5 - 0.224 and z = 2 + 0.168.
    EXPECT_NEAR(r.center.y, 1.276f, 1e-6);
    EXPECT_NEAR(r.center.z, 2.168f, 1e-6);
    EXPECT_FLOAT_EQ(r.half_extents.z, 2.74f);
    // +z tilted up by atan(3/4): the box's forward axis is (0, 0.6, 0.8).
    const Vec3 fwd = r.rotation.rotate(Vec3{0, 0, 1});
    EXPECT_NEAR(fwd.y, 0.6f, 1e-6);
    EXPECT_NEAR(fwd.z, 0.8f, 1e-6);
    // The second ramp was given its ends in reverse, so equal bits mean that the direction points
    // uphill whichever end comes first.
    EXPECT_TRUE(testing::same_volume(v[0], v[1]));
    // A run of only 0.2 adds nothing, however large the rise, so the size stays at 2.
    add_karst_ramp_slab(v, 0, Vec3{0, 0, 0}, Vec3{0.2f, 5, 0}, 2.0f, Vec3{}, false, false);
    EXPECT_EQ(v.size(), 2u);
}

TEST(KarstHelpers, QuatFromBasis) {
    EXPECT_EQ(quat_from_basis({1, 0, 0}, {0, 1, 0}, {0, 0, 1}), (Quat{0, 0, 0, 1}));
    // A half turn about y has w = 0, so a conversion that divides by w cannot handle it.
    EXPECT_EQ(quat_from_basis({-1, 0, 0}, {0, 1, 0}, {0, 0, -1}), (Quat{0, 1, 0, 0}));
    // A quarter turn about z.
    const Quat q = quat_from_basis({0, 1, 0}, {-1, 0, 0}, {0, 0, 1});
    EXPECT_NEAR(q.z, std::sqrt(0.5f), 1e-6);
    EXPECT_NEAR(q.w, std::sqrt(0.5f), 1e-6);
}

TEST(KarstHelpers, NavEdges) {
    ProcgenNavGraph g;
    add_nav_node(g, 0, Vec3{0, 0, 0});
    EXPECT_EQ(add_nav_node(g, 2, Vec3{0.1f, 0, 0}), 1);
    add_nav_node(g, 2, Vec3{3, 0, 4});
    // The nodes are 0.1 apart, but the cost does not go below 0.5. The next edge spans 3 by 4 and
    // costs its true length, 5.
    push_nav_edge(g, 0, 1, NavEdgeKind::Walk, true);
    push_nav_edge(g, 0, 2, NavEdgeKind::Drop, false);
    // The graph has nodes 0 to 2, so this edge is dropped. The edge from node 1 to itself below is
    // kept, which makes three edges and puts the Gate at index 2.
    push_nav_edge(g, 0, 3, NavEdgeKind::Walk, true);
    add_nav_edge(g, 1, 1, NavEdgeKind::Gate, true);
    ASSERT_EQ(g.edges.size(), 3u);
    EXPECT_EQ(g.edges[0].cost, 0.5f);
    EXPECT_EQ(g.edges[1].cost, 5.0f);
    EXPECT_FALSE(g.edges[1].bidirectional);
    EXPECT_EQ(g.edges[2].kind, NavEdgeKind::Gate);
    EXPECT_EQ(g.nodes[1].chamber_id, 2);
}

TEST(LayoutHelpers, RampSlab) {
    std::vector<ProcgenVolume> v;
    add_ramp_slab(v, 0, Vec3{0, 0, 0}, Vec3{0, 0, 0.2f}, 2, Vec3{});
    EXPECT_TRUE(v.empty());
    add_ramp_slab(v, 1, Vec3{0, 0, 0}, Vec3{0, 2, 4}, 3, Vec3{});
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].is_ramp, 1);
    EXPECT_EQ(v[0].box_ramp, 1);
    EXPECT_EQ(v[0].box_walkable, 0);
    EXPECT_EQ(v[0].ramp_low_y, 0);
    EXPECT_EQ(v[0].ramp_high_y, 2);
    EXPECT_EQ(v[0].ramp_dir, (Vec3{0, 0, 1}));
    EXPECT_EQ(v[0].ramp_length, 4);
    EXPECT_EQ(v[0].half_extents.x, 1.5f);
    EXPECT_EQ(v[0].half_extents.y, 0.25f);
    // Half the sloped length is sqrt(2*2 + 4*4) / 2 = 2.236, and 0.18 more at each end makes the
    // slab overlap what it joins.
    EXPECT_NEAR(v[0].half_extents.z, 2.236068f + 0.18f, 1e-6);
    // The centre lies 0.25 below the midpoint along the slab's up axis.
    const Vec3 up = v[0].rotation.rotate(Vec3{0, 1, 0});
    const Vec3 back = v[0].center + 0.25f * up;
    EXPECT_NEAR(back.y, 1.0f, 1e-6);
    EXPECT_NEAR(back.z, 2.0f, 1e-6);
    add_ramp_slab(v, 1, Vec3{0, 0, 0}, Vec3{3, 0.05f, 0}, 3, Vec3{});
    EXPECT_EQ(v[1].box_walkable, 1);
    EXPECT_EQ(v[1].is_ramp, 0);
    EXPECT_EQ(v[1].box_ramp, 0);
    EXPECT_EQ(v[1].walkable, 1);
}

TEST(LayoutHelpers, SlabAndWall) {
    std::vector<ProcgenVolume> v;
    add_floor_slab(v, 4, 1, 2, 3, 1, 0.35f, 1, Vec3{}, true, false);
    // The arguments give the top and the half thickness, so the centre is 2 - 0.35 = 1.65.
    EXPECT_FLOAT_EQ(v[0].center.y, 1.65f);
    EXPECT_EQ(v[0].blocks_head, 1);
    EXPECT_EQ(v[0].floor_only, 0);
    add_wall_box(v, 2, Vec3{1, 1, 1}, Vec3{1, 2, 3}, Vec3{}, ArenaObstacleKind::Post, true, false, true);
    EXPECT_EQ(v[1].is_wall, 1);
    EXPECT_EQ(v[1].walkable, 0);
    EXPECT_EQ(v[1].is_door_frame, 1);
    EXPECT_EQ(v[1].is_prop, 1);
    EXPECT_EQ(v[1].obstacle_kind, ArenaObstacleKind::Post);
    EXPECT_EQ(v[1].ramp_length, 1.0f);
}

TEST(LayoutHelpers, PropColliders) {
    ProcgenLayout l;
    ChamberNode c;
    c.kind = 7;
    c.center = Vec3{4, 1, 4};
    c.floor_y = 1;
    c.half_extents = Vec3{3, 2, 3};
    l.chambers.push_back(c);
    // push_back stored a copy, so changing c now describes the second chamber and leaves the first
    // alone.
    c.id = 1;
    c.kind = 1;
    c.center = Vec3{20, 0, 0};
    c.floor_y = 0;
    l.chambers.push_back(c);
    // The first torch is within the second chamber, which spans x 17 to 23, and its post takes id
    // 1. With the block for the kind 7 chamber, the two torches make three volumes.
    l.torch_points = {Vec3{21, 0, 1}, Vec3{100, 0, 100}};
    Palette p;
    p.trim = Vec3{0.5f, 0.5f, 0.5f};
    emit_prop_colliders(l, p);
    ASSERT_EQ(l.volumes.size(), 3u);
    // The block stands on the chamber floor: 1 plus its half height 0.36 is 1.36.
    EXPECT_EQ(l.volumes[0].center, (Vec3{4, 1.36f, 4}));
    EXPECT_EQ(l.volumes[0].half_extents, (Vec3{0.85f, 0.36f, 0.65f}));
    EXPECT_EQ(l.volumes[1].chamber_id, 1);
    EXPECT_EQ(l.volumes[1].obstacle_kind, ArenaObstacleKind::Post);
    EXPECT_EQ(l.volumes[2].chamber_id, 0);  // outside every chamber
    EXPECT_EQ(l.volumes[2].is_prop, 1);
}

}  // namespace
}  // namespace tw::procgen
