// Building placement footprints.
#include "shared/collision/island_building_obstacles.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "shared/collision/building_layout.h"
#include "shared/world/building_spec.h"

namespace tw {
namespace {

// Makes a building as new: the destructible fields are at full and hit points at 1000. Tests then
// spoil single fields, so a difference in the result comes from that field.
DestructibleBuildingNet building(uint16_t id, uint8_t kind, Vec3 pos, float yaw) {
    DestructibleBuildingNet b;
    b.id = id;
    b.kind = kind;
    b.material = 1;
    b.position = pos;
    b.half_extents = Vec3{3.0f, 2.0f, 2.5f};
    b.yaw = yaw;
    b.destructible_value = 0xFFFFFFFFu;
    b.destructible_byte = 255;
    b.hit_points = 1000;
    return b;
}

// Obstacles come out in input order with the dropped buildings left out, which is why the check
// below walks both lists with separate indices.
TEST(BuildingObstacles, SkipsAndOrder) {
    const ArenaId arena = ArenaId::PersonalIsland;
    EXPECT_TRUE(collect_island_building_obstacles(arena, 7, {}, 0).empty());

    std::vector<DestructibleBuildingNet> under = {building(1, 3, {0, 1, 0}, 0), building(2, 240, {5, 1, 5}, 1)};
    // Material 2 alone drops a building: both of these stand above the sink limit and neither has
    // the ignored id.
    for (DestructibleBuildingNet& b : under) b.material = 2;
    EXPECT_TRUE(collect_island_building_obstacles(arena, 7, under, 0).empty());

    struct Case {
        const char* name;
        DestructibleBuildingNet b;
        bool kept;
    };
    // The height limit is inclusive, so -2.0 stays and -2.01 goes.
    DestructibleBuildingNet sunk = building(4, 3, {1, -2.01f, 1}, 0);
    DestructibleBuildingNet at_limit = building(5, 3, {1, -2.0f, 1}, 0);
    const Case cases[] = {
        {"ignored id", building(9, 3, {0, 1, 0}, 0), false},
        {"sunk below -2", sunk, false},
        {"exactly at -2", at_limit, true},
        {"id 0 is kept when another id is ignored", building(0, 240, {-3, 0.8f, 4}, 0.5f), true},
        {"plain", building(3, 12, {10, 2, -4}, -1.2f), true},
    };
    std::vector<DestructibleBuildingNet> list;
    std::vector<uint16_t> want_ids;
    for (const Case& c : cases) {
        list.push_back(c.b);
        if (c.kept) want_ids.push_back(c.b.id);
    }
    const std::vector<rts::PlacementObstacle2D> out = collect_island_building_obstacles(arena, 7, list, 9);
    ASSERT_EQ(out.size(), want_ids.size());
    size_t k = 0;
    // k moves on only for kept cases. Their yaws 0, 0.5 and -1.2 all differ, so swapped obstacles
    // would fail. Centre x and z are left out because the layout's own centre may shift them.
    for (const Case& c : cases) {
        if (!c.kept) continue;
        EXPECT_EQ(out[k].yaw, c.b.yaw) << c.name;
        EXPECT_EQ(out[k].center.y, c.b.position.y) << c.name;
        EXPECT_EQ(out[k].min_y, c.b.position.y - 0.8f) << c.name;
        ++k;
    }
}

TEST(BuildingObstacles, FootprintFromTheSolvedLayout) {
    // The footprint is that of the building as new: part damage and build
    // progress do not shrink it.
    DestructibleBuildingNet b = building(3, 240, {12.0f, 1.5f, -7.0f}, 0.7f);
    const rts::PlacementObstacle2D fresh = collect_island_building_obstacles(ArenaId::GraveyardHub, 0, {b}, 0)[0];
    b.destructible_value = 0;
    b.destructible_word = 3;
    b.destructible_byte = 30;
    const rts::PlacementObstacle2D ruined = collect_island_building_obstacles(ArenaId::GraveyardHub, 0, {b}, 0)[0];
    EXPECT_EQ(fresh.half_x, ruined.half_x);
    EXPECT_EQ(fresh.half_z, ruined.half_z);

    // Same building worked out by hand: spec at the origin, layout bounds.
    procgen::BuildingSpec spec = make_destructible_building_spec(b, ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, 0);
    // Origin and yaw are cleared so that the solved bounds are in the building's local frame;
    // damage and hit points are reset so that they describe the whole building.
    spec.origin = Vec3{};
    spec.yaw = 0;
    spec.damage = procgen::BuildingDamageState{};
    spec.max_hp = 1000;
    const procgen::GeneratedBuildingLayout l = procgen::solve_building_layout(spec);
    const float hx = (l.bounds_max.x - l.bounds_min.x) * 0.5f;
    const float hz = (l.bounds_max.z - l.bounds_min.z) * 0.5f;
    // At a half size of 0.25 or less the centred fallback box is used, and the formulas below
    // would no longer apply.
    ASSERT_GT(hx, 0.25f);
    ASSERT_GT(hz, 0.25f);
    // The footprint covers whichever is larger, the solved layout or the half size stated in the
    // spec.
    EXPECT_EQ(fresh.half_x, std::max(hx, spec.half_width));
    EXPECT_EQ(fresh.half_z, std::max(hz, spec.half_depth));
    // The top is two storeys above the position but at least 3.5: a storey of 1.2 gives 3.5, one
    // of 3.0 gives 6.0.
    EXPECT_EQ(fresh.max_y, 1.5f + std::max(2.0f * spec.storey_height, 3.5f));
    // The local centre turns with the yaw about +y.
    const float cx = (l.bounds_max.x + l.bounds_min.x) * 0.5f;
    const float cz = (l.bounds_max.z + l.bounds_min.z) * 0.5f;
    const Vec3 turned = Quat::from_axis_angle({0, 1, 0}, 0.7f).rotate({cx, 0, cz});
    EXPECT_NEAR(fresh.center.x, 12.0f + turned.x, 1e-4f);
    EXPECT_NEAR(fresh.center.z, -7.0f + turned.z, 1e-4f);
}

// When either plan half size is 0.25 or less, the whole layout is discarded, even the axis that
// was wide enough. The box is then centred on the position with the spec's half sizes, each raised
// to at least 1.5. The "thin in x" row shows it: z spans 3 either way, yet half_z comes out as
// 1.5.
TEST(BuildingObstacles, DegenerateLayoutGetsACentredBox) {
    using island_detail::building_footprint_obstacle;
    struct Case {
        const char* name;
        Vec3 mn, mx;
        float sx, sz, storey;
        Vec3 want_center;
        float want_hx, want_hz, want_max_y;
    };
    // With y 2 the bottom is 2 - 0.8 = 1.2 in each row. The last row has local centre (2, 0, 2),
    // so its box moves to (6, 2, -1); its half_z is the spec's 3, since the layout gives only 1.
    const Vec3 pos{4.0f, 2.0f, -3.0f};
    const Case cases[] = {
        {"no parts", {1e9f, 1e9f, 1e9f}, {-1e9f, -1e9f, -1e9f}, 1.0f, 2.0f, 1.2f, pos, 1.5f, 2.0f, 5.5f},
        {"thin in x", {-0.25f, 0, -3}, {0.25f, 3, 3}, 0.4f, 0.4f, 3.5f, pos, 1.5f, 1.5f, 9.0f},
        {"thin in z", {-3, 0, -0.2f}, {3, 3, 0.3f}, 2.0f, 1.0f, 2.0f, pos, 2.0f, 1.5f, 6.0f},
        {"just wide enough", {-0.26f, 0, -0.26f}, {0.26f, 3, 0.26f}, 0.1f, 0.1f, 1.0f, pos, 0.26f, 0.26f, 5.5f},
        {"off-centre layout", {0, 0, 1}, {4, 3, 3}, 1.0f, 3.0f, 3.0f, {6.0f, 2.0f, -1.0f}, 2.0f, 3.0f, 8.0f},
    };
    for (const Case& c : cases) {
        const rts::PlacementObstacle2D o = building_footprint_obstacle(pos, 0.0f, c.mn, c.mx, c.sx, c.sz, c.storey);
        EXPECT_EQ(o.center, c.want_center) << c.name;
        EXPECT_EQ(o.half_x, c.want_hx) << c.name;
        EXPECT_EQ(o.half_z, c.want_hz) << c.name;
        EXPECT_EQ(o.min_y, 1.2f) << c.name;
        EXPECT_EQ(o.max_y, c.want_max_y) << c.name;
    }
    // A quarter turn carries the local centre (2, 0, 2) to (2, 0, -2).
    const rts::PlacementObstacle2D q =
        building_footprint_obstacle(pos, kPi * 0.5f, {0, 0, 1}, {4, 3, 3}, 1.0f, 1.0f, 3.0f);
    // The signs fix the sense of the turn: the opposite one would put the centre at x 2, z -1.
    EXPECT_NEAR(q.center.x, 4.0f + 2.0f, 1e-5f);
    EXPECT_NEAR(q.center.z, -3.0f - 2.0f, 1e-5f);
}

}  // namespace
}  // namespace tw
