#include "shared/collision/building_support.h"

#include <gtest/gtest.h>

#include <cmath>

#include "shared/collision/building_wings.h"

namespace tw::procgen {
namespace {

TEST(BuildingSupportFloor, GroundStairUpperAndRoof) {
    const BuildingSpec tav = make_starter_tavern_spec({0, 1, 0}, 0.0f);  // 3.5 x 2.8, two storeys of 3.3
    struct Case { const char* name; float x, y, z; float floor; float ceiling; };
    const float none = kNoBuildingFloor;
    // The ground floor (y 1) is in reach from 0.75 below it: the lowest y
    // whose reach lands exactly on it, and the float just under that one.
    float reach_y = 0.25f;
    while (std::nextafter(reach_y, 0.0f) + 0.75f == 1.0f) reach_y = std::nextafter(reach_y, 0.0f);
    ASSERT_EQ(reach_y + 0.75f, 1.0f);
    const float short_y = std::nextafter(reach_y, 0.0f);
    const Case cases[] = {
        {"ground floor exactly 0.75 above", -2.0f, reach_y, 0.5f, 1.0f, 4.3f},
        {"ground floor one step out of reach", -2.0f, short_y, 0.5f, none, 1000.0f},
        {"edge + 0.15 one step beyond: nothing", std::nextafter(3.65f, 10.0f), 1.0f, 0.0f, none, 1000.0f},
        {"ground floor", -2.0f, 1.2f, 0.5f, 1.0f, 4.3f},
        {"edge + 0.15 still ground", 3.65f, 1.0f, 0.0f, 1.0f, 4.3f},
        {"edge + 0.16 nothing", 3.66f, 1.0f, 2.95f, none, 1000.0f},
        {"far away", 30.0f, 1.0f, 0.0f, none, 1000.0f},
        {"upper floor", -2.0f, 4.4f, -1.5f, 4.3f, 7.6f},
        {"upper floor out of reach", -2.0f, 3.5f, -1.5f, 1.0f, 4.3f},
    };
    for (const Case& c : cases) {
        float ceil = 1000.0f;
        EXPECT_FLOAT_EQ(sample_building_support_floor_y(tav, c.x, c.y, c.z, &ceil), c.floor) << c.name;
        EXPECT_FLOAT_EQ(ceil, c.ceiling) << c.name;
    }

    // The stair of storey 0: at its foot, the tread; above the well the upper floor is absent.
    const ResolvedBuildingWings ws = resolve_building_wings_fixed(tav);
    const building_detail::WingStair st = building_detail::compute_wing_stair(ws.wings[0], 3.3f, 0, 0.25f);
    ASSERT_TRUE(st.valid);
    ASSERT_TRUE(st.along_x);
    const float mid = (st.run_begin + st.run_end) / 2.0f;
    float ceil = 1000.0f;
    const float tread = sample_building_support_floor_y(tav, mid, 1.0f + 1.65f - 0.5f, st.center_z, &ceil);
    EXPECT_NEAR(tread, 1.0f + 1.65f, 1e-5f);
    EXPECT_FLOAT_EQ(ceil, 1.0f + 3.3f * 2.0f);
    const float above_well = sample_building_support_floor_y(tav, mid, 1.0f + 3.3f + 0.1f, st.center_z, nullptr);
    EXPECT_NEAR(above_well, 1.0f + 1.65f, 1e-5f);  // the stair, not the missing floor

    // A ruin's ground floor has no ceiling; a flat roof deck is a floor with none.
    BuildingSpec ruin = tav;
    ruin.condition = 2;
    ceil = 1000.0f;
    EXPECT_FLOAT_EQ(sample_building_support_floor_y(ruin, 0.0f, 1.0f, 0.0f, &ceil), 1.0f);
    EXPECT_FLOAT_EQ(ceil, 1000.0f);
    BuildingSpec flat = make_personal_island_building_spec(3, false, false, {0, 0, 0}, {3, 2, 3}, 0, 0, 1, 0);
    ASSERT_EQ(resolve_building_wings_fixed(flat).wings[0].roof_style, 5);
    ceil = 1000.0f;
    const ResolvedBuildingWing a = resolve_building_wings_fixed(flat).wings[0];
    const float deck = sample_building_support_floor_y(flat, a.center_x + a.half_x - 0.3f, 6.6f, a.center_z + a.half_z - 0.3f, &ceil);
    EXPECT_FLOAT_EQ(deck, 6.5f);
    EXPECT_FLOAT_EQ(ceil, 1000.0f);

    // The top storey has no stair of its own: no invisible ramp into the roof.
    const building_detail::WingStair top = building_detail::compute_wing_stair(ws.wings[0], 3.3f, 1, 0.25f);
    ASSERT_TRUE(top.valid);
    EXPECT_FLOAT_EQ(sample_building_support_floor_y(tav, (top.run_begin + top.run_end) / 2.0f, 5.5f, top.center_z, nullptr), 4.3f);

    // Stalls and bell frames offer nothing.
    EXPECT_EQ(sample_building_support_floor_y(make_personal_island_building_spec(0, false, false, {}, {2, 2, 2}, 0, 0, 1, 0),
                                              0, 0, 0, nullptr), none);
}

}  // namespace
}  // namespace tw::procgen
