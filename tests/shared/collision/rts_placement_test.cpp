// The foundation rules the server and the client share: every reject
// reason, the overlap tie and the labels.
#include <gtest/gtest.h>

#include <cmath>

#include "shared/collision/rts_placement.h"

namespace tw::rts {
namespace {

procgen::BuildingSpec rp_spec(const Vec3& at) {
    procgen::BuildingSpec s =
        procgen::make_personal_island_building_spec(1, false, false, at, {2.8f, 2.1f, 2.4f}, 0.0f, 0.0f, 1, 0.0f);
    s.origin = at;
    s.yaw = 0.0f;
    return s;
}

TEST(SharedRtsPlacement, EveryReasonAndTheOverlapTie) {
    const PlacementRules rules = placement_rules_for(ArenaId::PersonalIsland);
    const auto flat = [](float h) { return std::function<float(float, float)>([h](float, float) { return h; }); };
    const procgen::BuildingSpec good = rp_spec({0, 1, 4});
    EXPECT_TRUE(validate_building_placement_fn(good, rules, {}, {}, flat(1.0f)).accepted);
    procgen::BuildingSpec bad = good;
    bad.yaw = NAN;
    EXPECT_EQ(validate_building_placement_fn(bad, rules, {}, {}, flat(1.0f)).reason,
              PlacementRejectReason::InvalidFootprint);
    EXPECT_EQ(validate_building_placement_fn(rp_spec({0, 1, 40}), rules, {}, {}, flat(1.0f)).reason,
              PlacementRejectReason::OutsideGrounds);
    EXPECT_EQ(validate_building_placement_fn(good, rules, {}, {}, flat(-1.5f)).reason,
              PlacementRejectReason::Waterline) << "a sample exactly at the waterline";
    EXPECT_EQ(validate_building_placement_fn(good, rules, {}, {}, [](float x, float) { return 5.0f + x; }).reason,
              PlacementRejectReason::TooSteep);
    const PlacementValidationResult v = validate_building_placement_fn(good, rules, {}, {}, flat(1.0f));
    PlacementObstacle2D near_o{{0, 1, 4}, 1.0f, 1.0f, 0.0f, 0.0f, 5.0f};
    EXPECT_EQ(validate_building_placement_fn(good, rules, {near_o}, {}, flat(1.0f)).reason,
              PlacementRejectReason::OverlapsStructure);
    EXPECT_EQ(validate_building_placement_fn(good, rules, {}, {{0.0f, 4.0f, 0.5f}}, flat(1.0f)).reason,
              PlacementRejectReason::Blocked);
    // Touching rectangles (after the margin) do not overlap; a hair closer they do.
    const float m = rules.obstacle_margin;
    const float touch = v.half_x + m + 1.0f + m;
    EXPECT_FALSE(obb_xz_overlaps(0, 0, v.half_x, v.half_z, 0, touch, 0, 1.0f, 1.0f, 0, m));
    EXPECT_TRUE(obb_xz_overlaps(0, 0, v.half_x, v.half_z, 0, touch - 0.01f, 0, 1.0f, 1.0f, 0, m));
    EXPECT_STREQ(placement_reject_reason_label(PlacementRejectReason::Accepted), "Ready to Place Foundation");
    EXPECT_STREQ(placement_reject_reason_label(PlacementRejectReason::Blocked), "Blocked by Rock, Tree, or Prop");
    EXPECT_STREQ(placement_reject_reason_label(static_cast<PlacementRejectReason>(7)), "Blocked Placement");
}

}  // namespace
}  // namespace tw::rts
