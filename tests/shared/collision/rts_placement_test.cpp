// The foundation rules the server and the client share: every reject
// reason, the overlap tie and the labels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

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
    // Touching rectangles (each grown by half the margin) do not overlap; a
    // hair closer they do.
    const float m = rules.obstacle_margin;
    const float touch = (v.half_x + 0.5f * m) + (1.0f + 0.5f * m);
    EXPECT_FALSE(obb_xz_overlaps(0, 0, v.half_x, v.half_z, 0, touch, 0, 1.0f, 1.0f, 0, m));
    EXPECT_TRUE(obb_xz_overlaps(0, 0, v.half_x, v.half_z, 0, touch - 0.01f, 0, 1.0f, 1.0f, 0, m));
    EXPECT_STREQ(placement_reject_reason_label(PlacementRejectReason::Accepted), "Ready to Place Foundation");
    EXPECT_STREQ(placement_reject_reason_label(PlacementRejectReason::Blocked), "Blocked by Rock, Tree, or Prop");
    EXPECT_STREQ(placement_reject_reason_label(static_cast<PlacementRejectReason>(7)), "Blocked Placement");
}


// The edges of each rule: a corner a centimetre either side of the grounds'
// circle, ground a centimetre above the waterline, a height range just over
// the limit, and structures above the band or out of reach.
TEST(SharedRtsPlacement, EachRuleAtItsEdge) {
    const PlacementRules rules = placement_rules_for(ArenaId::GuildFortress);  // centre (0, 2), 34 m
    const procgen::BuildingSpec base = rp_spec({0, 1, 2});
    // The footprint's centre and half extents as the rule solves them.
    float seen_x = NAN, seen_z = NAN;
    const PlacementValidationResult v = validate_building_placement_fn(base, rules, {}, {}, [&](float x, float z) {
        if (std::isnan(seen_x)) seen_x = x, seen_z = z;
        return 1.0f;
    });
    ASSERT_TRUE(v.accepted);
    const float off_x = seen_x - base.origin.x, off_z = seen_z - base.origin.z;
    // A centre along the diagonal of the half extents puts the far corner at
    // `reach` from the grounds' centre.
    const float corner = std::sqrt(v.half_x * v.half_x + v.half_z * v.half_z);
    const auto corner_at = [&](float reach) {
        const float d = reach - corner;
        procgen::BuildingSpec s = base;
        s.origin.x = rules.center_x + d * v.half_x / corner - off_x;
        s.origin.z = rules.center_z + d * v.half_z / corner - off_z;
        return s;
    };
    const float band_top = 1.0f + std::max(2.0f * base.storey_height, 3.2f);
    const auto flat = [](float h) { return std::function<float(float, float)>([h](float, float) { return h; }); };
    const float span_x = 2.0f * v.half_x;
    const auto ramp = [seen_x, span_x](float rise) {
        return std::function<float(float, float)>(
            [=](float x, float) { return 1.0f + rise * (x - seen_x + 0.5f * span_x) / span_x; });
    };
    const auto box_at = [&](float x, float min_y, float max_y) {
        return PlacementObstacle2D{{x, 1, seen_z}, 1.0f, 1.0f, 0.0f, min_y, max_y};
    };
    const float reach_x = seen_x + v.half_x + rules.obstacle_margin + 1.0f;
    struct EdgeRow {
        const char* what;
        procgen::BuildingSpec spec;
        std::function<float(float, float)> ground;
        std::vector<PlacementObstacle2D> obstacles;
        PlacementRejectReason want;
    };
    const std::vector<EdgeRow> rows = {
        {"corner 1 cm outside", corner_at(rules.radius + 0.01f), flat(1.0f), {}, PlacementRejectReason::OutsideGrounds},
        {"corner 1 cm inside", corner_at(rules.radius - 0.01f), flat(1.0f), {}, PlacementRejectReason::Accepted},
        {"no ground", base, flat(NAN), {}, PlacementRejectReason::OutsideGrounds},
        {"below the deepest sample", base, flat(-501.0f), {}, PlacementRejectReason::OutsideGrounds},
        {"1 cm above the waterline", base, flat(rules.lowest_ground + 0.01f), {}, PlacementRejectReason::Accepted},
        {"range just over", base, ramp(rules.max_height_range + 0.05f), {}, PlacementRejectReason::TooSteep},
        {"box within the band", base, flat(1.0f), {box_at(seen_x, band_top - 0.01f, 9.0f)},
         PlacementRejectReason::OverlapsStructure},
        {"box above the band", base, flat(1.0f), {box_at(seen_x, band_top + 0.01f, 9.0f)},
         PlacementRejectReason::Accepted},
        {"box below the band", base, flat(1.0f), {box_at(seen_x, -3.0f, 1.0f - 0.51f)},
         PlacementRejectReason::Accepted},
        {"box just in reach", base, flat(1.0f), {box_at(reach_x - 0.01f, 0.0f, 3.0f)},
         PlacementRejectReason::OverlapsStructure},
        {"box just out of reach", base, flat(1.0f), {box_at(reach_x + 0.01f, 0.0f, 3.0f)},
         PlacementRejectReason::Accepted},
    };
    for (const EdgeRow& r : rows)
        EXPECT_EQ(validate_building_placement_fn(r.spec, rules, r.obstacles, {}, r.ground).reason, r.want) << r.what;
}

// The footprint is measured on the building shown whole: a bare foundation
// or a ruin claims the ground its finished building will stand on, and never
// less than its spec's own half extents.
TEST(SharedRtsPlacement, TheFootprintOfTheWholeBuildingAtLeastItsSpec) {
    const procgen::BuildingSpec whole = rp_spec({0, 1, 4});
    float cx = NAN, cz = NAN, hx = NAN, hz = NAN;
    measure_building_local_footprint(whole, cx, cz, hx, hz);
    EXPECT_GE(hx, whole.half_width);
    EXPECT_GE(hz, whole.half_depth);
    procgen::BuildingSpec bare = whole;
    bare.damage.build_progress = 0;
    bare.damage.part_levels = 0;
    bare.damage.burning_mask = 0xFFFFu;
    bare.damage.integrity_hp = 1;
    float bcx = NAN, bcz = NAN, bhx = NAN, bhz = NAN;
    measure_building_local_footprint(bare, bcx, bcz, bhx, bhz);
    EXPECT_EQ(bcx, cx);
    EXPECT_EQ(bcz, cz);
    EXPECT_EQ(bhx, hx);
    EXPECT_EQ(bhz, hz);
}

}  // namespace
}  // namespace tw::rts
