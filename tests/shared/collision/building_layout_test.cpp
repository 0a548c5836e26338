/*
 * Solves building specs and checks the resulting boxes, doors, sockets and bounds against fixed
 * numbers. Most tests start from the starter tavern, change its condition, part levels or build
 * progress, and solve again, so the finished tavern with its 16 boxes is the base the other counts
 * are read against. Part levels pack two bits for each part slot into one word, and the boxes
 * carry the same slot numbers, which lets a test damage one part and then count what is left of
 * it. The last test builds its wings by hand and checks the exposed wall span before it looks for
 * a door.
 */
#include "shared/collision/building_layout.h"

#include <bit>
#include <cmath>

#include <gtest/gtest.h>

namespace tw::procgen {
namespace {

int count_if_slot(const GeneratedBuildingLayout& l, int slot) {
    int n = 0;
    for (const BuildingColliderBox& b : l.boxes) n += b.part_slot == slot;
    return n;
}

// Clears the two bits of the slot, then sets them to lv: with_level(0xFFFFFFFF, 4, 0) clears bits
// 8 and 9 and gives 0xFFFFFCFF. The slot must be 0 to 15, as a larger one shifts by 32 or more,
// which is undefined. A level above 3 would spill into the next slot.
uint32_t with_level(uint32_t levels, unsigned slot, uint32_t lv) {
    return (levels & ~(3u << (2 * slot))) | (lv << (2 * slot));
}

TEST(BuildingLayout, StarterTavern) {
    const BuildingSpec spec = make_starter_tavern_spec({0, 0, 0}, 0.0f);
    const GeneratedBuildingLayout l = solve_building_layout(spec);
    EXPECT_EQ(l.box_count, 16);
    EXPECT_EQ(l.boxes.size(), 16u);
    ASSERT_EQ(l.doors.size(), 1u);
    // The hinge is at one side of the opening, not at its middle: half the door width of 1.56 is
    // 0.78. The z is the front wall line, half the tavern's depth from its center.
    EXPECT_NEAR(l.doors[0].hinge.x, -0.78f, 1e-5f);
    EXPECT_NEAR(l.doors[0].hinge.y, 0.0f, 1e-6f);
    EXPECT_NEAR(l.doors[0].hinge.z, -2.8f, 1e-5f);
    EXPECT_FLOAT_EQ(l.doors[0].width, 1.56f);
    EXPECT_FLOAT_EQ(l.doors[0].height, 2.42f);
    EXPECT_EQ(l.sockets.size(), 7u);
    EXPECT_NEAR(l.max_stair_deg, 31.15f, 0.01f);
    EXPECT_EQ(l.walkable, 1);
    EXPECT_EQ(l.max_storeys, 2);

    int ramps = 0, floors = 0, roofs = 0;
    for (const BuildingColliderBox& b : l.boxes) {
        ramps += b.ramp;
        // The stair ramp shares slot 9 with the floors, so it has to be left out here. That is
        // also why destroying slot 9 in the next test takes the stair away.
        floors += (b.part_slot == 9 && !b.ramp);
        if (b.roof) {
            ++roofs;
            EXPECT_FLOAT_EQ(b.center.y, 6.82f);
            // The footprint is 3.5 by 2.8 in half extents, so the roof reaches 0.66 past it both
            // ways: 3.5 + 0.66 = 4.16 and 2.8 + 0.66 = 3.46.
            EXPECT_FLOAT_EQ(b.half.x, 4.16f);
            EXPECT_FLOAT_EQ(b.half.y, 0.28f);
            EXPECT_FLOAT_EQ(b.half.z, 3.46f);
        }
    }
    EXPECT_EQ(ramps, 1);
    EXPECT_EQ(floors, 4);
    EXPECT_EQ(roofs, 1);
    // Front wall in two pieces plus the lintel; upper walls pushed out by the jetty.
    EXPECT_EQ(count_if_slot(l, 0), 3);
    for (const BuildingColliderBox& b : l.boxes) {
        if (b.part_slot == 5) { EXPECT_FLOAT_EQ(b.center.z, -2.8f - 0.24f); }
        if (b.part_slot == 7) { EXPECT_FLOAT_EQ(b.center.x, -3.5f - 0.24f); }
    }
}

TEST(BuildingLayout, DamageRemovesParts) {
    BuildingSpec spec = make_starter_tavern_spec({0, 0, 0}, 0.0f);
    // Main door destroyed: only the door record goes.
    spec.damage.part_levels = with_level(0xFFFFFFFFu, 4, 0);
    GeneratedBuildingLayout l = solve_building_layout(spec);
    EXPECT_EQ(l.doors.size(), 0u);
    // Doors are records of their own and not boxes, so the count stays at 16.
    EXPECT_EQ(l.box_count, 16);
    EXPECT_EQ(l.sockets.size(), 7u);

    // Floors destroyed: no floors, no stair, stair angle stays 0.
    spec.damage.part_levels = with_level(0xFFFFFFFFu, 9, 0);
    l = solve_building_layout(spec);
    EXPECT_EQ(count_if_slot(l, 9), 0);
    EXPECT_EQ(l.max_stair_deg, 0.0f);

    // Front wall badly damaged: 0.42 of a storey, no lintel, torches or door.
    spec.damage.part_levels = with_level(0xFFFFFFFFu, 0, 1);
    l = solve_building_layout(spec);
    EXPECT_EQ(count_if_slot(l, 0), 2);
    for (const BuildingColliderBox& b : l.boxes) {
        // half.y is half the wall height, hence the division by 2: 0.42 * 3.3 / 2 = 0.693.
        if (b.part_slot == 0) { EXPECT_FLOAT_EQ(b.half.y, 0.42f * 3.3f / 2.0f); }
    }
    EXPECT_EQ(l.doors.size(), 0u);
    // Two fewer than the seven of the whole tavern: the torches.
    EXPECT_EQ(l.sockets.size(), 5u);
}

TEST(BuildingLayout, RuinAndEarlyPaths) {
    // Settlement ruin: no roof, lintels, doors or torches; walls 0.52 or full height.
    const BuildingSpec ruin = make_biome_settlement_building_spec(2, 1, {10, 0, 5}, 0.3f, 1234, 0.0f);
    const GeneratedBuildingLayout l = solve_building_layout(ruin);
    EXPECT_TRUE(l.doors.empty());
    for (const BuildingColliderBox& b : l.boxes) {
        EXPECT_EQ(b.roof, 0);
        if (b.part_slot >= 0 && b.part_slot <= 3) {
            // Turns the half height back into a fraction of a storey. The tolerance takes up the
            // rounding of the multiply and divide.
            const float f = b.half.y * 2.0f / ruin.storey_height;
            EXPECT_TRUE(std::fabs(f - 0.52f) < 1e-5f || std::fabs(f - 1.0f) < 1e-5f) << f;
        }
    }
    for (const BuildingSocket& s : l.sockets) EXPECT_NE(s.kind, BuildingSocketKind::Torch);

    // A spec whose every part is destroyed still has its footprint bounds.
    BuildingSpec gone = make_starter_tavern_spec({5, 1, 5}, 0.0f);
    gone.damage.part_levels = 0;
    // The signboard is a field of its own beside the part levels, so it is cleared as well.
    gone.signboard = 0;
    const GeneratedBuildingLayout e = solve_building_layout(gone);
    EXPECT_EQ(e.box_count, 0);
    // Center (5, 1, 5) less and plus the half extents 3.5 and 2.8. With no boxes to measure, the
    // height is a single storey of 3.3, though the tavern has two.
    EXPECT_EQ(e.bounds_min, (Vec3{1.5f, 1.0f, 2.2f}));
    EXPECT_EQ(e.bounds_max, (Vec3{8.5f, 1.0f + 3.3f, 7.8f}));

    // Foundation and being-built paths.
    BuildingSpec f = make_starter_tavern_spec({0, 0, 0}, 0.0f);
    f.condition = 0;
    EXPECT_EQ(solve_building_layout(f).box_count, 5);  // deck and four posts
    f.condition = 1;
    f.damage.build_progress = 40;
    EXPECT_EQ(solve_building_layout(f).box_count, 1);  // plinth only below 52
    f.damage.build_progress = 100;
    EXPECT_EQ(solve_building_layout(f).box_count, 5);
}

TEST(BuildingLayout, PostsOnlyBeforeTheRoof) {
    BuildingSpec s = make_starter_tavern_spec({0, 0, 0}, 0.0f);
    // Captures s by reference, so the progress set by one call stays in the spec afterwards.
    auto posts_and_roofs = [&](uint8_t progress) {
        s.damage.build_progress = progress;
        const GeneratedBuildingLayout l = solve_building_layout(s);
        int posts = 0, roofs = 0;
        for (const BuildingColliderBox& b : l.boxes) {
            posts += b.post;
            roofs += b.roof;
        }
        return std::pair{posts, roofs};
    };
    EXPECT_EQ(posts_and_roofs(180), (std::pair{4, 0}));  // going up: posts, no roof yet
    // 203 and 204 are the two sides of the switch from posts to roof, which must happen in one
    // step: never both, never neither.
    EXPECT_EQ(posts_and_roofs(203), (std::pair{4, 0}));
    EXPECT_EQ(posts_and_roofs(204), (std::pair{0, 1}));  // roofed: walls, never posts under the roof
    EXPECT_EQ(posts_and_roofs(254), (std::pair{0, 1}));
    s.damage.build_progress = 230;
    // The same number of boxes as the finished tavern has.
    EXPECT_EQ(solve_building_layout(s).box_count, 16);
}

TEST(BuildingLayout, ShortSpanGetsNoDoor) {
    // Two taller wings cover the first wing's front except a central span.
    for (const auto& [span, want_door] : {std::pair{1.7f, false}, std::pair{1.9f, true}}) {
        BuildingSpec s;
        s.wing_layout = 6;
        s.wing_count = 3;
        s.signboard = 0;
        s.wings[0] = {0.0f, 0.0f, 3.0f, 2.0f, 1, 1, 0, 0, 0, 0};
        // The wings sit at x -2.5 and 2.5, and a covering wing is cut out 0.12 short of its edge,
        // so each is made 0.12 wider to leave exactly the wanted span. For 1.7, hx is 1.77, the
        // inner edges lie at -0.73 and 0.73, and the free span runs from -0.85 to 0.85.
        const float hx = 2.5f - span / 2.0f + 0.12f;
        s.wings[1] = {-2.5f, -2.0f, hx, 1.5f, 2, 0, 0, 0, 0, 0};
        s.wings[2] = {2.5f, -2.0f, hx, 1.5f, 2, 0, 0, 0, 0, 0};
        const std::vector<building_detail::Span1D> spans =
            building_detail::exposed_edge_spans(resolve_building_wings_fixed(s), 0, 0, 0, 0.32f);
        // Checked first, so that a wrong span shows as such and not as a wrong door below.
        ASSERT_EQ(spans.size(), 1u);
        EXPECT_NEAR(spans[0].end - spans[0].begin, span, 1e-5f);
        EXPECT_EQ(!solve_building_layout(s).doors.empty(), want_door) << span;
    }
}

}  // namespace
}  // namespace tw::procgen
