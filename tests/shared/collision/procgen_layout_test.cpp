/*
 * Pins down the defaults of a generated layout and the answers of its point queries, using tiny
 * layouts built by hand instead of generated ones. Each test makes its own layout, fills it
 * through the procgen helpers or flat_slab, then asks about points just inside and just outside a
 * limit, so a changed margin or threshold shows up as one failing line. Queries that find nothing
 * have fixed answers that the tests also hold: -30 for a floor height, -1 for a chamber. No state
 * passes between tests, so they can run in any order.
 */
#include "shared/collision/procgen_layout.h"

#include <gtest/gtest.h>

#include <cmath>

#include "shared/collision/procgen_volumes.h"

namespace tw {
namespace {

using procgen::add_floor_slab;

// Returns one walkable slab whose upper face is at top: the helper puts the centre 0.3 lower, so
// top 1 gives centre y 0.7. The vector is only there because the helper appends to one; the slab
// is returned by value.
ProcgenVolume flat_slab(float x, float top, float z, float hx, float hz) {
    std::vector<ProcgenVolume> v;
    add_floor_slab(v, 0, x, top, z, hx, 0.3f, hz, Vec3{}, false, false);
    return v[0];
}

TEST(ProcgenDefaults, DescriptorPerArena) {
    // Seed 0 asks for the built-in seed, here the sum checked below, while a nonzero seed such as
    // 77 passes through unchanged.
    const ProcgenDesc d6 = default_procgen_for_arena(ArenaId::DungeonWind, 0, ProcgenKind::CryptDungeon);
    EXPECT_EQ(d6.kind, 1);
    EXPECT_EQ(d6.depth, 2);
    EXPECT_EQ(d6.palette, 1);
    EXPECT_EQ(d6.variant, 0u);
    EXPECT_EQ(d6.seed, 0x7E700001ull + 0x9E3779B97F4A7C15ull);
    EXPECT_EQ(default_procgen_for_arena(ArenaId::DungeonWind, 0, ProcgenKind::KarstCavern).kind, 2);
    EXPECT_EQ(default_procgen_for_arena(ArenaId::DungeonAether, 77, ProcgenKind::None).seed, 77u);
    // For this arena the kind comes from the arena itself: None is passed in and 7 comes out.
    const ProcgenDesc w = default_procgen_for_arena(ArenaId::WhaleBelly, 0, ProcgenKind::None);
    EXPECT_EQ(w.kind, 7);
    EXPECT_EQ(w.depth, 4);
    EXPECT_EQ(w.palette, 3);
    EXPECT_EQ(w.seed, 0x7E127E1DE4ull);
    // Here both the requested kind and the seed are dropped: KarstCavern and 55 give kind 0 and
    // seed 0.
    const ProcgenDesc t = default_procgen_for_arena(ArenaId::TempleCourtyard, 55, ProcgenKind::KarstCavern);
    EXPECT_EQ(t.kind, 0);
    EXPECT_EQ(t.depth, 1);
    EXPECT_EQ(t.seed, 0u);
}

TEST(ProcgenDefaults, NewLayoutAndLevelRounding) {
    const ProcgenLayout l;
    EXPECT_EQ(l.desc, (ProcgenDesc{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(l.spawn_pos, (Vec3{0, 0.05f, 2}));
    EXPECT_EQ(l.exit_portal_pos, (Vec3{0, 0, -8.35f}));
    EXPECT_EQ(l.boss_spawn_pos, (Vec3{0, 0.05f, -4.5f}));
    EXPECT_EQ(l.void_floor_y, -11.5f);
    // The level is the floor height divided by 4 and rounded to the nearest whole number: -8 gives
    // -2, -1.2 gives -0.3 and so 0, 5.2 gives 1.3 and so 1. The -6 case is -1.5 and must give -2,
    // which floor(x + 0.5) would turn into -1.
    EXPECT_EQ(procgen_level_of_floor(-8.0f), -2);
    EXPECT_EQ(procgen_level_of_floor(6.0f), 2);   // 1.5 rounds away from zero
    EXPECT_EQ(procgen_level_of_floor(-6.0f), -2);
    EXPECT_EQ(procgen_level_of_floor(-1.2f), 0);
    EXPECT_EQ(procgen_level_of_floor(5.2f), 1);
}

TEST(ProcgenLayoutRecord, MoveTakesVectorsAndLeavesSourceEmpty) {
    ProcgenLayout a;
    a.desc.seed = 9;
    a.spawn_yaw = 1.5f;
    a.volumes.push_back(flat_slab(0, 0, 0, 1, 1));
    a.torch_points.push_back(Vec3{1, 2, 3});
    ProcgenLayout b;
    // The five volumes already in b show that assignment replaces the old contents: the size
    // afterwards is 1, not 6.
    b.volumes.resize(5);
    b = std::move(a);
    EXPECT_EQ(b.volumes.size(), 1u);
    EXPECT_EQ(b.torch_points.size(), 1u);
    EXPECT_EQ(b.desc.seed, 9u);
    EXPECT_EQ(b.spawn_yaw, 1.5f);
    EXPECT_TRUE(a.volumes.empty());
    EXPECT_TRUE(a.torch_points.empty());
}

TEST(ProcgenSupportFloor, VolumesAndReach) {
    ProcgenLayout l;
    EXPECT_EQ(l.support_floor_y(3, 100, -7, nullptr), -30.0f);
    l.volumes.push_back(flat_slab(0, 0.65f, 0, 2, 2));
    EXPECT_EQ(l.support_floor_y(0, 0, 0, nullptr), 0.65f);          // exactly y + 0.65 counts
    l.volumes[0] = flat_slab(0, 0.66f, 0, 2, 2);
    EXPECT_EQ(l.support_floor_y(0, 0, 0, nullptr), -30.0f);         // 0.66 above does not
    // The query is made from y = 1, above the slab, so that only the footprint decides: half width
    // 2 plus 0.22 reaches 2.22, and 2.23 is outside.
    EXPECT_EQ(l.support_floor_y(2.22f, 1, 0, nullptr), 0.66f);      // footprint margin 0.22
    EXPECT_EQ(l.support_floor_y(2.23f, 1, 0, nullptr), -30.0f);
    // A rotated slab: 90 degrees about y swaps the footprint's axes.
    ProcgenVolume r = flat_slab(10, 1, 0, 3, 0.5f);
    r.rotation = procgen::yaw_quat(kPi / 2.0f);
    l.volumes.push_back(r);
    // Without the turn both answers would flip: z = 3 would lie past the half depth 0.5 plus 0.22,
    // and x = 13 would lie on the edge of the half width 3.
    EXPECT_EQ(l.support_floor_y(10, 1, 3.0f, nullptr), 1.0f);
    EXPECT_EQ(l.support_floor_y(13.0f, 1, 0, nullptr), -30.0f);
}

TEST(ProcgenSupportFloor, RampHeight) {
    ProcgenLayout l;
    // A rise of 2 over a run of 4 is 0.5 per metre: 1 at the centre and 1.5 one metre on. At 2.2
    // the slope alone would give 2.1, which is clamped to the top end, 2.
    procgen::add_ramp_slab(l.volumes, 0, Vec3{0, 0, 0}, Vec3{0, 2, 4}, 2.0f, Vec3{});
    ASSERT_EQ(l.volumes.size(), 1u);
    // Heights run along the ramp about the box centre (which sits 0.25 below
    // the segment along the slab's up axis, so slightly beyond its midpoint).
    const float cz = l.volumes[0].center.z;
    EXPECT_FLOAT_EQ(l.support_floor_y(0, 1.5f, cz, nullptr), 1.0f);
    EXPECT_FLOAT_EQ(l.support_floor_y(0, 1.5f, cz + 1.0f, nullptr), 1.5f);
    EXPECT_FLOAT_EQ(l.support_floor_y(0, 3, cz + 2.2f, nullptr), 2.0f);  // clamped past the end, inside the margin
    EXPECT_EQ(l.support_floor_y(0, 3, cz + 2.3f, nullptr), -30.0f);
    EXPECT_EQ(l.support_floor_y(1.3f, 3, cz, nullptr), -30.0f);          // across beyond half width + 0.25
}

TEST(ProcgenSupportFloor, LiveBuildings) {
    ProcgenLayout l;
    l.desc.kind = 6;
    l.volumes.push_back(flat_slab(0, 0.0f, 0, 20, 20));
    DestructibleBuildingNet b;
    b.kind = 209;  // a hub piece: a plain building with a ground floor
    b.position = Vec3{0, 0, 0};
    b.half_extents = Vec3{4, 3, 4};
    std::vector<DestructibleBuildingNet> list{b};
    // The building's ground floor (at 0) is taken only when it lies more than
    // 0.05 above the volume floor.
    l.volumes[0] = flat_slab(0, -0.05f, 0, 20, 20);
    // flat_slab stores the centre 0.3 below the top, and adding 0.3 back need not return exactly
    // -0.05f. With a zero half height the top is the literal itself, so rounding cannot decide
    // this boundary case.
    l.volumes[0].center.y = -0.05f;  // top exactly -0.05
    l.volumes[0].half_extents.y = 0.0f;
    EXPECT_EQ(l.support_floor_y(0, 0.2f, 0, &list), -0.05f);
    l.volumes[0] = flat_slab(0, -0.06f, 0, 20, 20);
    EXPECT_EQ(l.support_floor_y(0, 0.2f, 0, &list), 0.0f);
    // A null list means volumes only, so base is the answer with no buildings at all. The list
    // holds a copy of b, which is why the material is changed on list[0].
    const float base = l.support_floor_y(0, 0.2f, 0, nullptr);
    list[0].material = 2;
    EXPECT_EQ(l.support_floor_y(0, 0.2f, 0, &list), base);          // a gone building is never sampled
    ProcgenLayout empty;
    list[0].material = 0;
    EXPECT_GT(empty.support_floor_y(0, 0.2f, 0, &list), -30.0f);    // a building alone carries the point
}

TEST(ProcgenQueries, StaticBoxesAndGateBars) {
    ProcgenLayout l;
    procgen::add_wall_box(l.volumes, 0, Vec3{1, 1, 1}, Vec3{1, 1, 1}, Vec3{0.1f, 0.2f, 0.3f},
                          ArenaObstacleKind::Column, false, false, false);
    procgen::add_wall_box(l.volumes, 0, Vec3{2, 1, 1}, Vec3{1, 1, 1}, Vec3{}, ArenaObstacleKind::Block, true, true,
                          false);
    l.volumes.push_back(flat_slab(0, 0, 0, 1, 1));
    const std::vector<ArenaBox> all = l.static_boxes(false);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].kind, ArenaObstacleKind::Column);
    EXPECT_EQ(all[0].color, (Vec3{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(all[2].is_floor, 1);
    // Passing true leaves out the second box, the one added with its first two flags set. The
    // others keep their order, so the floor slab moves from index 2 to index 1.
    const std::vector<ArenaBox> open = l.static_boxes(true);
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[1].center, all[2].center);
}

TEST(ProcgenQueries, ExitPortalBands) {
    ProcgenLayout l;
    l.exit_portal_pos = Vec3{5, 1, 5};
    // Along x, 1.6 from the portal is inside, 1.7 is only near and 2.91 is neither. Height is
    // limited separately: a point directly above by 1.8 is not even near.
    EXPECT_TRUE(l.is_in_exit_portal(Vec3{6.6f, 1, 5}));
    EXPECT_TRUE(l.is_near_exit_portal(Vec3{6.7f, 1, 5}));
    EXPECT_FALSE(l.is_in_exit_portal(Vec3{6.7f, 1, 5}));
    EXPECT_FALSE(l.is_near_exit_portal(Vec3{5, 2.8f, 5}));
    EXPECT_FALSE(l.is_near_exit_portal(Vec3{7.91f, 1, 5}));
}

TEST(ProcgenQueries, ChamberLookupWeighsHeight) {
    ProcgenLayout l;
    ChamberNode a;
    a.center = Vec3{0, 0, 0};
    a.half_extents = Vec3{5, 2, 5};
    a.floor_y = 0;
    // Copying a gives b the same half extents, so the footprints overlap from x = -2 to x = 5 and
    // the score has to choose between them.
    ChamberNode b = a;
    b.id = 1;
    b.center = Vec3{3, 2, 0};
    b.floor_y = 2;
    l.chambers = {a, b};
    // At (2, 1.9, 0): a scores 4*1.9 + 4 = 11.6, b scores 4*0.1 + 1 = 1.4.
    EXPECT_EQ(l.find_chamber_at(Vec3{2, 1.9f, 0}), 1);
    // At (2, 0.3, 0): a scores 1.2 + 4 = 5.2, b 6.8 + 1 = 7.8: the nearer floor wins over the nearer centre.
    EXPECT_EQ(l.find_chamber_at(Vec3{2, 0.3f, 0}), 0);
    // By score alone a would win, 4*4.3 = 17.2 against 4*2.3 + 9 = 18.2. The answer is b because a
    // point this far above a rules it out before scores are compared.
    EXPECT_EQ(l.find_chamber_at(Vec3{0, 4.3f, 0}), 1);
    EXPECT_EQ(l.find_chamber_at(Vec3{0, 10, 0}), -1);
    EXPECT_EQ(l.find_chamber_at(Vec3{6.5f, 0, 0}), 1);
    // This point is 1.5 past the edge of a and 4.5 past the edge of b, so neither is a candidate.
    // The one before is just as far past a but lies within b, which ends at x = 8.
    EXPECT_EQ(l.find_chamber_at(Vec3{-6.5f, 0, 0}), -1);
    // Equal scores keep the first.
    l.chambers[1] = a;
    EXPECT_EQ(l.find_chamber_at(Vec3{1, 0, 0}), 0);
}

TEST(ProcgenQueries, StackedLevelsAndOverWalkable) {
    ProcgenLayout l;
    EXPECT_FALSE(l.has_stacked_walkable_levels_at(0, 0, 0));
    l.volumes.push_back(flat_slab(0, 0, 0, 3, 3));
    EXPECT_FALSE(l.has_stacked_walkable_levels_at(0, 0, 0));
    l.volumes.push_back(flat_slab(0, 4, 0, 3, 3));
    // The last argument is the smallest height gap that counts: the slabs are 4 apart, enough for
    // 3 but not for 5. The footprint has no margin here, so x = 3.1 misses the half width 3.
    EXPECT_TRUE(l.has_stacked_walkable_levels_at(0, 0, 3));
    EXPECT_FALSE(l.has_stacked_walkable_levels_at(0, 0, 5));
    EXPECT_FALSE(l.has_stacked_walkable_levels_at(3.1f, 0, 3));
    procgen::add_ramp_slab(l.volumes, 0, Vec3{0, 0, 0}, Vec3{0, 8, 2}, 2, Vec3{});
    EXPECT_FALSE(l.has_stacked_walkable_levels_at(0, 0, 5));  // ramps never count

    // The last argument widens the footprint: x = 3.2 misses the half width 3 but falls within
    // 3.25. Height above the surface is limited too: 1.4 over the slab at 0 counts, 2 over the
    // slab at 4 does not.
    EXPECT_TRUE(l.is_point_over_walkable(0, 1.4f, 0, 0));
    EXPECT_FALSE(l.is_point_over_walkable(3.2f, 0.5f, 0, 0));
    EXPECT_TRUE(l.is_point_over_walkable(3.2f, 0.5f, 0, 0.25f));
    EXPECT_FALSE(l.is_point_over_walkable(0, 6.0f, 0, 0));
    EXPECT_TRUE(l.is_point_over_walkable(0, 5.0f, 1.5f, 0));  // on the ramp, height ~6
}

}  // namespace
}  // namespace tw
